#!/usr/bin/env bash
# Sourced by the program tests: keys() writes an input script's lines for keys tapped at their
# times. Usage: keys TIME_MS KEY [TIME_MS KEY ...]
keys() {
  while (($#)); do
    echo "$1 down $2"
    echo "$(($1 + 150)) up $2"
    shift 2
  done
}
