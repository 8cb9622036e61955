#!/usr/bin/env bash
# The demo run's work (source demo-work.sh BUILD_DIR [krel arguments]): writes the bundled demo
# data into the build tree and runs BUILD_DIR/krel on it, in a window or headless
# (scripts/run-demo.sh says what it does). Sourced by the worker of scripts/run-demo.sh
# (scripts/worker.sh), or by the play command's work once it has built the game.
source scripts/demo-settings.sh
source scripts/build-folder.sh
if [[ -z ${1:-} ]]; then
  err "usage: scripts/run-demo.sh BUILD_DIR [krel arguments]"
  exit 1
fi
# The build folder is named from the checkout's folder, where the worker runs; a line names
# it whole, wherever the command was started from.
build=$1
[[ $build == /* ]] || build=$PWD/$build
run_kept "$build"/play-headless
step_cut "$step_start" "$kept"
if ! build=$(cd -- "$1" 2>&1 && pwd); then
  err "$step_name: ${build#*cd: }"
  exit 1
fi
shift
check_demo_settings "$build"
use_build_folder "$build"

# The run is written into play-headless.new. Once it has ended well it becomes
# play-headless.next, a whole run waiting to take the earlier one's place; the earlier one is
# set aside as play-headless.old, the new one renamed in, and the old one deleted. A command
# killed outright at any point leaves a whole run in play-headless, or one in .next that the
# next command puts there before it deletes anything: only a part-run in .new, or an old
# run once a newer one is in place, is ever deleted.
out=$build/play-headless
run=$out.new
next=$out.next
old=$out.old
# change_places [RUN]: makes the folder RUN, a run that ended well, the one waiting (.next), then
# puts whatever run is waiting in play-headless's place; with no RUN it finishes a change a
# killed command left. A signal waits until the change is done (the worker hears of it after):
# renames cut in the middle would leave no run where either is looked for.
change_places() {
  [[ -z ${1:-} ]] || mv -T -- "$1" "$next"
  if [[ -d $next ]]; then
    if [[ -e $out ]]; then
      rm -rf -- "$old"
      mv -T -- "$out" "$old"
    fi
    mv -T -- "$next" "$out"
  elif [[ ! -e $out && -d $old ]]; then
    mv -T -- "$old" "$out"
  fi
  rm -rf -- "$old"
}
change_places
run_kept "$out"
step_cut "$step_start" "$kept"

step_at "the writing of the demo data" "$kept"
run_step "$build"/make_demo_data "$build"/demo-data
step_cut "the writing of the demo data" "$kept"
if ((step_status != 0)); then
  err "The writing of the demo data failed with exit code $step_status: $kept"
  step_exit "$step_status"
fi
export KREL_DRIVE_D=${KREL_DRIVE_D:-$build/demo-data/disc}
export KREL_CD=${KREL_CD:-$build/demo-data/cd}

host=${KREL_HOST:-}
guessed=
if [[ -z $host ]]; then
  guessed=1
  if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then host=window; else host=headless; fi
fi
headless="No display"
if [[ $host != headless ]]; then
  step_at "the game" "$kept"
  run_step --blocked KREL_CWD="${KREL_CWD:-$build/demo-data/cwd}" "$build"/krel "$@"
  # A display that cannot take the window (one nobody serves, a screen of too few colours):
  # the program has said why in one line, and the headless run is played instead.
  if [[ -n $guessed && $step_status == 4 && -z $step_caught ]]; then
    headless="No window"
  else
    # The program says itself when SIGINT, SIGQUIT, SIGTERM or SIGHUP cut its run short, and
    # then ends with 128 + the signal; the command says it when the game did not end on being
    # asked and was ended outright, and when the game did not quit for the signal: it came
    # before the game could run, or as the game was ending of its own accord.
    if [[ -n $step_caught ]]; then
      [[ -z $step_killed ]] || step_cut "the game" ""
      signal_number "$step_caught"
      [[ -n $step_ran && $step_status == $((128 + signal_number)) ]] || step_cut "the game" "$kept"
      step_end "$step_caught"
    fi
    if ((step_status > 128)) && signal=$(kill -l "$step_status" 2>/dev/null); then
      case $signal in
        INT | QUIT | TERM | HUP) ;;
        *) err "The game was cut short by SIG$signal." ;;
      esac
    fi
    step_exit "$step_status"
  fi
fi

# The run writes into a folder of its own, which takes the earlier run's place only when the
# program has ended well: one the program refuses, or that fails, leaves the earlier run's
# pictures and sound as they were. Its current directory is its own too, so no saved game of
# a played session changes the run.
rm -rf -- "$run"
mkdir -p -- "$run"
if [[ -z ${KREL_CWD:-} ]]; then
  cp -r -- "$build"/demo-data/cwd "$run"/cwd
  export KREL_CWD=$run/cwd
fi
export KREL_HOST=headless
export KREL_INPUT=${KREL_INPUT:-$PWD/scripts/demo-input.txt}
export KREL_RUN_LIMIT_MS=${KREL_RUN_LIMIT_MS:-80000}
# Where the pictures and the sound are once the run has taken the earlier one's place.
pictures=${KREL_CAPTURE:-$out/captures}
sound=${KREL_WAV:-$out/sound.wav}
export KREL_CAPTURE=${KREL_CAPTURE:-$run/captures}
export KREL_CAPTURE_FRAMES=${KREL_CAPTURE_FRAMES:-every:60}
export KREL_WAV=${KREL_WAV:-$run/sound.wav}
step_cut "$step_start" "$kept"
say "$headless: running headless for $((10#$KREL_RUN_LIMIT_MS / 1000)) s of game time (input: $KREL_INPUT)."

# made SO_FAR: what this run has written and where, in words; SO_FAR is "so far " for a run
# cut short. Only what is there is named.
made() {
  local pictures=0 sound=0
  [[ -d $KREL_CAPTURE ]] && pictures=1
  [[ -f $KREL_WAV ]] && sound=1
  case $pictures$sound in
    11) echo "this run's pictures $1are in $KREL_CAPTURE and its sound in $KREL_WAV" ;;
    10) echo "this run's pictures $1are in $KREL_CAPTURE; it wrote no sound" ;;
    01) echo "this run wrote no pictures; its sound $1is in $KREL_WAV" ;;
    00) echo "this run wrote no pictures and no sound" ;;
  esac
}

step_at "the run" "$kept"
run_step --blocked "$build"/krel "$@"
# A signal to the program alone, or a kill outright, cuts it short as well: a part-run.
step_cut "the run" "$kept; $(made "so far ")."
if ((step_status != 0)); then
  # Said where it can be; the code is the run's, whoever reads it.
  err "The run ended with $step_status: $kept; $(made "")."
  step_exit "$step_status"
fi
# A command killed outright as the run takes the earlier one's place leaves a whole run: the
# listener says where, should the worker be killed.
step_at "the change of run folders" "a whole run, the earlier or this one, is in $out, or this one in $next, which the next command puts in its place"
change_places "$run"
whole="this run's pictures are in $pictures and its sound in $sound"
step_cut "the change of run folders" "this run has taken the earlier one's place; $whole; no contact sheet was made"
# Where the run is, said before the sheet, which is an extra and may take its time.
say "Pictures: $pictures"
say "Sound: $sound"
# The sheet is made by the game's own program, which names it on the output once it is made, or
# says in one line why it made none; the command goes on either way. A sheet that was made
# before a signal could stop it is named as made: the run folder is new, and the program puts
# the whole sheet in its place by one rename, so a sheet.png there is one this run made, whole.
step_at "the contact sheet" "$whole"
run_step "$build"/contact_sheet "$pictures" "$out/sheet.png"
sheet="no contact sheet was made"
[[ ! -f $out/sheet.png ]] || sheet="the contact sheet is $out/sheet.png"
step_cut "the contact sheet" "$whole; $sheet"
