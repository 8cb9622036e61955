#!/usr/bin/env bash
# Sourced by play.sh and run-demo.sh: how the play command runs its steps (the build, the demo
# data, the game, the contact sheet), so that the terminal's keys and every signal reach the whole
# of a step alike. Each step runs in a session of its own, under a keeper (this file run as a
# program) that leads the session, so that all the step starts can be found and ended together;
# the command waits for the keeper.
# - SIGINT, SIGQUIT, SIGTERM or SIGHUP to the command alone or to its process group (Ctrl-C,
#   Ctrl-\, a kill, a hang-up) is noted and passed on to the step each time it comes, so that a
#   second one reaches a step that could not act on the first. A step that has not ended 30 s
#   after the first is ended outright, and the command says so. Whatever the step left running
#   is ended with it: once the command has ended, nothing it started runs or prints, and the
#   build folder's lock is free. The command then says in one line what was cut short and ends
#   with 128 + the signal.
# - Ctrl-Z (SIGTSTP) stops every process of the step, then the command; when the command goes
#   on (fg, bg, any SIGCONT) so does the step.
# - The command's end, a kill outright included, ends the step: the kernel tells the keeper
#   (its parent-death signal), which ends its session within a few seconds.

# No loop here, nor in the scripts that source this file, leaves by `continue` or `break`: bash
# drops a trap whose signal comes as either runs, and a signal to the command would be lost.

# The folder of the scripts, for the keeper.
steps_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# step_pause SECONDS: waits on a pipe nobody writes to: `read -t` waits without a process of
# its own that Ctrl-Z would stop, and a signal's trap runs as it comes. Where no descriptor is
# left for the pipe, sleep waits.
step_sleeper=${step_sleeper:-}
step_pause() {
  [[ -n $step_sleeper ]] || { exec {step_sleeper}<> <(:); } 2>/dev/null || step_sleeper=
  if [[ -n $step_sleeper ]]; then read -r -t "$1" -u "$step_sleeper" || true; else sleep "$1"; fi
}

# proc_stat PID: sets proc_state, proc_parent and proc_session from /proc/PID/stat (after the
# program's name, which may hold anything); false once the process has gone.
proc_stat() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  [[ ${stat##*) } =~ ^(.)\ ([0-9]+)\ [0-9]+\ ([0-9]+) ]] || return 1
  proc_state=${BASH_REMATCH[1]} proc_parent=${BASH_REMATCH[2]} proc_session=${BASH_REMATCH[3]}
}

# session_scan SID: sets `members` to the processes of session SID but its leader, and
# `stopped` to those of them that are stopped or ending.
session_scan() {
  local dir pid
  members=()
  stopped=()
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    if ((pid != $1)) && proc_stat "$pid" && ((proc_session == $1)); then
      members+=("$pid")
      [[ $proc_state != [TtZX] ]] || stopped+=("$pid")
    fi
  done
}

# session_send SID SIGNAL: sends SIGNAL to every process of session SID but its leader.
session_send() {
  local pid
  session_scan "$1"
  for pid in "${members[@]}"; do kill -s "$2" "$pid" 2>/dev/null || true; done
}

# session_stop SID: stops every process of session SID but its leader, and waits (two seconds
# at most) until all are stopped: one may have started another meanwhile.
session_stop() {
  local i
  for ((i = 0; i < 100; i++)); do
    session_scan "$1"
    ((${#members[@]} > ${#stopped[@]})) || return 0
    session_send "$1" STOP
    step_pause 0.02
  done
}

# session_end SID TENTHS: asks every process of session SID but its leader to end (SIGTERM, a
# second time after a second for a program that could not act on the first), gives them TENTHS
# of a second in all, then ends outright those still there.
session_end() {
  local i
  session_send "$1" TERM
  session_send "$1" CONT
  for ((i = 0; i < $2; i++)); do
    session_scan "$1"
    ((${#members[@]})) || return 0
    ((i != 10)) || session_send "$1" TERM
    step_pause 0.1
  done
  session_send "$1" KILL
}

# The keeper: steps.sh COMMAND_PID STEP...: runs STEP, waits for it and ends with its exit
# code. The terminal's keys and the command's signals are for the step; the keeper waits on
# them all, and only the command's end (SIGUSR1, the parent-death signal) makes it end the
# session. The step gets back the Ctrl-C and Ctrl-\ that bash takes from a background command.
# The step starts stopped, its signals at their defaults and caught: the command sends it what
# came while it was being started, then lets it go on; a signal that came ends it with 128 + the
# signal before its program runs.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  command_pid=$1
  shift
  trap '' INT QUIT TERM HUP
  # Told or not, the keeper ends the session once the command is gone.
  orphaned() {
    proc_stat $$ && ((proc_parent == command_pid)) && return
    session_end $$ 30
    exit 1
  }
  trap orphaned USR1
  # shellcheck disable=SC2016
  env --default-signal=INT,QUIT,TERM,HUP bash -c '
    for signal in INT QUIT TERM HUP; do trap "exit $((128 + $(kill -l $signal)))" $signal; done
    kill -s STOP $BASHPID
    trap - INT QUIT TERM HUP
    exec env -- "$@"' step "$@" &
  step=$!
  # bash would say a step ended by a signal in a raw line of its own; the command says it in
  # its own words. The keeper has nothing else to say.
  exec 2>/dev/null
  # The command may have ended before the kernel was asked to tell.
  orphaned
  while kill -0 "$step"; do wait "$step" || true; done
  status=0
  wait "$step" || status=$?
  exit "$status"
fi

step_caught=${step_caught:-} # the first signal (INT, QUIT, TERM or HUP) that reached the command
step_starting=               # set while a step is being started, until it runs
step_pending=()              # the signals that came meanwhile, for the step once it runs
step_pid=                    # the running step's keeper, which leads a session of its own
step_status=0
step_killed=                 # the step did not end on being asked and was ended outright
step_ran=                    # the step's program ran: no signal ended the step before it could
step_waiter=                 # the step, stopped until the command lets it go on

# A signal may come while no step runs (it is then acted on after the current command: the next
# step is not started), while one is being started (it is kept for the step until it runs), or
# while one runs (it is passed on at once to the step's process group, as the terminal would send
# it; the keeper, in that group too, leaves it to the step).
step_signal() {
  step_caught=${step_caught:-$1}
  if [[ -n $step_pid ]]; then
    [[ -z $step_waiter ]] || step_ran=
    kill -s "$1" -- -"$step_pid" 2>/dev/null || true
  elif [[ -n $step_starting ]]; then
    step_pending+=("$1")
  fi
}
trap 'step_signal INT' INT
trap 'step_signal QUIT' QUIT
trap 'step_signal TERM' TERM
trap 'step_signal HUP' HUP
# An output whose reader has gone (a `| tee` that the same Ctrl-C ended, a `| head`) fails the
# command's writes, which are passed over, instead of ending it before its step has ended as
# asked or its run is in place. A trap, not an ignore: the programs the command starts get
# SIGPIPE at its default.
step_piped=
trap 'step_piped=1' PIPE

# Ctrl-Z during a step: the step is stopped first, then the command, as the terminal stops a
# job. Whatever lets the command go on (fg, bg, a SIGCONT) lets the step go on too. The time
# stopped is added up in step_stopped_us, for a step's time that leaves it out.
step_stopped_us=0
step_stop() {
  local before
  [[ -z $step_pid ]] || session_stop "$step_pid"
  trap - TSTP
  before=${EPOCHREALTIME//[!0-9]/}
  kill -s TSTP $$
  step_stopped_us=$((step_stopped_us + ${EPOCHREALTIME//[!0-9]/} - before))
  trap step_stop TSTP
  [[ -z $step_pid ]] || session_send "$step_pid" CONT
}

# step_waiting KEEPER: true once the keeper's step has started and stopped itself to wait for
# the command; sets step_waiter to its process.
step_waiting() {
  local dir
  step_waiter=
  for dir in /proc/[0-9]*; do
    if [[ -z $step_waiter ]] && proc_stat "${dir#/proc/}" && ((proc_parent == $1)) &&
      [[ $proc_state == T ]]; then
      step_waiter=${dir#/proc/}
    fi
  done
  [[ -n $step_waiter ]]
}

# run_step COMMAND...: runs COMMAND as a step and waits for it; sets step_status to its exit
# code. Standard output and error are the caller's; redirect the call to send them elsewhere. A
# signal that reached the command before the step starts ends the command instead (step_cut):
# the step is not started.
run_step() {
  local pid i signal
  step_killed=
  step_ran=
  step_status=0
  step_starting=1
  [[ -z $step_caught ]] || { step_starting=; return 0; }
  setsid setpriv --pdeathsig USR1 bash "$steps_dir"/steps.sh $$ "$@" &
  pid=$!
  # Once the step waits, stopped, its session is made and its signals are its own: what came
  # meantime is sent to it, and then it goes on. A keeper that ends first could not start it.
  while ! step_waiting "$pid" && kill -0 "$pid" 2>/dev/null; do step_pause 0.02; done
  # From here on a signal goes to the step's group; one that comes before the step goes on ends
  # it before its program runs (step_signal), as do those kept meanwhile.
  step_ran=${step_waiter:+1}
  step_pid=$pid
  step_starting=
  if ((${#step_pending[@]})); then
    step_ran=
    for signal in "${step_pending[@]}"; do kill -s "$signal" -- -"$pid" 2>/dev/null || true; done
    step_pending=()
  fi
  trap step_stop TSTP
  [[ -z $step_waiter ]] || kill -s CONT "$step_waiter" 2>/dev/null || true
  step_waiter=
  while kill -0 "$pid" 2>/dev/null; do
    wait "$pid" 2>/dev/null || true
    # A step that does not end on being asked is ended outright after a while.
    if [[ -n $step_caught ]]; then
      i=0
      while ((i++ < 300)) && kill -0 "$pid" 2>/dev/null; do step_pause 0.1; done
      if kill -0 "$pid" 2>/dev/null; then
        step_killed=1
        session_send "$pid" KILL
        kill -s KILL "$pid" 2>/dev/null || true
      fi
    fi
  done
  trap - TSTP
  # 2>/dev/null: bash would say a step ended by a signal in a raw line of its own; the command
  # says it in its own words.
  wait "$pid" 2>/dev/null || step_status=$?
  step_pid=
  # What the step started and left behind in its session ends with it.
  session_end "$pid" 50
}

# step_end SIGNAL: ends the command as the signal would have, for the caller's shell to see;
# SIGQUIT, whose end would dump the shell's core, with its exit code.
step_end() {
  trap - "$1"
  [[ $1 == QUIT ]] || kill -s "$1" $$
  exit $((128 + $(kill -l "$1")))
}

# step_cut PHASE KEPT: after a step, or at a point between steps: a signal that reached the
# command, or one that ended the step by itself (the out-of-memory killer's SIGKILL, a kill
# from another terminal), is said in one line, with what is kept, and ends the command with
# 128 + the signal. PHASE names the step ("the build"), KEPT what is left as it was. A step that
# did not end on being asked is said to have been ended outright.
step_cut() {
  local phase=$1 kept=$2 signal outright=
  [[ -z $step_killed ]] || outright=", which did not end within 30 s of it and was ended outright"
  if [[ -n $step_caught ]]; then
    # A hung-up terminal takes no message; the end by the signal is what counts.
    echo "Interrupted by SIG$step_caught during $phase$outright${kept:+: $kept}" >&2 || true
    step_end "$step_caught"
  fi
  if ((step_status > 128)) && signal=$(kill -l "$step_status" 2>/dev/null); then
    echo "${phase^} was cut short by SIG$signal: $kept" >&2 || true
    exit "$step_status"
  fi
}

# say LINE: the command's own line on its output. A signal that cuts the write short (its
# reader has stopped reading, a full pipe) leaves it unsaid: the command goes on to say the
# signal. So does an output whose reader has gone: nobody is there to read it. Any other
# failure to write ends the command as before.
say() {
  printf '%s\n' "$1" 2>/dev/null || [[ -n $step_caught || -n $step_piped ]] || printf '%s\n' "$1"
}
