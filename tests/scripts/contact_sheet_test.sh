#!/usr/bin/env bash
# scripts/contact-sheet.sh on its own, with montage and rm stood in: a run of more captures
# than a sheet has tiles puts every few on it, in order, and says how many of how many; and what
# the script takes away (montage's complaints once the sheet is made, a half-made sheet once a
# signal cut montage short) is taken away whole however many signals come meanwhile, with no
# raw line of bash's; a signal as the script says its last line or exits ends it by the signal.
# Each row runs the script in a process group of its own, as the play command's step does, and
# the signals go to the group, as a terminal sends them.
# Usage: contact_sheet_test.sh
set -euo pipefail
ulimit -c 0 # a stand-in ended by SIGQUIT leaves no core behind
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
source "$here"/tests/scripts/common.sh
trap 'end_started; rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
bin=$work/bin
mkdir -p "$bin" "$work"/captures
# montage notes the pictures it was given and writes a sheet of one word; with HOLD=montage it
# first writes half a sheet and waits for the test.
cat >"$bin"/montage <<'STANDIN'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$PICKED"
# With FAIL it fails as a montage that cannot read its pictures does, in its own words.
[[ -z $FAIL ]] || { echo "montage: unable to read the pictures" >&2; exit 1; }
if [[ $HOLD == montage ]]; then
  printf 'the first half of a sheet' >"${!#}"
  echo $$ >>"$HELD"
  until [[ -e $GO ]]; do sleep 0.02; done
fi
echo sheet >"${!#}"
STANDIN
# rm holds where one of its files matches HOLD_RM (a pattern), until the test lets it go.
cat >"$bin"/rm <<STANDIN
#!/usr/bin/env bash
for file in "\$@"; do
  if [[ -n \$HOLD_RM && \$file == \$HOLD_RM && -e \$file ]]; then
    echo \$\$ >>"\$HELD"
    until [[ -e \$GO ]]; do sleep 0.02; done
  fi
done
exec $(command -v rm) "\$@"
STANDIN
chmod +x "$bin"/*
# With HOLD_EXIT (through BASH_ENV) the script is held as it is about to run that command, its
# last (`exit 0` once the sheet is said, `exit 1` once a failure is), until the test lets it
# go: no program runs there that a stand-in could hold. The hold waits on a pipe nobody writes
# to, as the script does: a sleep would have bash pass over a SIGINT that came as it ended
# well. The stand-ins, scripts too, are not held.
cat >"$work"/hold-exit <<'HOLD'
unset BASH_ENV
exec {hold}<> <(:)
set -T
trap '[[ $BASH_COMMAND != "$HOLD_EXIT" ]] || { echo $$ >>"$HELD"; until [[ -e $GO ]]; do read -r -t 0.02 -u "$hold" || :; done; }' DEBUG
HOLD
for ((i = 0; i < 100; i++)); do
  printf -v name 'frame_%03d.png' "$i"
  : >"$work/captures/$name"
done

# sheet [SETTING=VALUE...]: starts the script on the captures in a process group of its own,
# with every signal at its default; its sheet is $work/sheet.png, its process `group`. A row
# may give it other captures ($from), another sheet ($into) and another error output
# ($errors_to).
from=$work/captures into=$work/sheet.png errors_to=$work/err
sheet() {
  rm -f "$work"/held "$work"/go "$work"/sheet.png* "$work"/picked
  launch "the contact sheet" PATH="$bin:$PATH" PICKED="$work"/picked HELD="$work"/held \
    GO="$work"/go HOLD= HOLD_RM= FAIL= BASH_ENV= HOLD_EXIT= "$@" setsid bash \
    "$here"/scripts/contact-sheet.sh "$from" "$into" >"$work"/out 2>"$errors_to"
}
held() { [[ -s $work/held ]]; }
left() { compgen -G "$work/sheet.png.*" || true; }
# ended_by SIGNAL: lets what the row held go on, and wants the script ended by SIGNAL, having
# said nothing and left neither a sheet nor its complaints.
ended_by() {
  touch "$work"/go
  finish
  ((status == 128 + $(kill -l "$1"))) || fail "$row the script ended with $status"
  [[ ! -s $work/err && ! -e $work/sheet.png && -z $(left) ]] ||
    fail "$row the script said \"$(cat "$work"/err)\", or left $(left) $(ls "$work"/sheet.png 2>&1)"
}

# The time limit left at its default (no SHEET_SECONDS): a montage that never finishes is given
# its 60 s, then the script says so in one line and leaves no half-made sheet. The minute passes
# while the other rows run, in a folder of this row's own.
slow=$work/default
mkdir "$slow"
launch "the contact sheet with its time limit at its default" -u SHEET_SECONDS PATH="$bin:$PATH" \
  PICKED="$slow"/picked HELD="$slow"/held GO="$slow"/go HOLD=montage HOLD_RM= FAIL= setsid bash \
  "$here"/scripts/contact-sheet.sh "$work"/captures "$slow"/sheet.png >"$slow"/out 2>"$slow"/err
slow_group=$group slow_start=$EPOCHSECONDS

# 100 captures, 48 tiles at most: every third one, from the first, 34 in all.
sheet
finish
want=()
for ((i = 0; i < 100; i += 3)); do
  printf -v name 'frame_%03d.png' "$i"
  want+=("$work/captures/$name")
done
((status == 0)) || fail "the sheet of 100 captures ended with $status: $(cat "$work"/err)"
[[ $(cat "$work"/out) == "Contact sheet: $work/sheet.png (34 of 100 pictures)" ]] ||
  fail "the sheet of 100 captures said \"$(cat "$work"/out)\""
mapfile -t picked < <(grep "^$work/captures/" "$work"/picked)
[[ ${picked[*]} == "${want[*]}" ]] || fail "montage was given ${picked[*]}, not every third capture"
[[ -z $(left) ]] || fail "the sheet left $(left)"
echo "a sheet of more captures than tiles takes every few, in order, and counts them"

# A signal to the group while montage's complaints are taken away, once the sheet is made and
# said: the complaints are taken away all the same, no raw line is said, the sheet stays, and
# the script ends by the signal.
for signal in HUP TERM INT QUIT; do
  row="with SIG$signal as the sheet's complaints are taken away,"
  sheet HOLD_RM="$work/sheet.png.*"
  within_a_minute held || fail "$row the removal was not reached"
  kill -s "$signal" -- -"$group"
  touch "$work"/go
  finish
  ((status == 128 + $(kill -l "$signal"))) || fail "$row the script ended with $status"
  [[ ! -s $work/err && $(cat "$work"/sheet.png) == sheet && -z $(left) ]] ||
    fail "$row the script said \"$(cat "$work"/err)\", or left $(left), or lost the sheet"
  [[ $(cat "$work"/out) == "Contact sheet: $work/sheet.png (34 of 100 pictures)" ]] ||
    fail "$row the sheet was not said in its one line: $(cat "$work"/out)"
done
echo "a signal as the sheet's complaints are taken away leaves nothing, keeps the sheet and ends by it"

# A first signal while montage writes, then a second while the half-made sheet and the
# complaints are taken away: neither is left, nothing is said, and the script ends by the
# first signal.
while read -r first second; do
  row="with SIG$first as montage writes and SIG$second as the script takes away what it made,"
  sheet HOLD=montage HOLD_RM="$work/sheet.png"
  within_a_minute held || fail "$row montage was not reached"
  kill -s "$first" -- -"$group"
  within_a_minute eval '(($(wc -l <"$work"/held) == 2))' || fail "$row the removal was not reached"
  kill -s "$second" -- -"$group"
  ended_by "$first"
done <<ROWS
INT  INT
TERM HUP
HUP  QUIT
ROWS
echo "a second signal as the script takes away a half-made sheet leaves nothing"

# A montage that fails, then a signal while the script takes away its complaints: the signal is
# what ended it, not the failure; nothing is said, nothing left, and it ends by the signal. Without
# the signal, the failure is said in one line.
sheet FAIL=1
finish
((status == 1)) && [[ $(cat "$work"/err) == "No contact sheet: montage failed (montage: unable to read the pictures)" ]] ||
  fail "a montage that fails ended the script with $status, said \"$(cat "$work"/err)\""
for signal in INT TERM; do
  row="with SIG$signal as a failed sheet's complaints are taken away,"
  sheet FAIL=1 HOLD_RM="$work/sheet.png.*"
  within_a_minute held || fail "$row the removal was not reached"
  kill -s "$signal" -- -"$group"
  ended_by "$signal"
done
echo "a signal as a failed sheet is taken away is the signal, not the failure"

# A signal once the script has looked for one the last time, as it is about to exit: it ends
# the script by the signal all the same, and what was said stays true: a sheet said to be made
# is kept; a failed one's line is said and nothing of it is left.
while IFS='|' read -r at setting stream said sheet; do
  for signal in INT QUIT TERM HUP; do
    row="with SIG$signal as the script runs its last command, \`$at\`,"
    sheet BASH_ENV="$work"/hold-exit HOLD_EXIT="$at" "$setting"
    within_a_minute held || fail "$row it was not reached"
    kill -s "$signal" -- -"$group"
    # Not touch: this shell would say the script's end by the signal as touch ends.
    : >"$work"/go
    finish
    ((status == 128 + $(kill -l "$signal"))) || fail "$row the script ended with $status"
    other=err
    [[ $stream == out ]] || other=out
    [[ $(cat "$work/$stream") == "$said" && ! -s $work/$other && -z $(left) ]] ||
      fail "$row the script said \"$(cat "$work"/out "$work"/err)\", or left $(left)"
    [[ $(cat "$work"/sheet.png 2>/dev/null) == "$sheet" ]] ||
      fail "$row the sheet is \"$(cat "$work"/sheet.png 2>&1)\", not \"$sheet\""
  done
done <<ROWS
exit 0|HOLD=|out|Contact sheet: $work/sheet.png (34 of 100 pictures)|sheet
exit 1|FAIL=1|err|No contact sheet: montage failed (montage: unable to read the pictures)|
ROWS
echo "a signal as the script exits, its last look for one done, ends it by the signal"

# A signal while the script's last line, a failure's, is blocked (its error output a full pipe
# nobody reads) ends it as it stands, by the signal: the line is not said, nor is a raw line of
# bash's, and nothing is left.
mkfifo "$work"/blocked
mkdir "$work"/no-captures
while IFS='|' read -r what setting captures target; do
  for signal in INT QUIT TERM HUP; do
    row="with SIG$signal as the script says $what in a blocked line,"
    exec {pipe}<>"$work"/blocked
    head -c 65536 /dev/zero >&"$pipe"
    errors_to=$work/blocked from=$captures into=$target
    sheet "$setting"
    errors_to=$work/err from=$work/captures into=$work/sheet.png
    within_a_minute eval '[[ $(cat /proc/$group/wchan 2>/dev/null) == *pipe_write ]]' ||
      fail "$row the line was not blocked"
    kill -s "$signal" -- -"$group"
    # The script is let end before the pipe is read: one that would write once it could goes on
    # only then, and then says its line.
    within_a_minute ended "$group" 2>/dev/null || true
    { head -c 65536 <&"$pipe" >/dev/null; } 2>/dev/null
    finish
    said=
    ! read -r -t 0 -u "$pipe" || IFS= read -r -t 1 -u "$pipe" said || true
    exec {pipe}>&-
    ((status == 128 + $(kill -l "$signal"))) || fail "$row the script ended with $status"
    [[ -z $said && ! -s $work/out && ! -e $work/sheet.png && -z $(left) ]] ||
      fail "$row the script said \"$said\", or left $(left) $(ls "$work"/sheet.png 2>&1)"
  done
done <<ROWS
that the captures' folder has none|HOLD=|$work/no-captures|$work/sheet.png
that SHEET_SECONDS is no number|SHEET_SECONDS=abc|$work/captures|$work/sheet.png
that it cannot write in the sheet's folder|HOLD=|$work/captures|$work/missing/sheet.png
that montage failed|FAIL=1|$work/captures|$work/sheet.png
ROWS
echo "a signal as the script's last line is blocked ends it by the signal, the line unsaid"

# A sheet into a folder that is not there: one line that says so, in the script's words, and
# no raw line of bash's; montage is never run.
launch "the contact sheet" PATH="$bin:$PATH" PICKED="$work"/picked HELD="$work"/held \
  GO="$work"/go HOLD= HOLD_RM= FAIL= setsid bash "$here"/scripts/contact-sheet.sh "$work"/captures \
  "$work"/missing/sheet.png >"$work"/out 2>"$work"/err
rm -f "$work"/picked
finish
((status == 1)) || fail "a sheet into a missing folder ended the script with $status"
[[ $(cat "$work"/err) == "No contact sheet: cannot write in $work/missing: No such file or directory" &&
  ! -s $work/out && ! -e $work/picked ]] ||
  fail "a sheet into a missing folder said \"$(cat "$work"/err)\", or ran montage"
echo "a sheet into a missing folder is said in one line"

group=$slow_group launched="the contact sheet with its time limit at its default"
finish
row="with its time limit at its default, and a montage that never finishes,"
((status == 1)) || fail "$row the script ended with $status"
[[ $(cat "$slow"/err) == "No contact sheet: montage did not finish within 60 s" && ! -s $slow/out ]] ||
  fail "$row the script said \"$(cat "$slow"/out "$slow"/err)\""
[[ ! -e $slow/sheet.png && -z $(compgen -G "$slow/sheet.png.*") ]] ||
  fail "$row the script left $(ls "$slow")"
((EPOCHSECONDS - slow_start >= 60)) || fail "$row the script gave up after $((EPOCHSECONDS - slow_start)) s"
echo "a montage that never finishes is given 60 s where no time limit is set"
