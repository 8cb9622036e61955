#!/usr/bin/env bash
# A signal at any moment of the play command: every program the command runs outside its steps
# (and every program scripts/contact-sheet.sh runs) is held in turn at each of its calls, and a
# signal comes then: SIGINT, SIGQUIT, SIGTERM and SIGHUP in turn, to the command's process group
# as a terminal sends it, and for the calls before the first step to the command alone too.
# Each time the command must end within 10 s with 128 + the signal and one line that names
# where it was ("Interrupted by SIGx during the build: ..."), say nothing that the signal caused
# (a failure to lock or write, an unbound variable, a missing file, a syntax error, bash's
# "Terminated"), leave nothing running that it started and the build folder's lock free, and
# keep the earlier run, or have the new one whole in its place.
# The calls are not listed here: a normal run lists them itself. Every name on the PATH is a
# stand-in that notes its calls from the command (or the sheet) and runs the real program; one
# call the row names is held first, in a program that ends by the signal as the real one would,
# or goes on where the signal is ignored.
# The command runs in a checkout and build folder of the test's own, whose programs are
# BUILD_DIR's; its build (cmake) does nothing, and montage writes a sheet of one word.
# Usage: play_sweep_test.sh BUILD_DIR
set -euo pipefail
ulimit -c 0  # a program ended by SIGQUIT leaves no core behind
build=$(cd "${1:?usage: play_sweep_test.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
source "$here"/tests/scripts/common.sh
wrap=$work/wrap
stand=$work/stand
trap 'end_started; rm -rf "$work"' EXIT
fail() { cat "$work"/out "$work"/err >&2 2>/dev/null || true; echo "$*" >&2; exit 1; }
perl=$(command -v perl) || fail "perl is needed to hold a call"

play_checkout
mkdir -p "$wrap" "$stand" "$work"/calls
cat >"$stand"/cmake <<'STANDIN'
#!/bin/bash
STANDIN
cat >"$stand"/montage <<'STANDIN'
#!/bin/bash
echo sheet >"${!#}"
STANDIN
cat >"$fb"/make_demo_data <<STANDIN
#!/bin/bash
[[ -d \$1/disc ]] || exec "$build"/make_demo_data "\$@"
STANDIN
chmod +x "$stand"/* "$fb"/make_demo_data

# The stand-in for every name on the PATH. It runs nothing through the PATH itself. A call from
# the command (its session is the command's) or from the contact sheet claims the next number
# of its name (made anew, so that two calls at once never share one) and is noted in order; the
# call SWEEP_HOLD names notes its process in SWEEP_HELD and waits in perl until SWEEP_GO is
# there. perl keeps the signals as it found them, as the real program gets them.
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
{ read -r stat <"/proc/$$/stat"; } 2>/dev/null || stat=
if [[ ${stat##*) } =~ ^.\ [0-9]+\ [0-9]+\ ([0-9]+) ]]; then
  { mapfile -d '' lead <"/proc/${BASH_REMATCH[1]}/cmdline"; } 2>/dev/null || lead=()
  { mapfile -d '' parent <"/proc/$PPID/cmdline"; } 2>/dev/null || parent=()
  [[ ${lead[1]:-} != "$SWEEP_COMMAND" ]] || whose=command
  [[ ${parent[*]:1} != *contact-sheet.sh* ]] || whose=sheet
fi
if [[ -n $whose ]]; then
  set -C
  number=1
  until { : >"$SWEEP_CALLS/$name.$number"; } 2>/dev/null; do number=$((number + 1)); done
  set +C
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
IFS=: read -ra dirs <<<"$stand:$PATH"
for dir in "${dirs[@]}"; do
  for program in "$dir"/*; do
    name=${program##*/}
    [[ -e $wrap/$name || ! -f $program || ! -x $program ]] || ln -s "$work"/standin "$wrap/$name"
  done
done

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
    "$@" setsid /bin/bash "$co"/scripts/play.sh >"$work"/out 2>"$work"/err &
  group=$!
}
# finish: waits (a minute at most) for the command to end and sets `status` to its exit code,
# and `took` to the milliseconds since `signalled` (EPOCHREALTIME).
finish() {
  within_a_minute ended "$group" 2>/dev/null || fail "the command did not end"
  took=$(((${EPOCHREALTIME//[!0-9]/} - ${signalled//[!0-9]/}) / 1000))
  status=0
  wait "$group" 2>/dev/null || status=$?
}
held_or_ended() { [[ -s $work/held ]] || ended "$group"; }
nothing_left() { started; ((${#started[@]} == 0)); }

# The normal run: the earlier run of the rows, and the list of calls in order.
signalled=$EPOCHREALTIME
play
finish
((status == 0)) || fail "the normal run ended with $status"
whole "$out" || fail "the normal run left no whole run"
cp -r "$out" "$work"/earlier
mapfile -t calls <"$work"/calls/order
# The calls before the first step: up to the command's first setsid, which starts the build.
first_step=${#calls[@]}
for ((i = ${#calls[@]} - 1; i >= 0; i--)); do
  [[ ${calls[i]} != "setsid."*" command" ]] || first_step=$i
done
((first_step < ${#calls[@]})) || fail "the normal run started no step"
echo "the normal run made ${#calls[@]} calls outside its steps, $first_step before the first step"

signals=(INT QUIT TERM HUP)
# sweep_row CALL SIGNAL TO: one row; false, with `why` set, where the command fails it.
sweep_row() {
  local call=$1 signal=$2 to=$3 holder said
  earlier
  play SWEEP_HOLD="$call"
  within_a_minute held_or_ended || { why="neither held nor ended"; return 1; }
  [[ -s $work/held ]] || { why="the call was not reached"; return 1; }
  read -r holder <"$work"/held
  case $to in
    group) kill -s "$signal" -- -"$group" ;;
    script) kill -s "$signal" "$group" ;;
  esac
  signalled=$EPOCHREALTIME
  touch "$work"/go
  within_a_minute ended "$group" 2>/dev/null || { why="the command did not end"; return 1; }
  finish
  ((took <= 10000)) || { why="the command took $took ms to end"; return 1; }
  ((status == 128 + $(kill -l "$signal"))) || { why="the command ended with $status"; return 1; }
  mapfile -t said <"$work"/err
  ((${#said[@]} == 1)) && [[ ${said[0]} =~ ^Interrupted\ by\ SIG$signal\ during\ ($phases)(:\ |$) ]] ||
    { why="the error output is not one line that says the signal and the step"; return 1; }
  ! grep -qE "$caused" "$work"/out "$work"/err || { why="a line the signal caused is said"; return 1; }
  within_a_minute nothing_left || { why="processes $(echo "${started[@]}") run on"; return 1; }
  gone "$holder" || { why="the held call, process $holder, runs on"; return 1; }
  flock -n "$fb"/play.lock true || { why="the build folder is still locked"; return 1; }
  # What the line says is kept is so: the earlier run, or the new one in its place.
  case ${said[0]} in
    *"the earlier run's output in $out is kept"*)
      whole "$out" && [[ -e $out/earlier-run.txt ]] || { why="the earlier run is not kept"; return 1; } ;;
    *"this run's pictures are in $out/captures and its sound in $out/sound.wav"*)
      whole "$out" && [[ ! -e $out/earlier-run.txt ]] ||
        { why="the new run is not whole in its place"; return 1; } ;;
    *) why="the line does not say which run is kept"; return 1 ;;
  esac
}
# Every row runs, and those that fail are named together at the end, each with what it left
# ended first.
turn=0
failed=()
for ((i = 0; i < ${#calls[@]}; i++)); do
  call=${calls[i]% *}
  targets=(group)
  ((i >= first_step)) || targets+=(script)
  for to in "${targets[@]}"; do
    signal=${signals[turn++ % 4]}
    if ! sweep_row "$call" "$signal" "$to"; then
      failed+=("SIG$signal to the $to at call $call (${calls[i]#* }'s): $why")
      printf '%s\n' "${failed[-1]}" "  said: $(head -c 600 "$work"/err)" >&2
      end_started
    fi
  done
done
((${#failed[@]} == 0)) || fail "${#failed[@]} of $turn rows failed: $(printf '%s; ' "${failed[@]}")"
echo "a signal at each call the command or its sheet makes ends it in its one line: $turn rows"
