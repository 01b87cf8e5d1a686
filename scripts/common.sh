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

# mavo_configure <dir> <cmake args...>
mavo_configure() {
  local dir=$1; shift
  cmake -S "$MAVO_ROOT" -B "$dir" -G Ninja "${LAUNCHER[@]}" "$@" >/dev/null
}

mavo_build() {
  cmake --build "$1" -j "$MAVO_JOBS"
}
