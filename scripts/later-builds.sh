# The test command's later builds, behind its tests: bash scripts/later-builds.sh NORMAL LOGS
# builds the Release and then the sanitizer configuration, the Release one linking the test
# objects of the normal build in NORMAL, with the output of each in LOGS/build-KIND.log. Their
# compilers run at the idle priority (SCHED_IDLE): they take only the processor time the tests
# leave. Once each build has ended it says its kind and exit code on a line of the standard
# output; a failed one ends the builds. The test command starts it with SIGTERM as its
# parent-death signal: when the command has gone, however it ended, the builds go with it.
normal=$1
logs=$2
scripts_dir=${BASH_SOURCE[0]%/*}
[[ $scripts_dir != "${BASH_SOURCE[0]}" ]] || scripts_dir=.
# Each build runs in a session of its own under a keeper whose parent-death signal is SIGTERM:
# however this script ends, killed outright too, the keeper ends every process of the build's
# session, the compilers ninja starts in process groups of their own among them. A keeper whose
# script had gone before it could ask for the signal starts nothing.
# Where the kernel groups each session's processes for the scheduler (autogroup), a new session
# is a group of its own that gets as much of a processor as the tests' whole session, whatever
# the policy of the processes in it: the keeper's session is given the lowest weight there is
# (nice 19), so that its idle compilers take only what the tests leave. The kernel may refuse
# that for a while where another session has just had its weight set (a user who is not root):
# it is tried again for ten seconds, and where it never holds, a line on the command's error
# output says so and the build goes on.
# shellcheck disable=SC2016 # the keeper's words are its own
keeper='
  source "$1"/procs.sh
  pause() { sleep "$1"; }
  trap "session_end \$\$ 50; exit 143" TERM
  ((PPID == $2)) || exit 143
  session_weigh_least /proc/self/autogroup 100 "the $3 build" 2>&3 || :
  shift 3
  chrt --idle 0 "$@" 3>&- &
  wait "$!"'
for kind in release asan; do
  status=0
  TEST_OBJECTS_FROM=$normal setsid setpriv --pdeathsig=TERM bash -c "$keeper" keeper \
    "$scripts_dir" $$ "$kind" "$scripts_dir"/build.sh "$kind" 3>&2 >"$logs/build-$kind.log" 2>&1 ||
    status=$?
  echo "$kind $status"
  ((status == 0)) || exit "$status"
done
