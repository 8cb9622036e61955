#!/usr/bin/env bash
# A signal at any moment of the play command: every program the command runs outside its steps
# (and the contact sheet's program, with the calls its step's keeper makes to start it) is held
# in turn at each of its calls, and a signal comes then: SIGINT, SIGQUIT, SIGTERM and SIGHUP in
# turn, to the command's process group as a terminal sends it, and for the calls before the
# first step to the command alone too. The sheet's program takes each signal itself and ends by
# each: with an earlier run in place, its call is held for all four.
# Each time the command must end within 10 s with 128 + the signal and one line that names
# where it was ("Interrupted by SIGx during the build: ..."), say nothing that the signal caused
# (a failure to lock or write, an unbound variable, a missing file, a syntax error, bash's
# "Terminated"), leave nothing running that it started and the build folder's lock free, and
# keep the earlier run, or have the new one whole in its place, with nothing of its own left
# beside them that a finished command does not leave.
# The rows run in two situations: with an earlier run in place, at every call; and with none,
# at each call that comes where it never comes with one (there is no earlier run to set aside
# as the new one takes its place), and at each call before the first step.
# The calls are not listed here: a normal run in each situation lists them itself, and each row
# checks that the call it holds has the name, number and arguments listed. Every name on the
# PATH, and the contact sheet's program, is a stand-in that notes its calls from the command (or
# the sheet's keeper) and runs the real program; one call the row names is held first, in a
# program that ends by the signal as the real one would, or goes on where the signal is ignored.
# The command runs in a checkout and build folder of the test's own, whose programs are
# BUILD_DIR's; its build (cmake) does nothing.
# The rows run in parts, each a test of its own that lists the calls anew: part PART of PARTS
# runs every PARTS-th row of the whole sweep, from the PART-th on (1/1, the default, runs all).
# Usage: play_sweep_test.sh BUILD_DIR [PART/PARTS]
set -euo pipefail
ulimit -c 0  # a program ended by SIGQUIT leaves no core behind
build=$(cd "${1:?usage: play_sweep_test.sh BUILD_DIR [PART/PARTS]}" && pwd)
[[ ${2:-1/1} =~ ^([1-9][0-9]*)/([1-9][0-9]*)$ ]] && ((BASH_REMATCH[1] <= BASH_REMATCH[2])) ||
  { echo "usage: play_sweep_test.sh BUILD_DIR [PART/PARTS], not part $2" >&2; exit 2; }
part=${BASH_REMATCH[1]}
parts=${BASH_REMATCH[2]}
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here"/tests/scripts/common.sh
test_work
wrap=$work/wrap
stand=$work/stand
perl=$(command -v perl) || fail "perl is needed to hold a call"

play_checkout
mkdir -p "$wrap" "$stand" "$work"/calls
cat >"$stand"/cmake <<'STANDIN'
#!/bin/bash
STANDIN
cat >"$fb"/make_demo_data <<STANDIN
#!/bin/bash
[[ -d \$1/disc ]] || exec "$build"/make_demo_data "\$@"
STANDIN
chmod +x "$stand"/* "$fb"/make_demo_data

# The stand-in for every name on the PATH, and for the contact sheet's program, whose real one is
# put on the PATH for it. It runs nothing through the PATH itself. A call from the command (its
# session is the command's), of the contact sheet's program, or from the sheet's keeper as it
# starts it (whose arguments name the sheet) claims the next number of its name (a
# file made anew, so that two calls at once never share one), writes in that file its caller's
# process and its arguments, each ended by a NUL byte, and is noted in order; the call
# SWEEP_HOLD names notes its process in SWEEP_HELD and waits in perl until SWEEP_GO is there.
# perl keeps the signals as it found them, as the real program gets them.
cat >"$work"/standin <<'STANDIN'
#!/bin/bash
name=${0##*/}
real=
IFS=: read -ra dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
  [[ -n $real || $dir == "$SWEEP_WRAP" || ! -f $dir/$name || ! -x $dir/$name ]] || real=$dir/$name
done
[[ -n $real ]] || { echo "$name: command not found" >&2; exit 127; }
whose=
# Read to the file's end (where `read` is false): a line feed in the name would end a line.
stat=
{ read -r -d '' stat <"/proc/$$/stat"; } 2>/dev/null || :
if [[ ${stat##*) } =~ ^.\ [0-9]+\ [0-9]+\ ([0-9]+) ]]; then
  { mapfile -d '' lead <"/proc/${BASH_REMATCH[1]}/cmdline"; } 2>/dev/null || lead=()
  { mapfile -d '' parent <"/proc/$PPID/cmdline"; } 2>/dev/null || parent=()
  [[ ${lead[1]:-} != "$SWEEP_COMMAND" ]] || whose=command
  [[ ${parent[*]:1} != */contact_sheet* ]] || whose=keeper
  [[ $name != contact_sheet ]] || whose=sheet
fi
if [[ -n $whose ]]; then
  set -C
  number=1
  until { : >"$SWEEP_CALLS/$name.$number"; } 2>/dev/null; do number=$((number + 1)); done
  set +C
  printf '%s\0' "$PPID" "$@" >"$SWEEP_CALLS/$name.$number"
  echo "$name.$number $whose" >>"$SWEEP_CALLS"/order
  if [[ $SWEEP_HOLD == "$name.$number" ]]; then
    echo $$ >>"$SWEEP_HELD"
    exec "$SWEEP_PERL" -e 'my ($real, $name) = splice(@ARGV, 0, 2);
      select(undef, undef, undef, 0.02) until -e $ENV{SWEEP_GO};
      exec { $real } $name, @ARGV or die "$name: $!\n"' "$real" "$name" "$@"
  fi
fi
exec -a "$name" "$real" "$@"
STANDIN
chmod +x "$work"/standin
rm "$fb"/contact_sheet
ln -s "$work"/standin "$fb"/contact_sheet
ln -s "$build"/contact_sheet "$stand"/contact_sheet
# One stand-in for each name the PATH has, made by one program: a process for each of some
# thousands of names would take half a minute on a busy machine.
declare -A on_path
IFS=: read -ra dirs <<<"$stand:$PATH"
for dir in "${dirs[@]}"; do
  for program in "$dir"/*; do
    name=${program##*/}
    [[ -n ${on_path[$name]-} || ! -f $program || ! -x $program ]] || on_path[$name]=1
  done
done
"$perl" -e 'my ($standin, $wrap) = splice(@ARGV, 0, 2);
  symlink($standin, "$wrap/$_") or die "$wrap/$_: $!\n" for @ARGV' \
  "$work"/standin "$wrap" "${!on_path[@]}"

# soon COMMAND...: waits for the condition, for a minute at most, as within_a_minute does, but
# looks every 10 ms, on the test's idle pipe (the command does not get it): no process is
# started to wait, and no tenth of a second is lost at each wait of a row for the command.
soon() {
  local until=$((${EPOCHREALTIME//[!0-9]/} + 60000000))
  until "$@"; do
    ((${EPOCHREALTIME//[!0-9]/} < until)) || return 1
    read -r -t 0.01 -u "$idle" || true
  done
}
# play [SETTING=VALUE...]: starts the command as a terminal does, in a session of its own with
# every signal at its default and no display, its calls numbered afresh; its process number is
# in `group`.
play() {
  rm -rf "$work"/calls "$work"/held "$work"/go
  mkdir "$work"/calls
  env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_HOST -u KREL_INPUT -u KREL_CWD -u KREL_CAPTURE \
    -u KREL_CAPTURE_FRAMES -u KREL_WAV --default-signal PATH="$wrap:$stand:$PATH" \
    SWEEP_WRAP="$wrap" SWEEP_CALLS="$work"/calls SWEEP_HELD="$work"/held SWEEP_GO="$work"/go \
    SWEEP_PERL="$perl" SWEEP_COMMAND="$co"/scripts/play.sh SWEEP_HOLD= KREL_RUN_LIMIT_MS=500 \
    "$@" setsid /bin/bash "$co"/scripts/play.sh >"$work"/out 2>"$work"/err {idle}<&- &
  group=$!
}
# finish: waits (a minute at most) for the command to end and sets `status` to its exit code,
# and `took` to the milliseconds since `signalled` (EPOCHREALTIME).
finish() {
  soon ended "$group" 2>/dev/null || fail "the command did not end"
  took=$(((${EPOCHREALTIME//[!0-9]/} - ${signalled//[!0-9]/}) / 1000))
  status=0
  wait "$group" 2>/dev/null || status=$?
}
held_or_ended() { [[ -s $work/held ]] || ended "$group"; }
nothing_left() { started; ((${#started[@]} == 0)); }

# call_args CALL: sets `args` to the arguments of CALL (name.number) in the last run, each one
# quoted, with what differs from run to run in words: the caller's process number (a step's
# keeper is told the worker's, the worker the listener's), and the build folder's probe's random
# part, made anew under a name of its own.
call_args() {
  local fields arg
  mapfile -d '' fields <"$work/calls/$1" || return 1
  args=
  for arg in "${fields[@]:1}"; do
    [[ $arg != "${fields[0]}" ]] || arg="<the caller's process>"
    [[ ! $arg =~ ^(.*/\.play-probe\.)[[:alnum:]]{6}$ ]] || arg="${BASH_REMATCH[1]}XXXXXX"
    args+=" ${arg@Q}"
  done
}

# The two situations of the rows: an earlier run in place, or none.
declare -A situation=([earlier]="an earlier run in place" [none]="no earlier run")
# in_place SITUATION: the run folder as the situation has it.
in_place() {
  case $1 in
    earlier) earlier ;;
    none) rm -rf "$out" "$out".* ;;
  esac
}
# The calls of a normal run in each situation, in order ("name.number whose"), and each one's
# arguments: listed[SITUATION name.number].
calls_earlier=()
calls_none=()
declare -A listed
# left_over [NEW]: true, with `file` set to it, when the command left a file of its own beside
# the run: the sheet's draft, the build folder's probe, a run set aside or waiting (the
# change of run folders, once begun, is finished), or, once the new run (NEW: 1) has taken the
# earlier one's place, its part-run; a run cut short before leaves its part.
left_over() {
  local part=()
  [[ -z ${1:-} ]] || part=("$out".new)
  for file in "$out"/sheet.png.* "$fb"/.play-probe.* "$out".next "$out".old "${part[@]}"; do
    [[ ! -e $file ]] || return 0
  done
  false
}
# normal SITUATION: a normal run in the situation, which must leave the new run whole in place;
# its calls are listed.
normal() {
  local -n list=calls_$1
  local call
  in_place "$1"
  signalled=$EPOCHREALTIME
  play
  finish
  ((status == 0)) || fail "the normal run with ${situation[$1]} ended with $status"
  whole "$out" && [[ ! -e $out/earlier-run.txt ]] ||
    fail "the normal run with ${situation[$1]} left no whole run in place"
  ! left_over 1 || fail "the normal run with ${situation[$1]} left $file"
  mapfile -t list <"$work"/calls/order
  for call in "${list[@]}"; do
    call_args "${call% *}" || fail "the normal run's call ${call% *} has no arguments noted"
    listed[$1 ${call% *}]=$args
  done
}
# The first run, with none, makes the earlier run of the others.
normal none
cp -r "$out" "$work"/earlier
normal earlier
# first_step SITUATION: sets `first_step` to the number of the situation's calls before the
# first step: up to the command's first setsid, which starts the build.
first_step() {
  local -n list=calls_$1
  local i
  first_step=${#list[@]}
  for ((i = ${#list[@]} - 1; i >= 0; i--)); do
    [[ ${list[i]} != "setsid."*" command" ]] || first_step=$i
  done
  ((first_step < ${#list[@]})) || fail "the normal run with ${situation[$1]} started no step"
}
# point SITUATION I: sets `point` to the Ith call of the situation's normal run with its
# arguments, after the program and arguments of the call before it: where the command is.
point() {
  local -n list=calls_$1
  local call=${list[$2]% *} before=
  (($2 == 0)) || before=${list[$2 - 1]% *}
  [[ -z $before ]] || before=${before%.*}${listed[$1 $before]}
  point="$call${listed[$1 $call]} after $before"
}
# The rows with an earlier run: at every call. With none: at each call (name, number and
# arguments) that never comes after the same program and arguments with one: the change of run
# folders has no earlier run to set aside, and the calls after it are numbered apart; and at
# each call before the first step, where the listener and the start word in their own way that
# there is no earlier run to keep.
declare -A points
rows_earlier=()
for ((i = 0; i < ${#calls_earlier[@]}; i++)); do
  point earlier "$i"
  points[$point]=1
  rows_earlier+=("$i")
done
first_step none
rows_none=()
for ((i = 0; i < ${#calls_none[@]}; i++)); do
  point none "$i"
  [[ -n ${points[$point]-} ]] && ((i >= first_step)) || rows_none+=("$i")
done

signals=(INT QUIT TERM HUP)
# sweep_row SITUATION CALL SIGNAL TO: one row; false, with `why` set, where the command fails it.
sweep_row() {
  local where=$1 call=$2 signal=$3 to=$4 holder said new=
  # What a row before left is not this one's doing.
  rm -f "$fb"/.play-probe.*
  in_place "$where"
  play SWEEP_HOLD="$call"
  soon held_or_ended || { why="neither held nor ended"; return 1; }
  [[ -s $work/held ]] || { why="the call was not reached"; return 1; }
  read -r holder <"$work"/held
  call_args "$call" || { why="the held call's arguments are not noted"; return 1; }
  [[ $args == "${listed[$where $call]}" ]] ||
    { why="the call held is $call$args, not the one listed: $call${listed[$where $call]}"
      return 1; }
  case $to in
    group) kill -s "$signal" -- -"$group" ;;
    script) kill -s "$signal" "$group" ;;
  esac
  signalled=$EPOCHREALTIME
  touch "$work"/go
  soon ended "$group" 2>/dev/null || { why="the command did not end"; return 1; }
  finish
  ((took <= 10000)) || { why="the command took $took ms to end"; return 1; }
  ((status == 128 + $(kill -l "$signal"))) || { why="the command ended with $status"; return 1; }
  mapfile -t said <"$work"/err
  ((${#said[@]} == 1)) &&
    [[ ${said[0]} =~ ^Interrupted\ by\ SIG$signal\ during\ ($phases)(:\ |$) ]] ||
    { why="the error output is not one line that says the signal and the step"; return 1; }
  ! grep -qE "$caused" "$work"/out "$work"/err ||
    { why="a line the signal caused is said"; return 1; }
  within_a_minute nothing_left || { why="processes $(echo "${started[@]}") run on"; return 1; }
  gone "$holder" || { why="the held call, process $holder, runs on"; return 1; }
  flock -n "$fb"/play.lock true || { why="the build folder is still locked"; return 1; }
  # What the line says is kept is so: the earlier run, none, or the new one in its place.
  case ${said[0]} in
    *"the earlier run's output in $out is kept"*)
      whole "$out" && [[ -e $out/earlier-run.txt ]] ||
        { why="the earlier run is not kept"; return 1; } ;;
    *"there is no earlier run's output in $out to keep"*)
      [[ ! -e $out ]] || { why="a run is in $out, which the line says has none"; return 1; } ;;
    *"this run's pictures are in $out/captures and its sound in $out/sound.wav"*)
      new=1
      whole "$out" && [[ ! -e $out/earlier-run.txt ]] ||
        { why="the new run is not whole in its place"; return 1; } ;;
    *) why="the line does not say which run is kept"; return 1 ;;
  esac
  ! left_over "$new" || { why="it left $file"; return 1; }
}
# rows_of SITUATION: adds the situation's rows to `all_rows`, in the sweep's order, each as
# "situation call whose target signal", with the next of the four signals in turn.
all_rows=()
rows_of() {
  local -n list=calls_$1 rows=rows_$1
  local i to targets times
  first_step "$1"
  echo "with ${situation[$1]}, the normal run made ${#list[@]} calls outside its steps," \
    "$first_step before the first step; rows at ${#rows[@]} of them"
  for i in "${rows[@]}"; do
    targets=(group)
    ((i >= first_step)) || targets+=(script)
    for to in "${targets[@]}"; do
      times=1
      [[ $1 != earlier || ${list[i]#* } != sheet ]] || times=4
      for ((; times > 0; times--)); do
        all_rows+=("$1 ${list[i]} $to ${signals[${#all_rows[@]} % 4]}")
      done
    done
  done
}
rows_of earlier
rows_of none
# This part's rows: every PARTS-th row of the sweep, from the PART-th on, so that each part has
# rows of every situation and of early and late calls alike, whatever the calls are.
mine=()
for ((k = part - 1; k < ${#all_rows[@]}; k += parts)); do mine+=("${all_rows[k]}"); done
((${#mine[@]})) || fail "part $part of $parts has no row: the sweep has ${#all_rows[@]}"
# Every row of the part runs, and those that fail are named together at the end, each with what
# it left ended first.
failed=()
for row in "${mine[@]}"; do
  read -r where call whose to signal <<<"$row"
  if ! sweep_row "$where" "$call" "$signal" "$to"; then
    failed+=("SIG$signal to the $to at call $call ($whose's) with ${situation[$where]}: $why")
    printf '%s\n' "${failed[-1]}" "  said: $(head -c 600 "$work"/err)" >&2
    end_started
  fi
done
((${#failed[@]} == 0)) ||
  fail "${#failed[@]} of the ${#mine[@]} rows of part $part of $parts failed: $(printf '%s; ' "${failed[@]}")"
echo "a signal at each call the command or its sheet makes ends it in its one line:" \
  "${#mine[@]} rows, part $part of $parts of the sweep's ${#all_rows[@]}"
