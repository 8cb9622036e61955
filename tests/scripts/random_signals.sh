#!/usr/bin/env bash
# Signals at random moments through whole runs of the play command, beside the tests and not
# part of them (it takes minutes, and what it samples changes from run to run): each run gets one
# signal, SIGINT, SIGQUIT, SIGTERM and SIGHUP in turn, to the command's process group or to the
# command alone, at a moment drawn over the whole run, or over its first 0.2 s for half of the
# runs. The build is a stand-in of 0.4 s; the demo data, the game (a 2 s headless run, or in
# window mode a 2 s game in a window on an X server of the script's own) and the contact sheet
# are real.
# A run is short where the command, once signalled, does not end within 10 s with 128 + the
# signal and its one line (or the game's own line, in a window), says a line the signal caused,
# leaves something it started running or the build folder locked, or does not keep the earlier
# run or have the new one whole in its place. A command signalled before its first line ends by
# the signal without a word; that is counted apart.
# Usage: random_signals.sh BUILD_DIR N [window]
set -euo pipefail
ulimit -c 0
build=$(cd "${1:?usage: random_signals.sh BUILD_DIR N [window]}" && pwd)
runs=${2:?usage: random_signals.sh BUILD_DIR N [window]}
mode=${3:-headless}
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here"/tests/scripts/common.sh
test_work
play_checkout
mkdir -p "$bin"
cat >"$bin"/cmake <<'STANDIN'
#!/bin/bash
sleep 0.2
STANDIN
cat >"$fb"/make_demo_data <<STANDIN
#!/bin/bash
exec "$build"/make_demo_data "\$@"
STANDIN
chmod +x "$bin"/* "$fb"/make_demo_data
settings=(KREL_RUN_LIMIT_MS=2000)
if [[ $mode == window ]]; then
  x_server 1024x768x24
  settings+=(DISPLAY="$display" SDL_AUDIODRIVER=dummy)
fi

play() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_HOST -u KREL_INPUT -u KREL_CWD -u KREL_CAPTURE \
    -u KREL_CAPTURE_FRAMES -u KREL_WAV --default-signal PATH="$bin:$PATH" "${settings[@]}" \
    setsid /bin/bash "$co"/scripts/play.sh >"$work"/out 2>"$work"/err &
  group=$!
}
# The name in /proc/PID/stat may hold a line feed: the file is read to its end (where `read` is
# false), past the name's last ")".
state() {
  local stat=
  { read -r -d '' stat <"/proc/$1/stat"; } 2>/dev/null || [[ -n $stat ]] || return 1
  stat=${stat##*) }
  echo "${stat%% *}"
}
# What a run started, but the X server.
run_left() {
  local pid
  started
  left=()
  for pid in "${started[@]}"; do [[ " ${x_servers[*]} " == *" $pid "* ]] || left+=("$pid"); done
}
nothing_left() { run_left; ((${#left[@]} == 0)); }
end_run() {
  local pid
  run_left
  for pid in "${left[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
}

# A whole run first: the earlier run of the others, and how long a run takes.
before=${EPOCHREALTIME//[!0-9]/}
play
wait "$group" || { cat "$work"/err >&2; echo "the first run failed" >&2; exit 1; }
length=$(((${EPOCHREALTIME//[!0-9]/} - before) / 1000))
[[ $mode == window ]] || whole "$out" || { echo "the first run left no whole run" >&2; exit 1; }
[[ -d $out ]] || mkdir -p "$out"/captures
cp -r "$out" "$work"/earlier
echo "a whole $mode run takes $length ms; $runs runs follow"

caused+="|bad jump"
signals=(INT QUIT TERM HUP)
declare -A outcome=()
short=()
for ((run = 0; run < runs; run++)); do
  signal=${signals[run % 4]}
  to=group
  ((RANDOM % 2)) || to=script
  # Half the moments within the first 0.2 s, half over the whole run and a tenth past it.
  if ((RANDOM % 2)); then at=$((RANDOM % 200)); else at=$((RANDOM * (length * 11 / 10) / 32768)); fi
  earlier
  rm -f "$fb"/play-build.log
  play
  sleep "$((at / 1000)).$(printf '%03d' $((at % 1000)))"
  if ! current=$(state "$group") || [[ $current == Z ]]; then
    outcome[ended before the signal]=$((${outcome[ended before the signal]:-0} + 1))
    wait "$group" 2>/dev/null || true
    continue
  fi
  case $to in
    group) kill -s "$signal" -- -"$group" 2>/dev/null || true ;;
    script) kill -s "$signal" "$group" 2>/dev/null || true ;;
  esac
  signalled=${EPOCHREALTIME//[!0-9]/}
  ended_in=
  # Looked at closely at first, to tell a command that was ending as the signal came. This
  # shell's own word for the command's end by the signal goes nowhere.
  for ((i = 0; i < 650; i++)); do
    current=$(state "$group") || current=gone
    [[ $current != Z && $current != gone ]] || { ended_in=$(((${EPOCHREALTIME//[!0-9]/} - signalled) / 1000)); break; }
    ((i < 50)) || sleep 0.02
  done 2>/dev/null
  row="run $run: SIG$signal to the $to at $at ms"
  status=0
  why=
  kind=
  if [[ -z $ended_in ]]; then
    why="did not end within 12 s"
    end_run
  fi
  wait "$group" 2>/dev/null || status=$?
  mapfile -t said <"$work"/err
  last=
  ((${#said[@]} == 0)) || last=${said[-1]}
  # The game's own lines (its text screen, and its line on the signal) may come before the
  # command's line; in a window they are the last.
  game_said=
  grep -qE "^krel: SIG$signal: the run was cut short" "$work"/err && game_said=1
  if [[ -z $why ]]; then
    if ((ended_in > 10000)); then
      why="took $ended_in ms to end"
    elif ((status == 0 && ended_in <= 5)) && grep -q "^Sound: " "$work"/out; then
      kind="ended with 0 within 5 ms of the signal, its run whole: it was ending"
    elif ((status != 128 + $(kill -l "$signal"))); then
      why="ended with $status"
    elif grep -qE "$caused" "$work"/out "$work"/err; then
      why="said a line the signal caused"
    elif ((${#said[@]} == 0)) && [[ ! -s $work/out && ! -e $fb/play-build.log ]]; then
      kind="ended by the signal before its first line, silent"
    elif [[ $last =~ ^Interrupted\ by\ SIG$signal\ during\ ($phases)(:\ |$) ]] &&
      { ((${#said[@]} == 1)) || [[ -n $game_said ]]; }; then
      kind="said: during ${BASH_REMATCH[1]}"
    elif [[ $mode == window && -n $game_said && $last =~ ^krel:\ SIG$signal: ]]; then
      kind="the game said it"
    else
      why="said $(printf '%s|' "${said[@]}")"
    fi
  fi
  if [[ -z $why ]]; then
    within_a_minute nothing_left || why="left $(echo "${left[@]}") running"
  fi
  if [[ -z $why ]] && ! flock -n "$fb"/play.lock true; then why="left the build folder locked"; fi
  if [[ -z $why && $kind == said* ]]; then
    case $last in
      *"the earlier run's output in $out is kept"*) [[ -e $out/earlier-run.txt ]] || why="did not keep the earlier run" ;;
      *"this run's pictures are in $out/captures"*) whole "$out" && [[ ! -e $out/earlier-run.txt ]] || why="has no new run in place" ;;
    esac
  fi
  if [[ -n $why ]]; then
    short+=("$row: $why")
    echo "SHORT $row: $why; output: $(tr "\n" "|" <"$work"/out); error output: $(tr "\n" "|" <"$work"/err)" >&2
    end_run
  else
    outcome[$kind]=$((${outcome[$kind]:-0} + 1))
  fi
done
echo "$runs runs ($mode), ${#short[@]} short"
for kind in "${!outcome[@]}"; do echo "  ${outcome[$kind]}  $kind"; done | sort -k2
for line in "${short[@]}"; do echo "  short: $line"; done
((${#short[@]} == 0))
