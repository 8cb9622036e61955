#!/usr/bin/env bash
# The play command (play.sh) in each of its steps: a SIGINT, SIGQUIT, SIGTERM or SIGHUP to the
# command alone or to its process group during the build, the demo data, the change of run
# folders or the contact sheet reaches the step itself and ends the whole command with 128 + the
# signal and one line that says what was cut short and what is kept; once it has ended nothing
# it started runs and the build folder's lock is free. A step that takes its time to clean up
# after the signal, and what it leaves behind, are given that time. A command killed outright as
# its run takes the earlier one's place leaves a whole run, the earlier or the new, where the
# next command finds it and never deletes it. A command killed outright during its build leaves
# nothing running for more than a few seconds, and a command started at once plays; where its
# step's keeper was killed too, the next one names a live process of what is left. A lock file
# that cannot be written, a lock that cannot be taken for a small descriptor limit, and demo
# data killed outright, are said in one line each. A display that cannot take the window (one
# nobody serves, an X server of too few colours) plays the bounded headless run.
# The command runs in a checkout and build folder of the test's own, whose programs are
# BUILD_DIR's; stand-ins on the PATH (cmake, montage, mv, rm) and in the build folder
# (make_demo_data) hold a step open until the test lets it go, or end it as the test asks.
# The rows run in two parts, each a test of its own: `signals`, the signals in each step, and
# `ends`, the change of run folders, the kills outright, the lock, the displays and the output.
# Usage: play_steps_test.sh BUILD_DIR signals|ends
set -euo pipefail
ulimit -c 0  # a stand-in ended by SIGQUIT leaves no core behind
build=$(cd "${1:?usage: play_steps_test.sh BUILD_DIR signals|ends}" && pwd)
part=${2:?usage: play_steps_test.sh BUILD_DIR signals|ends}
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
source "$here"/tests/scripts/common.sh
co=$work/checkout
fb=$co/build
bin=$work/bin
out=$fb/play-headless
trap 'end_holders "$fb"/play.lock; end_x_servers; rm -rf "$work"' EXIT
fail() { cat "$work"/out "$work"/err >&2 2>/dev/null || true; echo "$*" >&2; exit 1; }

mkdir -p "$co" "$fb" "$bin"
cp -r "$here"/scripts "$co"/
ln -s "$build"/krel "$fb"/krel
# A stand-in holds its step: a child of its own, both numbers noted for the test, until the
# test lets it go or the step is ended. It notes in $HEARD each signal that reached it, then
# ends by it; with SLOW set it takes a second to clean up first, and so does the child it
# leaves behind, once asked to end (SIGTERM): each notes in $CLEANED that it got that far. (bash
# cannot end by SIGQUIT, which it ignores: it exits with the code.)
cat >"$bin"/hold.sh <<'HOLD'
if [[ -n $SLOW ]]; then
  bash -c 'trap "sleep 1; echo child >>\"$CLEANED\"; exit 0" TERM; while :; do sleep 0.05; done' &
else
  sleep 100000 &
fi
# bash would say the child's end by a signal on the step's error output.
exec 2>/dev/null
for signal in INT QUIT TERM HUP; do
  trap "echo $signal >>\"\$HEARD\"; [[ -z \$SLOW ]] || { sleep 1; echo step >>\"\$CLEANED\"; }
    trap - $signal; kill -s $signal \$\$; exit $((128 + $(kill -l $signal)))" $signal
done
echo "$$ $!" >>"$HELD"
until [[ -e $GO ]]; do sleep 0.05; done
kill -s KILL $! && wait $!
HOLD
cat >"$bin"/cmake <<'STANDIN'
#!/usr/bin/env bash
[[ $HOLD != build ]] || source "$BIN"/hold.sh
STANDIN
cat >"$bin"/montage <<'STANDIN'
#!/usr/bin/env bash
[[ $HOLD != sheet ]] || source "$BIN"/hold.sh
echo sheet >"${!#}"
STANDIN
# The renames and the removal of the change of run folders, held where the last argument ends
# as the test names it ("mv:.next" holds `mv ... play-headless.next`); rm only once there is
# something to remove.
for tool in mv rm; do
  there=
  [[ $tool == mv ]] || there=' && -e ${!#}'
  cat >"$bin"/$tool <<STANDIN
#!/usr/bin/env bash
if [[ \$HOLD == $tool:* && \${!#} == *"\${HOLD#$tool:}"$there ]]; then
  source "\$BIN"/hold.sh
fi
exec $(command -v $tool) "\$@"
STANDIN
done
cat >"$fb"/make_demo_data <<STANDIN
#!/usr/bin/env bash
case \$HOLD in
  demo) source "\$BIN"/hold.sh ;;
  demo-killed) kill -s KILL \$\$ ;;  # as the out-of-memory killer ends it
esac
[[ -d \$1/disc ]] || exec "$build"/make_demo_data "\$@"
STANDIN
chmod +x "$bin"/* "$fb"/make_demo_data

# play [SETTING=VALUE...]: starts the command in a session of its own, with every signal at
# its default, as from a terminal, without a display, under the limits `limits` gives
# (prlimit's options); its process number is in `group`.
limits=()
output=$work/out
play() {
  rm -f "$work"/held "$work"/go "$work"/heard "$work"/cleaned
  env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_HOST -u KREL_INPUT -u KREL_CWD -u KREL_CAPTURE \
    -u KREL_CAPTURE_FRAMES -u KREL_WAV --default-signal PATH="$bin:$PATH" BIN="$bin" \
    HELD="$work"/held GO="$work"/go HEARD="$work"/heard CLEANED="$work"/cleaned HOLD= SLOW= \
    KREL_RUN_LIMIT_MS=2000 "$@" \
    prlimit "${limits[@]}" setsid bash "$co"/scripts/play.sh >"$output" 2>"$work"/err &
  group=$!
}
# finish: waits for the command to end and sets `status` to its exit code.
finish() {
  # 2>/dev/null: this shell would report the end by a signal on its error output.
  within_a_minute ended "$group" 2>/dev/null || fail "the command did not end"
  status=0
  wait "$group" 2>/dev/null || status=$?
}
held() { [[ -s $work/held ]]; }
# The only line of the error output, which must be the one given.
said_alone() { [[ $(cat "$work"/err) == "$1" ]]; }
whole() { [[ -s $1/captures/final.png && -s $1/sound.wav ]]; }
# A whole earlier run of many pictures, marked, is in place before each row.
earlier() {
  rm -rf "$out" "$out".*
  cp -r "$work"/earlier "$out"
  echo "the earlier run" >"$out"/earlier-run.txt
}
play KREL_CAPTURE_FRAMES=every:1
finish
((status == 0)) || fail "the first run ended with $status"
cp -r "$out" "$work"/earlier
kept="the earlier run's output in $out is kept"

if [[ $part == signals ]]; then
# A signal in a step: the stand-in holding the step, the signal, sent to the command alone
# (script) or to its process group (group), the signal the stand-in must hear (the contact
# sheet passes SIGTERM on to montage) and the step as the line names it.
while read -r step signal to hears phase; do
  earlier
  play HOLD="$step"
  within_a_minute held || fail "the $step step was not reached"
  case $to in
    script) kill -s "$signal" "$group" ;;
    group) kill -s "$signal" -- -"$group" ;;
  esac
  finish
  row="with SIG$signal to the $to during the $step step"
  ((status == 128 + $(kill -l "$signal"))) || fail "$row the command ended with $status"
  if [[ $step == sheet ]]; then
    said_alone "Interrupted by SIG$signal during $phase: this run's pictures are in $out/captures and its sound in $out/sound.wav; no contact sheet was made" &&
      whole "$out" && [[ ! -e $out/earlier-run.txt && ! -e $out/sheet.png ]] ||
      fail "$row the sheet is not said to be cut short, or the run is not in place"
  else
    said_alone "Interrupted by SIG$signal during $phase: $kept" && [[ -e $out/earlier-run.txt ]] ||
      fail "$row the step is not said to be cut short, or the earlier run is gone"
  fi
  # The step itself heard the signal: not ended outright once the command had waited for it.
  [[ $(cat "$work"/heard 2>/dev/null) == "$hears" ]] || fail "$row the step did not hear SIG$hears alone"
  for pid in $(cat "$work"/held); do within_a_minute gone "$pid" || fail "$row process $pid runs on"; done
  flock -n "$fb"/play.lock true || fail "$row the build folder is still locked"
done <<ROWS
build  INT   script  INT   the build
build  TERM  script  TERM  the build
build  QUIT  script  QUIT  the build
build  HUP   group   HUP   the build
demo   INT   script  INT   the writing of the demo data
demo   TERM  script  TERM  the writing of the demo data
demo   INT   group   INT   the writing of the demo data
demo   QUIT  group   QUIT  the writing of the demo data
sheet  INT   script  TERM  the contact sheet
sheet  TERM  script  TERM  the contact sheet
sheet  HUP   group   TERM  the contact sheet
sheet  QUIT  script  TERM  the contact sheet
ROWS
echo "a signal in the build, the demo data or the sheet reaches the step and ends the whole command, in one line"

# A step that cleans up after the signal takes its time, and so does what it leaves behind
# once asked to end: neither is cut short.
earlier
play HOLD=build SLOW=1
within_a_minute held || fail "the build was not reached"
kill -s INT "$group"
finish
((status == 130)) && said_alone "Interrupted by SIGINT during the build: $kept" ||
  fail "a build that cleans up after SIGINT ended the command with $status, not in one line"
[[ $(sort "$work"/cleaned 2>/dev/null | tr '\n' ' ') == "child step " ]] ||
  fail "a step, or what it left behind, was ended before it had cleaned up"
echo "a step and what it leaves behind have the time to clean up"
fi

if [[ $part == ends ]]; then
# The change of run folders: the rename or removal held, the signal and where it goes, and the
# run play-headless holds in the end (the new one or the earlier one). A signal waits for the
# change to be done; a kill outright leaves a whole run in play-headless or in
# play-headless.next, and the next command, refused by the program once it has put things
# right, leaves it in play-headless.
while read -r step signal to ends; do
  earlier
  play HOLD="$step"
  within_a_minute held || fail "the change of run folders was not reached at $step"
  kill -s "$signal" -- -"$group"
  row="with SIG$signal at $step"
  if [[ $signal != KILL ]]; then
    touch "$work"/go
    finish
    ((status == 128 + $(kill -l "$signal"))) || fail "$row the command ended with $status"
    said_alone "Interrupted by SIG$signal during the change of run folders: this run has taken the earlier one's place; this run's pictures are in $out/captures and its sound in $out/sound.wav; no contact sheet was made" ||
      fail "$row the command does not say what it did"
  else
    finish
    whole "$out" || whole "$out".next || fail "$row no whole run is left"
    play KREL_CAPTURE_FRAMES=every:0
    finish
    ((status == 1)) || fail "$row the next command ended with $status"
  fi
  whole "$out" && [[ ! -e $out.next && ! -e $out.old ]] || fail "$row the run folders are not put right"
  [[ $ends == earlier && -e $out/earlier-run.txt || $ends == new && ! -e $out/earlier-run.txt ]] ||
    fail "$row play-headless does not hold the $ends run"
done <<ROWS
mv:.next          TERM  script  new
mv:.old           INT   group   new
rm:.old           HUP   group   new
mv:.next          KILL  group   earlier
mv:.old           KILL  group   new
mv:play-headless  KILL  group   new
rm:.old           KILL  group   new
ROWS
echo "a signal or a kill as the run takes the earlier one's place leaves a whole run in place"

# Killed outright during its build (SIGKILL to its whole process group), the command leaves
# nothing running for more than a few seconds: its step's keeper ends the step. A command
# started at once waits for that and plays.
earlier
play HOLD=build
within_a_minute held || fail "the build was not reached"
kill -s KILL -- -"$group"
finish
killed=$(cat "$work"/held)
play
finish
((status == 0)) && whole "$out" && [[ ! -e $out/earlier-run.txt ]] ||
  fail "the command after one killed in its build ended with $status"
for pid in $killed; do gone "$pid" || fail "process $pid of the killed command runs on"; done
echo "a command killed outright in its build leaves nothing running, and the next one plays"

# Where the step's keeper was killed outright as well, what the step left runs on with the
# folder: the next command waits for it a while, then names a live process of it.
earlier
play HOLD=build
within_a_minute held || fail "the build was not reached"
read -r holder _ <"$work"/held
read -r stat <"/proc/$holder/stat"
[[ ${stat##*) } =~ ^.\ [0-9]+\ [0-9]+\ ([0-9]+) ]] || fail "no session for process $holder"
kill -s KILL -- -"$group" "${BASH_REMATCH[1]}"
finish
play
finish
[[ $status == 1 && $(cat "$work"/err) =~ ^play\.sh:\ .*\(process\ ([0-9]+)\),\ which\ an\ earlier\ play\ command\ started,\ is\ still\ using\ $fb\;\ this\ one\ stops\ without\ building\ or\ changing\ anything\ there$ ]] &&
  kill -0 "${BASH_REMATCH[1]}" || fail "after a command and its keeper were killed no live process is named"
end_holders "$fb"/play.lock
echo "what a killed command left with no keeper is named by the next command"

# A lock file that cannot be written, in a folder that can.
earlier
rm -f "$fb"/play.lock
mkdir "$fb"/play.lock
play
finish
rmdir "$fb"/play.lock
((status == 1)) && said_alone "play.sh: cannot write $fb/play.lock: Is a directory" ||
  fail "a lock file that is a folder ended the command with $status, not said in one line"
echo "a lock file that cannot be written is said in one line"

# Demo data killed outright, and a descriptor limit that leaves none for the lock.
earlier
play HOLD=demo-killed
finish
((status == 137)) && said_alone "The writing of the demo data was cut short by SIGKILL: $kept" ||
  fail "demo data killed outright ended the command with $status, not said in one line"
for limit in 8 10; do
  earlier
  limits=(--nofile="$limit")
  play
  finish
  limits=()
  ((status == 1)) && said_alone "play.sh: cannot open $fb/play.lock to lock the build folder: the limit on open files ($limit, ulimit -n) leaves no descriptor for it" ||
    fail "under ulimit -n $limit the command ended with $status, not said in one line"
done
echo "demo data killed outright, and a lock that cannot be opened, are said in one line"

# A display that cannot take the window: the program's one line says why, and the command
# plays the bounded headless run in its place, pictures and all, and ends with 0.
command -v Xvfb >/dev/null || fail "Xvfb is not installed (scripts/install-deps.sh xvfb installs it)"
x_server 320x200x8
for display in ":$(unserved_display)" "$display"; do
  earlier
  play DISPLAY="$display" SDL_AUDIODRIVER=dummy
  finish
  ((status == 0)) || fail "with DISPLAY=$display the command ended with $status"
  [[ $(cat "$work"/err) =~ ^krel:\ no\ window:\ .*\;\ KREL_HOST=headless\ runs\ the\ game\ without\ one$ ]] ||
    fail "with DISPLAY=$display the error output is not the program's one line"
  grep -qx "No window: running headless for 2 s of game time (input: $co/scripts/demo-input.txt)." \
    "$work"/out && whole "$out" && [[ ! -e $out/earlier-run.txt ]] ||
    fail "with DISPLAY=$display the headless run was not played"
done
echo "a display that cannot take the window plays the headless run"

# Killed outright (SIGKILL to its whole process group) during a game in a window, the command
# leaves its game running only for the few seconds its step's keeper takes to end it; the next
# command plays.
x_server 1024x768x24
earlier
play DISPLAY="$display" SDL_AUDIODRIVER=dummy KREL_CAPTURE="$work"/window KREL_CAPTURE_FRAMES=every:1 \
  KREL_RUN_LIMIT_MS=600000
within_a_minute eval '[[ -e $work/window/frame_000002.png ]]' || fail "the window game did not start"
game=$(lock_holders "$fb"/play.lock | while read -r pid; do
  [[ $(cat "/proc/$pid/comm" 2>/dev/null) != krel ]] || echo "$pid"
done)
[[ -n $game ]] || fail "the window game is not found"
kill -s KILL -- -"$group"
finish
for ((i = 0; i < 100; i++)); do gone "$game" && break; sleep 0.1; done
gone "$game" || fail "the window game of a command killed outright runs on after 10 s"
play
finish
((status == 0)) && whole "$out" || fail "after a window game killed outright the next command ended with $status"
echo "a command killed outright during a window game ends its game within seconds"

# A signal while the command's output is blocked (a full pipe nobody reads) is said as any
# other, not as a failed write.
earlier
mkfifo "$work"/pipe
exec {pipe}<>"$work"/pipe
head -c 65536 /dev/zero >&"$pipe"
output=$work/pipe
play
output=$work/out
within_a_minute eval '[[ $(cat /proc/$group/wchan 2>/dev/null) == *pipe_write ]]' ||
  fail "the command's output was not blocked"
kill -s INT "$group"
finish
exec {pipe}>&-
((status == 130)) && said_alone "Interrupted by SIGINT during the build: $kept" ||
  fail "a signal while the output was blocked ended the command with $status, not said in one line"
echo "a signal while the command's output is blocked is said in one line"
fi
