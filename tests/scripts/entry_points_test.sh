#!/usr/bin/env bash
# The commands a user runs, run as a user runs them. The entry points (the play command, the
# demo run, the test and build commands, the installation of packages, the contact sheet) can be
# run by name and say which shell they need, and the files that are only sourced or run through
# bash cannot. scripts/build.sh configures and builds the kind named, or the normal build when
# none is. scripts/test.sh checks for the packages its own tests need (xvfb, python3), ends with
# 0 when every test program passes, saying each one's last line, and fails, naming the program,
# when one fails or does not run at all, whatever an earlier run left. `./scripts/play.sh` and `./scripts/run-demo.sh build`, typed in a checkout's
# folder, and `bash play.sh` and `bash run-demo.sh build` typed in its scripts folder, play a
# whole headless run and make its contact sheet, its time limit left at its default.
# Each runs in a checkout of the test's own: the build and test commands' with stand-ins on the
# PATH for cmake, ctest and dpkg-query, and build folders of small test programs; the play
# command's with BUILD_DIR's programs, a build (cmake) that does nothing and a montage that
# writes a sheet of one word.
# Usage: entry_points_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: entry_points_test.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here"/tests/scripts/common.sh
test_work

# The run bits, in the tree itself: an entry point runs by name, under bash whatever the shell
# that starts it; a sourced file run by name would run in a shell that has none of its setting.
for name in play run-demo test build install-deps contact-sheet; do
  file=$here/scripts/$name.sh
  [[ -f $file && -x $file ]] || fail "scripts/$name.sh is not executable"
  [[ $(head -n 1 "$file") == '#!/usr/bin/env bash' ]] || fail "scripts/$name.sh names no bash"
done
for name in listen worker play-work demo-work steps procs kept keeper build-folder demo-settings; do
  file=$here/scripts/$name.sh
  [[ -f $file ]] || fail "there is no scripts/$name.sh"
  [[ ! -x $file ]] || fail "scripts/$name.sh is only sourced or run through bash, yet executable"
done

# The stand-ins. cmake notes in $CMAKE_CALLS the folder it runs in and its arguments, a line
# each, and builds nothing; ctest runs nothing; dpkg-query says every package is installed, and
# notes in $CHECKED, where it is set, the packages it was asked about, one a line.
mkdir -p "$bin"
cat >"$bin"/cmake <<'STANDIN'
#!/usr/bin/env bash
echo "$PWD: $*" >>"$CMAKE_CALLS"
STANDIN
cat >"$bin"/ctest <<'STANDIN'
#!/usr/bin/env bash
STANDIN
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
mkdir -p "$tco"
cp -r "$here"/scripts "$tco"/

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
release|-S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release; --build build-release -j 3
asan krel|-S . -B build-asan -G Ninja -DKREL_SANITIZE=ON; --build build-asan -j 3 --target krel
normal krel tools|-S . -B build -G Ninja; --build build -j 3 --target krel --target tools
ROWS

# The test command's build folders: three test programs in each, which note that they ran in
# $RAN; those $FAILING names fail. The release build has its benchmark.
for dir in build build-release build-asan; do
  mkdir -p "$tco"/$dir
  for program in test_a test_b test_c; do
    cat >"$tco"/$dir/$program <<'PROGRAM'
#!/usr/bin/env bash
echo "$0" >>"$RAN"
echo "[ RUN      ] Checks.One"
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
echo "BM_One   10 ns   10 ns   1000"
PROGRAM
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
# tests [SETTING=VALUE...]: the test command as typed in the checkout's folder, with the settings
# given; sets `status` to its exit code.
tests() {
  rm -f "$work"/ran "$work"/checked
  status=0
  (cd "$tco" && env PATH="$bin:$PATH" CMAKE_CALLS="$work"/cmake-calls RAN="$work"/ran JOBS=2 \
    CHECKED="$work"/checked FAILING= "$@" ./scripts/test.sh >"$work"/out 2>"$work"/err) ||
    status=$?
}
# Every program of every build passes: each one ran and its last line is said.
tests
((status == 0)) || fail "scripts/test.sh ended with $status where every test passes"
for dir in build build-release build-asan; do
  for program in test_a test_b test_c; do
    grep -qx "$dir/$program" "$work"/ran || fail "scripts/test.sh did not run $dir/$program"
    grep -qx "$program: $dir/$program: all 3 tests passed" "$work"/out ||
      fail "scripts/test.sh did not say the last line of $dir/$program"
  done
done
grep -q "BM_One" "$work"/out || fail "scripts/test.sh did not run the benchmark"
# Beside the build's packages it checks for those its own tests need: Xvfb (the window tests)
# and python3 (the terminal test), which a machine without them would then install.
for package in xvfb python3; do
  grep -qx "$package" "$work"/checked 2>/dev/null ||
    fail "scripts/test.sh did not check for $package; it checked for $(tr '\n' ' ' <"$work"/checked 2>/dev/null)"
done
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
only_the_first_program_runs  PATH=$work/first-only:$bin:$PATH  build/test_b did not run on its own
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
cat >"$bin"/montage <<'STANDIN'
#!/usr/bin/env bash
echo sheet >"${!#}"
STANDIN
cat >"$fb"/make_demo_data <<STANDIN
#!/usr/bin/env bash
exec "$build"/make_demo_data "\$@"
STANDIN
chmod +x "$bin"/montage "$fb"/make_demo_data
# Each row: the folder the command is typed in, from the checkout's, and the command.
while IFS='|' read -r folder command; do
  [[ ! -d $out ]] || echo "the earlier run" >"$out"/earlier-run.txt
  what="\`$command\` in the checkout's folder"
  [[ $folder == . ]] || what="\`$command\` in the checkout's $folder folder"
  # shellcheck disable=SC2086 # the command and its argument are words
  (cd "$co/$folder" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_HOST -u KREL_INPUT \
    -u KREL_CWD -u KREL_CAPTURE -u KREL_CAPTURE_FRAMES -u KREL_WAV -u SHEET_SECONDS \
    --default-signal PATH="$bin:$PATH" CMAKE_CALLS="$work"/cmake-calls KREL_RUN_LIMIT_MS=1000 \
    $command >"$work"/out 2>"$work"/err) &
  pid=$!
  # 2>/dev/null: this shell would report the end by a signal on its error output.
  within_a_minute ended "$pid" 2>/dev/null || fail "$what did not end"
  status=0
  wait "$pid" 2>/dev/null || status=$?
  ((status == 0)) || fail "$what ended with $status"
  whole "$out" && [[ ! -e $out/earlier-run.txt ]] || fail "$what played no whole run"
  # The sheet, from scripts/contact-sheet.sh run by name.
  [[ $(cat "$out"/sheet.png 2>/dev/null) == sheet ]] || fail "$what made no contact sheet"
done <<'ROWS'
.|./scripts/play.sh
.|./scripts/run-demo.sh build
scripts|bash play.sh
scripts|bash run-demo.sh build
ROWS
