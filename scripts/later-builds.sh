# The test command's later builds, behind its tests: bash scripts/later-builds.sh NORMAL LOGS
# builds the Release and then the sanitizer configuration, the Release one linking the test
# objects of the normal build in NORMAL, with the output of each in LOGS/build-KIND.log. Their
# compilers run at the idle priority (SCHED_IDLE): they take only the processor time the tests
# leave. Once each build has ended it says its kind and exit code on a line of the standard
# output; a failed one ends the builds. The test command starts it with SIGTERM as its
# parent-death signal: when the command has gone, however it ended, the builds go with it.
normal=$1
logs=$2
trap 'trap - TERM; kill -s TERM 0' TERM
for kind in release asan; do
  status=0
  # In the background, so that the trap runs as its signal comes, not once the build has ended.
  TEST_OBJECTS_FROM=$normal chrt --idle 0 scripts/build.sh "$kind" >"$logs/build-$kind.log" 2>&1 &
  wait "$!" || status=$?
  echo "$kind $status"
  ((status == 0)) || exit "$status"
done
