#!/usr/bin/env bash
# scripts/run-demo.sh BUILD_DIR [krel arguments]: writes the bundled demo data into the build
# tree and runs BUILD_DIR/krel on it. With a display the game opens its window. Without one it
# plays a bounded headless run (the title, the demo, then a new game from a scripted input),
# writes its pictures, a contact sheet of them and the sound into BUILD_DIR/play-headless,
# and says where they are. A run that does not end well, or that a signal cuts short, leaves
# the earlier run's output there.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: scripts/run-demo.sh BUILD_DIR [krel arguments]}" && pwd)
shift
source scripts/demo-settings.sh
source scripts/build-folder.sh
check_demo_settings "$build"
use_build_folder "$build"
"$build"/make_demo_data "$build"/demo-data
export KREL_DRIVE_D=${KREL_DRIVE_D:-$build/demo-data/disc}
export KREL_CD=${KREL_CD:-$build/demo-data/cd}

host=${KREL_HOST:-}
if [[ -z $host ]]; then
  if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then host=window; else host=headless; fi
fi
if [[ $host != headless ]]; then
  export KREL_CWD=${KREL_CWD:-$build/demo-data/cwd}
  exec "$build"/krel "$@"
fi

# The run writes into a folder of its own, which takes the earlier run's place only when the
# program has ended well: one the program refuses, or that fails, leaves the earlier run's
# pictures and sound as they were. Its current directory is its own too, so no saved game of
# a played session changes the run.
out=$build/play-headless
run=$build/play-headless.new
rm -rf "$run"
mkdir -p "$run"
if [[ -z ${KREL_CWD:-} ]]; then
  cp -r "$build"/demo-data/cwd "$run"/cwd
  export KREL_CWD=$run/cwd
fi
export KREL_HOST=headless
export KREL_INPUT=${KREL_INPUT:-$PWD/scripts/demo-input.txt}
export KREL_RUN_LIMIT_MS=${KREL_RUN_LIMIT_MS:-80000}
# Where the pictures and the sound are once the run has taken the earlier one's place.
pictures=${KREL_CAPTURE:-$out/captures}
sound=${KREL_WAV:-$out/sound.wav}
export KREL_CAPTURE=${KREL_CAPTURE:-$run/captures}
export KREL_CAPTURE_FRAMES=${KREL_CAPTURE_FRAMES:-every:60}
export KREL_WAV=${KREL_WAV:-$run/sound.wav}
echo "No display: running headless for $((10#$KREL_RUN_LIMIT_MS / 1000)) s of game time (input: $KREL_INPUT)."
# A signal to the program, Ctrl-C to the group too, ends it with 128 + the signal; one sent
# to this script alone is noted here and passed on. The program runs in the background so
# that such a signal ends the wait; env gives it back the Ctrl-C and Ctrl-\ that bash takes
# from a background program, and <&0 its input.
interrupted=
trap 'interrupted=INT' INT
trap 'interrupted=TERM' TERM
trap 'interrupted=HUP' HUP
env --default-signal=INT,QUIT "$build"/krel "$@" <&0 &
krel=$!
status=0
# 2>/dev/null here and below: bash would say a program ended by a signal in a raw line of its
# own; this script says it in its own words.
wait "$krel" 2>/dev/null || status=$?
# A signal ends the wait, not the program: it is passed on, and the program's end waited for.
while [[ -n $interrupted ]] && kill -0 "$krel" 2>/dev/null; do
  kill -s TERM "$krel" 2>/dev/null || true
  wait "$krel" 2>/dev/null || true
done
trap - INT TERM HUP
kept="the earlier run's output in $out is kept"
part="$kept; this run's pictures so far are in $KREL_CAPTURE and its sound in $KREL_WAV."
if [[ -n $interrupted ]]; then
  # A hung-up terminal takes no message; the end by the signal is what counts.
  echo "Interrupted: $part" >&2 || true
  # Ended by the signal itself, so that a calling shell stops as well.
  kill -s "$interrupted" "$$"
  exit $((128 + $(kill -l "$interrupted")))
fi
# A signal sent to the program alone ends it with 128 + the signal, as does one that kills it
# outright: a part-run either way.
if ((status > 128)) && signal=$(kill -l "$status" 2>/dev/null); then
  echo "The run was cut short by SIG$signal: $part" >&2
  exit "$status"
fi
if ((status != 0)); then
  echo "The run ended with $status: $kept; this run's pictures are in $KREL_CAPTURE and its" \
    "sound in $KREL_WAV." >&2
  exit "$status"
fi
rm -rf "$out"
mv "$run" "$out"
# Where the run is, said before the sheet, which is an extra and may take its time.
echo "Pictures: $pictures"
echo "Sound: $sound"
if command -v montage >/dev/null; then
  # When montage cannot make the sheet, or does not finish in time, the script has said so in
  # one line.
  scripts/contact-sheet.sh "$pictures" "$out/sheet.png" || true
else
  echo "No contact sheet: ImageMagick's montage is not installed (apt-get install imagemagick)."
fi
