// The braid core node's fly-away tips as a user's seeds draw them: two braided curves whose seeds and
// fiber counts are typed in MEL, exported by MtoA for a render and for a file over three motion keys,
// and every point read back. A tip's bend is drawn from a uniform draw through the inverse error
// function; a draw within half a float step of 1 must bend the tip, not make its points NaN.
#include <ai.h>
#include <gtest/gtest.h>
#include <maya/MDagPath.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mtoasim/Session.h>

#include <cmath>
#include <string>

#include "arnoldsim/ArnoldSim.h"

namespace {

/// The points of `n` over every key, and the first of them that is not finite (an empty text when
/// all are).
struct PointsRead {
    std::size_t count = 0;
    std::string firstNonFinite;
};

PointsRead ReadPoints(const AtNode* n) {
    PointsRead read;
    const AtArray* array = n ? AiNodeGetArray(n, AtString("points")) : nullptr;
    if (array == nullptr) return read;
    read.count = std::size_t(AiArrayGetNumElements(array)) * AiArrayGetNumKeys(array);
    const auto* p = static_cast<const AtVector*>(AiArrayMapConst(array));
    for (std::size_t i = 0; i < read.count && read.firstNonFinite.empty(); ++i)
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y) || !std::isfinite(p[i].z))
            read.firstNonFinite = "point " + std::to_string(i) + " of " + std::to_string(read.count) +
                                  " of " + AiNodeGetName(n);
    AiArrayUnmapConst(array);
    return read;
}

class BraidLargeFibersTest : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/plug-ins"});
        mayasim::setScriptPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/scripts"});
        std::string error;
        static bool procedural = arnoldsim::loadPlugin(TRELIX_ARNOLD_PROCEDURAL_PATH, error);
        ASSERT_TRUE(procedural) << error;
        ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    }
    void TearDown() override { session.resetScene(); }
    static bool mel(const std::string& text) { return bool(mayasim::executeMel(text)); }
    /// What MtoA writes for the braid core node over three motion keys: the curves node of a render, or
    /// the curves a file export's procedural expands to.
    static PointsRead exportedPoints(bool file) {
        MSelectionList list;
        MDagPath path;
        EXPECT_TRUE(list.add("braidShape") && list.getDagPath(0, path));
        AtUniverse* universe = AiUniverse();
        PointsRead read;
        {
            mtoasim::Options options;
            options.fileExport = file;
            options.motionBlur = mtoasim::kMotionBlurAll;
            options.motionSteps = 3;
            mtoasim::Session s(universe, options);
            std::string error;
            EXPECT_TRUE(s.loadExtension(MAVO2ARNOLD_PATH, error)) << error;
            const AtNode* node = s.exportNode(path, &error);
            EXPECT_NE(node, nullptr) << error;
            if (!file) {
                read = ReadPoints(node);
            } else {
                for (const arnoldsim::Expansion& e : arnoldsim::render(universe, 2))
                    for (const AtNode* n : e.nodes) {
                        const PointsRead expanded = ReadPoints(n);
                        read.count += expanded.count;
                        if (read.firstNonFinite.empty()) read.firstNonFinite = expanded.firstNonFinite;
                    }
            }
        }
        AiUniverseDestroy(universe);
        return read;
    }
    mayasim::Session session;
};

// Seeds and counts at which a fiber's tip draw lies within half a float step of 1, and the draws of
// the ones before them.
TEST_F(BraidLargeFibersTest, TipDrawsNextToOneBendTheTipWithFinitePointsInEveryExport) {
    ASSERT_TRUE(
        mel("curve -d 3 -p 0 0 0 -p 1 0.3 0 -p 2 0 0 -p 3 0.3 0 -p 4 0 0 -n c0;"
            "curve -d 3 -p 0 0 1 -p 1 0.3 1 -p 2 0 1 -p 3 0.3 1 -p 4 0 1 -n c1;"
            "createNode transform -n braid; createNode ymBraidCore -n braidShape -p braid;"
            "ymMavoConnectCurveToBraid braidShape c0 c1"));
    struct Case {
        int fibers, seed0, seed1;
    };
    const Case cases[] = {{100000, 500356, 500357}};
    for (const Case& c : cases) {
        const std::string edit = "setAttr curveShape1.RandomSeed " + std::to_string(c.seed0) +
                                 "; setAttr curveShape2.RandomSeed " + std::to_string(c.seed1) +
                                 "; setAttr curveShape1.NumFibers " + std::to_string(c.fibers) +
                                 "; setAttr curveShape2.NumFibers " + std::to_string(c.fibers);
        SCOPED_TRACE(edit);
        ASSERT_TRUE(mel(edit));
        for (const bool file : {false, true}) {
            const PointsRead read = exportedPoints(file);
            // Every fiber is written: a few points each, over one key for a render and three for a file.
            EXPECT_GT(read.count, std::size_t(c.fibers) * (file ? 3 : 1)) << (file ? "file" : "render");
            EXPECT_EQ(read.firstNonFinite, "") << (file ? "file" : "render");
        }
    }
}

}  // namespace
