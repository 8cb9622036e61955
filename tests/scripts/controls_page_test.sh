#!/usr/bin/env bash
# The game as a player first starts it: on the title the controls page opens on its heading,
# left shows the user keys, and Jump is redefined to left Alt, which is kept as right Alt.
# Quitting from the passport writes "settings.dat" with the new key.
# Usage: controls_page_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: controls_page_test.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/make_demo_data "$work"/demo >/dev/null
cp -r "$work"/demo/cwd "$work"/cwd
# Left on the title ring turns from the passport to the controls; Enter opens the page.
# Left: user keys; down: Run; right: Jump; Enter: wait for a key; left Alt. Left, up: the
# heading; Enter closes the page. Right turns back to the passport, Enter opens it on
# "New Game", right turns to "Exit Game" and Enter quits.
{
  t=10000
  for key in Left Enter Left Down Right Enter Alt Left Up Enter Right Enter Right Enter; do
    echo "$t down $key"
    echo "$((t + 150)) up $key"
    t=$((t + 2000))
  done
} >"$work"/input.txt
status=0
env -u DISPLAY -u WAYLAND_DISPLAY KREL_HOST=headless KREL_DRIVE_D="$work"/demo/disc \
  KREL_CD="$work"/demo/cd KREL_CWD="$work"/cwd KREL_INPUT="$work"/input.txt \
  KREL_RUN_LIMIT_MS=60000 "$build"/krel || status=$?
[[ $status -eq 0 ]] || { echo "krel ended with $status" >&2; exit 1; }
[[ -f $work/cwd/settings.dat ]] || { echo "no settings.dat: the passport's quit was not reached" >&2; exit 1; }
# The user layout follows the two volume steps; Jump is its eighth key.
jump=$(od -An -tx1 -j18 -N2 "$work"/cwd/settings.dat | tr -d ' \n')
[[ $jump == b800 ]] || { echo "Jump is stored as $jump, not b800 (right Alt)" >&2; exit 1; }
echo "Jump redefined to right Alt"
