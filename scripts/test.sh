#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and the sanitizers, runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLORVI_WERROR=ON -DLORVI_SANITIZE=ON
cmake --build "$build" -j "$(nproc)"
# Services some tests use (each script starts its service when it can, and never fails the run).
for s in "$root"/scripts/services/*.sh; do
  [ -f "$s" ] && { bash "$s" || true; }
done
cd "$build"
ctest --output-on-failure -j "$(nproc)"
# The fuzz targets for 15 s each on their seeds, then their growth check (scripts/fuzz.sh).
cd "$root"
bash "$root/scripts/fuzz.sh" 15
