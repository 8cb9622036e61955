#!/usr/bin/env bash
# The programs on the demo data damaged one file at a time, and on a current directory where
# nothing can be written: each stops with exit code 1 and its reason where it cannot go on,
# and where the game goes on (back to the title, without a picture, a movie, the save or
# digital sound) it says on the error output what failed, once. On a disk that fills under
# the run's own pictures or sound the run goes to its end, says the first failure, and ends
# with 3, leaving a sound file whose header matches what it holds.
# Usage: damaged_data_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: damaged_data_test.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/make_demo_data "$work"/demo >/dev/null

# Keys at their times (ms), tapped; the title's ring is up by 10 s.
keys() {
  while (($#)); do
    echo "$1 down $2"
    echo "$(($1 + 150)) up $2"
    shift 2
  done
}
# Enter opens the passport on "New Game" and a second Enter chooses it.
keys 10000 Enter 12000 Enter >"$work"/new-game.txt
# The same, then in level 1 F5 opens the passport's save slots and Enter saves in the first.
keys 10000 Enter 12000 Enter 25000 F5 27000 Enter >"$work"/save.txt
: >"$work"/none.txt

# The damage, done to a fresh copy of the data drive and current directory; it may add host
# settings to the run and limit the size of the files it writes (KB, as ulimit -f).
damage() {
  local file=$work/run/$2 cwd=$work/run/cwd
  case $1 in
    cut100) truncate -s 100 "$file" ;;
    half) truncate -s $(($(stat -c %s "$file") / 2)) "$file" ;;
    # The spare word and the room count after the texture pages, as a count gone wrong.
    rooms) pages=$(od -An -tu4 -j4 -N4 "$file" | tr -d ' ')
      printf '\xff\xff\xff\xff\xff\xff\xff\xff' |
        dd of="$file" bs=1 seek=$((8 + pages * 65536)) conv=notrunc status=none ;;
    folder) rm "$file" && mkdir "$file" ;;
    gone) rm "$file" ;;
    empty) : >"$file" ;;
    mistyped) sed -i 's/DeviceID=0x/DeviceID=x/' "$file" ;;
    # Folders in the way of a save slot and of the settings in the current directory.
    blocked) mkdir "$cwd/savegame.0" "$cwd/settings.dat" ;;
    # The sound on a disk that fills at 1 MB; the pictures on one already full.
    fullsound) settings+=(KREL_WAV="$file"); fsize=1024 ;;
    fullpictures) settings+=(KREL_CAPTURE="$file" KREL_CAPTURE_FRAMES=every:30); fsize=0 ;;
  esac
}

run() {
  ulimit -f "$fsize"
  trap '' XFSZ
  exec env -u DISPLAY -u WAYLAND_DISPLAY -u KREL_CAPTURE -u KREL_CAPTURE_FRAMES -u KREL_WAV \
    KREL_HOST=headless KREL_DRIVE_D="$work"/run/disc KREL_CD="$work"/demo/cd \
    KREL_CWD="$work"/run/cwd KREL_INPUT="$work/$input.txt" KREL_RUN_LIMIT_MS="$limit" \
    "${settings[@]}" timeout 600 "$build/$program"
}

# program | damage | file (in the run's folder) | input | run limit (ms) | exit code | what the error output says
# (a grep -E expression) | how often it says it; a line starting with # names a group of rows
while IFS=';' read -r program how file input limit code said times; do
  [[ $program == \#* ]] && continue
  case="$program with ${file##*/} damaged ($how)"
  rm -rf "$work"/run
  mkdir "$work"/run
  cp -r "$work"/demo/disc "$work"/demo/cwd "$work"/run/
  settings=()
  fsize=unlimited
  damage "$how" "$file"
  status=0
  # The output goes through pipes, which the file size limit does not reach.
  (run 2>&1 >&3 | cat >"$work"/err) 3>&1 | cat >"$work"/out || status=$?
  [[ $status -eq $code ]] || { cat "$work"/err >&2; echo "$case ended with $status, not $code" >&2; exit 1; }
  found=$(grep -cE "$said" "$work"/err || true)
  [[ $found -eq $times ]] ||
    { cat "$work"/err >&2; echo "$case: the error output says '$said' $found times, not $times" >&2; exit 1; }
  if ((code == 1)); then
    grep -q "^Krel Zandor (build" "$work"/err ||
      { cat "$work"/err >&2; echo "$case: no banner before the reason" >&2; exit 1; }
  fi
  if [[ $how == blocked && -n $(ls "$work"/run/cwd/savegame.0) ]]; then
    echo "$case: something was written inside the folder in the save's way" >&2
    exit 1
  fi
  if [[ $how == fullsound ]]; then
    wav=$work/run/$file
    [[ -f $wav ]] || { echo "$case: no sound file left" >&2; exit 1; }
    length=$(stat -c %s "$wav")
    riff=$(od -An -tu4 -j4 -N4 "$wav" | tr -d ' ')
    data=$(od -An -tu4 -j40 -N4 "$wav" | tr -d ' ')
    ((riff == length - 8 && data == length - 44 && data % 4 == 0)) || {
      echo "$case: the header says $riff and $data bytes in a file of $length" >&2
      exit 1
    }
  fi
done <<LIST
krel;cut100;disc/data/title.kvd;none;20000;1;^Level 20 \(D:.data.title.kvd\): [A-Za-z_]+\(\): ;1
krel;half;disc/data/title.kvd;none;20000;1;^Level 20 \(D:.data.title.kvd\): [A-Za-z_]+\(\): ;1
krel;rooms;disc/data/title.kvd;none;20000;1;^Level 20 \(D:.data.title.kvd\): LoadRoom\(\): Bad room count -1$;1
krelpcx2;cut100;disc/data/title.kvd;none;20000;1;^Level 20 \(D:.data.title.kvd\): [A-Za-z_]+\(\): ;1
krel;half;disc/data/level1.kvd;new-game;20000;0;^Level 1 \(D:.data.level1.kvd\): [A-Za-z_]+\(\): ;1
krelpcx1;cut100;disc/data/level1.kvd;new-game;20000;0;^Level 1 \(D:.data.level1.kvd\): [A-Za-z_]+\(\): ;1
krel;folder;disc/data/level1.kvd;new-game;20000;0;^StartLevel\(\): Cannot find file 'D:.data.level1.kvd'$;1
krel;empty;disc/data/titleh.pcx;none;12000;0;^Picture D:.data.titleh.pcx refused: DecodePCX\(\): file too short$;1
krel;cut100;disc/data/ulmakpc.pcx;none;5000;0;^Picture D:.data.ulmakpc.pcx refused: DecodePCX\(\): ;1
krel;gone;disc/data/ulmakpc.pcx;none;5000;1;^Cannot find file 'D:.data.ulmakpc.pcx':No such file or directory$;1
krel;blocked;-;save;32000;0;^Write(SaveSlot|Settings)\(\): Could not write (savegame.0|settings.dat): Is a directory$;2
krel;cut100;disc/fmv/vemo.rpl;none;5000;0;^PlayMovie\(\): Could not play D:.fmv.vemo.rpl \(error [0-9]+\)$;1
krel;mistyped;cwd/hmiset.cfg;none;5000;0;^S_DigitalInit\(\): hmiset.cfg needs a \[DIGITAL\] section;1
# The run's own pictures and sound on a full disk
krel;fullsound;sound.wav;none;20000;3;^krel: cannot write .*/run/sound.wav: File too large. the sound in it stops after [0-9.]+ s$;1
krelpcx1;fullsound;sound.wav;none;20000;3;^krelpcx1: cannot write .*/run/sound.wav: File too large. the sound in it stops after [0-9.]+ s$;1
krel;fullpictures;captures;none;20000;3;^krel: (cannot write .*/run/captures/frame_000030.png: File too large|[0-9]+ more pictures could not be written to .*/run/captures)$;2
krelpcx2;fullpictures;captures;none;20000;3;^krelpcx2: (cannot write .*/run/captures/frame_000030.png: File too large|[0-9]+ more pictures could not be written to .*/run/captures)$;2
LIST
echo "damaged data: each failure stopped with its reason or was said once where the game went on"
