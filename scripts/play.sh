#!/usr/bin/env bash
# Installs what is needed, builds the game and the demo-data builder, and runs the game on the
# bundled demo data: in a window when there is a display, headless otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh normal make_demo_data krel
exec scripts/run-demo.sh build "$@"
