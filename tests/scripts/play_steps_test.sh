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
# nobody serves, an X server of too few colours) plays the bounded headless run; a host the
# user names is the one played. The build is configured and built in the checkout's build
# folder; one that fails names its log and runs nothing after it.
# The command runs in a checkout and build folder of the test's own, whose programs are
# BUILD_DIR's; stand-ins on the PATH (cmake, mv, rm) and in the build folder (make_demo_data,
# contact_sheet) hold a step open until the test lets it go, or end it as the test asks.
# The rows run in parts, each a test of its own: `signals`, the signals in each step (the real
# contact sheet's as it writes too), a step that takes its time to clean up and a signal before
# a step starts; `starts`, a signal as a
# step starts and as the game loads, one under a parent that reaps no orphan, the build, and a
# run refused or cut short where a file stands in the run folder's place; `ends`, the change of
# run folders and a checkout under a folder whose name holds a space and a star; `kills`, the
# kills outright and the lock; `displays`, the displays, a window game killed outright, the
# host named and the output (blocked, or failing after the first line); `limits`, closed
# descriptors, limits on open files and the scripts' names in the environment; `descriptors`, a
# signal under each limit on open files too small for the command; `paths` installs missing
# packages (through a sudo that takes DEBIAN_FRONTEND, one that allows apt-get alone and one that
# allows nothing too), plays as a user without sudo who has
# the build's packages, has a package check killed outright, steps that do not end on being
# asked (given their whole grace after stray SIGUSR1s to their keeper), and a keeper that ends
# what its step left though the command was stopped and killed; `places` has the places a line names from another
# folder, what a killed command left, the worker killed outright as the real game runs, the
# run's current folder, an input another user cannot read, and a signal as the sheet's line
# waits on a blocked output; `workers`, a worker killed outright with a signal sent and without one in each step,
# and steps that fail with exit codes above 128 of their own, 129 to 192 read as a signal's.
# Usage: play_steps_test.sh BUILD_DIR signals|starts|ends|kills|displays|limits|descriptors|paths|places|workers
set -euo pipefail
ulimit -c 0  # a stand-in ended by SIGQUIT leaves no core behind
parts="signals|starts|ends|kills|displays|limits|descriptors|paths|places|workers"
build=$(cd "${1:?usage: play_steps_test.sh BUILD_DIR $parts}" && pwd)
part=${2:?usage: play_steps_test.sh BUILD_DIR $parts}
# A part of another name would run the set-up alone and test nothing.
[[ $part =~ ^($parts)$ ]] || { echo "usage: play_steps_test.sh BUILD_DIR $parts" >&2; exit 2; }
# The paths part runs in a PID namespace of its own where the machine allows one, so that its
# stubborn steps' processes can be numbered: /proc lists each child before its parent. A user
# who is not root makes it inside a user namespace of their own, as its root.
if [[ $part == paths && -z ${NUMBERED:-} ]]; then
  for namespaces in "" "--user --map-root-user"; do
    # shellcheck disable=SC2086 # the options, word by word
    if unshare $namespaces --pid --fork --mount-proc true 2>/dev/null; then
      exec env NUMBERED=1 unshare $namespaces --pid --fork --mount-proc --kill-child bash "$0" "$@"
    fi
  done
  echo "no PID namespace can be made here: the stubborn steps' processes are not numbered"
fi
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here"/tests/scripts/common.sh
test_work

play_checkout
mkdir -p "$bin"
# A stand-in holds its step: a child of its own, both numbers noted for the test, until the
# test lets it go or the step is ended. It notes in $HEARD each signal that reached it, then
# ends by it; with SLOW set it takes a second to clean up first, and so does the child it
# leaves behind, once asked to end (SIGTERM): each notes in $CLEANED that it got that far. (bash
# cannot end by SIGQUIT, which it ignores: it exits with the code.) A signal is noted once,
# however often it comes: bash would run the trap a second time for one that comes while the
# first runs, as the command passes each signal on to the step's group and its keeper does. With
# STUBBORN=child the child ignores every signal that asks it to end, and notes in $CONTINUED each
# SIGCONT that reaches it; with STUBBORN=step the stand-in ignores them too. In the test's own PID namespace (NUMBERED) that child is numbered 9000 and
# its sleeps 10000 and up, which /proc lists first. Any process of the namespace that starts
# another between the stand-in's setting of the number and its start of the child (the test's
# own wait, with its sleep) takes the number: a child numbered otherwise is ended at once and
# another started, until one is numbered 9000 (for two seconds at most: a row then fails).
cat >"$bin"/hold.sh <<'HOLD'
# It waits on a pipe nobody writes to, without a process of its own: the processes the step
# holds are the same from the moment they are noted, for a row that looks for one of them.
exec {hold_wait}<> <(:)
if [[ -n $STUBBORN ]]; then
  for ((try = 0; try < 100; try++)); do
    [[ -z $NUMBERED ]] || echo 8999 >/proc/sys/kernel/ns_last_pid
    bash -c 'trap "" INT QUIT TERM HUP
      trap "echo cont >>\"$CONTINUED\"" CONT
      while :; do
        [[ -z $NUMBERED ]] || echo 9999 >/proc/sys/kernel/ns_last_pid
        sleep 0.05
      done' &
    [[ -n $NUMBERED && $! != 9000 ]] || break
    { kill -s KILL $! && wait $!; } 2>/dev/null
    read -r -t 0.02 -u "$hold_wait"
  done
elif [[ -n $SLOW ]]; then
  bash -c 'trap "sleep 1; echo child >>\"$CLEANED\"; exit 0" TERM; while :; do sleep 0.05; done' &
else
  sleep 100000 &
fi
# bash would say the child's end by a signal on the step's error output.
exec 2>/dev/null
for signal in INT QUIT TERM HUP; do
  trap "trap '' $signal; echo $signal >>\"\$HEARD\"; [[ -z \$SLOW ]] || { sleep 1; echo step >>\"\$CLEANED\"; }
    trap - $signal; kill -s $signal \$\$; exit $((128 + $(kill -l $signal)))" $signal
done
[[ $STUBBORN != step ]] || trap '' INT QUIT TERM HUP
echo "$$ $!" >>"$HELD"
until [[ -e $GO ]]; do read -r -t 0.05 -u "$hold_wait" || true; done
kill -s KILL $! && wait $!
HOLD
# cmake notes in $CMAKE_CALLS the folder it runs in and its arguments, a line each; with
# FAKE_BUILD_FAILS its build step fails as a compiler does, in many lines.
cat >"$bin"/cmake <<'STANDIN'
#!/usr/bin/env bash
echo cmake >>"$ASKED"
printf '%s\n' "$PWD" "$*" >>"$CMAKE_CALLS"
[[ $HOLD != build ]] || source "$BIN"/hold.sh
if [[ -n $FAKE_BUILD_FAILS && $1 == --build ]]; then
  for ((unit = 1; unit <= 40; unit++)); do echo "[$unit/40] compiling unit $unit"; done
  echo "unit 40: error: this does not compile" >&2
  exit 1
fi
STANDIN
# The contact sheet, held with HOLD=sheet, is BUILD_DIR's once let go; with HOLD=sheet-flush it is
# BUILD_DIR's, held in its flush of its draft (hold_flush.so).
rm "$fb"/contact_sheet
cat >"$fb"/contact_sheet <<STANDIN
#!/usr/bin/env bash
[[ \$HOLD != sheet ]] || source "\$BIN"/hold.sh
[[ \$HOLD != sheet-flush ]] ||
  export LD_PRELOAD="$build"/hold_flush.so KREL_HOLD_FLUSH=.part KREL_HOLD_NOTE="\$HELD"
exec "$build"/contact_sheet "\$@"
STANDIN
# The packages. dpkg-query (killed outright with HOLD=dpkg-killed) takes those FAKE_MISSING
# names for packages it does not know, the others for installed (without FAKE_MISSING the real
# one answers); apt-get notes in $ASKED what it was asked, and fails with 100 at the step
# FAKE_APT_FAILS names; sudo, kept apart so that a row can leave it off the PATH, notes what it
# was asked and runs what its rules allow; `id -u` says FAKE_UID, once the test lets it go with
# HOLD=id (it notes its number in $HELD, and leaves no child).
# apt-get and sudo note their arguments as bash would quote them, so that two packages given as
# one word (`ninja-build\ libpng-dev`, which a real apt-get cannot find) are not taken for two;
# apt-get notes the DEBIAN_FRONTEND it runs with before them.
cat >"$bin"/dpkg-query <<STANDIN
#!/usr/bin/env bash
[[ \$HOLD != dpkg-killed ]] || kill -s KILL \$\$  # as the out-of-memory killer ends it
[[ -n \$FAKE_MISSING ]] || exec $(command -v dpkg-query) "\$@"
status=0
for name in "\$@"; do
  [[ \$name != -* ]] || continue
  if [[ " \$FAKE_MISSING " == *" \$name "* ]]; then
    echo "dpkg-query: no packages found matching \$name" >&2
    status=1
  else
    echo "\$name install ok installed"
  fi
done
exit \$status
STANDIN
cat >"$bin"/apt-get <<'STANDIN'
#!/usr/bin/env bash
{ printf '%sapt-get' "${DEBIAN_FRONTEND:+DEBIAN_FRONTEND=$DEBIAN_FRONTEND }"; printf ' %q' "$@"; echo; } >>"$ASKED"
[[ $1 != "$FAKE_APT_FAILS" ]] || exit 100
# HOLD=apt-get holds the installation's first call, which then ends well.
if [[ $HOLD == apt-get ]]; then source "$BIN"/hold.sh; exit 0; fi
STANDIN
cat >"$bin"/id <<STANDIN
#!/usr/bin/env bash
if [[ \$HOLD == id ]]; then
  exec 2>/dev/null  # bash would say its sleep's end by a signal
  echo \$\$ >>"\$HELD"
  until [[ -e \$GO ]]; do sleep 0.05; done
fi
[[ -z \$FAKE_UID || \$* != -u ]] || { echo "\$FAKE_UID"; exit 0; }
exec $(command -v id) "\$@"
STANDIN
# The start of a step, held until the test lets it go ($GO_START), so that a signal comes while
# the step is being started: SLOW_START=setpriv:NAME holds the start of the keeper of the step
# whose command line names NAME, env:NAME the keeper's start of the step itself. Each notes its
# number in $STARTING.
for tool in setpriv env; do
  first=--pdeathsig
  [[ $tool == setpriv ]] || first=--default-signal=*
  cat >"$bin"/$tool <<STANDIN
#!/usr/bin/env bash
if [[ \$1 == $first && \$SLOW_START == $tool:* && " \$* " == *"\${SLOW_START#$tool:}"* ]]; then
  echo \$\$ >>"\$STARTING"
  until [[ -e \$GO_START ]]; do sleep 0.05; done
fi
exec $(command -v $tool) "\$@"
STANDIN
done
# sudo as a user's rules set it up, each in a folder of its own: in sudo, a rule that allows
# anything, as Debian's rule for its sudo group (ALL) does, a setting before the command too
# (SETENV); in sudo-apt, a rule that allows apt-get alone, as a careful sudoers file does: any
# other command (a shell too) is refused, and so is a setting on its command line; in
# sudo-none, no rule for the user. As sudo does, it takes its options, then, unless they ended
# with `--`, the settings (NAME=value) before the command; says a refusal on its error output,
# translated where LANGUAGE names a language and LC_ALL is not C (the language's name in
# brackets then leads the line); and runs what it allows with none of the caller's
# DEBIAN_FRONTEND (env_reset).
for rule in sudo sudo-apt sudo-none; do
  mkdir "$work"/$rule
  cat >"$work"/$rule/sudo <<'STANDIN'
#!/usr/bin/env bash
{ printf sudo; printf ' %q' "$@"; echo; } >>"$ASKED"
# HOLD=sudo holds it, as sudo waits for the password, and then lets it go on.
[[ $HOLD != sudo ]] || source "$BIN"/hold.sh
rule=${0%/sudo}
rule=${rule##*/}
settings=()
while [[ $1 == -?* && $1 != -- ]]; do shift; done
if [[ $1 == -- ]]; then
  shift
else
  while [[ $1 == ?*=* ]]; do settings+=("$1"); shift; done
fi
refuse() {
  if [[ $LC_ALL == C || -z $LANGUAGE ]]; then echo "$1" >&2; else echo "[$LANGUAGE] $1" >&2; fi
  exit 1
}
if [[ $rule == sudo-none || ($rule == sudo-apt && ${1##*/} != apt-get) ]]; then
  refuse "Sorry, user $(id -un) is not allowed to execute '$*' as root."
fi
if [[ $rule == sudo-apt ]] && ((${#settings[@]})); then
  refuse "sudo: sorry, you are not allowed to set the following environment variables: ${settings[0]%%=*}"
fi
exec env -u DEBIAN_FRONTEND "${settings[@]}" "$@"
STANDIN
  chmod +x "$work"/$rule/sudo
done
# The renames and the removal of the change of run folders, held where the last argument ends
# as the test names it ("mv:.next" holds `mv ... play-headless.next`), or where it matches the
# pattern named after "=" ("rm=*/.play-probe.*"); rm only once there is something to remove.
for tool in mv rm; do
  there=
  [[ $tool == mv ]] || there=' && -e ${!#}'
  cat >"$bin"/$tool <<STANDIN
#!/usr/bin/env bash
if [[ \$HOLD == $tool:* && \${!#} == *"\${HOLD#$tool:}"$there ||
  \$HOLD == $tool=* && \${!#} == \${HOLD#$tool=}$there ]]; then
  source "\$BIN"/hold.sh
fi
exec $(command -v $tool) "\$@"
STANDIN
done
# make_demo_data notes in $ASKED that it was run.
cat >"$fb"/make_demo_data <<STANDIN
#!/usr/bin/env bash
echo make_demo_data >>"\$ASKED"
case \$HOLD in
  demo) source "\$BIN"/hold.sh ;;
  demo-killed) kill -s KILL \$\$ ;;  # as the out-of-memory killer ends it
esac
# DEMO_EXIT: it fails with that exit code, as a program may with any.
[[ -z \$DEMO_EXIT ]] || exit "\$DEMO_EXIT"
[[ -d \$1/disc ]] || exec "$build"/make_demo_data "\$@"
STANDIN
chmod +x "$bin"/* "$fb"/make_demo_data "$fb"/contact_sheet

# fill_pipe FIFO, drain_pipe FIFO: fills the pipe FIFO until a write would block, or takes out
# all it holds, without blocking either way: how much a pipe holds is the kernel's to say (a
# machine of larger pages gives a larger one). The test keeps FIFO open for reading and writing
# meanwhile.
cat >"$work"/pipe.py <<'PY'
import os, sys
fill = sys.argv[1] == "fill"
pipe = os.open(sys.argv[2], (os.O_WRONLY if fill else os.O_RDONLY) | os.O_NONBLOCK)
size = 65536
while size:
    try:
        if fill:
            os.write(pipe, b"\0" * size)
        elif not os.read(pipe, size):
            break
    except BlockingIOError:
        size //= 2
PY
command -v python3 >/dev/null || fail "python3 is not installed"
fill_pipe() { python3 "$work"/pipe.py fill "$1"; }
drain_pipe() { python3 "$work"/pipe.py drain "$1"; }

# play [SETTING=VALUE...]: starts the command (`entry`: the script and its arguments) in a
# session of its own, with every signal at its default, as from a terminal, without a display,
# under the limits `limits` gives (prlimit's options) and under the program `under` names, if
# any, which leads the session; its process number is in `group`.
entry=(play.sh)
limits=()
under=()
output=$work/out
play() {
  rm -f "$work"/held "$work"/go "$work"/heard "$work"/cleaned "$work"/asked "$work"/starting \
    "$work"/go-start "$work"/cmake-calls "$work"/continued
  launch "the command" -u DISPLAY -u WAYLAND_DISPLAY -u KREL_HOST -u KREL_INPUT -u KREL_CWD \
    -u KREL_CAPTURE -u KREL_CAPTURE_FRAMES -u KREL_WAV PATH="$bin:$PATH" BIN="$bin" \
    HELD="$work"/held GO="$work"/go HEARD="$work"/heard CLEANED="$work"/cleaned \
    CONTINUED="$work"/continued HOLD= SLOW= \
    STUBBORN= SLOW_START= STARTING="$work"/starting GO_START="$work"/go-start ASKED="$work"/asked FAKE_MISSING= FAKE_APT_FAILS= FAKE_UID= DEMO_EXIT= GAME_EXIT= KREL_RUN_LIMIT_MS=2000 \
    CMAKE_CALLS="$work"/cmake-calls FAKE_BUILD_FAILS= "$@" \
    prlimit "${limits[@]}" setsid "${under[@]}" bash "$co/scripts/${entry[0]}" "${entry[@]:1}" >"$output" 2>"$work"/err
}
held() { [[ -s $work/held ]]; }
# send SIGNAL script|group: sends the signal to the command alone, or to its process group as a
# terminal does; `signalled` is when.
send() {
  case $2 in
    script) kill -s "$1" "$group" ;;
    group) kill -s "$1" -- -"$group" ;;
  esac
  signalled=$EPOCHREALTIME
}
starting() { [[ -s $work/starting ]]; }
# finish_soon [MS]: finish, for a command that must end within a few seconds (MS ms when
# given) of `signalled` (the time of its signal, from EPOCHREALTIME).
finish_soon() {
  finish
  took=$(((${EPOCHREALTIME//[!0-9]/} - ${signalled//[!0-9]/}) / 1000))
  ((took <= ${1:-10000})) || fail "$row the command took $took ms to end"
}
# nothing_left: nothing the test started runs but its X servers.
nothing_left() {
  local pid
  started
  for pid in "${started[@]}"; do [[ " ${x_servers[*]} " == *" $pid "* ]] || return 1; done
}
# all_ended: within a minute nothing the test started runs but its X servers, and the build
# folder's lock is free.
all_ended() {
  within_a_minute nothing_left || fail "$row processes $(echo "${started[@]}") run on"
  flock -n "$fb"/play.lock true || fail "$row the build folder is still locked"
}
# The only line of the error output, which must be the one given.
said_alone() { [[ $(cat "$work"/err) == "$1" ]]; }
# child_of PID STATES COMMAND: sets `child` to a child of process PID whose state is one of
# STATES (a bracket pattern) and whose second word of command line matches COMMAND; false where
# there is none. A name in /proc/PID/stat may hold a line feed: each is read to its end (where
# `read` is false), and its fields follow the name's last ")".
child_of() {
  local dir stat command
  child=
  for dir in /proc/[0-9]*; do
    stat=
    { read -r -d '' stat <"$dir"/stat; } 2>/dev/null || :
    if { mapfile -d '' command <"$dir"/cmdline; } 2>/dev/null &&
      [[ ${stat##*) } =~ ^($2)\ ([0-9]+) && ${BASH_REMATCH[2]} == "$1" && ${command[1]:-} == $3 ]]; then
      child=${dir#/proc/}
    fi
  done
  [[ -n $child ]]
}
# state_of PID: sets `state` to the state of process PID (read as child_of reads it); false once
# it has gone.
state_of() {
  local stat=
  { read -r -d '' stat <"/proc/$1/stat"; } 2>/dev/null || :
  [[ ${stat##*) } =~ ^(.)\  ]] || return 1
  state=${BASH_REMATCH[1]}
}
# worker_of PID: sets `worker` to the child of process PID that runs scripts/worker.sh.
worker_of() { child_of "$1" '.' '*/worker.sh' && worker=$child; }
# keeper_of PID: sets `keeper` to the child of the worker PID that keeps its step.
keeper_of() { child_of "$1" '.' '*/keeper.sh' && keeper=$child; }
play KREL_CAPTURE_FRAMES=every:1
finish
((status == 0)) || fail "the first run ended with $status"
cp -r "$out" "$work"/earlier
kept="the earlier run's output in $out is kept"

# The one line of a command refused for a limit on open files too small for it. Under the lowest
# limit bash starts under (`lowest`: 4, or more where the test was given descriptors of its own),
# bash itself can open no second file and says so in its own words: the rest of the command
# cannot be read.
pipes_line="play.sh: the limit on open files leaves no descriptor for the command's own pipes: ulimit -n is"
bash_line="$co/scripts/play.sh: line [0-9]+: $co/scripts/listen.sh: Too many open files"
lowest=4
until env prlimit --nofile="$lowest" setsid bash -c : 2>/dev/null; do
  ((++lowest <= 64)) || fail "bash did not start under any limit on open files up to 64"
done
# limit_line LIMIT: true when the error output is the one line a command refused under LIMIT says.
limit_line() {
  said_alone "$pipes_line $1" ||
    { (($1 == lowest)) && [[ $(cat "$work"/err) =~ ^$bash_line$ ]]; }
}

if [[ $part == signals ]]; then
# A signal in a step: the stand-in holding the step, the signal, sent to the command alone
# (script) or to its process group (group), the signal the stand-in must hear and the step as
# the line names it.
while read -r step signal to hears phase; do
  earlier
  play HOLD="$step"
  within_a_minute held || fail "the $step step was not reached"
  send "$signal" "$to"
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
sheet  INT   script  INT   the contact sheet
sheet  TERM  script  TERM  the contact sheet
sheet  HUP   group   HUP   the contact sheet
sheet  QUIT  script  QUIT  the contact sheet
ROWS
echo "a signal in the build, the demo data or the sheet reaches the step and ends the whole command, in one line"

# A signal as the sheet's program writes the sheet: the program held in its flush of the draft,
# which is whole beside the sheet's name and not yet in its place (HOLD=sheet-flush, through
# hold_flush.so): the command ends by the signal in its one line, which says no sheet was made,
# the new run in place and no draft left.
for signal in INT TERM; do
  row="with SIG$signal to the group as the sheet is written,"
  earlier
  play HOLD=sheet-flush
  within_a_minute held || fail "$row the sheet's program did not reach its flush"
  read -r _ draft <"$work"/held
  [[ $draft == "$out"/sheet.png.*.part && -s $draft ]] ||
    fail "$row the flush held was not of the sheet's draft, whole: $draft"
  send "$signal" group
  finish
  ((status == 128 + $(kill -l "$signal"))) &&
    said_alone "Interrupted by SIG$signal during the contact sheet: this run's pictures are in $out/captures and its sound in $out/sound.wav; no contact sheet was made" ||
    fail "$row the command ended with $status, or not in its one line"
  whole "$out" && [[ ! -e $out/earlier-run.txt && ! -e $out/sheet.png ]] &&
    ! compgen -G "$out/sheet.png.*" >/dev/null ||
    fail "$row the new run is not in place, a sheet is, or the sheet's draft is left"
  all_ended
done
echo "a signal as the sheet is written leaves no sheet and no draft, and says so"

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

# The output blocked on the line said before the build, which is held, as is the start of its
# keeper's step: a signal that comes then reached the command before the build starts. Once the
# output is read again the command ends within seconds, with 128 + the signal and its one line,
# the build not started, nothing left.
mkfifo "$work"/blocked
while read -r signal to; do
  row="with SIG$signal to the $to while the output is blocked before the build"
  earlier
  exec {pipe}<>"$work"/blocked
  fill_pipe "$work"/blocked
  output=$work/blocked
  play HOLD=build SLOW_START=env:build.sh
  output=$work/out
  within_a_minute eval '[[ $(cat /proc/$group/wchan 2>/dev/null) == *pipe_write ]]' ||
    fail "$row the command's output was not blocked"
  send "$signal" "$to"
  drain_pipe "$work"/blocked
  finish_soon
  exec {pipe}>&-
  ((status == 128 + $(kill -l "$signal"))) && said_alone "Interrupted by SIG$signal during the build: $kept" ||
    fail "$row the command ended with $status, not in its one line"
  [[ ! -e $work/starting && ! -e $work/held && ! -e $work/asked && -e $out/earlier-run.txt ]] ||
    fail "$row the build was started, or the earlier run is gone"
  all_ended
done <<ROWS
INT   group
INT   script
QUIT  group
QUIT  script
TERM  group
TERM  script
HUP   group
HUP   script
ROWS
echo "a signal before a step starts ends the command in one line, the step not started"

fi

if [[ $part == starts ]]; then
# A signal while a step is being started (its keeper's start held, or the keeper's start of the
# step itself): once the step runs the signal reaches it, and ends it before its program runs
# (a stand-in that would hold the step is never reached). The command ends within seconds,
# with 128 + the signal and its one line, and nothing it started runs on. Columns: the step, the start held (SLOW_START), the signal, sent to
# the command alone (script) or to its process group (group), and the step as the line names it.
command -v Xvfb >/dev/null || fail "Xvfb is not installed (scripts/install-deps.sh xvfb installs it)"
x_server 1024x768x24
while read -r step slow signal to phase; do
  row="with SIG$signal to the $to as $phase starts ($slow held)"
  earlier
  settings=()
  [[ $step != window ]] || settings=(DISPLAY="$display" SDL_AUDIODRIVER=dummy KREL_RUN_LIMIT_MS=600000)
  play SLOW_START="$slow" HOLD="$step" "${settings[@]}"
  within_a_minute starting || fail "$row the start of the step was not reached"
  send "$signal" "$to"
  touch "$work"/go-start
  finish_soon
  ((status == 128 + $(kill -l "$signal"))) || fail "$row the command ended with $status"
  case $step in
    sheet) said_alone "Interrupted by SIG$signal during $phase: this run's pictures are in $out/captures and its sound in $out/sound.wav; no contact sheet was made" &&
      whole "$out" && [[ ! -e $out/sheet.png ]] ;;
    run) said_alone "Interrupted by SIG$signal during $phase: $kept; this run wrote no pictures and no sound." &&
      [[ -e $out/earlier-run.txt ]] ;;
    *) said_alone "Interrupted by SIG$signal during $phase: $kept" && [[ -e $out/earlier-run.txt ]] ;;
  esac || fail "$row the command does not say so in its one line, or the run folders are not as said"
  [[ ! -e $work/held ]] || fail "$row the step's program ran"
  all_ended
done <<ROWS
build   setpriv:build.sh          INT   script  the build
build   env:build.sh              QUIT  group   the build
build   env:build.sh              TERM  script  the build
demo    env:/make_demo_data       HUP   group   the writing of the demo data
demo    setpriv:/make_demo_data   QUIT  group   the writing of the demo data
run     env:/krel                 HUP   script  the run
run     setpriv:/krel             INT   group   the run
window  env:/krel                 TERM  script  the game
window  setpriv:/krel             QUIT  group   the game
sheet   env:/contact_sheet        TERM  group   the contact sheet
sheet   setpriv:/contact_sheet    INT   script  the contact sheet
ROWS
echo "a signal while a step is being started reaches the step once it runs"

# A signal while the game loads, before it can take signals (its program held, as a game whose
# libraries take their time to load): it waits for the game, which quits for it and says so
# itself. The held program is a stand-in that then runs the game, in perl, which keeps the
# signals as it found them (bash would take blocked ones back).
mv "$fb"/krel "$fb"/krel.game
cat >"$fb"/krel <<STANDIN
#!$(command -v perl)
my \$starting;
open(\$starting, ">>", \$ENV{STARTING}) or die "STARTING: \$!\n";
print \$starting "\$\$\n";
close(\$starting);
select(undef, undef, undef, 0.05) until -e \$ENV{GO_START};
exec { "$fb/krel.game" } "$fb/krel.game", @ARGV or die "krel.game: \$!\n";
STANDIN
chmod +x "$fb"/krel
# game_gone: neither the held program (krel) nor the game it became (krel.game) runs.
game_gone() {
  local held
  started_named krel
  held=${#named[@]}
  started_named krel.game
  ((held + ${#named[@]} == 0))
}
while read -r step signal to; do
  row="with SIG$signal to the $to as the game loads ($step)"
  code=$((128 + $(kill -l "$signal")))
  earlier
  settings=()
  [[ $step != window ]] || settings=(DISPLAY="$display" SDL_AUDIODRIVER=dummy KREL_RUN_LIMIT_MS=600000)
  play "${settings[@]}"
  within_a_minute starting || fail "$row the game was not reached"
  send "$signal" "$to"
  touch "$work"/go-start
  # The game's own load is not the command's time (a sanitizer's game on a busy machine takes
  # seconds to start): the command must end within seconds of the game's end, and the game must
  # have quit as soon as it ran (at 0.0 s of game time).
  within_a_minute game_gone || fail "$row the game did not end"
  signalled=$EPOCHREALTIME
  finish_soon
  ((status == code)) || fail "$row the command ended with $status"
  grep -qE "^krel: SIG$signal: the run was cut short at 0\.0 s of game time; the game quit and the program ends with $code$" \
    "$work"/err || fail "$row the game does not say it quit for the signal"
  case $step in
    window) [[ $(tail -n 1 "$work"/err) == "krel: SIG$signal: "* ]] && ! grep -q "^Interrupted" "$work"/err ;;
    run) [[ $(tail -n 1 "$work"/err) == "Interrupted by SIG$signal during the run: $kept; "* ]] ;;
  esac || fail "$row the command's line is not as it should be"
  [[ -e $out/earlier-run.txt ]] || fail "$row the earlier run is gone"
  all_ended
done <<ROWS
window  TERM  group
window  QUIT  script
run     INT   group
run     HUP   script
ROWS
rm "$fb"/krel
mv "$fb"/krel.game "$fb"/krel
echo "a signal while the game loads reaches the game's own quit"

# A parent that takes in orphans and reaps none until the command has ended, as a machine's
# first process that reaps late or never: a helper that a step leaves behind, ended with it,
# stays a zombie in the step's session. The command ends all the same within 2 s of SIGINT in
# its build, and the helper (hold.sh's child) is one of the orphans its parent took in.
cat >"$work"/subreaper.py <<'SUBREAPER'
# subreaper.py ORPHANS COMMAND...: runs COMMAND as its child, as a child subreaper: what
# COMMAND's processes leave behind becomes its own, and stays unreaped until COMMAND has ended.
# Then it reaps them, notes their numbers in ORPHANS, and ends with COMMAND's exit code (128 +
# the signal that ended it). The terminal's four signals are for COMMAND, in its process group.
import ctypes, os, signal, sys

PR_SET_CHILD_SUBREAPER = 36
if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
    sys.exit("subreaper.py: prctl: " + os.strerror(ctypes.get_errno()))
# Caught, not ignored: COMMAND starts with them at their defaults.
for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(number, lambda *_: None)
command = os.fork()
if command == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
status = os.waitpid(command, 0)[1]
orphans = []
while True:
    try:
        orphan = os.waitpid(-1, os.WNOHANG)[0]
    except ChildProcessError:
        break
    if orphan == 0:
        break
    orphans.append(orphan)
with open(sys.argv[1], "w") as notes:
    notes.writelines(f"{orphan}\n" for orphan in orphans)
code = os.waitstatus_to_exitcode(status)
sys.exit(128 - code if code < 0 else code)
SUBREAPER
command -v python3 >/dev/null || fail "python3 is not installed"
row="with SIGINT in the build under a parent that reaps no orphan,"
earlier
under=(python3 "$work"/subreaper.py "$work"/orphans)
play HOLD=build
under=()
within_a_minute held || fail "$row the build was not reached"
send INT group
finish_soon 2000
((status == 130)) && said_alone "Interrupted by SIGINT during the build: $kept" ||
  fail "$row the command ended with $status, not in its one line"
read -r _ helper <"$work"/held
grep -qx "$helper" "$work"/orphans ||
  fail "$row the step's helper ($helper) was not left to the parent, which took in $(tr '\n' ' ' <"$work"/orphans)"
all_ended
echo "a step's helper left a zombie by a parent that does not reap keeps no command waiting"

# The build, by scripts/build.sh: configured with Ninja from the checkout into its build
# folder, where the game, the demo-data builder and the contact sheet are built; the run is then
# played.
earlier
play
finish
mapfile -t calls <"$work"/cmake-calls
((status == 0)) && whole "$out" && [[ ! -e $out/earlier-run.txt ]] ||
  fail "a build by scripts/build.sh ended the command with $status, or the run was not played"
((${#calls[@]} == 4)) && [[ ${calls[0]} -ef $co && ${calls[1]} == "-S . -B build -G Ninja" &&
  ${calls[2]} -ef $co && ${calls[3]} =~ ^--build\ build(\ -j\ [0-9]+)?\ --target\ make_demo_data\ --target\ krel\ --target\ contact_sheet$ ]] ||
  fail "the build was not configured and built in $fb: cmake was asked $(tr '\n' '|' <"$work"/cmake-calls)"
echo "the build is configured with Ninja and built in the checkout's build folder"

# A build that fails: the last lines of its log, then one line that names the whole log; the
# command ends with 1, the earlier run kept and nothing after the build run.
earlier
play FAKE_BUILD_FAILS=1
finish
log=$fb/play-build.log
lines=$(($(wc -l <"$work"/err) - 1))
((status == 1 && lines > 1)) &&
  [[ $(tail -n 1 "$work"/err) == "The build failed; its whole output is in $log" &&
    $(head -n "$lines" "$work"/err) == "$(tail -n "$lines" "$log")" &&
    $(head -n 1 "$log") == "[1/40] compiling unit 1" &&
    $(tail -n 1 "$log") == "unit 40: error: this does not compile" ]] ||
  fail "a build that fails ended the command with $status, or its log's last lines and the line that names the log are not said"
[[ $(cat "$work"/out) == "Building the game and the demo data (normal configuration; log: $log)..." &&
  -e $out/earlier-run.txt && ! -e $out.new ]] || fail "after a build that failed something ran, or the earlier run is gone"
echo "a build that fails says its log's last lines and names the log, and nothing runs after it"

# A plain file where the run folder goes, and a run the program refuses, or that a signal cuts
# short as it plays: there was no earlier run to keep, and the command's closing line, right
# after the program's own last line, says so; the file stays as it was. Columns: the exit
# code, the settings.
none="there is no earlier run's output in $out to keep"
while read -r code settings; do
  row="with a file where the run folder goes and $settings"
  rm -rf "$out" "$out".*
  echo "not a run" >"$out"
  read -ra given <<<"$settings"
  play "${given[@]}"
  if ((code == 1)); then
    finish
    closing="The run ended with 1: $none; this run wrote no pictures and no sound."
  else
    within_a_minute eval '[[ -e $out.new/captures/frame_000002.png ]]' || fail "$row the run wrote no pictures"
    send TERM script
    finish_soon
    closing="Interrupted by SIGTERM during the run: $none; this run's pictures so far are in $out.new/captures and its sound in $out.new/sound.wav."
  fi
  ((status == code)) &&
    [[ $(tail -n 2 "$work"/err | head -n 1) == krel:* && $(tail -n 1 "$work"/err) == "$closing" ]] ||
    fail "$row the command ended with $status, or did not close with: $closing"
  [[ -f $out && $(cat "$out") == "not a run" ]] || fail "$row the file where the run folder goes has changed"
  all_ended
done <<ROWS
1    KREL_CAPTURE_FRAMES=every:0
143  KREL_CAPTURE_FRAMES=every:1 KREL_RUN_LIMIT_MS=600000
ROWS
echo "with a file where the run folder goes, a run refused or cut short says there was no earlier run to keep"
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

# A signal that reaches the command as the change of run folders goes on, while the listener
# cannot run for a moment to note it (a busy machine; here it is stopped until the worker has
# looked): the worker's look once the change is done waits for the listener, and the line names
# the change of run folders, where the signal came, not a later step.
# looking: the worker has done the change (nothing waits or is set aside any more), runs no
# program, and sleeps: in its look, where the stopped listener holds it.
looking() {
  [[ ! -e $out.next && ! -e $out.old ]] && ! child_of "$worker" '[^Z]' '*' &&
    state_of "$worker" && [[ $state == S ]]
}
earlier
play HOLD=mv:.old
within_a_minute held || fail "the change of run folders was not reached"
row="with SIGINT to the group at mv:.old as the listener cannot run,"
worker_of "$group" || fail "$row no worker is found"
kill -s STOP "$group"
kill -s INT -- -"$group"
touch "$work"/go
within_a_minute looking || fail "$row the worker did not wait in its look once the change was done"
kill -s CONT "$group"
finish
((status == 130)) &&
  said_alone "Interrupted by SIGINT during the change of run folders: this run has taken the earlier one's place; this run's pictures are in $out/captures and its sound in $out/sound.wav; no contact sheet was made" ||
  fail "$row the command ended with $status, or does not say where the signal came"
whole "$out" && [[ ! -e $out/earlier-run.txt && ! -e $out/sheet.png ]] || fail "$row the new run is not in place alone"
echo "a signal the listener notes late is said where it came"

# A regular file where the run folder goes: the run takes its place.
rm -rf "$out" "$out".*
echo "not a run" >"$out"
play
finish
((status == 0)) && whole "$out" && [[ ! -e $out.next && ! -e $out.old ]] ||
  fail "with a file where the run folder goes the command ended with $status, or the run is not in place"
echo "a file where the run folder goes gives way to the run"

# A checkout under a folder whose name holds a space and a star: the whole command (the build,
# the demo data, the run, the contact sheet) plays there and ends with 0, its run in place, and
# the user's own things that the path's words, split at the space or taken as a pattern, would
# name stay as they were, byte for byte: `my` beside that folder, a file or a folder, and a
# folder `my games`. `my` is a file, then a folder.
spaced=$work/"my games*"/krel
mkdir -p "$spaced"/build "$work"/"my games"
cp -r "$co"/scripts "$spaced"/
cp -P "$fb"/krel "$fb"/make_demo_data "$fb"/contact_sheet "$spaced"/build/
echo "the user's own saved game" >"$work"/"my games"/save.txt
for my in file folder; do
  row="from a checkout in $spaced, with $my $work/my,"
  rm -rf "$work"/my
  if [[ $my == file ]]; then
    echo "the user's own notes" >"$work"/my
  else
    mkdir "$work"/my
    echo "the user's own notes" >"$work"/my/notes.txt
  fi
  mine=$(tar -C "$work" -cf - my "my games" | sha256sum)
  co_was=$co fb_was=$fb
  co=$spaced fb=$spaced/build out=$spaced/build/play-headless
  earlier
  play
  finish
  ((status == 0)) && [[ ! -s $work/err ]] && whole "$out" && [[ -s $out/sheet.png && ! -e $out/earlier-run.txt ]] &&
    grep -qxF "Pictures: $out/captures" "$work"/out ||
    fail "$row the command ended with $status, said $(cat "$work"/err), or its run is not in place"
  [[ $(tar -C "$work" -cf - my "my games" | sha256sum) == "$mine" ]] ||
    fail "$row the user's $work/my or $work/my games has changed: $(ls -lAR "$work"/my "$work"/"my games")"
  all_ended
  co=$co_was fb=$fb_was out=$fb_was/play-headless
done
echo "a checkout under a folder whose name holds a space and a star plays, and touches nothing of the user's"
fi

if [[ $part == kills ]]; then

# Killed outright during its build (SIGKILL to its whole process group), the command leaves
# nothing running for more than a few seconds: its step's keeper ends the step, outright when
# it does not end on being asked (a stubborn step, which takes the keeper's three seconds). A
# command started at once waits for that and plays.
for stubborn in "" step; do
  earlier
  play HOLD=build STUBBORN=$stubborn
  within_a_minute held || fail "the build was not reached"
  kill -s KILL -- -"$group"
  finish
  killed=$(cat "$work"/held)
  play
  finish
  ((status == 0)) && whole "$out" && [[ ! -e $out/earlier-run.txt ]] ||
    fail "the command after one killed in its ${stubborn:+stubborn }build ended with $status"
  for pid in $killed; do gone "$pid" || fail "process $pid of the killed command runs on"; done
done
echo "a command killed outright in its build leaves nothing running, and the next one plays"

# Where the step's keeper was killed outright as well, what the step left runs on with the
# folder: the next command waits for it a while, then names a live process of it.
earlier
play HOLD=build
within_a_minute held || fail "the build was not reached"
read -r holder _ <"$work"/held
session_of "$holder" || fail "no session for process $holder"
kill -s KILL -- -"$group" "$session"
finish
play
finish
[[ $status == 1 && $(cat "$work"/err) =~ ^play\.sh:\ (.*)\ \(process\ ([0-9]+)\),\ which\ an\ earlier\ play\ command\ started,\ is\ still\ using\ $fb\;\ this\ one\ stops\ without\ building\ or\ changing\ anything\ there$ ]] ||
  fail "after a command and its keeper were killed no process is named"
name=${BASH_REMATCH[1]} named=${BASH_REMATCH[2]}
# The process named is one the killed step left, by its name, and holds the lock: the step's
# own, the first it started (the build, whose parent, its keeper, is gone), not one that one
# started since (a compiler of the build, gone a moment later, where this step's stand-in holds).
started "$session"
own=()
for pid in "${started[@]}"; do
  parent=$(ps -o ppid= -p "$pid") || continue
  [[ " ${started[*]} " == *" ${parent// /} "* ]] || own+=("$pid")
done
[[ " ${started[*]} " == *" $named "* && $(cat "/proc/$named/comm") == "$name" ]] &&
  holds "$fb"/play.lock "$named" ||
  fail "the process named, $name ($named), is not one the killed step left that holds the lock"
[[ ${own[*]} == "$named" ]] ||
  fail "the process named, $name ($named), is not the killed step's own, ${own[*]}"
end_started "$session"
echo "what a killed command left with no keeper is named by the next command"

# The name is the process's own, which any program may choose (the file it was started from
# gives it): here one that would clear the user's screen, and cut a line of /proc/PID/stat
# where a reader stops at a line feed. The line shows its control bytes and backslash as text.
name=$'make) \e[2J\\\r\n\x7f\t'
ln -s "$(command -v sleep)" "$work/$name"
bash -c 'exec {fd}>>"$1" && flock -n "$fd" && exec "$2" 600' holder "$fb"/play.lock "$work/$name" &
holder=$!
holder_named() { started_named "$name" && [[ ${named[*]} == "$holder" ]]; }
within_a_minute holds "$fb"/play.lock "$holder" && within_a_minute holder_named ||
  fail "the build folder's lock could not be held by a process of that name"
play
finish
# The test's own readers of /proc take the name whole too: the holder is this shell's child
# that sleeps, in this shell's session.
child_of $$ S 600 && ((child == holder)) || fail "the lock's holder $holder is not found as this shell's child"
state_of "$holder" && [[ $state == S ]] || fail "the lock's holder $holder is not seen asleep"
session_of "$holder" && ((session == $(ps -o sid= -p "$holder"))) ||
  fail "the lock's holder $holder is not found in its session"
kill "$holder"
wait "$holder" 2>/dev/null || true
((status == 1)) && said_alone 'play.sh: make) \x1b[2J\\\r\n\x7f\t'" (process $holder), which an earlier play command started, is still using $fb; this one stops without building or changing anything there" ||
  fail "a process whose name holds control bytes ended the command with $status, or was not named as text"

# A name as the line shows it: each control byte and the backslash as text, as the contact
# sheet writes them (\n, \t, \r, else \xHH, and \\), every other byte as it is, UTF-8 too.
# the name's bytes | as the line shows them (each as bash's $'...' gives it)
while IFS='|' read -r bytes text; do
  eval "name=\$'$bytes' text=\$'$text'"
  [[ $(source "$co"/scripts/build-folder.sh && shown "$name" && echo "$shown") == "$text" ]] ||
    fail "the name $bytes is shown otherwise than as $text"
done <<'ROWS'
a\nb\tc\rd|a\\nb\\tc\\rd
\x01\x1f\x20\x7e\x7f|\\x01\\x1f ~\\x7f
caf\xc3\xa9\x80|caf\xc3\xa9\x80
ROWS
echo "a process's name is shown as text"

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

# The lock is its owner's alone (0600), for a lock anyone may open is one anyone may hold: made
# so where there is none, and made so again where an earlier command left it open to others,
# as commands made it before. Another user's is refused in one line and left as it is; only
# root can put one there (nobody's), so a user who is not root leaves that row out.
# the lock before the command | the command's exit code
while IFS='|' read -r before code; do
  ((EUID == 0)) || [[ $before != nobody* ]] || continue
  row="with the lock ${before:-not there},"
  earlier
  rm -f "$fb"/play.lock
  if [[ -n $before ]]; then
    : >"$fb"/play.lock
    chmod "${before#* }" "$fb"/play.lock
    [[ $before != nobody* ]] || chown nobody "$fb"/play.lock
  fi
  play
  finish
  after=$(stat -c '%U %a' "$fb"/play.lock)
  if ((code == 0)); then
    ((status == 0)) && whole "$out" && [[ ! -e $out/earlier-run.txt ]] ||
      fail "$row the command ended with $status, or did not play"
    [[ $after == "$(id -un) 600" ]] || fail "$row the command left it $after"
  else
    ((status == 1)) && said_alone "play.sh: the lock $fb/play.lock is nobody's, not yours: its owner could hold it and keep every play command out of $fb (remove it to play there); this one stops without building or changing anything there" &&
      [[ -e $out/earlier-run.txt ]] || fail "$row the command ended with $status, or played, or did not say why"
    [[ $after == "$before" ]] || fail "$row the command made it $after"
  fi
done <<'ROWS'
|0
me 644|0
nobody 600|1
ROWS
rm -f "$fb"/play.lock
echo "the build folder's lock is its owner's alone, and another user's is refused"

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
  ((status == 1)) && said_alone "$pipes_line $limit" &&
    [[ -e $out/earlier-run.txt ]] ||
    fail "under ulimit -n $limit the command ended with $status, not said in one line, or the earlier run is gone"
done
echo "demo data killed outright, and a limit too small for the command's pipes, are said in one line"

fi

if [[ $part == limits ]]; then
# A standard descriptor closed by whoever started the command (a launcher, a service manager):
# the command plays as ever, its lines where its descriptors still go.
for closed in '<&-' '>&-' '2>&-'; do
  earlier
  under=(bash -c "exec \"\$@\" $closed" closed)
  play
  finish
  under=()
  ((status == 0)) && whole "$out" && [[ ! -e $out/earlier-run.txt && ! -s $work/err ]] ||
    fail "started with $closed the command ended with $status, said $(cat "$work"/err), or did not play"
  [[ $closed == '>&-' ]] || grep -q "^Pictures: $out/captures\$" "$work"/out ||
    fail "started with $closed the command did not say where the pictures are"
done
echo "a command started without its input, output or error output plays"

# Limits on open files from the lowest under which bash starts the command up to the first under
# which it plays: each plays, or ends with 1 and one true line (see limit_line).
# A refused command leaves the earlier run as it was: it is put in place again only once gone.
plays=
earlier
for ((limit = lowest; limit <= 64 && ${#plays} == 0; limit++)); do
  [[ -e $out/earlier-run.txt ]] || earlier
  limits=(--nofile="$limit")
  play
  finish
  limits=()
  if ((status == 0)); then
    whole "$out" && [[ ! -e $out/earlier-run.txt ]] || fail "under ulimit -n $limit no run was played"
    plays=$limit
  else
    ((status == 1)) && limit_line "$limit" ||
      fail "under ulimit -n $limit the command ended with $status and said $(cat "$work"/err)"
    [[ -e $out/earlier-run.txt ]] || fail "under ulimit -n $limit the earlier run is gone"
    [[ -z $(compgen -G "$fb/.play-probe.*") ]] || fail "under ulimit -n $limit a probe was left"
  fi
done
[[ -n $plays ]] || fail "the command did not play under any limit up to 64"
((plays > lowest + 1)) || fail "the command played under ulimit -n $plays, where it has no room for its pipes"
echo "a limit on open files plays, or is said in one true line"


# The scripts' own state comes from nothing the command is started with: every name they set,
# exported with a signal's name for its value, changes nothing the command says or does.
names=$(cat "$co"/scripts/*.sh |
  grep -oE '(^|[^A-Za-z0-9_$./-])[a-z_][a-z0-9_]*(\[[^]]*\])?\+?=|\{[a-z_]+\}[<>]|for [a-z_]+ ' |
  grep -oE '[a-z_][a-z0-9_]*' | grep -vx for | sort -u)
poison=()
for name in $names; do poison+=("$name=INT"); done
[[ " ${poison[*]} " == *" heard=INT "* && " ${poison[*]} " == *" step_caught=INT "* ]] ||
  fail "the scripts' state is not found among their names: $names"
earlier
play "${poison[@]}"
finish
((status == 0)) && [[ ! -s $work/err ]] && whole "$out" && [[ ! -e $out/earlier-run.txt ]] &&
  grep -q "^Pictures: $out/captures\$" "$work"/out ||
  fail "with the scripts' names in its environment the command ended with $status, or said $(cat "$work"/err)"
echo "the scripts' names in the environment change nothing"
fi

if [[ $part == descriptors ]]; then
# Under each limit on open files from the lowest under which bash starts the command up to the
# first that leaves it its pipes, with the build folder held by another command, a signal as soon
# as the command's first line has set its traps (bash then catches SIGHUP, which it does not by
# itself) is never lost: the command ends by it in one line, or says the limit in its one line
# and ends by the signal or with 1; nothing is left. The command is held right after its traps:
# it reads its script from a pipe of the test's ($co/scripts/play.sh), and bash reads a script
# it cannot seek one byte at a time and runs each line as soon as it has it, so it waits there
# for the rest, which the test writes once the signal is sent. Under the lowest limits the
# traps stand for a millisecond before a refused command ends: held, no machine can hide them.
# traps_set PID: true once process PID runs the play command and catches SIGHUP. The command
# line is read first: once it names the play command, no exec is left to change the process
# under the read of its signals that follows.
traps_set() {
  local status command
  { mapfile -d '' command <"/proc/$1/cmdline"; } 2>/dev/null
  [[ ${command[1]:-} == "$co/scripts/play.sh" ]] || return 1
  { IFS= read -r -d '' -n 4000 status <"/proc/$1/status"; } 2>/dev/null
  [[ $status =~ SigCgt:.([0-9a-f]+) ]] && (((0x${BASH_REMATCH[1]} & 1) == 1))
}
held_or_ended() { traps_set "$group" || ended "$group"; }
# The script up to its traps, then the rest, as the pipe gives them.
cp "$co"/scripts/play.sh "$work"/play.sh
traps_line=$(grep -n -m 1 '^heard=.*trap .*HUP' "$work"/play.sh) ||
  fail "the play command sets no traps in a line of its own"
traps_line=${traps_line%%:*}
rm "$co"/scripts/play.sh
mkfifo "$co"/scripts/play.sh
# The other command: one process that holds the lock.
bash -c 'exec {fd}>>"$1" && flock -n "$fd" && exec sleep 600' other "$fb"/play.lock &
other=$!
within_a_minute holds "$fb"/play.lock "$other" || fail "the build folder's lock could not be held for the rows"
# nothing_else_left: nothing the test started runs but the other command.
nothing_else_left() {
  local pid
  started
  for pid in "${started[@]}"; do ((pid == other)) || return 1; done
}
still_refused=1
for ((limit = lowest; limit <= 64 && still_refused; limit++)); do
  still_refused=0
  while read -r signal to; do
    row="under ulimit -n $limit, the build folder held, with SIG$signal to the $to once the traps are set"
    [[ -e $out/earlier-run.txt ]] || earlier
    limits=(--nofile="$limit")
    play
    limits=()
    # Opened both ways, the pipe never holds the test, and what the test writes waits in it
    # whether or not bash reads it; bash's open of it waits for this one. Opened after the start,
    # it is not the command's, whose limit it would take a descriptor of.
    exec {script}<>"$co"/scripts/play.sh
    head -n "$traps_line" "$work"/play.sh >&"$script"
    signalled=
    within_a_minute held_or_ended || fail "$row the command neither set its traps nor ended"
    # 2>/dev/null: this shell would report the command's end by the signal on its error output,
    # which may come once it has the rest of its script.
    ended "$group" || send "$signal" "$to" 2>/dev/null || fail "$row the signal could not be sent"
    { tail -n +"$((traps_line + 1))" "$work"/play.sh >&"$script" && exec {script}>&-; } 2>/dev/null
    finish
    [[ -n $signalled ]] || fail "$row the command ended with $status before its traps were set"
    if limit_line "$limit"; then
      still_refused=1
      ((status == 1 || status == 128 + $(kill -l "$signal"))) || fail "$row the command ended with $status"
    else
      ((status == 128 + $(kill -l "$signal"))) || fail "$row the command ended with $status"
      said_alone "Interrupted by SIG$signal during the start: $kept" ||
        said_alone "Interrupted by SIG$signal during the wait for the build folder: nothing was built or changed" ||
        fail "$row the command said $(cat "$work"/err)"
    fi
    [[ -e $out/earlier-run.txt && -z $(compgen -G "$fb/.play-probe.*") ]] ||
      fail "$row the earlier run is gone, or a probe was left"
    within_a_minute nothing_else_left || fail "$row processes $(echo "${started[@]}") run on"
  done <<ROWS
TERM  script
HUP   script
INT   group
QUIT  script
HUP   group
ROWS
done
((!still_refused)) || fail "the command was refused under every limit up to 64"
rm "$co"/scripts/play.sh
cp "$work"/play.sh "$co"/scripts/play.sh
kill "$other"
wait "$other" 2>/dev/null || true
echo "a signal under a limit on open files, the build folder held, is that signal"
fi

if [[ $part == displays ]]; then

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
started
game=
for pid in "${started[@]}"; do [[ $(cat "/proc/$pid/comm" 2>/dev/null) != krel ]] || game=$pid; done
[[ -n $game ]] || fail "the window game is not found"
kill -s KILL -- -"$group"
finish
for ((i = 0; i < 100; i++)); do gone "$game" && break; sleep 0.1; done
gone "$game" || fail "the window game of a command killed outright runs on after 10 s"
play
finish
((status == 0)) && whole "$out" || fail "after a window game killed outright the next command ended with $status"
echo "a command killed outright during a window game ends its game within seconds"

# The game in a window killed outright alone (the out-of-memory killer): the command says so in
# its one line, which the listener does not take for a worker killed outright, and ends with 137.
earlier
rm -rf "$work"/window
play DISPLAY="$display" SDL_AUDIODRIVER=dummy KREL_CAPTURE="$work"/window KREL_CAPTURE_FRAMES=every:1 \
  KREL_RUN_LIMIT_MS=600000
within_a_minute eval '[[ -e $work/window/frame_000002.png ]]' || fail "the window game did not start"
started_named krel
((${#named[@]} == 1)) || fail "${#named[@]} window games were found, not one"
kill -s KILL "${named[0]}"
finish
((status == 137)) && said_alone "The game was cut short by SIGKILL." && [[ -e $out/earlier-run.txt ]] ||
  fail "a window game killed outright ended the command with $status, not in its one line, or the earlier run is gone"
all_ended
echo "a window game killed outright is said in one line"

# A host the user names is the one played. Headless beside a display that could take the
# window: the headless run, and 0. A window on a display nobody serves: the program refuses it
# with its own code and line, and the command plays no headless run in its place.
earlier
play KREL_HOST=headless DISPLAY="$display" SDL_AUDIODRIVER=dummy
finish
((status == 0)) && grep -q ": running headless for 2 s of game time (input: " "$work"/out &&
  whole "$out" && [[ ! -e $out/earlier-run.txt ]] ||
  fail "with KREL_HOST=headless and DISPLAY=$display the command ended with $status, or the headless run was not played"
earlier
unserved=:$(unserved_display)
play KREL_HOST=window DISPLAY="$unserved" SDL_AUDIODRIVER=dummy
finish
((status == 1)) &&
  said_alone "krel: cannot open a window: the X display \"$unserved\" (DISPLAY) cannot be opened" &&
  ! grep -q "running headless" "$work"/out && [[ -e $out/earlier-run.txt && ! -e $out.new ]] ||
  fail "with KREL_HOST=window and DISPLAY=$unserved the command ended with $status, or not in the program's line alone, or a headless run was played"
echo "a host the user names is the one played"

# A signal while the command's output is blocked (a full pipe nobody reads) is said as any
# other, not as a failed write.
earlier
mkfifo "$work"/pipe
exec {pipe}<>"$work"/pipe
fill_pipe "$work"/pipe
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

# An output that fails after the command's first line (a terminal closed at the other end, which
# gives EIO, as a disk that fills gives ENOSPC): the next line fails, and the command ends there
# with 1 and the write error in one line, running nothing after it. The output is a
# pseudo-terminal whose other end is closed once it has read the first line, the build held
# until then; the next line is the build's time.
cat >"$work"/pty.py <<'PTY'
# pty.py NAME FIRST: opens a pseudo-terminal, notes its name in NAME, reads from it up to its
# first line, notes that line in FIRST, and closes its end: a write to it then fails (EIO).
import os, sys, tty

master, terminal = os.openpty()
tty.setraw(terminal)
with open(sys.argv[1] + ".part", "w") as note:
    note.write(os.ttyname(terminal) + "\n")
os.rename(sys.argv[1] + ".part", sys.argv[1])
said = b""
while b"\n" not in said:
    said += os.read(master, 4096)
with open(sys.argv[2], "wb") as note:
    note.write(said.split(b"\n")[0] + b"\n")
os.close(master)
os.close(terminal)
PTY
command -v python3 >/dev/null || fail "python3 is not installed"
row="with its output a terminal closed after the first line,"
earlier
rm -f "$work"/tty "$work"/first
python3 "$work"/pty.py "$work"/tty "$work"/first &
terminal=$!
within_a_minute eval '[[ -s $work/tty ]]' || fail "$row no pseudo-terminal was made"
output=$(cat "$work"/tty)
# prlimit without a limit to set says the limits on a terminal: the ones in force are set.
limits=(--nofile="$(ulimit -Sn):$(ulimit -Hn)")
play HOLD=build
limits=()
output=$work/out
within_a_minute held || fail "$row the build was not reached"
within_a_minute ended "$terminal" || fail "$row the first line was not read"
wait "$terminal" || fail "$row the pseudo-terminal's reader failed"
touch "$work"/go
finish
[[ $(cat "$work"/first) == "Building the game and the demo data (normal configuration; log: $fb/play-build.log)..." ]] ||
  fail "$row the first line was $(cat "$work"/first)"
((status == 1)) && (($(wc -l <"$work"/err) == 1)) && grep -q "write error: Input/output error$" "$work"/err ||
  fail "$row the command ended with $status, or did not say the write error in one line"
[[ $(tr '\n' '|' <"$work"/asked) == "cmake|cmake|" && ! -e $out.new && -e $out/earlier-run.txt ]] ||
  fail "$row something ran after the line that failed ($(tr '\n' '|' <"$work"/asked)), or the earlier run is gone"
all_ended
echo "an output that fails after the first line ends the command at the next, with nothing run after it"
fi

if [[ $part == paths ]]; then
# Missing packages, as root, as a user with sudo (one that allows anything, one whose rules
# allow apt-get alone, and one that allows nothing) and as a user with neither (no sudo on the
# PATH): `apt-get update`, then the installation of exactly the missing ones, then the build,
# with DEBIAN_FRONTEND=noninteractive as root and wherever sudo takes it. Through sudo, sudo is
# first asked for `apt-get --version` with the setting, then for each apt-get alone; where it
# refuses the setting, the installation goes on without it, said in one line, and where it
# refuses apt-get, sudo's words and the command's line say so, and nothing is installed. With
# neither, the packages and the command to install them, exit 1 and nothing built. An
# installation that fails is said in one line: nothing is built and the earlier run is kept.
# The user's language is not C, and names no front end of debconf: sudo's refusal is read in
# its own words all the same, and the setting comes from the command alone.
# The PATH of the rows: the stand-ins, sudo where the row has it, and the system's commands
# but any sudo of its own.
system=$work/system
mkdir "$system"
IFS=: read -ra dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
  [[ -d $dir ]] || continue
  find "$dir" -maxdepth 1 ! -name sudo \( -type f -o -type l \) -exec ln -s -t "$system" {} + \
    2>/dev/null || true
done
missing="ninja-build libpng-dev"
install="apt-get install -y -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold --no-install-recommends $missing"
refused="Missing packages: $missing|Install them as root, then run this again:|  apt-get update && DEBIAN_FRONTEND=noninteractive $install"
quiet=DEBIAN_FRONTEND=noninteractive
# Through sudo: the look at what it lets through, then each apt-get alone, with the setting where
# sudo takes it.
asked_sudo="sudo $quiet apt-get --version"
with_setting="$asked_sudo|$quiet apt-get --version|sudo $quiet apt-get update|$quiet apt-get update|sudo $quiet $install|$quiet $install"
without_setting="$asked_sudo|sudo -- apt-get update|apt-get update|sudo -- $install|$install"
going_on="sudo lets apt-get run but refuses $quiet on its command line (its rule has no SETENV): the installation goes on without it, and a package that asks a question as it is set up asks it on the terminal"
failed="The installation of packages failed with exit code"
me=$(id -un)
# Columns: who (root, sudo, sudo-apt, sudo-none or user), the step of apt-get that fails, the
# exit code, then what the stand-ins were asked, in order, up to the build's first, and what the
# command says on its error output (| ends a line).
while IFS=, read -r who fails code asked said; do
  earlier
  path=$bin:$system
  [[ $who != sudo* ]] || path=$bin:$work/$who:$system
  uid=0
  [[ $who == root ]] || uid=1000
  play PATH="$path" FAKE_MISSING="$missing" FAKE_UID=$uid FAKE_APT_FAILS="$fails" LANGUAGE=de \
    DEBIAN_FRONTEND=
  finish
  row="with $missing missing as $who${fails:+ and apt-get failing at $fails}"
  ((status == code)) || fail "$row the command ended with $status, not $code"
  [[ $(sed '/^cmake$/q' "$work"/asked 2>/dev/null | tr '\n' '|') == "$asked" ]] ||
    fail "$row the stand-ins were asked $(tr '\n' '|' <"$work"/asked 2>/dev/null), not $asked"
  [[ $(tr '\n' '|' <"$work"/err) == "${said:+$said|}" ]] ||
    fail "$row the command said $(cat "$work"/err), not ${said:-nothing}"
  if ((code == 0)); then
    whole "$out" && [[ ! -e $out/earlier-run.txt ]] || fail "$row the game was not built and played"
  else
    [[ -e $out/earlier-run.txt ]] || fail "$row the earlier run is gone"
  fi
done <<ROWS
root,,0,$quiet apt-get update|$quiet $install|cmake|,
sudo,,0,$with_setting|cmake|,
sudo-apt,,0,$without_setting|cmake|,$going_on
sudo-none,,1,$asked_sudo|,Sorry, user $me is not allowed to execute 'apt-get --version' as root.|$failed 1; nothing was built: $kept
user,,1,,$refused
root,install,100,$quiet apt-get update|$quiet $install|,$failed 100; nothing was built: $kept
sudo,update,100,$asked_sudo|$quiet apt-get --version|sudo $quiet apt-get update|$quiet apt-get update|,$failed 100; nothing was built: $kept
sudo-apt,install,100,$without_setting|,$going_on|$failed 100; nothing was built: $kept
ROWS
# The same check and installation run as a program (the test command's), with the packages it
# is given, its words on its error output.
while IFS=, read -r who fails code asked said; do
  rm -f "$work"/asked
  path=$bin:$system
  [[ $who != sudo* ]] || path=$bin:$work/$who:$system
  uid=0
  [[ $who == root ]] || uid=1000
  status=0
  env PATH="$path" ASKED="$work"/asked FAKE_MISSING="libpng-dev xvfb" FAKE_UID=$uid \
    FAKE_APT_FAILS="$fails" LANGUAGE=de DEBIAN_FRONTEND= bash "$co"/scripts/install-deps.sh xvfb \
    >"$work"/out 2>"$work"/err || status=$?
  install="apt-get install -y -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold --no-install-recommends libpng-dev xvfb"
  [[ $status == "$code" && $(tr '\n' '|' <"$work"/asked) == "${asked//INSTALL/$install}" &&
    $(tr '\n' '|' <"$work"/err) == "${said:+$said|}" ]] ||
    fail "install-deps.sh with libpng-dev and xvfb missing as $who${fails:+, apt-get failing,} ended with $status, asked $(cat "$work"/asked), said $(cat "$work"/err)"
done <<ROWS
root,,0,$quiet apt-get update|$quiet INSTALL|,
root,install,100,$quiet apt-get update|$quiet INSTALL|,
sudo-apt,,0,$asked_sudo|sudo -- apt-get update|apt-get update|sudo -- INSTALL|INSTALL|,$going_on
ROWS
echo "missing packages are installed as root or through sudo, or named; a failed installation builds nothing"

# A user with neither root nor sudo who has every package the build needs, and no ImageMagick:
# the command plays, in a window and headless, the headless run with its contact sheet, and no
# package is said to be missing.
x_server 640x480x24
for host in headless window; do
  row="as a user without sudo who has the build's packages and no ImageMagick, $host,"
  earlier
  settings=()
  [[ $host == headless ]] || settings=(DISPLAY="$display" SDL_AUDIODRIVER=dummy)
  play PATH="$bin:$system" FAKE_MISSING="imagemagick gsfonts" FAKE_UID=1000 "${settings[@]}"
  finish
  ((status == 0)) && ! grep -q "Missing packages" "$work"/err && [[ ! -e $work/asked ||
    $(tr '\n' '|' <"$work"/asked) == cmake\|cmake\|* ]] ||
    fail "$row the command ended with $status, said $(cat "$work"/err), or asked $(cat "$work"/asked 2>/dev/null)"
  if [[ $host == headless ]]; then
    whole "$out" && [[ ! -e $out/earlier-run.txt && -f $out/sheet.png ]] &&
      grep -q "^Contact sheet: $out/sheet.png (" "$work"/out ||
      fail "$row the run or its sheet is not in place"
  else
    grep -q "^Built in " "$work"/out && ! grep -q "running headless" "$work"/out &&
      [[ -e $out/earlier-run.txt ]] || fail "$row the game was not played in its window"
  fi
  all_ended
done
echo "a user without root or sudo who has the build's packages plays, in a window and headless"

# A signal after the check of the packages, as their installation starts (the look at who is
# asking held): nothing is installed, and the command ends with 128 + the signal and its line.
while read -r signal to; do
  row="with SIG$signal to the $to as the installation starts"
  earlier
  play PATH="$bin:$system" FAKE_MISSING="$missing" FAKE_UID=0 HOLD=id
  within_a_minute held || fail "$row the installation was not reached"
  send "$signal" "$to"
  touch "$work"/go
  finish_soon
  ((status == 128 + $(kill -l "$signal"))) &&
    said_alone "Interrupted by SIG$signal during the package check: $kept" ||
    fail "$row the command ended with $status, not in its one line"
  [[ ! -e $work/asked && -e $out/earlier-run.txt ]] || fail "$row something was installed or built"
  within_a_minute nothing_left || fail "$row processes $(echo "${started[@]}") run on"
done <<ROWS
INT   script
QUIT  group
TERM  group
HUP   script
ROWS
echo "a signal as the installation starts installs nothing"

# A signal as sudo asks for the password (its look at what it lets through held, after which it
# goes on): nothing is installed, and the command ends with 128 + the signal and its line.
while read -r signal to; do
  row="with SIG$signal to the $to as sudo asks for the password"
  earlier
  play PATH="$bin:$work/sudo:$system" FAKE_MISSING="$missing" FAKE_UID=1000 HOLD=sudo DEBIAN_FRONTEND=
  within_a_minute held || fail "$row sudo was not reached"
  send "$signal" "$to"
  touch "$work"/go
  finish_soon
  ((status == 128 + $(kill -l "$signal"))) &&
    said_alone "Interrupted by SIG$signal during the package check: $kept" ||
    fail "$row the command ended with $status, not in its one line"
  [[ $(tr '\n' '|' <"$work"/asked) == "$asked_sudo|$quiet apt-get --version|" && -e $out/earlier-run.txt ]] ||
    fail "$row something was installed or built: $(tr '\n' '|' <"$work"/asked)"
  within_a_minute nothing_left || fail "$row processes $(echo "${started[@]}") run on"
done <<ROWS
TERM  script
INT   group
ROWS
echo "a signal as sudo asks for the password installs nothing"

# The check of the packages killed outright by itself (the out-of-memory killer) is no answer:
# it is said cut short in one line, the command ends with 137, and nothing is installed, as
# root or through sudo, nor built.
for who in root sudo; do
  row="with the package check killed outright as $who,"
  earlier
  path=$bin:$system
  [[ $who != sudo ]] || path=$bin:$work/sudo:$system
  uid=0
  [[ $who == root ]] || uid=1000
  play PATH="$path" FAKE_MISSING="$missing" FAKE_UID=$uid HOLD=dpkg-killed
  finish
  ((status == 137)) && said_alone "The package check was cut short by SIGKILL: $kept" ||
    fail "$row the command ended with $status, not in its one line"
  [[ ! -e $work/asked && -e $out/earlier-run.txt ]] ||
    fail "$row something was installed or built: $(tr '\n' '|' <"$work"/asked 2>/dev/null)"
  all_ended
done
echo "a package check killed outright is said so, and installs nothing"

# An output that cannot be written for want of room (/dev/full): the command says the write
# error and ends with 1, having built nothing.
earlier
output=/dev/full
play
output=$work/out
finish
((status == 1)) && grep -q "write error: No space left on device" "$work"/err && [[ ! -e $work/asked ]] ||
  fail "with its output on a full disk the command ended with $status, or did not say the write error"
echo "an output on a full disk is said as a write error"

# A step that does not end on being asked, with a process of its own that does not either: 30 s
# after the signal the command ends them outright and says so. A step that ends but leaves
# such a process behind: the command ends it outright after its five seconds. (The demo data's
# stand-in is the step itself, where the build's runs under scripts/build.sh.)
for stubborn in child step; do
  earlier
  play HOLD=demo STUBBORN=$stubborn
  within_a_minute held || fail "the demo data was not reached"
  [[ -z ${NUMBERED:-} || $(cut -d' ' -f2 "$work"/held) == 9000 ]] ||
    fail "the stubborn $stubborn's child is not numbered 9000 in the test's PID namespace"
  kill -s INT "$group"
  finish
  row="with a stubborn $stubborn in the demo data, SIGINT"
  outright=
  [[ $stubborn == child ]] || outright=", which did not end within 30 s of it and was ended outright"
  ((status == 130)) && said_alone "Interrupted by SIGINT during the writing of the demo data$outright: $kept" ||
    fail "$row ended the command with $status, not in one line"
  for pid in $(cat "$work"/held); do within_a_minute gone "$pid" || fail "$row process $pid runs on"; done
  flock -n "$fb"/play.lock true || fail "$row the build folder is still locked"
done
# stubborn_keeper STEP STUBBORN: plays with STEP held, STUBBORN as given, and sets `keeper` to
# its keeper, `step` and `leftover` to the stand-in that holds it and the child it leaves.
stubborn_keeper() {
  earlier
  play HOLD="$1" STUBBORN="$2"
  within_a_minute held || fail "$row the step was not reached"
  worker_of "$group" && keeper_of "$worker" || fail "$row no worker or keeper is found"
  read -r step leftover <"$work"/held
}
# A SIGUSR1 from elsewhere (not the command's end) to the keeper as it gives what its step left
# its five seconds changes nothing: the command ends when they are up, as without it.
row="with SIGUSR1 from elsewhere to the keeper of a step that left a stubborn child,"
stubborn_keeper demo child
send INT script
within_a_minute gone "$step" || fail "$row the demo data did not end on SIGINT"
for ((i = 0; i < 10; i++)); do kill -s USR1 "$keeper" 2>/dev/null || true; sleep 0.2; done
finish_soon 20000
((status == 130)) && said_alone "Interrupted by SIGINT during the writing of the demo data: $kept" ||
  fail "$row the command ended with $status, not in its one line"
within_a_minute gone "$leftover" || fail "$row the step's leftover (process $leftover) runs on"
all_ended
# SIGUSR1 from elsewhere, many times, to the keeper of a step that does not end on being asked,
# then the command killed outright: the keeper still gives the step its whole three seconds
# after its SIGTERM before it ends it outright. Each is sent once the keeper has taken the one
# before: two that wait for it together are one.
row="with SIGUSR1 twenty times from elsewhere to the keeper of a stubborn build, then the command killed outright,"
stubborn_keeper build step
for ((i = 0; i < 20; i++)); do
  kill -s USR1 "$keeper"
  within_a_minute taken "$keeper" USR1 || fail "$row the keeper did not take SIGUSR1"
done
kill -s KILL -- -"$group"
signalled=$EPOCHREALTIME
ended_after=
for ((i = 0; i < 1000 && ${#ended_after} == 0; i++)); do
  if gone "$step"; then ended_after=$(((${EPOCHREALTIME//[!0-9]/} - ${signalled//[!0-9]/}) / 1000)); else sleep 0.01; fi
done
[[ -n $ended_after ]] || fail "$row the step runs on 10 s after the command was killed"
finish
((ended_after >= 3000)) || fail "$row the step was ended outright $ended_after ms after the command was killed, before its three seconds"
all_ended
echo "a step that does not end on being asked is ended outright, after its whole grace however often SIGUSR1 came"

# A step that ends on SIGINT and leaves a process that does not (a stubborn child of the demo
# data's), then Ctrl-Z while its keeper gives that process its five seconds, then the stopped
# command killed outright (SIGKILL to its group, which the keeper's session is not in): the
# keeper, whose wait no stop holds, ends what its step left all the same, and the build folder
# is free. The command runs in a process group of its own under a parent in its session, as a
# shell runs a job: a group with no such parent is not stopped by SIGTSTP. Ctrl-Z comes once the
# keeper's five seconds have begun (its SIGCONT to the session, after which it sends none until
# the command has gone, has reached the leftover), and the command is killed once it has stopped.
# session_stopped SID: every process of session SID but its leader is stopped, or has ended.
session_stopped() {
  local pid state
  while read -r pid state; do ((pid == $1)) || [[ $state == [TZ]* ]] || return 1; done < <(ps -o pid=,stat= -s "$1")
}
cat >"$work"/job.py <<'JOB'
# job.py NOTE COMMAND...: runs COMMAND in a process group of its own, notes its process number
# in NOTE, and ends with its exit code (128 + the signal that ended it).
import os, sys

command = os.fork()
if command == 0:
    os.setpgid(0, 0)
    os.execvp(sys.argv[2], sys.argv[2:])
with open(sys.argv[1], "w") as note:
    note.write(f"{command}\n")
code = os.waitstatus_to_exitcode(os.waitpid(command, 0)[1])
sys.exit(128 - code if code < 0 else code)
JOB
row="with a stubborn child left by the demo data, Ctrl-Z in its keeper's last wait and the command killed outright,"
earlier
rm -f "$work"/job
under=(python3 "$work"/job.py "$work"/job)
play HOLD=demo STUBBORN=child
under=()
within_a_minute held || fail "$row the demo data was not reached"
read -r job <"$work"/job
read -r step leftover <"$work"/held
asked=${EPOCHREALTIME//[!0-9]/}
kill -s INT "$job"
within_a_minute gone "$step" || fail "$row the demo data did not end on SIGINT"
within_a_minute eval '[[ -s $work/continued ]] || gone "$leftover"' ||
  fail "$row the keeper did not begin its five seconds"
kill -s TSTP -- -"$job"
within_a_minute eval '[[ $(ps -o stat= -p "$job") == T* ]]' || fail "$row the command did not stop"
# Once the command has stopped, it has stopped every process of the step's session, and nothing
# there runs to start another. A leftover that has gone by then was ended by its keeper once its
# five seconds were up, right only where they are: a machine that held the test off for them.
if ! gone "$leftover" && session_of "$leftover"; then
  session_stopped "$session" ||
    fail "$row the step's session was not stopped whole: $(ps -o pid=,stat=,args= -s "$session" | tr '\n' '|')"
elif (((${EPOCHREALTIME//[!0-9]/} - asked) / 1000 < 5000)); then
  fail "$row the step's leftover (process $leftover) was ended before its five seconds were up"
fi
kill -s KILL -- -"$job"
finish
within_a_minute gone "$leftover" || fail "$row the step's leftover (process $leftover) runs on"
all_ended
echo "a keeper ends what its step left though the command was stopped and killed outright"

# Once the worker has gone, the numbers of the worker and of its step's keeper are free, and
# another process may take them: the listener then sends that process nothing and waits on it
# for nothing. In the test's own PID namespace a process of the test's (which notes each
# SIGCONT that reaches it) is given the number that was freed. Ctrl-Z while the listener waits
# for the step (its keeper held stopped, so that the wait lasts its six seconds) stops no
# process of that number and lets none go on; a keeper whose number another process has taken
# by the time the listener looks is not waited for (the command ends within four seconds, where
# a wait on it takes six).
if [[ -n ${NUMBERED:-} ]]; then
  # take NUMBER: starts the process that notes each SIGCONT in $work/conts, numbered NUMBER
  # where it can be (a second at most); sets `taker` to its number once its note is set up.
  take() {
    local try
    rm -f "$work"/conts "$work"/taken
    for ((try = 0; try < 50; try++)); do
      echo $(($1 - 1)) >/proc/sys/kernel/ns_last_pid
      setsid bash -c 'trap "echo cont >>\"$0\"" CONT; : >"$1"; while :; do sleep 0.05; done' \
        "$work"/conts "$work"/taken &
      taker=$!
      if ((taker == $1)); then
        within_a_minute eval '[[ -e $work/taken ]]' || fail "$row the process numbered $1 did not start"
        return 0
      fi
      { kill -s KILL "$taker" && wait "$taker"; } 2>/dev/null
    done
    fail "$row no process could be numbered $1"
  }
  row="with Ctrl-Z as the listener waits for the step of a worker killed outright, its number taken,"
  earlier
  rm -f "$work"/job
  under=(python3 "$work"/job.py "$work"/job)
  play HOLD=build
  under=()
  within_a_minute held || fail "$row the build was not reached"
  read -r job <"$work"/job
  worker_of "$job" && keeper_of "$worker" || fail "$row no worker or keeper is found"
  kill -s STOP "$keeper"
  kill -s KILL "$worker"
  within_a_minute eval '[[ ! -e /proc/$worker ]]' || fail "$row the worker was not taken away"
  # The listener, stopped, holds its wait for the step while the number is taken; it then stops
  # itself for Ctrl-Z (the command runs as a shell's job), having sent what it sends the job's
  # processes as they stop, and the rest once it goes on.
  kill -s STOP "$job"
  take "$worker"
  kill -s CONT "$job"
  kill -s TSTP "$job"
  within_a_minute eval '[[ $(ps -o stat= -p "$job") == T* ]]' || fail "$row the command did not stop"
  kill -s CONT "$job"
  kill -s CONT "$keeper"
  finish
  state=$(ps -o stat= -p "$taker")
  { kill -s KILL "$taker" && wait "$taker"; } 2>/dev/null || true
  ((status == 137)) || fail "$row the command ended with $status"
  [[ ! -s $work/conts && $state != T* ]] ||
    fail "$row the process that took the worker's number was stopped or let go on ($state, $(cat "$work"/conts))"
  all_ended

  row="with the worker and its step's keeper killed outright, the keeper's number taken,"
  earlier
  play HOLD=build
  within_a_minute held || fail "$row the build was not reached"
  worker_of "$group" && keeper_of "$worker" || fail "$row no worker or keeper is found"
  # The worker first, so that it cannot tell the stopped listener that its step has ended;
  # then the keeper's whole session, whose number is free only once nothing of it is left.
  kill -s STOP "$group"
  kill -s KILL "$worker" "$keeper"
  end_started "$keeper"
  within_a_minute eval '[[ ! -e /proc/$keeper ]]' || fail "$row the keeper was not taken away"
  take "$keeper"
  signalled=$EPOCHREALTIME
  kill -s CONT "$group"
  finish_soon 4000
  { kill -s KILL "$taker" && wait "$taker"; } 2>/dev/null || true
  ((status == 137)) || fail "$row the command ended with $status"
  all_ended
  echo "the numbers of a worker and a keeper that have gone are trusted no more"
else
  echo "no PID namespace: the rows that give a gone worker's number to another process do not run"
fi
fi

if [[ $part == places ]]; then
# How much the first run said up to its "Sound: ..." line, the last before the sheet's: as much
# as a run of the same settings says (the row of a blocked sheet's line below).
said_up_to_sheet=$(sed '/^Sound: /q' "$work"/out | wc -c)
# Every line names the run folder whole, and the step it is in, wherever the command was
# started from: the play command held as its demo run starts, after the build (an earlier
# change of run folders left to finish, its removal of .old held), and run-demo.sh with the
# build folder named from the checkout, held there or as its worker starts. Columns: the
# command and its arguments, the hold, the signal, where it goes, and the step as the line
# names it.
mkdir "$work"/elsewhere
under=(env -C "$work"/elsewhere)
while IFS=, read -r command hold signal to phase; do
  row="started from another folder, $command with SIG$signal to the $to at $hold"
  earlier
  mkdir "$out".old
  read -ra entry <<<"$command"
  play "$hold"
  entry=(play.sh)
  within_a_minute eval 'held || starting' || fail "$row the hold was not reached"
  send "$signal" "$to"
  touch "$work"/go "$work"/go-start
  finish_soon
  ((status == 128 + $(kill -l "$signal"))) &&
    said_alone "Interrupted by SIG$signal during $phase: $kept" && [[ -e $out/earlier-run.txt ]] ||
    fail "$row the command ended with $status, not in its one line, or the earlier run is gone"
  [[ $command != play.sh ]] || grep -qE '^Built in [0-9]+ s\.$' "$work"/out ||
    fail "$row the build was not said to be done"
  all_ended
done <<ROWS
play.sh,HOLD=rm:.old,INT,group,the start of the demo run
play.sh,HOLD=rm:.old,TERM,script,the start of the demo run
run-demo.sh build,HOLD=rm:.old,TERM,script,the start
run-demo.sh build,SLOW_START=setpriv:worker.sh,INT,group,the start
ROWS
under=()
echo "from another folder, a line names the run folder whole and the step the command is in"

# What a command killed outright leaves of its own in the build folder (its probe, one made
# for real with the command killed as it removes it; a contact sheet's half; a part-run) is
# gone once the next command has taken the lock, which keeps the earlier run and plays.
earlier
play HOLD='rm=*/.play-probe.*'
within_a_minute held || fail "the removal of the build folder's probe was not reached"
kill -s KILL -- -"$group"
finish
row="after a command killed outright,"
within_a_minute nothing_left || fail "$row processes $(echo "${started[@]}") run on"
[[ -n $(compgen -G "$fb/.play-probe.*") ]] || fail "$row no probe was left"
echo "the first half of a sheet" >"$out"/sheet.png.123.456
mkdir -p "$out".new/captures
play HOLD=build
within_a_minute held || fail "$row the next command's build was not reached"
[[ -z $(compgen -G "$fb/.play-probe.*") && ! -e $out/sheet.png.123.456 && ! -e $out.new ]] ||
  fail "$row what it left is still there once the next command has the lock: $(ls -A "$fb" "$out" | tr "\n" " ")"
[[ -e $out/earlier-run.txt ]] && whole "$out" || fail "$row the earlier run is not whole"
touch "$work"/go
finish
((status == 0)) && whole "$out" && [[ ! -e $out/earlier-run.txt && ! -e $out.new ]] ||
  fail "$row the next command ended with $status, or its run is not in place"
echo "what a command killed outright leaves of its own goes once the next one has the lock"

fi

if [[ $part == workers ]]; then
mkdir -p "$work"/elsewhere
# A worker killed outright (the out-of-memory killer) as a signal reaches the command in its
# build: the worker stopped, the signal passed on to the build by the listener, which then
# speaks for the worker that has gone: 128 + that signal and the one line that names the step,
# no word of bash's. The worker is killed while the build's keeper still runs (the build takes a
# second to end on the signal), which ends what the build leaves once told of the worker's end;
# or once the keeper has ended, having ended what the build left itself.
# keeper_ended: true once the worker's child, the build's keeper, has ended (a zombie, which has
# no command line left).
keeper_ended() { child_of "$worker" Z '*'; }
while read -r signal to keeper; do
  row="with SIG$signal to the $to during the build and the worker killed outright, its keeper $keeper,"
  earlier
  if [[ $keeper == running ]]; then play HOLD=build SLOW=1; else play HOLD=build; fi
  within_a_minute held || fail "$row the build was not reached"
  worker_of "$group" || fail "$row no worker is found"
  kill -s STOP "$worker"
  send "$signal" "$to"
  within_a_minute eval '[[ -s $work/heard ]]' || fail "$row the build did not hear the signal"
  [[ $keeper == running ]] || within_a_minute keeper_ended || fail "$row the build's keeper did not end"
  kill -s KILL "$worker"
  finish_soon
  ((status == 128 + $(kill -l "$signal"))) && said_alone "Interrupted by SIG$signal during the build: $kept" ||
    fail "$row the command ended with $status, or not in its one line"
  [[ -e $out/earlier-run.txt ]] || fail "$row the earlier run is gone"
  all_ended
done <<ROWS
INT   script  running
QUIT  script  running
TERM  group   running
HUP   script  running
INT   script  ended
TERM  group   ended
ROWS
echo "a worker killed outright is spoken for by the listener, in one line"

# A worker ended by a signal it does not ignore, with no signal sent to the command (the
# out-of-memory killer's SIGKILL takes the largest process, which may be the worker; a stray
# `kill`), in each of its steps: the listener says in one line what ended the work, where it
# was cut short, naming the step the worker last told it of, and what is kept, and the command
# ends with 128 + that signal, the worker's code. The step's keeper, told of the worker's end,
# ends the step (SIGTERM, which the step's stand-in notes); nothing is left running and the
# build folder is free. The package check and the installation run outside any step: the
# check's program is held as it starts, and let go once the worker has gone; the installation
# is let finish, holding the build folder until it has, as the line says. Started from another
# folder, so that the folders are named whole. The game of the run is a stand-in that holds it
# (the real game's rows follow); the removals of the change of run folders are held outside any
# step, and let go once the worker is killed. Columns: the command and its arguments, the hold,
# a folder made before (.old, which the start of a demo run takes away, or -), the signal, the
# step as the line names it, what the line says is kept, the run the build folder holds in the
# end (the earlier or the new), and what the held program heard (-: nothing, as it runs outside
# any step).
change="a whole run, the earlier or this one, is in $out, or this one in $out.next, which the next command puts in its place"
sheet="this run's pictures are in $out/captures and its sound in $out/sound.wav"
install="$kept; the installation is let finish, and the build folder is free once it has"
mv "$fb"/krel "$fb"/krel.game
cat >"$fb"/krel <<STANDIN
#!/usr/bin/env bash
[[ \$HOLD != run ]] || source "\$BIN"/hold.sh
# GAME_EXIT: the game fails with that exit code before it has written anything.
[[ -z \$GAME_EXIT ]] || exit "\$GAME_EXIT"
exec "$fb"/krel.game "\$@"
STANDIN
chmod +x "$fb"/krel
under=(env -C "$work"/elsewhere)
while IFS=, read -r command hold made signal phase what ends asked; do
  row="started from another folder, $command with its worker ended by SIG$signal at $hold,"
  earlier
  [[ $made == - ]] || mkdir "$out$made"
  read -ra entry <<<"$command"
  read -ra settings <<<"$hold"
  play "${settings[@]}"
  entry=(play.sh)
  within_a_minute eval 'held || starting' || fail "$row the hold was not reached"
  worker_of "$group" || fail "$row no worker is found"
  kill -s "$signal" "$worker"
  signalled=$EPOCHREALTIME
  [[ $hold != *HOLD=rm* ]] || touch "$work"/go
  touch "$work"/go-start
  finish_soon
  how="ended by SIG$signal"
  [[ $signal != KILL ]] || how="killed outright"
  ((status == 128 + $(kill -l "$signal"))) &&
    said_alone "${command%% *}: the command's work was $how during $phase: ${!what}" ||
    fail "$row the command ended with $status, or not in its one line"
  whole "$out" && [[ $ends == earlier && -e $out/earlier-run.txt || $ends == new && ! -e $out/earlier-run.txt ]] ||
    fail "$row the build folder does not hold the $ends run whole"
  if [[ $hold == *HOLD=apt-get* ]]; then
    # The installation goes on, and holds the build folder, until it has finished. No wait is
    # needed to see it: the command and its worker have gone, and nothing of theirs is left to
    # end it; a signal one of them sent it shows in what the held update heard, or in an
    # installation that never came, both looked at once it has finished.
    ! gone "$(cut -d' ' -f1 "$work"/held)" && ! flock -n "$fb"/play.lock true ||
      fail "$row the installation did not go on, holding the build folder"
    touch "$work"/go
  fi
  all_ended
  # What the line says is let finish has: the update, then the installation it was for.
  if [[ $hold == *HOLD=apt-get* &&
    $(tr '\n' '|' <"$work"/asked) != "DEBIAN_FRONTEND=noninteractive apt-get update|DEBIAN_FRONTEND=noninteractive apt-get install -y -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold --no-install-recommends libpng-dev|" ]]; then
    fail "$row the installation did not finish: apt-get was asked $(tr '\n' '|' <"$work"/asked)"
  fi
  [[ $(cat "$work"/heard 2>/dev/null) == "${asked#-}" ]] ||
    fail "$row the held program heard \"$(cat "$work"/heard 2>/dev/null)\", not \"${asked#-}\""
done <<ROWS
play.sh,SLOW_START=env:dpkg-query,-,KILL,the package check,kept,earlier,-
play.sh,HOLD=apt-get FAKE_MISSING=libpng-dev FAKE_UID=0,-,KILL,the installation of packages,install,earlier,-
play.sh,HOLD=build,-,KILL,the build,kept,earlier,TERM
run-demo.sh build,HOLD=rm:.old,.old,KILL,the start,kept,earlier,-
play.sh,HOLD=rm:.old,.old,KILL,the start of the demo run,kept,earlier,-
run-demo.sh build,HOLD=demo,-,KILL,the writing of the demo data,kept,earlier,TERM
play.sh,HOLD=run,-,KILL,the run,kept,earlier,TERM
play.sh,HOLD=run,-,USR1,the run,kept,earlier,TERM
play.sh,HOLD=demo,-,ALRM,the writing of the demo data,kept,earlier,TERM
play.sh,HOLD=build,-,SEGV,the build,kept,earlier,TERM
play.sh,HOLD=run,-,XCPU,the run,kept,earlier,TERM
play.sh,HOLD=demo,-,SYS,the writing of the demo data,kept,earlier,TERM
play.sh,HOLD=rm:.old,-,KILL,the change of run folders,change,new,-
play.sh,HOLD=sheet,-,KILL,the contact sheet,sheet,new,TERM
ROWS

# A step that fails with an exit code above 128 of its own (no signal ended anything): from 129
# to 192 the shell cannot tell it from a signal's end, and the command says the step was cut
# short by that signal; above 192 it says the step's failure once, in its own words, naming no
# signal. Either way it keeps the earlier run and ends with the step's code. Columns: the
# command and its arguments, the setting, the code, the line.
while IFS=, read -r command setting code said; do
  row="$command with $setting,"
  earlier
  read -ra entry <<<"$command"
  play "$setting"
  entry=(play.sh)
  finish
  ((status == code)) && said_alone "$said" && [[ -e $out/earlier-run.txt ]] ||
    fail "$row the command ended with $status, or not in its one line, or lost the earlier run"
  all_ended
done <<ROWS
run-demo.sh build,DEMO_EXIT=200,200,The writing of the demo data failed with exit code 200: $kept
play.sh,DEMO_EXIT=255,255,The writing of the demo data failed with exit code 255: $kept
play.sh,GAME_EXIT=255,255,The run ended with 255: $kept; this run wrote no pictures and no sound.
run-demo.sh build,GAME_EXIT=200,200,The run ended with 200: $kept; this run wrote no pictures and no sound.
play.sh,DEMO_EXIT=150,150,The writing of the demo data was cut short by SIGTTOU: $kept
play.sh,DEMO_EXIT=192,192,The writing of the demo data was cut short by SIGRTMAX: $kept
run-demo.sh build,DEMO_EXIT=193,193,The writing of the demo data failed with exit code 193: $kept
play.sh,GAME_EXIT=150,150,The run was cut short by SIGTTOU: $kept; this run wrote no pictures and no sound.
ROWS
echo "a step's own code from 129 to 192 is said as the signal's it cannot be told from, one above as its failure"
under=()
rm "$fb"/krel
mv "$fb"/krel.game "$fb"/krel
echo "a worker ended by a signal in any step is said by the listener in one line, and nothing is left"
fi

if [[ $part == places ]]; then

# The worker killed outright while the real game runs, headless or in a window: the keeper
# ends the game, which says its own end, and the command ends only once it has, so that the
# command's line is its last and nothing it started writes after it has ended (at a terminal,
# after the shell's prompt). Columns: the settings, the capture that shows the game running,
# the step, and the start of the game's own last line.
x_server 640x480x24
while IFS=, read -r settings frame phase quit; do
  row="with the worker killed outright as the real game runs ($settings),"
  earlier
  rm -rf "$work"/window
  read -ra settings <<<"${settings//@display/$display}"
  play "${settings[@]}" SDL_AUDIODRIVER=dummy KREL_CAPTURE_FRAMES=every:1 KREL_RUN_LIMIT_MS=600000
  within_a_minute eval '[[ -e $frame ]]' || fail "$row the game did not start"
  worker_of "$group" || fail "$row no worker is found"
  kill -s KILL "$worker"
  signalled=$EPOCHREALTIME
  finish_soon
  cp "$work"/out "$work"/out-at-end
  cp "$work"/err "$work"/err-at-end
  all_ended
  ((status == 137)) || fail "$row the command ended with $status"
  [[ $(tail -n 1 "$work"/err) == "play.sh: the command's work was killed outright during $phase: $kept" ]] ||
    fail "$row the command's line is not its last"
  grep -q "^krel: SIGTERM: $quit" "$work"/err || fail "$row the game did not say its end before the command's line"
  cmp -s "$work"/out "$work"/out-at-end && cmp -s "$work"/err "$work"/err-at-end ||
    fail "$row something was written after the command had ended: $(diff "$work"/err-at-end "$work"/err)"
  whole "$out" && [[ -e $out/earlier-run.txt ]] || fail "$row the earlier run is not kept whole"
done <<ROWS
KREL_CAPTURE_FRAMES=every:1,$out.new/captures/frame_000002.png,the run,the run was cut short
DISPLAY=@display KREL_CAPTURE=$work/window,$work/window/frame_000002.png,the game,
ROWS
echo "with the worker killed outright as the game runs, the command's line is its last"

# A headless run that writes the game's settings (quit from the passport) writes them in the
# run's own current folder, which takes the earlier run's place with it: nothing new in the
# checkout's folder or the one the command was started from, and no other settings anywhere.
keys 10000 Enter 12000 Right 14000 Enter >"$work"/quit.txt
before=$(ls -A "$co")
earlier
under=(env -C "$work"/elsewhere)
play KREL_INPUT="$work"/quit.txt KREL_RUN_LIMIT_MS=30000
under=()
finish
row="with a run that quits from the passport,"
((status == 0)) && whole "$out" && [[ ! -e $out/earlier-run.txt ]] ||
  fail "$row the command ended with $status, or its run is not in place"
[[ $(find "$co" -name settings.dat) == "$out/cwd/settings.dat" ]] ||
  fail "$row the settings are not in the run's folder alone: $(find "$co" -name settings.dat)"
[[ $(ls -A "$co") == "$before" && -z $(ls -A "$work"/elsewhere) ]] ||
  fail "$row something new is in the checkout's folder or the one the command was started from"
echo "a run writes its settings in its own current folder"

# A KREL_INPUT that the command's user cannot read: said as the program says it before
# anything is built, exit 1. A user who is not root runs the row as it is; root reads any file,
# so as root the row runs as nobody, in the test's checkout made nobody's for the row.
as_user=()
if ((EUID == 0)); then
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  else
    echo "setpriv is not installed: as root, the row of an input its user cannot read is skipped"
  fi
fi
if ((EUID != 0 || ${#as_user[@]})); then
  row="with a KREL_INPUT that its user cannot read,"
  earlier
  : >"$work"/unreadable
  chmod 000 "$work"/unreadable
  if ((EUID == 0)); then
    chmod o+x "$work"
    chown -R nobody:nogroup "$co"
  fi
  "${as_user[@]}" test -w "$fb" -a -r "$co"/scripts/play.sh -a -x "$bin" -a ! -r "$work"/unreadable ||
    fail "$row its user cannot reach and write the checkout, or can read the input"
  under=("${as_user[@]}")
  play KREL_INPUT="$work"/unreadable
  under=()
  finish
  ((status == 1)) && said_alone "krel: KREL_INPUT: cannot read $work/unreadable: Permission denied" &&
    [[ ! -s $work/out && -e $out/earlier-run.txt ]] ||
    fail "$row the command ended with $status, not in its one line, or said something or changed the run"
  all_ended
  if ((EUID == 0)); then
    chown -R root:root "$co"
    chmod o-x "$work"
  fi
fi
echo "an input the user cannot read is said before anything is built"

# A signal as the sheet's program waits to say its line on a blocked output (a pipe with room
# for the lines before it alone): the sheet is in place by then, and the command's line names
# it, with the new run in place.
prefix="Contact sheet: $out/sheet.png ("
room=$((said_up_to_sheet + ${#prefix} / 2))
page=$(getconf PAGESIZE)
mkfifo "$work"/sheet-pipe
# sheet_blocked: the sheet's program waits to write to its output.
sheet_blocked() {
  started_named contact_sheet
  ((${#named[@]} == 1)) && [[ $(cat "/proc/${named[0]}/wchan" 2>/dev/null) == *pipe_write ]]
}
while read -r signal to; do
  row="with SIG$signal to the $to as the sheet's line waits on a blocked output,"
  earlier
  exec {pipe}<>"$work"/sheet-pipe
  python3 - "$work"/sheet-pipe "$page" $((page - room)) <<'PY'
import fcntl, os, sys
pipe = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
fcntl.fcntl(pipe, fcntl.F_SETPIPE_SZ, int(sys.argv[2]))
os.write(pipe, b"\n" * int(sys.argv[3]))
PY
  output=$work/sheet-pipe
  play
  output=$work/out
  within_a_minute sheet_blocked || fail "$row the sheet's program did not wait on its output"
  send "$signal" "$to"
  finish_soon
  said=
  while IFS= read -r -t 0.2 -u "$pipe" line; do [[ -z $line ]] || said=$line; done
  exec {pipe}>&-
  [[ $said == "Sound: $out/sound.wav" ]] || fail "$row the output was blocked after: $said"
  ((status == 128 + $(kill -l "$signal"))) &&
    said_alone "Interrupted by SIG$signal during the contact sheet: this run's pictures are in $out/captures and its sound in $out/sound.wav; the contact sheet is $out/sheet.png" ||
    fail "$row the command ended with $status, not in its one line"
  whole "$out" && whole_png "$out"/sheet.png && [[ ! -e $out/earlier-run.txt ]] ||
    fail "$row the new run and its sheet are not in place"
  all_ended
done <<ROWS
INT   group
TERM  script
ROWS
echo "a signal as the sheet's line waits on a blocked output names the sheet in place"
fi
