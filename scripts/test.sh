#!/usr/bin/env bash
# Installs the dependencies, then builds and runs every test: once in an optimised build, once
# with AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a few seconds.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$MAVO_ROOT/scripts/install-deps.sh"

run_suite() {
  local dir=$1; shift
  mavo_configure "$dir" "$@"
  mavo_build "$dir"
  (cd "$dir" && ctest --output-on-failure -j "$MAVO_JOBS" --timeout 600)
}

bash "$MAVO_ROOT/scripts/check-host-layers.sh"
echo "== optimised build"
run_suite "$MAVO_BUILD_ROOT/release" -DCMAKE_BUILD_TYPE=Release

echo "== sanitizer build (address, undefined)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_suite "$MAVO_BUILD_ROOT/asan" -DCMAKE_BUILD_TYPE=Debug -DMAVO_SANITIZE=ON -DMAVO_BUILD_BENCHMARKS=OFF

echo "== thread sanitizer build (the code that runs on several threads at once)"
mavo_configure "$MAVO_BUILD_ROOT/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAVO_TSAN=ON -DMAVO_BUILD_BENCHMARKS=OFF
cmake --build "$MAVO_BUILD_ROOT/tsan" --target test_system test_geom_subd test_nurbs test_groomfiles -j "$MAVO_JOBS"
(cd "$MAVO_BUILD_ROOT/tsan" && ctest --output-on-failure --timeout 600 \
  -R '^((YParallelTaskTest|YMMapAllocatorTest|YSingletonTest)\.|YMavoSubdPartitionTest\.Concurrent|NurbsStamps\.|YMavoGzInput\.)')

# Fuzz targets: built with clang, each run for a short while on its own seed corpus.
if ls "$MAVO_ROOT"/fuzz/*/CMakeLists.txt >/dev/null 2>&1; then
  echo "== fuzz targets"
  fdir=$MAVO_BUILD_ROOT/fuzz
  CC=clang-14 CXX=clang++-14 mavo_configure "$fdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMAVO_BUILD_FUZZERS=ON -DMAVO_BUILD_TESTS=OFF -DMAVO_BUILD_BENCHMARKS=OFF
  mavo_build "$fdir"
  seconds=${MAVO_FUZZ_SECONDS:-10}
  for f in "$fdir"/bin/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus=$(mktemp -d)
    seeds="$MAVO_ROOT/fuzz/${name#fuzz_}/seeds"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
    echo "-- $name (${seconds}s)"
    "$f" -max_total_time="$seconds" -print_final_stats=0 "$corpus" 2>"$corpus.log" || {
      tail -n 60 "$corpus.log"; echo "fuzz target $name found a fault"; exit 1; }
    rm -rf "$corpus" "$corpus.log"
  done
fi
echo "== all tests passed"
