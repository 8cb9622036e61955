#!/usr/bin/env bash
# Sourced by play.sh and run-demo.sh: the build folder a play command builds and runs in. It
# must take files, and it serves one play command at a time: a second one would delete the
# folder the first is writing its run into, or build under it. Usage: use_build_folder DIR
# (the folder is made when missing). A folder that cannot be written, a lock that cannot be
# taken, or one another play command holds, is said in one line and the script stops with 1,
# before it builds, writes or deletes anything.

# lock_holders FILE: the processes that hold FILE open, one number a line, lowest first.
# Everything a play command starts inherits its build folder's lock.
lock_holders() {
  local fd pid pids=()
  for fd in /proc/[0-9]*/fd/*; do
    if [[ $fd -ef $1 ]] 2>/dev/null; then
      pid=${fd#/proc/}
      pids+=("${pid%%/*}")
    fi
  done
  ((${#pids[@]} == 0)) || printf '%s\n' "${pids[@]}" | sort -nu
}

# lock_taker LOCK: the play command that took the lock, when it still holds it.
lock_taker() {
  local taker
  taker=$(cat -- "$1" 2>/dev/null) || true
  [[ -n $taker && $taker != "$$" ]] && lock_holders "$1" | grep -qx -- "$taker" && echo "$taker"
}

# lock_holder LOCK: who holds the lock, in words: the play command that took it while it runs,
# or else a program such a command started and that still runs when the command itself was
# killed outright (its game, a compiler of its build), as long as its step's keeper takes to
# end it, or longer where the keeper itself was killed. Asked once this command has let go of
# the lock, so that only the others are found.
lock_holder() {
  local lock=$1 taker first
  taker=$(lock_taker "$lock") || true
  first=$(lock_holders "$lock" | head -n 1)
  if [[ -n $taker ]]; then
    echo "another play command (process $taker) is using"
  elif [[ -n $first ]]; then
    echo "$(cat "/proc/$first/comm" 2>/dev/null || echo a program) (process $first)," \
      "which an earlier play command started, is still using"
  else
    echo "another play command is using"
  fi
}

use_build_folder() {
  local dir=${1:?usage: use_build_folder DIR} why probe lock fd held status
  local name
  name=$(basename "$0")
  if ! why=$(mkdir -p -- "$dir" 2>&1) || ! probe=$(mktemp -p "$dir" .play-probe.XXXXXX 2>&1); then
    why=${why:-$probe}
    echo "$name: cannot write in the build folder $dir: ${why##*: }" >&2
    exit 1
  fi
  rm -f -- "$probe"
  # The lock is the kernel's, on an open file, so it goes with the last process that holds
  # it: a play command killed outright leaves nothing held once all it started has ended.
  # play.sh hands it on to run-demo.sh as an open descriptor, which the programs it starts
  # inherit in turn; bash chooses the descriptor, clear of its own.
  lock=$dir/play.lock
  held=
  for fd in /dev/fd/*; do
    [[ -n $held || ! $fd -ef $lock ]] || held=$fd
  done
  fd=${held#/dev/fd/}
  if [[ -z $fd ]]; then
    if ! why=$({ : >>"$lock"; } 2>&1); then
      echo "$name: cannot write $lock: ${why##*: }" >&2
      exit 1
    fi
    # A descriptor limit too small for one more open file fails the redirection with a
    # reason that does not name the limit.
    if ! { exec {fd}>>"$lock"; } 2>/dev/null; then
      echo "$name: cannot open $lock to lock the build folder: the limit on open files" \
        "($(ulimit -n), ulimit -n) leaves no descriptor for it" >&2
      exit 1
    fi
  fi
  status=0
  why=$(flock -n -E 75 "$fd" 2>&1) || status=$?
  # A play command killed outright leaves its step for a few seconds, until the step's keeper
  # has ended it: a command started right after waits for that rather than be refused.
  if ((status == 75)) && [[ -z $(lock_taker "$lock") ]]; then
    status=0
    why=$(flock -w 10 -E 75 "$fd" 2>&1) || status=$?
    if ((status > 128)) && declare -F step_cut >/dev/null; then
      step_status=$status
      step_cut "the wait for the build folder" "nothing was built or changed"
    fi
  fi
  if ((status == 75)); then
    exec {fd}>&-
    echo "$name: $(lock_holder "$lock") $dir; this one stops without building or changing" \
      "anything there" >&2
    exit 1
  elif ((status != 0)); then
    echo "$name: cannot lock $lock: ${why##*: }" >&2
    exit 1
  fi
  echo $$ >"$lock"
}

# earlier_run_kept OUT: what a command cut short keeps of the run folder OUT, in words.
earlier_run_kept() {
  if [[ -d $1 ]]; then
    echo "the earlier run's output in $1 is kept"
  else
    echo "there is no earlier run's output in $1 to keep"
  fi
}
