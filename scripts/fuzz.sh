#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang into build-fuzz/ and runs each one for
# SECONDS (default 60) on its seeds (tests/fuzz/corpus/<target>/) and on what earlier runs
# found interesting (build-fuzz/corpus/<target>/); then the growth check of every target.
# What a run finds (crash, hang, leak, failed property) is kept in build-fuzz/found/<target>/.
# Exits non-zero when anything was found or a growth check failed.
#
#   scripts/fuzz.sh [SECONDS]
#   LORVI_FUZZ_JOBS=N          targets fuzzed at once (default: the number of processors)
#   LORVI_FUZZ_GROWTH_SKIP=".." targets left out of the growth check (names without "fuzz_")
#   LORVI_FUZZ_ONLY=".."       fuzz and check only these targets
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=${LORVI_FUZZ_JOBS:-$(nproc)}
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLORVI_FUZZ=ON -DLORVI_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_all

targets=()
for bin in "$build"/fuzz/fuzz_*; do
  name=$(basename "$bin")
  name=${name#fuzz_}
  if [ -n "${LORVI_FUZZ_ONLY:-}" ] && [[ " $LORVI_FUZZ_ONLY " != *" $name "* ]]; then
    continue
  fi
  targets+=("$name")
done
mkdir -p "$build/logs" "$build/found" "$build/corpus"
# The targets write their files into a scratch directory of their own: in memory where there is
# room for it (their syncs would wait for the disk).
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

# One target: fuzz for the given time; report what it found.
run_one() {
  local name=$1
  local bin="$build/fuzz/fuzz_$name"
  local found="$build/found/$name"
  local log="$build/logs/$name.log"
  mkdir -p "$found" "$build/corpus/$name"
  local seeds=()
  [ -d "$root/tests/fuzz/corpus/$name" ] && seeds=("$root/tests/fuzz/corpus/$name")
  local rc=0
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$found/" "$build/corpus/$name" "${seeds[@]}" >"$log" 2>&1 || rc=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  local artifacts
  artifacts=$(find "$found" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) -newer "$log.start" 2>/dev/null || true)
  if [ "$rc" -ne 0 ] || [ -n "$artifacts" ]; then
    echo "fuzz $name: FOUND (exit $rc) after ${runs:-?} runs; reproduce with:"
    for a in $artifacts; do
      echo "  $bin $a"
    done
    grep -E -A1 -m 4 'PROPERTY FAILED|^F: |ERROR: |runtime error' "$log" | cut -c1-300 | sed 's/^/    /' || true
    echo "  log: $log"
    return 1
  fi
  echo "fuzz $name: ${runs:-?} runs, nothing found"
}
export -f run_one
export build root seconds

echo "Fuzzing ${#targets[@]} targets for $seconds s each, $jobs at once"
for name in "${targets[@]}"; do
  touch "$build/logs/$name.log.start"
done
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} || status=1

# The growth check: each target's ratio is measured in CPU time within its own process; half as
# many at once as were fuzzed.
skip=" ${LORVI_FUZZ_GROWTH_SKIP:-} "
rows=()
for name in "${targets[@]}"; do
  if [[ "$skip" == *" $name "* ]]; then
    echo "growth $name: left out"
  else
    rows+=("$build/fuzz/fuzz_$name")
  fi
done
if [ ${#rows[@]} -gt 0 ]; then
  printf '%s\n' "${rows[@]}" | xargs -P "$(( (jobs + 1) / 2 ))" -I{} sh -c '{} --growth 2>&1' || status=1
fi
exit $status
