#!/usr/bin/env bash
# Installs what is needed, builds the game and the demo-data builder, and runs the game on the
# bundled demo data: in a window when there is a display, headless otherwise. A signal ends
# the whole command in any of its steps (scripts/steps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
# A setting the run cannot start with, a build folder that cannot be written or one another
# play command is using is named now, before anything is built, written or deleted.
source scripts/demo-settings.sh
source scripts/build-folder.sh
check_demo_settings "$PWD"/build
use_build_folder "$PWD"/build
kept=$(earlier_run_kept "$PWD"/build/play-headless)
step_cut "the start" "$kept"
# In the foreground: sudo may ask for a password on the terminal, and an installation is let
# finish rather than cut halfway; a signal ends the command once it has.
scripts/install-deps.sh
step_cut "the installation of packages" "$kept"
# One line for the build; its own output goes to a log that is named if it fails.
log=$PWD/build/play-build.log
if ! why=$({ : >"$log"; } 2>&1); then
  echo "play.sh: cannot write the build's log $log: ${why##*: }" >&2
  exit 1
fi
echo "Building the game and the demo data (normal configuration; log: $log)..."
start=$SECONDS
run_step scripts/build.sh normal make_demo_data krel >"$log" 2>&1
step_cut "the build" "$kept"
if ((step_status != 0)); then
  tail -n 30 "$log" >&2
  echo "The build failed; its whole output is in $log" >&2
  exit 1
fi
echo "Built in $((SECONDS - start)) s."
# A signal noted since the build ended would go with the exec.
step_cut "the build" "$kept"
exec scripts/run-demo.sh build "$@"
