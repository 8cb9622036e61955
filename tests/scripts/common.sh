#!/usr/bin/env bash
# Sourced by the program tests: the input scripts they write, and what a run's pictures and
# sound file hold.

# keys TIME_MS KEY [TIME_MS KEY ...]: an input script's lines for keys tapped at their times.
keys() {
  while (($#)); do
    echo "$1 down $2"
    echo "$(($1 + 150)) up $2"
    shift 2
  done
}

# whole_png FILE: true when the file ends as a PNG file ends, with its IEND chunk.
whole_png() { [[ $(tail -c 8 "$1" | head -c 4) == IEND ]]; }

# wav_sizes FILE: sets `length` (the file's bytes), `riff` and `data` (its header's two sizes).
wav_sizes() {
  length=$(stat -c %s "$1")
  riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
}
