#!/usr/bin/env bash
# Checks the system against the real USD 21.08 and Alembic 1.8 SDKs that the host layers under
# platform/usd and platform/alembic stand in for:
#  1. every system source (outside platform/, tests/, tools/, bench/ and fuzz/) that reaches a USD
#     or Alembic header compiles (-fsyntax-only, with its own flags from compile_commands.json)
#     against the real headers in place of the layers'; the USD layer's compile-fail cases are
#     accepted and rejected by the real headers as by the layer;
#  2. the deliverables build and link against the real USD and Alembic libraries, and a sample
#     groom exported by that build and one exported by the default build (over the layer) are both
#     listed by the real `abcls -r` with every strand's curve object, and the real `abcecho` shows
#     the points' property of each, and the tests' read-back check (tests/support/ReadBackAlembic.cpp),
#     built against the real Alembic, finds every sample of every transform and curves object
#     consistent, in that archive and in the packed ones with widths per vertex and with the groom
#     properties' geometry parameters;
#  3. that build installs into a prefix whose libYmavoUsd.so finds the real USD through its run
#     paths; with the installed plug-in and modules and USD's own pxr package (no LD_LIBRARY_PATH),
#     the real `usdchecker` passes, and `usdcat -o` writes, a groom file, a stage holding a prim of
#     each schema type and what the Python modules' commands author, and the tests' read-back check
#     (tests/support/ReadBackUsd.cpp), built against the real USD, finds every geometry prim of each
#     of those files consistent at each of its times; the groom commands through an edit target
#     into a payload's layer with a time offset write at the layer's times and refuse outputs outside
#     the payload (scripts/realsdk/payload_edit_target.py); and the Python module tests
#     (tests/usdpython, the command parameter sweep included) pass against USD's pxr. No step may
#     print USD's "Import failed for module".
# Any failure names the source and the compiler's errors (the declaration at fault), or the
# archive, the file or the test and what the tools printed; the script then exits 1.
#
# usage: scripts/check-real-sdks.sh [SDK_ROOT]
# SDK_ROOT (default ../shared/real-sdk beside the checkout) holds usd-21.08/ (include/,
# pxrConfig.cmake, lib/python, bin/usdcat, bin/usdchecker), tbb-2020.3/include and alembic-1.8.12/
# (include/, lib/cmake/Alembic, bin/abcls, bin/abcecho). Each can be given on its own instead:
# MAVO_REAL_USD (the USD install prefix; MAVO_REAL_USD_INCLUDE for its headers alone),
# MAVO_REAL_TBB_INCLUDE and MAVO_REAL_ALEMBIC (the Alembic install prefix). Builds go to
# $MAVO_BUILD_ROOT/sdk-layers and $MAVO_BUILD_ROOT/sdk-real; MAVO_REMOVE_PASSED_BUILDS=1 removes
# them once the check passes.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$MAVO_ROOT"

sdk=${1:-$MAVO_ROOT/../shared/real-sdk}
usd=${MAVO_REAL_USD:-$sdk/usd-21.08}
usd_include=${MAVO_REAL_USD_INCLUDE:-$usd/include}
tbb_include=${MAVO_REAL_TBB_INCLUDE:-$sdk/tbb-2020.3/include}
alembic=${MAVO_REAL_ALEMBIC:-$sdk/alembic-1.8.12}
# The compiles run in their build folders and the loader's links live in a temporary folder, so
# every SDK path is made absolute first.
usd=$(realpath -m "$usd")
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
  "$alembic/lib/cmake/Alembic" "$alembic/bin/abcls" "$alembic/bin/abcecho" "$usd/pxrConfig.cmake" \
  "$usd/lib/python/pxr/__init__.py" "$usd/bin/usdcat" "$usd/bin/usdchecker" "$(command -v readelf || echo readelf)"; do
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
real_build=$MAVO_BUILD_ROOT/sdk-real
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

# --- 2. built against the real USD and Alembic, and the archives both builds write ---
echo "== building against the real USD and Alembic ($real_build)"
mavo_configure "$real_build" -DCMAKE_BUILD_TYPE=Release -DMAVO_BUILD_TESTS=OFF -DMAVO_BUILD_BENCHMARKS=OFF \
  -DMAVO_BUILD_SDK_CHECK=ON -Dpxr_DIR="$usd" -DAlembic_DIR="$alembic/lib/cmake/Alembic"
if ! cmake --build "$real_build" -j "$jobs" >"$work/real-build.log" 2>&1; then
  grep -E 'error|FAILED' "$work/real-build.log" | head -30 >&2
  fail "the system does not build against the real USD ($usd) and Alembic ($alembic)"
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
  # The tests' read-back check, built against the real Alembic: every transform and curves object
  # at every sample: "transform", the groom's, and each strand's transform and curves object.
  read_back_archive "$what" "$file" $((2 * strands + 2))
}
# read_back_archive <what> <file> <objects>: the read-back check over the real Alembic finds the
# archive consistent and reads that many objects in it (the first word of its output; the objects'
# names follow the counts' line).
read_back_archive() {
  local what=$1 file=$2 objects=$3 read
  if ! read=$("$real_build/bin/mavoReadBackArchive" "$file" 2>"$work/readback.err"); then
    echo "error: the read-back check over the real Alembic finds the $what build's archive ($file) inconsistent:" >&2
    head -20 "$work/readback.err" >&2
    return 1
  fi
  if [ "${read%% *}" != "$objects" ]; then
    echo "error: the read-back check over the real Alembic reads ${read%% *} objects of $objects in $file" >&2
    return 1
  fi
  echo "the read-back check over the real Alembic finds the $what build's archive consistent (${read%%$'\n'*} objects and samples)"
}
check_archive "real-Alembic" "$real_build/bin/mavoExportSampleGroom" "$work/real-alembic.abc" || status=1
check_archive "default" "$layers_build/bin/mavoExportSampleGroom" "$work/layer.abc" || status=1
# The packed forms, one curves object under "transform": widths per vertex, and the groom
# properties' geometry parameters (integers and texture coordinates), read by the real reader.
for form in packed groom; do
  for build in real layers; do
    exporter=$real_build/bin/mavoExportSampleGroom
    [ "$build" = layers ] && exporter=$layers_build/bin/mavoExportSampleGroom
    file=$work/$build-$form.abc
    if [ "$("$exporter" "$file" 5 "$form")" != 5 ]; then
      echo "error: the $build build's $form export of $file failed" >&2
      status=1
    else
      read_back_archive "$build build's $form" "$file" 2 || status=1
    fi
  done
done

# --- 3. the install against the real USD, read by USD's own tools and Python package ---
prefix=$work/prefix
echo "== installing the real-SDK build into $prefix"
if ! cmake --install "$real_build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  tail -20 "$work/install.log" >&2
  fail "the real-SDK build does not install"
fi
runpath=$(readelf -d "$prefix/lib/libYmavoUsd.so" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
case ":$runpath:" in
*":$usd/lib:"*) echo "the installed libYmavoUsd.so finds the real USD through its run paths ($runpath)" ;;
*)
  echo "error: the installed libYmavoUsd.so's run paths ($runpath) do not hold the real USD's $usd/lib" >&2
  status=1
  ;;
esac

# USD's tools and package as a studio runs them: the prefix's plug-in folder and Python modules, and
# USD's pxr package; the libraries only through the run paths.
usd_run() {
  env -u LD_LIBRARY_PATH PYTHONPATH="$prefix/python:$usd/lib/python" PXR_PLUGINPATH_NAME="$prefix/usd" \
    PYTHONDONTWRITEBYTECODE=1 "$@"
}
# run_checked <label> <command...>: the command's output goes to $work/<label>.log; a failure or an
# import warning anywhere in it fails the check.
run_checked() {
  local label=$1 log=$work/$1.log
  shift
  if ! usd_run "$@" >"$log" 2>&1; then
    echo "error: $label failed:" >&2
    tail -40 "$log" >&2
    return 1
  fi
  if grep -q "Import failed for module" "$log"; then
    echo "error: $label warns that a script module does not import:" >&2
    grep -A3 "Import failed for module" "$log" | head -20 >&2
    return 1
  fi
}
# check_usd_file <label> <file>: the real usdchecker passes it and usdcat -o writes it as usda text.
check_usd_file() {
  local label=$1 file=$2 out=$work/$1.usdcat.usda
  run_checked "$label.usdchecker" /usr/bin/python3 "$usd/bin/usdchecker" "$file" || return 1
  if ! grep -q '^Success!' "$work/$label.usdchecker.log"; then
    echo "error: the real usdchecker does not pass $file:" >&2
    tail -20 "$work/$label.usdchecker.log" >&2
    return 1
  fi
  run_checked "$label.usdcat" /usr/bin/python3 "$usd/bin/usdcat" "$file" -o "$out" || return 1
  if [ "$(head -c 10 "$out" 2>/dev/null)" != "#usda 1.0" ] || ! grep -q '^def ' "$out"; then
    echo "error: usdcat -o wrote no usda text with prims for $file ($out)" >&2
    return 1
  fi
  echo "the real usdchecker passes the $label ($(basename "$file")) and usdcat -o writes it"
  # The tests' read-back check, built against the real USD: every curves, mesh, points and instancer
  # prim at each of its times. It links the real Alembic as well, which the loader finds through
  # LD_LIBRARY_PATH (usd_run drops it), and the prefix's plug-ins for the system's file formats.
  local read
  if ! read=$(PXR_PLUGINPATH_NAME="$prefix/usd" "$real_build/bin/mavoReadBackArchive" --usd "$file" \
    2>"$work/$label.readback.err"); then
    echo "error: the read-back check over the real USD finds the $label ($file) inconsistent:" >&2
    head -20 "$work/$label.readback.err" >&2
    return 1
  fi
  # The first line holds the counts; the names of the prims follow it.
  echo "the read-back check over the real USD finds the $label consistent (${read%%$'\n'*} prims and samples)"
}

echo "== USD's tools on the groom file, the schema stage and the Python commands' output"
if written=$("$real_build/bin/mavoExportSampleGroom" "$work/groom.mv" 5) && [ "$written" = 5 ]; then
  check_usd_file "groom file" "$work/groom.mv" || status=1
else
  echo "error: the real-SDK build's groom file export failed" >&2
  status=1
fi
if run_checked "schema stage" /usr/bin/python3 scripts/realsdk/schema_stage.py "$work/schemas.usda"; then
  echo "$(grep -vc '^abstract ' "$work/schema stage.log") schema types of the plug-in have a prim:" \
    "$(sed 's/^[a-zA-Z]* //' "$work/schema stage.log" | tr '\n' ' ')"
  check_usd_file "schema stage" "$work/schemas.usda" || status=1
else
  status=1
fi
if run_checked "Python commands" /usr/bin/python3 scripts/realsdk/python_commands.py "$work"; then
  check_usd_file "groom commands' output" "$work/groom-commands.usda" || status=1
  check_usd_file "braid export's output" "$work/braid-export.usda" || status=1
else
  status=1
fi
# An edit target into a payload's layer, with a time offset: only USD's pxr makes one.
if run_checked "payload edit target" /usr/bin/python3 scripts/realsdk/payload_edit_target.py "$work"; then
  cat "$work/payload edit target.log"
  check_usd_file "payload edit target's asset" "$work/payload-edit-target.usda" || status=1
else
  status=1
fi

echo "== the Python module tests against USD's pxr package"
# As tests/usdpython/CMakeLists.txt runs them; a script whose tests were not collected fails.
if run_checked "Python module tests" sh -c 'cd tests/usdpython && exec "$@"' sh env \
  MAVO_SOURCE_DIR="$MAVO_ROOT" MAVO_AUTHOR_COMMANDS="$real_build/bin/usdpython_authorCommands" \
  MAVO_ALLOCATION_LIMIT_PRELOAD="$real_build/lib/libmavoAllocationLimitPreload.so" \
  MAVO_READ_BACK="$real_build/bin/mavoReadBackArchive" MAVO_READ_BACK_LIBRARY_PATH="$LD_LIBRARY_PATH" \
  /usr/bin/python3 -m unittest -v test_groom_module test_braid_module test_groom_commands test_usd_host &&
  ! grep -qE 'Ran 0 tests|NO TESTS RAN' "$work/Python module tests.log"; then
  echo "tests/usdpython against the real pxr: $(grep -E '^Ran [0-9]+ tests' "$work/Python module tests.log")"
else
  grep -E '^(FAIL|ERROR):' "$work/Python module tests.log" >&2 || true
  status=1
fi
# The parameter sweep forks a child for each value: in an interpreter of its own, as CTest runs it,
# since a child forked from one whose earlier tests started USD's worker threads may find a lock
# held by a thread it does not have.
if run_checked "Python parameter sweep" sh -c 'cd tests/usdpython && exec "$@"' sh env \
  MAVO_SOURCE_DIR="$MAVO_ROOT" MAVO_ALLOCATION_LIMIT_PRELOAD="$real_build/lib/libmavoAllocationLimitPreload.so" \
  /usr/bin/python3 -m unittest -v test_command_params_sweep &&
  ! grep -qE 'Ran 0 tests|NO TESTS RAN' "$work/Python parameter sweep.log"; then
  echo "the command parameter sweep against the real pxr: $(grep -E '^Ran [0-9]+ tests?' "$work/Python parameter sweep.log")"
else
  grep -E '^(FAIL|ERROR):' "$work/Python parameter sweep.log" >&2 || true
  status=1
fi

if [ "$status" -ne 0 ]; then
  echo "check-real-sdks: FAILED" >&2
  exit 1
fi
echo "check-real-sdks: passed"
if [ "${MAVO_REMOVE_PASSED_BUILDS:-0}" = 1 ]; then
  rm -rf "$layers_build" "$real_build"
fi
