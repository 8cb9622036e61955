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
# signal to this script is passed on to it (bash, which cannot end by SIGQUIT, exits with its
# code). The time limit is this script's own, counted only while it runs: a play command
# stopped with Ctrl-Z stops it with montage, and the stop is not montage's time. The
# complaints are kept beside the sheet, not in TMPDIR, which may not be there.
if ! errors=$(mktemp "$out.XXXXXX" 2>&1); then
  echo "No contact sheet: cannot write in $(dirname -- "$out"): ${errors##*: }" >&2
  exit 1
fi
maker=
trap 'rm -f "$errors"' EXIT
for signal in INT QUIT TERM HUP; do
  trap "[[ -z \$maker ]] || kill -s TERM \$maker 2>/dev/null; rm -f \"\$out\" \"\$errors\"; trap - $signal; kill -s $signal \$\$; exit $((128 + $(kill -l $signal)))" "$signal"
done
# A SIGCONT says the script was stopped: the wait it cut into is not counted.
continued=
trap 'continued=1' CONT
# A pipe nobody writes to, to wait on: `read -t` waits without a process that a stop could
# hold, and a signal's trap runs as it comes. Where no descriptor is left for it, sleep waits.
{ exec {sleeper}<> <(:); } 2>/dev/null || sleeper=
sheet() {
  local status=0 spent=0 before gap
  out_of_time=
  # timeout with no time limit of its own: it ends montage's group when this script asks.
  timeout -k 5 0 montage "$@" -geometry 320x240+2+2 -tile 6x "${pick[@]}" "$out" \
    >/dev/null 2>"$errors" &
  maker=$!
  while kill -0 "$maker" 2>/dev/null; do
    before=${EPOCHREALTIME//[!0-9]/}
    if [[ -n $sleeper ]]; then read -r -t 0.1 -u "$sleeper" || true; else sleep 0.1; fi
    gap=$((${EPOCHREALTIME//[!0-9]/} - before))
    # A wait that a stop cut into is not counted; one the script was kept from for longer
    # (a stop whose SIGCONT came between two looks, a machine too busy to run it) counts for
    # a second at most.
    if [[ -n $continued ]]; then
      continued=
    else
      spent=$((spent + (gap < 1000000 ? gap : 1000000)))
    fi
    if [[ -z $out_of_time ]] && ((spent >= limit * 1000000)); then
      out_of_time=1
      kill -s TERM "$maker" 2>/dev/null || true
    fi
  done
  # 2>/dev/null: bash would say a montage ended by a signal in a raw line of its own.
  wait "$maker" 2>/dev/null || status=$?
  maker=
  return "$status"
}
# Nothing half-made is left to look like a sheet.
give_up() { rm -f "$out"; echo "No contact sheet: $1" >&2; exit 1; }
# A montage that ended other than by making the sheet: out of time (ended when asked, or by
# timeout's SIGKILL when it would not end on being asked), ended by a signal from elsewhere (the
# out-of-memory killer's SIGKILL), or failed, in its own words when it has any.
said_why() {
  local status=$1 said=$2 signal
  if [[ -n $out_of_time ]]; then
    give_up "montage did not finish within $limit s"
  fi
  if ((status > 128)) && signal=$(kill -l "$status" 2>/dev/null); then
    give_up "montage was ended by SIG$signal${said:+ ($said)}"
  fi
  give_up "montage failed ${said:+($said)}${said:-with exit code $status}"
}
# made LINE: says the sheet is made. A signal that cuts the line short (a full pipe) ends the
# script through its trap, which takes the sheet away; an output whose reader has gone keeps
# the sheet unsaid; any other failure to write is said as the second try meets it.
piped=
trap 'piped=1' PIPE
made() { echo "$1" 2>/dev/null || [[ -n $piped ]] || echo "$1"; }
count="${#pick[@]} of ${#files[@]} pictures"
status=0
sheet -label '%t' -pointsize 10 || status=$?
labels=$(head -n 1 "$errors")
if ((status == 0)); then
  made "Contact sheet: $out ($count)"
  exit 0
fi
# Only a montage that failed in its own words may have failed on the labels alone.
[[ -n $labels && -z $out_of_time ]] && ((status < 124)) || said_why "$status" "$labels"
# An ImageMagick without fonts cannot draw the labels; the pictures alone still make a sheet.
status=0
sheet || status=$?
plain=$(head -n 1 "$errors")
((status == 0)) || said_why "$status" "$plain"
made "Contact sheet without labels ($labels): $out ($count)"
