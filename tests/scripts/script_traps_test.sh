#!/usr/bin/env bash
# The play command's scripts keep to the rule that lets a signal be heard at any moment: bash
# 5.2 parses a command substitution's text again as it runs it, and may run a pending trap in the
# middle of that parse, which then fails (`unexpected EOF while looking for matching ')'`) or
# aborts the shell. So a script that traps a signal (the listener, a step's keeper, the contact
# sheet), and every script it sources, holds no command substitution ($(...) or `...`), and no
# process substitution once its first trap is set; and the worker's scripts (scripts/worker.sh
# and all it sources) trap no signal at all: they hear of signals from the listener.
# Usage: script_traps_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
scripts=$here/scripts
fail() { echo "$*" >&2; exit 1; }

# code FILE: the file's lines but its comments and the text of its here-documents, numbered.
code() {
  awk '
    heredoc != "" { if ($0 == heredoc) heredoc = ""; next }
    /^[[:space:]]*#/ { next }
    { print FNR ": " $0 }
    match($0, /<<-?'\''?[A-Z_]+'\''?/) { heredoc = substr($0, RSTART, RLENGTH); gsub(/[<'\''-]/, "", heredoc) }
  ' "$1"
}
# sources FILE: the scripts FILE sources, by their names in scripts/, then those they source.
sources() {
  local name found=() more
  for name in $(code "$1" | grep -oE '(^[0-9]+: *|[;&|{] *)(source|\.) ("?\$[a-z_]+"?/|scripts/)[a-z-]+\.sh' |
    grep -oE '[a-z-]+\.sh$' | sort -u); do
    found+=("$name")
    for more in $(sources "$scripts/$name"); do found+=("$more"); done
  done
  ((${#found[@]} == 0)) || printf '%s\n' "${found[@]}" | sort -u
}
# The signal traps a file sets: `trap HANDLER SIGNAL...` with a handler that runs something.
traps_signal() { code "$1" | grep -E "\btrap +(\"[^\"]+\"|'[^']+'|[a-z_]+) +\"?[A-Z\$]" | grep -vE "\btrap +(''|-) "; }

trapping=()
for file in "$scripts"/*.sh; do
  name=${file##*/}
  first=$(traps_signal "$file" | head -n 1 | cut -d: -f1) || true
  [[ -n $first ]] || continue
  trapping+=("$name")
  for each in "$name" $(sources "$file"); do
    if code "$scripts/$each" | grep -E '\$\([^(]|\$\($|`' >&2; then
      fail "$each runs a command substitution in a process that traps signals ($name traps one)"
    fi
  done
  if code "$file" | awk -F: -v first="$first" '$1 + 0 > first + 0' | grep -E '[<>]\(' >&2; then
    fail "$name makes a process substitution once it traps signals"
  fi
done
# The processes known to trap signals are found so: the check sees the traps it is about.
for name in play.sh run-demo.sh listen.sh keeper.sh contact-sheet.sh; do
  [[ " ${trapping[*]} " == *" $name "* ]] || fail "$name is not found to trap a signal"
done
# The worker's scripts: worker.sh, the work the listener gives it, and all they source.
work=(worker.sh $(grep -hoE 'listen\.sh [a-z-]+\.sh' "$scripts"/*.sh | cut -d' ' -f2 | sort -u))
((${#work[@]} > 1)) || fail "the work the listener gives the worker is not found"
for each in $(for file in "${work[@]}"; do echo "$file"; sources "$scripts/$file"; done | sort -u); do
  if traps_signal "$scripts/$each" >&2; then
    fail "$each, which the worker runs, traps a signal"
  fi
done
echo "no script that traps a signal runs a command substitution, and the worker traps none"
