#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  clang-14 libclang-rt-14-dev libomp-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libnoise-dev
  libeigen3-dev zlib1g-dev libboost-dev libboost-filesystem-dev
  python3 python3-crcmod python3-numpy python3-scipy python3-sklearn locales
  libosd-dev openimageio-tools libopenimageio-dev libnanoflann-dev libcgal-dev
  libopenexr-dev openexr libgsl-dev libimath-dev
  libblosc-dev libjsoncpp-dev python3-blosc uuid-dev
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0 libglm-dev libglu1-mesa-dev
  # OpenCL for the viewport's hair shading tables: the ICD loader and headers, and pocl's CPU device.
  ocl-icd-opencl-dev opencl-clhpp-headers pocl-opencl-icd
)
# Node runs the independent usda reader (TinyUSDZ) the USD tests check their files with.
PACKAGES+=(nodejs)
# The viewport tests that draw with GLX start an X server of their own (Xvfb) and talk to it through Xlib;
# they press keys and pointer buttons on it through the X test extension.
PACKAGES+=(xvfb libx11-dev libxtst-dev)
# perf profiles the hot paths the benchmarks time.
PACKAGES+=(linux-perf)
# The tool icons are checked with independent readers: xmllint for SVG, Pillow for XPM.
PACKAGES+=(libxml2-utils python3-pil)
# The rod solver's derivatives are checked against sympy's symbolic ones.
PACKAGES+=(python3-sympy)
# glslangValidator checks the curve drawing's GLSL stages on their own.
PACKAGES+=(glslang-tools)
# CHOLMOD's simplicial LDL^T is an outside reference of the braid library's sparse factorisation.
PACKAGES+=(libsuitesparse-dev)
# The two Python extension modules are Boost.Python modules of Debian's python3.
PACKAGES+=(python3-dev libboost-python-dev)
# The clump application's random stream is checked against pcg's own jump-ahead.
PACKAGES+=(libpcg-cpp-dev)
# FCL's dynamic AABB tree is the public counterpart of the strand conflict search's benchmark.
PACKAGES+=(libfcl-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -ne 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The usda checker's npm package, pinned by its package-lock.json and installed into the project's own
# folder (never globally). Some nodejs builds carry npm and conflict with Debian's npm package, so
# Debian's is installed only when no npm is there.
TINYUSDZ_DIR="$(cd "$(dirname "$0")/.." && pwd)/platform/usd/tools/tinyusdz"
if ! command -v npm >/dev/null 2>&1; then
  echo "install-deps: installing npm"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends npm
fi
if ! cmp -s "$TINYUSDZ_DIR/package-lock.json" "$TINYUSDZ_DIR/node_modules/.package-lock.json.installed"; then
  echo "install-deps: installing the usda checker's npm packages into $TINYUSDZ_DIR"
  (cd "$TINYUSDZ_DIR" && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
  cp "$TINYUSDZ_DIR/package-lock.json" "$TINYUSDZ_DIR/node_modules/.package-lock.json.installed"
fi
