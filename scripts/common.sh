# Shared settings of the build scripts; sourced, not run.
MAVO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
MAVO_BUILD_ROOT=${MAVO_BUILD_ROOT:-$MAVO_ROOT/build}
MAVO_JOBS=${MAVO_JOBS:-$(nproc)}

# The compiler cache lives outside the checkout so clean clones share it.
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/mavo-ccache}
mkdir -p "$CCACHE_DIR" 2>/dev/null || export CCACHE_DIR=$HOME/.cache/mavo-ccache
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# Paths under the checkout hash relative to it, so clean clones and work trees share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$MAVO_ROOT}
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# Every option of the build, off or at its default, so that a configure call states the whole
# build and a directory configured earlier with other values cannot leak them in: a caller's
# arguments come after these and win.
MAVO_BASE_OPTIONS=(
  -DMAVO_SANITIZE=OFF -DMAVO_TSAN=OFF -DMAVO_BUILD_TESTS=ON -DMAVO_BUILD_BENCHMARKS=ON
  -DMAVO_BUILD_FUZZERS=OFF
)

# mavo_configure <dir> <cmake args...>
mavo_configure() {
  local dir=$1; shift
  cmake -S "$MAVO_ROOT" -B "$dir" -G Ninja "${LAUNCHER[@]}" "${MAVO_BASE_OPTIONS[@]}" "$@" >/dev/null
}

mavo_build() {
  local dir=$1; shift
  cmake --build "$dir" -j "$MAVO_JOBS" "$@"
}

# mavo_ctest <label> <dir> <ctest args...>: runs CTest in a build directory; a run that finds no
# test fails, and the count of tests run is printed with the suite's label.
mavo_ctest() {
  local label=$1 dir=$2; shift 2
  local log
  log=$(mktemp)
  # The status goes through a file: the output is shown as it comes, whatever the caller's
  # pipefail setting.
  (
    cd "$dir" || { echo 1 >"$log.status"; exit 1; }
    if ctest --no-tests=error --output-on-failure "$@"; then s=0; else s=$?; fi
    echo "$s" >"$log.status"
  ) 2>&1 | tee "$log" || true
  local status
  status=$(cat "$log.status" 2>/dev/null || echo 1)
  rm -f "$log.status"
  # The output of a failed test is printed among thousands of lines: it is repeated here, after the
  # run, so that the end of the log says why.
  if [ "$status" != 0 ] && [ -s "$dir/Testing/Temporary/LastTestsFailed.log" ]; then
    echo "== output of the failed tests of the $label"
    awk -F: 'NR == FNR { failed[substr($0, index($0, ":") + 1)] = 1; next }
             /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); keep = (name in failed); n = 0 }
             keep && n++ < 250 { print }' \
      "$dir/Testing/Temporary/LastTestsFailed.log" "$dir/Testing/Temporary/LastTest.log" || true
  fi
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  echo "-- $label: ${summary:-no test summary}"
  return "$status"
}
