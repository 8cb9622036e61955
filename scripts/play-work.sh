#!/usr/bin/env bash
# The play command's work, sourced by its worker (scripts/worker.sh) while scripts/play.sh
# listens for signals: installs what is needed, builds the game, the demo-data builder and the
# contact sheet's program, and runs the game on the bundled demo data (scripts/demo-work.sh,
# with the krel arguments given).
# A setting the run cannot start with, a build folder that cannot be written or one another
# play command is using is named now, before anything is built, written or deleted.
source scripts/demo-settings.sh
source scripts/build-folder.sh
run_kept "$PWD"/build/play-headless
step_cut "the start" "$kept"
check_demo_settings "$PWD"/build
use_build_folder "$PWD"/build
run_kept "$PWD"/build/play-headless
step_cut "the start" "$kept"
# The check of the packages the build needs, and their installation, run in the foreground:
# sudo may ask for a password on the terminal, and an installation is let finish rather than
# cut halfway (it ignores the signals, as the worker does); a signal ends the command once it
# has.
source scripts/install-deps.sh
step_status=0
step_at "the package check" "$kept"
missing_packages "${deps_packages[@]}" || step_status=$?
# A check ended by a signal from the terminal: the listener's note of it is on its way.
step_heard
step_cut "the package check" "$kept"
if ((${#missing[@]})); then
  # A worker killed outright meanwhile leaves the installation to finish, as a signal does.
  step_at "the installation of packages" \
    "$kept; the installation is let finish, and the build folder is free once it has"
  install_packages || step_status=$?
  # A signal that came since the check: nothing was installed.
  [[ -n $install_ran ]] || step_cut "the package check" "$kept"
  step_cut "the installation of packages" "$kept"
  if ((step_status != 0)); then
    # The installer has said why in its own words; what the command does about it, in one line.
    if [[ -n $install_ran ]]; then
      err "The installation of packages failed with exit code $step_status; nothing was built: $kept"
    fi
    step_exit "$step_status"
  fi
fi
# One line for the build; its own output goes to a log that is named if it fails.
log=$PWD/build/play-build.log
if ! why=$({ : >"$log"; } 2>&1); then
  err "$step_name: cannot write the build's log $log: ${why##*: }"
  exit 1
fi
say "Building the game and the demo data (normal configuration; log: $log)..."
# The build's time leaves out a stop (Ctrl-Z) as long as it lasted.
start=$((${EPOCHREALTIME//[!0-9]/} + step_stopped_us))
step_at "the build" "$kept"
run_step scripts/build.sh normal make_demo_data krel contact_sheet >"$log" 2>&1
step_cut "the build" "$kept"
if ((step_status != 0)); then
  tail -n 30 "$log" >&2
  err "The build failed; its whole output is in $log"
  exit 1
fi
say "Built in $(((${EPOCHREALTIME//[!0-9]/} - start - step_stopped_us + 500000) / 1000000)) s."
# The run goes on in this same process; what comes before its first step is no longer the
# command's start.
step_start="the start of the demo run"
source scripts/demo-work.sh "$PWD"/build "$@"
