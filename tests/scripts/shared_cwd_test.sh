#!/usr/bin/env bash
# Three programs saving into one current directory at the same time, again and again: none
# says a save failed, each ends with 0, and the save and the settings left are whole, with no
# temporary file beside them. The three rounds can run one at a time, each a test of its own.
# Usage: shared_cwd_test.sh BUILD_DIR [ROUND]
set -euo pipefail
build=$(cd "${1:?usage: shared_cwd_test.sh BUILD_DIR [ROUND]}" && pwd)
rounds=(1 2 3)
if (($# > 1)); then
  [[ $2 =~ ^[123]$ ]] || { echo "usage: shared_cwd_test.sh BUILD_DIR [ROUND], ROUND 1, 2 or 3, not $2" >&2; exit 2; }
  rounds=("$2")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/make_demo_data "$work"/demo >/dev/null

# Keys at their times (ms), tapped: a new game, then in level 1 every 3 s F5 opens the
# passport's save slots and Enter saves in the first, as a player saving often would. The
# passport takes Enter from about 1.5 s after F5, and every F5 of this rhythm saves, so that
# the writers meet as often as they can in a short run.
source "$(dirname "$0")"/common.sh
limit=100000
{
  keys 10000 Enter 12000 Enter
  for ((t = 25000; t < limit - 2000; t += 3000)); do keys "$t" F5 $((t + 1600)) Enter; done
} >"$work"/saves.txt

run() {
  exec env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_CAPTURE -u KREL_CAPTURE_FRAMES -u KREL_WAV \
    KREL_HOST=headless KREL_DRIVE_D="$work"/demo/disc KREL_CD="$work"/demo/cd \
    KREL_CWD="$work"/cwd KREL_INPUT="$work"/saves.txt KREL_RUN_LIMIT_MS=$limit \
    timeout 600 "$build/$1"
}

# A few rounds: the writers meet only where their saves fall at the same moment, which they do
# most while they keep pace, from their start. Three meet far more often than two, on two
# cores as on many, for the same seconds of game time.
for round in "${rounds[@]}"; do
  rm -rf "$work"/cwd
  cp -r "$work"/demo/cwd "$work"/cwd
  writers=()
  for writer in 1 2 3; do
    (run krel >"$work"/out$writer 2>"$work"/err$writer) &
    writers+=($!)
  done
  for ((writer = 1; writer <= ${#writers[@]}; writer++)); do
    status=0
    wait "${writers[writer - 1]}" || status=$?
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
echo "shared current directory: three writers saved side by side, and nothing failed"
