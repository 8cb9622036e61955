#!/usr/bin/env bash
# Builds the normal, the Release and the sanitizer configurations and runs every test in each.
# The normal build runs them through ctest (one process per test, so that each starts from the
# program's load state), then each test program once on its own, as a developer runs it under
# a debugger. The Release and sanitizer builds run each test program once on its own, and
# through ctest the tests that run our programs as a player starts them (label `program`): the
# optimiser and the sanitizers can find a fault in the programs, not in the scripts, which are
# the same files in every build and are tested once, in the normal build. Run as root, the
# normal build's tests of the scripts run as a user who is not root (as_user_pass), and the rows
# that mean something only as root (label `root`) as root.
# This process installs what is missing and then waits for the work (scripts/test-work.sh), which
# runs in its process group. SIGINT, SIGTERM or SIGHUP to it, alone (a user's `kill`, a runner's
# time limit) or with all the group (Ctrl-C at a terminal), ends everything the command started
# (ctest, the tests and what they started, the pass as a user of its own, the programs run one
# by one, the benchmark, the builds), and then this process by that signal; an installation of
# packages is let finish first, as it would be cut halfway. It traps signals, so no command
# substitution here: bash could run the trap in the middle of one.
set -euo pipefail
test_dir=${BASH_SOURCE[0]%/*}
[[ $test_dir != "${BASH_SOURCE[0]}" ]] || test_dir=.
cd "$test_dir"/..
source scripts/procs.sh
pause() { sleep "$1"; }
ended_by() {
  trap '' INT TERM HUP
  tree_end $$ 50
  trap - "$1"
  kill -s "$1" $$
  signal_number "$1"
  exit $((128 + signal_number))
}
for signal in INT TERM HUP; do
  # shellcheck disable=SC2064 # the signal's name now
  trap "ended_by $signal" "$signal"
done
# The window tests run the programs under X servers of their own, which let in only the clients
# that show a cookie of the test's (made with xauth); the terminal test types the play command
# into a shell in a pseudo-terminal from python.
scripts/install-deps.sh xvfb xauth python3
# In a subshell of its own, which bash starts with SIGINT and SIGQUIT at their defaults (a
# command run in the background as it is would have both ignored, and the terminal's Ctrl-C
# would not reach the tests), with the command's input, and waited for: the trap runs as soon as
# its signal comes. Its parent-death signal is SIGTERM: where this process is killed outright,
# the work ends too, and with it what hangs on it (the later builds, the pass as a user of its
# own), instead of going on with no one to wait for it.
(exec setpriv --pdeathsig=TERM bash scripts/test-work.sh) <&0 &
wait "$!"
