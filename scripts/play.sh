#!/usr/bin/env bash
# Installs what is needed, builds the game and the demo-data builder, writes the bundled
# demo data into the build tree and runs the game on it: in a window when there is a
# display, headless otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh normal make_demo_data krel
build/make_demo_data build/demo-data
export KREL_DRIVE_D=${KREL_DRIVE_D:-$PWD/build/demo-data/disc}
export KREL_CWD=${KREL_CWD:-$PWD/build/demo-data/cwd}
export KREL_CD=${KREL_CD:-$PWD/build/demo-data/cd}
exec build/krel "$@"
