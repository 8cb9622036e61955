#!/usr/bin/env bash
# scripts/run-demo.sh BUILD_DIR [krel arguments]: writes the bundled demo data into the build
# tree and runs BUILD_DIR/krel on it. With a display the game opens its window. Without one it
# plays a bounded headless run (the title, the demo, then a new game from a scripted input),
# writes its pictures, a contact sheet of them and the sound into BUILD_DIR/play-headless,
# and says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: scripts/run-demo.sh BUILD_DIR [krel arguments]}" && pwd)
shift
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

# A current directory of its own, so no saved game of a played session changes the run.
out=$build/play-headless
rm -rf "$out"
mkdir -p "$out"
if [[ -z ${KREL_CWD:-} ]]; then
  cp -r "$build"/demo-data/cwd "$out"/cwd
  export KREL_CWD=$out/cwd
fi
export KREL_HOST=headless
export KREL_INPUT=${KREL_INPUT:-$PWD/scripts/demo-input.txt}
export KREL_RUN_LIMIT_MS=${KREL_RUN_LIMIT_MS:-80000}
export KREL_CAPTURE=${KREL_CAPTURE:-$out/captures}
export KREL_CAPTURE_FRAMES=${KREL_CAPTURE_FRAMES:-every:60}
export KREL_WAV=${KREL_WAV:-$out/sound.wav}
mkdir -p "$KREL_CAPTURE"
echo "No display: running headless for $((KREL_RUN_LIMIT_MS / 1000)) s of game time (input: $KREL_INPUT)."
"$build"/krel "$@"
if command -v montage >/dev/null; then
  # The sheet is an extra: when montage cannot make it, the script has said so in one line.
  scripts/contact-sheet.sh "$KREL_CAPTURE" "$out/sheet.png" || true
else
  echo "No contact sheet: ImageMagick's montage is not installed (apt-get install imagemagick)."
fi
echo "Pictures: $KREL_CAPTURE"
echo "Sound: $KREL_WAV"
