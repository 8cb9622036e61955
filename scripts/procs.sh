#!/usr/bin/env bash
# Sourced by the play command's processes (the one that hears the signals, the one that does the
# work, and each step's keeper), the test command and its later builds' keepers: a step's
# session, or all a command started, read from /proc and sent signals. Only
# builtins: no helper, no command substitution, so that it may run in a process that traps
# signals. The caller defines `pause SECONDS`, a wait of its own that no stop holds up.

# proc_stat PID: sets proc_state, proc_parent, proc_session and proc_start (when it started, in
# the clock ticks since the machine's start: a process that takes a freed number later has a
# later one) from /proc/PID/stat (after the program's name, which may hold anything); false once
# the process has gone.
proc_stat() {
  local stat= line=
  # Line by line to the file's end, past any line feed in the name: the fields follow its last
  # ")". Each `read` has the default delimiter, as a trap may run this inside another `read`:
  # bash keeps one delimiter for all of them, and a NUL one set here would be the one cut
  # into's too (a mapfile there ended the shell by SIGABRT).
  {
    IFS= read -r stat || [[ -n $stat ]] || return 1
    while line= && { IFS= read -r line || [[ -n $line ]]; }; do stat+=$'\n'$line; done
  } 2>/dev/null <"/proc/$1/stat" || return 1
  [[ ${stat##*) } =~ ^(.)\ ([0-9]+)\ [0-9]+\ ([0-9]+)(\ -?[0-9]+){15}\ ([0-9]+) ]] || return 1
  proc_state=${BASH_REMATCH[1]} proc_parent=${BASH_REMATCH[2]} proc_session=${BASH_REMATCH[3]}
  proc_start=${BASH_REMATCH[5]}
}

# child_running PID: true while process PID is still this shell's own child and has not ended.
# A zombie has ended (its status waits for `wait`, which takes it whatever the shell's signal
# mask), and a number whose process is not this shell's child is no longer the one meant: the
# shell took the child's end by itself, and the number may have gone to another process.
child_running() {
  proc_stat "$1" && ((proc_parent == BASHPID)) && [[ $proc_state != [ZX] ]]
}

# session_scan SID: sets `members` to the live processes of session SID but its leader, each
# after its parent where that is one of them, and `stopped` to those of them that are stopped or
# ending. A process that has ended but is not yet taken away (a zombie, which a machine's first
# process may reap late or never) is no longer a member: nothing is left to end.
session_scan() {
  local dir pid left=() parents=() rest=() up=() i
  members=()
  stopped=()
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    if ((pid != $1)) && proc_stat "$pid" && ((proc_session == $1)) && [[ $proc_state != [ZX] ]]
    then
      left+=("$pid")
      parents+=("$proc_parent")
      [[ $proc_state != [Tt] ]] || stopped+=("$pid")
    fi
  done
  # /proc lists its numbers as text ("10000" before "9"): a process goes in once no other one
  # left is its parent (where none can, which no tree of processes gives, the rest go in).
  while ((${#left[@]})); do
    rest=()
    up=()
    for ((i = 0; i < ${#left[@]}; i++)); do
      if [[ " ${left[*]} " == *" ${parents[i]} "* ]]; then
        rest+=("${left[i]}")
        up+=("${parents[i]}")
      else
        members+=("${left[i]}")
      fi
    done
    if ((${#rest[@]} == ${#left[@]})); then
      members+=("${rest[@]}")
      rest=()
    fi
    left=("${rest[@]}")
    parents=("${up[@]}")
  done
}

# session_send SID SIGNAL: sends SIGNAL to every process of session SID but its leader, parents
# before their children: a parent still running as its child is ended (a bash script running a
# `sleep`) would say the child's end in a raw line of its own.
session_send() { procs_send session "$1" "$2"; }

# session_stop SID: stops every process of session SID but its leader, and looks again until
# all are stopped (two seconds at most): one may have started another meanwhile.
session_stop() { procs_stop session "$1"; }

# session_end SID TENTHS: asks every process of session SID but its leader to end (SIGTERM, a
# second time after a second for a program that could not act on the first), gives them TENTHS
# of a second in all, then ends outright those still there.
session_end() { procs_end session "$1" "$2"; }

# tree_scan PID: sets `members` to the live processes descended from process PID, each after its
# parent, and `stopped` to those of them that are stopped or ending.
tree_scan() {
  local dir pid pids=() parents=() states=() found=" $1 " more=1 i
  members=()
  stopped=()
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    if proc_stat "$pid" && [[ $proc_state != [ZX] ]]; then
      pids+=("$pid")
      parents+=("$proc_parent")
      states+=("$proc_state")
    fi
  done
  while ((more)); do
    more=0
    for ((i = 0; i < ${#pids[@]}; i++)); do
      if [[ $found == *" ${parents[i]} "* && $found != *" ${pids[i]} "* ]]; then
        found+="${pids[i]} "
        members+=("${pids[i]}")
        [[ ${states[i]} != [Tt] ]] || stopped+=("${pids[i]}")
        more=1
      fi
    done
  done
}

# tree_end PID TENTHS: ends every process descended from process PID as session_end ends a
# session's. They are all stopped first, and those are the ones ended: one that ended first
# would leave its children to the machine's first process, no longer found below PID.
tree_end() {
  local pid
  procs_stop tree "$1"
  tree_scan "$1"
  procs_held=()
  procs_held_starts=()
  for pid in "${members[@]}"; do
    if proc_stat "$pid"; then
      procs_held+=("$pid")
      procs_held_starts+=("$proc_start")
    fi
  done
  procs_end held "" "$2"
}

# held_scan: sets `members` to the processes of `procs_held` that are still there (the same
# process: its start is the one in `procs_held_starts`) and have not ended, and `stopped` to
# those of them that are stopped or ending.
held_scan() {
  local i
  members=()
  stopped=()
  for ((i = 0; i < ${#procs_held[@]}; i++)); do
    if proc_stat "${procs_held[i]}" && ((proc_start == procs_held_starts[i])) &&
      [[ $proc_state != [ZX] ]]; then
      members+=("${procs_held[i]}")
      [[ $proc_state != [Tt] ]] || stopped+=("${procs_held[i]}")
    fi
  done
}

# procs_scan KIND ID: session_scan ID, tree_scan ID or held_scan, as KIND is session, tree or
# held.
procs_scan() {
  case $1 in
    session) session_scan "$2" ;;
    tree) tree_scan "$2" ;;
    held) held_scan ;;
  esac
}

# procs_send KIND ID SIGNAL, procs_stop KIND ID, procs_end KIND ID TENTHS: as session_send,
# session_stop and session_end, for the processes `procs_scan KIND ID` finds.
procs_send() {
  local pid
  procs_scan "$1" "$2"
  for pid in "${members[@]}"; do kill -s "$3" "$pid" 2>/dev/null || true; done
}

procs_stop() {
  local i
  for ((i = 0; i < 100; i++)); do
    procs_scan "$1" "$2"
    ((${#members[@]} > ${#stopped[@]})) || return 0
    procs_send "$1" "$2" STOP
    pause 0.02
  done
}

procs_end() {
  local i
  procs_send "$1" "$2" TERM
  procs_send "$1" "$2" CONT
  for ((i = 0; i < $3; i++)); do
    procs_scan "$1" "$2"
    ((${#members[@]})) || return 0
    ((i != 10)) || procs_send "$1" "$2" TERM
    pause 0.1
  done
  procs_send "$1" "$2" KILL
  # Ended outright, they let go of what they held (the build folder's lock) as they go: a
  # second at most.
  for ((i = 0; i < 20; i++)); do
    procs_scan "$1" "$2"
    ((${#members[@]})) || return 0
    pause 0.05
  done
}

# session_weigh_least FILE TRIES WHAT: gives this process's session the least weight there is
# for the scheduler (nice 19) in FILE, its /proc/self/autogroup, where the kernel weighs each
# session as one. The kernel takes one such write from a user without CAP_SYS_ADMIN in each
# tenth of a second across the whole machine and refuses the rest (EAGAIN), whoever's session
# had it: the write is tried again a tenth of a second later, TRIES times in all. One that never
# held is said in one line that names WHAT, and is false; a kernel without such weights (no
# FILE) needs none.
session_weigh_least() {
  local try
  [[ -e $1 ]] || return 0
  for ((try = 1; try <= $2; try++)); do
    { echo 19 >"$1"; } 2>/dev/null && return 0
    ((try == $2)) || pause 0.1
  done
  echo "$3 weighs as much as the tests for the scheduler: nice 19 in $1 was refused $2 times, a tenth of a second apart" >&2
  return 1
}

# signal_number SIGNAL: sets signal_number to the number of INT, QUIT, TERM or HUP.
signal_number() {
  case $1 in INT) signal_number=2 ;; QUIT) signal_number=3 ;; TERM) signal_number=15 ;; *) signal_number=1 ;; esac
}

# signal_name NUMBER: sets signal_name to the name of signal NUMBER as Linux numbers them (USR1,
# SEGV, ...), or to "signal NUMBER" for one past the named ones.
signal_name() {
  local names=(HUP INT QUIT ILL TRAP ABRT BUS FPE KILL USR1 SEGV USR2 PIPE ALRM TERM STKFLT CHLD
    CONT STOP TSTP TTIN TTOU URG XCPU XFSZ VTALRM PROF WINCH IO PWR SYS)
  signal_name="signal $1"
  (($1 < 1 || $1 > ${#names[@]})) || signal_name=SIG${names[$1 - 1]}
}

# read_record FD SECONDS: sets `record` to the next record (ended by a NUL byte) on the pipe FD,
# waiting SECONDS at most. It is read in two parts, so that a wait that runs out never cuts one
# in half: once its first byte is there, all of it is (a byte read as the wait ran out, the
# reader stopped meanwhile, is kept). Returns 0 with a record, 1 at the pipe's end, 2 when the
# wait ran out.
read_record() {
  local first= rest status=0
  IFS= read -r -N 1 -t "$2" -u "$1" first || status=$?
  [[ -z $first ]] || status=0
  ((status <= 128)) || return 2
  ((status == 0)) || return 1
  IFS= read -r -d '' -u "$1" rest || true
  record=$first$rest
}
