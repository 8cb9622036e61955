#!/usr/bin/env bash
# Sourced by the play command's worker: the settings the demo run itself reads, checked before
# anything is built, written or replaced, so that a run that cannot start costs nothing. A bad
# one is named as the program names it, and the script stops with 1; the program checks the
# rest itself. Usage: check_demo_settings BUILD_DIR (needs scripts/steps.sh)
check_demo_settings() {
  local build=${1:?usage: check_demo_settings BUILD_DIR}
  local limit=${KREL_RUN_LIMIT_MS:-} input=${KREL_INPUT:-} name path folder
  # The program's own bound: the limit must still fit 64 bits in microseconds. The digits are
  # read as decimal (10#), leading zeros and all, as the program reads them.
  if [[ -n $limit ]] &&
    ! { [[ $limit =~ ^0*([0-9]{1,14})$ ]] && ((10#${BASH_REMATCH[1]} <= 18446744073709)); }; then
    err "krel: KREL_RUN_LIMIT_MS must be a number of milliseconds, not \"$limit\""
    exit 1
  fi
  if [[ -n $input && -d $input ]]; then
    err "krel: KREL_INPUT: $input is a folder, not an input script"
    exit 1
  fi
  if [[ -n $input && ! -r $input ]]; then
    local why="Permission denied"
    [[ -e $input ]] || why="No such file or directory"
    err "krel: KREL_INPUT: cannot read $input: $why"
    exit 1
  fi
  # The headless run empties play-headless.new as it starts and, when it ends well, puts it in
  # play-headless's place by way of play-headless.next and play-headless.old: pictures, sound
  # or saves in any of them would go with them. The paths are compared resolved (a relative
  # one from the repo root, where the program runs), so that neither a link nor a ./ hides one.
  for name in KREL_CAPTURE KREL_WAV KREL_CWD; do
    if [[ -n ${!name:-} ]]; then
      path=$(realpath -m -- "${!name}")
      for folder in "$build"/play-headless{,.new,.next,.old}; do
        if [[ $path/ == "$(realpath -m -- "$folder")"/* ]]; then
          err "krel: $name: ${!name} is inside $folder, which each headless run replaces; choose a place outside it"
          exit 1
        fi
      done
    fi
  done
}
