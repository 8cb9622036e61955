#!/usr/bin/env bash
# Sourced by the play command's worker (scripts/play-work.sh, scripts/demo-work.sh): how it runs
# its steps (the build, the demo data, the game, the contact sheet), hears of signals and says
# its lines.
#
# The command is two processes (scripts/listen.sh). The listener is the process a terminal and a
# user's `kill` see: it notes SIGINT, SIGQUIT, SIGTERM and SIGHUP, passes each on to the running
# step's process group, tells the worker, and says the worker's lines for it. The worker does
# the work with those four signals ignored, as do all the programs it runs but its steps, which
# get them back at their defaults: a terminal's signal to the whole group ends none of its
# helpers (mkdir, flock, ...), so an answer is never a signal's doing, and the worker has no
# trap that bash could run in the middle of a command substitution. It reads what the listener
# noted wherever it would start a step or say a line (step_cut, run_step, say).
# - A signal ends the whole command: each step runs in a session of its own under a keeper
#   (scripts/keeper.sh), so that all it starts can be found and ended together. A step that has
#   not ended 30 s after the first signal is ended outright, and the command says so. Whatever
#   the step left running is ended with it: once the command has ended, nothing it started runs
#   or prints, and the build folder's lock is free. The command then says in one line what was
#   cut short and ends by the signal.
# - Ctrl-Z (SIGTSTP) stops every process of the step, then the command; when the command goes
#   on (fg, bg, any SIGCONT) so does the step. The listener tells the worker how long it was
#   stopped (step_stopped_us).
# - The command's end, a kill outright included, ends the worker (its parent-death signal) and
#   then each step: the kernel tells the keeper, which ends its session within a few seconds.
#
# No loop here, nor in the scripts that source this file, leaves by `continue` or `break`: bash
# drops a trap whose signal comes as either runs (the listener and the keeper trap signals; the
# rule is kept throughout so that code can move between them).

steps_dir=${BASH_SOURCE[0]%/*}
[[ $steps_dir != "${BASH_SOURCE[0]}" ]] || steps_dir=.
steps_dir=$(cd "$steps_dir" && pwd)
source "$steps_dir"/procs.sh
source "$steps_dir"/kept.sh

# The listener's process and its two pipes: notes from it, and records to it. worker.sh sets
# step_listener, step_notes and step_tell from its arguments.

step_caught=                 # the first signal (INT, QUIT, TERM or HUP) that reached the command
step_noted=()                # every signal noted, once each
step_stopped_us=0            # how long the command was stopped (Ctrl-Z), in all
step_answer=                 # the listener's answer to a line: said or failed
step_pid=                    # the running step's keeper, which leads a session of its own
step_status=0
step_killed=                 # the step did not end on being asked and was ended outright
step_ran=                    # the step's program ran: no signal ended the step before it could
step_waiter=                 # the step, stopped until the worker lets it go on
# A pipe of the worker's own, on which a step's start says that a signal ended it before its
# program ran.
step_report=
exec {step_report}<> <(:)
step_start="the start"       # where the command is before its first step, in a line's words

# tell RECORD: one record to the listener.
tell() {
  printf '%s\0' "$1" >&"$step_tell"
}

# note NOTE: one note of the listener's.
note() {
  case $1 in
    sig\ *)
      step_caught=${step_caught:-${1#sig }}
      step_noted+=("${1#sig }")
      ;;
    stopped\ *) step_stopped_us=$((step_stopped_us + ${1#stopped })) ;;
    said | failed) step_answer=$1 ;;
  esac
}

# notes SECONDS: takes in what the listener noted: waits SECONDS at most for a first note (0:
# takes only what is there), then takes whatever else is there. A listener that has gone ends
# the worker.
notes() {
  local status=0
  if [[ $1 != 0 ]]; then
    read_record "$step_notes" "$1" || status=$?
    ((status != 1)) || exit 1
    ((status != 0)) || note "$record"
  fi
  while read -t 0 -u "$step_notes"; do
    IFS= read -r -d '' -u "$step_notes" record || exit 1
    note "$record"
  done
}

# pause SECONDS: waits, taking in the listener's notes meanwhile.
pause() {
  notes "$1"
}

# said_by_listener KIND LINE: the listener says LINE on the command's output (out) or error
# output (err), and answers once it has: the worker goes on only then, so that nothing starts
# while a line waits to be read. True unless the line could not be written for a reason of its
# own (a full disk: the listener has said the write error).
said_by_listener() {
  step_answer=
  tell "$1 $2"
  until [[ -n $step_answer ]]; do notes 1; done
  [[ $step_answer == said ]]
}

# say LINE: the command's own line on its output. A signal that cuts the write short (its
# reader has stopped reading, a full pipe) leaves it unsaid: the command goes on to say the
# signal. So does an output whose reader has gone: nobody is there to read it. Any other failure
# to write fails the call, which ends the command.
say() {
  said_by_listener out "$1"
}

# err LINE: a line on the command's error output; one that cannot be written is passed over (a
# hung-up terminal takes no message).
err() {
  said_by_listener err "$1" || true
}

# step_started: the worker's first look: a listener that has already gone (before the kernel was
# asked to tell the worker of it) ends the worker.
step_started() {
  if ! { proc_stat $$ && ((proc_parent == step_listener)); }; then
    exit 1
  fi
}

# step_waiting KEEPER: true once the keeper's step has started and stopped itself to wait for
# the worker; sets step_waiter to its process.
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

# run_step [--blocked] COMMAND...: runs COMMAND as a step and waits for it; sets step_status to
# its exit code. With --blocked the program starts with SIGINT, SIGQUIT, SIGTERM and SIGHUP
# blocked, for one that takes them as soon as it can (the game): one that comes while it
# loads waits for it. Standard output and error are the caller's; redirect the call to send them elsewhere. A
# signal that reached the command before the step starts ends the command instead (step_cut):
# the step is not started.
run_step() {
  local pid i signal blocked=0
  if [[ $1 == --blocked ]]; then
    blocked=1
    shift
  fi
  step_killed=
  step_ran=
  step_status=0
  notes 0
  [[ -z $step_caught ]] || return 0
  # What an earlier step's start said is no longer news.
  while read -t 0 -u "$step_report" && read -r -u "$step_report" signal; do :; done
  # The keeper and its step get none of the listener's pipes; the step's start gets the pipe
  # on which it says that a signal ended it before its program ran.
  setsid setpriv --pdeathsig USR1 bash "$steps_dir"/keeper.sh $$ "$step_report" "$blocked" "$@" \
    {step_notes}<&- {step_tell}>&- &
  pid=$!
  # Once the step waits, stopped, its session is made and its signals are its own. The
  # listener is told of it and answers once it has sent it what it heard meanwhile; from then
  # on it sends each signal to the step's group itself. What came to the worker is sent too,
  # and then the step goes on: a signal sent while it waits ends it before its program runs.
  # A keeper that ends first could not start it.
  until step_waiting "$pid" || ! child_running "$pid"; do pause 0.02; done
  step_ran=${step_waiter:+1}
  step_pid=$pid
  step_answer=
  tell "step $pid"
  until [[ -n $step_answer ]]; do notes 1; done
  if [[ -n $step_caught ]]; then
    step_ran=
    for signal in "${step_noted[@]}"; do kill -s "$signal" -- -"$pid" 2>/dev/null || true; done
  fi
  [[ -z $step_waiter ]] || kill -s CONT "$step_waiter" 2>/dev/null || true
  step_waiter=
  i=0
  while child_running "$pid"; do
    pause 0.05
    # A step that does not end on being asked is ended outright after a while.
    if [[ -n $step_caught ]] && ((i++ == 600)); then
      step_killed=1
      session_send "$pid" KILL
      kill -s KILL "$pid" 2>/dev/null || true
    fi
  done
  tell "none"
  # 2>/dev/null: bash would say a step ended by a signal in a raw line of its own; the command
  # says it in its own words.
  wait "$pid" 2>/dev/null || step_status=$?
  step_pid=
  # A signal that came as the step went on, before its program ran, ended it there: so it says.
  while read -t 0 -u "$step_report" && read -r -u "$step_report" signal; do step_ran=; done
  # What the step started and left behind in its session ends with it.
  session_end "$pid" 50
}

# step_end SIGNAL: ends the command as the signal would have: the listener ends by it.
step_end() {
  tell "end $1"
  signal_number "$1"
  exit $((128 + signal_number))
}

# step_exit CODE: ends the worker with CODE, a step's exit code (137 where it was killed
# outright), once the line that says why is said and the listener is told: a worker that ends
# with 137 untold was itself killed outright, which the listener says.
step_exit() {
  tell "exit $1"
  exit "$1"
}

# step_heard: after a program that runs in the command's own process group with the signals at
# their defaults (the package check) has ended by one of them (step_status): a signal from the
# terminal reached the listener as well, whose note is waited for (a second at most); without
# it, the program was ended by a signal of its own.
step_heard() {
  local i
  case $step_status in 129 | 130 | 131 | 143) ;; *) return 0 ;; esac
  for ((i = 0; i < 20 && ${#step_caught} == 0; i++)); do pause 0.05; done
}

# step_at PHASE KEPT: tells the listener where the command is, in the words of a line that says
# a signal there.
step_at() {
  tell "at $1${2:+: $2}"
}

# step_look [PHASE KEPT]: takes in every signal that has reached the command so far. The
# listener answers once it has told the worker of each: a signal sent before the look is seen
# here however late the listener ran to note it (a busy machine). With PHASE the listener is
# also told where the command is, as by step_at.
step_look() {
  step_answer=
  if (($#)); then tell "look $1${2:+: $2}"; else tell look; fi
  until [[ -n $step_answer ]]; do notes 1; done
}

# step_cut PHASE KEPT: after a step, or at a point between steps: a signal that reached the
# command, or one that ended the step by itself (the out-of-memory killer's SIGKILL, a kill
# from another terminal), is said in one line, with what is kept, and ends the command with
# 128 + the signal. PHASE names the step ("the build"), KEPT what is left as it was. A step that
# did not end on being asked is said to have been ended outright. The listener is told where
# the command is, for a signal that comes once the worker has looked for the last time.
step_cut() {
  local phase=$1 kept=$2 signal outright=
  [[ -z $step_killed ]] || outright=", which did not end within 30 s of it and was ended outright"
  step_look "$phase$outright" "$kept"
  if [[ -n $step_caught ]]; then
    err "Interrupted by SIG$step_caught during $phase$outright${kept:+: $kept}"
    step_end "$step_caught"
  fi
  if ((step_status > 128)) && signal=$(kill -l "$step_status" 2>/dev/null); then
    err "${phase^} was cut short by SIG$signal: $kept"
    step_exit "$step_status"
  fi
}
