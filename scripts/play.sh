#!/usr/bin/env bash
# Installs what is needed, builds the programs it runs, makes the bundled demo data and runs
# the game on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh normal --configure-only
known=$(ninja -C build -t targets all)
has_target() { grep -q "^$1:" <<<"$known"; }
targets=()
for t in make_demo_data krel; do
  if has_target "$t"; then targets+=("$t"); fi
done
if ! has_target krel; then targets+=(host_check); fi
scripts/build.sh normal "${targets[@]}"
if [[ -x build/make_demo_data ]]; then
  build/make_demo_data demo-data
fi
if [[ -x build/krel ]]; then
  export KREL_DRIVE_D=${KREL_DRIVE_D:-$PWD/demo-data/disc}
  export KREL_CWD=${KREL_CWD:-$PWD/demo-data/cwd}
  exec build/krel "$@"
fi
# Until the game program exists, show that the machine and its host run: colour bars
# in a window (or headless when there is no display) for two seconds.
echo "The game program (krel) is not built yet in this version; running the host check instead."
exec build/host_check
