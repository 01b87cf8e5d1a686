#!/usr/bin/env bash
# compare-builder.sh <base commit> [build dir]: builds BuilderDump.cpp against the hierarchy builder of
# the base commit and against the working tree's, runs both and compares their hashes line for line.
# The build dir (default build/release) provides the base library the builder's messages need.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
base=${1:?base commit}
build=${2:-$root/build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=(src/core/geom/YMavoBVH.h src/core/geom/YMavoBVH.cpp src/core/geom/detail/YMavoBVHBuild.h
       src/core/geom/detail/YMavoBVHBuild.cpp)
mkdir -p "$work/base/src/core/geom/detail"
for f in "${files[@]}"; do git -C "$root" show "$base:$f" >"$work/base/$f"; done
includes=(-I"$root/src/core/base" -I"$root/src/core/yprop" -I"$root/src/core/include" -I"$root/helpers"
          -isystem /usr/include/eigen3)
flags=(-std=c++17 -O3 -DNDEBUG -ffp-contract=off -fopenmp)
for side in base work; do
  if [ "$side" = base ]; then src=$work/base; else src=$root; fi
  g++ "${flags[@]}" -I"$src/src/core/geom" "${includes[@]}" "$here/BuilderDump.cpp" \
      "$src/src/core/geom/YMavoBVH.cpp" "$src/src/core/geom/detail/YMavoBVHBuild.cpp" \
      "$build/lib/libymBase.a" -o "$work/dump-$side"
  OMP_WAIT_POLICY=passive "$work/dump-$side" >"$work/$side.txt"
done
if diff "$work/base.txt" "$work/work.txt"; then
  echo "the same hierarchies: $(wc -l <"$work/work.txt") builds"
else
  echo "the hierarchies differ" >&2
  exit 1
fi
