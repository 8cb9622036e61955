#!/usr/bin/env bash
# Sourced by the program tests: the input scripts they write, and what a run's pictures and
# sound file hold.

# In the sanitizer build: SDL's D-Bus connection, made for any X display named (a window that
# could not open too), lives as long as the process; the sanitizer's count of what it was told
# to pass by is not the program's output.
leaks=$(cd "$(dirname "${BASH_SOURCE[0]}")"/../.. && pwd)/tests/support/window_leaks.supp
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$leaks}:print_suppressions=0

# keys TIME_MS KEY [TIME_MS KEY ...]: an input script's lines for keys tapped at their times.
keys() {
  while (($#)); do
    echo "$1 down $2"
    echo "$(($1 + 150)) up $2"
    shift 2
  done
}

# whole_png FILE: true when the file ends as a PNG file ends, with its IEND chunk.
whole_png() { [[ $(tail -c 8 "$1" | head -c 4) == IEND ]]; }

# wav_sizes FILE: sets `length` (the file's bytes), `riff` and `data` (its header's two sizes).
wav_sizes() {
  length=$(stat -c %s "$1")
  riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
}

# within_a_minute COMMAND...: waits for the condition, for a minute at most.
within_a_minute() { local i; for ((i = 0; i < 600; i++)); do "$@" && return; sleep 0.1; done; false; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# Ended and gone, or ended and left for the machine's first process to take away.
gone() { local state; state=$(ps -o stat= -p "$1") || return 0; [[ $state == Z* ]]; }
# taken PID SIGNAL: true once process PID holds no SIGNAL waiting for it: a thread of its own has
# taken each one sent so far (or it has ended). Two sent before the first is taken are one.
taken() {
  local status number
  number=$(kill -l "$2")
  { IFS= read -r -d '' -n 4000 status <"/proc/$1/status"; } 2>/dev/null
  [[ $status =~ SigPnd:.([0-9a-f]+).*ShdPnd:.([0-9a-f]+) ]] || return 0
  ((((0x${BASH_REMATCH[1]} | 0x${BASH_REMATCH[2]}) >> (number - 1) & 1) == 0))
}

# A pipe nobody writes to, for the test's short waits: a read of it with a time limit waits
# without a process started for it. Open from the start, it is the same descriptor in every
# process the test starts that inherits it; `launch` keeps it from the command.
exec {idle}<> <(:)

# Every process the test starts carries its mark in its environment, whatever session or group
# it makes for itself: the test's clean-up ends what it started, and nothing else, whatever the
# code under test says or does.
export PLAY_TEST_MARK=$$.$RANDOM$RANDOM
# session_of PID: sets `session` to the session of process PID; false once it has gone.
# The name in /proc/PID/stat may hold a line feed: the file is read to its end (where `read` is
# false), and its fields follow the name's last ")".
session_of() {
  local stat=
  { read -r -d '' stat <"/proc/$1/stat"; } 2>/dev/null || :
  [[ ${stat##*) } =~ ^.\ [0-9]+\ [0-9]+\ ([0-9]+) ]] || return 1
  session=${BASH_REMATCH[1]}
}
# marked PID: true when process PID carries this test's mark. Its environment is judged by the
# image whose bounds /proc/PID/stat gives before and after the read: an exec between the two
# reads changes them, and a process ends with its state. Between the halves of an exec, and as
# it ends, a process shows no environment yet (no bounds) or only the first part of it: it is
# looked at again, for a few seconds at most, until its whole environment is read or it has
# ended. One whose environment is empty indeed (its bounds in place and equal) is not the
# test's, at once. A process this user may not look into is not the test's.
marked() {
  local marks mark before after try bytes LC_ALL=C
  for ((try = 0; try < 300; try++)); do
    environment_bounds "$1" || return 1
    before=$bounds
    { mapfile -d '' marks <"/proc/$1/environ"; } 2>/dev/null || return 1
    # bash, as it starts, parts each name from its value in place, for a moment, with a NUL.
    [[ " ${marks[*]} " != *" PLAY_TEST_MARK"[=\ ]"$PLAY_TEST_MARK "* ]] || return 0
    environment_bounds "$1" || return 1
    after=$bounds
    bytes=0
    for mark in "${marks[@]}"; do ((bytes += ${#mark} + 1)); done
    # Read whole, from one image whose environment is in place.
    [[ $before != "$after" || $after == "0 0" ]] || ((${after#* } - ${after% *} != bytes)) ||
      return 1
    read -r -t 0.01 -u "$idle" || :
  done
  return 1
}
# environment_bounds PID: sets `bounds` to where process PID's environment starts and ends ("0 0"
# while it has none in place); false once it has ended (a zombie holds nothing) or is a kernel
# thread.
environment_bounds() {
  local stat= fields
  { read -r -d '' stat <"/proc/$1/stat"; } 2>/dev/null || [[ -n $stat ]] || return 1
  read -ra fields <<<"${stat##*) }"
  [[ ${fields[0]} != [ZX] ]] && ((!(fields[6] & 0x200000))) || return 1
  bounds="${fields[47]} ${fields[48]}"
}
# started [SESSION]: sets `started` to the processes that carry this test's mark (in SESSION
# only, when given), but for this shell itself.
started() {
  local dir pid marks session
  started=()
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    if ((pid != $$ && pid != BASHPID)) && marked "$pid" &&
      { (($# == 0)) || { session_of "$pid" && ((session == $1)); }; }; then
      started+=("$pid")
    fi
  done
}
# started_named NAME: sets `named` to the processes this test started whose program is NAME.
# The kernel ends the name with a line feed of its own; one before it is the name's.
started_named() {
  local pid name
  named=()
  started
  for pid in "${started[@]}"; do
    name=
    { IFS= read -r -d '' name <"/proc/$pid/comm"; } 2>/dev/null || :
    [[ ${name%$'\n'} == "$1" ]] && named+=("$pid")
  done
  return 0
}
# end_started [SESSION]: ends outright what the test started (in SESSION only, when given), and
# waits until it has gone: a process that was starting another meanwhile is looked at again.
end_started() {
  local round pid
  for ((round = 0; round < 50; round++)); do
    started "$@"
    ((${#started[@]})) || return 0
    for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    for pid in "${started[@]}"; do within_a_minute gone "$pid" || true; done
  done
}
# holds FILE PID: true when process PID has FILE open.
holds() {
  local fd
  for fd in /proc/"$2"/fd/*; do [[ $fd -ef $1 ]] 2>/dev/null && return 0; done
  return 1
}

# x_server SCREEN: an X server of our own with one screen (WIDTHxHEIGHTxDEPTH); sets `display`
# once it takes connections (Xvfb then writes its display number). It lets in only the clients
# that show its cookie, a random one that no command line shows, which XAUTHORITY (exported)
# gives to what the test runs: anyone else on the machine could type into the test's window
# or read it. A client without the cookie is tried, and the test stops where it is let in. Its
# complaints go to $work/xvfb.err; end_x_servers, in the test's EXIT trap, ends every one.
x_servers=()
x_probe=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/x_probe.py
x_server() {
  local fd number cookie status=0 auth=$work/x-server.${#x_servers[@]}
  command -v xauth >/dev/null ||
    { echo "xauth is not installed (scripts/install-deps.sh xauth installs it)" >&2; exit 1; }
  cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  export XAUTHORITY=$work/xauthority
  # Made empty first, so that xauth has no word about a missing file; the server takes every
  # cookie in its file, whatever display it names.
  (umask 077 && : >"$auth" && : >>"$XAUTHORITY")
  echo "add :0 . $cookie" | xauth -f "$auth" source -
  exec {fd}< <(exec Xvfb -displayfd 1 -nolisten tcp -auth "$auth" -screen 0 "$1" 2>>"$work"/xvfb.err)
  x_servers+=("$!")
  if ! read -r -t 20 -u "$fd" number; then
    cat "$work"/xvfb.err >&2
    echo "Xvfb with a $1 screen did not start within 20 s" >&2
    exit 1
  fi
  echo "add :$number . $cookie" | xauth -f "$XAUTHORITY" source -
  python3 "$x_probe" "$number" || status=$?
  if ((status != 0)); then
    echo "display :$number did not refuse a client without its cookie (x_probe.py ended with $status)" >&2
    exit 1
  fi
  display=:$number
}
# Each is asked to end (one a row stopped is let go on) and waited for: an X server ended
# outright would leave its socket behind.
end_x_servers() {
  local pid
  for pid in "${x_servers[@]}"; do kill -s TERM "$pid" 2>/dev/null && kill -s CONT "$pid" 2>/dev/null || true; done
  for pid in "${x_servers[@]}"; do within_a_minute gone "$pid" || true; done
}

# unserved_display: a display number nobody serves: no socket for it, named or abstract.
unserved_display() {
  local number=99
  while [[ -e /tmp/.X11-unix/X$number ]] || grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix; do
    ((++number))
  done
  echo "$number"
}

# test_work: the test's own folder, $work, with $bin for its stand-ins; when the test exits, what
# it started ends and the folder goes. fail MESSAGE ends the test with the output of the command
# it ran ($work/out, $work/err) and the message.
test_work() {
  work=$(mktemp -d)
  bin=$work/bin
  trap 'end_x_servers; end_started; rm -rf "$work"' EXIT
  fail() { cat "$work"/out "$work"/err >&2 2>/dev/null || true; echo "$*" >&2; exit 1; }
}

# launch WHAT ENV_ARGUMENTS...: starts `env ENV_ARGUMENTS...` in the background with every
# signal at its default, as a terminal's shell starts a command (a script's background job
# would ignore SIGINT and SIGQUIT); the command it runs (WHAT, in the test's messages) goes into
# a session of its own (setsid), for the signals the test sends to its process group. Sets
# `group` to its process number.
launch() {
  launched=$1
  shift
  env --default-signal "$@" {idle}<&- &
  group=$!
}
# finish: waits, a minute at most, for what `launch` started to end, and sets `status` to its
# exit code.
finish() {
  # 2>/dev/null: this shell would report the end by a signal on its error output.
  within_a_minute ended "$group" 2>/dev/null || fail "$launched did not end"
  status=0
  wait "$group" 2>/dev/null || status=$?
}

# play_checkout: a checkout of the test's own in $work, $co, whose scripts are this tree's
# ($here) and whose build folder $fb has BUILD_DIR's game and contact sheet ($build), as links:
# a stand-in in their place is written once the link is removed; its run folder is $out.
play_checkout() {
  co=$work/checkout
  fb=$co/build
  out=$fb/play-headless
  mkdir -p "$fb"
  cp -r "$here"/scripts "$co"/
  ln -s "$build"/krel "$fb"/krel
  ln -s "$build"/contact_sheet "$fb"/contact_sheet
}
# whole RUN: the run folder RUN holds a whole run: its last picture and its sound.
whole() { [[ -s $1/captures/final.png && -s $1/sound.wav ]]; }
# earlier: a whole earlier run ($work/earlier), marked, is put in $out's place.
earlier() {
  rm -rf "$out" "$out".*
  cp -r "$work"/earlier "$out"
  echo "the earlier run" >"$out"/earlier-run.txt
}

# What the play command's one line on a signal may name as its step, and the lines that only a
# signal misread would make it say (a failure to lock or write, an unbound variable, a missing
# file, a syntax error, bash's own word for a program a signal ended).
phases="the start|the start of the demo run|the package check|the installation of packages"
phases+="|the wait for the build folder"
phases+="|the build|the writing of the demo data|the run|the game|the change of run folders"
phases+="|the contact sheet"
caused="cannot lock|cannot write|unbound variable|No such file|syntax error|unexpected EOF"
caused+="|^(Terminated|Hangup|Quit|Interrupt)( |$)|line [0-9]+:"
