#!/usr/bin/env bash
# Installs the dependencies, then builds and runs every test: once in an optimised build, the tool and
# studio tests again at -O2 with pattern-filled automatic variables, every test once with
# AddressSanitizer and UndefinedBehaviorSanitizer, the code that runs on several threads
# under ThreadSanitizer, then each fuzz target for a few seconds. Each build states every option it
# relies on (mavo_configure starts from all of them), and a CTest run that finds no test fails.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$MAVO_ROOT/scripts/install-deps.sh"

# Every outside tool and device the tests use (the system Python, exrheader, an OpenCL CPU device, OpenGL with
# multisampling, /dev/full ...) must be there: a test that would skip for want of one fails instead, naming it.
export MAVO_REQUIRE_TOOLS=1
# The suites run many test programs at once, each with OpenMP teams of a thread per core: threads that
# spin while they wait would take the cores the other programs need (minutes instead of seconds under
# load), so waiting threads sleep.
export OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-passive}
# Mesa's software rasteriser starts two threads per core in every test program that draws; with many
# programs at once those threads only contend, and each one is more for the leak checker to stop and
# scan at exit. The suites draw on the calling thread instead (the pictures are the same).
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}

counts=()
# Free space on the build disk, in GB.
free_gb() { df -P -BG "$MAVO_BUILD_ROOT" | awk 'NR == 2 { sub("G", "", $4); print $4 }'; }
mkdir -p "$MAVO_BUILD_ROOT"
echo "== $(free_gb) GB free under $MAVO_BUILD_ROOT"
# The sanitizer build alone takes about 13 GB at its peak; say so up front rather than fail in the middle
# of a link.
if [ "$(free_gb)" -lt "${MAVO_NEED_GB:-20}" ]; then
  echo "== warning: fewer than ${MAVO_NEED_GB:-20} GB free; the builds may run out of disk space"
fi
# A suite that has passed no longer needs its object files and static libraries: where the disk runs
# short they go, so the later builds have room (the compiler cache makes the next build of that folder
# quick).
# MAVO_REMOVE_PASSED_BUILDS=1 (CI sets it) removes the whole folder of a suite that has passed: nothing
# later reads it.
prune_objects() {
  local dir=$1
  if [ "${MAVO_REMOVE_PASSED_BUILDS:-0}" = 1 ]; then
    rm -rf "$dir"
    echo "== $dir removed ($(free_gb) GB free now)"
  elif [ "$(free_gb)" -lt "${MAVO_PRUNE_BELOW_GB:-30}" ]; then
    find "$dir" \( -name '*.o' -o -name '*.a' \) -delete
    echo "== object files and static libraries of $dir removed ($(free_gb) GB free now)"
  fi
}
run_suite() {
  local label=$1 dir=$2; shift 2
  mavo_configure "$dir" "$@"
  mavo_build "$dir"
  mavo_ctest "$label" "$dir" -j "$MAVO_JOBS" --timeout 600 | tee "$dir/ctest.log"
  counts+=("$label: $(grep -E '^-- ' "$dir/ctest.log" | tail -n 1 | sed 's/^-- [^:]*: //')")
  prune_objects "$dir"
}

bash "$MAVO_ROOT/scripts/check-host-layers.sh"
echo "== optimised build"
run_suite "optimised suite" "$MAVO_BUILD_ROOT/release" -DCMAKE_BUILD_TYPE=Release -DMAVO_BUILD_TESTS=ON

# The tool and studio tests once more at -O2 (RelWithDebInfo, CMake's default here and the build type many
# studios ship plug-ins in), with every automatic variable filled with a byte pattern before its first
# write: the optimised build is -O3, whose inlining can hide what -O2 lays out otherwise, and a stack value
# read before it is written then reads as a pattern (floats near -1.7e38, no zeros left by an earlier call)
# and fails where it would pass by chance. GCC 12 at -O2 also dropped a comb step's ray points, handed by
# value to a function that made them cartesian, and the step blended strands towards stack garbage while
# -O3 and the sanitizer build passed; that fault can reach any function of the shape, in any program, and
# every build of the tree is made with -fno-ipa-modref (cmake/MavoOptions.cmake), which keeps those stores,
# rather than every test program built and run here once more. The tests run at full speed, unlike under
# memcheck, and only these three test programs are built.
echo "== second optimisation level with pattern-filled automatic variables (tool and studio tests)"
pdir=$MAVO_BUILD_ROOT/o2-pattern
mavo_configure "$pdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAVO_BUILD_TESTS=ON -DMAVO_BUILD_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS=-ftrivial-auto-var-init=pattern -DCMAKE_CXX_FLAGS=-ftrivial-auto-var-init=pattern
mavo_build "$pdir" --target test_mayatools test_clumptool test_studio
for area in mayatools clumptool studio; do
  mavo_ctest "-O2 pattern-init $area tests" "$pdir/tests/$area" -j "$MAVO_JOBS" --timeout 600 | tee "$pdir/ctest-$area.log"
  counts+=("-O2 pattern-init $area tests: $(grep -E '^-- ' "$pdir/ctest-$area.log" | tail -n 1 | sed 's/^-- [^:]*: //')")
done
prune_objects "$pdir"

echo "== sanitizer build (address, undefined)"
# The leak checker keeps no record of the dynamic TLS blocks of libraries loaded at run time: on this
# glibc its record of them can hold a bogus range (seen: "DTLS 41 at 0x4535-0x1800005637" in a GL test),
# and scanning it kills the checker's tracer after the test has passed. Without that record the blocks
# are ordinary heap blocks to the checker.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_suite "sanitizer suite" "$MAVO_BUILD_ROOT/asan" -DCMAKE_BUILD_TYPE=Debug -DMAVO_SANITIZE=ON \
  -DMAVO_BUILD_TESTS=ON -DMAVO_BUILD_BENCHMARKS=OFF

echo "== thread sanitizer build (the code that runs on several threads at once)"
tdir=$MAVO_BUILD_ROOT/tsan
mavo_configure "$tdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAVO_TSAN=ON -DMAVO_BUILD_TESTS=ON \
  -DMAVO_BUILD_BENCHMARKS=OFF
mavo_build "$tdir" --target test_system test_geom_subd test_nurbs test_groomfiles test_debris test_bake test_usdhost test_usdschema test_usdimaging test_mayamavo test_renderfur test_arnoldhost test_clumptool test_detectclumps test_braidarnold
mavo_ctest "thread-sanitizer subset" "$tdir" --timeout 600 \
  -R '^((YParallelTaskTest|YMMapAllocatorTest|YSingletonTest|YMavoOverlappedJobTest)\.|YMavoHelpersTest\.Concurrent|YMavoSubdPartitionTest\.Concurrent|NurbsStamps\.|YMavoGzInput\.|GzOutput\.|DebrisPlacement\.SeveralFursPlaceAtOnceOnPlainThreads$|BakeThreads\.|TfStaticTokensTest\.|TfTokenTest\.Concurrent|VtArrayTest\.Threads|TfPtrTest\.Concurrent|UsdImagingTest\.PopulationInsertsThroughTheProxyAndUpdatesRunOnSixteenThreads$|FurNodeAdapterThreads\.|BraidAdapterThreads\.|SdfValueTypeNameTest\.Concurrent|PlugRegistryTest\.Concurrent|MessageRoutingTest\.WorkerThreadLinesArriveWholeAndInOrder$|MavoUsdTokensTest\.Concurrent|BraidTokensTest\.Concurrent|ArnoldProcedural\.NodesInitialisedInParallelEachGetTheirGroom$|BraidProcedural\.ExpandsIntoTheBraidSetsOwnFibersOnAnyThreads$|Statistics\.LoggersOfSeveralThreadsStayApart$|ArnoldHostRender\.|ClumpThreads\.|ClumpEccentricWave\.|DetectClumpsThreads\.)' \
  | tee "$tdir/ctest.log"
counts+=("thread-sanitizer subset: $(grep -E '^-- ' "$tdir/ctest.log" | tail -n 1 | sed 's/^-- [^:]*: //')")
prune_objects "$tdir"

# OpenMP regions under ThreadSanitizer: GCC's OpenMP runtime synchronises where the sanitizer cannot see
# it (every read after a parallel loop would be reported), so these are built with clang against LLVM's
# runtime, whose Archer tool tells the sanitizer about the runtime's barriers and tasks; the runtime's own
# accesses, which the sanitizer cannot follow, are left out, as Archer's documentation asks.
echo "== thread sanitizer build with LLVM's OpenMP runtime (the parallel loops' thread-count tests)"
odir=$MAVO_BUILD_ROOT/tsan-openmp
CC=clang-14 CXX=clang++-14 mavo_configure "$odir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAVO_TSAN=ON \
  -DMAVO_BUILD_TESTS=ON -DMAVO_BUILD_BENCHMARKS=OFF
mavo_build "$odir" --target test_strandops test_geom_subd test_geom_bvh test_geom_solvers test_groom_growth test_skinning \
  test_guidecurves test_braidbvh test_braidhulls test_braidscalp test_braidfibers test_braidset test_furnodestages \
  test_mayatools
TSAN_OPTIONS=ignore_noninstrumented_modules=1 OMP_TOOL_LIBRARIES=/usr/lib/llvm-14/lib/libarcher.so mavo_ctest "OpenMP thread-sanitizer subset" "$odir" \
  -j "$MAVO_JOBS" --timeout 600 \
  -R '^(VertexUVProjection\..*|DeformFur\.RootsAndWholePeriodsStayAndTheResultIgnoresTheThreadCount|MergeTest\.SourcesThatCannotBeMergedAreRefusedAndThreadsDoNotChangeTheResult|TransferTest\.EachEnabledStrandTakesTheValueItsVerticesVoteForAtEveryThreadCount|PropertyFur\.LengthAndRankingWithItsRatioLimits|StrandSaliency\..*|YMavoSubdOsdTest\.OneAndSixteenThreadsGiveIdenticalBits|YMavoSubdPartitionTest\.UpdateIsBitIdenticalOnOneAndSixteenThreads|Growth\.SameResultOnOneAndManyThreads|.*Controllers\.OneAndSixteenThreadsGiveIdenticalResults.*|SkinningBoneFit\.SameResultOnOneAndSixteenThreads|GuideCurveDeform\.SameResultOnOneAndSixteenThreads|Isosurface\.SameMeshWithOneOrManyThreads|LOBPCG\.DeterministicAcrossCallsAndThreadCounts|BVHSortHashes\.SortedInputStaysAndResultDoesNotDependOnThreads|BVHBuild\.ResultDoesNotDependOnTheThreadCount|BVHPointsPartition\.LeafOrderCopyKeepsTheHierarchy|HullGenerator\.SameHullsWithOneAndSixteenThreads|HullGenerator\.SmoothedHullsKeepTheirBitsOnOneAndSixteenThreads|HullGenerator\.WorldStrandsGiveTheSameHullsOnAnyThreadsAndInAnyOrder|HullGenerator\.TheRaysWeighingIsTheSameAtEveryTeamSizeAndARefusalStopsAtTheBound|BoundingHull\.ThreadCountsAndDegenerateCalls|ScalpUpdate\.MeshComesBackBitForBitAndResultsDoNotDependOnThreads|DebrisBaking\.ResultsDoNotDependOnTheThreadCount|BraidSetFibers\.FibersLieInsideTheirHullsAndDoNotDependOnThreads|FibersGenerator\.FlyAwaysLeaveTheHullOnlyWhereTheHullHasRoom|BraidSetStrands\.SetsBuiltTwiceAndOnAnyThreadCountAgree|BraidBVHBuild\.MeshAndThreadCounts|Dense(Bend|Brush|CloneStamp|Eccentricity|Length|SmoothStroke|Trim)[A-Za-z]*Test\.[A-Za-z]*OnOneAndSixteenThreads|CombCommandTest\.EveryActionGivesTheSameStrandsOnOneAndSixteenThreads|DeformerStageTest\.(PlaybackFramesWithTheTimeChangedAndADeformerDisconnectedMatchOneThread|APullThatThrowsLeavesThePlayStageAfterTheRerooting|AWireNodePulledWithTheDeformersMovesItsStrandsAfterTheRerooting))$' \
  | tee "$odir/ctest.log"
counts+=("OpenMP thread-sanitizer subset: $(grep -E '^-- ' "$odir/ctest.log" | tail -n 1 | sed 's/^-- [^:]*: //')")
prune_objects "$odir"

# Fuzz targets: built with clang, each run for a short while on its own seed corpus.
echo "== fuzz targets"
fdir=$MAVO_BUILD_ROOT/fuzz
CC=clang-14 CXX=clang++-14 mavo_configure "$fdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMAVO_BUILD_FUZZERS=ON -DMAVO_BUILD_TESTS=OFF -DMAVO_BUILD_BENCHMARKS=OFF
mavo_build "$fdir"
seconds=${MAVO_FUZZ_SECONDS:-10}
# Each target may hold 4 GB (libFuzzer's default is 2 GB): OpenEXR's reader keeps memory from one input
# to the next (the texture target's resident size reaches 1.9 to 2.2 GB within ten seconds while no
# input alone needs more than 270 MB), and the targets run one at a time.
rss_mb=${MAVO_FUZZ_RSS_MB:-4096}
ran=0
for f in "$fdir"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=$(mktemp -d)
  seeds="$MAVO_ROOT/fuzz/${name#fuzz_}/seeds"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "-- $name (${seconds}s)"
  "$f" -max_total_time="$seconds" -rss_limit_mb="$rss_mb" -print_final_stats=1 "$corpus" 2>"$corpus.log" || {
    tail -n 60 "$corpus.log"; echo "fuzz target $name found a fault"; exit 1; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$corpus.log" | tail -n 1)
  echo "   ${runs:-?} inputs run"
  rm -rf "$corpus" "$corpus.log"
  ran=$((ran + 1))
done
if [ "$ran" -eq 0 ]; then
  echo "no fuzz target was built"; exit 1
fi
counts+=("fuzz targets: $ran targets run, ${seconds}s each, no fault")

echo "== test counts"
for c in "${counts[@]}"; do echo "$c"; done
echo "== all tests passed"
