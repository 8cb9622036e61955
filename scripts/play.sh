#!/usr/bin/env bash
# Installs what is needed, builds the game and the demo-data builder, and runs the game on the
# bundled demo data: in a window when there is a display, headless otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
# A setting the run cannot start with is named now, not after the build.
source scripts/demo-settings.sh
check_demo_settings "$PWD"/build
scripts/install-deps.sh
# One line for the build; its own output goes to a log that is named if it fails.
mkdir -p build
log=$PWD/build/play-build.log
echo "Building the game and the demo data (normal configuration; log: $log)..."
start=$SECONDS
if ! scripts/build.sh normal make_demo_data krel >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "The build failed; its whole output is in $log" >&2
  exit 1
fi
echo "Built in $((SECONDS - start)) s."
exec scripts/run-demo.sh build "$@"
