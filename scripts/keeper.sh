#!/usr/bin/env bash
# A step's keeper: keeper.sh COMMAND_PID REPORT BLOCKED STEP...: runs STEP in the session the
# keeper leads, waits for it and ends with its exit code. The play command starts it
# (scripts/steps.sh) with SIGINT, SIGQUIT, SIGTERM and SIGHUP ignored: they are for the step, to
# which the command passes them on, and only the command's end (SIGUSR1, the parent-death
# signal) makes the keeper end its session. The step starts stopped, with those signals and SIGPIPE at their defaults and
# caught: the command sends it what came while it was being started, then lets it go on; a
# signal that came ends it with 128 + the signal before its program runs.
# No command substitution here: the keeper traps a signal.
command_pid=$1
report=$2
blocked=$3
shift 3
steps_dir=${BASH_SOURCE[0]%/*}
[[ $steps_dir != "${BASH_SOURCE[0]}" ]] || steps_dir=.
source "$steps_dir"/procs.sh
# A pipe nobody writes to but the trap below, to wait on: `read -t` waits without a process of
# its own, and the trap runs as its signal comes. Made before the trap is set; where no
# descriptor is left for it, sleep waits.
{ exec {keeper_sleeper}<> <(:); } 2>/dev/null || keeper_sleeper=
# pause SECONDS: waits its whole time, however many lines the trap left in the pipe meanwhile
# (one for each SIGUSR1 that came while the keeper was not waiting): a line ends a read, not the
# wait, so the grace session_end gives a step is whole. A clock set back ends the wait.
pause() {
  local whole=${1%%.*} part= left end now span
  if [[ -z $keeper_sleeper ]]; then
    sleep "$1"
    return
  fi
  [[ $1 != *.* ]] || part=${1#*.}
  part=${part}000000
  left=$((10#${whole:-0} * 1000000 + 10#${part:0:6}))
  end=$((${EPOCHREALTIME//[!0-9]/} + left))
  while ((left > 0)); do
    printf -v span '%d.%06d' $((left / 1000000)) $((left % 1000000))
    read -r -t "$span" -u "$keeper_sleeper" || true
    now=${EPOCHREALTIME//[!0-9]/}
    if ((end - now <= left)); then left=$((end - now)); else left=0; fi
  done
}
# Told or not, the keeper ends the session once the command is gone. A SIGUSR1 from elsewhere
# while the command is there changes nothing; bash's `read -t` loses its time limit when a trap
# runs a `read` of its own (proc_stat) in the middle of it, so the read it cut into is ended by
# a line written into its pipe, and pause waits out what is left of its time.
orphaned() {
  if proc_stat $$ && ((proc_parent == command_pid)); then
    [[ -z $keeper_sleeper ]] || printf '\n' >&"$keeper_sleeper" 2>/dev/null || :
    return
  fi
  session_end $$ 30
  exit 1
}
trap orphaned USR1
# A signal that ends the step before its program runs is said on the pipe REPORT, which the
# program does not get. With BLOCKED (1) the program starts with the four signals blocked, for
# a program that takes them once it can (the game): one that comes as it starts is not lost.
# shellcheck disable=SC2016
env --default-signal=INT,QUIT,TERM,HUP,PIPE bash -c '
  report=$1
  blocked=$2
  shift 2
  unrun() { printf "unrun\n" >&"$report"; exit "$1"; }
  trap "unrun 130" INT
  trap "unrun 131" QUIT
  trap "unrun 143" TERM
  trap "unrun 129" HUP
  kill -s STOP $BASHPID
  trap - INT QUIT TERM HUP
  if [[ $blocked == 1 ]]; then
    exec env --block-signal=INT,QUIT,TERM,HUP -- "$@" {report}>&-
  fi
  exec env -- "$@" {report}>&-' step "$report" "$blocked" "$@" &
step=$!
# bash would say a step ended by a signal in a raw line of its own; the command says it in its
# own words. The keeper has nothing else to say.
exec 2>/dev/null
# The command may have ended before the kernel was asked to tell.
orphaned
while child_running "$step"; do wait "$step" || true; done
status=0
wait "$step" || status=$?
# What the step left in its session is ended here, before the keeper ends: the command's worker
# does so too, but a worker killed outright meanwhile would leave it running.
session_end $$ 50
exit "$status"
