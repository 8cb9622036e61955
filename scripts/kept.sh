#!/usr/bin/env bash
# Sourced by the play command's listener and worker: what a command cut short keeps of the run
# folder, said alike by both. Only builtins, as the listener traps signals.

# run_kept OUT: sets `kept` to what a command cut short keeps of the run folder OUT, in words.
run_kept() {
  if [[ -d $1 ]]; then
    kept="the earlier run's output in $1 is kept"
  else
    kept="there is no earlier run's output in $1 to keep"
  fi
}
