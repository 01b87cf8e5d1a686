// Strokes end to end: pointer events through the host's event path into a context, one undoable tool
// command editing the groom, undo and redo bit for bit, later evaluations keeping the edit, the edits saved
// with the scene.
#include "StrokeSupport.h"

#include <maya/MCommandResult.h>
#include <maya/MFileIO.h>

#include "FurNodeStandInData.h"
#include "YmMavoStrandSelectNode.h"
#include "color/YmMavoColorContext.h"
#include "color/YmMavoColorToolCommand.h"
#include "strandSelect/YmMavoStrandSelectContext.h"
#include "strandSelect/YmMavoStrandSelectToolCommand.h"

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
    // Enter after the stroke (the clone stamp commits its preview; the clump tool's create and manipulate
    // actions are a press and Enter).
    bool enter = false;
    // The fur node evaluated after the action, as the next redraw does: the clump tool node moves the
    // strands when the fur node pulls it.
    bool evaluate = false;
    // False for an action that only gathers and colours strands: no strand may move and the colours must
    // change. Rows that evaluate compare colours too.
    bool movesStrands = true;
    // For an action that edits a node rather than the strands (the strand selection): what it changes,
    // which must differ after it, come back on undo and again on redo. Its colours stay.
    std::vector<int> (*state)(YmMavoFurNode& furNode) = nullptr;
    // Whether the row runs on the groom under a transformation that scales it unevenly (its roots' plane by
    // 0.6, its normal by 1.8), given to it before the set-up.
    bool scaled = false;
};

// The uneven scale of the rows on a scaled groom. (The fur node bakes its mesh's transformation into the
// surface while grooming, so a groom transformation with a scale, as a groom first built or read from a file
// may have, is given to the groom directly.)
Yhmat3<double> unevenScale() {
    Yhmat3<double> m;
    m.r_scale(Yvec3<double>(0.6, 0.6, 1.8));
    return m;
}

// The strand-select nodes of the fur node and their selections: the count, then each node's indices.
std::vector<int> strandSelection(YmMavoFurNode& furNode) {
    std::vector<YmMavoStrandSelectNode*> nodes;
    furNode.strandSelectNodes(nodes, false);
    std::vector<int> out{int(nodes.size())};
    for (YmMavoStrandSelectNode* node : nodes) {
        const MIntArray a = node->selectedStrands();
        for (unsigned int i = 0; i < a.length(); ++i) out.push_back(a[i]);
    }
    return out;
}

// The strand and colour tools and the strand-select node, registered as the plug-in registers them.
inline void registerSelectionAndColourTools() {
    ASSERT_TRUE(mayasim::registerNode(YmMavoStrandSelectNode::typeName, YmMavoStrandSelectNode::id,
                                      YmMavoStrandSelectNode::creator, YmMavoStrandSelectNode::initialize,
                                      MPxNode::kLocatorNode, &YmMavoStrandSelectNode::drawClassification));
    ASSERT_TRUE(mayasim::registerContextCommand("ymMavoStrandSelectContext", YmMavoStrandSelectContextCommand::creator,
                                                "ymMavoStrandSelectToolCommand", YmMavoStrandSelectToolCommand::creator));
    ASSERT_TRUE(mayasim::registerContextCommand("ymMavoColorContext", YmMavoColorContextCommand::creator,
                                                "ymMavoColorToolCommand", YmMavoColorToolCommand::creator));
}

class EndToEndTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        registerSelectionAndColourTools();
        registerWireTools();
    }
    std::vector<unsigned char> colours() {
        std::vector<unsigned char> out;
        for (const auto& c : groom().vertexBuffer().colours) out.insert(out.end(), {c.r, c.g, c.b});
        return out;
    }
    // Drops the session (the scene was saved as `scene`) and opens the scene in a new one, the fur node
    // evaluated.
    void reopenInANewSession(const std::string& scene) {
        YmMavoFurNode::removePluginCallbacks();
        mayasim::redrawOnForcedRefresh(false);
        m_session.reset();
        m_session = std::make_unique<mayasim::Session>();
        ASSERT_TRUE(furnodetest::registerFurNodeType());
        registerClumpTool();
        registerSelectionAndColourTools();
        registerWireTools();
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
        // A colour stroke paints the vertices under its ring (15 pixels); nothing moves.
        {"colour stroke",
         "ymMavoColorContext col1; setToolTo col1; ymMavoColorContext -e -pm 2 -r 15 -vcr 1 -vcg 0 -vcb 0.5 col1",
         nullptr, {{60, 60}, {70, 60}, {80, 60}}, 0.0, false, false, false},
        // The first strand-select stroke makes the fur node's strand-select node and selects the strands under
        // it; undo takes the node away again.
        {"strand-select stroke", "select -r furShape; ymMavoStrandSelectContext sel1; setToolTo sel1", nullptr,
         {{60, 60}, {80, 80}, {110, 110}}, 0.0, false, false, false, strandSelection},
        // The clump rows come last: they leave the clump set selected. A create press gathers the strands whose
        // roots lie within 0.3 units of the root nearest the press (up to about 16 pixels from it) about a new
        // curve through that root's strand, and clumps them with the new set's weights.
        {"clump create press",
         "ymMavoClumpToolContext clump1; setToolTo clump1; ymMavoClumpToolContext -e -createMode 0 -majorRadius 0.3 "
         "-minorRadius 0.3 clump1",
         nullptr, {{100, 100}, {100, 100}}, 16.0 + 30.0 + 6.0, true, true},
        // With the set's spline weights at 1 and its weights falling from 1 at the root to 0 at the tip (the
        // edit itself pulls the first clump, before the row), a manipulate press adds a second clump there,
        // which pulls its strands.
        {"clump manipulate add",
         "setAttr ymMavoClumpCurveSetShape1.splineWeights[0].splineWeights_FloatValue 1; "
         "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[0].clumpWeights1_FloatValue 1; "
         "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_Position 1; "
         "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_FloatValue 0; "
         "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_Interp 1; "
         "ymMavoClumpToolContext -e -createMode 1 -manipulateMode 0 clump1",
         nullptr, {{60, 140}, {60, 140}}, 16.0 + 30.0 + 6.0, true, true},
        // Painting out of clumps gives the strands under the brush (0.1 units about each drag) their own shapes
        // back, and clumps the clumps they leave again from the members they keep, wherever those are.
        {"clump paint stroke",
         "ymMavoClumpToolContext -e -createMode 2 -paintMode 1 -majorRadius 0.1 -minorRadius 0.1 clump1", nullptr,
         {{90, 100}, {95, 100}, {100, 100}, {105, 100}, {110, 100}}, 1e9, false, true},
        // Deleting the second clump's curve frees its strands; those within the effect radius of the other
        // clump join it and are pulled there, far from the press.
        {"clump manipulate delete",
         "select -r curve2; ymMavoClumpToolContext -e -createMode 1 -manipulateMode 2 clump1", nullptr,
         {{60, 140}, {60, 140}}, 1e9, true, true},
        // A wire deformer a script made (createNode, connectAttr, setAttr) takes the wire as its rest at its first
        // evaluation (the getAttr); the wire is moved after that, so the strands the wire-pin brush paints into
        // it (0.2 + 0.1 units about each drag) follow the wire's displacement at the next evaluation.
        {"script-made wire deformer paint",
         "createNode transform -n scriptWire; createNode nurbsCurve -n scriptWireShape -p scriptWire; "
         "curve -r -d 1 -p 0.5 0.5 0 -p 0.5 0.5 0.1 -p 0.5 0.5 0.2 -p 0.5 0.5 0.3 scriptWireShape; "
         "createNode transform -n scriptDeformer; "
         "createNode ymMavoWireDeformerNode -n scriptDeformerShape -p scriptDeformer; "
         "connectAttr scriptWireShape.worldSpace[0] scriptDeformerShape.inputWireCurve; "
         "connectAttr scriptDeformerShape.wireChanged furShape.furChanged[9]; "
         "setAttr scriptDeformerShape.draw 0; getAttr scriptDeformerShape.wireChanged; "
         "setAttr scriptWire.translateZ 0.05; "
         "ymMavoWirePinContext wire1; setToolTo wire1; select -r scriptDeformer; "
         "ymMavoWirePinContext -e -createMode 1 -wireMode 1 -selectionMode 0 -radius 0.2 -fallOff 0.1 wire1",
         nullptr, {{90, 100}, {95, 100}, {100, 100}}, 30.0 + 6.0, false, true},
        // On the scaled groom (the deformer evaluated again for it, which the set-up's setAttr asks) the
        // deformer's strands near the brush (0.06 + 0.09 world units, 15 pixels, about each drag) are brushed
        // out with Ctrl and go back to their rest.
        {"wire deformer paint out on a scaled groom",
         "setAttr scriptDeformerShape.freeze 1; ymMavoWirePinContext -e -createMode 1 -wireMode 1 -selectionMode 0 -radius 0.06 -fallOff 0.09 wire1",
         nullptr,
         {{80, 80, MEvent::kLeftMouse, MEvent::controlKey}, {82, 80, MEvent::kLeftMouse, MEvent::controlKey},
          {84, 80, MEvent::kLeftMouse, MEvent::controlKey}},
         15.0 + 6.0, false, true, true, nullptr, true},
        // The brushes on the scaled groom reach 0.06 + 0.09 world units (15 pixels) about the stroke, the
        // clone stamp 0.1 (10 pixels).
        {"bend stroke on a scaled groom",
         "select -r furShape; ymMavoBendingContext bend3; setToolTo bend3; ymMavoBendingContext -e -radius 0.06 -fallOff 0.09 "
         "-bendAngleMin 20 bend3",
         nullptr, {{60, 60}, {68, 62}, {76, 64}, {84, 66}, {92, 68}}, 15.0 + 6.0, false, false, true, nullptr, true},
        {"brush stroke on a scaled groom",
         "select -r furShape; ymMavoBrushContext brush3; setToolTo brush3; ymMavoBrushContext -e -radius 0.06 -fallOff 0.09 brush3",
         nullptr, {{56, 60}, {60, 60}, {64, 60}, {68, 60}, {72, 60}, {76, 60}, {80, 60}, {84, 60}, {88, 60}},
         15.0 + 6.0, false, false, true, nullptr, true},
        {"eccentricity stroke on a scaled groom",
         "select -r furShape; ymMavoEccentricityContext ecc3; setToolTo ecc3; ymMavoEccentricityContext -e -radius 0.06 -fallOff 0.09 ecc3",
         nullptr, {{60, 60}, {68, 62}, {76, 64}, {84, 66}, {92, 68}}, 15.0 + 6.0, false, false, true, nullptr, true},
        {"length stroke on a scaled groom",
         "select -r furShape; ymMavoLengthContext len3; setToolTo len3; ymMavoLengthContext -e -radius 0.06 -fallOff 0.09 len3", nullptr,
         {{60, 60}, {68, 62}, {76, 64}, {84, 66}, {92, 68}}, 15.0 + 6.0, false, false, true, nullptr, true},
        {"clone-stamp stamp on a scaled groom",
         "select -r furShape; ymMavoCloneStampContext clone3; setToolTo clone3; ymMavoCloneStampContext -e -radius 0.1 -fallOff 0 "
         "-rotate 1.5 clone3",
         nullptr, {{60, 60}, {68, 62}, {76, 64}, {84, 66}, {92, 68}}, 10.0 + 6.0, true, false, true, nullptr, true},
    };
}

// Runs one row's stroke or flood, after its set-up (which may select what the action works on, an undo step
// of its own); the tool is set up by a pointer move first, as the host does at the first event in a view.
void runAction(const ToolRow& row) {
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
        if (row.scaled) groom().surfaceMatrix() = unevenScale();
        ASSERT_TRUE(mayasim::executeMel(row.setup));
        if (row.evaluate) m_fur->fur(true);
        const std::vector<Yvec3<float>> before = positions();
        const std::vector<unsigned char> coloursBefore = colours();
        const std::vector<int> stateBefore = row.state ? row.state(*m_fur) : std::vector<int>();
        const std::size_t steps = mayasim::undoQueueLength();
        runAction(row);
        if (row.evaluate) m_fur->fur(true);
        const std::vector<Yvec3<float>> after = positions();
        const std::vector<unsigned char> coloursAfter = colours();
        const std::vector<int> stateAfter = row.state ? row.state(*m_fur) : std::vector<int>();
        EXPECT_EQ(mayasim::undoQueueLength(), steps + 1) << "exactly one new undo step";
        const std::size_t n = groom().numVerticesPerStrand();
        std::size_t moved = 0;
        for (std::size_t s = 0; s < groom().numStrands(); ++s) {
            const bool changed = std::memcmp(&before[s * n], &after[s * n], n * sizeof(Yvec3<float>)) != 0;
            if (!changed) continue;
            ++moved;
            // A strand that moved had a vertex near the path (its root within reach plus its lean).
            const auto root = pixelOf(Yvec3<float>(Yvec3<double>(before[s * n]) * groom().surfaceMatrix()));
            double nearest = 1e9;
            for (const mayasim::PointerEvent& e : row.points)
                nearest = std::min(nearest, std::hypot(double(root.first - e.x), double(root.second - e.y)));
            EXPECT_LE(nearest, row.reach) << "strand " << s;
        }
        if (row.state) {
            EXPECT_EQ(moved, 0u);
            EXPECT_NE(stateAfter, stateBefore) << "the action changed its node";
            EXPECT_EQ(coloursAfter, coloursBefore);
        } else if (!row.movesStrands) {
            EXPECT_EQ(moved, 0u);
            EXPECT_NE(coloursAfter, coloursBefore) << "the action coloured the strands it gathered";
        } else {
            EXPECT_GT(moved, 0u);
        }
        if (!row.flood) {
            EXPECT_LT(moved, groom().numStrands()) << "strands away from the brush stay";
        }
        ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(bitEqual(positions(), before));
        EXPECT_EQ(colours(), coloursBefore) << "colours bit for bit on undo";
        if (row.state) {
            EXPECT_EQ(row.state(*m_fur), stateBefore);
        }
        if (row.evaluate) {
            m_fur->fur(true);
            EXPECT_TRUE(bitEqual(positions(), before));
            EXPECT_EQ(colours(), coloursBefore);
        }
        ASSERT_TRUE(mayasim::redo());
        EXPECT_TRUE(bitEqual(positions(), after));
        EXPECT_EQ(colours(), coloursAfter) << "colours bit for bit on redo";
        if (row.state) {
            EXPECT_EQ(row.state(*m_fur), stateAfter);
        }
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
    const std::vector<unsigned char> grown = colours();
    std::vector<int> selection;
    for (const ToolRow& row : toolRows()) {
        SCOPED_TRACE(row.name);
        if (row.scaled) groom().surfaceMatrix() = unevenScale();
        ASSERT_TRUE(mayasim::executeMel(row.setup));
        if (row.evaluate) m_fur->fur(true);
        runAction(row);
        if (row.evaluate) m_fur->fur(true);
        const std::vector<Yvec3<float>> now = positions();
        if (row.movesStrands) {
            EXPECT_FALSE(bitEqual(now, edited)) << "the row changed the groom";
        }
        if (row.state) selection = row.state(*m_fur);
        edited = now;
    }
    // The groom's transformation is the mesh's again, as the scene opens it; the wire deformer's strands follow
    // the wire in that space again.
    groom().surfaceMatrix().setidentity();
    ASSERT_TRUE(mayasim::executeMel("setAttr scriptDeformerShape.freeze 1"));
    m_fur->fur(true);
    edited = positions();
    ASSERT_GT(selection.size(), 1u);
    const std::vector<unsigned char> saved = colours();
    ASSERT_NE(saved, grown);
    const std::string scene = sceneFile("edited.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    reopenInANewSession(scene);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(bitEqual(positions(), edited));
    EXPECT_EQ(strandSelection(*m_fur), selection);
    EXPECT_EQ(colours(), saved) << "the painted colours, and those the clump rows gave, come back";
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
