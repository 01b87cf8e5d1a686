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
  -DMAVO_BUILD_FUZZERS=OFF -DMAVO_BUILD_SDK_CHECK=OFF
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

# mavo_only_tracer_crashes <dir>: whether every test of the last CTest run in <dir> that failed passed
# itself and was then aborted by the leak checker's tracer crashing (its output has the checker's fatal
# error and no failed assertion, sanitizer report, leak report or timeout).
mavo_only_tracer_crashes() {
  local dir=$1
  awk 'NR == FNR { failed[substr($0, index($0, ":") + 1)] = 1; next }
       /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); if (name in failed) seen[name] = 1 }
       (name in failed) && /LeakSanitizer has encountered a fatal error/ { tracer[name] = 1 }
       (name in failed) && /\[  FAILED  \]|ERROR: AddressSanitizer|detected memory leaks|runtime error:|ThreadSanitizer|Timeout|Test timeout/ { other[name] = 1 }
       END { for (n in failed) if (!(n in seen) || !(n in tracer) || (n in other)) exit 1 }' \
    "$dir/Testing/Temporary/LastTestsFailed.log" "$dir/Testing/Temporary/LastTest.log"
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
  # The leak checker stops every thread of the process at exit to scan their memory; now and then its
  # tracer dies while doing so (most often beside the GL driver's threads) and the run aborts with no
  # leak to show, after the test itself passed. Such a run gives no verdict on leaks, so those tests
  # run again (up to twice), still leak-checked. Where any failed test failed otherwise (an assertion,
  # a sanitizer report, a leak found, a timeout) nothing is run again.
  local tries=0 failed="$dir/Testing/Temporary/LastTestsFailed.log"
  while [ "$status" != 0 ] && [ "$tries" -lt 2 ] && [ -s "$failed" ] && mavo_only_tracer_crashes "$dir"; do
    tries=$((tries + 1))
    echo "== the leak checker's tracer crashed in $(wc -l <"$failed") passing test(s) of the $label; running them again:"
    sed 's/^[0-9]*:/  /' "$failed"
    local total
    total=$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')
    if (cd "$dir" && ctest --rerun-failed --output-on-failure --timeout 600); then
      status=0
      summary="100% tests passed, 0 tests failed out of $total (after running again those whose leak check crashed)"
    fi
  done
  echo "-- $label: ${summary:-no test summary}"
  return "$status"
}
