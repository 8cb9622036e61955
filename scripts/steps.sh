#!/usr/bin/env bash
# Sourced by play.sh and run-demo.sh: how the play command runs its steps (the build, the demo
# data, the game, the contact sheet), so that a signal ends the whole command alike in every
# one of them. Each step runs in the background in a session of its own, so that all it starts
# can be ended together; this script waits for it. A SIGINT, SIGTERM or SIGHUP to the command
# alone or to its process group (Ctrl-C, a hang-up) is noted and passed on to the whole step,
# whose end is waited for, and whatever the step left running is ended too: once the command
# has ended, nothing it started runs or prints, and the build folder's lock is free. The
# command then says in one line what was cut short and ends as the signal ended it.

step_caught=  # the first signal (INT, TERM or HUP) that reached this command
step_pid=     # the running step, once it leads a session of its own
step_status=0

# A signal may come while no step runs (it is then acted on after the current command) or
# while one does (it is passed on at once, as the wait for the step ends only with the step).
step_signal() {
  step_caught=${step_caught:-$1}
  [[ -z $step_pid ]] || kill -s "$1" -- -"$step_pid" 2>/dev/null || true
}
trap 'step_signal INT' INT
trap 'step_signal TERM' TERM
trap 'step_signal HUP' HUP

# run_step COMMAND...: runs COMMAND as a step and waits for it; sets step_status to its exit
# code. Standard output and error are the caller's; redirect the call to send them elsewhere.
run_step() {
  local pid stat i
  # env gives the step back the Ctrl-C and Ctrl-\ that bash takes from a background command.
  setsid env --default-signal=INT,QUIT "$@" &
  pid=$!
  # Until setsid has made the session there is no group to signal: a signal that came in the
  # meantime is passed on once there is.
  until { read -r stat <"/proc/$pid/stat"; } 2>/dev/null &&
    [[ $stat =~ \)\ .\ [0-9]+\ ([0-9]+) ]] && ((BASH_REMATCH[1] == pid)); do
    kill -0 "$pid" 2>/dev/null || break
  done
  step_pid=$pid
  [[ -z $step_caught ]] || kill -s "$step_caught" -- -"$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do
    wait "$pid" 2>/dev/null || true
    # A step that does not end on being asked is ended outright after a while.
    if [[ -n $step_caught ]]; then
      for ((i = 0; i < 300; i++)); do kill -0 "$pid" 2>/dev/null && sleep 0.1 || break; done
      kill -s KILL -- -"$pid" 2>/dev/null || true
    fi
  done
  step_status=0
  # 2>/dev/null: bash would say a step ended by a signal in a raw line of its own; the command
  # says it in its own words.
  wait "$pid" 2>/dev/null || step_status=$?
  step_pid=
  # What the step started and left behind in its session ends with it.
  kill -s TERM -- -"$pid" 2>/dev/null || return 0
  for ((i = 0; i < 50; i++)); do kill -0 -- -"$pid" 2>/dev/null && sleep 0.1 || return 0; done
  kill -s KILL -- -"$pid" 2>/dev/null || true
}

# step_end SIGNAL: ends the command as the signal would have, for the caller's shell to see.
step_end() {
  trap - "$1"
  kill -s "$1" "$$"
  exit $((128 + $(kill -l "$1")))
}

# step_cut PHASE KEPT: after a step, or at a point between steps: a signal that reached the
# command, or one that ended the step by itself (the out-of-memory killer's SIGKILL, a kill
# from another terminal), is said in one line, with what is kept, and ends the command with
# 128 + the signal. PHASE names the step ("the build"), KEPT what is left as it was.
step_cut() {
  local phase=$1 kept=$2 signal
  if [[ -n $step_caught ]]; then
    # A hung-up terminal takes no message; the end by the signal is what counts.
    echo "Interrupted by SIG$step_caught during $phase: $kept" >&2 || true
    step_end "$step_caught"
  fi
  if ((step_status > 128)) && signal=$(kill -l "$step_status" 2>/dev/null); then
    echo "${phase^} was cut short by SIG$signal: $kept" >&2 || true
    exit "$step_status"
  fi
}
