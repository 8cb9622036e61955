#!/usr/bin/env bash
# How the play command ends a step's session (scripts/procs.sh): every member is signalled,
# parents before their children, so that SIGKILL or SIGTERM ends a parent that runs a child
# before it can say the child's end in a raw line of its own ("bash: line 1: 10000 Killed
# sleep 1000"), however the numbers fall: /proc lists them as text, so a child numbered 10000
# comes before its parent 900. The rows run in a PID namespace of their own, where the numbers are chosen, and
# with a pause after each signal sent, as a busy machine gives the parent time to run. Where no
# namespace can be made (neither as root nor, for a user who is not root, as the root of a user
# namespace of their own), the test is skipped (77).
# Usage: procs_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
if [[ ${1:-} != --inside ]]; then
  for namespaces in "" "--user --map-root-user"; do
    # shellcheck disable=SC2086 # the options, word by word
    if unshare $namespaces --pid --fork --mount-proc true 2>/dev/null; then
      exec unshare $namespaces --pid --fork --mount-proc --kill-child bash "$0" --inside
    fi
  done
  echo "no PID namespace can be made here: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
source "$here"/scripts/procs.sh
exec {sleeper}<> <(:)
pause() { read -r -t "$1" -u "$sleeper" || true; }
# A busy machine: the signalled process may run before the next one is signalled.
kill() { builtin kill "$@"; pause 0.2; }

# session: a session whose leader (899) runs a bash, numbered 900, that runs a sleep numbered
# 10000 and waits for it; sets `leader`, `parent` and `child`. The bash's error output is
# $work/said.
session() {
  echo 898 >/proc/sys/kernel/ns_last_pid
  setsid bash -c 'exec 2>/dev/null
    bash -c "echo 9999 >/proc/sys/kernel/ns_last_pid; sleep 1000 || exit 1" 2>"$1"
    sleep 1000' session "$work"/said &
  leader=$!
  parent=900
  child=10000
  local i
  for ((i = 0; i < 100; i++)); do
    proc_stat "$child" && ((proc_parent == parent)) && return 0
    pause 0.05
  done
  fail "the session's child did not start as process $child under $parent (leader $leader)"
}


for signal in KILL TERM; do
  rm -f "$work"/said
  session
  session_scan "$leader"
  [[ ${members[*]} == "$parent $child" ]] ||
    fail "the session's members are listed as ${members[*]}, not the parent $parent first"
  session_send "$leader" "$signal"
  for ((i = 0; i < 100; i++)); do
    session_scan "$leader"
    ((${#members[@]})) || break
    pause 0.05
  done
  ((${#members[@]} == 0)) || fail "SIG$signal left ${members[*]} running"
  [[ ! -s $work/said ]] || fail "SIG$signal to the session had a parent say: $(cat "$work"/said)"
  builtin kill -s KILL "$leader"
  wait "$leader" 2>/dev/null || true
done
echo "a session is signalled parents first, and SIGKILL has no parent say its child's end"

# A program may give itself any name, a line feed, a ")", spaces and bytes that are no UTF-8
# too (here through the file it is started from): its fields are read whole, after the name's
# last ")", and it is found, stopped and ended with its session or its tree. It starts as a
# bash held on a pipe, whose start the exec that names it keeps.
name=$'a) b\n) \x80c'
ln -s "$(command -v sleep)" "$work/$name"
# The pipe is held open here, to read and write, so that neither end waits for the other.
mkfifo "$work"/go
exec {go}<>"$work"/go
# named PID: true once process PID runs under the name (the kernel ends it with a line feed).
named() {
  local comm=
  { IFS= read -r -d '' comm <"/proc/$1/comm"; } 2>/dev/null || :
  [[ $comm == "$name"$'\n' ]]
}
# ended PID: true once process PID has ended, as ps, a reader of its own, sees it.
ended() { local state; state=$(ps -o stat= -p "$1") || return 0; [[ $state == Z* ]]; }
for kind in session tree; do
  rm -f "$work"/odd
  # shellcheck disable=SC2016 # the words are the bash's own
  setsid bash -c 'bash -c "read -r _ <\"\$1\" && exec \"\$2\" 1000" odd "$1" "$2" &
    echo $! >"$3"
    wait' leader "$work"/go "$work/$name" "$work"/odd &
  leader=$!
  for ((i = 0; i < 100; i++)); do [[ ! -s $work/odd ]] || break; pause 0.05; done
  read -r odd <"$work"/odd || fail "$kind: the leader $leader did not start its child"
  proc_stat "$odd" || fail "$kind: the held child $odd is not found"
  start=$proc_start
  echo go >&"$go"
  for ((i = 0; i < 100; i++)); do
    named "$odd" && [[ $(ps -o stat= -p "$odd") == S* ]] && break
    pause 0.05
  done
  proc_state= proc_parent= proc_session= proc_start=
  proc_stat "$odd" && [[ $proc_state == S ]] && ((proc_parent == leader)) &&
    ((proc_session == leader && proc_start == start)) ||
    fail "$kind: the named child $odd is read as ${proc_state:-?} ${proc_parent:-?} ${proc_session:-?} ${proc_start:-?}, not S $leader $leader $start"
  procs_scan "$kind" "$leader"
  [[ ${members[*]} == "$odd" ]] || fail "$kind: the members are ${members[*]}, not the named child $odd"
  procs_stop "$kind" "$leader"
  procs_scan "$kind" "$leader"
  proc_stat "$odd" && [[ $proc_state == T && ${stopped[*]} == "$odd" ]] ||
    fail "$kind: the named child $odd is not stopped"
  "${kind}_end" "$leader" 20
  ended "$odd" || fail "$kind: the named child $odd runs on"
  # The leader ends once its child has; one that did not is ended here.
  builtin kill -s KILL "$leader" 2>/dev/null || true
  wait "$leader" 2>/dev/null || true
  # Taken away, it has no file left to read.
  ! proc_stat "$leader" || fail "$kind: the leader $leader is read once it has gone"
done
echo "a process whose name holds a line feed, a \")\" and spaces is read whole, found and ended"

# A bounded fuzz of the read: a process names itself (prctl) with each of a few names shaped
# like the fields themselves, then with names of random bytes (any but NUL, up to the kernel's
# 15), and is read right under each: its parent, session and start are those it had as python3.
# The seed is said with a failure; FUZZ_SEED=SEED runs the same names again.
namer='import ctypes, sys
libc = ctypes.CDLL(None)
taken = ctypes.create_string_buffer(16)
for line in sys.stdin:
    name = bytes.fromhex(line)
    if libc.prctl(15, name, 0, 0, 0) or libc.prctl(16, taken, 0, 0, 0) or taken.value != name[:15]:
        sys.exit(f"the name {name!r} was not taken")
    print("ok", flush=True)'
coproc renamer { exec python3 -c "$namer"; }
proc_stat $$ || fail "this shell is not read"
session=$proc_session
proc_stat "$renamer_PID" || fail "the process that names itself is not read"
start=$proc_start
seed=${FUZZ_SEED:-$RANDOM}
RANDOM=$seed
# hex TEXT: sets `hex` to TEXT's bytes, two hexadecimal digits each.
hex() {
  local i LC_ALL=C
  hex=
  for ((i = 0; i < ${#1}; i++)); do printf -v hex '%s%02x' "$hex" "'${1:i:1}"; done
}
names=(")" ") " "" $'\n' " ) S 1 2 3 4 5" $'a\n) Z 0 0 0' ")))))))))))))))))")
for ((round = 0; round < 300; round++)); do
  if ((round < ${#names[@]})); then
    hex "${names[round]}"
  else
    hex=
    for ((i = RANDOM % 15; i >= 0; i--)); do printf -v hex '%s%02x' "$hex" $((RANDOM % 255 + 1)); done
  fi
  echo "$hex" >&"${renamer[1]}"
  read -r -t 10 -u "${renamer[0]}" said || fail "the name $hex was not taken (seed $seed)"
  proc_state= proc_parent= proc_session= proc_start=
  proc_stat "$renamer_PID" && [[ $proc_state == [RS] ]] && ((proc_parent == $$)) &&
    ((proc_session == session && proc_start == start)) ||
    fail "under the name $hex the process is read as ${proc_state:-?} ${proc_parent:-?} ${proc_session:-?} ${proc_start:-?}, not R or S $$ $session $start (seed $seed)"
done
exec {renamer[1]}>&-
wait "$renamer_PID" || fail "the process that names itself failed"
echo "a process is read right under any name it gives itself"

# A file that cannot be read (a process gone between the open and the read: here a folder in
# the place of the file) is no process, under `set -u` as the play command runs: the read
# fails, and the shell goes on.
mkdir -p "$work"/gone/stat
(proc_stat "../$work/gone" && exit 2; exit 0) 2>"$work"/err || fail "a stat that cannot be read ended the shell with $?: $(cat "$work"/err)"
[[ ! -s $work/err ]] || fail "a stat that cannot be read was said: $(cat "$work"/err)"
echo "a stat that cannot be read is none, and the shell goes on"
