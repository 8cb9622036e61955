#!/usr/bin/env bash
# scripts/contact-sheet.sh DIR OUT.png: the PNG captures of DIR (frame_*.png in order, then
# the rest) on one labelled sheet of at most 48 tiles, so a headless run can be judged at a
# glance. Needs ImageMagick's montage; one that cannot draw the labels makes the sheet without
# them.
set -euo pipefail
dir=${1:?usage: scripts/contact-sheet.sh DIR OUT.png}
out=${2:?usage: scripts/contact-sheet.sh DIR OUT.png}
shopt -s nullglob
files=("$dir"/frame_*.png)
for f in "$dir"/*.png; do
  case $f in */frame_*|"$out") ;; *) files+=("$f") ;; esac
done
((${#files[@]})) || { echo "contact-sheet: no PNG files in $dir" >&2; exit 1; }
every=$(((${#files[@]} + 47) / 48))
pick=()
for ((i = 0; i < ${#files[@]}; i += every)); do pick+=("${files[i]}"); done
# What montage complains of on its error output is kept, to be named when it fails.
sheet() { montage "$@" -geometry 320x240+2+2 -tile 6x "${pick[@]}" "$out" 2>&1 >/dev/null; }
count="${#pick[@]} of ${#files[@]} pictures"
if ! labels=$(sheet -label '%t' -pointsize 10); then
  # An ImageMagick without fonts cannot draw the labels; the pictures alone still make a sheet.
  if ! plain=$(sheet); then
    rm -f "$out"  # nothing half-made is left to look like a sheet
    echo "No contact sheet: montage failed (${plain%%$'\n'*})" >&2
    exit 1
  fi
  echo "Contact sheet without labels (${labels%%$'\n'*}): $out ($count)"
  exit 0
fi
echo "Contact sheet: $out ($count)"
