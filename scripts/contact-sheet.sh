#!/usr/bin/env bash
{ exec {sleeper}<> <(:); } 2>/dev/null || sleeper=
caught= maker= ending=
# Once the script has looked for the last time (last_look), a signal ends it as it comes.
sheet_heard() {
  caught=${caught:-$1}
  [[ -z $maker ]] || kill -s TERM "$maker" 2>/dev/null || :
  [[ -z $ending ]] || checked
}
sheet_traps() { local s; for s in INT QUIT TERM HUP; do trap "sheet_heard $s" "$s"; done; }
sheet_traps
# scripts/contact-sheet.sh DIR OUT.png: the PNG captures of DIR (frame_*.png in order, then
# the rest) on one labelled sheet of at most 48 tiles, so a headless run can be judged at a
# glance. Needs ImageMagick's montage; one that cannot draw the labels makes the sheet without
# them. montage has SHEET_SECONDS (default 60) to make it: on a machine short of memory it can
# wait for ever, and the sheet is never worth a command that does not end.
# montage makes the sheet under a name of its own beside OUT.png (the draft), and the whole sheet
# takes OUT.png's place by one rename: a sheet that is not made leaves what was there (an
# earlier sheet, any file of the user's) as it was.
# A signal (SIGINT, SIGQUIT, SIGTERM, SIGHUP; the play command passes each on to the whole of
# its step) is noted from the start, and montage asked to end; once it has, the script
# takes away what it made and ends by the signal. It is looked for after each thing done, so that
# nothing a signal cut short is taken for a failure. Apart from montage under timeout and mv
# for the rename, the script runs no program until it ends, and no command substitution: bash
# could run a trap in the middle of one. Its first line makes a pipe nobody writes to, to wait
# on: `read -t` waits without a process that a stop could hold, and a signal's trap runs as it
# comes (where no descriptor is left for it, sleep waits).
set -euo pipefail
shopt -s nullglob lastpipe
errors=
# The sheet as montage makes it, beside OUT.png; empty once it has taken OUT.png's place, where a
# signal keeps it, said or not: the rename cannot be undone, and what was there is gone.
draft=
# checked: a signal that came ends the script now, with nothing half-made left: the signals are
# ignored from here on, so that the removal is not cut short by a second one.
checked() {
  local number=1
  [[ -n $caught ]] || return 0
  trap '' INT QUIT TERM HUP
  rm -f -- ${draft:+"$draft"} ${errors:+"$errors"}
  case $caught in INT) number=2 ;; QUIT) number=3 ;; TERM) number=15 ;; esac
  # bash, which cannot end by SIGQUIT, exits with its code.
  trap - "$caught"
  [[ $caught == QUIT ]] || kill -s "$caught" $$
  exit $((128 + number))
}
# last_look: the last look for a signal, once nothing is left half-made (a sheet in place is
# kept, a failed one's files are gone) and only the last line and the exit are left: from
# here on a signal's trap ends the script as it comes, in the middle of a blocked line too.
# Only one that comes as bash carries out the exit itself is lost: bash runs no trap then.
last_look() {
  ending=1
  checked
}
# failed LINE: says LINE, the script's last, on the error output, and ends it with 1. A write
# that a signal cuts short is passed over, bash's word for it sent nowhere: the signal's trap
# ends the script.
failed() {
  last_look
  echo "$1" >&2 2>/dev/null || true
  exit 1
}
# remove FILE...: takes away what the script made. The script goes on hearing signals meanwhile;
# one that ends the rm first (bash's word for that is sent nowhere) is taken for the signal it
# is, and `checked` takes away the rest with the signals ignored before the script ends by it.
remove() {
  { rm -f -- "$@"; } 2>/dev/null || true
  checked
}
dir=${1:?usage: scripts/contact-sheet.sh DIR OUT.png}
out=${2:?usage: scripts/contact-sheet.sh DIR OUT.png}
files=("$dir"/frame_*.png)
for f in "$dir"/*.png; do
  case $f in */frame_*|"$out"|"$out".*) ;; *) files+=("$f") ;; esac
done
((${#files[@]})) || failed "contact-sheet: no PNG files in $dir"
every=$(( (${#files[@]} + 47) / 48 ))
pick=()
for ((i = 0; i < ${#files[@]}; i += every)); do pick+=("${files[i]}"); done
limit=${SHEET_SECONDS:-60}
[[ $limit =~ ^[1-9][0-9]{0,5}$ ]] || failed "contact-sheet: SHEET_SECONDS must be a number of seconds, not \"$limit\""
checked
# What montage complains of on its error output is kept, to be named when it fails. timeout
# runs montage in a process group of its own, so as to end all of it, and kills it when it
# does not end on being asked; the terminal's Ctrl-C no longer reaches that group, so a
# signal to this script is passed on to it. The time limit is this script's own, counted only
# while it runs: a play command stopped with Ctrl-Z stops it with montage, and the stop is not
# montage's time. The complaints (OUT.png.N) and the draft (OUT.png.N.png, a name montage
# takes for a PNG file) are kept beside the sheet, not in TMPDIR, which may not be there, nor
# on the same disk as OUT.png for the rename; each is made anew (noclobber), never one already
# there. Their names are known only once they are made: no signal meanwhile has the script take
# away a file of someone else's.
folder=.
[[ $out != */* ]] || folder=${out%/*}
why=
# fresh NAME: makes the file NAME anew; false, with the system's word for it in `why`, where
# it cannot.
fresh() {
  why=
  { set -C; : >"$1"; } 2>&1 >/dev/null | IFS= read -r why || true
  [[ -z $why ]]
}
for ((i = 0; i < 10 && ${#draft} == 0; i++)); do
  name=$out.$BASHPID.$RANDOM$RANDOM
  if fresh "$name"; then
    errors=$name
    if fresh "$name.png"; then draft=$name.png; else remove "$errors"; errors=; fi
  fi
  checked
done
[[ -n $draft ]] || failed "No contact sheet: cannot write in $folder: ${why##*: }"
# A SIGCONT says the script was stopped: the wait it cut into is not counted.
continued=
trap 'continued=1' CONT
sheet() {
  local status=0 spent=0 before gap
  out_of_time=
  # timeout with no time limit of its own: it ends montage's group when this script asks.
  timeout -k 5 0 montage "$@" -geometry 320x240+2+2 -tile 6x "${pick[@]}" "$draft" \
    >/dev/null 2>"$errors" &
  maker=$!
  # A signal that came as montage was being started.
  [[ -z $caught ]] || kill -s TERM "$maker" 2>/dev/null || true
  while kill -0 "$maker" 2>/dev/null; do
    before=${EPOCHREALTIME//[!0-9]/}
    if [[ -n $sleeper ]]; then read -r -t 0.1 -u "$sleeper" || true; else sleep 0.1 2>/dev/null || true; fi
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
  checked
  return "$status"
}
# Nothing half-made is left to look like a sheet; a signal meanwhile is said by the play command,
# not as a failure here.
give_up() { remove ${draft:+"$draft"} "$errors"; failed "No contact sheet: $1"; }
# signal_name STATUS: sets `signal` to the name of the signal that STATUS (128 + its number)
# says ended a program; false where it says none.
signal_name() {
  case $(($1 - 128)) in
    1) signal=HUP ;; 2) signal=INT ;; 3) signal=QUIT ;; 6) signal=ABRT ;; 9) signal=KILL ;;
    11) signal=SEGV ;; 13) signal=PIPE ;; 14) signal=ALRM ;; 15) signal=TERM ;; *) return 1 ;;
  esac
}
# A montage that ended other than by making the sheet: out of time (ended when asked, or by
# timeout's SIGKILL when it would not end on being asked), ended by a signal from elsewhere (the
# out-of-memory killer's SIGKILL), or failed, in its own words when it has any.
said_why() {
  local status=$1 said=$2 signal
  if [[ -n $out_of_time ]]; then
    give_up "montage did not finish within $limit s"
  fi
  if ((status > 128)) && signal_name "$status"; then
    give_up "montage was ended by SIG$signal${said:+ ($said)}"
  fi
  [[ -z $said ]] || give_up "montage failed ($said)"
  give_up "montage failed with exit code $status"
}
# place: puts the whole sheet in OUT.png's place, by one rename. A signal to the group ends mv
# before or after the rename, never in the middle: where the draft has gone, the rename was made
# and the sheet is kept (the sheet was made before the signal could stop it); where it is still
# there, OUT.png is as it was and the draft is taken away. An mv that fails of itself (OUT.png a
# folder) leaves OUT.png as it was too, and is said as the sheet's failure, in mv's words.
place() {
  local status=0 said=
  # 2>/dev/null: bash would say an mv ended by a signal in a raw line of its own.
  { mv -f -T -- "$draft" "$out" 2>"$errors"; } 2>/dev/null || status=$?
  [[ -e $draft || -L $draft ]] || draft=
  checked
  [[ -n $draft ]] || return 0
  { IFS= read -r said <"$errors"; } 2>/dev/null || true
  give_up "cannot put it in place (${said:-mv failed with exit code $status})"
}
# made LINE: says the sheet, in place, is made. A signal that cuts the line short (a full pipe)
# ends the script, the sheet unsaid but kept; so does an output whose reader has gone; any
# other failure to write is said as the second try meets it.
piped=
trap 'piped=1' PIPE
made() {
  local status=0
  echo "$1" 2>/dev/null || status=$?
  ((status == 0)) || [[ -n $piped || -n $caught ]] || echo "$1"
  checked
  remove "$errors"
  last_look
}
count="${#pick[@]} of ${#files[@]} pictures"
status=0
sheet -label '%t' -pointsize 10 || status=$?
labels=
{ IFS= read -r labels <"$errors"; } 2>/dev/null || true
if ((status == 0)); then
  place
  made "Contact sheet: $out ($count)"
  exit 0
fi
# Only a montage that failed in its own words may have failed on the labels alone.
[[ -n $labels && -z $out_of_time ]] && ((status < 124)) || said_why "$status" "$labels"
# An ImageMagick without fonts cannot draw the labels; the pictures alone still make a sheet.
status=0
sheet || status=$?
plain=
{ IFS= read -r plain <"$errors"; } 2>/dev/null || true
((status == 0)) || said_why "$status" "$plain"
place
made "Contact sheet without labels ($labels): $out ($count)"
