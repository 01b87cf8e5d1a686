#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libnoise-dev
  libeigen3-dev zlib1g-dev libboost-dev libboost-filesystem-dev
  python3 python3-crcmod python3-numpy python3-scipy locales
  libosd-dev openimageio-tools libopenimageio-dev libnanoflann-dev libcgal-dev
  libopenexr-dev openexr libgsl-dev libimath-dev
  libblosc-dev libjsoncpp-dev python3-blosc uuid-dev
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0 libglm-dev libglu1-mesa-dev
  # OpenCL for the viewport's hair shading tables: the ICD loader and headers, and pocl's CPU device.
  ocl-icd-opencl-dev opencl-clhpp-headers pocl-opencl-icd
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
