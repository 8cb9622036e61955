#!/usr/bin/env bash
# scripts/contact-sheet.sh DIR OUT.png: the PNG captures of DIR (frame_*.png in order, then
# the rest) on one labelled sheet of at most 48 tiles, so a headless run can be judged at a
# glance. Needs ImageMagick's montage.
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
montage -label '%t' -pointsize 10 -geometry 320x240+2+2 -tile 6x "${pick[@]}" "$out"
echo "Contact sheet: $out (${#pick[@]} of ${#files[@]} pictures)"
