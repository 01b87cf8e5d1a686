// The render fur built from an archive string and a groom file; its debug switches and its
// severe-issue path, the process-ending cases in child processes.
#include <ai.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "RenderFurSupport.h"
#include "YMMapManager.h"
#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"
#include "arnoldsim/ArnoldSim.h"
#include "mavotest/AddressSpaceLimit.h"
#include "mavotest/FdCapture.h"
#include "mavotest/MessageCapture.h"
#include "mavotest/TempDir.h"
#include "orvo/YMemoryHeadroom.h"

namespace {

using renderfurtest::PlainRenderFur;

// Sets an environment variable for the life of the object (unset again, or restored, after).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

// Writes a groom of 12 strands of 8 vertices to `dir` (its density into `density`) and returns the
// archive of it at that density, linear, in one key.
std::string writeArchivedGroom(const mavotest::TempDir& dir, float& density) {
    renderfurtest::writeGroom(dir.file("g.mv"), 12, 8, density);
    return renderfurtest::archiveString(dir.file("g.mv"), density, "RI_LINEAR", 1);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RenderFur, BuildsTheGroomPoseFromTheGroomFile) {
    mavotest::TempDir dir;
    float density = 0;
    const auto vertices = renderfurtest::writeGroom(dir.file("g.mv"), 12, 8, density);
    PlainRenderFur r;
    mavotest::FdCapture err(2);
    EXPECT_TRUE(r.construct(renderfurtest::archiveString(dir.file("g.mv"), density, "RI_CUBIC", 1), ""));
    err.finish();
    EXPECT_TRUE(r.archiveInBounds());
    EXPECT_EQ(r.currentPoseTime(), YxMavoFur::kTime_Groom);
    ASSERT_EQ(r.fur().numStrands(), 12u);
    ASSERT_EQ(r.fur().numVerticesPerStrand(), 8u);
    EXPECT_EQ(r.strandRenderModes(), std::vector<YxMavoFur::StrandRenderMode>(12, YxMavoFur::kRendered));
    EXPECT_TRUE(r.grownStrands().empty());
    for (std::size_t i = 0; i < 12; ++i)
        for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(r.fur().strand(i)->vertices()[k], vertices[i * 8 + k]);
    EXPECT_FLOAT_EQ(r.fur().width(), 0.02f);
    EXPECT_EQ(r.memoryMode(), 0);
    EXPECT_EQ(YMMapManager::useWhichAllocator().load(), 0);
}

TEST(RenderFur, MaskZapAndMinimumLengthDecideRenderModes) {
    mavotest::TempDir dir;
    float density = 0;
    renderfurtest::writeGroom(dir.file("g.mv"), 6, 5, density);
    YNameValueMap edited = renderfurtest::withoutKeys(
        renderfurtest::archiveString(dir.file("g.mv"), density, "RI_LINEAR", 1),
        {"furMaskStrandIndicesValid", "furMaskStrandIndices", "furZappedStrandIndices"});
    edited.setBool("furMaskStrandIndicesValid", true);
    edited.setIntList("furMaskStrandIndices", std::vector<int>{0, 1, 2, 3, -7, 99});
    const std::uint64_t zapped[] = {1, 1000};
    edited.setString("furZappedStrandIndices", YBuffer(zapped, sizeof(zapped)).mimeEncode());
    PlainRenderFur r;
    mavotest::FdCapture err(2);
    r.construct(edited.flatString(), "");
    err.finish();
    const std::vector<YxMavoFur::StrandRenderMode> expected = {
        YxMavoFur::kRendered, YxMavoFur::kNotRendered, YxMavoFur::kRendered,
        YxMavoFur::kRendered, YxMavoFur::kNotRendered, YxMavoFur::kNotRendered};
    EXPECT_EQ(r.strandRenderModes(), expected);
}

TEST(RenderFur, ExclusiveNameKeepsOtherFursEmpty) {
    mavotest::TempDir dir;
    float density = 0;
    renderfurtest::writeGroom(dir.file("g.mv"), 3, 5, density);
    ScopedEnv exclusive("MAVO_DEBUG_EXCLUSIVE_NAME", "someOtherFur");
    PlainRenderFur r;
    EXPECT_FALSE(r.construct(renderfurtest::archiveString(dir.file("g.mv"), density, "RI_LINEAR", 1), ""));
    EXPECT_EQ(r.fur().numStrands(), 0u);
    EXPECT_EQ(r.furName, "furShape1");
}

TEST(RenderFur, MemoryModeFromTheEnvironmentIsClamped) {
    struct Case {
        const char* value;
        int mode;
    };
    for (const Case& c : {Case{"7", 1}, Case{"-3", 0}}) {
        ScopedEnv mode("MAVO_DEBUG_MEMORY_MODE", c.value);
        PlainRenderFur r;
        mavotest::FdCapture err(2);
        r.construct("VERSION={2}:furPhase={groom}", "");
        err.finish();
        EXPECT_EQ(r.memoryMode(), c.mode) << c.value;
        EXPECT_EQ(YMMapManager::useWhichAllocator().load(), c.mode);
    }
    YMMapManager::useWhichAllocator().store(0);
}

// The dump goes to a new file: a link placed at the path is replaced, and what it points at is
// left as it was.
TEST(RenderFur, DumpNeverWritesThroughALink) {
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("victim"), "keep me");
    ASSERT_EQ(::symlink(dir.file("victim").c_str(), dir.file("dump.txt").c_str()), 0);
    ScopedEnv dump("MAVO_DEBUG_OUT_NAME_VALUE_FILE", dir.file("dump.txt").c_str());
    const std::string text = "VERSION={2}:furPhase={groom}:furName={dumped}";
    PlainRenderFur r;
    mavotest::FdCapture err(2);
    r.construct(text, "");
    err.finish();
    EXPECT_EQ(readAll(dir.file("victim")), "keep me");
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("dump.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(readAll(dir.file("dump.txt")), text);
}

TEST(RenderFur, UnwritableDumpIsReportedAndIgnored) {
    ScopedEnv dump("MAVO_DEBUG_OUT_NAME_VALUE_FILE", "/nonexistent/folder/dump.txt");
    PlainRenderFur r;
    mavotest::FdCapture err(2);
    r.construct("VERSION={2}:furPhase={groom}", "");
    EXPECT_NE(err.finish().find("ERROR: YxMavoFur::construct() -- Cannot dump name-value string to "
                                "'/nonexistent/folder/dump.txt'."),
              std::string::npos);
}

// The debugger command runs without a shell: its separators and substitutions reach the program
// as plain text. Run in a child process, as it attaches once per process and waits 10 seconds.
TEST(RenderFurDeathTest, DebuggerCommandIsNotReadByAShell) {
    mavotest::TempDir dir;
    const std::string script = dir.file("fake-debugger");
    mavotest::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    const std::string marker = dir.file("pwned");
    const std::string command = script + " a;touch${IFS}" + marker + " $(touch${IFS}" + marker + ")";
    EXPECT_EXIT(
        {
            ::setenv("MAVO_USE_DEBUGGER", "1", 1);
            ::setenv("MAVO_DEBUGGER_COMMAND", command.c_str(), 1);
            PlainRenderFur r;
            r.construct("VERSION={2}:furPhase={groom}", "");
            std::_Exit(r.useDebugger() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string args = readAll(dir.file("args"));
    EXPECT_NE(args.find("a;touch${IFS}" + marker + "\n"), std::string::npos) << args;
    EXPECT_NE(args.find("$(touch${IFS}" + marker + ")\n"), std::string::npos) << args;
    EXPECT_NE(args.find("\n"), std::string::npos);
    EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "a shell ran the command";
}

TEST(RenderFurDeathTest, SevereIssueEndsOnlyFarmJobs) {
    struct Case {
        const char* alf;
        const char* plow;
        bool ends;
    };
    const Case cases[] = {{"1", nullptr, true},  {nullptr, "task7", true}, {"", nullptr, false},
                          {"0", nullptr, false}, {nullptr, "", false},     {nullptr, nullptr, false},
                          {"0", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.alf ? c.alf : "<unset>") << " / " << (c.plow ? c.plow : "<unset>"));
        ScopedEnv alf("YT_ALF_EXEC", c.alf);
        ScopedEnv plow("PLOW_TASK_ID", c.plow);
        if (c.ends) {
            EXPECT_EXIT(
                {
                    PlainRenderFur r;
                    r.construct("VERSION={2}:furPhase={groom}:furDagPath={|lost}", "");
                    std::_Exit(0);
                },
                ::testing::ExitedWithCode(99),
                "Severe issue detected in Mavo -- from 'YxMavoFur::buildGroomPose_step1_groomPoseRead\\(\\)' "
                "-- "
                "reason 'empty groom file path'.\nERROR\nALF_TERMINATE src/archive/YxMavoFur_groomPose "
                "[0-9]+ \\.\\.\\. "
                "buildGroomPose_step1_groomPoseRead\\(\\)\nALF_EXIT_STATUS 99");
        } else {
            EXPECT_EXIT(
                {
                    PlainRenderFur r;
                    r.construct("VERSION={2}:furPhase={groom}:furDagPath={|lost}", "");
                    std::_Exit(r.fur().numStrands() == 0 ? 0 : 1);
                },
                ::testing::ExitedWithCode(0),
                "reason 'empty groom file path'.*reason 'could not read groom file'");
        }
    }
}

}  // namespace

namespace {

// An ancestor groom of the same counts decides the render modes; one of other counts, or one that
// cannot be read, is reported as a severe issue and left unread.
TEST(RenderFur, AncestorGroomDecidesRenderModesWhenItMatches) {
    mavotest::TempDir dir;
    float density = 0;
    renderfurtest::writeGroom(dir.file("g.mv"), 4, 5, density);
    {
        YMavoFur ancestor(nullptr, 5);
        ASSERT_EQ(YMavoGroomFileIO::read(ancestor, dir.file("g.mv"), 1.0f), 0);
        ancestor.strand(2)->isRootEnabled(false);
        ASSERT_EQ(YMavoGroomFileIO::write(ancestor, dir.file("ancestor.mv"), 6, 0), 0);
    }
    renderfurtest::writeGroom(dir.file("other.mv"), 3, 5, density);
    struct Case {
        std::string ancestor;
        std::vector<YxMavoFur::StrandRenderMode> modes;
        const char* report;
    };
    const auto R = YxMavoFur::kRendered, N = YxMavoFur::kNotRendered;
    const Case cases[] = {{dir.file("ancestor.mv"), {R, R, N, R}, nullptr},
                          {dir.file("other.mv"), {R, R, R, R}, "ancestor groom file has wrong strands"},
                          {dir.file("missing.mv"), {R, R, R, R}, "could not read ancestor groom file"}};
    for (const Case& c : cases) {
        YNameValueMap map(renderfurtest::archiveString(dir.file("g.mv"), density, "RI_LINEAR", 1));
        map.setMoveValues(false);
        YNameValueMap edited;
        for (const auto& e : map)
            if (e.first != "furAncestorGroomFilePath") edited.setString(e.first, e.second);
        edited.setString("furAncestorGroomFilePath", c.ancestor);
        PlainRenderFur r;
        mavotest::FdCapture err(2);
        r.construct(edited.flatString(), "");
        const std::string errors = err.finish();
        EXPECT_EQ(r.strandRenderModes(), c.modes) << c.ancestor;
        if (c.report) {
            EXPECT_NE(errors.find(c.report), std::string::npos) << errors;
        }
    }
}

// Render densities that the fur node could not hold (not finite, negative; texts of damaged
// archives) and densities whose strand count the strands cannot hold are refused before any
// strand is grown: the node renders nothing and the error names the density or the count.
TEST(RenderFur, DensitiesBeyondWhatTheFurHoldsRenderNothing) {
    mavotest::TempDir dir;
    float density = 0;
    const std::string args = writeArchivedGroom(dir, density);
    struct Case {
        const char *text, *why;
    } const cases[] = {
        {"inf", "density inf is outside the fur's range of 0 and more"},
        {"1e308", "density inf is outside the fur's range"},
        {"nan", "density nan is outside the fur's range"},
        {"-1", "density -1 is outside the fur's range"},
        {"18446744073709551615", "density 1.84467e+19 over an area of 12 asks for 2.21361e+20 strands"},
        {"1e9",
         "density 1e+09 over an area of 12 asks for 12000000000 strands; a fur of 8 vertices per strand "
         "holds at most 536870911."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlainRenderFur r;
        mavotest::MessageCapture messages;
        r.construct(renderfurtest::withValue(args, "furRenderDensity", c.text), "");
        const std::string text = messages.errors();
        EXPECT_FALSE(r.archiveInBounds());
        EXPECT_EQ(r.fur().numStrands(), 0u);
        EXPECT_TRUE(r.grownStrands().empty());
        EXPECT_NE(text.find("Fur node 'furShape1' render " + std::string(c.why)), std::string::npos) << text;
        EXPECT_NE(text.find("Nothing is rendered for it."), std::string::npos) << text;
    }
    // A density within range still grows the groom.
    PlainRenderFur grown;
    grown.construct(renderfurtest::withValue(args, "furRenderDensity", std::to_string(density * 3.0f)), "");
    EXPECT_TRUE(grown.archiveInBounds());
    EXPECT_EQ(grown.fur().numStrands(), grown.fur().numStrandsAtDensity(density * 3.0f));
    EXPECT_GT(grown.fur().numStrands(), 12u);
}

// A renderer that says how much memory it can give the strands.
class BoundedRenderFur : public PlainRenderFur {
public:
    std::uint64_t bound = 0;
    std::uint64_t renderMemoryBound() const override { return bound; }
};

// A density whose strands the strand indices hold but the renderer's memory does not is refused before any
// strand is grown, the error naming the density, the strand count and both sizes; within the bound it grows.
TEST(RenderFur, DensitiesBeyondTheRenderersMemoryRenderNothing) {
    mavotest::TempDir dir;
    float density = 0;
    const std::string args = writeArchivedGroom(dir, density);
    {
        BoundedRenderFur r;
        r.bound = 4ull << 30;
        mavotest::MessageCapture messages;
        r.construct(renderfurtest::withValue(args, "furRenderDensity", "1e7"), "");
        const std::string text = messages.errors();
        EXPECT_FALSE(r.archiveInBounds());
        EXPECT_EQ(r.fur().numStrands(), 0u);
        const std::string start =
            "Fur node 'furShape1' render density 1e+07 asks for 120000000 strands of 8 vertices, "
            "at least ";
        const std::size_t at = text.find(start);
        ASSERT_NE(at, std::string::npos) << text;
        // Positions alone of 120000000 x 8 vertices are 11520000000 bytes.
        const unsigned long long need = std::strtoull(text.c_str() + at + start.size(), nullptr, 10);
        EXPECT_GE(need, 11520000000ull);
        EXPECT_NE(text.find(" bytes; the renderer can hold 4294967296 bytes. Nothing is rendered for it."),
                  std::string::npos)
            << text;
    }
    BoundedRenderFur grown;
    grown.bound = 1ull << 20;
    grown.construct(renderfurtest::withValue(args, "furRenderDensity", std::to_string(density * 3.0f)), "");
    EXPECT_TRUE(grown.archiveInBounds());
    EXPECT_EQ(grown.fur().numStrands(), grown.fur().numStrandsAtDensity(density * 3.0f));
}

// Sets this process's address-space limit to what it maps now, the heaps its threads may reserve and
// 320 MiB more, and returns the memory bound that leaves; ends the process (codes 4, 5) when it
// cannot. For the children of death tests only. (A render may still map a thread's heap, 64 MB of
// address space, beyond what the bound was taken from: a smaller limit leaves no room for it.)
std::uint64_t limitAddressSpace() {
    if (!mavotest::limitAddressSpace(std::uint64_t(320) << 20)) std::_Exit(4);
    const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
    if (bound < (200u << 20) || bound > (320u << 20)) std::_Exit(5);
    return bound;
}

// Whether the groom procedural is loaded, loading it unless another test of this program has; a
// failure says why it could not be.
testing::AssertionResult proceduralLoaded() {
    std::string error;
    if (AiNodeEntryLookUp(AtString("MavoArnoldProcedural")) != nullptr ||
        arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << error;
}

// The area of the groom the archive `args` names, as its render fur reads it (0 when it cannot): the
// strands a density gives are that density times this area.
double groomArea(const std::string& args) {
    PlainRenderFur probe;
    mavotest::FdCapture err(2);
    return probe.construct(args, "") ? double(probe.fur().calculateTotalArea()) : 0.0;
}

// Renders the archive `args` through the groom procedural; the points of every key it emitted, and
// what it said in `errors`.
std::size_t renderPoints(const std::string& args, std::string& errors) {
    AtUniverse* u = AiUniverse();
    AtNode* p = AiNode(u, AtString("MavoArnoldProcedural"), AtString("fur"));
    AiNodeSetStr(p, AtString("args"), AtString(args.c_str()));
    mavotest::MessageCapture messages;
    mavotest::FdCapture err(2);
    const auto out = arnoldsim::render(u, 1);
    errors = err.finish() + messages.errors();
    std::size_t points = 0;
    for (const auto& e : out)
        for (AtNode* n : e.nodes)
            if (const AtArray* a = AiNodeGetArray(n, AtString("points")))
                points += std::size_t(AiArrayGetNumElements(a)) * AiArrayGetNumKeys(a);
    AiUniverseDestroy(u);
    return points;
}

// Under an address-space limit, the procedural renders a density whose strands take seven tenths of
// what the limit leaves, and refuses one that takes a fifth more with the error that names the sizes:
// the bound is what a render really takes, so a density that passes it stays inside the limit. (With a
// bound of the strands' least bytes, 144 a strand of 8 vertices, the passing density was over four times
// this one and the render ran out of memory.)
TEST(RenderFur, ADensityNearTheMemoryBoundRendersInsideAnAddressSpaceLimit) {
    mavotest::TempDir dir;
    float density = 0;
    const std::string args = writeArchivedGroom(dir, density);
    ASSERT_TRUE(proceduralLoaded());
    const double area = groomArea(args);
    ASSERT_GT(area, 0.0);
    const auto child = [&] {
        const std::uint64_t bound = limitAddressSpace();
        YMavoFur eight(nullptr, 8);
        const double perStrand = double(YMavoFurGrowth::renderStrandBytes(eight, 1));
        const auto densityFor = [&](double share) { return float(share * double(bound) / perStrand / area); };
        const auto render = [&](float d, std::size_t& points, std::string& errors) {
            points =
                renderPoints(renderfurtest::withValue(args, "furRenderDensity", std::to_string(d)), errors);
        };
        std::size_t points = 0;
        std::string errors;
        render(densityFor(1.2), points, errors);
        if (points != 0 || errors.find("Nothing is rendered for it.") == std::string::npos ||
            errors.find("the renderer can hold ") == std::string::npos) {
            std::fprintf(stderr, "not refused: %zu points; %s\n", points, errors.c_str());
            std::_Exit(6);
        }
        // Seven tenths of the bound: a render may still add a thread's heap (64 MB of address space)
        // to what the bound was measured from, as threads contend for the allocator's heaps.
        const double strands = 0.7 * double(bound) / perStrand;
        render(densityFor(0.7), points, errors);
        if (!(double(points) > 0.98 * 8.0 * strands && double(points) < 1.02 * 8.0 * strands)) {
            std::fprintf(stderr, "%zu points of %.0f strands; %s\n", points, strands, errors.c_str());
            std::_Exit(7);
        }
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

// The render bound weighs what a render holds at its peak, every motion key's points with it. The
// peaks below were measured on the procedural's own render (bench_renderpeak: a million strands of
// 8 vertices), in bytes a strand; under an address-space limit, a play-phase archive of each curve
// shape renders whole at seven tenths of the bound by its measured peak, and is refused, naming its
// keys, at a twentieth over it (an estimate below the peak would let that render run out of memory).
TEST(RenderFur, TheMemoryBoundWeighsEveryMotionKeyOfTheRender) {
    mavotest::TempDir dir;
    float density = 0;
    ASSERT_TRUE(proceduralLoaded());
    const double area = groomArea(writeArchivedGroom(dir, density));
    ASSERT_GT(area, 0.0);
    struct Case {
        int keys;
        const char* interpolation;
        int cvs;          // control points a curve
        double measured;  // bytes a strand at the render's peak
    } const cases[] = {
        {1, "RI_LINEAR", 8, 472.0},
        {3, "RI_LINEAR", 8, 856.0},
        {5, "RI_LINEAR", 8, 1048.0},
        {5, "RI_CUBIC", 12, 1304.0},
    };
    const auto child = [&](const Case& c) {
        const std::uint64_t bound = limitAddressSpace();
        const auto args = [&](double share) {
            const float d = float(share * double(bound) / c.measured / area);
            return c.keys == 1
                       ? renderfurtest::archiveString(dir.file("g.mv"), d, c.interpolation, 1)
                       : renderfurtest::playArchiveString(dir.file("g.mv"), d, c.interpolation, c.keys);
        };
        std::string errors;
        std::size_t points = renderPoints(args(1.05), errors);
        const std::string keys = c.keys > 1 ? " in " + std::to_string(c.keys) + " motion keys" : "";
        if (points != 0 || errors.find("vertices" + keys + ", at least ") == std::string::npos ||
            errors.find("Nothing is rendered for it.") == std::string::npos) {
            std::fprintf(stderr, "not refused: %zu points; %s\n", points, errors.c_str());
            std::_Exit(6);
        }
        const double strands = 0.7 * double(bound) / c.measured;
        points = renderPoints(args(0.7), errors);
        const double expected = strands * double(c.cvs) * double(c.keys);
        if (!(double(points) > 0.98 * expected && double(points) < 1.02 * expected)) {
            std::fprintf(stderr, "%zu points of %.0f expected; %s\n", points, expected, errors.c_str());
            std::_Exit(7);
        }
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keys) + " keys " + c.interpolation);
        EXPECT_EXIT(child(c), testing::ExitedWithCode(0), "");
    }
}

// An address-space limit that what the process holds already reaches (here its mappings and the heaps
// its threads may reserve, though the heaps are not mapped yet, so a render would still find room) leaves
// the smallest bound, not an unknown one: the procedural refuses a render of the groom's own strands
// and says the renderer can hold 1 byte.
TEST(RenderFur, AnExhaustedAddressSpaceLimitRefusesTheRender) {
    mavotest::TempDir dir;
    float density = 0;
    const std::string args = writeArchivedGroom(dir, density);
    ASSERT_TRUE(proceduralLoaded());
    const auto child = [&] {
        if (!mavotest::limitAddressSpace(0)) std::_Exit(4);
        if (YMavoFurGrowth::processMemoryBound() != 1) std::_Exit(5);
        std::string errors;
        const std::size_t points = renderPoints(args, errors);
        if (points != 0 ||
            errors.find("the renderer can hold 1 bytes. Nothing is rendered for it.") == std::string::npos) {
            std::fprintf(stderr, "not refused: %zu points; %s\n", points, errors.c_str());
            std::_Exit(6);
        }
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

// The process's bound is positive and no more than the machine's memory as the kernel reports it.
TEST(RenderFur, TheProcessMemoryBoundIsAtMostTheMachinesMemory) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long kib = 0;
    while (meminfo >> key && key != "MemTotal:") meminfo.ignore(1 << 10, '\n');
    ASSERT_TRUE(meminfo >> kib);
    const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
    EXPECT_GT(bound, 0u);
    EXPECT_LE(bound, std::uint64_t(kib) * 1024u + (64u << 20))
        << "the kernel's total, give or take its own reserve";
}

// The memory the system has available bounds a render as an address-space limit does. With the system's
// figures read from a file of the kernel's form, and no limit on this process, the bound is what the
// file gives available (0 available is the smallest bound, 1 byte; a file without the figure, from an
// older kernel, leaves the physical memory); at 64 MiB available a render whose strands need twice that
// is refused, saying what the renderer can hold, and one that needs half of it renders whole.
TEST(RenderFur, TheMemoryTheSystemHasAvailableBoundsTheRender) {
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        ASSERT_EQ(getrlimit(resource, &limit), 0);
        ASSERT_EQ(limit.rlim_cur, RLIM_INFINITY) << "a limit on this process would bound it first";
    }
    mavotest::TempDir dir;
    struct Restore {
        ~Restore() { YMemoryHeadroom::memoryInfoPathForTests(nullptr); }
    } restore;
    const std::uint64_t physical =
        std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGESIZE));
    struct Case {
        const char* text;
        std::uint64_t bound;
    } const cases[] = {
        {"MemTotal:       16384000 kB\nMemFree:         1000 kB\nMemAvailable:      65536 kB\n", 64u << 20},
        {"MemTotal:       16384000 kB\nMemAvailable:          0 kB\n", 1},
        {"MemTotal:       16384000 kB\nMemFree:         1000 kB\n", physical},
    };
    // The hook keeps the pointer: the path lives as long as the test.
    const std::string path = dir.file("meminfo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mavotest::writeFile(path, c.text);
        YMemoryHeadroom::memoryInfoPathForTests(path.c_str());
        EXPECT_EQ(YMavoFurGrowth::processMemoryBound(), c.bound);
    }

    float density = 0;
    const std::string args = writeArchivedGroom(dir, density);
    const double area = groomArea(args);
    ASSERT_GT(area, 0.0);
    mavotest::writeFile(path, cases[0].text);
    YMemoryHeadroom::memoryInfoPathForTests(path.c_str());
    YMavoFur eight(nullptr, 8);
    const double perStrand = double(YMavoFurGrowth::renderStrandBytes(eight, 1));
    const auto densityFor = [&](double share) {
        return std::to_string(share * double(64u << 20) / perStrand / area);
    };
    {
        PlainRenderFur r;
        mavotest::MessageCapture messages;
        r.construct(renderfurtest::withValue(args, "furRenderDensity", densityFor(2.0)), "");
        const std::string text = messages.errors();
        EXPECT_FALSE(r.archiveInBounds());
        EXPECT_EQ(r.fur().numStrands(), 0u);
        EXPECT_NE(text.find(" bytes; the renderer can hold 67108864 bytes. Nothing is rendered for it."),
                  std::string::npos)
            << text;
    }
    PlainRenderFur grown;
    const std::string half = densityFor(0.5);
    grown.construct(renderfurtest::withValue(args, "furRenderDensity", half), "");
    EXPECT_TRUE(grown.archiveInBounds());
    EXPECT_GT(grown.fur().numStrands(), 1000u);
    EXPECT_EQ(grown.fur().numStrands(), grown.fur().numStrandsAtDensity(std::stof(half)));
}

// An archive of the older format 002 poses its strands with the resizing scales it names, as one of
// the current format does with its own keys.
TEST(RenderFur, Format002ResizingScalesReachTheMotionPose) {
    mavotest::TempDir dir;
    float density = 0;
    const std::string args = writeArchivedGroom(dir, density);
    struct Case {
        const char* format;
        bool scales;  // whether the map names the older keys (2 and 3)
    } const cases[] = {
        {"nameValueMapFormat002", true},
        {"nameValueMapFormat001", true},
        {"nameValueMapFormat002", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.scales ? " with scales" : ""));
        std::string edited = renderfurtest::withValue(args, "formatName", c.format);
        if (c.scales)
            edited = renderfurtest::withValue(renderfurtest::withValue(edited, "furShapeResizingScale", "2"),
                                              "furWidthResizingScale", "3");
        PlainRenderFur r;
        mavotest::FdCapture err(2);
        ASSERT_TRUE(r.construct(edited, ""));
        ASSERT_TRUE(r.buildMotionPoseAtSample(0, false));
        err.finish();
        EXPECT_EQ(r.mapFormatName, c.format);
        EXPECT_FLOAT_EQ(r.fur().widthResizingScale(), c.scales ? 3.0f : 1.0f);
        EXPECT_FLOAT_EQ(r.furShapeResizingScaleDefault, c.scales ? 2.0f : 1.0f);
    }
}

}  // namespace
