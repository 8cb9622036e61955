#!/usr/bin/env bash
# Sourced by play.sh and run-demo.sh: the settings the demo run itself reads, checked before
# anything is built, written or replaced, so that a run that cannot start costs nothing. A bad
# one is named as the program names it, and the script stops with 1; the program checks the
# rest itself.
check_demo_settings() {
  local limit=${KREL_RUN_LIMIT_MS:-} input=${KREL_INPUT:-}
  # The program's own bound: the limit must still fit 64 bits in microseconds. The digits are
  # read as decimal (10#), leading zeros and all, as the program reads them.
  if [[ -n $limit ]] &&
    ! { [[ $limit =~ ^0*([0-9]{1,14})$ ]] && ((10#${BASH_REMATCH[1]} <= 18446744073709)); }; then
    echo "krel: KREL_RUN_LIMIT_MS must be a number of milliseconds, not \"$limit\"" >&2
    exit 1
  fi
  if [[ -n $input && -d $input ]]; then
    echo "krel: KREL_INPUT: $input is a folder, not an input script" >&2
    exit 1
  fi
  if [[ -n $input && ! -r $input ]]; then
    local why="Permission denied"
    [[ -e $input ]] || why="No such file or directory"
    echo "krel: KREL_INPUT: cannot read $input: $why" >&2
    exit 1
  fi
}
