#!/usr/bin/env bash
# A program started without the game's data (KREL_DRIVE_D not set, empty, naming no folder,
# a folder without it, or one with a folder in its place): the game's own message on the
# standard output, the folder looked in, the setting that names it and what was found there on
# the error output, and exit code 1.
# Usage: missing_data_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: missing_data_test.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work"/empty "$work"/cwd
mkdir -p "$work"/folder/data/title.kvd
cd "$work"/cwd
unset=", but KREL_DRIVE_D, drive D's folder, is not set"
# program, KREL_DRIVE_D ("-" for not set), what the error output says
while IFS='|' read -r program drive said; do
  status=0
  if [[ $drive == - ]]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_DRIVE_D KREL_HOST=headless KREL_RUN_LIMIT_MS=5000 \
      "$build/$program" >"$work"/out 2>"$work"/err || status=$?
  else
    env -u DISPLAY -u WAYLAND_DISPLAY KREL_DRIVE_D="$drive" KREL_HOST=headless \
      KREL_RUN_LIMIT_MS=5000 "$build/$program" >"$work"/out 2>"$work"/err || status=$?
  fi
  case="$program with KREL_DRIVE_D '$drive'"
  [[ $status -eq 1 ]] || { echo "$case ended with $status" >&2; exit 1; }
  grep -qx "ERROR: Please insert the KrelZandor CD" "$work"/out ||
    { cat "$work"/out >&2; echo "$case: not the game's own message" >&2; exit 1; }
  grep -qF "$said" "$work"/err ||
    { cat "$work"/err >&2; echo "$case: the error output does not say: $said" >&2; exit 1; }
done <<LIST
krel|-|$unset
krelpcx2|-|$unset
krelpcx1|-|$unset
krel||$unset
krel|$work/nowhere|in $work/nowhere (KREL_DRIVE_D), which is not a folder
krel|$work/empty|in $work/empty (KREL_DRIVE_D) and did not find it
krel|$work/folder|in $work/folder (KREL_DRIVE_D), but it does not open: Is a directory
LIST
echo "missing data: the game's message, the folder and its setting, exit code 1"
