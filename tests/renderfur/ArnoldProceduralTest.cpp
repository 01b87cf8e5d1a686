// MavoArnoldProcedural loaded by path into the Arnold host: the groom rebuilt from the archive
// string and the groom file, one curves node per procedural node, and several procedural nodes
// initialised at once on different threads.
#include <ai.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderFurSupport.h"
#include "arnoldsim/ArnoldSim.h"
#include "mavotest/FdCapture.h"
#include "mavotest/TempDir.h"

namespace {

// Loads the procedural's plug-in once for the whole suite and keeps the outcome in static members,
// so that each test can stop with the loader's message instead of failing later on a missing node
// type. The tests go through render(), which pairs args[k] with the k-th procedural node and
// returns the expansions that they index the same way.
class ArnoldProcedural : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // The look-up comes first because the node type may already be registered by another test
        // of the same program; the || then skips the load, and error stays empty.
        loaded = AiNodeEntryLookUp(AtString("MavoArnoldProcedural")) != nullptr ||
                 arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error);
        loadError = error;
    }
    // A fatal failure in SetUp() keeps the test body from running, so no test asks for a node of
    // an unregistered type.
    void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

    // Makes a procedural node of `args` and renders the universe on `threads` threads.
    static std::vector<arnoldsim::Expansion> render(AtUniverse* u, const std::vector<std::string>& args, int threads) {
        for (std::size_t k = 0; k < args.size(); ++k) {
            // The names fur0, fur1 and so on follow the position in args.
            // CurvesHoldTheGroomFilesStrands relies on this when it looks for a child named
            // fur0/curves.
            AtNode* p = AiNode(u, AtString("MavoArnoldProcedural"), AtString(("fur" + std::to_string(k)).c_str()));
            EXPECT_NE(p, nullptr);
            AiNodeSetStr(p, AtString("args"), AtString(args[k].c_str()));
            // Set on the procedural alone; the tests read the same 0.5 back from the curves node
            // to show that the value is passed down.
            AiNodeSetFlt(p, AtString("motion_end"), 0.5f);
        }
        // Holds what is written to descriptor 2 (stderr) until the function returns, so messages
        // from the render stay out of the test output.
        mavotest::FdCapture err(2);
        return arnoldsim::render(u, threads);
    }

    static bool loaded;
    static std::string loadError;
};
bool ArnoldProcedural::loaded = false;
std::string ArnoldProcedural::loadError;

TEST_F(ArnoldProcedural, DeclaresOneShapeProceduralWithAnArgsString) {
    const AtNodeEntry* entry = AiNodeEntryLookUp(AtString("MavoArnoldProcedural"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(AiNodeEntryGetType(entry), AI_NODE_SHAPE_PROCEDURAL);
    EXPECT_EQ(arnoldsim::nodeTypeVersion("MavoArnoldProcedural"), AI_VERSION) << "built against this API";
    AtUniverse* u = AiUniverse();
    AtNode* p = AiNode(u, AtString("MavoArnoldProcedural"), AtString("x"));
    EXPECT_STREQ(AiNodeGetStr(p, AtString("args")).c_str(), "");
    AiUniverseDestroy(u);
}

// Linear curves at CV step 2: every strand of 10 vertices gives CVs 0, 2, 4, 6, 8, 9; cubic
// curves the same with the ends three times, and two radii fewer.
TEST_F(ArnoldProcedural, CurvesHoldTheGroomFilesStrands) {
    mavotest::TempDir dir;
    float density = 0;
    // Writes 9 strands of 10 vertices. The returned vertices lie strand after strand, and density
    // is filled in for the archive string made below.
    const auto vertices = renderfurtest::writeGroom(dir.file("g.mv"), 9, 10, density);
    struct Case {
        const char* interpolation;
        const char* basis;
        std::vector<int> cvs;
        unsigned radii;
    };
    // cvs lists, for one strand, the vertex behind each CV. For 9 strands that makes 54 points and
    // 54 radii in the linear case, and 90 points and 72 radii in the cubic one.
    const Case cases[] = {{"RI_LINEAR", "linear", {0, 2, 4, 6, 8, 9}, 6},
                          {"RI_CUBIC", "b-spline", {0, 0, 0, 2, 4, 6, 8, 9, 9, 9}, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interpolation);
        AtUniverse* u = AiUniverse();
        // Taken before the render so that the comparison afterwards measures this render's maps
        // alone, whatever was open already. It must also come before the test maps arrays itself.
        const long mapsBefore = arnoldsim::openArrayMaps();
        const auto out = render(u, {renderfurtest::archiveString(dir.file("g.mv"), density, c.interpolation, 2)}, 1);
        EXPECT_EQ(arnoldsim::openArrayMaps(), mapsBefore) << "every array the procedural maps is unmapped";
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].nodes.size(), 1u);
        const AtNode* curves = out[0].nodes[0];
        ASSERT_NE(curves, nullptr);
        EXPECT_STREQ(AiNodeGetName(curves), "fur0/curves");
        // The curves node must be a child of the procedural that made it, not a free node of the
        // universe.
        EXPECT_EQ(AiNodeGetParent(curves), out[0].procedural);
        EXPECT_FLOAT_EQ(AiNodeGetFlt(curves, AtString("motion_end")), 0.5f);
        EXPECT_STREQ(AiNodeGetStr(curves, AtString("basis")).c_str(), c.basis);
        EXPECT_STREQ(AiNodeGetStr(curves, AtString("wrap_mode")).c_str(), "nonperiodic");
        const AtArray* numPoints = AiNodeGetArray(curves, AtString("num_points"));
        const AtArray* points = AiNodeGetArray(curves, AtString("points"));
        const AtArray* radius = AiNodeGetArray(curves, AtString("radius"));
        ASSERT_EQ(AiArrayGetNumElements(numPoints), 9u);
        ASSERT_EQ(AiArrayGetNumElements(points), 9u * c.cvs.size());
        EXPECT_EQ(AiArrayGetNumKeys(points), 1u);
        EXPECT_EQ(AiArrayGetNumElements(radius), 9u * c.radii);
        const auto* counts = static_cast<const unsigned*>(AiArrayMapConst(numPoints));
        const auto* p = static_cast<const AtVector*>(AiArrayMapConst(points));
        const auto* r = static_cast<const float*>(AiArrayMapConst(radius));
        for (std::size_t s = 0; s < 9; ++s) {
            EXPECT_EQ(counts[s], c.cvs.size());
            for (std::size_t k = 0; k < c.cvs.size(); ++k) {
                // Both arrays are flat, but their strides differ: 10 vertices per strand in the
                // file against cvs.size() points in the node. In the linear case strand 2, CV 3
                // compares vertex 2 * 10 + 6 = 26 with point 2 * 6 + 3 = 15. The coordinates must
                // match exactly, without a tolerance.
                const Yvec3<float>& v = vertices[s * 10 + static_cast<std::size_t>(c.cvs[k])];
                const AtVector& q = p[s * c.cvs.size() + k];
                EXPECT_EQ(q.x, v.x);
                EXPECT_EQ(q.y, v.y);
                EXPECT_EQ(q.z, v.z);
            }
        }
        for (std::size_t k = 0; k < 9u * c.radii; ++k) {
            EXPECT_GT(r[k], 0.0f);
            EXPECT_LE(r[k], 0.01f);  // half the width at most
        }
        // The maps are released before the universe, and the nodes holding these arrays, are
        // destroyed.
        AiArrayUnmapConst(numPoints);
        AiArrayUnmapConst(points);
        AiArrayUnmapConst(radius);
        AiUniverseDestroy(u);
    }
}

// Procedural nodes initialised on several threads at once each build their own groom; run under
// the thread sanitizer, this also shows they share no unguarded state.
TEST_F(ArnoldProcedural, NodesInitialisedInParallelEachGetTheirGroom) {
    mavotest::TempDir dir;
    std::vector<std::string> args;
    std::vector<std::size_t> strands;
    // The strand counts run from 3 to 10 and no two nodes share one, so a node that received
    // another's groom is caught by its count alone.
    for (std::size_t k = 0; k < 8; ++k) {
        float density = 0;
        const std::string path = dir.file("g" + std::to_string(k) + ".mv");
        renderfurtest::writeGroom(path, 3 + k, 6, density);
        // Interpolation alternates from node to node and the fur name repeats every third one:
        // nodes 0, 3 and 6 are all called fur0 although their groom files differ. Groom data
        // looked up by fur name would therefore mix them up.
        args.push_back(renderfurtest::archiveString(path, density, k % 2 ? "RI_CUBIC" : "RI_LINEAR", 1,
                                                    "fur" + std::to_string(k % 3)));  // some strings repeat
        strands.push_back(3 + k);
    }
    AtUniverse* u = AiUniverse();
    // Eight nodes on four threads, so the threads have more nodes to initialise than there are
    // threads.
    const auto out = render(u, args, 4);
    ASSERT_EQ(out.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        ASSERT_EQ(out[k].nodes.size(), 1u);
        // num_points has one entry per strand in either basis, so the same check serves the linear
        // and the cubic nodes.
        EXPECT_EQ(AiArrayGetNumElements(AiNodeGetArray(out[k].nodes[0], AtString("num_points"))), strands[k]);
    }
    AiUniverseDestroy(u);
}

// A node whose first motion pose cannot be built (an archive without its sample times) is emitted
// without points but with its curve shape set, as every curves node is.
TEST_F(ArnoldProcedural, CurvesWithoutAPoseStillCarryTheirShape) {
    mavotest::TempDir dir;
    float density = 0;
    renderfurtest::writeGroom(dir.file("g.mv"), 6, 5, density);
    // The key is taken out first, so the empty list appended at the render call is the one
    // timeList left in the string.
    const YNameValueMap noTimes =
        renderfurtest::withoutKeys(renderfurtest::archiveString(dir.file("g.mv"), density, "RI_CUBIC", 1), {"timeList"});
    AtUniverse* u = AiUniverse();
    const auto out = render(u, {noTimes.flatString() + ":timeList={}"}, 1);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].nodes.size(), 1u);
    const AtNode* curves = out[0].nodes[0];
    // wasSet() tells an assigned value from a parameter's default, which reading the value alone
    // could not do. That is why the shape parameters below are checked both ways.
    EXPECT_FALSE(arnoldsim::wasSet(curves, "points")) << "no pose, no points";
    EXPECT_FLOAT_EQ(AiNodeGetFlt(curves, AtString("motion_end")), 0.5f);
    EXPECT_TRUE(arnoldsim::wasSet(curves, "wrap_mode"));
    EXPECT_STREQ(AiNodeGetStr(curves, AtString("wrap_mode")).c_str(), "nonperiodic");
    EXPECT_TRUE(arnoldsim::wasSet(curves, "basis"));
    EXPECT_STREQ(AiNodeGetStr(curves, AtString("basis")).c_str(), "b-spline");
    AiUniverseDestroy(u);
}

// The strings include a sample count far beyond the lists supplied, a node count at the top of the
// int range, a negative list size, text that is not base64 and a brace left open. Each must still
// expand to one curves node, so a caller can rely on a node being there even when the archive is
// refused.
TEST_F(ArnoldProcedural, EditedArgsNeverCrashAndLeaveTheCurvesEmpty) {
    const std::vector<std::string> edited = {
        "",
        "VERSION={2}:furPhase={play}:numMotionSamples={99999999}",
        "VERSION={2}:furPhase={groom}:numDebrisNodes={2147483647}:furGroomFilePath={/nonexistent.mv}",
        "VERSION={2}:furPhase={play}:numMotionSamples={3}:numSkinningNodes={2}:skinningNodesBindingsSizeList={-1&&9}",
        "VERSION={2}:furEnabledStrandIndices={!!notbase64!!}:furPhase={groom"};
    AtUniverse* u = AiUniverse();
    const auto out = render(u, edited, 2);
    ASSERT_EQ(out.size(), edited.size());
    for (const auto& e : out) {
        ASSERT_EQ(e.nodes.size(), 1u);
        // A points array that is absent and one with no elements both count as empty. The null
        // test has to come first, as the element count is read from the array.
        EXPECT_EQ(AiNodeGetArray(e.nodes[0], AtString("points")) == nullptr ||
                      AiArrayGetNumElements(AiNodeGetArray(e.nodes[0], AtString("points"))) == 0,
                  true);
    }
    AiUniverseDestroy(u);
}

}  // namespace
