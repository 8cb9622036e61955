#!/usr/bin/env bash
# The play command's worker: worker.sh LISTENER NOTES TELL NAME WORK [ARGUMENTS...]: does the
# work of scripts/WORK (play-work.sh, demo-work.sh) for the listener LISTENER
# (scripts/listen.sh), hearing of signals through the pipe NOTES and telling it its lines
# through TELL, in the checkout's folder, with SIGINT, SIGQUIT, SIGTERM and SIGHUP ignored
# (scripts/steps.sh). NAME is the command's, for its lines.
set -euo pipefail
step_listener=$1 step_notes=$2 step_tell=$3 step_name=$4
step_work=$5
shift 5
source scripts/steps.sh
step_started
source scripts/"$step_work" "$@"
