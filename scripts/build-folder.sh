#!/usr/bin/env bash
# Sourced by play.sh and run-demo.sh: the build folder a play command builds and runs in. It
# must take files, and it serves one play command at a time: a second one would delete the
# folder the first is writing its run into, or build under it. Usage: use_build_folder DIR
# (the folder is made when missing). A folder that cannot be written, or that another play
# command holds, is said in one line and the script stops with 1, before it builds, writes or
# deletes anything.
use_build_folder() {
  local dir=${1:?usage: use_build_folder DIR} why probe lock
  if ! why=$(mkdir -p -- "$dir" 2>&1) || ! probe=$(mktemp -p "$dir" .play-probe.XXXXXX 2>&1); then
    why=${why:-$probe}
    echo "$(basename "$0"): cannot write in the build folder $dir: ${why##*: }" >&2
    exit 1
  fi
  rm -f -- "$probe"
  # The lock is the kernel's, on an open file, so it goes with the last process that holds
  # it: a play command killed outright leaves nothing held, while the game it started keeps
  # the folder until it ends. play.sh hands it on to run-demo.sh as descriptor 9, which the
  # programs it starts inherit.
  lock=$dir/play.lock
  if ! [[ /dev/fd/9 -ef $lock ]]; then
    if ! why=$({ : >>"$lock"; } 2>&1); then
      echo "$(basename "$0"): cannot write $lock: ${why##*: }" >&2
      exit 1
    fi
    exec 9>>"$lock"
  fi
  if ! flock -n 9; then
    echo "$(basename "$0"): another play command (process $(cat "$lock" 2>/dev/null || echo "unknown"))" \
      "is using $dir; this one stops without building or changing anything there" >&2
    exit 1
  fi
  echo $$ >"$lock"
}
