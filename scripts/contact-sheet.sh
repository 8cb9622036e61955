#!/usr/bin/env bash
{ exec {sleeper}<> <(:); } 2>/dev/null || sleeper=
caught= maker= mover= ending=
# The script's session, where montage's process group will be: read before a trap can run, as a
# trap's look at /proc changes BASH_REMATCH.
session=
{ read -r stat <"/proc/$$/stat"; } 2>/dev/null &&
  [[ ${stat##*) } =~ ^.\ [0-9]+\ [0-9]+\ ([0-9]+)\  ]] && session=${BASH_REMATCH[1]} || :
# running PID: true while process PID is this script's child and has not ended. Its number is
# trusted only so long: bash takes an ended child away when it likes, and the number may then be
# another process's. A child that has ended but is not yet taken away (a zombie) has ended. Read
# from /proc with builtins, as scripts/procs.sh reads it, in one test: a trap that ran between
# two would change BASH_REMATCH. Where /proc cannot be read at all, kill -0 is all there is.
running() {
  local stat
  [[ -n $1 ]] || return 1
  if { read -r stat <"/proc/$1/stat"; } 2>/dev/null; then
    [[ ${stat##*) } =~ ^[^ZX]\ $$\  ]]
  else
    [[ ! -d /proc/$$ ]] && kill -0 "$1" 2>/dev/null
  fi
}
# Once the script has looked for the last time (last_look), a signal ends it as it comes; before,
# it is passed on to what the script is running (montage under timeout, mv).
sheet_heard() {
  caught=${caught:-$1}
  ! running "$maker" || kill -s TERM "$maker" 2>/dev/null || :
  ! running "$mover" || kill -s TERM "$mover" 2>/dev/null || :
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
# takes OUT.png's place by one rename, once it is seen to hold a picture (a PNG file's first
# bytes): a sheet that is not made leaves what was there (an earlier sheet, any file of the
# user's) as it was.
# A signal (SIGINT, SIGQUIT, SIGTERM, SIGHUP; the play command passes each on to the whole of
# its step) is noted from the start, and montage or mv asked to end; once they have, the script
# takes away what it made and ends by the signal. It is looked for after each thing done, so that
# nothing a signal cut short is taken for a failure. Apart from montage under timeout and mv
# for the rename, the script runs no program until it ends, and no command substitution: bash
# could run a trap in the middle of one.
# The script waits for what it runs with `wait`, which a signal's trap cuts short at once, and
# never with `read -t`: bash 5.2's `read -t`, when its time has run out before it first reads (a
# process kept off the processor that long), sets the process's signal mask to whatever its
# memory held, and signals stay blocked from then on: SIGCHLD, so that an ended child is never
# taken away and looks alive to kill -0, or a signal the script traps, which then never reaches
# it. The time montage is given is counted by the clock, a process of the script's own (a
# subshell: no program), which may spoil its own mask but not the script's. The clock waits on
# a pipe nobody writes to, made by the first line (where no descriptor is left for it, sleep
# waits).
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
# signal to this script is passed on to it. The complaints (OUT.png.N) and the draft
# (OUT.png.N.png, a name montage takes for a PNG file) are kept beside the sheet, not in
# TMPDIR, which may not be there, nor on the same disk as OUT.png for the rename; each is made
# anew (noclobber), never one already there. N is the script's process number and a random
# part: where process numbers repeat (a container started anew), a run killed outright leaves
# names that the next run with its number does not choose again. Their names are known only
# once they are made: no signal meanwhile has the script take away a file of someone else's.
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
# clock SECONDS TEST...: counts SECONDS of the time the script runs, and ends with 3 once they
# have passed; with 0 as soon as TEST (a command: montage is still running, a process of its
# group is left) is false. It runs as a process of its own (`clock ... &`), which looks ten times
# a second and lets the signals meant for the script pass it by: the script is told of them, and
# waits for the clock to end whatever it does meanwhile. The time limit is counted only while
# the script runs: a play command stopped with Ctrl-Z stops the clock with the script and
# montage, and the stop is not montage's time. A SIGCONT says the clock was stopped: the wait it
# cut into is not counted; one the clock was kept from for longer (a stop whose SIGCONT came
# between two looks, a machine too busy to run it) counts for a second at most.
clock() {
  local spent=0 before gap continued=
  trap '' INT QUIT TERM HUP
  trap 'continued=1' CONT
  while "${@:2}"; do
    before=${EPOCHREALTIME//[!0-9]/}
    if [[ -n $sleeper ]]; then read -r -t 0.1 -u "$sleeper" || :; else sleep 0.1 2>/dev/null || :; fi
    gap=$((${EPOCHREALTIME//[!0-9]/} - before))
    if [[ -n $continued ]]; then
      continued=
    else
      spent=$((spent + (gap < 1000000 ? gap : 1000000)))
    fi
    ((spent < $1 * 1000000)) || exit 3
  done
  exit 0
}
# timed SECONDS TEST...: waits while TEST holds, for SECONDS of the script's time at most, as
# the clock counts them; sets `late` where they passed first. A clock ended from elsewhere
# counts nothing: the caller looks again and starts another. bash keeps the clock's end for
# `wait` once it has taken it away, so the last `wait` has it whoever took it.
timed() {
  local ticking status=0
  late=
  clock "$@" &
  ticking=$!
  # 2>/dev/null: bash would say a clock ended by a signal in a raw line of its own.
  {
    while running "$ticking"; do wait "$ticking" || :; done
    wait "$ticking" || status=$?
  } 2>/dev/null
  ((status != 3)) || late=1
}
# group_left GROUP: true while a process that has not ended is left in process group GROUP, in
# the script's session. The loop looks at every process: no loop here leaves by `continue` or
# `break`, as bash drops a trap whose signal comes as either runs.
group_left() {
  local dir stat found=
  for dir in /proc/[0-9]*; do
    [[ -n $found ]] || { { read -r stat <"$dir/stat"; } 2>/dev/null &&
      [[ ${stat##*) } =~ ^[^ZX]\ [0-9]+\ $1\ $session\  ]] && found=1; } || :
  done
  [[ -n $found ]]
}
# group_ended GROUP: what is left in montage's process group once its timeout has ended is
# asked to end, then ended outright, and waited for (nine seconds at most): nothing of the
# sheet's writes beside OUT.png once the script has gone. timeout ends its group as it ends,
# but does not wait for all of it; and a signal just as it has started montage, before it knows
# its number, ends timeout alone. The group's number is the one timeout had; it cannot be
# another group's while a process of montage's is in it, and none is left to end once it is
# empty.
group_ended() {
  group_left "$1" || return 0
  kill -s TERM -- -"$1" 2>/dev/null || :
  kill -s CONT -- -"$1" 2>/dev/null || :
  timed 7 group_left "$1"
  [[ -n $late ]] || return 0
  kill -s KILL -- -"$1" 2>/dev/null || :
  timed 2 group_left "$1"
}
# sheet [OPTION...]: montage makes the sheet into the draft, with its options before the
# script's own. Its end is waited for: SHEET_SECONDS, then it is asked to end (timeout passes
# that on to all of montage's group, and kills it five seconds later where it does not end), and
# seven seconds after that timeout is killed; two more, and the script goes on without it. So
# the wait is bounded whatever happens to montage and timeout.
sheet() {
  local status=0 stage=0 seconds=$limit
  out_of_time=
  # timeout with no time limit of its own: it ends montage's group when this script asks.
  timeout -k 5 0 montage "$@" -geometry 320x240+2+2 -tile 6x "${pick[@]}" "$draft" \
    >/dev/null 2>"$errors" &
  maker=$!
  # A signal that came as montage was being started.
  [[ -z $caught ]] || ! running "$maker" || kill -s TERM "$maker" 2>/dev/null || :
  while ((stage < 3)) && running "$maker"; do
    timed "$seconds" running "$maker"
    if [[ -n $late ]]; then
      case $stage in
        0)
          out_of_time=1
          ! running "$maker" || kill -s TERM "$maker" 2>/dev/null || :
          seconds=7
          ;;
        1)
          ! running "$maker" || kill -s KILL "$maker" 2>/dev/null || :
          seconds=2
          ;;
      esac
      stage=$((stage + 1))
    fi
  done
  # 2>/dev/null: bash would say a montage ended by a signal in a raw line of its own. One that
  # a SIGKILL has not ended is not waited for: it is out of time, and said so.
  if running "$maker"; then
    status=137
  else
    { wait "$maker" || status=$?; } 2>/dev/null
  fi
  group_ended "$maker"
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
# picture FILE: true when FILE begins as a PNG file does. A montage that ended well without
# writing its sheet leaves the draft as the script made it, empty.
picture() {
  local head=
  { LC_ALL=C IFS= read -r -N 8 head <"$1"; } 2>/dev/null || :
  [[ $head == $'\x89PNG\r\n\x1a\n' ]]
}
# move: the rename, by mv, as a child of the script's in the background. A signal whose trap ran
# after the script's last look, before it started this child, is seen here: mv is not run. bash
# has a program it starts in the background ignore SIGINT and SIGQUIT; one that a function run
# in the background starts by exec gets them as the script got them, so that a signal to the
# group ends mv as it comes, as it would a command the script waited for.
move() {
  [[ -z $caught ]] || exit 0
  exec mv -f -T -- "$draft" "$out" 2>"$errors"
}
# place: puts the whole sheet in OUT.png's place, by one rename. A signal before mv starts ends
# the script there, OUT.png as it was. mv runs as a child the script knows, so that a signal
# that comes once it has started (or as it starts: the script looks again) is passed on to it,
# where it did not reach it too: it ends before or after the rename, never in the middle. Where
# the draft has gone, the rename was made and the sheet is kept (the sheet was made before the
# signal could stop it); where it is still there, OUT.png is as it was and the draft is taken
# away. What is left: a signal that comes to the script alone as bash starts mv, its trap not yet
# run, reaches mv only once it has started; mv is then ended at once, but one that has already
# renamed (a process kept that long off the processor) keeps the sheet, unsaid. An mv
# that fails of itself (OUT.png a folder) leaves OUT.png as it was too, and is said as the
# sheet's failure, in mv's words.
place() {
  local status=0 said=
  picture "$draft" || give_up "montage wrote no picture"
  checked
  move &
  mover=$!
  [[ -z $caught ]] || ! running "$mover" || kill -s TERM "$mover" 2>/dev/null || :
  # 2>/dev/null: bash would say an mv ended by a signal in a raw line of its own.
  {
    while running "$mover"; do wait "$mover" || :; done
    wait "$mover" || status=$?
  } 2>/dev/null
  mover=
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
