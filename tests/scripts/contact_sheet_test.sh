#!/usr/bin/env bash
# scripts/contact-sheet.sh on its own, with montage, mv and rm stood in: a run of more captures
# than a sheet has tiles puts every few on it, in order, and says how many of how many; and what
# the script takes away (montage's complaints once the sheet is made, a half-made sheet once a
# signal cut montage short) is taken away whole however many signals come meanwhile, with no
# raw line of bash's; a signal as the script says its last line or exits ends it by the signal.
# A file already in the sheet's place (an earlier sheet, one of the user's own) is replaced by a
# sheet that is made, and left as it was, byte for byte, where none is: the rows run without
# one and with one. The script ends however montage and its timeout behave (one that does not
# end when asked, one that leaves montage running), and leaves nothing of montage's running.
# Each row runs the script in a process group of its own, as the play command's step does, and
# the signals go to the group, as a terminal sends them. Every failure names its row.
# The rows run in two parts, each a test of its own of about the same time: 1, those without a
# file in the sheet's place, the sheet into a missing folder or a folder's name, the time limit
# at its default, and a timeout that does not end when asked; 2, those with a file there, a
# timeout that leaves montage running, and files under the script's own names.
# Usage: contact_sheet_test.sh 1|2
set -euo pipefail
part=${1:-}
[[ $part == [12] ]] || { echo "usage: contact_sheet_test.sh 1|2" >&2; exit 2; }
ulimit -c 0 # a stand-in ended by SIGQUIT leaves no core behind
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
source "$here"/tests/scripts/common.sh
trap 'end_started; rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
bin=$work/bin
mkdir -p "$bin" "$work"/captures
# The python that `python3` starts, found once and then started without its site's set-up: a
# version manager's stand-in on the PATH takes seconds to start it, and the rows start many.
python=$(python3 -c 'import sys; print(sys.executable)')
# until_go, in each stand-in: waits until the test lets go (the file GO is there). It waits on
# the test's lock (GO.lock, which the test holds until it lets go) in flock, a program run in
# the background and waited for, so that a signal's trap runs as the signal comes: no program is
# started again and again to look, as sleep would be, which costs a busy machine dearly.
read -r -d '' until_go <<'UNTIL' || true
until_go() {
  until [[ -e $GO ]]; do
    flock -s "$GO.lock" true &
    wait $!
    [[ -e $GO ]] || sleep 0.02
  done
}
UNTIL
# montage notes the pictures it was given and writes a sheet: a PNG file's first bytes and a word
# (as `picture` holds them); with EMPTY it ends well having written nothing. With
# HOLD=montage it first writes half a sheet and waits for the test. With HOLD=whole it writes the
# whole sheet and waits for the test, noting in HELD that it was asked to end (timeout passes the
# script's SIGTERM on, to montage and again to its group: noted once), and ends well all the
# same once let go. With STAMP it notes the time it was asked to end in STAMP.
cat >"$bin"/montage <<STANDIN
#!/usr/bin/env bash
$until_go
STANDIN
cat >>"$bin"/montage <<'STANDIN'
[[ -z $STAMP ]] || trap 'echo "$EPOCHREALTIME" >"$STAMP"; exit 143' TERM
printf '%s\n' "$@" >"$PICKED"
# With FAIL it fails as a montage that cannot read its pictures does, in its own words.
[[ -z $FAIL ]] || { echo "montage: unable to read the pictures" >&2; exit 1; }
[[ -z $EMPTY ]] || exit 0
case $HOLD in
  montage)
    printf 'the first half of a sheet' >"${!#}"
    echo $$ >>"$HELD"
    until_go ;;
  whole)
    trap '' INT
    trap '[[ -n $asked ]] || { asked=1; echo asked >>"$HELD"; }' TERM
    printf '\x89PNG\r\n\x1a\nsheet\n' >"${!#}"
    echo $$ >>"$HELD"
    until_go
    exit 0 ;;
esac
printf '\x89PNG\r\n\x1a\nsheet\n' >"${!#}"
STANDIN
picture=$'\x89PNG\r\n\x1a\nsheet'
# rm and mv are stood in (in `holding`, first on the PATH) only for a row that holds one of them:
# each is a program more to start, which costs a busy machine dearly.
# rm holds where one of its files matches HOLD_RM (a pattern), until the test lets it go.
holding=$work/holding
mkdir -p "$holding"
cat >"$holding"/rm <<STANDIN
#!/usr/bin/env bash
$until_go
for file in "\$@"; do
  if [[ -n \$HOLD_RM && \$file == \$HOLD_RM && -e \$file ]]; then
    echo \$\$ >>"\$HELD"
    until_go
  fi
done
exec $(command -v rm) "\$@"
STANDIN
# mv holds, with HOLD=mv-before, before it renames; with HOLD=mv-after, once it has; until the
# test lets it go. A signal ends it there, as it ends mv (the group's, or the script's SIGTERM
# passed on to it): on a trap of its own, as bash ignores SIGQUIT.
cat >"$holding"/mv <<STANDIN
#!/usr/bin/env bash
$until_go
trap 'exit 130' INT
trap 'exit 131' QUIT
trap 'exit 143' TERM
trap 'exit 129' HUP
hold() { echo \$\$ >>"\$HELD"; until_go; }
[[ \$HOLD != mv-before ]] || hold
(exec -a mv $(command -v mv) "\$@") || exit
[[ \$HOLD != mv-after ]] || hold
STANDIN
# A timeout that does not end when asked (one whose wait for montage never ends), and runs no
# montage: only SIGKILL ends it.
mkdir -p "$work"/stubborn "$work"/hasty
cat >"$work"/stubborn/timeout <<STANDIN
#!/usr/bin/env bash
$until_go
trap '' INT QUIT TERM HUP
echo \$\$ >>"\$HELD"
until_go
STANDIN
# A timeout that ends at once when it is asked to, with montage running on in its group: as
# timeout does when the signal comes just as it has started montage, before it knows its number.
# It takes the script's call, `timeout -k 5 0 montage ...`.
cat >"$work"/hasty/timeout <<STANDIN
#!$python -IS
import os, signal, sys
os.setpgid(0, 0)
for name in ("SIGINT", "SIGQUIT", "SIGTERM", "SIGHUP"):
    signal.signal(getattr(signal, name), lambda number, frame: os._exit(128 + number))
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[4], sys.argv[4:])
code = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
os._exit(code if code >= 0 else 128 - code)
STANDIN
chmod +x "$bin"/* "$holding"/* "$work"/stubborn/timeout "$work"/hasty/timeout
# With HOLD_AT (through BASH_ENV) the script itself is held as it is first about to run that
# command (its last, `exit 0` once the sheet is said or `exit 1` once a failure is; the start of
# the sheet; the look at the sheet before the rename; mv's start), until the test opens the
# gate: no program runs there that a stand-in could hold. From then on it notes in HELD.ran
# each command it runs. The hold waits in a plain `read` on the gate, a pipe the test writes a
# line to: a sleep would have bash pass over a SIGINT that came as it ended well, and bash 5.2's
# `read -t`, whose time runs out before it first reads (the script kept off the processor that
# long), sets the script's signal mask to whatever its memory held: with SIGCHLD blocked, the
# script took a child that had ended for running, for ever. Only the script's own process is
# held, not a subshell of its (its clock). The stand-ins, scripts too, are not held.
cat >"$work"/hold-at <<'HOLD'
unset BASH_ENV
exec {hold}<>"$GATE"
set -T
hold_ran=
trap '[[ $BASHPID != $$ ]] || { [[ -z $hold_ran ]] || echo "$BASH_COMMAND" >>"$HELD.ran"
  [[ $BASH_COMMAND != "$HOLD_AT" ]] || { HOLD_AT= hold_ran=1; echo $$ >>"$HELD"; read -r -u "$hold" || :; }; }' DEBUG
HOLD
# watch FILE COMMAND...: runs COMMAND in a session of its own, its process number in FILE.pid,
# and says in FILE how it ended: "signal N" where signal N ended it, "exit N" where it exited
# with N, which a shell's 128 + N cannot tell apart.
cat >"$work"/watch <<'WATCH'
import os, signal, sys
pid = os.fork()
if pid == 0:
    os.setsid()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    os.execvp(sys.argv[2], sys.argv[2:])
with open(sys.argv[1] + ".pid", "w") as f:
    print(pid, file=f)
_, status = os.waitpid(pid, 0)
with open(sys.argv[1], "w") as f:
    if os.WIFSIGNALED(status):
        print("signal", os.WTERMSIG(status), file=f)
    else:
        print("exit", os.WEXITSTATUS(status), file=f)
WATCH
# fill FIFO: fills the pipe FIFO, which the test holds open, until a write would block,
# whatever the size of the machine's pages and so of the pipe; `filled` is what it wrote.
# drain FIFO reads that much back out, and nothing the script may have written after it.
fill() {
  filled=$("$python" -I -S - "$1" <<'PY'
import os, sys
pipe = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
written = 0
for size in (4096, 1):
    try:
        while True:
            written += os.write(pipe, b"\0" * size)
    except BlockingIOError:
        pass
print(written)
PY
)
}
drain() {
  "$python" -I -S - "$1" "$filled" <<'PY'
import os, sys
pipe = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
os.set_blocking(pipe, True)
left = int(sys.argv[2])
while left:
    left -= len(os.read(pipe, left))
PY
}
for ((i = 0; i < 100; i++)); do
  printf -v name 'frame_%03d.png' "$i"
  : >"$work/captures/$name"
done
# A file of the user's, in the sheet's place before a row that has `earlier`: a few bytes a
# line-minded copy would change.
printf 'the user\0s own file\r\n\x89PNG\r\n\x1a\n' >"$work"/mine

# sheet [SETTING=VALUE...]: starts the script on the captures in a process group of its own,
# with every signal at its default; its sheet is $work/sheet.png, its process `group`; what it
# runs is named by `row` in the test's messages. A row may give it other captures ($from),
# another sheet ($into) and another error output ($errors_to). With `earlier` set, that file
# is put in the sheet's place first (where its folder is there); with runner=(PYTHON
# "$work"/watch "$work"/how) the watcher starts it, and `group` is the watcher's. The gate, for
# a script held with HOLD_AT, is made anew, and the lock the stand-ins wait on taken. montage is
# given five minutes where a row sets no time of its own: one that a signal should have ended
# and did not holds the script up past the test's minute, not only up to the 60 s by default.
from=$work/captures into=$work/sheet.png errors_to=$work/err earlier= runner=(setsid) lock=
sheet() {
  release
  rm -rf "$work"/held "$work"/held.ran "$work"/go "$work"/gate "$work"/sheet.png* "$work"/picked \
    "$work"/how*
  mkfifo "$work"/gate
  exec {lock}>"$work"/go.lock
  flock -x "$lock"
  before=
  if [[ -n $earlier && -d ${into%/*} ]]; then
    cp "$earlier" "$into"
    before=$earlier
  fi
  local setting path=$bin:$PATH
  for setting; do
    [[ $setting != HOLD_RM=?* && $setting != HOLD=mv-* ]] || path=$holding:$bin:$PATH
  done
  launch "${row:?} the contact sheet" PATH="$path" PICKED="$work"/picked HELD="$work"/held \
    GO="$work"/go GATE="$work"/gate HOLD= HOLD_RM= FAIL= EMPTY= BASH_ENV= HOLD_AT= STAMP= \
    SHEET_SECONDS=300 "$@" \
    "${runner[@]}" bash "$here"/scripts/contact-sheet.sh "$from" "$into" >"$work"/out \
    2>"$errors_to" {lock}>&- {slow_lock}>&-
}
held() { [[ -s $work/held ]]; }
# held_twice: two processes have noted in HELD that they were held, or montage that it was asked
# to end.
held_twice() { local lines; mapfile -t lines <"$work"/held; ((${#lines[@]} == 2)); }
left() { compgen -G "$work/sheet.png.*" || true; }
# The rows look at what the script said and left in this shell, not in a process apiece (a
# command substitution, cat): each costs a busy machine dearly, and the rows look often.
# text_of FILE...: sets `text` to what the files hold, one after the other, without the newlines
# that end it, as $(cat FILE...) would.
text_of() {
  local file part
  text=
  for file; do
    part=
    { IFS= read -r -d '' part <"$file"; } 2>/dev/null || :
    text+=$part
  done
  while [[ $text == *$'\n' ]]; do text=${text%$'\n'}; done
}
# nothing_left: nothing of the script's is beside the sheet's place.
nothing_left() {
  local file
  for file in "$work"/sheet.png.*; do [[ ! -e $file && ! -L $file ]] || return 1; done
}
# The numbers of the signals the rows send, for the exit codes that say an end by them.
declare -A numbers=([HUP]=1 [INT]=2 [QUIT]=3 [TERM]=15)
# open_gate lets the script go on where HOLD_AT held it; let_go lets the stand-ins go on as well:
# GO is there, and the lock, which no process the test started shares, is let go as this shell
# closes it. Builtins alone: this shell would say the script's end by a signal as a program of
# its ends.
release() { [[ -z $lock ]] || exec {lock}>&-; lock=; }
open_gate() {
  local gate
  exec {gate}<>"$work"/gate
  echo go >&"$gate"
  exec {gate}>&-
}
let_go() {
  : >"$work"/go
  release
  open_gate
}
# as_it_was [SHEET]: the sheet's place (SHEET, $work/sheet.png by default) holds what it held
# before the row: nothing, or the earlier file byte for byte.
as_it_was() {
  local sheet=${1:-$work/sheet.png}
  if [[ -n $before ]]; then cmp -s "$before" "$sheet"; else [[ ! -e $sheet && ! -L $sheet ]]; fi
}
# place_holds KEPT: the sheet's place holds the sheet the script put there (sheet), or what it held
# before the row (-).
place_holds() {
  if [[ $1 == sheet ]]; then text_of "$work"/sheet.png && [[ $text == "$picture" ]]; else as_it_was; fi
}
# ended_by SIGNAL: lets what the row held go on, and wants the script ended by SIGNAL, having
# said nothing and left the sheet's place as it was, and nothing of its own beside it.
ended_by() {
  let_go
  finish
  ((status == 128 + numbers[$1])) || fail "$row the script ended with $status"
  [[ ! -s $work/err ]] && as_it_was && nothing_left ||
    fail "$row the script said \"$(cat "$work"/err)\", or left $(left), or the sheet's place holds $(od -c "$work"/sheet.png 2>&1)"
}

# The time limit left at its default (no SHEET_SECONDS): a montage that never finishes is given
# its 60 s, then the script says so in one line, leaves no half-made sheet and the file already
# in the sheet's place as it was. The minute passes while the other rows run, in a folder of
# this row's own; montage notes when it was asked to end, and the time from the script's start
# to then is what the row measures, whatever the other rows take. The test holds its lock in
# either part: the other rows' scripts are started without it.
slow=$work/default
mkdir "$slow"
exec {slow_lock}>"$slow"/go.lock
flock -x "$slow_lock"
if [[ $part == 1 ]]; then
cp "$work"/mine "$slow"/sheet.png
slow_start=$EPOCHREALTIME
launch "with its time limit at its default, the contact sheet" -u SHEET_SECONDS PATH="$bin:$PATH" \
  PICKED="$slow"/picked HELD="$slow"/held GO="$slow"/go HOLD=montage HOLD_RM= FAIL= EMPTY= \
  STAMP="$slow"/asked setsid bash \
  "$here"/scripts/contact-sheet.sh "$work"/captures "$slow"/sheet.png >"$slow"/out 2>"$slow"/err \
  {slow_lock}>&-
slow_group=$group launched_slow=$launched

# A timeout that does not end when asked, whose wait for montage never ends: the script waits
# for it no longer than the time limit, the seven seconds it gives timeout to end montage and two
# more once it has killed it. It ends as it would have with a montage that did not finish (by the
# signal, where one came), having said so in one line (nothing, where a signal came), left
# nothing, the sheet's place as it was, and the timeout ended. The rows wait some ten seconds:
# they run beside the others, each in a folder of its own (late, late-INT), the timeout held on
# the slow row's lock, and are looked at at the end.
declare -A late_group late_launched
for signal in "" INT; do
  late=$work/late${signal:+-$signal}
  mkdir "$late"
  cp "$work"/mine "$late"/sheet.png
  launch "with a timeout that does not end when asked${signal:+ and SIG$signal}, the contact sheet" \
    PATH="$work/stubborn:$bin:$PATH" PICKED="$late"/picked HELD="$late"/held GO="$slow"/go HOLD= \
    HOLD_RM= FAIL= EMPTY= STAMP= SHEET_SECONDS=2 setsid bash "$here"/scripts/contact-sheet.sh \
    "$work"/captures "$late"/sheet.png >"$late"/out 2>"$late"/err {slow_lock}>&-
  late_group[$late]=$group late_launched[$late]=$launched
  if [[ -n $signal ]]; then
    within_a_minute eval '[[ -s $late/held ]]' || fail "$launched: the timeout was not reached"
    kill -s "$signal" -- -"$group"
  fi
done
fi

passes=("")
[[ $part == 1 ]] || passes=("$work"/mine)
for earlier in "${passes[@]}"; do
also=${earlier:+"with a file already in the sheet's place, "}

# 100 captures, 48 tiles at most: every third one, from the first, 34 in all; the sheet takes
# the place of what was there.
row="${also}with 100 captures,"
sheet
finish
want=()
for ((i = 0; i < 100; i += 3)); do
  printf -v name 'frame_%03d.png' "$i"
  want+=("$work/captures/$name")
done
((status == 0)) || fail "$row the script ended with $status: $(cat "$work"/err)"
text_of "$work"/out
[[ $text == "Contact sheet: $work/sheet.png (34 of 100 pictures)" ]] ||
  fail "$row the script said \"$(cat "$work"/out)\""
place_holds sheet || fail "$row the sheet is not in its place"
mapfile -t picked < <(grep "^$work/captures/" "$work"/picked)
[[ ${picked[*]} == "${want[*]}" ]] || fail "$row montage was given ${picked[*]}, not every third capture"
nothing_left || fail "$row the sheet left $(left)"
echo "${also}a sheet of more captures than tiles takes every few, in order, and counts them"

# A signal to the group while montage's complaints are taken away, once the sheet is made and
# said: the complaints are taken away all the same, no raw line is said, the sheet stays, and
# the script ends by the signal.
for signal in HUP TERM INT QUIT; do
  row="${also}with SIG$signal as the sheet's complaints are taken away,"
  sheet HOLD_RM="$work/sheet.png.*"
  within_a_minute held || fail "$row the removal was not reached"
  kill -s "$signal" -- -"$group"
  let_go
  finish
  ((status == 128 + numbers[$signal])) || fail "$row the script ended with $status"
  [[ ! -s $work/err ]] && place_holds sheet && nothing_left ||
    fail "$row the script said \"$(cat "$work"/err)\", or left $(left), or lost the sheet"
  text_of "$work"/out
  [[ $text == "Contact sheet: $work/sheet.png (34 of 100 pictures)" ]] ||
    fail "$row the sheet was not said in its one line: $(cat "$work"/out)"
done
echo "${also}a signal as the sheet's complaints are taken away leaves nothing, keeps the sheet and ends by it"

# A first signal while montage writes, then a second while the half-made sheet and the
# complaints are taken away: neither is left, nothing is said, the sheet's place is as it was,
# and the script ends by the first signal.
while read -r first second; do
  row="${also}with SIG$first as montage writes and SIG$second as the script takes away what it made,"
  sheet HOLD=montage HOLD_RM="$work/sheet.png.*.png"
  within_a_minute held || fail "$row montage was not reached"
  kill -s "$first" -- -"$group"
  within_a_minute held_twice || fail "$row the removal was not reached"
  kill -s "$second" -- -"$group"
  ended_by "$first"
done <<ROWS
INT  INT
TERM HUP
HUP  QUIT
ROWS
echo "${also}a second signal as the script takes away a half-made sheet leaves nothing"

# A montage that fails, then a signal while the script takes away its complaints: the signal is
# what ended it, not the failure; nothing is said, nothing left, and it ends by the signal. Without
# the signal, the failure is said in one line. Either way the sheet's place is as it was.
row="${also}with a montage that fails,"
sheet FAIL=1
finish
text_of "$work"/err
((status == 1)) && [[ $text == "No contact sheet: montage failed (montage: unable to read the pictures)" ]] ||
  fail "$row the script ended with $status, said \"$(cat "$work"/err)\""
as_it_was && nothing_left || fail "$row the script left $(left), or changed the sheet's place"
for signal in INT TERM; do
  row="${also}with SIG$signal as a failed sheet's complaints are taken away,"
  sheet FAIL=1 HOLD_RM="$work/sheet.png.*"
  within_a_minute held || fail "$row the removal was not reached"
  kill -s "$signal" -- -"$group"
  ended_by "$signal"
done
echo "${also}a signal as a failed sheet is taken away is the signal, not the failure"

# A montage that ends well without having written the sheet: only a sheet that holds a picture
# takes the place of what was there; the script says so in one line, leaves nothing, and the
# sheet's place is as it was.
row="${also}with a montage that ends well having written no sheet,"
sheet EMPTY=1
finish
text_of "$work"/err
((status == 1)) && [[ $text == "No contact sheet: montage wrote no picture" && ! -s $work/out ]] ||
  fail "$row the script ended with $status, said \"$(cat "$work"/out "$work"/err)\""
as_it_was && nothing_left ||
  fail "$row the script left $(left), or the sheet's place holds $(od -c "$work"/sheet.png 2>&1)"
echo "${also}a montage that writes no sheet leaves the sheet's place as it was"

# A montage that does not finish within SHEET_SECONDS: said in one line, nothing left, the
# sheet's place as it was.
row="${also}with a montage out of time,"
sheet HOLD=montage SHEET_SECONDS=2
finish
text_of "$work"/err
((status == 1)) && [[ $text == "No contact sheet: montage did not finish within 2 s" ]] ||
  fail "$row the script ended with $status, said \"$(cat "$work"/err)\""
as_it_was && nothing_left && [[ ! -s $work/out ]] ||
  fail "$row the script left $(left), said \"$(cat "$work"/out)\" or changed the sheet's place"
echo "${also}a montage out of time leaves nothing"

# An mv ended from elsewhere (SIGKILL to it alone): before it renamed, the sheet is said not to
# be made, in one line, and its place is as it was; once it has renamed, the sheet is in its
# place, and said to be made.
while IFS='|' read -r hold code said kept; do
  row="${also}with mv ended from elsewhere $hold,"
  sheet HOLD="$hold"
  within_a_minute held || fail "$row mv was not reached"
  read -r mover <"$work"/held
  kill -s KILL "$mover"
  finish
  text_of "$work"/out "$work"/err
  ((status == code)) && [[ $text == "$said" ]] && nothing_left ||
    fail "$row the script ended with $status, said \"$(cat "$work"/out "$work"/err)\", or left $(left)"
  place_holds "$kept" || fail "$row the sheet's place holds $(od -c "$work"/sheet.png 2>&1)"
done <<ROWS
mv-before|1|No contact sheet: cannot put it in place (mv failed with exit code 137)|-
mv-after|0|Contact sheet: $work/sheet.png (34 of 100 pictures)|sheet
ROWS
echo "${also}an mv ended from elsewhere leaves the sheet's place as it was, or the sheet in it"

# A signal to the group at each point before the sheet is in place (before montage starts, as it
# writes, once it has written the whole sheet but not yet ended, ending well after the signal,
# once the sheet is made and the script is yet to look for a signal a last time before the rename,
# as mv starts after that look, or as mv is about to rename the whole sheet), or to the script
# alone (which the signal does not reach otherwise) just as it has started montage or mv, before
# it has noted the number of either, or as mv is about to rename: the script ends by the signal
# (bash, which cannot end by SIGQUIT, exits with 131), says nothing, leaves nothing beside the
# sheet's place and that place as it was; where the script had not yet looked, it does not start
# mv at all. Once mv has renamed it, the sheet is in place, and is kept, unsaid: what was there
# before is gone by then. The watcher tells an end by the signal from an exit with 128 + its
# number. Where a row holds both the script and montage or mv, or sends the signal to the script
# alone while mv is held, the script is let go first, and is to end without the other's going on:
# it asks it to end.
# The watcher is python itself, not a wrapper script that would take BASH_ENV for its own.
runner=("$python" -I -S "$work"/watch "$work"/how)
while IFS='|' read -r at hold_at hold to kept; do
  for signal in INT TERM HUP QUIT; do
    row="${also}with SIG$signal $at,"
    sheet BASH_ENV="$work"/hold-at HOLD_AT="$hold_at" HOLD="$hold"
    within_a_minute held || fail "$row it was not reached"
    [[ -s $work/how.pid ]] || fail "$row the watcher did not say the script's process"
    read -r script <"$work"/how.pid
    case $to in
      group) kill -s "$signal" -- -"$script" ;;
      script) kill -s "$signal" "$script" ;;
    esac
    if [[ $hold == whole ]]; then
      within_a_minute held_twice || fail "$row montage was not asked to end"
    fi
    if [[ (-n $hold_at || $to == script) && -n $hold ]]; then
      open_gate
      finish
      let_go
    else
      let_go
      finish
    fi
    ((status == 0)) || fail "$row the watcher ended with $status"
    how="signal ${numbers[$signal]}"
    [[ $signal != QUIT ]] || how="exit 131"
    text_of "$work"/how
    [[ $text == "$how" ]] || fail "$row the script ended by \"$text\", not \"$how\""
    [[ ! -s $work/out && ! -s $work/err ]] && nothing_left ||
      fail "$row the script said \"$(cat "$work"/out "$work"/err)\", or left $(left)"
    place_holds "$kept" || fail "$row the sheet's place holds $(od -c "$work"/sheet.png 2>&1)"
    if [[ $hold_at == picture* ]] && grep -qx 'move' "$work"/held.ran; then
      fail "$row the script started mv all the same"
    fi
  done
done <<ROWS
before montage starts|sheet -label '%t' -pointsize 10||group|-
to the script alone as montage has started, its number not yet known|maker=\$!|montage|script|-
as montage writes||montage|group|-
once montage has written the whole sheet and is yet to end well||whole|group|-
once the sheet is made, before the script's last look before the rename|picture "\$draft"||group|-
as mv starts, after the script's last look before the rename|move|mv-before|group|-
to the script alone as mv has started, its number not yet known|mover=\$!|mv-before|script|-
as mv is about to put the sheet in place||mv-before|group|-
to the script alone as mv is about to put the sheet in place||mv-before|script|-
once mv has put the sheet in place||mv-after|group|sheet
ROWS
runner=(setsid)
echo "${also}a signal before the sheet is in place ends the script by it, the sheet's place as it was"

# A signal once the script has looked for one the last time, as it is about to exit: it ends
# the script by the signal all the same, and what was said stays true: a sheet said to be made
# is kept; a failed one's line is said, nothing of it is left, and the sheet's place is as it
# was.
while IFS='|' read -r at setting stream said kept; do
  for signal in INT QUIT TERM HUP; do
    row="${also}with SIG$signal as the script runs its last command, \`$at\`,"
    sheet BASH_ENV="$work"/hold-at HOLD_AT="$at" "$setting"
    within_a_minute held || fail "$row it was not reached"
    kill -s "$signal" -- -"$group"
    let_go
    finish
    ((status == 128 + numbers[$signal])) || fail "$row the script ended with $status"
    other=err
    [[ $stream == out ]] || other=out
    text_of "$work/$stream"
    [[ $text == "$said" && ! -s $work/$other ]] && nothing_left ||
      fail "$row the script said \"$(cat "$work"/out "$work"/err)\", or left $(left)"
    place_holds "$kept" || fail "$row the sheet's place holds $(od -c "$work"/sheet.png 2>&1)"
  done
done <<ROWS
exit 0|HOLD=|out|Contact sheet: $work/sheet.png (34 of 100 pictures)|sheet
exit 1|FAIL=1|err|No contact sheet: montage failed (montage: unable to read the pictures)|-
ROWS
echo "${also}a signal as the script exits, its last look for one done, ends it by the signal"

# A signal while the script's last line, a failure's, is blocked (its error output a full pipe
# nobody reads) ends it as it stands, by the signal: the line is not said, nor is a raw line of
# bash's, nothing is left, and the sheet's place is as it was.
[[ -p $work/blocked ]] || mkfifo "$work"/blocked
# blocked: the script waits to write to a pipe.
blocked() {
  local wchan=
  { read -r wchan <"/proc/$group/wchan"; } 2>/dev/null || :
  [[ $wchan == *pipe_write ]]
}
mkdir -p "$work"/no-captures
while IFS='|' read -r what setting captures target; do
  for signal in INT QUIT TERM HUP; do
    row="${also}with SIG$signal as the script says $what in a blocked line,"
    exec {pipe}<>"$work"/blocked
    fill "$work"/blocked
    errors_to=$work/blocked from=$captures into=$target
    sheet "$setting"
    errors_to=$work/err from=$work/captures into=$work/sheet.png
    within_a_minute blocked ||
      fail "$row the line was not blocked"
    kill -s "$signal" -- -"$group"
    # The script is let end before the pipe is read: one that would write once it could goes on
    # only then, and then says its line.
    within_a_minute ended "$group" 2>/dev/null || true
    drain "$work"/blocked
    finish
    said=
    ! read -r -t 0 -u "$pipe" || IFS= read -r -t 1 -u "$pipe" said || true
    exec {pipe}>&-
    ((status == 128 + numbers[$signal])) || fail "$row the script ended with $status"
    [[ -z $said && ! -s $work/out ]] && nothing_left && as_it_was "$target" ||
      fail "$row the script said \"$said\", or left $(left), or the sheet's place holds $(od -c "$target" 2>&1)"
  done
done <<ROWS
that the captures' folder has none|HOLD=|$work/no-captures|$work/sheet.png
that SHEET_SECONDS is no number|SHEET_SECONDS=abc|$work/captures|$work/sheet.png
that it cannot write in the sheet's folder|HOLD=|$work/captures|$work/missing/sheet.png
that montage failed|FAIL=1|$work/captures|$work/sheet.png
ROWS
echo "${also}a signal as the script's last line is blocked ends it by the signal, the line unsaid"
done

if [[ $part == 1 ]]; then
# A sheet into a folder that is not there: one line that says so, in the script's words, and
# no raw line of bash's; montage is never run.
row="with the sheet into a missing folder,"
launch "$row the contact sheet" PATH="$bin:$PATH" PICKED="$work"/picked HELD="$work"/held \
  GO="$work"/go HOLD= HOLD_RM= FAIL= EMPTY= setsid bash "$here"/scripts/contact-sheet.sh \
  "$work"/captures "$work"/missing/sheet.png >"$work"/out 2>"$work"/err
rm -f "$work"/picked
finish
((status == 1)) || fail "$row the script ended with $status"
[[ $(cat "$work"/err) == "No contact sheet: cannot write in $work/missing: No such file or directory" &&
  ! -s $work/out && ! -e $work/picked ]] ||
  fail "$row the script said \"$(cat "$work"/err)\", or ran montage"
echo "a sheet into a missing folder is said in one line"

# A sheet whose place is taken by a folder: the whole sheet cannot take its place; that is said
# in one line, in mv's words, and the folder stays as it was, with nothing left beside it.
row="with a folder in the sheet's place,"
mkdir -p "$work"/taken/inside
echo "the user's" >"$work"/taken/inside/file
launch "$row the contact sheet" PATH="$bin:$PATH" PICKED="$work"/picked HELD="$work"/held \
  GO="$work"/go HOLD= HOLD_RM= FAIL= EMPTY= setsid bash "$here"/scripts/contact-sheet.sh \
  "$work"/captures "$work"/taken >"$work"/out 2>"$work"/err
finish
((status == 1)) && [[ $(cat "$work"/err) == "No contact sheet: cannot put it in place (mv: "*"'$work/taken'"*")" &&
  ! -s $work/out ]] ||
  fail "$row the script ended with $status, said \"$(cat "$work"/out "$work"/err)\""
[[ $(cat "$work"/taken/inside/file) == "the user's" && -z $(compgen -G "$work/taken.*") ]] ||
  fail "$row the script left $(compgen -G "$work/taken.*"), or changed the folder"
echo "a sheet whose place is a folder is said in one line, the folder as it was"
fi

if [[ $part == 2 ]]; then
earlier=$work/mine
# A timeout ended at once by the script's SIGTERM, montage running on in its group (as timeout
# leaves it where the signal comes just as it has started montage): the script ends by the signal
# only once montage has ended, so nothing of montage's writes beside the sheet's place after it.
# Let go after the script has ended, a montage left running would write its sheet.
for signal in INT TERM HUP QUIT; do
  row="with SIG$signal as montage writes, and a timeout that leaves it running,"
  sheet PATH="$work/hasty:$bin:$PATH" HOLD=montage
  within_a_minute held || fail "$row montage was not reached"
  read -r montage <"$work"/held
  kill -s "$signal" -- -"$group"
  finish
  gone "$montage" || fail "$row the script ended with montage running"
  let_go
  ((status == 128 + numbers[$signal])) && [[ ! -s $work/out && ! -s $work/err ]] ||
    fail "$row the script ended with $status, said \"$(cat "$work"/out "$work"/err)\""
  as_it_was && nothing_left ||
    fail "$row the script left $(left), or the sheet's place holds $(od -c "$work"/sheet.png 2>&1)"
done
echo "a montage that timeout leaves running ends before the script does"

# Files under the names the script would choose first (its process number, as where numbers
# repeat, a container started anew), left by a run killed outright: the script makes the sheet
# under names of its own all the same, and leaves those files as they were. The script is held
# before it starts, its number known, while they are made.
row="with files under the script's own names left beside the sheet's place,"
runner=(setsid bash -c 'exec 3<>"$0"; echo $$ >"$1"; read -r _ <&3; exec 3<&- "${@:2}"' "$work"/gate
  "$work"/number)
rm -f "$work"/number
sheet
within_a_minute eval '[[ -s $work/number ]]' || fail "$row the script was not started"
read -r number <"$work"/number
printf 'the errors of a run killed outright' >"$work/sheet.png.$number"
printf 'the sheet of a run killed outright' >"$work/sheet.png.$number.png"
open_gate
finish
runner=(setsid)
((status == 0)) && [[ $(cat "$work"/out) == "Contact sheet: $work/sheet.png (34 of 100 pictures)" ]] ||
  fail "$row the script ended with $status, said \"$(cat "$work"/out "$work"/err)\""
place_holds sheet || fail "$row the sheet is not in its place"
mapfile -t found < <(left)
((${#found[@]} == 2)) && [[ $(cat "$work/sheet.png.$number") == "the errors of a run killed outright" &&
  $(cat "$work/sheet.png.$number.png") == "the sheet of a run killed outright" ]] ||
  fail "$row the script left $(left), or changed the files it found"
echo "files left under the script's first names do not stand in its way, and stay"
fi

if [[ $part == 1 ]]; then
for signal in "" INT; do
  late=$work/late${signal:+-$signal}
  row="with a timeout that does not end when asked${signal:+ and SIG$signal},"
  group=${late_group[$late]} launched=${late_launched[$late]}
  finish
  code=1 said="No contact sheet: montage did not finish within 2 s"
  [[ -z $signal ]] || code=$((128 + numbers[$signal])) said=
  text_of "$late"/err
  ((status == code)) && [[ $text == "$said" && ! -s $late/out ]] ||
    fail "$row the script ended with $status, said \"$(cat "$late"/out "$late"/err)\""
  cmp -s "$work"/mine "$late"/sheet.png && [[ -z $(compgen -G "$late/sheet.png.*") ]] ||
    fail "$row the script left $(ls "$late"), or changed the sheet's place"
  read -r stubborn <"$late"/held
  gone "$stubborn" || fail "$row the timeout is left running"
done
echo "a timeout that does not end when asked holds the script up no longer than its time limit and the nine seconds it gives timeout"

group=$slow_group launched=$launched_slow
row="with its time limit at its default, and a montage that never finishes,"
finish
exec {slow_lock}>&-
((status == 1)) || fail "$row the script ended with $status"
[[ $(cat "$slow"/err) == "No contact sheet: montage did not finish within 60 s" && ! -s $slow/out ]] ||
  fail "$row the script said \"$(cat "$slow"/out "$slow"/err)\""
cmp -s "$work"/mine "$slow"/sheet.png && [[ -z $(compgen -G "$slow/sheet.png.*") ]] ||
  fail "$row the script left $(ls "$slow"), or changed the sheet's place"
[[ -s $slow/asked ]] || fail "$row montage was not asked to end"
read -r asked <"$slow"/asked
# In microseconds. The script counts its time from after it started, and a machine too busy to
# run it only makes it give up later: it cannot have given up before 60 s.
took=$((${asked//[!0-9]/} - ${slow_start//[!0-9]/}))
((took >= 60000000 && took < 90000000)) ||
  fail "$row the script gave up on montage $((took / 1000)) ms after it started"
echo "a montage that never finishes is given 60 s where no time limit is set"
fi
