// The README's two commands, main.sh then test.sh, run in a copy of the scripts with stand-in
// cmake and ctest programs that keep each build directory's options as CMake's cache keeps them:
// a suite whose build has its tests switched off finds none, and the scripts must notice.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

namespace {

// cmake: a configure call adds its -D options to the directory's cache file (later values win, as
// in CMake's cache); a build makes the main job and, in a fuzz build, one fuzz target; a test target
// named to the build gets its area's test folder, holding the build's options as CMake's does.
const char* const kCmake = R"(#!/bin/bash
if [ "$1" = "--build" ]; then
  dir=$2; mkdir -p "$dir/bin"
  for t in "$@"; do
    case $t in test_*) mkdir -p "$dir/tests/${t#test_}"; cp "$dir/cache" "$dir/tests/${t#test_}/cache" ;; esac
  done
  printf '#!/bin/bash\necho main job ran\n' >"$dir/bin/ymMavoDemo"; chmod +x "$dir/bin/ymMavoDemo"
  printf '#!/bin/bash\necho picture drawn\n' >"$dir/bin/ymMavoPicture"; chmod +x "$dir/bin/ymMavoPicture"
  if grep -qx 'MAVO_BUILD_FUZZERS=ON' <(grep '^MAVO_BUILD_FUZZERS=' "$dir/cache" | tail -n 1); then
    printf '#!/bin/bash\necho stat::number_of_executed_units: 42 >&2\n' >"$dir/bin/fuzz_demo"
    chmod +x "$dir/bin/fuzz_demo"
  fi
  exit 0
fi
dir=
while [ $# -gt 0 ]; do
  case $1 in
    -B) dir=$2; shift ;;
    -D*) mkdir -p "$dir"; echo "${1#-D}" >>"$dir/cache" ;;
  esac
  shift
done
)";

// ctest: with the tests switched off it finds none and, as CTest does, passes unless asked not to.
const char* const kCtest = R"(#!/bin/bash
tests=$(grep '^MAVO_BUILD_TESTS=' cache 2>/dev/null | tail -n 1)
if [ "$tests" = "MAVO_BUILD_TESTS=OFF" ]; then
  echo "No tests were found!!!"
  for a in "$@"; do [ "$a" = "--no-tests=error" ] && exit 8; done
  exit 0
fi
echo "MAVO_REQUIRE_TOOLS=${MAVO_REQUIRE_TOOLS:-unset}"
echo "100% tests passed, 0 tests failed out of 7"
)";

struct ScriptRun {
    int exitCode;
    std::string log;
};

// Copies the scripts into `root` (the dependency and host-layer checks made no-ops), puts the
// stand-ins first on PATH and runs `commands` there, for at most two minutes.
ScriptRun runScripts(const mavotest::TempDir& dir, const std::string& commands) {
    const char* source = std::getenv("MAVO_SOURCE_DIR");
    const std::string scripts = std::string(source ? source : MAVO_SCRIPTS_SOURCE_DIR) + "/scripts";
    const std::string setup =
        "set -e; root=" + dir.file("root") + "; mkdir -p $root/scripts " + dir.file("tools") + "; cp " +
        scripts + "/*.sh $root/scripts/; echo 'exit 0' >$root/scripts/install-deps.sh;" +
        "echo 'exit 0' >$root/scripts/check-host-layers.sh; cat >" + dir.file("tools/cmake") + " <<'END'\n" +
        kCmake + "END\ncat >" + dir.file("tools/ctest") + " <<'END'\n" + kCtest + "END\nchmod +x " +
        dir.file("tools") + "/*; export PATH=" + dir.file("tools") +
        ":$PATH MAVO_BUILD_ROOT=" + dir.file("build") +
        " MAVO_FUZZ_SECONDS=1 MAVO_JOBS=2; cd $root; set +e; ( " + commands + " ) 2>&1\n";
    const mavotest::ProcessResult r =
        mavotest::runProcess({"/usr/bin/timeout", "120", "/bin/bash", "-c", setup});
    return {r.exitCode, r.out};
}

}  // namespace

// The README's order: every suite runs tests and the log names each suite's count.
TEST(BuildScripts, MainThenTestRunsEverySuite) {
    mavotest::TempDir dir;
    const ScriptRun run = runScripts(dir, "bash scripts/main.sh && bash scripts/test.sh");
    EXPECT_EQ(0, run.exitCode) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("main job ran")) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("picture drawn")) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("No tests were found")) << run.log;
    for (const char* suite :
         {"optimised suite", "-O2 pattern-init mayatools tests", "-O2 pattern-init clumptool tests",
          "-O2 pattern-init studio tests", "sanitizer suite", "thread-sanitizer subset"})
        EXPECT_NE(std::string::npos,
                  run.log.find(std::string(suite) + ": 100% tests passed, 0 tests failed out of 7"))
            << suite << "\n"
            << run.log;
    EXPECT_NE(std::string::npos, run.log.find("fuzz targets: 1 targets run")) << run.log;
    // The test script requires every outside tool: each CTest run sees MAVO_REQUIRE_TOOLS=1.
    EXPECT_NE(std::string::npos, run.log.find("MAVO_REQUIRE_TOOLS=1")) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("MAVO_REQUIRE_TOOLS=unset")) << run.log;
}

// A build directory left with its tests off by someone else: the test script switches them back
// on, and a CTest run that still finds none fails the script.
TEST(BuildScripts, NoTestsFoundFails) {
    mavotest::TempDir dir;
    const ScriptRun reused = runScripts(
        dir,
        "mkdir -p $MAVO_BUILD_ROOT/release; echo MAVO_BUILD_TESTS=OFF >$MAVO_BUILD_ROOT/release/cache; "
        "bash scripts/test.sh");
    EXPECT_EQ(0, reused.exitCode) << reused.log;
    EXPECT_EQ(std::string::npos, reused.log.find("No tests were found")) << reused.log;

    const ScriptRun none =
        runScripts(dir,
                   "source scripts/common.sh; mkdir -p empty; echo MAVO_BUILD_TESTS=OFF >empty/cache; "
                   "mavo_ctest probe empty");
    EXPECT_NE(0, none.exitCode) << none.log;
    EXPECT_NE(std::string::npos, none.log.find("No tests were found")) << none.log;
}

// What that requirement does: a test whose tool is hidden from PATH fails a required run, naming the tool,
// and only skips a developer's run. The OpenEXR map test looks exrheader up on PATH.
TEST(BuildScripts, HiddenToolFailsARequiredRun) {
    mavotest::TempDir dir;
    const std::string test = MAVO_OSM_TEST_BINARY;
    const std::string filter = "--gtest_filter=YMavoOSMFile.ExrheaderSeesTheHeaderWritten";
    const std::string emptyPath = "PATH=" + dir.path();
    const mavotest::ProcessResult required =
        mavotest::runProcess({"/usr/bin/env", "-i", emptyPath, "MAVO_REQUIRE_TOOLS=1", test, filter}, {}, 60);
    EXPECT_NE(0, required.exitCode) << required.out;
    EXPECT_NE(std::string::npos, required.out.find("missing: exrheader on PATH")) << required.out;
    EXPECT_NE(std::string::npos, required.out.find("[  FAILED  ] YMavoOSMFile.ExrheaderSeesTheHeaderWritten"))
        << required.out;

    const mavotest::ProcessResult developer =
        mavotest::runProcess({"/usr/bin/env", "-i", emptyPath, test, filter}, {}, 60);
    EXPECT_EQ(0, developer.exitCode) << developer.out;
    EXPECT_NE(std::string::npos,
              developer.out.find("[  SKIPPED ] YMavoOSMFile.ExrheaderSeesTheHeaderWritten"))
        << developer.out;
}

// The install script leaves npm's registry to npm's own configuration, as apt's sources are left to apt: npm
// is called without a registry option of the script's own.
TEST(BuildScripts, InstallScriptLeavesTheNpmRegistryToNpm) {
    mavotest::TempDir dir;
    const char* source = std::getenv("MAVO_SOURCE_DIR");
    const std::string scripts = std::string(source ? source : MAVO_SCRIPTS_SOURCE_DIR) + "/scripts";
    const std::string tools = dir.file("tools");
    const std::string setup =
        "set -e; root=" + dir.file("root") + "; mkdir -p $root/scripts $root/platform/usd/tools/tinyusdz " +
        tools + "; cp " + scripts +
        "/install-deps.sh $root/scripts/; echo '{}' >$root/platform/usd/tools/tinyusdz/package-lock.json; " +
        // dpkg-query: every package installed; npm: records its arguments and makes the folder npm ci makes.
        "printf '#!/bin/bash\\necho -n \"install ok installed\"\\n' >" + tools + "/dpkg-query; " +
        "printf '#!/bin/bash\\necho \"npm $*\" >>" + dir.file("npm.log") + "\\nmkdir -p node_modules\\n' >" +
        tools + "/npm; " + "chmod +x " + tools + "/*; export PATH=" + tools +
        ":$PATH; cd $root; bash scripts/install-deps.sh 2>&1\n";
    const mavotest::ProcessResult r =
        mavotest::runProcess({"/usr/bin/timeout", "60", "/bin/bash", "-c", setup});
    EXPECT_EQ(0, r.exitCode) << r.out;
    const std::string npm = mavotest::readFile(dir.file("npm.log"));
    EXPECT_NE(std::string::npos, npm.find("npm ci")) << npm;
    EXPECT_EQ(std::string::npos, npm.find("--registry")) << npm;
}

// CI's run script checks the system against the real SDKs where they lie beside the clone, and says so
// where they do not, rather than passing with the step left out in silence.
TEST(BuildScripts, TheCiRunSaysWhenTheRealSdkStepIsSkipped) {
    const char* source = std::getenv("MAVO_SOURCE_DIR");
    const std::string run = std::string(source ? source : MAVO_SCRIPTS_SOURCE_DIR) + "/.ci/run";
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "SDKs beside the clone" : "no SDKs beside the clone");
        mavotest::TempDir dir;
        const ScriptRun r = runScripts(
            dir, std::string("mkdir -p .ci; cp ") + run +
                     " .ci/run; echo 'echo suites ran' >scripts/test.sh; "
                     "echo 'echo real SDKs checked at $1' >scripts/check-real-sdks.sh; " +
                     (present ? "mkdir -p ../shared/real-sdk; " : "") + "bash .ci/run");
        EXPECT_EQ(0, r.exitCode) << r.log;
        EXPECT_NE(std::string::npos, r.log.find("suites ran")) << r.log;
        EXPECT_EQ(present, r.log.find("real SDKs checked at ../shared/real-sdk") != std::string::npos) << r.log;
        EXPECT_EQ(!present, r.log.find("real-SDK step skipped: no ") != std::string::npos) << r.log;
    }
}
