#!/usr/bin/env bash
# Builds the normal, the Release and the sanitizer configurations and runs every test in each.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${JOBS:-$(nproc)}
for kind in normal release asan; do
  scripts/build.sh "$kind"
  case $kind in normal) dir=build ;; release) dir=build-release ;; asan) dir=build-asan ;; esac
  echo "== tests ($kind build)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
done
