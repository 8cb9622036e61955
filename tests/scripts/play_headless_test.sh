#!/usr/bin/env bash
# The play command where there is no display: it says it runs headless, plays its bounded
# run (title, demo, a new game) and ends with 0, leaving pictures, a contact sheet when
# ImageMagick is there, and the sound under the build tree. The sheet is an extra: a montage
# that cannot draw labels (no fonts) or that fails outright changes neither.
# Usage: play_headless_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: play_headless_test.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
log=$(mktemp)
fake=$(mktemp -d)
trap 'rm -rf "$log" "$fake"' EXIT
fail() { cat "$log" >&2; echo "$*" >&2; exit 1; }
# The play command as a user without a display starts it, with the settings given.
play() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_HOST -u KREL_INPUT -u KREL_CWD -u KREL_CAPTURE \
    -u KREL_CAPTURE_FRAMES -u KREL_WAV -u KREL_RUN_LIMIT_MS "$@" \
    timeout 600 bash "$here"/scripts/run-demo.sh "$build" >"$log" 2>&1
}
play || fail "the headless run ended with $?"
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

# A montage first on the path that fails as ImageMagick without fonts does (on labels) or
# on anything: short runs, each of which still names its pictures and ends with 0.
cat >"$fake"/montage <<'MONTAGE'
#!/usr/bin/env bash
if [[ $FAKE_MONTAGE == fails || " $* " == *" -label "* ]]; then
  echo "montage: unable to read font \`helvetica'" >&2
  exit 1
fi
echo sheet >"${!#}"
MONTAGE
chmod +x "$fake"/montage
for kind in labels fails; do
  play PATH="$fake:$PATH" FAKE_MONTAGE=$kind KREL_RUN_LIMIT_MS=2000 ||
    fail "with a montage that fails ($kind) the run ended with $?"
  grep -q "$out/captures" "$log" || fail "with a montage that fails ($kind) no pictures are named"
  [[ -s $out/captures/final.png ]] || fail "with a montage that fails ($kind) no final picture"
  if [[ $kind == labels ]]; then
    grep -q "Contact sheet without labels (montage: unable to read font" "$log" &&
      [[ -s $out/sheet.png ]] || fail "no sheet without labels"
  else
    (($(grep -c "contact sheet\|Contact sheet" "$log") == 1)) &&
      grep -q "No contact sheet: montage failed (montage: unable to read font" "$log" &&
      [[ ! -e $out/sheet.png ]] || fail "the failed sheet is not said in one line"
  fi
done
echo "a montage without fonts gives a sheet without labels; one that fails, one line"
