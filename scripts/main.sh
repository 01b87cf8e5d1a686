#!/usr/bin/env bash
# Installs the dependencies, builds every deliverable and runs the system's main job. It builds in
# a directory of its own, so that it and the test script never reuse each other's settings.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$MAVO_ROOT/scripts/install-deps.sh"
dir=$MAVO_BUILD_ROOT/main
mavo_configure "$dir" -DCMAKE_BUILD_TYPE=Release -DMAVO_BUILD_TESTS=OFF -DMAVO_BUILD_BENCHMARKS=OFF
mavo_build "$dir"
# The job prints where it wrote its output; a caller's --out comes later and wins.
"$dir/bin/ymMavoDemo" --out "$dir/output" "$@"
# The groom picture: drawn by the viewport fur drawer through the host's draw driver.
mkdir -p "$dir/output"
"$dir/bin/ymMavoPicture" "$dir/output/groom.png"
