// Strokes end to end: pointer events through the host's event path into a context, one undoable tool
// command editing the groom, undo and redo bit for bit, later evaluations keeping the edit, the edits saved
// with the scene.
#include "StrokeSupport.h"

#include <maya/MCommandResult.h>
#include <maya/MFileIO.h>

#include "FurNodeStandInData.h"

#include <cmath>
#include <functional>
#include <set>

namespace tooltest {
namespace {

struct ToolRow {
    const char* name;
    const char* setup;  // MEL that makes the context current
    const char* flood;  // MEL of the flood, or null for a stroke
    // Pixels of the stroke; a flood has none.
    std::vector<mayasim::PointerEvent> points;
    // Whether a strand whose root lies at this pixel distance from the path may move.
    double reach;
    // Enter after the stroke (the clone stamp commits its preview).
    bool enter = false;
};

class EndToEndTest : public StrokeTest {
protected:
    // Drops the session (the scene was saved as `scene`) and opens the scene in a new one, the fur node
    // evaluated.
    void reopenInANewSession(const std::string& scene) {
        YmMavoFurNode::removePluginCallbacks();
        mayasim::redrawOnForcedRefresh(false);
        m_session.reset();
        m_session = std::make_unique<mayasim::Session>();
        ASSERT_TRUE(furnodetest::registerFurNodeType());
        ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
        ASSERT_TRUE(MFileIO::open(MString(scene.c_str()), nullptr, true));
        m_node = mayasim::findNode("furShape");
        m_fur = userNode(m_node);
        ASSERT_NE(m_fur, nullptr);
        m_fur->fur(true);
    }
};

std::vector<ToolRow> toolRows() {
    return {
        // First, on the untouched groom (the rows share it): freehand, each move cuts along its short line the
        // strands reaching across x = 0.5 (pixel 100).
        {"trim stroke", "ymMavoTrimContext trim1; setToolTo trim1", nullptr,
         {{100, 20}, {100, 60}, {100, 100}, {100, 140}, {100, 180}}, 30.0},
        {"comb stroke", "ymMavoCombContext comb1; setToolTo comb1; ymMavoCombContext -e -radius 10 -fallOff 20 comb1",
         nullptr, {{80, 80}, {90, 82}, {100, 84}, {110, 86}, {120, 88}}, 30.0 + 6.0},
        {"smooth stroke",
         "ymMavoSmoothContext smooth1; setToolTo smooth1; ymMavoSmoothContext -e -radius 10 -fallOff 20 "
         "-individualStrand false smooth1",
         nullptr, {{80, 80}, {90, 82}, {100, 84}, {110, 86}, {120, 88}}, 30.0 + 6.0},
        {"smooth flood", "ymMavoSmoothContext smooth2; setToolTo smooth2", "ymMavoSmoothContext -e -flood smooth2",
         {}, 1e9},
        // The bend brush is measured on the mesh: 0.1 + 0.2 units are 30 pixels.
        {"bend stroke",
         "ymMavoBendingContext bend1; setToolTo bend1; ymMavoBendingContext -e -radius 0.1 -fallOff 0.2 "
         "-bendAngleMin 20 bend1",
         nullptr, {{80, 80}, {90, 82}, {100, 84}, {110, 86}, {120, 88}}, 30.0 + 6.0},
        {"bend flood", "ymMavoBendingContext bend2; setToolTo bend2; ymMavoBendingContext -e -bendAngleMin 20 bend2",
         "ymMavoBendingContext -e -flood bend2", {}, 1e9},
        // The brush catches roots within 0.1 units (10 pixels) of the stroke and lays them along it.
        {"brush stroke",
         "ymMavoBrushContext brush1; setToolTo brush1; ymMavoBrushContext -e -radius 0.1 -fallOff 0 brush1", nullptr,
         {{80, 80}, {84, 80}, {88, 80}, {92, 80}, {96, 80}, {100, 80}, {104, 80}, {108, 80}, {112, 80}}, 10.0 + 6.0},
        {"eccentricity stroke",
         "ymMavoEccentricityContext ecc1; setToolTo ecc1; ymMavoEccentricityContext -e -radius 0.1 -fallOff 0.1 ecc1",
         nullptr, {{80, 80}, {90, 82}, {100, 84}, {110, 86}, {120, 88}}, 20.0 + 6.0},
        // The length brush is measured on the mesh too: 0.1 units are 10 pixels.
        {"length stroke",
         "ymMavoLengthContext len1; setToolTo len1; ymMavoLengthContext -e -radius 0.1 -fallOff 0 len1", nullptr,
         {{80, 80}, {90, 82}, {100, 84}, {110, 86}, {120, 88}}, 10.0 + 6.0},
        // The first stamp takes its source where the stroke starts; the last preview (about the release point,
        // 0.1 units or 10 pixels) is committed and Enter keeps it.
        {"clone-stamp stamp",
         "ymMavoCloneStampContext clone1; setToolTo clone1; ymMavoCloneStampContext -e -radius 0.1 -fallOff 0 "
         "-rotate 1.5 clone1",
         nullptr, {{80, 80}, {90, 82}, {100, 84}, {110, 86}, {120, 88}}, 10.0 + 6.0, true},
        // The grid lies at x >= 0: every strand is rewritten from those nearest the plane x = 0.
        {"mirror flood", "ymMavoCloneStampContext clone2; setToolTo clone2; ymMavoCloneStampContext -e -mirror 0 clone2",
         "ymMavoCloneStampContext -e -flood clone2", {}, 1e9},
    };
}

// Runs one row's stroke or flood; the tool is set up by a pointer move first, as the host does at the first
// event in a view.
void runRow(const ToolRow& row) {
    ASSERT_TRUE(mayasim::executeMel(row.setup));
    if (row.flood) {
        ASSERT_TRUE(mayasim::movePointer({1, 1}));
        ASSERT_TRUE(mayasim::executeMel(row.flood));
    } else {
        ASSERT_TRUE(mayasim::stroke(row.points));
    }
    if (row.enter) {
        ASSERT_TRUE(mayasim::completeAction());
    }
}

TEST_F(EndToEndTest, EachToolIsOneUndoStepThatUndoesAndRedoesBitForBit) {
    for (const ToolRow& row : toolRows()) {
        SCOPED_TRACE(row.name);
        const std::vector<Yvec3<float>> before = positions();
        const std::size_t steps = mayasim::undoQueueLength();
        runRow(row);
        const std::vector<Yvec3<float>> after = positions();
        EXPECT_EQ(mayasim::undoQueueLength(), steps + 1) << "exactly one new undo step";
        const std::size_t n = groom().numVerticesPerStrand();
        std::size_t moved = 0;
        for (std::size_t s = 0; s < groom().numStrands(); ++s) {
            const bool changed = std::memcmp(&before[s * n], &after[s * n], n * sizeof(Yvec3<float>)) != 0;
            if (!changed) continue;
            ++moved;
            // A strand that moved had a vertex near the path (its root within reach plus its lean).
            const auto root = pixelOf(before[s * n]);
            double nearest = 1e9;
            for (const mayasim::PointerEvent& e : row.points)
                nearest = std::min(nearest, std::hypot(double(root.first - e.x), double(root.second - e.y)));
            EXPECT_LE(nearest, row.reach) << "strand " << s;
        }
        EXPECT_GT(moved, 0u);
        if (!row.flood) {
            EXPECT_LT(moved, groom().numStrands()) << "strands away from the brush stay";
        }
        ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(bitEqual(positions(), before));
        ASSERT_TRUE(mayasim::redo());
        EXPECT_TRUE(bitEqual(positions(), after));
        // Later evaluations in the groom phase keep the edit.
        m_fur->fur(true);
        EXPECT_TRUE(bitEqual(positions(), after));
    }
}

}  // namespace
}  // namespace tooltest

namespace tooltest {
namespace {

// Every tool's edit, one after another, is saved with the scene, and a new session opening the scene gets the
// groom bit for bit.
TEST_F(EndToEndTest, EveryToolsEditIsSavedWithTheSceneAndReadBackBitForBit) {
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    std::vector<Yvec3<float>> edited = positions();
    for (const ToolRow& row : toolRows()) {
        SCOPED_TRACE(row.name);
        runRow(row);
        const std::vector<Yvec3<float>> now = positions();
        EXPECT_FALSE(bitEqual(now, edited)) << "the row changed the groom";
        edited = now;
    }
    const std::string scene = sceneFile("edited.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    reopenInANewSession(scene);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(bitEqual(positions(), edited));
    YmMavoFurNode::removePluginCallbacks();
}

// The stroked groom is saved with the scene, and a new session opening the scene gets it bit for bit.
TEST_F(EndToEndTest, TheStrokedGroomIsSavedWithTheSceneAndReadBackBitForBit) {
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext comb1; setToolTo comb1"));
    const std::vector<Yvec3<float>> grown = positions();
    ASSERT_TRUE(mayasim::stroke({{80, 80}, {95, 85}, {110, 90}}));
    const std::vector<Yvec3<float>> stroked = positions();
    ASSERT_FALSE(bitEqual(stroked, grown));
    const std::string scene = sceneFile("stroked.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    reopenInANewSession(scene);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(bitEqual(positions(), stroked));
    YmMavoFurNode::removePluginCallbacks();
}

}  // namespace
}  // namespace tooltest
