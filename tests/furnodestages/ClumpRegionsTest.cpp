// Clump regions stored on the fur node: the packed member lists and clump curves of the unnamed and of
// named regions, read back through plugs and inside the node's evaluation, and damaged stored data.
#include "StagesTestSupport.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MVectorArray.h>

#include <mavotest/MessageCapture.h>

#include <cstdint>

namespace stagestest {
namespace {

using Clumps = std::vector<std::vector<unsigned long>>;
using Curves = std::vector<std::vector<Yvec3<float>>>;

class ClumpRegionsTest : public StagesTest {};

TEST_F(ClumpRegionsTest, RegionsStoreAndReadBack) {
    struct Case {
        const char* region;
        Clumps clumps;
        std::vector<int> packed;
    };
    const Case cases[] = {
        {"lower", {{3, 5}, {7}}, {2, 3, 5, 1, 7}},
        {"", {{0}, {}, {4, 2, 9}}, {1, 0, 0, 3, 4, 2, 9}},
        {"mid", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        const MString region(c.region);
        ASSERT_TRUE(furNode->clumps(c.clumps, region, nullptr));
        EXPECT_EQ(furNode->clumps(region, nullptr), c.clumps);
        const std::string attribute = region.length() ? std::string("clumpIndex_") + c.region : "clumpIndex";
        EXPECT_EQ(intArray(plug(attribute.c_str())), c.packed);
    }
    EXPECT_TRUE(MFnDependencyNode(node).hasAttribute("cind_lower"));

    // A stored -1 reads back as the largest index, which consumers treat as invalid.
    setIntArray(plug("clumpIndex"), ints({1, -1}));
    EXPECT_EQ(furNode->clumps(MString(), nullptr), (Clumps{{~0ul}}));

    // A region never stored reads empty, without a message.
    mavotest::MessageCapture capture;
    EXPECT_TRUE(furNode->clumps("upper", nullptr).empty());
    EXPECT_TRUE(furNode->clumpCurves("upper", nullptr).empty());
    EXPECT_EQ(capture.errors(), "");

    // Storing again replaces the data.
    ASSERT_TRUE(furNode->clumps(Clumps{{1}}, "lower", nullptr));
    EXPECT_EQ(intArray(plug("clumpIndex_lower")), (std::vector<int>{1, 1}));
}

TEST_F(ClumpRegionsTest, CurvesStoreAndReadBack) {
    const Curves curves = {{{0, 0, 0}, {0, 1, 0}, {0.25f, 2, 0}}, {{1, 0, 1}, {1.5f, 1, 1}}};
    for (const char* region : {"", "lower"}) {
        SCOPED_TRACE(region);
        ASSERT_TRUE(furNode->clumpCurves(curves, region, nullptr));
        EXPECT_EQ(furNode->clumpCurves(region, nullptr), curves);
        const std::string counts = std::string("clumpNumCVs") + (*region ? std::string("_") + region : "");
        EXPECT_EQ(intArray(plug(counts.c_str())), (std::vector<int>{3, 2}));
    }
    EXPECT_TRUE(MFnDependencyNode(node).hasAttribute("ccvs_lower"));
    EXPECT_TRUE(MFnDependencyNode(node).hasAttribute("cncv_lower"));
}

TEST_F(ClumpRegionsTest, DamagedStoredDataReadsAsNothingWithAMessage) {
    struct Case {
        const char* name;
        MIntArray packed;
    };
    const Case cases[] = {
        {"count past the end", ints({2, 3, 5, 4, 7})},
        {"negative count", ints({1, 3, -2, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setIntArray(plug("clumpIndex"), c.packed);
        mavotest::MessageCapture capture;
        EXPECT_TRUE(furNode->clumps(MString(), nullptr).empty());
        EXPECT_NE(capture.errors().find("is damaged"), std::string::npos);
    }

    // Curve counts beyond the stored points.
    ASSERT_TRUE(furNode->clumpCurves(Curves{{{0, 0, 0}, {0, 1, 0}}}, MString(), nullptr));
    setIntArray(plug("clumpNumCVs"), ints({2, 5}));
    mavotest::MessageCapture capture;
    EXPECT_TRUE(furNode->clumpCurves(MString(), nullptr).empty());
    EXPECT_NE(capture.errors().find("count more control points than the 2 stored"), std::string::npos)
        << capture.errors();
}

}  // namespace
}  // namespace stagestest
