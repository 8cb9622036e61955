#!/usr/bin/env bash
# The play command where there is no display: it says it runs headless, plays its bounded
# run (title, demo, a new game) and ends with 0, leaving pictures, a contact sheet when
# ImageMagick is there, and the sound under the build tree.
# Usage: play_headless_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: play_headless_test.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
fail() { cat "$log" >&2; echo "$*" >&2; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_HOST -u KREL_INPUT -u KREL_CWD -u KREL_CAPTURE \
  -u KREL_CAPTURE_FRAMES -u KREL_WAV -u KREL_RUN_LIMIT_MS \
  timeout 600 bash "$here"/scripts/run-demo.sh "$build" >"$log" 2>&1 || fail "the headless run ended with $?"
out=$build/play-headless
grep -q "running headless" "$log" || fail "no word that the run is headless"
grep -q "$out/captures" "$log" || fail "the pictures' folder is not named"
# Every two seconds of an 80-second run, and the last picture.
pictures=$(find "$out"/captures -name 'frame_*.png' | wc -l)
((pictures >= 35)) || fail "only $pictures pictures"
[[ -s $out/captures/final.png ]] || fail "no final picture"
[[ $(head -c 4 "$out"/sound.wav) == RIFF ]] || fail "no sound file"
# 80 s of 22050 Hz 16-bit stereo.
(($(stat -c %s "$out"/sound.wav) > 80 * 22050 * 4)) || fail "the sound file is short"
if command -v montage >/dev/null; then
  [[ -s $out/sheet.png ]] || fail "no contact sheet"
else
  grep -q "No contact sheet" "$log" || fail "no word that the contact sheet was skipped"
fi
echo "headless run: $pictures pictures, sound and sheet in $out"
