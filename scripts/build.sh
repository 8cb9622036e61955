#!/usr/bin/env bash
# Configures and builds one configuration: scripts/build.sh [normal|release|asan] [targets...]
# With no targets it builds everything.
# JOBS limits the parallel compile jobs (default: every core). The Release build links the test
# objects of the build folder TEST_OBJECTS_FROM names, where it is set, instead of compiling the
# same test files again (they are built with the same flags in the normal build); that build
# must be up to date: the test command sets it to the normal build it has just built.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-normal}
shift || true
jobs=${JOBS:-$(nproc)}
case $kind in
  normal) dir=build; flags=() ;;
  release)
    dir=build-release
    flags=(-DCMAKE_BUILD_TYPE=Release -DKREL_BENCH=ON "-DKREL_TEST_OBJECTS_FROM=${TEST_OBJECTS_FROM:-}")
    ;;
  asan) dir=build-asan; flags=(-DKREL_SANITIZE=ON) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
