#!/usr/bin/env bash
# The programs on the demo data damaged one file at a time, on a current directory where
# nothing can be written and on a full disk: each stops with exit code 1 and its reason where
# it cannot go on, and where the game goes on (back to the title, without a picture, a movie,
# the save, the screen grab or digital sound) it says on the error output what failed, once,
# however often it meets it. On a disk that fills under the run's own pictures or sound the
# run goes to its end, says the first failure, and ends with 3, leaving a sound file whose
# header matches what it holds and no picture cut short. The full disk is a file size limit
# (ulimit -f) whose signal is left at its default, as a user's shell leaves it. Short of
# memory (ulimit -v), each program and the demo data's maker stop with one line that says so,
# or go on without what could not be held, saying so once; never a crash. Those rows are left
# out of the sanitizer build, whose runtime reserves more address space than any limit leaves:
# its CMakeCache.txt has KREL_SANITIZE on.
# The rows run in parts, each a test of its own: part PART of PARTS runs the rows of the list of
# damage that fall to it, the longest first to the part with the least game time so far; the
# first part also the demo data's maker, the last also the run killed outright (1/1, the
# default, runs all).
# Usage: damaged_data_test.sh BUILD_DIR [PART/PARTS]
set -euo pipefail
build=$(cd "${1:?usage: damaged_data_test.sh BUILD_DIR [PART/PARTS]}" && pwd)
[[ ${2:-1/1} =~ ^([1-9][0-9]*)/([1-9][0-9]*)$ ]] && ((BASH_REMATCH[1] <= BASH_REMATCH[2])) ||
  { echo "usage: damaged_data_test.sh BUILD_DIR [PART/PARTS], not part $2" >&2; exit 2; }
part=${BASH_REMATCH[1]}
parts=${BASH_REMATCH[2]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/make_demo_data "$work"/demo >/dev/null
sanitized=0
grep -qiE '^KREL_SANITIZE:BOOL=(ON|1|TRUE|YES|Y)$' "$build"/CMakeCache.txt && sanitized=1

# only_owners_write DIR [PATH...]: a program that runs as another user, and every folder on its
# way, are no one's to change but their owner's: another user who could would swap in a program
# of their own, to run as that user. Nothing in DIR may be written by any but its owner (no
# write bit for group or others), and as root, where the program runs as nobody (`as`), nobody
# may write the PATHs given and nothing else there. The test stops otherwise.
only_owners_write() {
  local dir=$1 open may
  shift
  open=$(find "$dir" ! -type l -perm /022)
  [[ -z $open ]] || { echo "others may write $open" >&2; exit 1; }
  ((EUID == 0)) || return 0
  may=$("${as[@]}" find "$dir" -writable | sort)
  [[ $may == "$(printf '%s\n' "$@" | sort)" ]] ||
    { echo "nobody may write $may, not only $*" >&2; exit 1; }
}

# make_demo_data where it may not write, as a user without the right (root writes anything,
# so as root it runs as nobody, who may write only the folder the row fills), and under a file
# size limit: the folder or file it could not make, with the system's reason, and exit code 1.
if ((part == 1)); then
mkdir -p "$work"/tool/bin "$work"/tool/locked "$work"/tool/lockeddata/disc/data "$work"/tool/full
cp "$build"/make_demo_data "$work"/tool/bin/
chmod -R go-w "$work"/tool
chmod a-w "$work"/tool/locked "$work"/tool/lockeddata/disc/data
as=()
if ((EUID == 0)); then
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod a+x "$work"
  chown nobody: "$work"/tool/full
fi
only_owners_write "$work"/tool "$work"/tool/full
# output folder | file size limit (KB) | what the error output says (a grep -E expression)
while IFS='|' read -r out fsize said; do
  status=0
  (ulimit -f "$fsize"
    exec env --default-signal=XFSZ "${as[@]}" "$work"/tool/bin/make_demo_data "$out") \
    >/dev/null 2>"$work"/err || status=$?
  [[ $status -eq 1 ]] && grep -qxE "$said" "$work"/err ||
    { cat "$work"/err >&2; echo "make_demo_data into $out (limit $fsize) ended with $status" >&2; exit 1; }
done <<LIST
$work/tool/locked|unlimited|make_demo_data: cannot make the folder $work/tool/locked/disc/data: Permission denied
$work/tool/lockeddata|unlimited|make_demo_data: cannot write $work/tool/lockeddata/disc/data/gym.kvd: Permission denied
$work/tool/full|100|make_demo_data: cannot write $work/tool/full/disc/data/gym.kvd: File too large
LIST
fi

# Keys at their times (ms), tapped; the title's ring is up by 10 s.
source "$(dirname "$0")"/common.sh
# Enter opens the passport on "New Game" and a second Enter chooses it.
keys 10000 Enter 12000 Enter >"$work"/new-game.txt
# The same, then in level 1 F5 opens the passport's save slots and Enter saves in the first.
keys 10000 Enter 12000 Enter 25000 F5 27000 Enter >"$work"/save.txt
# A new game, then in level 1 F7 grabs the screen.
keys 10000 Enter 12000 Enter 25000 F7 >"$work"/grab.txt
: >"$work"/none.txt

# The damage, done to a fresh copy of the data drive and current directory; it may add host
# settings to the run and limit the size of the files it writes (KB, as ulimit -f) or the
# memory it has (KB, as ulimit -v).
damage() {
  local file=$work/run/$2 cwd=$work/run/cwd
  case $1 in
    cut*) truncate -s "${1#cut}" "$file" ;;
    # Two gigabytes that take no room on the disc.
    sparse2G) truncate -s 2G "$file" ;;
    half) truncate -s $(($(stat -c %s "$file") / 2)) "$file" ;;
    # The spare word and the room count after the texture pages, as a count gone wrong.
    rooms) pages=$(od -An -tu4 -j4 -N4 "$file" | tr -d ' ')
      printf '\xff\xff\xff\xff\xff\xff\xff\xff' |
        dd of="$file" bs=1 seek=$((8 + pages * 65536)) conv=notrunc status=none ;;
    folder) rm -f "$file" && mkdir "$file" ;;
    # A good copy outside the drive's folder, linked to from the file's place.
    outlink) mv "$file" "$work/run/outside" && ln -s "$work/run/outside" "$file" ;;
    # A folder where the program writes a file of that name.
    inTheWay) mkdir "$file" ;;
    # The middle third of the file overwritten with zeros.
    third) size=$(stat -c %s "$file")
      head -c $((size / 3)) /dev/zero |
        dd of="$file" bs=65536 seek=$((size / 3)) oflag=seek_bytes conv=notrunc status=none ;;
    full100) fsize=100 ;;
    memory*) vsize=${1#memory} ;;
    full8) fsize=8 ;;
    gone) rm "$file" ;;
    empty) : >"$file" ;;
    mistyped) sed -i 's/DeviceID=0x/DeviceID=x/' "$file" ;;
    # As some editors save a UTF-8 text: a byte-order mark before the first line.
    bom) printf '\xef\xbb\xbf' | cat - "$file" >"$file.new" && mv "$file.new" "$file" ;;
    bigid) sed -i 's/^DeviceID=.*/DeviceID=99999999999\r/' "$file" ;;
    bigport) sed -i 's/^DevicePort=.*/DevicePort=0x1FFFFFFFF\r/' "$file" ;;
    # A file there that the player may not read; root reads anything, so the run is nobody's,
    # who may write the game's current directory and nothing else.
    unreadable) chmod 000 "$file"
      if ((EUID == 0)); then
        chmod -R a+rX,go-w "$work"/run && chmod 000 "$file" && chmod a+x "$work"
        chown nobody: "$cwd"
        # The build may lie where nobody cannot reach it.
        bin=$work/run/bin && mkdir -m 755 "$bin" && cp "$build/${command[0]}" "$bin"/
        as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        only_owners_write "$work"/run "$cwd"
      fi ;;
    noirq) sed -i '/^DeviceIRQ=/d' "$file" ;;
    # Folders in the way of a save slot and of the settings in the current directory.
    blocked) mkdir "$cwd/savegame.0" "$cwd/settings.dat" ;;
    # What writers stopped mid-way left at the first temporary names the saves would take: a
    # folder and a file cut short. Each save passes them by and leaves them as they are.
    leftovers) mkdir "$cwd/savegame.0~1" "$cwd/settings.dat~1"
      printf 'cut sh' >"$cwd/savegame.0~2"
      left=("$cwd/savegame.0~2") ;;
    # The sound on a disk that fills at 1 MB; the pictures on one already full.
    fullsound) settings+=(KREL_WAV="$file"); fsize=1024 ;;
    fullpictures) settings+=(KREL_CAPTURE="$file" KREL_CAPTURE_FRAMES=every:30); fsize=0 ;;
    # A disk that fills part-way through a picture: the small ones fit, the larger do not.
    fullpictures15) settings+=(KREL_CAPTURE="$file" KREL_CAPTURE_FRAMES=every:30); fsize=15 ;;
  esac
}

# The program runs in the run's folder: what it is given to write by a relative name lands there.
run() {
  ulimit -f "$fsize"
  ulimit -v "$vsize"
  cd "$work"/run
  # Bash cannot give back a signal its caller set aside; env can.
  exec env --default-signal=XFSZ -u DISPLAY -u WAYLAND_DISPLAY -u KREL_CAPTURE \
    -u KREL_CAPTURE_FRAMES -u KREL_WAV \
    KREL_HOST=headless KREL_DRIVE_D="$work"/run/disc KREL_CD="$work"/run/cd \
    KREL_CWD="$work"/run/cwd KREL_INPUT="$work/$input.txt" KREL_RUN_LIMIT_MS="$limit" \
    "${settings[@]}" timeout 600 "${as[@]}" "$bin/${command[0]}" "${command[@]:1}"
}

# program (and its switches) | damage | file (in the run's folder) | input | run limit (ms) | exit code | what the error output says
# (a grep -E expression, in which ";" is matched by ".") | how often it says it
# Lines of the list that start with # name the group of rows below them.
list=$(cat <<LIST
krel;cut100;disc/data/title.kvd;none;20000;1;^Level 20 \(D:.data.title.kvd\): [A-Za-z_]+\(\): ;1
krel;half;disc/data/title.kvd;none;20000;1;^Level 20 \(D:.data.title.kvd\): [A-Za-z_]+\(\): ;1
krel;rooms;disc/data/title.kvd;none;20000;1;^Level 20 \(D:.data.title.kvd\): LoadRoom\(\): Bad room count -1$;1
krelpcx2;cut100;disc/data/title.kvd;none;20000;1;^Level 20 \(D:.data.title.kvd\): [A-Za-z_]+\(\): ;1
krel;half;disc/data/level1.kvd;new-game;20000;0;^Level 1 \(D:.data.level1.kvd\): [A-Za-z_]+\(\): ;1
krelpcx1;cut100;disc/data/level1.kvd;new-game;20000;0;^Level 1 \(D:.data.level1.kvd\): [A-Za-z_]+\(\): ;1
krel;folder;disc/data/level1.kvd;new-game;20000;0;^StartLevel\(\): Cannot open file 'D:.data.level1.kvd': Is a directory$;1
krel;empty;disc/data/titleh.pcx;none;12000;0;^Picture D:.data.titleh.pcx refused: DecodePCX\(\): file too short$;1
krel;cut100;disc/data/ulmakpc.pcx;none;5000;0;^Picture D:.data.ulmakpc.pcx refused: DecodePCX\(\): ;1
krel;gone;disc/data/ulmakpc.pcx;none;5000;1;^Cannot find file 'D:.data.ulmakpc.pcx':No such file or directory$;1
krel;blocked;-;save;32000;0;^Write(SaveSlot|Settings)\(\): Could not write (savegame.0|settings.dat): Is a directory$;2
krel;cut100;disc/fmv/vemo.rpl;none;5000;0;^PlayMovie\(\): Could not play D:.fmv.vemo.rpl \(error [0-9]+\)$;1
krel;mistyped;cwd/hmiset.cfg;none;5000;0;^S_DigitalInit\(\): hmiset.cfg has no number for DeviceID in its \[DIGITAL\] section: the game runs without digital sound$;1
# A movie damaged mid-way, and the screen grab that cannot be written.
krel;third;disc/fmv/vemo.rpl;none;5000;0;^PlayMovie\(\): D:.fmv.vemo.rpl is damaged: it stopped at frame [0-9]+ of [0-9]+$;1
krelpcx2 SGRAB;inTheWay;cwd/krel1.raw;grab;30000;0;^WriteScreenshot\(\): Could not write krel1.raw: Is a directory$;1
# settings.dat, saved games and what stands in a file's place
krel;cut10;cwd/settings.dat;none;5000;0;^ReadSettings\(\): settings.dat is cut short \(10 of its 46 bytes\). the defaults are used for what is missing$;1
krel;sparse2G;cwd/settings.dat;none;5000;0;^ReadSettings\(\): settings.dat is longer than 46 bytes. only its first 46 are read$;1
krel;folder;cwd/settings.dat;none;5000;0;^ReadSettings\(\): settings.dat cannot be read: Is a directory. the defaults are used$;1
krel;folder;cwd/savegame.0;none;5000;0;^ScanSaveSlots\(\): savegame.0 cannot be read: Is a directory. its slot is shown empty$;1
krel;folder;disc/data/ulmakpc.pcx;none;5000;1;^Cannot open file 'D:.data.ulmakpc.pcx':Is a directory$;1
krel;outlink;disc/data/level1.kvd;new-game;20000;0;^StartLevel\(\): Cannot open file 'D:.data.level1.kvd': Leads out of its folder through a symbolic link, which the game does not follow$;1
# The CD's tracks and hmiset.cfg
krel;gone;cd/track02.wav;none;5000;0;^krel: KREL_CD .*/cd/track02\.wav is missing, so the disc ends at track 1 and leaves out track03\.wav to track61\.wav$;1
krel;half;cd/track02.wav;none;5000;0;^krel: KREL_CD .*/cd/track02\.wav: cut short: its header gives 179\.99 s of sound, the file holds 89\.99 s. the track plays what it holds, then is silent$;1
krel;gone;cd/track01.wav;none;5000;1;^krel: KREL_CD .*/cd/track01\.wav: cannot open: No such file or directory$;1
krel;folder;cwd/hmiset.cfg;none;5000;0;^S_DigitalInit\(\): cannot read hmiset\.cfg \(Is a directory\): the game runs without digital sound$;1
krel;noirq;cwd/hmiset.cfg;none;5000;0;^S_DigitalInit\(\): hmiset\.cfg has no number for DeviceIRQ in its \[DIGITAL\] section: the sound driver is opened with 0 for DeviceIRQ$;1
krel;bom;cwd/hmiset.cfg;none;5000;0;^S_DigitalInit;0
krel;bigid;cwd/hmiset.cfg;none;5000;0;^S_DigitalInit\(\): hmiset\.cfg gives DeviceID as 99999999999, out of the range of a 32-bit number: the game runs without digital sound$;1
krel;bigport;cwd/hmiset.cfg;none;5000;0;^S_DigitalInit\(\): hmiset\.cfg gives DevicePort as 0x1FFFFFFFF, out of the range of a 32-bit number: the sound driver is opened with 0 for DevicePort, DeviceDMA and DeviceIRQ$;1
# The run's own pictures and sound on a full disk
krel;fullsound;sound.wav;none;20000;3;^krel: cannot write .*/run/sound.wav: File too large. the sound in it stops after [0-9.]+ s$;1
krelpcx1;fullsound;sound.wav;none;20000;3;^krelpcx1: cannot write .*/run/sound.wav: File too large. the sound in it stops after [0-9.]+ s$;1
krel;fullpictures;captures;none;20000;3;^krel: (cannot write .*/run/captures/frame_000030.png: File too large|[0-9]+ more pictures could not be written to .*/run/captures)$;2
krelpcx2;fullpictures;captures;none;20000;3;^krelpcx2: (cannot write .*/run/captures/frame_000030.png: File too large|[0-9]+ more pictures could not be written to .*/run/captures)$;2
# A file size limit under the game's own files: the write fails as on a full disk, is said,
# and the game goes on
krel;full8;-;save;32000;0;^WriteSaveSlot\(\): Could not write savegame.0~1, the temporary file for savegame.0: File too large$;1
krelpcx2 SGRAB;full100;-;grab;30000;0;^WriteScreenshot\(\): Could not write krel1.raw~1, the temporary file for krel1.raw: File too large$;1
krel;fullpictures15;captures;none;20000;3;^krel: cannot write .*/run/captures/frame_[0-9]+.png: File too large$;1
# What a writer stopped mid-way left at a temporary name neither blocks a save nor is said
krel;leftovers;-;save;32000;0;^Write(SaveSlot|Settings);0
krelpcx2 SGRAB;inTheWay;cwd/krel1.raw~1;grab;30000;0;^WriteScreenshot;0
# A level there that cannot be read stops with the reason; a missing one, met by demo after
# demo, is said once
krel;unreadable;disc/data/level1.kvd;new-game;20000;1;^S_LoadLevel\(\): Could not open D:.data.level1.kvd: Permission denied$;1
krel;gone;disc/data/level2.kvd;none;400000;0;^StartLevel\(\): Cannot find file 'D:.data.level2.kvd'$;1
krel;empty;disc/data/level1.kvd;new-game;20000;1;^Level 1 \(D:.data.level1.kvd\) is empty$;1
# Short of memory: at the start, where a CD track would be held, and for the demo data's maker
krel;memory35000;-;none;12000;1;^krel: not enough memory to go on$;1
krelpcx1;memory31000;-;none;12000;1;^krelpcx1: not enough memory to go on$;1
krel;memory60000;-;none;12000;0;^krel: KREL_CD .*/cd/track02\.wav: not enough memory to hold it. the track is silent$;1
krelpcx2;memory60000;-;none;12000;0;^krelpcx2: KREL_CD .*/cd/track02\.wav: not enough memory to hold it. the track is silent$;1
make_demo_data made;memory18000;-;none;0;1;^make_demo_data: not enough memory to write the demo data in made$;1
LIST
)
# The parts: the rows, longest first, each to the part with the least game time so far (counted
# before the sanitizer's are left out, so that each build parts alike): a row's time is mostly
# its run limit and the program's start. `in_part` has the part of each row, by its place.
declare -A in_part=()
load=()
for ((p = 0; p < parts; p++)); do load[p]=0; done
while read -r weight place; do
  least=0
  for ((p = 1; p < parts; p++)); do ((load[p] >= load[least])) || least=$p; done
  load[least]=$((load[least] + weight))
  in_part[$place]=$((least + 1))
done < <(grep -v '^#' <<<"$list" | awk -F';' '{print $5 + 5000, NR}' | sort -k1,1nr -k2,2n)
row=0
mine=0
while IFS=';' read -r program how file input limit code said times; do
  [[ $program == \#* ]] && continue
  ((++row))
  ((${in_part[$row]} == part)) || continue
  [[ $how == memory* ]] && ((sanitized)) && continue
  ((++mine))
  case="$program with ${file##*/} damaged ($how)"
  rm -rf "$work"/run
  mkdir "$work"/run
  cp -r "$work"/demo/disc "$work"/demo/cwd "$work"/demo/cd "$work"/run/
  settings=()
  as=()
  left=()
  bin=$build
  fsize=unlimited
  vsize=unlimited
  read -ra command <<<"$program"
  damage "$how" "$file"
  # The settings are written whole after a save, or not at all.
  listing() { ls -A "$work"/run/cwd | grep -vx settings.dat || true; }
  before=$(listing)
  status=0
  # The output goes through pipes, which the file size limit does not reach.
  (run 2>&1 >&3 | cat >"$work"/err) 3>&1 | cat >"$work"/out || status=$?
  [[ $status -eq $code ]] || { cat "$work"/err >&2; echo "$case ended with $status, not $code" >&2; exit 1; }
  found=$(grep -cE "$said" "$work"/err || true)
  [[ $found -eq $times ]] ||
    { cat "$work"/err >&2; echo "$case: the error output says '$said' $found times, not $times" >&2; exit 1; }
  # A setting the host refuses (its message starts with the program's name) stops before the
  # game starts, with no banner.
  if ((code == 1)) && [[ $said != "^${command[0]}: "* ]]; then
    grep -q "^Krel Zandor (build" "$work"/err ||
      { cat "$work"/err >&2; echo "$case: no banner before the reason" >&2; exit 1; }
  fi
  if [[ $how == blocked && -n $(ls "$work"/run/cwd/savegame.0) ]]; then
    echo "$case: something was written inside the folder in the save's way" >&2
    exit 1
  fi
  if [[ $how == inTheWay && -n $(ls -A "$work/run/$file") ]]; then
    echo "$case: something was written inside the folder in the way" >&2
    exit 1
  fi
  # A folder at a temporary name is passed by: the grab is written whole all the same.
  if [[ $how == inTheWay && $file == *~1 && $(stat -c %s "$work/run/${file%~1}") != 921600 ]]; then
    echo "$case: ${file%~1} is not one whole screen grab" >&2
    exit 1
  fi
  if [[ $fsize != unlimited && $(listing) != "$before" ]]; then
    echo "$case: a file was left in the current directory on the full disk" >&2
    exit 1
  fi
  # A whole-file write never leaves its temporary file behind, nor touches another's.
  if [[ $(find "$work"/run/cwd -name '*~*' -type f | sort) != "${left[*]}" ]]; then
    echo "$case: a temporary file was left in the current directory" >&2
    exit 1
  fi
  if [[ $how == leftovers ]]; then
    [[ -z $(ls -A "$work"/run/cwd/savegame.0~1) && $(cat "$work"/run/cwd/savegame.0~2) == 'cut sh' ]] ||
      { echo "$case: what the stopped writers left was changed" >&2; exit 1; }
    [[ $(stat -c %s "$work"/run/cwd/savegame.0) == 10675 ]] ||
      { echo "$case: savegame.0 is not one whole save" >&2; exit 1; }
  fi
  # Every picture left ends as a PNG file ends.
  if [[ $how == fullpictures* ]]; then
    for picture in "$work/run/$file"/*.png; do
      [[ -e $picture ]] || continue
      whole_png "$picture" || { echo "$case: ${picture##*/} is cut short" >&2; exit 1; }
    done
  fi
  if [[ $how == fullsound ]]; then
    wav=$work/run/$file
    [[ -f $wav ]] || { echo "$case: no sound file left" >&2; exit 1; }
    wav_sizes "$wav"
    ((riff == length - 8 && data == length - 44 && data % 4 == 0)) || {
      echo "$case: the header says $riff and $data bytes in a file of $length" >&2
      exit 1
    }
  fi
done <<<"$list"
((mine)) || { echo "part $part of $parts has no row: the list has $row" >&2; exit 1; }
echo "damaged data: each failure stopped with its reason or was said once where the game went on ($mine rows, part $part of $parts)"

# A run killed outright (SIGKILL, as the out-of-memory killer or a power cut ends it) once it
# has written more than two seconds of sound and a few pictures: every picture under a
# picture's name is whole, and the sound file's header gives the sound it held at most a
# second (and one drain of the mix) before the kill.
((part == parts)) || exit 0
rm -rf "$work"/run
mkdir "$work"/run
cp -r "$work"/demo/disc "$work"/demo/cwd "$work"/demo/cd "$work"/run/
env -u DISPLAY -u WAYLAND_DISPLAY KREL_HOST=headless KREL_DRIVE_D="$work"/run/disc \
  KREL_CD="$work"/run/cd KREL_CWD="$work"/run/cwd KREL_INPUT="$work"/none.txt \
  KREL_RUN_LIMIT_MS=18446744073709 KREL_CAPTURE="$work"/run/captures KREL_CAPTURE_FRAMES=every:1 \
  KREL_WAV="$work"/run/sound.wav "$build"/krel >/dev/null 2>"$work"/err &
krel=$!
under_way() {
  (($(find "$work"/run/captures -name 'frame_*.png' 2>/dev/null | wc -l) >= 5)) &&
    (($(stat -c %s "$work"/run/sound.wav 2>/dev/null || echo 0) > 44 + 2 * 88200))
}
for ((i = 0; i < 600; i++)); do under_way && break; gone "$krel" && break; sleep 0.1; done
if ! under_way; then
  how="it was still running after a minute"
  gone "$krel" && how=ended
  kill -KILL "$krel" 2>/dev/null || true
  status=0
  wait "$krel" 2>/dev/null || status=$?
  [[ $how != ended ]] || how="it ended with $status"
  cat "$work"/err >&2
  echo "the run to be killed wrote too little: $how" >&2
  exit 1
fi
kill -KILL "$krel"
wait "$krel" 2>/dev/null || true
for picture in "$work"/run/captures/*.png; do
  whole_png "$picture" || { echo "killed run: ${picture##*/} is cut short" >&2; exit 1; }
done
wav=$work/run/sound.wav
wav_sizes "$wav"
held=$((length - 44))
((data >= 88200 && data % 4 == 0 && riff == data + 36 && data <= held && held - data < 88200 + 4096)) || {
  echo "killed run: the sound file's header says $riff and $data bytes for $held bytes of sound" >&2
  exit 1
}
echo "a run killed outright leaves whole pictures and a sound header at most a second behind"
