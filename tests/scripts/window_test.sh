#!/usr/bin/env bash
# The programs started by hand where DISPLAY guesses a window (KREL_HOST not set). On a display
# nobody serves, and on an X server whose 8-bit screen the window cannot draw on, each ends at
# once with exit code 4 and one line that names the reason and KREL_HOST=headless, having
# written nothing. In a real window under an address-space limit (ulimit -v), low, middle and
# high, the program either plays until its run limit (exit 0) or stops with one line of its
# own (exit 1); never a signal, never a library's own line, and no GL driver is loaded into
# a window that opened. The limits are left out of the sanitizer build, whose runtime reserves
# more address space than any limit leaves (its CMakeCache.txt has KREL_SANITIZE on); it
# plays the window without one. On an X server that stops answering, before the start or under
# the game, a second signal ends the program at once; an X server that refuses our cookie is
# named with its reason; one killed under the game ends it with 1: each time in lines of our
# own and none of Xlib's.
# Usage: window_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: window_test.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
source "$(dirname "$0")"/common.sh
# The X servers end with the test, however it ends; one stopped by a row goes on first, and a
# program a failed row left running goes.
finish() {
  [[ -z ${krel:-} ]] || kill -KILL "$krel" 2>/dev/null || true
  ((${#x_servers[@]} == 0)) || kill -CONT "${x_servers[@]}" 2>/dev/null || true
  end_x_servers
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "$*" >&2; exit 1; }
command -v Xvfb >/dev/null || fail "Xvfb is not installed (scripts/install-deps.sh xvfb installs it)"
"$build"/make_demo_data "$work"/demo >/dev/null
sanitized=0
grep -qiE '^KREL_SANITIZE:BOOL=(ON|1|TRUE|YES|Y)$' "$build"/CMakeCache.txt && sanitized=1

dead=$(unserved_display)

# A fresh copy of the demo data in $work/run, for one run.
fresh_run() {
  rm -rf "$work"/run
  mkdir "$work"/run
  cp -r "$work"/demo/disc "$work"/demo/cwd "$work"/demo/cd "$work"/run/
}

# run PROGRAM DISPLAY: the program as a player starts it, on a fresh copy of the demo data,
# with pictures and sound asked for; sets `status` and `took` (ms).
run() {
  fresh_run
  local start
  start=$(date +%s%N)
  status=0
  env -u KREL_HOST -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u KREL_INPUT DISPLAY="$2" \
    SDL_AUDIODRIVER=dummy KREL_DRIVE_D="$work"/run/disc KREL_CD="$work"/run/cd \
    KREL_CWD="$work"/run/cwd KREL_CAPTURE="$work"/run/captures KREL_WAV="$work"/run/sound.wav \
    KREL_RUN_LIMIT_MS=5000 timeout 60 "$build/$1" >"$work"/out 2>"$work"/err || status=$?
  took=$((($(date +%s%N) - start) / 1000000))
}

# A display that cannot take the window, and what the one line says.
x_server 320x200x8
eight=$display
while IFS='|' read -r program display said; do
  case="$program on $display"
  run "$program" "$display"
  [[ $status -eq 4 ]] || { cat "$work"/err >&2; fail "$case ended with $status, not 4"; }
  [[ $(cat "$work"/err) == "$program: no window: $said; KREL_HOST=headless runs the game without one" ]] ||
    { cat "$work"/err >&2; fail "$case: not the one line that says why there is no window"; }
  [[ ! -s $work/out ]] || { cat "$work"/out >&2; fail "$case: something on the standard output"; }
  ((took < 10000)) || fail "$case took $took ms to end"
  [[ ! -e $work/run/captures && ! -e $work/run/sound.wav ]] || fail "$case wrote pictures or sound"
  [[ $(ls -A "$work"/run/cwd) == $(ls -A "$work"/demo/cwd) ]] ||
    fail "$case changed its current directory"
done <<LIST
krel|:$dead|the X display ":$dead" (DISPLAY) cannot be opened
krelpcx1|:$dead|the X display ":$dead" (DISPLAY) cannot be opened
krelpcx2|:$dead|the X display ":$dead" (DISPLAY) cannot be opened
krel|$eight|SDL cannot draw on the screen of the X display "$eight" (DISPLAY), whose pixel format it does not know
LIST
echo "no window: exit code 4 and the reason in one line, at once, nothing written"

# in_window DISPLAY LIMIT [SETTING=VALUE...]: krel started as a player starts it, in a window
# of DISPLAY, on a fresh copy of the demo data, its address space limited to LIMIT KB (or
# unlimited), its first picture captured; in the background, its process in `krel`.
in_window() {
  fresh_run
  local display=$1 limit=$2
  shift 2
  (ulimit -v "$limit"
    exec env -u KREL_HOST -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u KREL_INPUT -u KREL_WAV \
      DISPLAY="$display" SDL_AUDIODRIVER=dummy KREL_DRIVE_D="$work"/run/disc \
      KREL_CD="$work"/run/cd KREL_CWD="$work"/run/cwd KREL_CAPTURE="$work"/run/captures \
      KREL_CAPTURE_FRAMES=1 "$@" "$build"/krel) >"$work"/out 2>"$work"/err &
  krel=$!
}
# first_picture: true once the program in `krel` has shown its first picture.
first_picture() { [[ -e $work/run/captures/frame_000001.png ]]; }
# ended_with: waits for the program in `krel` to end, for a minute at most; sets `status`.
ended_with() {
  within_a_minute gone "$krel" || fail "$case: still running after a minute"
  status=0
  wait "$krel" || status=$?
  krel=
}

# thread_heap: the address range of a heap of a thread's own in the program in `krel`, if it has
# one: what the C library reserves for it and has not yet used shows as a mapping of no file,
# no access and megabytes, ending on the 64 MiB boundary where such a heap ends.
thread_heap() {
  local range perms offset device inode path
  while read -r range perms offset device inode path; do
    [[ $perms == ---p && -z $path ]] || continue
    if (((16#${range#*-} - 16#${range%-*}) >= 1 << 20 && 16#${range#*-} % (64 << 20) == 0)); then
      echo "$range"
      return 0
    fi
  done 2>/dev/null <"/proc/$krel/maps"
  return 1
}

# play LIMIT CODE: krel in a window of the 24-bit X server, its address space limited to LIMIT
# KB (or unlimited). A run that is to play (CODE 0) plays for 3 s; one that is to stop for want
# of memory has no run limit: it stops by itself where the game's memory runs out, however
# slowly a busy machine brings the game there. Once it shows its first picture, no GL driver is
# in its memory, and no thread has a heap of its own: one would reserve 64 MB whenever the
# thread first allocates, and what a limit leaves the game would hang on when that was.
x_server 1024x768x24
play() {
  local limit=()
  (($2 == 0)) && limit=(KREL_RUN_LIMIT_MS=3000)
  in_window "$display" "$1" "${limit[@]}"
  local i heap
  for ((i = 0; i < 300; i++)); do
    first_picture && break
    gone "$krel" && break
    sleep 0.1
  done
  first_picture || gone "$krel" ||
    { cat "$work"/err >&2; fail "krel in a window (ulimit -v $1) neither showed its first picture nor ended in 30 s"; }
  if ! gone "$krel" && grep -E '(_dri|libGL[^/]*)\.so' "/proc/$krel/maps" >"$work"/gl; then
    fail "krel in a window (ulimit -v $1) loaded a GL driver: $(awk '{print $6}' "$work"/gl | sort -u)"
  fi
  # The sanitizer's runtime reserves address space of its own that looks alike.
  if ! gone "$krel" && ! ((sanitized)) && heap=$(thread_heap); then
    fail "krel in a window (ulimit -v $1): a thread has a heap of its own ($heap)"
  fi
  ended_with
}

# The window game's peak address space in these runs (3 s, a 1024x768x24 Xvfb, dummy sound, its
# first picture and the last captured) is 58,420 kB, the same run after run, on a busy machine
# too: its threads share one heap. Played longer it reaches 83,076 kB (a level, from about 9 s).
# What each limit does, measured in steps of 250 kB (of 50 and 4 at some edges); the rows sit
# well inside steady stretches:
#   32,950-36,750 kB: the window's renderer finds no memory: "not enough memory" (35000).
#   37,000-40,800 kB: a line that there is no sound, then "not enough memory" as below.
#   41,150-54,000 kB: the window and its sound open; after the logos and movies, the game runs
#     out at the start of its board (4 MB of board memory): "not enough memory" (50000).
#   54,250-58,264 kB: the game runs out later, and says so in its own words or in that line.
#   58,268-58,416 kB: it plays, but its last picture cannot be written (exit code 3).
#   58,420 kB and up: it plays; 120000 leaves twice the peak, and 36 MB above the longer play's.
# Between them, at 32,650-32,900 and 40,850-41,100 kB, memory runs out as SDL opens the X
# display: it is said not to open (exit code 4), or Xlib's own check stops the program
# (SIGABRT). At 40,000 and 48,250 kB the last picture is lost as well.
# ulimit -v (KB) | exit code | the whole error output (a grep -E expression)
while IFS='|' read -r limit code said; do
  [[ $limit != unlimited ]] && ((sanitized)) && continue
  case="krel in a window under ulimit -v $limit"
  play "$limit" "$code"
  ((status < 128)) || { cat "$work"/err >&2; fail "$case was ended by a signal ($status)"; }
  [[ $status -eq $code ]] || { cat "$work"/err >&2; fail "$case ended with $status, not $code"; }
  [[ $(cat "$work"/err) =~ ^$said$ ]] || { cat "$work"/err >&2; fail "$case said other than: $said"; }
done <<LIST
35000|1|krel: not enough memory to go on
50000|1|krel: not enough memory to go on
120000|0|
300000|0|
700000|0|
unlimited|0|
LIST
echo "a window under an address-space limit plays or says it has not enough memory, never a signal"

# krel in a window of an X server that stops answering (SIGSTOP), before the program starts or
# once the game shows its first picture: the program waits on the display for ever and never
# comes back to answer a signal. One that waits to open the window says so after a few
# seconds. One signal only notes the ask; a second ends the program at once with its exit code
# and one line.
x_server 640x480x24
stopped_display=$display stopped_server=${x_servers[-1]}
waiting="krel: still waiting for the X display \"$stopped_display\" (DISPLAY) to open the window; a second Ctrl-C ends the program at once"
# on_display PID: the program's main thread waits on the display.
on_display() { [[ $(cat "/proc/$1/wchan" 2>/dev/null) == poll_schedule_timeout* ]]; }
# stopped when | first signal | second | exit code | the last line but its end
while IFS='|' read -r when first second code said; do
  case="krel on an X server stopped $when, SIG$first then SIG$second"
  [[ $when == before* ]] && kill -STOP "$stopped_server"
  in_window "$stopped_display" unlimited
  expected="krel: $said: the program ends at once with $code"
  if [[ $when == before* ]]; then
    within_a_minute grep -q 'still waiting' "$work"/err || fail "$case: not said what it waits for"
    expected=$waiting$'\n'$expected
  else
    within_a_minute first_picture || fail "$case: no first picture"
    kill -STOP "$stopped_server"
  fi
  within_a_minute on_display "$krel" || fail "$case: the game does not wait on the display"
  kill -"$first" "$krel"
  # Once the program has taken the first, the second is one more: sent before, the two are one.
  within_a_minute taken "$krel" "$first" || fail "$case: the first signal was not taken"
  gone "$krel" && { cat "$work"/err >&2; fail "$case: ended at the first signal"; }
  start=$(date +%s%N)
  kill -"$second" "$krel"
  ended_with
  took=$((($(date +%s%N) - start) / 1000000))
  kill -CONT "$stopped_server"
  [[ $status -eq $code ]] || { cat "$work"/err >&2; fail "$case ended with $status, not $code"; }
  ((took < 3000)) || fail "$case took $took ms to end after the second signal"
  [[ $(cat "$work"/err) == "$expected" ]] ||
    { cat "$work"/err >&2; fail "$case: not the lines that say what it waits for and that it ends"; }
done <<LIST
after its first picture|TERM|TERM|143|SIGTERM came again before the game could act on the first
before it starts|INT|INT|130|SIGINT came again before the game could act on the first
LIST
echo "a program stuck on a stopped display says so and ends at once at a second signal"

# An X server that refuses us: with no cookie and with a wrong one. Xlib's reason is said in our
# one line, nothing of its own.
x_server 640x480x24
number=${display#:}
xauth -f "$work"/wrong add ":$number" . ffeeddccbbaa99887766554433221100 2>/dev/null
while IFS='|' read -r cookies said; do
  case="krel on an X server that refuses $cookies"
  XAUTHORITY="$work/$cookies" run krel ":$number"
  [[ $status -eq 4 ]] || { cat "$work"/err >&2; fail "$case ended with $status, not 4"; }
  [[ $(cat "$work"/err) == "krel: no window: the X display \":$number\" (DISPLAY) cannot be opened ($said); KREL_HOST=headless runs the game without one" ]] ||
    { cat "$work"/err >&2; fail "$case: not the one line with the display's reason"; }
done <<LIST
none|Authorization required, but no authorization protocol specified
wrong|Invalid MIT-MAGIC-COOKIE-1 key
LIST
echo "a display that refuses us: its reason in our one line"

# The X server killed while the game plays: one line of ours, exit code 1, the last picture.
x_server 640x480x24
case="krel on an X server killed under it"
in_window "$display" unlimited
within_a_minute first_picture || fail "$case: no first picture"
kill -KILL "${x_servers[-1]}"
# Killed so, it leaves its socket behind.
rm -f /tmp/.X11-unix/X"${display#:}"
ended_with
[[ $status -eq 1 ]] || { cat "$work"/err >&2; fail "$case ended with $status, not 1"; }
[[ $(cat "$work"/err) == "krel: the connection to the X display \"$display\" (DISPLAY) was lost: the window is gone and the game cannot go on" ]] ||
  { cat "$work"/err >&2; fail "$case: not the one line that says the display is gone"; }
[[ -e $work/run/captures/final.png ]] || fail "$case: no last picture"
echo "an X server killed under the game: one line, exit code 1"
