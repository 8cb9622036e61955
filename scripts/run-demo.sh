#!/usr/bin/env bash
heard=(); trap 'heard+=(INT)' INT; trap 'heard+=(QUIT)' QUIT; trap 'heard+=(TERM)' TERM; trap 'heard+=(HUP)' HUP
# scripts/run-demo.sh BUILD_DIR [krel arguments]: writes the bundled demo data into the build
# tree and runs BUILD_DIR/krel on it (BUILD_DIR from the checkout's folder). With a display the
# game opens its window. Without one, or with one that cannot take the window, it plays a
# bounded headless run (the title, the demo, then a new game from a scripted input), writes its
# pictures, a contact sheet of them and the sound into BUILD_DIR/play-headless, and says where
# they are. A run that does not end well, or that a signal cuts short, leaves the earlier run's
# output there. Its first line notes a signal from the start; this process then only listens
# for signals (scripts/listen.sh) while scripts/demo-work.sh does the work. A signal at any
# moment ends the whole command in one line (scripts/steps.sh).
demo_dir=${BASH_SOURCE[0]%/*}
[[ $demo_dir != "${BASH_SOURCE[0]}" ]] || demo_dir=.
source "$demo_dir"/listen.sh demo-work.sh "${1:-.}" "$@"
