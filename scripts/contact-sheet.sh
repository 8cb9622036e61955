#!/usr/bin/env bash
# scripts/contact-sheet.sh DIR OUT.png: the PNG captures of DIR (frame_*.png in order, then
# the rest) on one labelled sheet of at most 48 tiles, so a headless run can be judged at a
# glance. Needs ImageMagick's montage; one that cannot draw the labels makes the sheet without
# them. montage has SHEET_SECONDS (default 60) to make it: on a machine short of memory it can
# wait for ever, and the sheet is never worth a command that does not end.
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
limit=${SHEET_SECONDS:-60}
[[ $limit =~ ^[1-9][0-9]{0,5}$ ]] || { echo "contact-sheet: SHEET_SECONDS must be a number of seconds, not \"$limit\"" >&2; exit 1; }
# What montage complains of on its error output is kept, to be named when it fails. timeout
# runs montage in a process group of its own, so as to end all of it, and kills it when it
# does not end on being asked; the terminal's Ctrl-C no longer reaches that group, so a
# signal to this script is passed on to it.
errors=$(mktemp)
maker=
trap 'rm -f "$errors"' EXIT
for signal in INT TERM HUP; do
  trap "[[ -z \$maker ]] || kill -s TERM \$maker 2>/dev/null; rm -f \"\$out\" \"\$errors\"; trap - $signal; kill -s $signal \$\$" "$signal"
done
sheet() {
  timeout -k 5 "$limit" montage "$@" -geometry 320x240+2+2 -tile 6x "${pick[@]}" "$out" \
    >/dev/null 2>"$errors" &
  maker=$!
  local status=0
  wait "$maker" || status=$?
  maker=
  return "$status"
}
# Nothing half-made is left to look like a sheet.
give_up() { rm -f "$out"; echo "No contact sheet: $1" >&2; exit 1; }
count="${#pick[@]} of ${#files[@]} pictures"
status=0
sheet -label '%t' -pointsize 10 || status=$?
labels=$(head -n 1 "$errors")
if ((status == 0)); then
  echo "Contact sheet: $out ($count)"
  exit 0
fi
if ((status == 124 || status == 137)); then give_up "montage did not finish within $limit s"; fi
# An ImageMagick without fonts cannot draw the labels; the pictures alone still make a sheet.
status=0
sheet || status=$?
plain=$(head -n 1 "$errors")
if ((status == 124 || status == 137)); then give_up "montage did not finish within $limit s"; fi
((status == 0)) || give_up "montage failed ($plain)"
echo "Contact sheet without labels ($labels): $out ($count)"
