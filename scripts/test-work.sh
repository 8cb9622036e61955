#!/usr/bin/env bash
# The test command's work (scripts/test.sh runs it through bash, in the checkout's folder, once
# the packages are there): builds the normal, the Release and the sanitizer configurations and
# runs every test in each, saying each pass as it starts and with its time as it ends.
set -euo pipefail
jobs=${JOBS:-$(nproc)}
# pass NAME: a pass of the command starts, said in a line; passed says its time as it ends, so
# that a user sees where the minutes go.
pass() {
  pass_name=$1
  pass_start=$SECONDS
  echo "== $1"
}
passed() {
  local took=$((SECONDS - pass_start))
  echo "== $pass_name: $((took / 60)) min $((took % 60)) s"
}
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
# What a window's system libraries keep at exit, by name; any other leak still fails.
export LSAN_OPTIONS=suppressions=$PWD/tests/support/window_leaks.supp
# user_files [BUT]: the files and folders the pass's user has in the machine's temporary folders
# (but BUT), each ended by a NUL. The X servers' folder of sockets is the machine's, made by the
# first X server started.
user_files() {
  find /tmp /var/tmp /dev/shm -user "$user" ! -path "${1:-/nonexistent}*" ! -path /tmp/.X11-unix \
    -prune -print0 2>/dev/null || true
}
# as_user_pass: as root, the normal build's tests of the scripts and of the programs started as a
# player starts them (label `script`) run as a user who is not root, made for it, in a copy of
# the checkout that is that user's own, with the normal build's programs: a row that needs root
# fails here as it would for a developer. The user leaves nothing behind, running or on disk:
# what it does is said, fails the pass, and is taken away; then the account goes too.
as_user_pass() {
  local user=krel-tester top co left lock why found said entry uid gecos home shell key value
  local status=0 uid_min=1000
  # The mark of the account the pass makes, a comment only root can give: with it, a system
  # account's number, no home and no shell to log in with. An account of that name without all
  # of them is someone else's, and nothing is run, ended or deleted as it.
  local mark="the krel test command's user for its script tests (scripts/test.sh)"
  # One such pass at a time on the machine: each looks for what the user left, and ends it.
  # The lock is in /run, the machine's own, whichever checkout the pass runs from. A /run that
  # cannot be written (a read-only one) is said in a line of the command's, and nothing runs
  # as the user. KREL_AS_USER_LOCK is for the test command's own tests alone: they point it
  # into a folder of theirs, or where it cannot be opened, and leave the machine's /run alone.
  # A pass that moves it no longer waits for the others.
  local lock_file=${KREL_AS_USER_LOCK:-/run/krel-as-user.lock}
  if ! why=$({ : >>"$lock_file"; } 2>&1) || ! { exec {lock}>>"$lock_file"; } 2>/dev/null; then
    why=${why:-no descriptor is left to open it}
    echo "cannot take the lock of the script tests as $user, $lock_file: ${why##*: }; they did not run as $user" >&2
    return 1
  fi
  flock "$lock"
  if entry=$(getent passwd "$user"); then
    IFS=: read -r _ _ uid _ gecos home shell <<<"$entry"
    { while read -r key value _; do [[ $key != UID_MIN ]] || uid_min=$value; done </etc/login.defs; } 2>/dev/null
    if [[ $gecos != "$mark" || $home != /nonexistent || $shell != /usr/sbin/nologin || ! $uid =~ ^[0-9]+$ ]] ||
      ((uid == 0 || uid >= uid_min)); then
      echo "the account $user is not the one the test command makes (a system account with no home, the shell /usr/sbin/nologin and the comment \"$mark\"): nothing was run, ended or deleted as it, and the script tests did not run as a user who is not root" >&2
      exec {lock}>&-
      return 1
    fi
    # The account is the pass's own: what it has running or on disk now, an earlier pass cut
    # short left (a test command killed outright), and it goes before this pass looks for its own.
    pkill -KILL -u "$user" 2>/dev/null || true
    user_files | xargs -0 -r rm -rf
  elif ! why=$(useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin --comment "$mark" "$user" 2>&1); then
    echo "cannot make the user $user for the script tests: ${why##*: }; they did not run as $user" >&2
    exec {lock}>&-
    return 1
  fi
  top=$(mktemp -d /tmp/krel-as-user.XXXXXX)
  co=$top/checkout
  mkdir -p "$co"/build "$top"/home
  tar -C . --exclude='./build*' --exclude=./.git -cf - . | tar -C "$co" -xf -
  cp build/krel build/krelpcx2 build/krelpcx1 build/make_demo_data build/contact_sheet build/hold_flush.so \
    "$co"/build/
  chown -R "$user:$user" "$top"
  # What the user runs has a session of its own, where root's terminal is none of its: no
  # controlling terminal to read or to type into (TIOCSTI), its input /dev/null, and no
  # descriptor of root's but its output and error output, which are pipes that root's keeper
  # passes on. The keeper stays in the test command's process group: at a Ctrl-C there, or
  # once the test command has gone however it ended (its parent-death signal, SIGTERM), it ends
  # every process of the user's, and then itself by that signal.
  # shellcheck disable=SC2016 # the keeper's words are its own
  local keeper='
    user=$1
    ((PPID == $2)) || exit 143
    shift 2
    for fd in /proc/$$/fd/*; do
      fd=${fd##*/}
      ((fd < 3)) || exec {fd}>&-
    done
    for signal in INT QUIT TERM HUP; do
      trap "pkill -KILL -u \"\$user\"; trap - $signal; kill -s $signal \$\$" "$signal"
    done
    set -o pipefail
    { setsid --wait env --default-signal "$@" </dev/null 2>&1 >&3 3>&- | cat >&2 3>&-; } 3>&1 | cat &
    wait "$!"'
  local as=(setpriv --pdeathsig=TERM bash -c "$keeper" keeper "$user" "$$"
    setpriv --reuid="$user" --regid="$user" --init-groups
    env HOME="$top"/home USER="$user" LOGNAME="$user")
  "${as[@]}" cmake -S "$co" -B "$co"/build -G Ninja >/dev/null
  pass "the script tests as $user, who is not root (normal build)"
  "${as[@]}" ctest --test-dir "$co"/build -L script -j "$jobs" --output-on-failure --timeout 300 ||
    status=$?
  # A process that has ended and waits for the machine's first process to take its exit code
  # away (state Z) runs no more.
  # pgrep ends with 1 when it finds none; any other failure (an option it does not know) has
  # not looked, and fails the pass: whatever the user may have left is ended all the same. Its
  # first line says why; the usage it prints after it is not the pass's to show.
  found=0
  said=
  left=$(pgrep -u "$user" -r R,S,D,T,t,W,X,I,P -a 2>"$top"/pgrep.err) || found=$?
  if ((found > 1)); then
    { IFS= read -r said <"$top"/pgrep.err; } 2>/dev/null || true
    echo "pgrep failed with $found${said:+ ($said)}: what the script tests as $user left running was not looked for" >&2
    pkill -KILL -u "$user" || true
    status=1
  elif [[ -n $left ]]; then
    echo "the script tests as $user left these running:" >&2
    echo "$left" >&2
    pkill -KILL -u "$user" || true
    status=1
  fi
  local files
  mapfile -d '' files < <(user_files "$top")
  if ((${#files[@]})); then
    echo "the script tests as $user left these behind:" >&2
    printf '%s\n' "${files[@]}" >&2
    rm -rf -- "${files[@]}"
    status=1
  fi
  rm -rf "$top"
  # The account goes with the pass: the machine keeps no user of the test command's once it has
  # ended. A pass cut short leaves it, marked, and the next takes it for its own; so does one
  # whose processes, just ended, are still on their way out.
  if ! why=$(userdel "$user" 2>&1); then
    echo "cannot remove the user $user: ${why##*: }; the next pass as $user takes it for its own" >&2
    status=1
  fi
  exec {lock}>&-
  passed
  return "$status"
}

# The normal build first; the Release and sanitizer builds, in turn, behind the normal build's
# tests (scripts/later-builds.sh, in a session of its own): their compilers run at the idle
# priority, on the processor time the tests leave while they wait on what they start, so that
# the tests run as without them. Each says on `built` its kind and its exit code once it has
# ended; their output is in build/later-builds.
pass "the normal build"
scripts/build.sh normal
passed
later_logs=$PWD/build/later-builds
mkdir -p "$later_logs"
exec {built}< <(exec setsid setpriv --pdeathsig=TERM bash scripts/later-builds.sh "$PWD"/build "$later_logs")
for kind in normal release asan; do
  case $kind in normal) dir=build ;; release) dir=build-release ;; asan) dir=build-asan ;; esac
  if [[ $kind != normal ]]; then
    pass "the $kind build"
    said=
    read -r -u "$built" said || :
    if [[ $said != "$kind 0" ]]; then
      tail -n 50 "$later_logs/build-$kind.log" 2>/dev/null || :
      echo "the $kind build failed (whole output: $later_logs/build-$kind.log)" >&2
      exit 1
    fi
    passed
  fi
  pass "tests ($kind build)"
  case $kind in
    normal) only=(); ((EUID != 0)) || only=(-LE script) ;;
    release | asan) only=(-L program) ;;
  esac
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 "${only[@]}"
  passed
  if [[ $kind == normal ]] && ((EUID == 0)); then as_user_pass; fi
  pass "each test program in one process ($kind build)"
  mkdir -p "$dir/test-out"
  # An earlier run's results are no word of this one's: a program that does not run now leaves
  # no exit code, and fails the pass.
  rm -f "$dir"/test-out/*.rc "$dir"/test-out/*.log
  programs=()
  for program in "$dir"/test_*; do
    if [[ -f $program && -x $program ]]; then programs+=("$program"); fi
  done
  if ((${#programs[@]} == 0)); then
    echo "$dir holds no test program: nothing was tested in one process" >&2
    exit 1
  fi
  # As many programs at a time as the build's jobs, each still all its tests in one process:
  # one after another, the pass lasts as long as all of them, the slowest included.
  printf '%s\0' "${programs[@]}" |
    KREL_TEST_OUT=$PWD/$dir/test-out xargs -0 -n 1 -P "$jobs" sh -c \
      'out=$KREL_TEST_OUT/$(basename "$0"); timeout 900 "$0" >"$out.log" 2>&1; echo $? >"$out.rc"'
  for program in "${programs[@]}"; do
    out=$dir/test-out/$(basename "$program")
    if [[ ! -s $out.rc ]]; then
      echo "$program did not run on its own: it left no exit code ($out.rc)" >&2
      exit 1
    fi
    if [[ $(<"$out.rc") != 0 ]]; then
      tail -n 50 "$out.log"
      echo "$program failed when run on its own (whole output: $out.log)" >&2
      exit 1
    fi
    echo "$(basename "$program"): $(tail -n 1 "$out.log")"
  done
  passed
  if [[ $kind == release ]]; then
    # Each benchmark once, briefly and without judging its times: one that no longer builds
    # (the Release build builds them) or stops with an error fails the run.
    pass "each benchmark once (release build)"
    build-release/krel_bench --benchmark_min_time=0.01 | tee build-release/test-out/bench.log
    if grep -q "ERROR OCCURRED" build-release/test-out/bench.log; then
      echo "a benchmark stopped with an error (output: build-release/test-out/bench.log)" >&2
      exit 1
    fi
    passed
  fi
done
