#!/usr/bin/env bash
# The play command's worker: worker.sh LISTENER NOTES TELL NAME HEARD WORK [ARGUMENTS...]: does
# the work of scripts/WORK (play-work.sh, demo-work.sh) for the listener LISTENER
# (scripts/listen.sh), hearing of signals through the pipe NOTES and telling it its lines
# through TELL, in the checkout's folder, with SIGINT, SIGQUIT, SIGTERM and SIGHUP ignored
# (scripts/steps.sh). NAME is the command's, for its lines. Without a listener (all three
# empty) it is the command's own process, for want of descriptors, with those signals at their
# defaults: it says its lines itself, starts from the signal HEARD that reached the command
# before (INT, QUIT, TERM, HUP or empty) and runs no step.
set -euo pipefail
step_listener=$1 step_notes=$2 step_tell=$3 step_name=$4
step_work=$6
heard_before=$5
shift 6
source scripts/steps.sh
[[ -z $heard_before ]] || note "sig $heard_before"
step_started
source scripts/"$step_work" "$@"
