#!/usr/bin/env bash
# The play command where there is no display: it says it runs headless, plays its bounded
# run (title, demo, a new game) and ends with 0, leaving pictures, a contact sheet when
# ImageMagick is there, and the sound under the build tree. The sheet is an extra: a montage
# that cannot draw labels (no fonts) or that fails outright changes neither. A run that cannot
# start names the setting at fault and leaves the earlier run's output as it was; so does a run
# whose sound could not all be written, and one a signal cuts short. Pictures, sound or a
# current folder aimed into the folders the run replaces cannot start.
# Usage: play_headless_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: play_headless_test.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
log=$(mktemp)
err=$(mktemp)
fake=$(mktemp -d)
group=
# A run left behind by a failed check is ended with the test.
trap 'rm -rf "$log" "$err" "$fake"; [[ -z $group ]] || kill -KILL -- -"$group" 2>/dev/null' EXIT
fail() { cat "$log" "$err" >&2; echo "$*" >&2; exit 1; }
# The play command as a user without a display starts it, with the settings given.
clean=(env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_HOST -u KREL_INPUT -u KREL_CWD -u KREL_CAPTURE
  -u KREL_CAPTURE_FRAMES -u KREL_WAV -u KREL_RUN_LIMIT_MS)
start() { "${clean[@]}" "$@" timeout 600 bash "$here"/scripts/run-demo.sh "$build"; }
play() { start "$@" >"$log" 2>&1; }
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

# Runs that cannot start, after the good runs above: each ends with 1, its error output begins
# with the setting at fault as the program itself names it, in printable text (a binary input
# script's bytes are escaped), and the earlier run's output stays.
# Those the script checks itself stop before anything is written, with nothing on the output;
# the largest limit the program takes passes, so the missing script after it is what stops.
# The last rows aim into the folders the run replaces: into each, the folder itself from the
# repo root through a ./, and through a link.
# Columns: the setting named, who refuses it (script or program), the settings given.
marker=$out/earlier-run.txt
run=$build/play-headless.new
within=$(realpath --relative-to="$here" "$build")/./play-headless.new
ln -s "$run" "$fake"/link
missing=$fake/my-input.txt
binary=$fake/binary-input
printf '\x7fELF\x02\x01\x01\x00\x1b[2J\n' >"$binary"
while read -r named by settings; do
  echo "an earlier run" >"$marker"
  read -ra given <<<"$settings"
  status=0
  start "${given[@]}" >"$log" 2>"$err" || status=$?
  ((status == 1)) || fail "with $settings the run ended with $status, not 1"
  head -n 1 "$err" | grep -q "^krel: $named" || fail "with $settings $named is not named first"
  ! LC_ALL=C grep -q $'[^\t -~]' "$err" || fail "with $settings the error output holds control bytes"
  [[ $by == program || ! -s $log ]] || fail "with $settings the run went on before stopping"
  [[ -f $marker && -s $out/captures/final.png ]] ||
    fail "with $settings the earlier run's output is gone"
done <<CASES
KREL_RUN_LIMIT_MS   script  KREL_RUN_LIMIT_MS=abc
KREL_RUN_LIMIT_MS   script  KREL_RUN_LIMIT_MS=-5
KREL_RUN_LIMIT_MS   script  KREL_RUN_LIMIT_MS=18446744073710
KREL_INPUT          script  KREL_RUN_LIMIT_MS=18446744073709 KREL_INPUT=$missing
KREL_INPUT          script  KREL_INPUT=$missing
KREL_INPUT          script  KREL_INPUT=$fake
KREL_CAPTURE_FRAMES program KREL_CAPTURE_FRAMES=every:0
KREL_INPUT          program KREL_INPUT=$binary
KREL_CAPTURE        script  KREL_CAPTURE=$out/captures
KREL_WAV            script  KREL_WAV=$out/sound.wav
KREL_CWD            script  KREL_CWD=$out
KREL_CAPTURE        script  KREL_CAPTURE=$within
KREL_WAV            script  KREL_WAV=$run/sound.wav
KREL_CWD            script  KREL_CWD=$fake/link/cwd
CASES
echo "a run that cannot start names its setting and keeps the earlier run's output"

# A signal cuts the run short: Ctrl-C or a hang-up reaches the whole process group, the program
# too, which quits as from its own quit and ends with 0; a SIGTERM may reach the script alone.
# The part-run must not take the earlier run's place: the command ends as the signal stopped
# it and names where the part-run's pictures and sound are. Each run starts in a session of its
# own with every signal at its default, as from a terminal, with a limit it cannot reach, and
# is signalled once it has written a few pictures.
# Columns: the signal, sent to the process group or the script, the exit code, the pictures'
# folder and the sound file.
pictures() { (($(find "$1" -name 'frame_*.png' 2>/dev/null | wc -l) >= 3)); }
ended() { ! kill -0 "$1" 2>/dev/null; }
within_a_minute() { local i; for ((i = 0; i < 600; i++)); do "$@" && return; sleep 0.1; done; false; }
while read -r signal to code pictures sound; do
  echo "an earlier run" >"$marker"
  earlier=$(ls "$out"/captures)
  rm -rf "$run" "$pictures" "$sound"  # pictures of an earlier part-run would not count
  given=(KREL_RUN_LIMIT_MS=18446744073709)
  [[ $pictures == "$run"/* ]] || given+=(KREL_CAPTURE="$pictures")
  [[ $sound == "$run"/* ]] || given+=(KREL_WAV="$sound")
  "${clean[@]}" --default-signal "${given[@]}" setsid bash "$here"/scripts/run-demo.sh "$build" \
    >"$log" 2>"$err" &
  group=$!
  within_a_minute pictures "$pictures" || fail "with $signal to the $to the run wrote no pictures"
  if [[ $to == group ]]; then kill -s "$signal" -- -"$group"; else kill -s "$signal" "$group"; fi
  # 2>/dev/null: this shell would report the end by a signal on its error output.
  within_a_minute ended "$group" 2>/dev/null || fail "with $signal to the $to the run did not end"
  status=0
  wait "$group" 2>/dev/null || status=$?
  ((status == code)) || fail "with $signal to the $to the command ended with $status, not $code"
  grep -qF "in $out is kept; this run's pictures so far are in $pictures and its sound in $sound." \
    "$err" || fail "with $signal to the $to the part-run's pictures and sound are not named"
  pictures "$pictures" && [[ -s $sound ]] ||
    fail "with $signal to the $to the part-run's pictures and sound are not where they are named"
  [[ -f $marker && $(ls "$out"/captures) == "$earlier" ]] ||
    fail "with $signal to the $to the earlier run's output is gone"
  group=
done <<SIGNALS
INT   group   130  $run/captures          $run/sound.wav
TERM  script  143  $fake/part-pictures    $fake/part-sound.wav
HUP   group   129  $run/captures          $run/sound.wav
SIGNALS
echo "a run a signal cuts short ends as the signal stopped it and keeps the earlier run's output"

# A disk that fills under the sound (at 5 MB, past the largest file of the demo data, short of
# the run's 7 MB of sound): the run goes to its end, says where the sound stops, ends with 3
# and keeps the earlier run's output. Its output goes through pipes, which the limit does not
# reach. SIGXFSZ is at its default, as a user's shell leaves it: the program answers a full
# disk itself (env sets it, as bash cannot reset a signal ignored when it started).
full_disk_run() {
  ulimit -f 5000
  start --default-signal=XFSZ KREL_WAV="$fake"/sound.wav
}
echo "an earlier run" >"$marker"
status=0
(full_disk_run 2>&1 >&3 | cat >"$err") 3>&1 | cat >"$log" || status=$?
((status == 3)) || fail "with the sound on a disk that fills the run ended with $status, not 3"
grep -q "^krel: cannot write $fake/sound.wav: File too large; the sound in it stops after" "$err" ||
  fail "the sound that could not be written is not said"
grep -qF "this run's pictures are in $run/captures and its sound in $fake/sound.wav." "$err" ||
  fail "with the sound elsewhere the failed run does not name where its pictures and sound are"
[[ -f $marker && -s $out/captures/final.png ]] ||
  fail "with the sound on a disk that fills the earlier run's output is gone"
echo "a run whose sound could not be written ends with 3 and keeps the earlier run's output"
