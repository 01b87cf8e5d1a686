// A density or a vertex count typed into the fur node whose strands the process cannot hold: the node
// warns with its name, the attribute, the value and the bytes, keeps the strands it has, and one undo
// gives back the attribute with those strands.
#include <gtest/gtest.h>
#include <mavotest/AddressSpaceLimit.h>
#include <maya/MFnDoubleArrayData.h>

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

// The node's growth weighs the whole evaluation: the strands, every derived output once pulled (each made
// beside the data block's copy of it) and the draw. A density whose strands that figure puts at 1.5 times
// what the limit leaves is refused (the strands and the outputs were the peak, past the limit, before);
// one at 0.7 times grows, and every output is pulled within the limit.
TEST_F(GrowthMemoryTest, TheGrowthBoundWeighsTheOutputsPulledAfterIt) {
    const mavotest::ScopedAddressSpaceLimit limit(std::uint64_t(1) << 30);
    ASSERT_TRUE(limit.set());
    const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
    ASSERT_GT(bound, 0u);
    const std::size_t strands = groom().numStrands();
    const std::size_t cvs = groom().numVerticesPerStrand();
    const std::vector<Yvec3<float>> before = vertices();
    const double area = double(groom().calculateTotalArea());
    const double gds = plug("groomDensityScale").asDouble();
    const double perStrand =
        double(YMavoFurGrowth::nodeStrandBytes(cvs, 1) + m_fur->strandOutputBytes(cvs, 1));
    const auto densityAt = [&](double share) {
        return std::to_string(std::floor(share * double(bound) / perStrand / area / gds));
    };
    // Every derived output of the node; false with `what` saying which ran out.
    const auto pullOutputs = [&](std::string& what) {
        for (const char* output : {"enabledStrandVertices", "enabledStrandIndices", "enabledStrandRootFrames",
                                   "interleavedStrandBakeData"}) {
            try {
                plug(output).asMObject();
            } catch (const std::bad_alloc&) {
                what = std::string("out of memory pulling ") + output;
                return false;
            }
        }
        return true;
    };
    const std::string name = shapeName();
    std::string what;

    const std::string refused = densityAt(1.5);
    ASSERT_TRUE(mel("setAttr " + name + ".masterDensity " + refused));
    pull();
    EXPECT_TRUE(pullOutputs(what)) << what;
    const std::string said = warnings();
    EXPECT_NE(said.find("YmMavoFurNode [" + name + "]: masterDensity "), std::string::npos) << said;
    EXPECT_NE(said.find(" bytes with their outputs and viewport draw; the process can take "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("No strands grown; the node keeps its " + std::to_string(strands) + "."),
              std::string::npos)
        << said;
    EXPECT_EQ(groom().numStrands(), strands);
    EXPECT_TRUE(vertices() == before) << "the strands changed";
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_EQ(plug("masterDensity").asDouble(), 40.0);
    EXPECT_TRUE(vertices() == before) << "undo";

    ASSERT_TRUE(mel("setAttr " + name + ".masterDensity " + densityAt(0.7)));
    pull();
    EXPECT_GT(groom().numStrands(), 10 * strands) << warnings();
    EXPECT_TRUE(pullOutputs(what)) << what;
    MFnDoubleArrayData baked(plug("interleavedStrandBakeData").asMObject());
    EXPECT_EQ(std::size_t(baked.length()), 8 * cvs * groom().numStrands()) << "every vertex baked";
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_TRUE(vertices() == before) << "undo";
}

}  // namespace
