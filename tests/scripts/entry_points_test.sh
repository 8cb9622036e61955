#!/usr/bin/env bash
# The commands a user runs, run as a user runs them. The entry points (the play command, the
# demo run, the test and build commands, the installation of packages) can be run by name and say which shell they need, and the files that are only sourced or run through
# bash cannot. scripts/build.sh configures and builds the kind named, or the normal build when
# none is, and refuses a kind it does not know on its error output alone. scripts/test.sh
# checks for the packages its own tests need (xvfb, xauth, python3), ends with 0 when every test
# program passes, saying each one's last line, and fails, naming the program, when one fails
# or does not run at all, whatever an earlier run left; as root, its pass as a user of its own
# fails in a line of its own where it cannot look for what that user left running, or cannot
# take its lock; it takes an account of that name only where the command made it (by its
# mark), makes it where there is none and removes it at its end, and what runs as the user has
# no terminal of root's and ends with the command, at a Ctrl-C or killed outright. Its later builds end with it, and with their own script killed outright, the
# processes ninja starts in groups of their own too; the Release build refuses, as it is
# configured, in one line, test objects from a folder that is not a normal build of the same
# sources by the same compiler, or is not there. `./scripts/play.sh` and `./scripts/run-demo.sh build`, typed in a checkout's
# folder, and `bash play.sh` and `bash run-demo.sh build` typed in its scripts folder, play a
# whole headless run and make its contact sheet.
# Each runs in a checkout of the test's own: the build and test commands' with stand-ins on the
# PATH for cmake, ctest and dpkg-query, and build folders of small test programs; the play
# command's with BUILD_DIR's programs and a build (cmake) that does nothing.
# PART `root` runs only the test command's rows as root: its pass as a user of its own (a user who
# is not root skips it, exit code 77); `commands`, the default, runs the rest.
# Usage: entry_points_test.sh BUILD_DIR [commands|root]
set -euo pipefail
build=$(cd "${1:?usage: entry_points_test.sh BUILD_DIR [commands|root]}" && pwd)
part=${2:-commands}
case $part in
  commands | root) ;;
  *) echo "usage: entry_points_test.sh BUILD_DIR [commands|root]" >&2; exit 2 ;;
esac
if [[ $part == root ]] && ((EUID != 0)); then
  echo "not root: the test command's pass as a user made for it is not run"
  exit 77
fi
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here"/tests/scripts/common.sh
test_work

# The run bits, in the tree itself: an entry point runs by name, under bash whatever the shell
# that starts it; a sourced file run by name would run in a shell that has none of its setting.
for name in play run-demo test build install-deps; do
  file=$here/scripts/$name.sh
  [[ -f $file && -x $file ]] || fail "scripts/$name.sh is not executable"
  [[ $(head -n 1 "$file") == '#!/usr/bin/env bash' ]] || fail "scripts/$name.sh names no bash"
done
for name in listen worker play-work demo-work steps procs kept keeper build-folder demo-settings later-builds \
  test-work; do
  file=$here/scripts/$name.sh
  [[ -f $file ]] || fail "there is no scripts/$name.sh"
  [[ ! -x $file ]] || fail "scripts/$name.sh is only sourced or run through bash, yet executable"
done

# The stand-ins. cmake notes in $CMAKE_CALLS the folder it runs in and its arguments, a line
# each, and builds nothing (it fails to build the folder $FAIL_BUILD names, and holds the build of
# the one $HOLD_BUILD names with a child in a process group of its own, as ninja runs a compiler,
# their numbers in $HELD); ctest runs nothing, and notes in $CTEST_CALLS who runs it (the user
# the setpriv stand-in names, else "me") and its arguments but -j and its number, the build
# folder's from the checkout's folder on, and fails as that user when FAILING_AS names them, or
# when the leak suppressions LSAN_OPTIONS names are not there from the build folder, where
# ctest runs each test (the sanitizer build's must name some; the test programs check them so
# from the folder they are run in), or, as the user, when a program the tests of the scripts
# run is not in its build folder, or when it starts with SIGINT or SIGQUIT ignored, where a
# terminal's Ctrl-C or Ctrl-\ would not reach the tests. dpkg-query says every package is
# installed, and notes in $CHECKED, where it is set, the packages it was asked about, one a line.
# As the user, ctest notes in $SEEN what it has of root's (a descriptor of root's terminal or any
# other, but its output and error output; a controlling terminal; an input other than
# /dev/null), and with $HOLD_AS it notes its number there and waits. As root, the test command
# makes a user of its own and runs tests as that user, one such pass at a time on the machine:
# getent finds the account $ACCOUNT gives (none where it is empty); useradd, userdel (both
# failing where asked), chown, pkill
# and flock note in $ROOT_CALLS what they are asked and change nothing on the machine (flock
# with the file its descriptor holds open: the lock is a file of the test's own, not the
# machine's /run/krel-as-user.lock, which a pass of the machine's own test command may hold
# meanwhile), setpriv runs the command as it is, under the user's name, and the look for what
# the user left finds $LEFT_RUNNING running (pgrep) and on disk (find) $LEFT_BEFORE as the
# pass starts and $LEFT_FILES once its tests have run, whatever the machine's real users do;
# pgrep fails with $PGREP_FAILS where it is set, as one that does not know an option does.
mkdir -p "$bin"
cat >"$bin"/cmake <<'STANDIN'
#!/usr/bin/env bash
echo "$PWD: $*" >>"$CMAKE_CALLS"
if [[ -n ${FAIL_BUILD:-} && " $* " == *" --build $FAIL_BUILD "* ]]; then
  echo "ninja: build stopped: subcommand failed." >&2
  exit 1
fi
if [[ -n ${HOLD_BUILD:-} && " $* " == *" --build $HOLD_BUILD "* ]]; then
  set -m
  sleep 1000 &
  echo "$$ $!" >"$HELD.part"
  mv "$HELD.part" "$HELD"
  wait
fi
STANDIN
cat >"$bin"/ctest <<'STANDIN'
#!/usr/bin/env bash
args=()
dir=.
while (($#)); do
  case $1 in
    -j) shift ;;
    --test-dir) dir=$2; args+=("$1" "${2/#*\/checkout\//checkout/}"); shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
echo "${STANDIN_AS:-me}: ${args[*]}" >>"$CTEST_CALLS"
# As a program ctest starts finds them: bash keeps SIGQUIT ignored for itself alone.
ignored=$(sed -n 's/^SigIgn:\t//p' /proc/self/status)
if (((0x$ignored >> 1 & 3) != 0)); then
  echo "ctest: started with SIGINT or SIGQUIT ignored (SigIgn $ignored)" >&2
  exit 1
fi
[[ ${HOLD_AT:-} != "ctest ${dir/#*\/checkout\//checkout/}" ]] || source "$HOLD"
[[ ${SLOW_TESTS:-} != "$dir" ]] || sleep 1.1
# As the user, in the copy of the checkout: the programs the tests of the scripts run are there.
if [[ -n ${STANDIN_AS:-} ]]; then
  for program in krel krelpcx2 krelpcx1 make_demo_data contact_sheet hold_flush.so; do
    [[ -f $dir/$program ]] || { echo "ctest: $dir/$program is not there" >&2; exit 1; }
  done
fi
supp=
if [[ :${LSAN_OPTIONS:-}: == *:suppressions=* ]]; then
  supp=${LSAN_OPTIONS#*suppressions=}
  supp=${supp%%:*}
fi
if { [[ $dir == build-asan && -z $supp ]] || [[ -n $supp ]]; } && ! (cd "$dir" && [[ -f $supp && -r $supp ]]); then
  echo "ctest: the leak suppressions of LSAN_OPTIONS=${LSAN_OPTIONS:-} are not there from $dir" >&2
  exit 1
fi
if [[ -n ${STANDIN_AS:-} ]]; then
  for fd in /proc/$$/fd/*; do
    fd=${fd##*/}
    # 255 is this script's own, which bash reads it from.
    [[ ! -t $fd ]] || echo "the terminal on descriptor $fd" >>"$SEEN"
    ((fd < 3 || fd == 255)) || [[ ! -e /proc/$$/fd/$fd ]] ||
      echo "descriptor $fd, $(readlink "/proc/$$/fd/$fd")" >>"$SEEN"
  done
  ! { : </dev/tty; } 2>/dev/null || echo "a controlling terminal" >>"$SEEN"
  [[ /dev/stdin -ef /dev/null ]] || echo "an input other than /dev/null" >>"$SEEN"
  if [[ -n $HOLD_AS ]]; then
    echo $$ >"$HOLD_AS"
    exec sleep 600
  fi
fi
[[ -z ${STANDIN_AS:-} || $FAILING_AS != "$STANDIN_AS" ]]
STANDIN
# These last are the test command's alone, in a folder of their own: the play command runs the
# real setpriv.
rootbin=$work/root-bin
mkdir -p "$rootbin"
for name in useradd userdel chown pkill; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"$ROOT_CALLS"\n' "$name" >"$rootbin"/$name
done
# useradd and userdel fail as they do, saying why, where USERADD_FAILS or USERDEL_FAILS is set.
cat >>"$rootbin"/useradd <<'STANDIN'
[[ -z $USERADD_FAILS ]] ||
  { echo "useradd: group krel-tester exists - if you want to add this user to that group, use -g." >&2; exit 9; }
STANDIN
cat >>"$rootbin"/userdel <<'STANDIN'
[[ -z $USERDEL_FAILS ]] || { echo "userdel: user krel-tester is currently used by process 4242" >&2; exit 8; }
STANDIN
cat >"$rootbin"/flock <<'STANDIN'
#!/usr/bin/env bash
echo "flock $* $(readlink "/proc/$$/fd/${!#}")" >>"$ROOT_CALLS"
STANDIN
cat >"$rootbin"/pgrep <<'STANDIN'
#!/usr/bin/env bash
if [[ -n $PGREP_FAILS ]]; then
  # As pgrep does: the reason, then its whole usage.
  echo "pgrep: invalid option -- 'r'" >&2
  printf '%s\n' "" "Usage:" " pgrep [options] <pattern>" "" "Options:" \
    " -d, --delimiter <string>  specify output delimiter" " -l, --list-name           list PID and process name" >&2
  exit "$PGREP_FAILS"
fi
[[ -z $LEFT_RUNNING ]] || echo "$LEFT_RUNNING"
STANDIN
cat >"$rootbin"/find <<'STANDIN'
#!/usr/bin/env bash
left=$LEFT_BEFORE
[[ " $* " != *" ! -path /tmp/krel-as-user."* ]] || left=$LEFT_FILES
[[ -z $left ]] || printf '%s\0' "$left"
STANDIN
cat >"$rootbin"/getent <<'STANDIN'
#!/usr/bin/env bash
[[ -n $ACCOUNT ]] || exit 2
echo "$ACCOUNT"
STANDIN
# setpriv as the user's pass calls it (with --reuid among its options); any other call (the
# parent-death signal of the later builds and of the pass's keeper) is the real one's.
real_setpriv=$(command -v setpriv)
cat >"$rootbin"/setpriv <<STANDIN
#!/usr/bin/env bash
as=
for option in "\$@"; do
  [[ \$option == -* ]] || break
  [[ \$option != --reuid=* ]] || as=\${option#--reuid=}
done
[[ -n \$as ]] || exec $real_setpriv "\$@"
export STANDIN_AS=\$as
while [[ \$1 == -* ]]; do shift; done
exec "\$@"
STANDIN
chmod +x "$rootbin"/*
cat >"$bin"/dpkg-query <<'STANDIN'
#!/usr/bin/env bash
for name in "$@"; do
  [[ $name != -* ]] || continue
  echo "$name install ok installed"
  [[ -z $CHECKED ]] || echo "$name" >>"$CHECKED"
done
STANDIN
chmod +x "$bin"/*
tco=$work/tests-checkout
mkdir -p "$tco"/tests/support
cp -r "$here"/scripts "$tco"/
cp "$here"/tests/support/window_leaks.supp "$tco"/tests/support/

# The build command from another folder, by name: the kind and targets given (none at all
# too), then the calls to cmake it must make from the checkout's folder, split at `;`.
while IFS='|' read -r given calls; do
  rm -f "$work"/cmake-calls
  command="scripts/build.sh${given:+ $given}"
  status=0
  # shellcheck disable=SC2086 # the kind and targets are words
  (cd / && PATH="$bin:$PATH" CMAKE_CALLS="$work"/cmake-calls JOBS=3 "$tco"/scripts/build.sh \
    $given >"$work"/out 2>"$work"/err) || status=$?
  ((status == 0)) || fail "$command ended with $status"
  want=$(sed "s|^ *|$tco: |; s| *; *|\n$tco: |g" <<<"$calls")
  [[ $(cat "$work"/cmake-calls 2>/dev/null) == "$want" ]] ||
    fail "$command called cmake as $(cat "$work"/cmake-calls), not as $want"
done <<'ROWS'
|-S . -B build -G Ninja; --build build -j 3
release|-S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKREL_BENCH=ON -DKREL_TEST_OBJECTS_FROM=; --build build-release -j 3
asan krel|-S . -B build-asan -G Ninja -DKREL_SANITIZE=ON; --build build-asan -j 3 --target krel
normal krel tools|-S . -B build -G Ninja; --build build -j 3 --target krel --target tools
ROWS
# A kind it does not know, mistyped or capitalised, is said on the error output alone (the
# output stays for what is built), with 2, and nothing is configured or built.
for given in relase Release; do
  rm -f "$work"/cmake-calls
  status=0
  (cd / && PATH="$bin:$PATH" CMAKE_CALLS="$work"/cmake-calls JOBS=3 "$tco"/scripts/build.sh \
    "$given" >"$work"/out 2>"$work"/err) || status=$?
  ((status == 2)) && [[ ! -s $work/out && $(cat "$work"/err) == "unknown build kind: $given" ]] ||
    fail "scripts/build.sh $given ended with $status, or did not say \"unknown build kind: $given\" on its error output alone"
  [[ ! -e $work/cmake-calls ]] || fail "scripts/build.sh $given called cmake: $(cat "$work"/cmake-calls)"
done

# The test command's build folders: three test programs in each, which note that they ran in
# $RAN; those $FAILING names fail. The release build has its benchmark, the normal build the
# programs the tests of the scripts run.
for dir in build build-release build-asan; do
  mkdir -p "$tco"/$dir
  for program in test_a test_b test_c; do
    cat >"$tco"/$dir/$program <<'PROGRAM'
#!/usr/bin/env bash
echo "$0" >>"$RAN"
supp=
if [[ :${LSAN_OPTIONS:-}: == *:suppressions=* ]]; then
  supp=${LSAN_OPTIONS#*suppressions=}
  supp=${supp%%:*}
fi
if { [[ $0 == build-asan/* && -z $supp ]] || [[ -n $supp ]]; } && [[ ! -f $supp || ! -r $supp ]]; then
  echo "$0: the leak suppressions of LSAN_OPTIONS=${LSAN_OPTIONS:-} are not there from $PWD"
  exit 1
fi
echo "[ RUN      ] Checks.One"
[[ $HOLD_AT != "$0" ]] || source "$HOLD"
if [[ " $FAILING " == *" $0 "* ]]; then
  echo "$0: 1 of 3 tests failed"
  exit 1
fi
echo "$0: all 3 tests passed"
PROGRAM
  done
done
cat >"$tco"/build-release/krel_bench <<'PROGRAM'
#!/usr/bin/env bash
[[ $HOLD_AT != "$0" ]] || source "$HOLD"
echo "BM_One   10 ns   10 ns   1000"
PROGRAM
# Where HOLD_AT names a stand-in (ctest and the folder it tests, as it notes it, or a program by
# the name the command runs it by), it holds there: it starts a process in a session of its own,
# as a test or ninja may, notes its own number and that process's in $HELD, and waits for good.
# A terminal's SIGINT does not end it, as it does not end a program that finishes its work first:
# the command ends it all the same, and what it started. With STUBBORN=1 that process does not
# end on SIGTERM either, and outlives the stand-in.
cat >"$work"/hold.sh <<'STANDIN'
trap '' INT
ignored=
[[ -z $STUBBORN ]] || ignored=--ignore-signal=TERM
setsid env $ignored sleep 1000 &
echo "$$ $!" >"$HELD.part"
mv "$HELD.part" "$HELD"
wait
STANDIN
touch "$tco"/build/{krel,krelpcx2,krelpcx1,make_demo_data,contact_sheet,hold_flush.so}
chmod +x "$tco"/build*/*
# A runner that runs the first program it is given and no other.
mkdir -p "$work"/first-only
cat >"$work"/first-only/xargs <<STANDIN
#!/usr/bin/env bash
IFS= read -r -d '' first || true
cat >/dev/null
printf '%s\0' "\$first" | exec $(command -v xargs) "\$@"
STANDIN
chmod +x "$work"/first-only/xargs
# The account the test command makes for its pass as root, as getent gives it: a system
# account (its number the last below UID_MIN), with no home, no shell to log in with and the
# command's mark for its comment.
mark="the krel test command's user for its script tests (scripts/test.sh)"
uid_min=$(awk '$1 == "UID_MIN" { print $2 }' /etc/login.defs 2>/dev/null || true)
uid_min=${uid_min:-1000}
ours="krel-tester:x:$((uid_min - 1)):$((uid_min - 1)):$mark:/nonexistent:/usr/sbin/nologin"
# tests [SETTING=VALUE...]: the test command as typed in the checkout's folder, with the settings
# given, and without the LSAN_OPTIONS common.sh gives this test: the command's own are checked
# (test_command); sets `status` to its exit code. With SLOW_TESTS=FOLDER, ctest takes a second
# and more to test FOLDER.
settings=(PATH="$bin:$rootbin:$PATH" CMAKE_CALLS="$work"/cmake-calls RAN="$work"/ran JOBS=2
  CHECKED="$work"/checked CTEST_CALLS="$work"/ctest-calls ROOT_CALLS="$work"/root-calls
  FAILING= FAILING_AS= LEFT_RUNNING= LEFT_BEFORE= LEFT_FILES= PGREP_FAILS= HOLD_AT= STUBBORN= SLOW_TESTS=
  HOLD="$work"/hold.sh HELD="$work"/held SEEN="$work"/seen HOLD_AS= ACCOUNT="$ours" USERADD_FAILS=
  USERDEL_FAILS= KREL_AS_USER_LOCK="$work"/as-user.lock)
tests() {
  rm -f "$work"/ran "$work"/checked "$work"/seen
  status=0
  rm -f "$work"/ctest-calls "$work"/root-calls "$work"/cmake-calls
  (cd "$tco" && test_command "$@" >"$work"/out 2>"$work"/err) || status=$?
}
# test_command [SETTING=VALUE...]: becomes the test command, with every signal at its default
# and the settings given. It runs under the programs `under` names, if any.
under=()
test_command() {
  exec env --default-signal -u LSAN_OPTIONS "${settings[@]}" "$@" "${under[@]}" ./scripts/test.sh
}
# The test command started as a terminal's shell starts it, in a process group of its own with
# every signal at its default, by python, which notes its number in $work/ended.pid and then
# how it ended in $work/ended: "exit CODE", or "signal NUMBER" where a signal ended it.
cat >"$work"/reaper.py <<'PY'
import os, subprocess, sys
child = subprocess.Popen(sys.argv[2:], preexec_fn=os.setpgrp)
with open(sys.argv[1] + ".pid", "w") as note:
    note.write(f"{child.pid}\n")
code = child.wait()
with open(sys.argv[1], "w") as note:
    note.write(f"signal {-code}\n" if code < 0 else f"exit {code}\n")
PY
# held_tests WHERE [SETTING=VALUE...]: the test command, held where WHERE names (HOLD_AT); sets
# `held` to the numbers of the stand-in held and of the process it started, and `command` to
# the command's.
held_tests() {
  rm -f "$work"/held "$work"/ended "$work"/ended.pid "$work"/ran "$work"/checked "$work"/ctest-calls \
    "$work"/root-calls "$work"/cmake-calls
  launch "the test command held at $1" -C "$tco" -u LSAN_OPTIONS "${settings[@]}" HOLD_AT="$1" \
    "${@:2}" python3 "$work"/reaper.py "$work"/ended ./scripts/test.sh >"$work"/out 2>"$work"/err
  until [[ -s $work/held && -s $work/ended.pid ]] || ended "$group"; do
    read -r -t 0.1 -u "$idle" || :
  done
  [[ -s $work/held ]] || fail "the test command was not held at $1: it ended first"
  read -r -a held <"$work"/held
  read -r command <"$work"/ended.pid
}
# calls_said: the test command ran ctest as it should. Each test of the scripts (label `script`)
# once, in the normal build: as root, as a user who is not root, in a copy of the checkout; run
# by a user who is not root, with every other test. The tests of the programs (label `program`)
# run in the Release and sanitizer builds too.
calls_said() {
  local want
  if ((EUID == 0)); then
    want="me: --test-dir build --output-on-failure --timeout 300 -LE script
krel-tester: --test-dir checkout/build -L script --output-on-failure --timeout 300"
  else
    want="me: --test-dir build --output-on-failure --timeout 300"
  fi
  want+="
me: --test-dir build-release --output-on-failure --timeout 300 -L program
me: --test-dir build-asan --output-on-failure --timeout 300 -L program"
  [[ $(cat "$work"/ctest-calls) == "$want" ]] ||
    fail "scripts/test.sh ran ctest as $(cat "$work"/ctest-calls), not as $want"
}
if [[ $part == root ]]; then
  # The copy is the user's, and goes once the user's tests have ended, passed or failed. When
  # they fail, or leave a process running or a file behind, so does the test command, before
  # the Release build, naming what was left, which is then taken away. What the user has as the
  # pass starts, one cut short before left: it is ended and taken away first.
  while IFS='|' read -r case setting named; do
    mkdir -p "$work"/left-earlier "$work"/left-behind
    tests ${setting:+"$setting"}
    pkills=$(grep -c "^pkill -KILL -u krel-tester$" "$work"/root-calls || true)
    [[ $(head -n 2 "$work"/root-calls) == "flock "*"
pkill -KILL -u krel-tester" ]] ||
      fail "as root, scripts/test.sh did not end what its user had running as its pass started${case:+, where $case}"
    [[ ! -e $work/left-earlier || $setting != LEFT_BEFORE=* ]] ||
      fail "as root, scripts/test.sh did not take away what an earlier pass left"
    [[ ! -e $work/left-behind || $setting != LEFT_FILES=* ]] ||
      fail "as root, scripts/test.sh did not take away what its user's tests left"
    ends=1
    [[ $setting != LEFT_RUNNING=* && $setting != PGREP_FAILS=* ]] || ends=2
    ((pkills == ends)) ||
      fail "as root, scripts/test.sh ended what its user ran $pkills times${case:+, where $case}"
    copy=$(sed -n 's|^chown -R krel-tester:krel-tester \(/tmp/krel-as-user\.[^/ ]*\)$|\1|p' "$work"/root-calls)
    [[ -n $copy ]] || fail "as root, scripts/test.sh did not give a copy of the checkout to its user"
    grep -qx "flock [0-9]* $work/as-user.lock" "$work"/root-calls ||
      fail "as root, scripts/test.sh did not wait for another pass as its user to end"
    [[ ! -e $copy ]] || fail "as root, scripts/test.sh left the user's copy of the checkout, $copy"
    [[ $(tail -n 1 "$work"/root-calls) == "userdel krel-tester" ]] ||
      fail "as root, scripts/test.sh did not remove its user at its end${case:+, where $case}"
    [[ ! -e $work/seen ]] || fail "as root, scripts/test.sh gave its user $(cat "$work"/seen)"
    if [[ -z $case ]]; then
      ((status == 0)) || fail "scripts/test.sh ended with $status where an earlier pass left $setting"
      calls_said
      continue
    fi
    ((status != 0)) && grep -q "^== the script tests as krel-tester" "$work"/out &&
      ! grep -q "^== tests (release build)" "$work"/out && { [[ -z $named ]] || grep -qxF "$named" "$work"/err; } ||
      fail "scripts/test.sh ended with $status, or did not say \"$named\", where $case"
    # Of what pgrep said, only its first line, in the pass's own.
    ! grep -qE "^(Usage:| pgrep |Options:| -[dl], )" "$work"/err ||
      fail "scripts/test.sh showed pgrep's usage where $case: $(cat "$work"/err)"
  done <<ROWS
||
|LEFT_BEFORE=$work/left-earlier|
the tests fail as the user|FAILING_AS=krel-tester|
the user's tests leave a process running|LEFT_RUNNING=4242 sleep 1000|4242 sleep 1000
the user's tests leave a file behind|LEFT_FILES=$work/left-behind|$work/left-behind
pgrep does not know an option (2)|PGREP_FAILS=2|pgrep failed with 2 (pgrep: invalid option -- 'r'): what the script tests as krel-tester left running was not looked for
pgrep fails otherwise (3)|PGREP_FAILS=3|pgrep failed with 3 (pgrep: invalid option -- 'r'): what the script tests as krel-tester left running was not looked for
the user cannot be removed|USERDEL_FAILS=1|cannot remove the user krel-tester: user krel-tester is currently used by process 4242; the next pass as krel-tester takes it for its own
ROWS
  # Where there is no account of its name, the pass makes one with its mark, and removes it at
  # its end. One of that name that lacks a mark (its number on UID_MIN is not a system
  # account's, 0 is root's) is someone else's: the pass says so in one line and fails, having
  # run, ended, deleted and made nothing as it (the rows above take the command's own, its
  # number the last below UID_MIN).
  while IFS='|' read -r case account; do
    tests ACCOUNT="$account"
    calls=$(sed -E 's/^flock [0-9]+ /flock N /; s|/tmp/krel-as-user\.[^ ]*$|COPY|' "$work"/root-calls)
    if [[ -z $account ]]; then
      ((status == 0)) && [[ $calls == "flock N $work/as-user.lock
useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --comment $mark krel-tester
chown -R krel-tester:krel-tester COPY
userdel krel-tester" ]] ||
        fail "scripts/test.sh ended with $status, or called $calls, where $case"
      calls_said
      continue
    fi
    named="the account krel-tester is not the one the test command makes (a system account with no home, the shell /usr/sbin/nologin and the comment \"$mark\"): nothing was run, ended or deleted as it, and the script tests did not run as a user who is not root"
    ((status == 1)) && [[ $(cat "$work"/err) == "$named" && $calls == "flock N $work/as-user.lock" ]] ||
      fail "scripts/test.sh ended with $status, or did not say \"$named\" alone, or called $calls, where $case"
    ! grep -q "^krel-tester:" "$work"/ctest-calls && ! grep -q "^== the script tests as" "$work"/out ||
      fail "scripts/test.sh ran tests as krel-tester where $case"
  done <<ROWS
there is none|
it is a person's|krel-tester:x:$uid_min:$uid_min:Kim Tester:/home/krel-tester:/bin/bash
its number is UID_MIN|krel-tester:x:$uid_min:$uid_min:$mark:/nonexistent:/usr/sbin/nologin
its number is root's|krel-tester:x:0:0:$mark:/nonexistent:/usr/sbin/nologin
its comment is another|krel-tester:x:$((uid_min - 1)):$((uid_min - 1)):$mark.:/nonexistent:/usr/sbin/nologin
it has a home|krel-tester:x:$((uid_min - 1)):$((uid_min - 1)):$mark:/home/krel-tester:/usr/sbin/nologin
it has a shell|krel-tester:x:$((uid_min - 1)):$((uid_min - 1)):$mark:/nonexistent:/bin/bash
ROWS
  # An account that cannot be made is said in one line, with useradd's reason, and nothing runs
  # as it.
  tests ACCOUNT= USERADD_FAILS=1
  named="cannot make the user krel-tester for the script tests: group krel-tester exists - if you want to add this user to that group, use -g.; they did not run as krel-tester"
  ((status == 1)) && [[ $(cat "$work"/err) == "$named" ]] && ! grep -q "^krel-tester:" "$work"/ctest-calls ||
    fail "scripts/test.sh ended with $status, or did not say \"$named\" alone, or ran tests as krel-tester, where the user cannot be made"

  # Run from root's terminal (a pseudo-terminal of the test's, the command's controlling
  # terminal, input and outputs), the command gives its user none of it: no descriptor of it,
  # no controlling terminal, and /dev/null for input.
  cat >"$work"/terminal.py <<'PY'
import os, pty, select, sys
pid, fd = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
while True:
    if select.select([fd], [], [], 0.1)[0]:
        try:
            sys.stdout.buffer.write(os.read(fd, 65536))
        except OSError:
            pass  # no one holds the terminal any more
    ended, code = os.waitpid(pid, os.WNOHANG)
    if ended:
        sys.exit(os.waitstatus_to_exitcode(code))
PY
  under=(python3 "$work"/terminal.py)
  tests
  under=()
  ((status == 0)) || fail "scripts/test.sh ended with $status on a terminal: $(cat "$work"/out)"
  grep -q "^krel-tester:" "$work"/ctest-calls || fail "scripts/test.sh on a terminal ran no tests as krel-tester"
  [[ ! -e $work/seen ]] || fail "scripts/test.sh on a terminal gave its user $(cat "$work"/seen)"

  # The command ended as its user's tests run, by a Ctrl-C (SIGINT to its process group) or
  # killed outright: it ends everything of its user's with it (pkill, noted), and by the signal.
  # The user's ctest, held, is ended here.
  ended_user() { (($(grep -c "^pkill -KILL -u krel-tester$" "$work"/root-calls) == 2)); }
  for signal in INT KILL; do
    rm -f "$work"/root-calls "$work"/held-as
    (cd "$tco" && under=(setsid) && test_command HOLD_AS="$work"/held-as >"$work"/out 2>"$work"/err) &
    command=$!
    within_a_minute test -s "$work"/held-as || fail "the user's tests were not held before SIG$signal"
    case $signal in
      INT) kill -s INT -- -"$command" ;;
      KILL) kill -s KILL "$command" ;;
    esac
    status=0
    wait "$command" 2>/dev/null || status=$?
    ((status == 128 + $(kill -l $signal))) || fail "scripts/test.sh ended with $status at SIG$signal"
    within_a_minute ended_user ||
      fail "at SIG$signal to the test command, what ran as its user was not ended: $(cat "$work"/root-calls)"
    kill "$(cat "$work"/held-as)"
  done
  # SIGTERM to the command as its user's tests run: they end, what they started too, and the
  # command by the signal. (The copy of the checkout it leaves goes as the next pass starts.)
  held_tests "ctest checkout/build"
  row="with SIGTERM to the test command as its user's tests run,"
  kill -s TERM "$command"
  finish
  [[ $(cat "$work"/ended) == "signal 15" ]] || fail "$row the command ended as $(cat "$work"/ended)"
  for pid in "${held[@]}"; do
    within_a_minute gone "$pid" || fail "$row process $pid that the tests started goes on"
  done
  copy=$(sed -n 's|^chown -R krel-tester:krel-tester \(/tmp/krel-as-user\.[^/ ]*\)$|\1|p' "$work"/root-calls)
  rm -rf "$copy"
  # A lock that cannot be taken, as in a /run that cannot be written, is said in one line, the
  # command's only words on its error output, once the normal build's tests through ctest have
  # run and before anything else, and nothing is done as or for the user: none made, nothing
  # ended, no copy.
  touch "$work"/not-a-folder
  while IFS='|' read -r case lock reason; do
    tests KREL_AS_USER_LOCK="$lock"
    named="cannot take the lock of the script tests as krel-tester, $lock: $reason; they did not run as krel-tester"
    ((status == 1)) && [[ $(cat "$work"/err) == "$named" ]] ||
      fail "scripts/test.sh ended with $status, or did not say \"$named\" alone, where $case"
    grep -q "^== tests (normal build)" "$work"/out && ! grep -q "^== each test program" "$work"/out ||
      fail "scripts/test.sh did not stop once the normal build's tests through ctest had run, where $case"
    [[ ! -e $work/root-calls ]] || fail "scripts/test.sh went on as root where $case: $(cat "$work"/root-calls)"
    ! grep -q "^krel-tester:" "$work"/ctest-calls || fail "scripts/test.sh ran tests as krel-tester where $case"
  done <<ROWS
the lock's folder is missing|$work/no-such-folder/krel-as-user.lock|No such file or directory
the lock's folder is a file|$work/not-a-folder/krel-as-user.lock|Not a directory
ROWS
  exit 0
fi
# Every program of every build passes: each one ran and its last line is said. Each pass is said
# as it starts, and with its time as it ends: the normal build's tests through ctest, which take
# a second and more here, in whole seconds.
tests SLOW_TESTS=build
((status == 0)) || fail "scripts/test.sh ended with $status where every test passes"
passes=("the normal build" "tests (normal build)")
((EUID != 0)) || passes+=("the script tests as krel-tester, who is not root (normal build)")
passes+=("each test program in one process (normal build)" "the release build" "tests (release build)"
  "each test program in one process (release build)" "each benchmark once (release build)"
  "the asan build" "tests (asan build)" "each test program in one process (asan build)")
said=$(grep '^== ' "$work"/out | sed -E 's/: [0-9]+ min [0-9]+ s$/: TIME/')
want=$(for name in "${passes[@]}"; do printf '== %s\n== %s: TIME\n' "$name" "$name"; done)
[[ $said == "$want" ]] || fail "scripts/test.sh said its passes as
$said
not as
$want"
grep -qxE "== tests \(normal build\): 0 min [1-9][0-9]* s" "$work"/out ||
  fail "scripts/test.sh did not say the time of the normal build's tests, a second and more, in whole seconds"
for dir in build build-release build-asan; do
  for program in test_a test_b test_c; do
    grep -qx "$dir/$program" "$work"/ran || fail "scripts/test.sh did not run $dir/$program"
    grep -qx "$program: $dir/$program: all 3 tests passed" "$work"/out ||
      fail "scripts/test.sh did not say the last line of $dir/$program"
  done
done
grep -q "BM_One" "$work"/out || fail "scripts/test.sh did not run the benchmark"
# The Release build links the test objects of the normal build, which the command built first.
release="$tco: -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKREL_BENCH=ON -DKREL_TEST_OBJECTS_FROM=$tco/build"
[[ $(grep -n -e "-B build " -e "-B build-release " "$work"/cmake-calls | head -n 2 | cut -d: -f2-) == "$tco: -S . -B build -G Ninja
$release" ]] || fail "scripts/test.sh did not build the normal build before the Release build that links its test objects: $(cat "$work"/cmake-calls)"
# Beside the build's packages it checks for those its own tests need: Xvfb and xauth (the window
# tests) and python3 (the terminal test), which a machine without them would then install.
for package in xvfb xauth python3; do
  grep -qx "$package" "$work"/checked 2>/dev/null ||
    fail "scripts/test.sh did not check for $package; it checked for $(tr '\n' ' ' <"$work"/checked 2>/dev/null)"
done
calls_said
# Then one program fails, and then one does not run: each run after one where all passed.
while read -r what setting named; do
  what=${what//_/ }
  tests "$setting"
  ((status != 0)) || fail "scripts/test.sh ended with 0 where $what"
  grep -q "^$named" "$work"/err || fail "scripts/test.sh did not say \"$named\" where $what"
  ! grep -q "cat:\|No such file" "$work"/err || fail "scripts/test.sh missed a file where $what"
  tests
  ((status == 0)) || fail "scripts/test.sh ended with $status where every test passes again"
done <<ROWS
a_program_fails  FAILING=build/test_b  build/test_b failed when run on its own
only_the_first_program_runs  PATH=$work/first-only:$bin:$rootbin:$PATH  build/test_b did not run on its own
ROWS
# A later build that fails (they go on behind the normal build's tests) is said with its log,
# and nothing is tested in it or built after it.
tests FAIL_BUILD=build-release
named="the release build failed (whole output: $tco/build/later-builds/build-release.log)"
((status == 1)) && grep -qxF "$named" "$work"/err && grep -q "^== tests (normal build)" "$work"/out &&
  ! grep -q "^== tests (release build)" "$work"/out && ! grep -q -- "-B build-asan" "$work"/cmake-calls ||
  fail "scripts/test.sh ended with $status, or did not say \"$named\", or went on, where the Release build fails"
grep -q "subcommand failed" "$tco"/build/later-builds/build-release.log ||
  fail "the failed Release build's output is not in its log: $(cat "$tco"/build/later-builds/build-release.log)"
# The weight of a later build's session (scripts/procs.sh, which its keeper sources): where the
# kernel refuses it, as it refuses a user who is not root for a tenth of a second after any
# session's weight was set, the write is tried again after a pause, up to the number of tries
# given, and one that never held is said in one line that names the build. The session's file
# is a stand-in: a folder, which takes no write, until the writer has paused FAILS times, then
# a file; none at all where the kernel has no such weights. Each row: FAILS, the tries, the
# exit code and the pauses.
while read -r fails tries code paused; do
  target=$work/autogroup
  rm -rf "$target"
  case $fails in
    none) ;;
    0) : >"$target" ;;
    *) mkdir "$target" ;;
  esac
  (
    source "$here"/scripts/procs.sh
    pauses=0
    pause() { ((++pauses != fails)) || rmdir "$target"; }
    status=0
    session_weigh_least "$target" "$tries" "the release build" 2>"$work"/err || status=$?
    echo "$status $pauses" >"$work"/out
  )
  row="with $fails refusals of the session's weight in $tries tries,"
  [[ $fails != none ]] || row="where the kernel has no weight for a session,"
  [[ $(cat "$work"/out) == "$code $paused" ]] ||
    fail "$row the weight's writer ended with and paused (exit code, pauses) $(cat "$work"/out), not $code $paused"
  named="the release build weighs as much as the tests for the scheduler: nice 19 in $target was refused $tries times, a tenth of a second apart"
  if [[ $fails == none ]]; then
    [[ ! -s $work/err && ! -e $target ]] || fail "$row the writer said $(cat "$work"/err), or made $target"
  elif ((code == 0)); then
    [[ ! -s $work/err ]] || fail "$row the writer said $(cat "$work"/err)"
    [[ $(cat "$target") == 19 ]] || fail "$row the session's weight is not nice 19"
  else
    [[ $(cat "$work"/err) == "$named" ]] || fail "$row the writer did not say \"$named\" alone"
  fi
done <<'ROWS'
0 3 0 0
2 3 0 2
3 3 1 2
none 3 0 0
ROWS
# A signal to the command alone, as a runner's time limit or a user's `kill` sends it, or to its
# process group, as Ctrl-C at a terminal does, as ctest runs, as each program runs on its own
# and as the benchmark runs: what it runs ends, and what that started in a session of its own,
# one that does not end on SIGTERM too, and then the command, by that signal. Each row: where it
# is held, the signal, where it is sent, and whether what the held program started is stubborn.
while IFS='|' read -r where signal to stubborn; do
  held_tests "$where" STUBBORN="$stubborn"
  row="with SIG$signal to the test command"
  [[ $to != group ]] || row+="'s process group"
  row+=" as it is held at $where,"
  if [[ $to == group ]]; then kill -s "$signal" -- -"$command"; else kill -s "$signal" "$command"; fi
  finish
  [[ $(cat "$work"/ended) == "signal $(kill -l "$signal")" ]] ||
    fail "$row the command ended as $(cat "$work"/ended), not by the signal"
  for pid in "${held[@]}"; do
    within_a_minute gone "$pid" || fail "$row process $pid that it started goes on"
  done
done <<'ROWS'
ctest build|TERM|command|
ctest build|INT|group|
build/test_b|INT|command|1
build-release/krel_bench|HUP|command|
ROWS
# parent_of PID: sets `parent` to the parent of process PID. The name in /proc/PID/stat may
# hold a line feed: the file is read to its end (where `read` is false), past the name's last ")".
parent_of() {
  local stat=
  { read -r -d '' stat <"/proc/$1/stat"; } 2>/dev/null || [[ -n $stat ]] || fail "process $1 has gone"
  read -r -a stat <<<"${stat##*) }"
  parent=${stat[1]}
}
# A program may give itself any name (here through the file it was started from): one that holds
# a line feed, a ")", spaces and a byte that is no UTF-8 is read whole, its parent this shell.
# It reads a pipe that only this shell writes to, so that it ends with the test, whatever ends it.
odd=$'a) b\n) \x80c'
ln -s "$(command -v cat)" "$work/$odd"
exec {odd_feed}> >(exec "$work/$odd" >/dev/null 2>&1)
odd_pid=$!
odd_named() { started_named "$odd" && [[ ${named[*]} == "$odd_pid" ]]; }
within_a_minute odd_named || fail "process $odd_pid did not take its name"
parent_of "$odd_pid"
((parent == $$)) || fail "the parent of process $odd_pid, whose name holds a line feed, is read as $parent"
kill -s KILL "$odd_pid"
wait "$odd_pid" 2>/dev/null || :
exec {odd_feed}>&-
# The command ended by a signal while a later build goes on (it waits for the Release build), and
# the later builds' script killed outright: the build ends with either, ninja's compilers too,
# though it runs in a session of its own, which weighs the least for the scheduler.
# Meanwhile another session sets its own weight every 150 ms, as the kernel lets a user who is not
# root do once in each tenth of a second across the whole machine: the build's keeper, refused
# at times, tries again.
# (As root the keeper is never refused, and the loop's weights would hold off other users' for
# nothing.)
rival=
if ((EUID != 0)); then
  # shellcheck disable=SC2016 # the loop's words are its own
  setsid bash -c 'while :; do { echo 19 >/proc/self/autogroup; } 2>/dev/null; sleep 0.15; done' &
  rival=$!
fi
for ends in command later-builds; do
  rm -f "$work"/held
  tests HOLD_BUILD=build-release HELD="$work"/held 2>/dev/null &
  command=$!
  until [[ -s $work/held ]] || ended "$command"; do sleep 0.1; done
  [[ -s $work/held ]] || fail "the Release build was not held: the test command ended first"
  read -r -a held <"$work"/held
  session_of "${held[0]}" || fail "the held Release build has gone"
  # Where the kernel weighs each session as one for the scheduler, the build's session weighs
  # the least, so that the tests' session keeps the processors.
  group=
  { read -r group <"/proc/${held[0]}/autogroup"; } 2>/dev/null || :
  [[ -z $group || $group == *" nice 19" ]] ||
    fail "the Release build's session is weighed as the tests' own for the scheduler: $group"
  # The build's keeper leads its session; its parent is the later builds' script, and that
  # script's the command.
  parent_of "$session"
  later=$parent
  if [[ $ends == command ]]; then
    parent_of "$later"
    kill -s TERM "$parent"
  else
    kill -s KILL "$later"
  fi
  for pid in "${held[@]}"; do
    within_a_minute gone "$pid" || fail "the Release build goes on once the $ends has ended"
  done
  wait "$command" || :
done
if [[ -n $rival ]]; then
  kill -s KILL "$rival"
  wait "$rival" 2>/dev/null || :
fi
# The Release build configured to link the test objects of a folder that is not a normal build of
# these same sources by the same compiler, as that folder's cache says, or of one that is not
# there: refused as it is configured, in one line that names the folder and why. Each row is the
# folder's cache (made here, the normal build's entries but those the row gives) or its absence.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:FILEPATH=//p' "$build"/CMakeCache.txt)
# cache FOLDER [NAME=VALUE...]: FOLDER holds the cache of a normal build of these sources.
cache() {
  local name entry
  local -A entries=([CMAKE_HOME_DIRECTORY]=$here [CMAKE_BUILD_TYPE]="" [KREL_SANITIZE]=OFF
    [KREL_TEST_OBJECTS_FROM]="" [CMAKE_CXX_COMPILER]=$compiler)
  mkdir -p "$1"
  for entry in "${@:2}"; do entries[${entry%%=*}]=${entry#*=}; done
  for name in "${!entries[@]}"; do echo "$name:STRING=${entries[$name]}"; done >"$1"/CMakeCache.txt
}
ln -s "$here" "$work"/sources-link
while IFS='|' read -r case entries why; do
  from=$work/objects-from
  rm -rf "$from"
  case $case in
    "no folder") ;;
    "no cache") mkdir "$from" ;;
    *)
      # shellcheck disable=SC2086 # the entries are words
      cache "$from" $entries
      ;;
  esac
  status=0
  cmake -S "$here" -B "$work"/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$compiler" -DKREL_TEST_OBJECTS_FROM="$from" >"$work"/out 2>"$work"/err ||
    status=$?
  if [[ -z $why ]]; then
    ((status == 0)) || fail "the Release build did not take the test objects of a folder where $case"
    continue
  fi
  named="KREL_TEST_OBJECTS_FROM: $from $why"
  # CMake sets its error's lines in by a few spaces.
  ((status != 0)) && [[ $(grep -c KREL_TEST_OBJECTS_FROM "$work"/err) == 1 ]] &&
    sed 's/^ *//' "$work"/err | grep -qxF -- "$named" ||
    fail "configured, the Release build ended with $status, or did not say \"$named\" on one line, where $case"
done <<ROWS
no folder||does not exist
no cache||holds no build (it has no CMakeCache.txt)
another checkout's build|CMAKE_HOME_DIRECTORY=$work/elsewhere|is a build of '$work/elsewhere', not of $here
a cache that names no sources|CMAKE_HOME_DIRECTORY=|is a build of '', not of $here
the sanitizer build|KREL_SANITIZE=ON|is a sanitizer build, not the normal one
a Release build|CMAKE_BUILD_TYPE=Release|is a Release build, not the normal one
a Debug build|CMAKE_BUILD_TYPE=Debug|is a Debug build, not the normal one
a build that links another's objects|KREL_TEST_OBJECTS_FROM=$work/other|links the test objects of $work/other, not its own
another compiler|CMAKE_CXX_COMPILER=$work/bin/c++|was built by '$work/bin/c++', not by $compiler
the normal build, through a link to its sources|CMAKE_HOME_DIRECTORY=$work/sources-link|
the normal build, its build type named|CMAKE_BUILD_TYPE=RelWithDebInfo|
ROWS

# A build that made no test program has tested nothing.
mkdir "$work"/set-aside
mv "$tco"/build-asan/test_* "$work"/set-aside/
tests
((status != 0)) && grep -qx "build-asan holds no test program: nothing was tested in one process" \
  "$work"/err || fail "scripts/test.sh ended with $status where a build has no test program"
mv "$work"/set-aside/* "$tco"/build-asan/

# The play command and the demo run, typed in the checkout's folder and in its scripts folder
# (where the script's name has no folder in it), each play a whole run: the demo run a new one
# in place of the play command's. BUILD_DIR is named from the checkout's folder, wherever the
# command is typed.
play_checkout
cat >"$fb"/make_demo_data <<STANDIN
#!/usr/bin/env bash
exec "$build"/make_demo_data "\$@"
STANDIN
chmod +x "$fb"/make_demo_data
# Each row: the folder the command is typed in, from the checkout's, and the command.
while IFS='|' read -r folder command; do
  [[ ! -d $out ]] || echo "the earlier run" >"$out"/earlier-run.txt
  what="\`$command\` in the checkout's folder"
  [[ $folder == . ]] || what="\`$command\` in the checkout's $folder folder"
  # shellcheck disable=SC2086 # the command and its argument are words
  (cd "$co/$folder" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_HOST -u KREL_INPUT \
    -u KREL_CWD -u KREL_CAPTURE -u KREL_CAPTURE_FRAMES -u KREL_WAV \
    --default-signal PATH="$bin:$PATH" CMAKE_CALLS="$work"/cmake-calls KREL_RUN_LIMIT_MS=1000 \
    $command >"$work"/out 2>"$work"/err) &
  pid=$!
  # 2>/dev/null: this shell would report the end by a signal on its error output.
  within_a_minute ended "$pid" 2>/dev/null || fail "$what did not end"
  status=0
  wait "$pid" 2>/dev/null || status=$?
  ((status == 0)) || fail "$what ended with $status"
  whole "$out" && [[ ! -e $out/earlier-run.txt ]] || fail "$what played no whole run"
  # The sheet, from the build folder's program.
  whole_png "$out"/sheet.png && grep -q "^Contact sheet: $out/sheet.png (" "$work"/out ||
    fail "$what made no contact sheet"
done <<'ROWS'
.|./scripts/play.sh
.|./scripts/run-demo.sh build
scripts|bash play.sh
scripts|bash run-demo.sh build
ROWS
