#!/usr/bin/env bash
# Sourced by the play command (scripts/play.sh) and by scripts/run-demo.sh, right after their
# first line, which notes in `heard` each SIGINT, SIGQUIT, SIGTERM or SIGHUP from the start:
# source listen.sh WORK BUILD_DIR [ARGUMENTS...]. This process becomes the listener, the one a
# terminal and a user's `kill` see; the work of scripts/WORK, with the ARGUMENTS, runs in a
# worker (scripts/worker.sh). BUILD_DIR (from the checkout's folder) holds the run a command cut
# short keeps. scripts/steps.sh says how the two share the command.
# The listener only listens: each signal it notes it tells the worker and passes on to the
# running step's process group, and it says the worker's lines for it, where a signal can cut a
# blocked write short. It runs no other program and no command substitution, so that no helper
# of its own dies of a signal meant for the command, and no trap of its own is run by bash in
# the middle of one. Ctrl-Z stops the step, the worker and then the listener; the time stopped
# is told to the worker. The listener ends as the worker ends: by the signal, when one reached
# the command (the worker has said it in its one line, or, where it had looked for the last
# time, the listener says it), else with the worker's exit code; a worker ended by a signal
# without a word (SIGKILL: 137) is said by the listener too, naming the signal and the step it
# was in, once that step has ended: the command's line is its last.
# No loop here leaves by `continue` or `break`: bash drops a trap whose signal comes as either
# runs.

listen_work=$1
listen_out=$2 # the build folder, then the run folder a command cut short keeps
shift 2
listen_name=${0##*/}
listen_dir=${BASH_SOURCE[0]%/*}
[[ $listen_dir != "${BASH_SOURCE[0]}" ]] || listen_dir=.
listen_to=          # the pipe to the worker: the notes
listen_from=        # the pipe from the worker: its records
listen_pid=         # the worker
listen_step=        # the running step's keeper, which leads the step's session and group
listen_step_start=  # when that keeper started (proc_stat): its number is trusted while this holds
listen_at=          # where the worker is, in words ("the build: what is kept")
listen_ended=       # the signal by which the worker ended the command, having said so
listen_exit=        # the step's exit code the worker ended with, having said why
listen_told=        # the signals told to the worker, each once
listen_piped=       # a write failed because its reader has gone
listen_traps=0      # how many times a trap has run, for a write that one cut short
listen_in=          # the command's input and output, for the worker, and four descriptors that
listen_out_fd=      # make sure the worker's pipes will have theirs
listen_a= listen_b= listen_c= listen_d= listen_e=
listen_err=         # the command's error output, while bash's own is sent nowhere
# A wait of the listener's own (listen_step_gone) reads a pipe with a time limit that bash loses
# when a trap runs a `read` of its own in the middle of it (listen_stop reads /proc): each trap
# writes a line into that pipe, so that the wait it cut into ends all the same.
listen_wake=
listen_fd=

# listen_tell NOTE: a note to the worker. A worker that has gone takes none.
listen_tell() {
  [[ -z $listen_to ]] || printf '%s\0' "$1" >&"$listen_to" 2>/dev/null || true
}

# listen_pass SIGNAL: a signal noted: told to the worker (once for each signal), and passed on
# to the running step, each time it comes, so that a second one reaches a step that could not
# act on the first.
listen_pass() {
  if [[ -n $listen_to && $listen_told != *" $1 "* ]]; then
    listen_told+=" $1 "
    listen_tell "sig $1"
  fi
  [[ -z $listen_step ]] || kill -s "$1" -- -"$listen_step" 2>/dev/null || true
}
listen_heard() {
  ((++listen_traps))
  heard+=("$1")
  listen_pass "$1"
  listen_woken
}
# listen_woken: a wait of the listener's that a trap cut into ends.
listen_woken() {
  [[ -z $listen_wake ]] || printf '\n' >&"$listen_wake" 2>/dev/null || :
}
trap 'listen_heard INT' INT
trap 'listen_heard QUIT' QUIT
trap 'listen_heard TERM' TERM
trap 'listen_heard HUP' HUP
# An output whose reader has gone (a `| tee` that the same Ctrl-C ended, a `| head`) fails a
# write, which is passed over. A trap, not an ignore: the programs the command starts get
# SIGPIPE at its default.
trap 'listen_piped=1' PIPE

source "$listen_dir"/procs.sh
# The listener waits on nothing of its own: a step stopped by Ctrl-Z is looked at again at once.
pause() { :; }

# Ctrl-Z: the step is stopped first, then the worker and the listener, as the terminal stops a
# job. Whatever lets the listener go on (fg, bg, a SIGCONT) lets them go on too.
listen_stop() {
  local before
  ((++listen_traps))
  [[ -z $listen_step ]] || session_stop "$listen_step"
  [[ -z $listen_pid ]] || ! child_running "$listen_pid" || kill -s STOP "$listen_pid" 2>/dev/null || true
  trap - TSTP
  before=${EPOCHREALTIME//[!0-9]/}
  kill -s TSTP $$
  listen_tell "stopped $((${EPOCHREALTIME//[!0-9]/} - before))"
  trap listen_stop TSTP
  [[ -z $listen_pid ]] || ! child_running "$listen_pid" || kill -s CONT "$listen_pid" 2>/dev/null || true
  [[ -z $listen_step ]] || session_send "$listen_step" CONT
  listen_woken
}
trap listen_stop TSTP

# listen_end SIGNAL: ends the listener as the signal would have, for the caller's shell to see;
# SIGQUIT, whose end would dump a core, with its exit code.
listen_end() {
  signal_number "$1"
  trap - "$1"
  [[ $1 == QUIT ]] || kill -s "$1" $$
  exit $((128 + signal_number))
}

# A standard descriptor the command was started without (a launcher or service manager that
# closes its input) is given /dev/null: the programs the command runs expect all three, and a
# file or pipe the command opens would otherwise take its number.
[[ -e /dev/fd/0 ]] || exec 0</dev/null
[[ -e /dev/fd/1 ]] || exec 1>/dev/null
[[ -e /dev/fd/2 ]] || exec 2>/dev/null

# listen_room: true when the limit on open files leaves the listener the nine descriptors from
# 10 up that its pipes, its error output and their set-up need. No descriptor is opened to find
# out: bash keeps the script it reads in the highest one free below the limit (255 at most) and
# what lies above it is taken, so the free ones are those below it that /proc does not list.
listen_room() {
  local fd=255 free=0
  [[ -d /proc/$$/fd ]] || return 0
  while ((fd > 3)) && [[ ! /proc/$$/fd/$fd -ef $0 ]]; do ((--fd)); done
  # A script read from elsewhere: the descriptors are asked for as they are needed.
  [[ /proc/$$/fd/$fd -ef $0 ]] || return 0
  while ((fd > 10)); do
    ((--fd))
    [[ -e /proc/$$/fd/$fd ]] || ((++free))
  done
  ((free >= 9))
}

# listen_refuse: under a limit on open files too small for the listener's pipes the command
# cannot pass a signal on, and ends before it does anything: it says so in one line (the
# limit's number is bash's own word for it, which needs no descriptor), and ends by a signal
# heard meanwhile, else with 1. Its output is taken for the line: a redirection of the line
# alone would need a descriptor more.
listen_refuse() {
  exec 1>&2
  printf "%s: the limit on open files leaves no descriptor for the command's own pipes: ulimit -n is " \
    "$listen_name"
  ulimit -n
  ((${#heard[@]} == 0)) || listen_end "${heard[0]}"
  exit 1
}
listen_room || listen_refuse
exec {listen_err}>&2

# The worker runs in the checkout's folder.
if ! cd -- "$listen_dir"/.. 2>/dev/null; then
  printf '%s\n' "$listen_name: cannot go to the folder of the play command's checkout ($listen_dir/..)" >&2
  exit 1
fi
listen_dir=scripts
[[ $listen_out == /* ]] || listen_out=$PWD/$listen_out
listen_out=${listen_out%/}/play-headless
# What a command cut short before the worker has said where it is keeps.
source "$listen_dir"/kept.sh
run_kept "$listen_out"
listen_at="the start: $kept"

# listen_say FD LINE: says the worker's line on the output (1) or the error output (2), and
# answers: said, or failed where the output could not take it for a reason of its own (the
# write error is said, as bash says it). A write that a signal cuts short (a blocked output),
# or whose reader has gone, is passed over; so is any failure on the error output.
listen_say() {
  local signals=${#heard[@]} answer=said traps done=
  if [[ $1 == 1 ]]; then
    until [[ -n $done ]]; do
      traps=$listen_traps
      done=1
      if printf '%s\n' "$2" 2>/dev/null || ((${#heard[@]} != signals)) || [[ -n $listen_piped ]]; then
        :
      elif ((listen_traps != traps)); then
        # A stop (Ctrl-Z) cut the write short: it is made again.
        done=
      else
        printf '%s\n' "$2" 2>&"$listen_err" || answer=failed
      fi
    done
  else
    printf '%s\n' "$2" >&"$listen_err" 2>/dev/null || true
  fi
  listen_tell "$answer"
}

# listen_record RECORD: one record of the worker's.
listen_record() {
  local signal
  case $1 in
    out\ *) listen_say 1 "${1#out }" ;;
    err\ *) listen_say 2 "${1#err }" ;;
    step\ *)
      listen_step=${1#step }
      listen_step_start=
      ! proc_stat "$listen_step" || listen_step_start=$proc_start
      # The step waits, stopped, for the worker, which waits for the answer: a signal heard so
      # far reaches the step before its program runs, and each one after, the listener sends.
      for signal in "${heard[@]}"; do kill -s "$signal" -- -"$listen_step" 2>/dev/null || true; done
      listen_tell said
      ;;
    none) listen_step= ;;
    at\ *) listen_at=${1#at } ;;
    # A look of the worker's: answered once every signal noted so far has been told; a signal
    # that reached the listener before the look was sent has had its trap run by now.
    look) listen_tell said ;;
    look\ *)
      listen_at=${1#look }
      listen_tell said
      ;;
    end\ *) listen_ended=${1#end } ;;
    exit\ *) listen_exit=${1#exit } ;;
  esac
}

# listen_read SECONDS: takes one record of the worker's, waiting SECONDS at most; false once the
# worker has gone.
listen_read() {
  local status=0
  read_record "$listen_from" "$1" || status=$?
  ((status != 0)) || listen_record "$record"
  # A wait that ran out: the worker may have ended while a program it left holds the pipe.
  ((status == 0)) || { ((status == 2)) && child_running "$listen_pid"; }
}

# listen_step_gone: once the worker has gone, a step it did not see end (the worker was killed
# meanwhile) is waited for: told of the worker's end, the step's keeper ends it within its four
# seconds, and the listener gives it two more. So whatever the step says as it ends (the game's
# own line) comes before the command's last line, and nothing the command started writes after
# it has ended. The wait is a read on the worker's pipe, opened anew for writing as well, which
# no one else writes to now. The keeper leads the step's session and started when it was told
# of: a process of its number that does not, or started later, is another's, which took the
# number once the keeper and its session had gone.
listen_step_gone() {
  local i=0 sleeper=
  [[ -n $listen_step && -n $listen_step_start && -n $listen_from ]] || return 0
  { exec {sleeper}<>"/dev/fd/$listen_from"; } 2>/dev/null || return 0
  listen_wake=$sleeper
  while ((i++ < 60)) && proc_stat "$listen_step" && ((proc_session == listen_step)) &&
    [[ $proc_start == "$listen_step_start" && $proc_state != [ZX] ]]; do
    read -r -t 0.1 -u "$sleeper" || :
  done
  listen_wake=
  exec {sleeper}<&-
}

# The worker: its pipes need descriptors of bash's choosing (from 10 up), which listen_room has
# found free; should one be taken all the same, what was opened is closed again and the
# command refuses as it would have then.
if ! { exec {listen_in}<&0 {listen_out_fd}>&1 {listen_a}<&0 {listen_b}<&0 {listen_c}<&0 \
  {listen_d}<&0 {listen_e}<&0; } 2>/dev/null; then
  for listen_fd in "$listen_in" "$listen_out_fd" "$listen_a" "$listen_b" "$listen_c" \
    "$listen_d" "$listen_e"; do
    [[ -z $listen_fd ]] || exec {listen_fd}<&-
  done
  listen_refuse
fi
exec {listen_a}<&- {listen_b}<&- {listen_c}<&- {listen_d}<&- {listen_e}<&-
# The worker ignores the four signals from its first instruction on, and so do the programs it
# runs; it ends with the listener (its parent-death signal, checked once set).
coproc listen_channel {
  trap '' INT QUIT TERM HUP
  exec {worker_notes}<&0 {worker_tell}>&1 0<&"$listen_in" 1>&"$listen_out_fd" {listen_in}<&- \
    {listen_out_fd}>&- {listen_err}>&-
  exec setpriv --pdeathsig KILL -- bash "$listen_dir"/worker.sh "$$" "$worker_notes" \
    "$worker_tell" "$listen_name" "$listen_work" "$@"
}
listen_pid=$listen_channel_PID
# bash closes its own ends of the pipes once the worker has ended: the listener keeps copies.
{ exec {listen_from}<&"${listen_channel[0]}" {listen_to}>&"${listen_channel[1]}"; } 2>/dev/null ||
  listen_from=
exec {listen_in}<&- {listen_out_fd}>&-
# What was heard before the worker could be told.
for listen_signal in "${heard[@]}"; do listen_pass "$listen_signal"; done
# bash's own error output is sent nowhere meanwhile: it would say a worker killed outright (the
# out-of-memory killer) in a raw line of its own, as it takes it in. The worker's lines go to
# the command's error output, kept aside.
{
  if [[ -n $listen_from ]]; then
    while listen_read 1; do :; done
    # What the worker said last, once it has gone.
    while read -t 0 -u "$listen_from" && listen_read 0.1; do :; done
  fi
  # A trap that comes as the listener waits ends the wait with the trap's code, not the
  # worker's: it waits until the worker has ended, then takes its code.
  listen_status=0
  while child_running "$listen_pid"; do wait "$listen_pid" || :; done
  wait "$listen_pid" || listen_status=$?
  # Its number is free from here on, and may be another process's: a stop sends it nothing.
  listen_pid=
} 2>/dev/null
listen_step_gone
exec 2>&"$listen_err"
if [[ -n $listen_ended ]]; then
  listen_end "$listen_ended"
fi
if ((${#heard[@]})); then
  # The worker had looked for the last time, or had gone before it could say so.
  printf 'Interrupted by SIG%s during %s\n' "${heard[0]}" "$listen_at" >&2 2>/dev/null || true
  listen_end "${heard[0]}"
fi
# Signals end at 64: a higher code is no signal's.
if ((listen_status > 128 && listen_status <= 128 + 64)) && [[ -z $listen_exit ]]; then
  # The worker was ended by a signal (the out-of-memory killer's SIGKILL, a stray `kill`) and
  # said nothing: its step's keeper has ended the step, and the listener says what ended the
  # work, where it was cut short and what is kept. The exit code stays the worker's, as for a
  # step ended so. The worker ends with more than 128 of its own accord only once it has told
  # the listener (step_end, step_exit).
  signal_name $((listen_status - 128))
  listen_how="ended by $signal_name"
  [[ $signal_name != SIGKILL ]] || listen_how="killed outright"
  printf "%s: the command's work was %s during %s\n" "$listen_name" "$listen_how" "$listen_at" \
    >&2 2>/dev/null || true
fi
exit "$listen_status"
