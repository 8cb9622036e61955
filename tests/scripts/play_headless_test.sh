#!/usr/bin/env bash
# The play command where there is no display: it says it runs headless, plays its bounded
# run (title, demo, a new game) and ends with 0, leaving pictures, a contact sheet and the sound
# under the build tree. The sheet is an extra: a picture it cannot read, or a sheet that cannot
# be put in place, is said in one line and changes neither. A sheet program killed outright is
# a step killed outright. A run that cannot
# start names the setting at fault and leaves the earlier run's output as it was; so does a run
# whose sound could not all be written, and one a signal cuts short, with its error output's
# reader gone or not. Pictures, sound or a current folder aimed into the folders the run
# replaces cannot start.
# The rows run in parts, each a test of its own: `runs`, the whole run and its sheet;
# `sheets`, the short runs whose sheet fails in each way; `refusals`, the settings a run
# cannot start with; `cuts` and `kills`, the runs a signal to the command or to the program
# alone cuts short; `fails`, the runs whose output's reader has gone or whose sound fills the
# disk; and `clashes`, two commands at once and a build folder that cannot be written. All use
# the build folder's run folders: no two of them run at once.
# Usage: play_headless_test.sh BUILD_DIR runs|sheets|refusals|cuts|kills|fails|clashes
set -euo pipefail
parts="runs|sheets|refusals|cuts|kills|fails|clashes"
build=$(cd "${1:?usage: play_headless_test.sh BUILD_DIR $parts}" && pwd)
part=${2:?usage: play_headless_test.sh BUILD_DIR $parts}
# A part of another name would run the set-up alone and test nothing.
[[ $part =~ ^($parts)$ ]] || { echo "usage: play_headless_test.sh BUILD_DIR $parts" >&2; exit 2; }
here=$(cd "$(dirname "$0")/../.." && pwd)
log=$(mktemp)
err=$(mktemp)
fake=$(mktemp -d)
group=
# A run left behind by a failed check is ended with the test, before its folders go, so that
# nothing writes into them as they go. A folder the test made unwritable is made writable again
# first: a user who is not root could not take it away.
trap '[[ -z $group ]] || end_started; chmod -R u+w "$fake" 2>/dev/null || true; rm -rf "$log" "$err" "$fake"' EXIT
fail() { cat "$log" "$err" >&2; echo "$*" >&2; exit 1; }
source "$here"/tests/scripts/common.sh
pictures() { (($(find "$1" -name 'frame_*.png' 2>/dev/null | wc -l) >= 3)); }
# The play command as a user without a display starts it, with the settings given.
clean=(env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_HOST -u KREL_INPUT -u KREL_CWD -u KREL_CAPTURE
  -u KREL_CAPTURE_FRAMES -u KREL_WAV -u KREL_RUN_LIMIT_MS)
start() { "${clean[@]}" "$@" timeout 600 bash "$here"/scripts/run-demo.sh "$build"; }
play() { start "$@" >"$log" 2>&1; }
out=$build/play-headless
marker=$out/earlier-run.txt
run=$build/play-headless.new

if [[ $part == runs ]]; then
play || fail "the headless run ended with $?"
grep -q "running headless" "$log" || fail "no word that the run is headless"
grep -q "$out/captures" "$log" || fail "the pictures' folder is not named"
# Every two seconds of an 80-second run, and the last picture.
pictures=$(find "$out"/captures -name 'frame_*.png' | wc -l)
((pictures >= 35)) || fail "only $pictures pictures"
[[ -s $out/captures/final.png ]] || fail "no final picture"
[[ $(head -c 4 "$out"/sound.wav) == RIFF ]] || fail "no sound file"
# 80 s of 22050 Hz 16-bit stereo.
(($(stat -c %s "$out"/sound.wav) > 80 * 22050 * 4)) || fail "the sound file is short"
# The sheet, a PNG file whole, of every few pictures (at most 48 tiles), named in its own line
# with how many of how many it holds.
whole_png "$out"/sheet.png || fail "no contact sheet"
all=$(find "$out"/captures -maxdepth 1 -name '*.png' | wc -l)
every=$(((all + 47) / 48))
grep -qxF "Contact sheet: $out/sheet.png ($(((all + every - 1) / every)) of $all pictures)" "$log" ||
  fail "the contact sheet of $all pictures is not named in its line"
echo "headless run: $pictures pictures, sound and sheet in $out"
fi

if [[ $part == sheets ]]; then
# Short runs whose sheet is made of pictures beside one it cannot read, or cannot be made: each
# still names its pictures and sound, before the sheet, says what became of the sheet in its
# own lines, and ends with 0, its run in place. A picture the program cannot read (a file of
# the user's among the pictures) is named in a line of its own and left out; a sheet that
# cannot be put in place (a folder has its name) is said in the program's one line. A sheet
# program killed outright (the out-of-memory killer) ends the command as any step killed so,
# with 137 and its one line. The rows run in a build folder of their own, whose programs are
# BUILD_DIR's but for the sheet's stand-in, which does what FAKE_SHEET asks first. Columns:
# what the sheet meets, the exit code, and the lines that say what became of the sheet, in
# order (@ the run folder, | ends a line).
fb=$fake/build
out=$fb/play-headless
mkdir -p "$fb" "$fake"/captures
ln -s "$build"/krel "$build"/make_demo_data "$fb"/
cat >"$fb"/contact_sheet <<STANDIN
#!/usr/bin/env bash
case \$FAKE_SHEET in
  unplaced) mkdir -- "\${!#}" ;;
  killed) kill -s KILL \$\$ ;;
esac
exec "$build"/contact_sheet "\$@"
STANDIN
chmod +x "$fb"/contact_sheet
notes=$fake/captures/zz-notes.png
echo "not a picture" >"$notes"
while IFS=, read -r meets code said; do
  row="with a sheet that meets $meets"
  settings=(FAKE_SHEET="$meets" KREL_RUN_LIMIT_MS=2000)
  pictures=$out/captures
  if [[ $meets == unreadable ]]; then
    pictures=$fake/captures
    rm -f "$pictures"/frame_*.png "$pictures"/final.png
    settings+=(KREL_CAPTURE="$pictures")
  fi
  status=0
  "${clean[@]}" "${settings[@]}" timeout 600 bash "$here"/scripts/run-demo.sh "$fb" >"$log" 2>&1 ||
    status=$?
  ((status == code)) || fail "$row the run ended with $status"
  [[ -s $pictures/final.png && -s $out/sound.wav && ! -e $out.new ]] || fail "$row the run is not in place"
  all=$(find "$pictures" -maxdepth 1 -name '*.png' | wc -l)
  said=${said//@notes/$notes}
  said=${said//@all/$all}
  said=${said//@read/$((all - 1))}
  [[ $(grep -A 9 "^Sound: $out/sound.wav$" "$log" | tail -n +2 | tr '\n' '|') == "${said//@/$out}" ]] ||
    fail "$row the sheet is not said, after the pictures and the sound, in its lines: ${said//@/$out}"
  case $meets in
    unreadable) whole_png "$out"/sheet.png ;;
    unplaced) [[ -d $out/sheet.png && -z $(ls -A "$out"/sheet.png) ]] ;;
    killed) [[ ! -e $out/sheet.png ]] ;;
  esac || fail "$row what has the sheet's name is not as the lines say"
  [[ -z $(compgen -G "$out/sheet.png.*") ]] || fail "$row the sheet's draft is left: $(compgen -G "$out/sheet.png.*")"
done <<ROWS
unreadable,0,Left out of the contact sheet: @notes: not a PNG file|Contact sheet: @/sheet.png (@read of @all pictures, 1 left out)|
unplaced,0,No contact sheet: @/sheet.png names a folder, not a file|
killed,137,The contact sheet was cut short by SIGKILL: this run's pictures are in @/captures and its sound in @/sound.wav; no contact sheet was made|
ROWS
# A TMPDIR that is not there changes nothing: no raw line, the sheet is made.
status=0
"${clean[@]}" TMPDIR="$fake"/no-such-folder KREL_RUN_LIMIT_MS=2000 timeout 600 bash \
  "$here"/scripts/run-demo.sh "$fb" >"$log" 2>&1 || status=$?
((status == 0)) && whole_png "$out"/sheet.png && ! grep -qi "mktemp\|No such file" "$log" ||
  fail "with a TMPDIR that is not there the run ended with $status, the sheet is not made, or a raw line is said"
echo "a sheet beside a picture it cannot read, or that cannot be made, is said in its lines"

fi

if [[ $part != runs && $part != sheets ]]; then
# A short run first, the earlier run that the rows keep.
play KREL_RUN_LIMIT_MS=2000 || fail "the earlier run ended with $?"
fi

if [[ $part == refusals ]]; then
# Runs that cannot start, after a good run: each ends with 1, its error output begins
# with the setting at fault as the program itself names it, in printable text (a binary input
# script's bytes are escaped), and the earlier run's output stays.
# Those the script checks itself stop before anything is written, with nothing on the output;
# the largest limit the program takes passes, so the missing script after it is what stops.
# A sound file the program cannot write is refused once it has made the pictures' folder,
# which the closing line names. The last rows aim into the folders the run replaces: into
# each, the folder itself from the repo root through a ./, and through a link.
# Columns: the setting named, who refuses it (script or program), the settings given.
within=$(realpath --relative-to="$here" "$build")/./play-headless.new
ln -s "$run" "$fake"/link
missing=$fake/my-input.txt
binary=$fake/binary-input
printf '\x7fELF\x02\x01\x01\x00\x1b[2J\n' >"$binary"
while read -r named by settings; do
  echo "an earlier run" >"$marker"
  read -ra given <<<"$settings"
  status=0
  start "${given[@]}" >"$log" 2>"$err" || status=$?
  ((status == 1)) || fail "with $settings the run ended with $status, not 1"
  head -n 1 "$err" | grep -q "^krel: $named" || fail "with $settings $named is not named first"
  ! LC_ALL=C grep -q $'[^\t -~]' "$err" || fail "with $settings the error output holds control bytes"
  [[ $by == program || ! -s $log ]] || fail "with $settings the run went on before stopping"
  # The closing line names only what the run wrote.
  while read -r named_path; do
    [[ -e $named_path ]] || fail "with $settings the closing line names $named_path, which is not there"
  done < <(grep -oE "(pictures|sound) (so far )?((are|is) )?in [^ ;]*[^ ;.]" "$err" | awk '{print $NF}')
  [[ -f $marker && -s $out/captures/final.png ]] ||
    fail "with $settings the earlier run's output is gone"
done <<CASES
KREL_RUN_LIMIT_MS   script  KREL_RUN_LIMIT_MS=abc
KREL_RUN_LIMIT_MS   script  KREL_RUN_LIMIT_MS=-5
KREL_RUN_LIMIT_MS   script  KREL_RUN_LIMIT_MS=18446744073710
KREL_INPUT          script  KREL_RUN_LIMIT_MS=18446744073709 KREL_INPUT=$missing
KREL_INPUT          script  KREL_INPUT=$missing
KREL_INPUT          script  KREL_INPUT=$fake
KREL_CAPTURE_FRAMES program KREL_CAPTURE_FRAMES=every:0
KREL_INPUT          program KREL_INPUT=$binary
KREL_CAPTURE        program KREL_CAPTURE=$binary/captures
KREL_WAV            program KREL_WAV=$fake/no-such-folder/sound.wav
KREL_CAPTURE        script  KREL_CAPTURE=$out/captures
KREL_WAV            script  KREL_WAV=$out/sound.wav
KREL_CWD            script  KREL_CWD=$out
KREL_CAPTURE        script  KREL_CAPTURE=$within
KREL_WAV            script  KREL_WAV=$run/sound.wav
KREL_CWD            script  KREL_CWD=$fake/link/cwd
CASES
# The refusal of a place inside the folders the run replaces names the one it is inside, as
# given and whole (the build folder as the command names it), and is the only line. Columns:
# the setting, the folder it names, the place given.
while read -r named folder place; do
  echo "an earlier run" >"$marker"
  status=0
  start "$named=$place" >"$log" 2>"$err" || status=$?
  said="krel: $named: $place is inside $build/$folder, which each headless run replaces; choose a place outside it"
  ((status == 1)) && [[ $(cat "$err") == "$said" && ! -s $log ]] ||
    fail "with $named=$place the run ended with $status, or did not say only: $said"
  [[ -f $marker && -s $out/captures/final.png ]] || fail "with $named=$place the earlier run's output is gone"
done <<CASES
KREL_CAPTURE  play-headless      $out/x
KREL_WAV      play-headless.old  $build/play-headless.old/sound.wav
KREL_CWD      play-headless.next $build/play-headless.next
KREL_CAPTURE  play-headless.new  $within/captures
CASES
echo "a run that cannot start names its setting and keeps the earlier run's output"
fi

if [[ $part == cuts || $part == kills ]]; then

# A signal cuts the run short: Ctrl-C or a hang-up reaches the whole process group, the program
# too; a SIGTERM may reach the script alone, and any signal may reach the program alone (a kill
# from another terminal, a task manager, the machine's shutdown, the out-of-memory killer). The
# program quits as from its own quit but ends with 128 + the signal, saying at what game time;
# SIGKILL ends it on the spot. The part-run must not take the earlier run's place: the command
# ends as the signal stopped it and names, in its own words, where the part-run's pictures and
# sound are. Every picture left is whole, and the sound file's header gives what it holds, to
# within the last second of sound (the header's last update before a kill). Each run starts in
# a session of its own with every signal at its default, as from a terminal, with a limit it
# cannot reach, and is signalled once it has written a few pictures.
# Columns: the signal, sent to the process group, the script or the program, the exit code, the
# pictures' folder and the sound file.
while read -r signal to code pictures sound; do
  # `cuts` sends the signal to the command, `kills` to the program alone.
  [[ $part == cuts && $to != program || $part == kills && $to == program ]] || continue
  echo "an earlier run" >"$marker"
  earlier=$(ls "$out"/captures)
  rm -rf "$run" "$pictures" "$sound"  # pictures of an earlier part-run would not count
  given=(KREL_RUN_LIMIT_MS=18446744073709)
  [[ $pictures == "$run"/* ]] || given+=(KREL_CAPTURE="$pictures")
  [[ $sound == "$run"/* ]] || given+=(KREL_WAV="$sound")
  "${clean[@]}" --default-signal "${given[@]}" setsid bash "$here"/scripts/run-demo.sh "$build" \
    >"$log" 2>"$err" &
  group=$!
  within_a_minute pictures "$pictures" || fail "with $signal to the $to the run wrote no pictures"
  case $to in
    group) kill -s "$signal" -- -"$group" ;;
    script) kill -s "$signal" "$group" ;;
    # The game: the one program named krel that this test started.
    program)
      started_named krel
      ((${#named[@]} == 1)) || fail "with $signal to the $to ${#named[@]} games were found, not one"
      kill -s "$signal" "${named[0]}"
      ;;
  esac
  # 2>/dev/null: this shell would report the end by a signal on its error output.
  within_a_minute ended "$group" 2>/dev/null || fail "with $signal to the $to the run did not end"
  status=0
  wait "$group" 2>/dev/null || status=$?
  ((status == code)) || fail "with $signal to the $to the command ended with $status, not $code"
  grep -qF "in $out is kept; this run's pictures so far are in $pictures and its sound in $sound." \
    "$err" || fail "with $signal to the $to the part-run's pictures and sound are not named"
  pictures "$pictures" && [[ -s $sound ]] ||
    fail "with $signal to the $to the part-run's pictures and sound are not where they are named"
  if [[ $to == program ]]; then
    grep -q "^The run was cut short by SIG$signal: the earlier run's output" "$err" ||
      fail "with $signal to the $to the command does not say what cut the run short"
  fi
  # The program hears the signal itself, passed on to it at once when it reached the command.
  if [[ $signal != KILL ]]; then
    grep -qE "^krel: SIG$signal: the run was cut short at [0-9]+\.[0-9] s of game time; the game quit and the program ends with $code$" "$err" ||
      fail "with $signal to the $to the program does not say when the run was cut"
  fi
  ! grep -qE "line [0-9]+: +[0-9]+ " "$err" || fail "with $signal to the $to a raw shell line is said"
  for picture in "$pictures"/*.png; do
    whole_png "$picture" || fail "with $signal to the $to ${picture##*/} is not whole"
  done
  wav_sizes "$sound"
  # A second of 22050 Hz 16-bit stereo, and the mix of one 120 Hz tick past it.
  ((riff == data + 36 && data <= length - 44 && length - 44 - data <= 88200 + 4 * 184)) ||
    fail "with $signal to the $to the sound's header gives $data bytes in a file of $length"
  [[ -f $marker && $(ls "$out"/captures) == "$earlier" ]] ||
    fail "with $signal to the $to the earlier run's output is gone"
  group=
done <<SIGNALS
INT   group   130  $run/captures          $run/sound.wav
TERM  script  143  $fake/part-pictures    $fake/part-sound.wav
HUP   group   129  $run/captures          $run/sound.wav
INT   program 130  $run/captures          $run/sound.wav
TERM  program 143  $fake/part-pictures    $fake/part-sound.wav
HUP   program 129  $run/captures          $run/sound.wav
KILL  program 137  $run/captures          $run/sound.wav
SIGNALS
echo "a run a signal cuts short ends as the signal stopped it and keeps the earlier run's output"
fi

if [[ $part == fails ]]; then

# The error output a pipe whose reader has gone (a `| tee` that the same Ctrl-C ended): nothing
# can be said, but no file is lost for it. The program and the command pass over the writes
# nobody reads; the run ends as the signal asked, its pictures whole and its sound's header
# true, and the earlier run's output stays.
echo "an earlier run" >"$marker"
earlier=$(ls "$out"/captures)
rm -rf "$run"
mkfifo "$fake"/lines
"${clean[@]}" --default-signal KREL_RUN_LIMIT_MS=18446744073709 setsid bash \
  "$here"/scripts/run-demo.sh "$build" >"$log" 2>"$fake"/lines &
group=$!
exec {reader}<"$fake"/lines
within_a_minute pictures "$run"/captures || fail "with its error output a pipe the run wrote no pictures"
exec {reader}<&-
kill -s INT -- -"$group"
within_a_minute ended "$group" 2>/dev/null || fail "with no reader of its error output the run did not end"
status=0
wait "$group" 2>/dev/null || status=$?
((status == 130)) || fail "with no reader of its error output the command ended with $status, not 130"
for picture in "$run"/captures/*.png; do
  whole_png "$picture" || fail "with no reader of its error output ${picture##*/} is not whole"
done
wav_sizes "$run"/sound.wav
((riff == data + 36 && data == length - 44)) ||
  fail "with no reader of its error output the sound's header gives $data bytes in a file of $length"
[[ -f $marker && $(ls "$out"/captures) == "$earlier" ]] ||
  fail "with no reader of its error output the earlier run's output is gone"
group=
# Its output a pipe whose reader has gone (`| head -c 0`): the run goes to its end and takes the
# earlier one's place, with nothing said of the writes nobody read.
echo "an earlier run" >"$marker"
status=0
(start KREL_RUN_LIMIT_MS=2000 2>"$err" | head -c 0; exit "${PIPESTATUS[0]}") || status=$?
((status == 0)) && [[ ! -s $err && ! -f $marker && -s $out/captures/final.png ]] ||
  fail "with no reader of its output the command ended with $status, or the run is not in place"
echo "an output or error output whose reader has gone costs no file"

# A disk that fills under the sound (at 5 MB, past the largest file of the demo data, short of
# the run's 7 MB of sound): the run goes to its end, says where the sound stops, ends with 3
# and keeps the earlier run's output. Its output goes through pipes, which the limit does not
# reach. SIGXFSZ is at its default, as a user's shell leaves it: the program answers a full
# disk itself (env sets it, as bash cannot reset a signal ignored when it started).
full_disk_run() {
  ulimit -f 5000
  start --default-signal=XFSZ KREL_WAV="$fake"/sound.wav
}
echo "an earlier run" >"$marker"
status=0
(full_disk_run 2>&1 >&3 | cat >"$err") 3>&1 | cat >"$log" || status=$?
((status == 3)) || fail "with the sound on a disk that fills the run ended with $status, not 3"
grep -q "^krel: cannot write $fake/sound.wav: File too large; the sound in it stops after" "$err" ||
  fail "the sound that could not be written is not said"
grep -qF "this run's pictures are in $run/captures and its sound in $fake/sound.wav." "$err" ||
  fail "with the sound elsewhere the failed run does not name where its pictures and sound are"
[[ -f $marker && -s $out/captures/final.png ]] ||
  fail "with the sound on a disk that fills the earlier run's output is gone"
# The same with its error output a pipe whose reader has gone: still 3, and nothing else.
status=0
(full_disk_run 2>&1 >/dev/null | head -c 0; exit "${PIPESTATUS[0]}") || status=$?
((status == 3)) && [[ -f $marker ]] ||
  fail "with the sound on a disk that fills and no reader of its error output the run ended with $status, not 3"
echo "a run whose sound could not be written ends with 3 and keeps the earlier run's output"
fi

if [[ $part == clashes ]]; then
# Two play commands at once in one build folder: the second is refused at once, before it
# builds, writes or deletes anything, and says that another is using the folder, while the
# first's part-run and the earlier run are untouched. A play.sh of a checkout whose build
# folder is this one (through a link) is refused the same way. A command killed outright
# leaves its game playing on, in a session of its own: the next command is refused, naming the
# game, a live process, and once the game has ended the next run plays.
checkout=$fake/checkout
mkdir -p "$checkout"
cp -r "$here"/scripts "$checkout"/
ln -s "$build" "$checkout"/build
echo "an earlier run" >"$marker"
earlier=$(ls "$out"/captures)
rm -rf "$run"
"${clean[@]}" --default-signal KREL_RUN_LIMIT_MS=18446744073709 setsid bash \
  "$here"/scripts/run-demo.sh "$build" >"$log" 2>"$err" &
group=$!
within_a_minute pictures "$run"/captures || fail "the first of two runs wrote no pictures"
for second in run-demo.sh play.sh; do
  command=("$here"/scripts/run-demo.sh "$build")
  [[ $second == run-demo.sh ]] || command=("$checkout"/scripts/play.sh)
  before=$(find "$run"/captures -name 'frame_*.png' | wc -l)
  status=0
  "${clean[@]}" timeout 60 bash "${command[@]}" >"$fake"/second.log 2>&1 || status=$?
  ((status == 1)) || fail "a second run ($second) beside the first ended with $status, not 1"
  grep -qE "^$second: another play command \(process $group\) is using .*; this one stops without building or changing anything there$" \
    "$fake"/second.log && (($(wc -l <"$fake"/second.log) == 1)) ||
    { cat "$fake"/second.log >&2; fail "the second run ($second) does not say in one line that another uses the folder"; }
  (($(find "$run"/captures -name 'frame_*.png' | wc -l) >= before)) && kill -0 "$group" ||
    fail "the second run ($second) took the first one's pictures"
  [[ -f $marker && $(ls "$out"/captures) == "$earlier" ]] ||
    fail "the second run ($second) took the earlier run's output"
done
started_named krel
((${#named[@]} == 1)) || fail "${#named[@]} games of the first run were found, not one"
game=${named[0]}
# In braces, with this shell's report of the end by a signal.
{
  kill -s KILL -- -"$group"
  within_a_minute ended "$group" || fail "the first of two runs did not end"
  wait "$group" || true
} 2>/dev/null
group=
# The game of a command killed outright is ended by its step's keeper within seconds; a command
# started at once waits for that, then plays.
play KREL_RUN_LIMIT_MS=2000 || fail "right after a run killed outright the next run ended with $?"
gone "$game" || fail "the game of a command killed outright runs on"
echo "a second run beside the first is refused at once; a killed command's game ends with it"

# A build folder that cannot be written, or a checkout in which it cannot be made (another
# user's checkout, run as oneself): play.sh says so with the reason, before anything is built,
# and ends with 1. Root writes anything, so the run is nobody's when the test runs as root.
as=()
((EUID != 0)) || as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
for case in "no right to write in build" "no build, no right to write in the checkout"; do
  # The case before left it unwritable: to its owner too, when the test is not root's.
  chmod -R u+w "$checkout"
  rm -rf "$checkout"
  mkdir -p "$checkout"
  cp -r "$here"/scripts "$checkout"/
  [[ $case == "no build"* ]] || mkdir "$checkout"/build
  chmod -R a+rX "$fake"
  chmod a-w "$checkout" "$checkout"/build 2>/dev/null || true
  status=0
  "${clean[@]}" "${as[@]}" timeout 60 bash "$checkout"/scripts/play.sh >"$log" 2>"$err" || status=$?
  ((status == 1)) || fail "with $case play.sh ended with $status, not 1"
  grep -qxF "play.sh: cannot write in the build folder $checkout/build: Permission denied" "$err" &&
    (($(wc -l <"$err") == 1)) && [[ ! -s $log ]] || fail "with $case play.sh does not say why in one line"
done
chmod -R u+w "$checkout"
echo "a build folder that cannot be written is said with the reason"
fi
