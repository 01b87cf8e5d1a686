// A density or a vertex count typed into the fur node whose strands the process cannot hold: the node
// warns with its name, the attribute, the value and the bytes, keeps the strands it has, and one undo
// gives back the attribute with those strands.
#include <gtest/gtest.h>
#include <mavotest/AddressSpaceLimit.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnVectorArrayData.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "YMavoFurGrowth.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"

namespace {

class GrowthMemoryTest : public commandtest::CommandTest {
protected:
    std::vector<Yvec3<float>> vertices() {
        std::vector<Yvec3<float>> all;
        for (const YMavoStrand* s : groom().strands())
            all.insert(all.end(), s->vertices(), s->vertices() + groom().numVerticesPerStrand());
        return all;
    }
    // Limits this process's address space to what it maps, its threads' heaps and 1 GiB more, and returns
    // the bound that leaves; ends the process (4) when it cannot. For death-test children only.
    static std::uint64_t limitAddressSpace() {
        if (!mavotest::limitAddressSpace(std::uint64_t(1) << 30)) std::_Exit(4);
        return YMavoFurGrowth::processMemoryBound();
    }
};

// Both attributes in one child under the limit: each edit warns and leaves the strands as they were, the
// session goes on (the next edit within bounds is made), and undo restores the attribute.
TEST_F(GrowthMemoryTest, DensitiesAndVertexCountsPastTheProcessesMemoryGrowNothing) {
    const auto child = [&] {
        const std::uint64_t bound = limitAddressSpace();
        const std::size_t strands = groom().numStrands();
        const std::size_t cvs = groom().numVerticesPerStrand();
        const std::vector<Yvec3<float>> before = vertices();
        const double area = double(groom().calculateTotalArea());
        const double gds = plug("groomDensityScale").asDouble();
        const auto fail = [&](int code, const char* what) {
            std::fprintf(stderr, "%s\nwarnings: %s\nerrors: %s\n", what, warnings().c_str(),
                         errors().c_str());
            std::_Exit(code);
        };
        // Four times the strands the bound holds by the node's own figure.
        const double density =
            4.0 * double(bound) / double(YMavoFurGrowth::nodeStrandBytes(cvs, 1)) / area / gds;
        const std::string name = shapeName();
        if (!mel("setAttr " + name + ".masterDensity " + std::to_string(density))) fail(5, "setAttr failed");
        pull();
        const std::string grown = warnings();
        if (grown.find("YmMavoFurNode [" + name + "]: masterDensity ") == std::string::npos ||
            grown.find(" vertices need at least ") == std::string::npos ||
            grown.find("No strands grown; the node keeps its " + std::to_string(strands) + ".") ==
                std::string::npos)
            fail(6, "no warning for the density");
        if (groom().numStrands() != strands || vertices() != before) fail(7, "the strands changed");
        if (!mayasim::undo()) fail(8, "no undo");
        pull();
        if (plug("masterDensity").asDouble() != 40.0 || groom().numStrands() != strands) fail(9, "undo");
        // A vertex count within the strand indices (under 2^32 vertices) but far past the memory.
        const std::size_t many = std::size_t(0xFFFFFFFFull / strands);
        if (!mel("setAttr " + name + ".cvsPerStrand " + std::to_string(many))) fail(10, "setAttr failed");
        pull();
        if (warnings().find("YmMavoFurNode [" + name + "]: cvsPerStrand " + std::to_string(many) + ": " +
                            std::to_string(strands) + " strands of " + std::to_string(many) +
                            " vertices need at least ") == std::string::npos ||
            warnings().find("The strands keep their " + std::to_string(cvs) + " vertices.") ==
                std::string::npos)
            fail(11, "no warning for the vertex count");
        if (groom().numVerticesPerStrand() != cvs || vertices() != before) fail(12, "the vertices changed");
        if (!mayasim::undo()) fail(13, "no undo");
        pull();
        if (plug("cvsPerStrand").asInt() != int(cvs) || vertices() != before) fail(14, "undo");
        // The session goes on: twice the density grows.
        if (!mel("setAttr " + name + ".masterDensity 80")) fail(15, "setAttr failed");
        pull();
        if (groom().numStrands() <= strands) fail(16, "no growth within bounds");
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

// Long strands that fit are grown: the growth weighs the strands and their draw (under 64 bytes a
// vertex, at most 49 as measured), not every output a session might pull after it (280 bytes a vertex
// with them, which refused strands of 100,000 vertices that grew and drew in a third of the memory). An
// output pulled later is weighed when it is pulled: the bake records, three times what the strands take
// while they are made, are refused with the node's and the output's names, and the session goes on.
TEST_F(GrowthMemoryTest, LongStrandsThatFitAreGrownAndAnOutputPastWhatIsLeftIsRefusedWhenPulled) {
    const mavotest::ScopedAddressSpaceLimit limit(std::uint64_t(1) << 30);
    ASSERT_TRUE(limit.set());
    const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
    ASSERT_GT(bound, 0u);
    const std::size_t strands = groom().numStrands();
    // Two fifths of the bound at 64 bytes a vertex.
    const std::size_t cvs = std::size_t(0.4 * double(bound) / 64.0 / double(strands));
    ASSERT_GT(cvs, 1000u);
    const std::string name = shapeName();
    ASSERT_TRUE(mel("setAttr " + name + ".cvsPerStrand " + std::to_string(cvs)));
    pull();
    EXPECT_EQ(warnings().find("cvsPerStrand"), std::string::npos) << warnings();
    ASSERT_EQ(groom().numVerticesPerStrand(), cvs);
    ASSERT_EQ(groom().numStrands(), strands);

    MObject baked;
    ASSERT_NO_THROW(baked = plug("interleavedStrandBakeData").asMObject());
    EXPECT_EQ(MFnDoubleArrayData(baked).length(), 0u) << "refused, not made in part";
    const std::string said = warnings();
    EXPECT_NE(
        said.find("YmMavoFurNode [" + name + "]: interleavedStrandBakeData of " + std::to_string(strands) +
                  " strands (" + std::to_string(cvs * strands) + " vertices) needs at least "),
        std::string::npos)
        << said;
    EXPECT_NE(said.find(" bytes. The output is left empty."), std::string::npos) << said;
    // The session goes on: the strands' root frames are small and are made.
    MFnVectorArrayData frames(plug("enabledStrandRootFrames").asMObject());
    EXPECT_EQ(std::size_t(frames.length()), 3 * groom().numEnabledStrands());
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_EQ(plug("cvsPerStrand").asInt(), int(groom().numVerticesPerStrand()));
}

// The bake records' pull weighs what it holds while they are made: a record of 8 doubles (64 bytes) a
// vertex, as the output's length shows, in the records, the data object they are set into and the data
// block's copy of it at once (192 bytes a vertex; bench_furnodepeak measures that peak to within a
// thousandth). Under an address-space limit that leaves 0.85 of that the pull is refused, and at 1.25 of
// it every vertex is baked.
TEST_F(GrowthMemoryTest, TheBakeRecordsPullWeighsItsRecordsAndTheirTwoCopies) {
    const std::size_t strands = groom().numStrands();
    const std::size_t cvs = 1500000 / strands;
    const std::string name = shapeName();
    ASSERT_TRUE(mel("setAttr " + name + ".cvsPerStrand " + std::to_string(cvs)));
    pull();
    ASSERT_EQ(groom().numVerticesPerStrand(), cvs);
    ASSERT_EQ(groom().numEnabledStrands(), strands);
    const double peak = 3.0 * 64.0 * double(cvs * strands);
    struct Case {
        double share;
        bool made;
    } const cases[] = {{0.85, false}, {1.25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        // A refused output is left dirty, so that the next pull weighs it again.
        m_capture.reset();
        m_capture = std::make_unique<mavotest::MessageCapture>();
        const mavotest::ScopedAddressSpaceLimit limit(std::uint64_t(c.share * peak));
        ASSERT_TRUE(limit.set());
        MObject baked;
        ASSERT_NO_THROW(baked = plug("interleavedStrandBakeData").asMObject());
        const std::size_t length = MFnDoubleArrayData(baked).length();
        const bool refused = warnings().find("YmMavoFurNode [" + name + "]: interleavedStrandBakeData of ") !=
                             std::string::npos;
        EXPECT_EQ(length, c.made ? 8 * cvs * strands : 0u);
        EXPECT_EQ(refused, !c.made) << warnings();
    }
}

}  // namespace
