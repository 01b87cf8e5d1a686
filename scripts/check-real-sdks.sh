#!/usr/bin/env bash
# Checks the system against the real USD 21.08 and Alembic 1.8 SDKs that the host layers under
# platform/usd and platform/alembic stand in for:
#  1. every system source (outside platform/, tests/, tools/, bench/ and fuzz/) that reaches a USD
#     or Alembic header compiles (-fsyntax-only, with its own flags from compile_commands.json)
#     against the real headers in place of the layers'; the USD layer's compile-fail cases are
#     accepted and rejected by the real headers as by the layer;
#  2. the system builds and links against the real Alembic library, and a sample groom exported
#     by that build and one exported by the default build (over the layer) are both listed by the
#     real `abcls -r` with every strand's curve object, and the real `abcecho` shows the points'
#     property of each.
# Any failure names the source and the compiler's errors (the declaration at fault), or the
# archive and what the tools printed; the script then exits 1.
#
# usage: scripts/check-real-sdks.sh [SDK_ROOT]
# SDK_ROOT (default ../shared/real-sdk beside the checkout) holds usd-21.08/include,
# tbb-2020.3/include and alembic-1.8.12/ (include/, lib/cmake/Alembic, bin/abcls, bin/abcecho).
# Each can be given on its own instead: MAVO_REAL_USD_INCLUDE, MAVO_REAL_TBB_INCLUDE and
# MAVO_REAL_ALEMBIC (the Alembic install prefix). Builds go to $MAVO_BUILD_ROOT/sdk-layers and
# $MAVO_BUILD_ROOT/sdk-alembic; MAVO_REMOVE_PASSED_BUILDS=1 removes them once the check passes.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$MAVO_ROOT"

sdk=${1:-$MAVO_ROOT/../shared/real-sdk}
usd_include=${MAVO_REAL_USD_INCLUDE:-$sdk/usd-21.08/include}
tbb_include=${MAVO_REAL_TBB_INCLUDE:-$sdk/tbb-2020.3/include}
alembic=${MAVO_REAL_ALEMBIC:-$sdk/alembic-1.8.12}
# The compiles run in their build folders and the loader's links live in a temporary folder, so
# every SDK path is made absolute first.
usd_include=$(realpath -m "$usd_include")
tbb_include=$(realpath -m "$tbb_include")
alembic=$(realpath -m "$alembic")
python_include=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_paths()["include"])')

fail() {
  echo "check-real-sdks: $*" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work_lib=$work/lib
for need in "$usd_include/pxr/pxr.h" "$tbb_include/tbb/tbb.h" "$alembic/include/Alembic/Abc/All.h" \
  "$alembic/lib/cmake/Alembic" "$alembic/bin/abcls" "$alembic/bin/abcecho"; do
  [ -e "$need" ] || fail "$need is missing (see scripts/check-real-sdks.sh for what the SDK folder holds)"
done

# A copy of the SDK that lost its symbolic links holds each link as a small file naming its target
# (libAlembic.so.1.8 reading "libAlembic.so.1.8.12"); the loader is shown real links ahead of them.
mkdir -p "$work_lib"
for f in "$alembic"/lib/*.so*; do
  if [ -f "$f" ] && [ ! -L "$f" ] && [ "$(stat -c %s "$f")" -lt 256 ]; then
    target=$(head -c 255 "$f")
    if [ -n "$target" ] && [ -f "$alembic/lib/$target" ]; then
      ln -sf "$alembic/lib/$target" "$work_lib/$(basename "$f")"
    fi
  fi
done
export LD_LIBRARY_PATH=$work_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

jobs=${MAVO_JOBS:-$(nproc)}
layers_build=$MAVO_BUILD_ROOT/sdk-layers
alembic_build=$MAVO_BUILD_ROOT/sdk-alembic
status=0

# --- 1. the system's sources against the real headers ---
echo "== configuring over the host layers ($layers_build)"
mavo_configure "$layers_build" -DCMAKE_BUILD_TYPE=Release -DMAVO_BUILD_TESTS=OFF -DMAVO_BUILD_BENCHMARKS=OFF \
  -DMAVO_BUILD_SDK_CHECK=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
/usr/bin/python3 scripts/real_sdk_sources.py "$layers_build/compile_commands.json" "$MAVO_ROOT" \
  "$usd_include:$tbb_include:$python_include" "$alembic/include" "$work" >/dev/null
total=$(wc -l <"$work/commands.txt")
[ "$total" -gt 0 ] || fail "no system source reaches a USD or Alembic header: compile_commands.json is not what it should be"

# One compile per line of commands.txt ("source<TAB>command"), in parallel; a failure leaves the
# compiler's output in $work/fail/<n>.
mkdir -p "$work/log" "$work/fail"
compile_one() {
  local n=$1 line
  line=$(sed -n "${n}p" "$work/commands.txt")
  if ! bash -c "${line#*$'\t'}" >"$work/log/$n" 2>&1; then
    mv "$work/log/$n" "$work/fail/$n"
  fi
}
export -f compile_one
export work
echo "== compiling $total system sources against the real headers ($jobs at once)"
seq 1 "$total" | xargs -P "$jobs" -I{} bash -c 'compile_one {}'
failed=0
for f in "$work"/fail/*; do
  [ -e "$f" ] || continue
  failed=$((failed + 1))
  n=$(basename "$f")
  echo "error: $(sed -n "${n}p" "$work/commands.txt" | cut -f1) does not compile against the real SDK headers:" >&2
  grep -E 'error:|required from here|note: +(candidate|declared)' "$f" | head -20 >&2 || head -20 "$f" >&2
done
echo "$((total - failed)) of $total system sources compile against the real headers"
[ "$failed" -eq 0 ] || status=1

# The USD layer's compile-fail cases: what the real headers accept, the layer must accept, and what
# the layer rejects, the real headers must reject too.
cases=$(sed -n 's/^set(_cases \(.*\))$/\1/p' tests/usdcompilefail/CMakeLists.txt)
[ -n "$cases" ] || fail "tests/usdcompilefail/CMakeLists.txt lists no cases"
rejects_one() {
  local c=$1 form=$2 defs=(-DMAVO_CASE=$1)
  [ "$form" = rejected ] && defs+=(-DMAVO_REJECTED)
  if c++ -std=c++17 -fsyntax-only "${defs[@]}" -isystem "$usd_include" -isystem "$tbb_include" \
    -isystem "$python_include" tests/usdcompilefail/UsdRejects.cpp >"$work/rejects-$c-$form" 2>&1; then
    [ "$form" = accepted ] || echo "error: tests/usdcompilefail/UsdRejects.cpp case $c: the real headers accept its rejected form" >&2
    [ "$form" = accepted ]
  else
    if [ "$form" = accepted ]; then
      echo "error: tests/usdcompilefail/UsdRejects.cpp case $c: the real headers reject its accepted form:" >&2
      grep -E 'error:' "$work/rejects-$c-$form" | head -5 >&2
      return 1
    fi
  fi
}
export -f rejects_one
export usd_include tbb_include python_include
if ! for c in $cases; do printf '%s accepted\n%s rejected\n' "$c" "$c"; done |
  xargs -P "$jobs" -L1 bash -c 'rejects_one "$0" "$1"'; then
  status=1
fi

# --- 2. built against the real Alembic, and the archives both builds write ---
echo "== building against the real Alembic ($alembic_build)"
mavo_configure "$alembic_build" -DCMAKE_BUILD_TYPE=Release -DMAVO_BUILD_TESTS=OFF -DMAVO_BUILD_BENCHMARKS=OFF \
  -DMAVO_BUILD_SDK_CHECK=ON -DAlembic_DIR="$alembic/lib/cmake/Alembic"
if ! cmake --build "$alembic_build" -j "$jobs" >"$work/alembic-build.log" 2>&1; then
  grep -E 'error|FAILED' "$work/alembic-build.log" | head -30 >&2
  fail "the system does not build against the real Alembic ($alembic)"
fi
echo "== building the sample export over the Alembic layer"
if ! cmake --build "$layers_build" -j "$jobs" --target mavoExportSampleGroom >"$work/layers-build.log" 2>&1; then
  grep -E 'error|FAILED' "$work/layers-build.log" | head -30 >&2
  fail "the sample export does not build over the Alembic layer"
fi

# The real tools print nothing and exit 0 on a file they cannot read, so what they print is checked.
check_archive() {
  local what=$1 exporter=$2 file=$3 strands=5 written listing echo_out objects points
  if ! written=$("$exporter" "$file" "$strands"); then
    echo "error: the $what build's export of $file failed" >&2
    return 1
  fi
  if [ "$written" != "$strands" ]; then
    echo "error: the $what build exported $written strands of $strands" >&2
    return 1
  fi
  # abcls colours its names and lists several on a line: one name a line, colours taken out.
  listing=$("$alembic/bin/abcls" -r "$file" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' | tr -s ' \t' '\n\n') || true
  objects=$(grep -E '^curve_Shape[0-9]+$' <<<"$listing" | sort -u | wc -l)
  if [ "$objects" != "$strands" ]; then
    echo "error: abcls -r lists $objects curve objects of $strands in the archive the $what build wrote ($file)," \
      "which starts with: $(head -c 16 "$file" | od -An -c | tr -s ' ')" >&2
    head -20 <<<"$listing" >&2
    return 1
  fi
  echo_out=$("$alembic/bin/abcecho" "$file" 2>&1) || true
  points=$(grep -cE '^ +ArrayProperty name=P;interpretation=point;datatype=float32_t\[3\]' <<<"$echo_out" || true)
  if [ "$points" != "$strands" ]; then
    echo "error: abcecho shows $points points properties (P) of $strands in the archive the $what build wrote ($file):" >&2
    head -20 <<<"$echo_out" >&2
    return 1
  fi
  echo "the real abcls lists the $strands strands' curve objects of the $what build's archive; abcecho shows P"
}
check_archive "real-Alembic" "$alembic_build/bin/mavoExportSampleGroom" "$work/real-alembic.abc" || status=1
check_archive "default" "$layers_build/bin/mavoExportSampleGroom" "$work/layer.abc" || status=1

if [ "$status" -ne 0 ]; then
  echo "check-real-sdks: FAILED" >&2
  exit 1
fi
echo "check-real-sdks: passed"
if [ "${MAVO_REMOVE_PASSED_BUILDS:-0}" = 1 ]; then
  rm -rf "$layers_build" "$alembic_build"
fi
