#!/usr/bin/env bash
# Sourced by the play command's worker: the build folder a play command builds and runs in. It
# must take files, and it serves one play command at a time: a second one would delete the
# folder the first is writing its run into, or build under it. Usage: use_build_folder DIR
# (the folder is made when missing). A folder that cannot be written, a lock that cannot be
# taken, or one another play command holds, is said in one line and the worker stops with 1,
# before it builds, writes or deletes anything. Needs scripts/steps.sh.

# lock_holders FILE: sets `holders` to the processes that hold FILE open, lowest first.
# Everything a play command starts inherits its build folder's lock.
lock_holders() {
  local fd pid i j
  holders=()
  for fd in /proc/[0-9]*/fd/*; do
    if [[ $fd -ef $1 ]] 2>/dev/null; then
      pid=${fd#/proc/}
      pid=${pid%%/*}
      [[ " ${holders[*]} " == *" $pid "* ]] || holders+=("$pid")
    fi
  done
  # Few of them: sorted in place.
  for ((i = 1; i < ${#holders[@]}; i++)); do
    pid=${holders[i]}
    for ((j = i; j > 0 && holders[j - 1] > pid; j--)); do holders[j]=${holders[j - 1]}; done
    holders[j]=$pid
  done
}

# lock_taker LOCK: sets `taker` to the play command that took the lock, while its worker still
# holds it. The lock names the command (the process a user started) and its worker.
lock_taker() {
  local command worker
  taker=
  { read -r command worker <"$1"; } 2>/dev/null || return 0
  [[ $command =~ ^[0-9]+$ && $worker =~ ^[0-9]+$ && $worker != "$$" ]] || return 0
  lock_holders "$1"
  [[ " ${holders[*]} " != *" $worker "* ]] || taker=$command
}

# shown TEXT: sets `shown` to TEXT as a line of ours may show it. A process's name is anyone's to
# choose, and a control byte in it would be the user's terminal's to act on: each is written as
# the contact sheet writes one in a name (\n, \t, \r, else \xHH) and a backslash as \\, so
# that the line says what the name holds and does nothing else.
shown() {
  local text=$1 byte i LC_ALL=C
  shown=
  for ((i = 0; i < ${#text}; i++)); do
    byte=${text:i:1}
    case $byte in
      $'\n') shown+='\n' ;;
      $'\t') shown+='\t' ;;
      $'\r') shown+='\r' ;;
      \\) shown+='\\' ;;
      [[:cntrl:]]) printf -v byte '\\x%02x' "'$byte" && shown+=$byte ;;
      *) shown+=$byte ;;
    esac
  done
}

# lock_holder LOCK: who holds the lock, in words: the play command that took it while it runs,
# or else a program such a command started and that still runs when the command itself was
# killed outright (its game, a compiler of its build), as long as its step's keeper takes to
# end it, or longer where the keeper itself was killed. Asked once this command has let go of
# the lock, so that only the others are found.
lock_holder() {
  local lock=$1 name=
  lock_taker "$lock"
  lock_holders "$lock"
  if [[ -n $taker ]]; then
    holder="another play command (process $taker) is using"
  elif ((${#holders[@]})); then
    # The kernel ends the name with a line feed of its own; one before it is the name's.
    { IFS= read -r -d '' name <"/proc/${holders[0]}/comm"; } 2>/dev/null || :
    shown "${name%$'\n'}"
    holder="${shown:-a program} (process ${holders[0]}), which an earlier play command started, is still using"
  else
    holder="another play command is using"
  fi
}

use_build_folder() {
  local dir=${1:?usage: use_build_folder DIR} why probe lock fd held status i left owner
  if ! why=$(mkdir -p -- "$dir" 2>&1) || ! probe=$(mktemp -p "$dir" .play-probe.XXXXXX 2>&1); then
    why=${why:-$probe}
    err "$step_name: cannot write in the build folder $dir: ${why##*: }"
    exit 1
  fi
  rm -f -- "$probe"
  # The lock is the kernel's, on an open file, so it goes with the last process that holds
  # it: a play command killed outright leaves nothing held once all it started has ended.
  # The play command's worker takes it once and keeps it for the demo run; the programs it
  # starts inherit it in turn. bash chooses the descriptor, clear of its own.
  lock=$dir/play.lock
  held=
  for fd in /dev/fd/*; do
    [[ -n $held || ! $fd -ef $lock ]] || held=$fd
  done
  fd=${held#/dev/fd/}
  if [[ -z $fd ]]; then
    # The lock is its owner's alone: flock takes a descriptor opened only to read, so a lock
    # anyone may read is one anyone may hold, to keep every play command out. It is made so,
    # and one an earlier command left open to others is made so again. Another user's is
    # refused: its owner could hold it at will, and only its owner can make it right.
    if [[ -e $lock && ! -O $lock ]]; then
      owner=$(stat -c %U -- "$lock" 2>/dev/null) || owner="another user"
      err "$step_name: the lock $lock is $owner's, not yours: its owner could hold it and keep every play command out of $dir (remove it to play there); this one stops without building or changing anything there"
      exit 1
    fi
    if [[ -f $lock ]] && ! why=$(chmod 600 -- "$lock" 2>&1); then
      err "$step_name: cannot make $lock its owner's alone: ${why##*: }"
      exit 1
    fi
    if ! why=$({ umask 077 && : >>"$lock"; } 2>&1); then
      err "$step_name: cannot write $lock: ${why##*: }"
      exit 1
    fi
    # A descriptor limit too small for one more open file fails the redirection with a
    # reason that does not name the limit.
    if ! { exec {fd}>>"$lock"; } 2>/dev/null; then
      err "$step_name: cannot open $lock to lock the build folder: the limit on open files ($(ulimit -n), ulimit -n) leaves no descriptor for it"
      exit 1
    fi
  fi
  status=0
  why=$(flock -n -E 75 "$fd" 2>&1) || status=$?
  # A play command killed outright leaves its step for a few seconds, until the step's keeper
  # has ended it: a command started right after waits for that (ten seconds at most) rather
  # than be refused. A signal meanwhile ends the wait at once.
  lock_taker "$lock"
  for ((i = 0; i < 100 && status == 75 && ${#taker} == 0; i++)); do
    pause 0.1
    step_cut "the wait for the build folder" "nothing was built or changed"
    status=0
    why=$(flock -n -E 75 "$fd" 2>&1) || status=$?
    lock_taker "$lock"
  done
  if ((status == 75)); then
    exec {fd}>&-
    lock_holder "$lock"
    err "$step_name: $holder $dir; this one stops without building or changing anything there"
    exit 1
  elif ((status != 0)); then
    err "$step_name: cannot lock $lock: ${why##*: }"
    exit 1
  fi
  echo "$step_listener $$" >"$lock"
  # What a play command killed outright may have left of its own (its probe, the contact
  # sheet's complaints, a part-run) is no longer anyone's once the lock is taken anew.
  if [[ -z $held ]]; then
    for left in "$dir"/.play-probe.* "$dir"/play-headless/sheet.png.* "$dir"/play-headless.new; do
      [[ ! -e $left && ! -L $left ]] || rm -rf -- "$left"
    done
  fi
}
