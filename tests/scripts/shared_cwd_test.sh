#!/usr/bin/env bash
# Two programs saving into one current directory at the same time, again and again: neither
# says a save failed, both end with 0, and the save and the settings left are whole, with no
# temporary file beside them.
# Usage: shared_cwd_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: shared_cwd_test.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/make_demo_data "$work"/demo >/dev/null

# Keys at their times (ms), tapped: a new game, then in level 1 every 1.5 s F5 opens the
# passport's save slots and Enter saves in the first, as a player saving often would.
source "$(dirname "$0")"/common.sh
limit=400000
{
  keys 10000 Enter 12000 Enter
  for ((t = 25000; t < limit - 2000; t += 1500)); do keys "$t" F5 $((t + 600)) Enter; done
} >"$work"/saves.txt

run() {
  exec env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_CAPTURE -u KREL_CAPTURE_FRAMES -u KREL_WAV \
    KREL_HOST=headless KREL_DRIVE_D="$work"/demo/disc KREL_CD="$work"/demo/cd \
    KREL_CWD="$work"/cwd KREL_INPUT="$work"/saves.txt KREL_RUN_LIMIT_MS=$limit \
    timeout 600 "$build/$1"
}

# A few rounds: the writers meet only where their saves fall at the same moment.
for round in 1 2 3; do
  rm -rf "$work"/cwd
  cp -r "$work"/demo/cwd "$work"/cwd
  (run krel >"$work"/out1 2>"$work"/err1) &
  first=$!
  (run krel >"$work"/out2 2>"$work"/err2) &
  second=$!
  for writer in 1 2; do
    status=0
    if ((writer == 1)); then wait "$first" || status=$?; else wait "$second" || status=$?; fi
    err=$work/err$writer
    ((status == 0)) || { cat "$err" >&2; echo "round $round: writer $writer ended with $status" >&2; exit 1; }
    if grep -q "Could not write" "$err"; then
      cat "$err" >&2
      echo "round $round: writer $writer said a save failed" >&2
      exit 1
    fi
  done
  [[ $(stat -c %s "$work"/cwd/savegame.0) == 10675 && $(stat -c %s "$work"/cwd/settings.dat) == 46 ]] ||
    { ls -l "$work"/cwd >&2; echo "round $round: the save or the settings are not whole" >&2; exit 1; }
  leftover=$(find "$work"/cwd -name '*~*')
  [[ -z $leftover ]] || { echo "round $round: temporary files left: $leftover" >&2; exit 1; }
done
echo "shared current directory: two writers saved side by side, and nothing failed"
