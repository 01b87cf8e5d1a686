#!/usr/bin/env bash
# Builds the deliverables against folders laid out like the real SDKs (Maya devkit, Arnold SDK, MtoA,
# an installed USD with pxrConfig.cmake, Alembic's package config), made here from the host layers'
# own headers and libraries, and checks that the real-SDK build replaces the layers.
#
#   sdkbuild.sh real <source dir> <layer library dir> <work dir>
#   sdkbuild.sh release <source dir> <layer library dir> <work dir>
#
# real: the configure says what it leaves out, the layers and the tests and tools are not built, the
# deliverables link the SDK folders' libraries and need the same libraries as the default build's.
# release: an SDK whose version macros name another release stops the configure, naming both.
set -euo pipefail
mode=$1 src=$2 libs=$3 work=$4
jobs=${MAVO_SDKBUILD_JOBS:-8}
rm -rf "$work"
mkdir -p "$work"
sdk=$work/sdk
fail() { echo "FAIL: $*" >&2; exit 1; }

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# --- The SDK folders ------------------------------------------------------------------------------
make_sdks() {
  # Maya devkit: include/maya and lib/libOpenMaya.so and its siblings.
  mkdir -p "$sdk/maya/include" "$sdk/maya/lib"
  cp -r "$src/platform/maya/include/maya" "$sdk/maya/include/"
  for l in Foundation OpenMaya OpenMayaUI OpenMayaAnim OpenMayaRender OpenMayaFX; do
    cp "$libs/lib$l.so" "$sdk/maya/lib/"
  done
  # Arnold SDK: include/ai*.h and bin/libai.so.
  mkdir -p "$sdk/arnold/include" "$sdk/arnold/bin"
  cp "$src"/platform/arnold/include/*.h "$sdk/arnold/include/"
  cp "$libs/libai.so" "$sdk/arnold/bin/"
  # MtoA: include/ with the extension API's folders and lib/libmtoa_api.so.
  mkdir -p "$sdk/mtoa/include" "$sdk/mtoa/lib"
  cp -r "$src"/platform/mtoa/include/* "$sdk/mtoa/include/"
  cp "$libs/libmtoa_api.so" "$sdk/mtoa/lib/"
  # maya-usd: include/mayaUsd and lib/libmayaUsd.so.
  mkdir -p "$sdk/mayausd/include" "$sdk/mayausd/lib"
  cp -r "$src/platform/mayausd/include/mayaUsd" "$sdk/mayausd/include/"
  cp "$libs/libmayaUsd.so" "$sdk/mayausd/lib/"
  # USD: include/pxr, lib/lib<name>.so and a pxrConfig.cmake that exports each library under its
  # own name, depending on the USD libraries it needs.
  mkdir -p "$sdk/usd/include" "$sdk/usd/lib"
  cp -r "$src/platform/usd/include/pxr" "$sdk/usd/include/"
  local usdlibs=()
  for f in "$libs"/lib*.so; do
    local n
    n=$(basename "$f" .so); n=${n#lib}
    case " tf gf vt js plug ar pcp sdf ndr sdr usd usdGeom usdShade usdRender usdLux usdUtils hd hf usdImaging " in
      *" $n "*) usdlibs+=("$n"); cp "$f" "$sdk/usd/lib/" ;;
    esac
  done
  {
    echo "include(CMakeFindDependencyMacro)"
    echo "find_dependency(Imath CONFIG)"
    echo "set(PXR_INCLUDE_DIRS \"\${CMAKE_CURRENT_LIST_DIR}/include\")"
    for n in "${usdlibs[@]}"; do
      echo "add_library($n SHARED IMPORTED)"
      echo "set_target_properties($n PROPERTIES IMPORTED_LOCATION \"\${CMAKE_CURRENT_LIST_DIR}/lib/lib$n.so\""
      echo "  INTERFACE_INCLUDE_DIRECTORIES \"\${CMAKE_CURRENT_LIST_DIR}/include\")"
    done
    for n in "${usdlibs[@]}"; do
      local deps=(Imath::Imath)
      for d in $(readelf -d "$sdk/usd/lib/lib$n.so" | sed -n 's/.*Shared library: \[lib\(.*\)\.so\]/\1/p'); do
        for m in "${usdlibs[@]}"; do [ "$m" = "$d" ] && deps+=("$d"); done
      done
      echo "set_property(TARGET $n PROPERTY INTERFACE_LINK_LIBRARIES ${deps[*]})"
    done
    echo "set(PXR_LIBRARIES ${usdlibs[*]})"
  } >"$sdk/usd/pxrConfig.cmake"
  # Alembic: include/Alembic and the package config exporting Alembic::Alembic.
  mkdir -p "$sdk/alembic/include" "$sdk/alembic/lib/cmake/Alembic"
  cp -r "$src/platform/alembic/include/Alembic" "$sdk/alembic/include/"
  cp "$libs/libAlembic.a" "$sdk/alembic/lib/"
  cat >"$sdk/alembic/lib/cmake/Alembic/AlembicConfig.cmake" <<'CFG'
include(CMakeFindDependencyMacro)
find_dependency(Imath CONFIG)
get_filename_component(_abc_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
add_library(Alembic::Alembic STATIC IMPORTED)
set_target_properties(Alembic::Alembic PROPERTIES IMPORTED_LOCATION "${_abc_prefix}/lib/libAlembic.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_abc_prefix}/include" INTERFACE_LINK_LIBRARIES Imath::Imath)
CFG
}

sdk_options=(-DMAYA_LOCATION="$sdk/maya" -DARNOLD_ROOT="$sdk/arnold" -DMTOA_ROOT="$sdk/mtoa" -DMAYAUSD_LOCATION="$sdk/mayausd" -Dpxr_DIR="$sdk/usd"
  -DAlembic_DIR="$sdk/alembic/lib/cmake/Alembic")

configure() {
  local dir=$1; shift
  cmake -S "$src" -B "$dir" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DMAVO_BUILD_TESTS=ON \
    -DMAVO_BUILD_BENCHMARKS=ON -DMAVO_BUILD_FUZZERS=OFF -DMAVO_SANITIZE=OFF -DMAVO_TSAN=OFF "$@"
}

make_sdks

if [ "$mode" = release ]; then
  # Each host in turn names another release in its version macros.
  check_release() {
    local label=$1 file=$2 from=$3 to=$4 found=$5 expected=$6
    rm -rf "$sdk"; make_sdks
    grep -q "$from" "$file" || fail "$file has no '$from'"
    sed -i "s/$from/$to/" "$file"
    local log=$work/$label.log
    if configure "$work/$label" "${sdk_options[@]}" >"$log" 2>&1; then
      fail "$label: a configure against release $found passed"
    fi
    # CMake folds long messages over several lines.
    local said
    said=$(tr -s ' \n' '  ' <"$log")
    grep -q "$label at [^ ]* is release $found, but the system is written against $label $expected" <<<"$said" \
      || { cat "$log"; fail "$label: the configure stopped without naming releases $found and $expected"; }
    echo "$label $found refused"
  }
  check_release Maya "$sdk/maya/include/maya/MTypes.h" "MAYA_API_VERSION 2022" "MAYA_API_VERSION 2023" 2023 2022
  check_release Arnold "$sdk/arnold/include/ai_version.h" 'AI_VERSION_MAJOR_NUM 2' 'AI_VERSION_MAJOR_NUM 4' 7.4 7.2
  usd=$(sed -n 's/^#define PXR_VERSION \([0-9]*\)/\1/p' "$src/platform/usd/include/pxr/pxr.h")
  check_release USD "$sdk/usd/include/pxr/pxr.h" "PXR_VERSION $usd" "PXR_VERSION 2311" 2311 "$usd"
  check_release Alembic "$sdk/alembic/include/Alembic/Util/Config.h" "8 \* 100" "7 * 100" 1.7 1.8
  echo "every other release was refused"
  exit 0
fi

# --- A build against the SDK folders --------------------------------------------------------------
inner=$work/build
log=$work/configure.log
configure "$inner" "${sdk_options[@]}" >"$log" 2>&1 || { cat "$log"; fail "the configure against the SDKs failed"; }
for host in Maya Arnold MtoA USD Alembic maya-usd; do
  grep -q -- "-- $host: the SDK at $sdk" "$log" || { cat "$log"; fail "the configure does not name the $host SDK"; }
done
grep -q "Leaving out the tests, tools/ and the benchmarks and fuzz targets that drive the host layers' test controls: real SDKs are in use" "$log" \
  || { cat "$log"; fail "the configure does not say what it leaves out"; }
grep -q "Left out (they drive the host layers' test controls): .*bench_furnodeupdate" "$log" \
  || { cat "$log"; fail "the configure does not name the benchmarks it leaves out"; }

ninja_file=$inner/build.ninja
for layer in maya arnold mtoa usd alembic mayausd; do
  if grep -q "platform/$layer/src/" "$ninja_file"; then fail "the $layer host layer is still built"; fi
done
for target in bin/test_ bin/ymMavoDemo bin/ymMavoPicture bin/bench_furnodeupdate lib/libmayasim lib/libusdsim; do
  if grep -qE "^build $target" "$ninja_file"; then fail "$target is still built"; fi
done
grep -qE "^build bin/bench_meshstamp:" "$ninja_file" || fail "a benchmark that needs no host was left out too"

cmake --build "$inner" -j "$jobs" --target ymMavo ymHelpers MavoArnoldProcedural Mavo2Arnold YmavoUsd >"$work/build.log" 2>&1 \
  || { tail -n 80 "$work/build.log"; fail "the deliverables did not build against the SDKs"; }

# Each deliverable resolves its hosts' libraries in the SDK folders, and needs the same host and
# system libraries as the same deliverable of the default build beside this one.
outer=$(cd "$libs/.." && pwd)
deliverable() { find "$1" -name "$2" -type f | head -n 1; }
# The libraries of the hosts and of the system itself that a deliverable needs (the system's own
# libraries, such as OpenGL's, may come in another order and so another selection).
hostlibs=$( (ls "$sdk"/*/lib "$sdk"/*/bin; echo libymHelpers.so; echo libYmavoUsd.so) | grep '\.so$' | sort -u)
needed() { readelf -d "$1" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | grep -Fx "$hostlibs" | sort; }
for entry in "ymMavo.so libOpenMaya.so $sdk/maya/lib" "libymHelpers.so libFoundation.so $sdk/maya/lib" \
            "MavoArnoldProcedural.so libai.so $sdk/arnold/bin" "Mavo2Arnold.so libmtoa_api.so $sdk/mtoa/lib" \
            "libYmavoUsd.so libsdf.so $sdk/usd/lib"; do
  read -r name lib where <<<"$entry"
  built=$(deliverable "$inner" "$name")
  [ -n "$built" ] || fail "$name was not built"
  resolved=$(ldd "$built" | sed -n "s/^[[:space:]]*$lib => \([^ ]*\).*/\1/p")
  [ "$resolved" = "$where/$lib" ] || fail "$name takes $lib from '${resolved:-nowhere}', not from $where"
  default=$(deliverable "$outer" "$name")
  [ -n "$default" ] || fail "the default build has no $name"
  diff <(needed "$default") <(needed "$built") >/dev/null \
    || { diff <(needed "$default") <(needed "$built") || true; fail "$name needs other libraries than in the default build"; }
  echo "$name: $lib from $where; needs what the default build's needs"
done
# Alembic is a static library: the plug-in's link line names the SDK's archive.
grep -q "$sdk/alembic/lib/libAlembic.a" "$ninja_file" || fail "nothing links the Alembic SDK's library"
echo "the deliverables built against the SDK folders"
