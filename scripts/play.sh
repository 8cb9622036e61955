#!/usr/bin/env bash
heard=(); trap 'heard+=(INT)' INT; trap 'heard+=(QUIT)' QUIT; trap 'heard+=(TERM)' TERM; trap 'heard+=(HUP)' HUP
# The play command: installs what is needed, builds the game and the tools that write its demo
# data and contact sheet, and runs it on that data: in a window with a display, else headless.
# Its first line notes a signal from the start; this process then only listens for signals
# (scripts/listen.sh) while scripts/play-work.sh does the work. A signal at any moment ends the
# whole command in one line (scripts/steps.sh).
play_dir=${BASH_SOURCE[0]%/*}
[[ $play_dir != "${BASH_SOURCE[0]}" ]] || play_dir=.
source "$play_dir"/listen.sh play-work.sh build "$@"
