// One batch session from curves to exported nodes and files: connect (with a curve upgraded and one
// refused), wind, exports, the fiber archive, then the scene saved, opened and rebuilt the same. Each
// undoable command is undone and redone on the way: the undo gives back the scene before it, node by
// node, value by value and connection by connection, with the braids it built, and the redo the scene
// after it.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>
#include <mavotest/TempDir.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnNumericAttribute.h>

#include "BraidSessionTest.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"

namespace {

using braidmayatest::BraidSessionTest;
using braidmayatest::Capture;
using braidmayatest::SceneState;
namespace Abc = Alembic::Abc;
namespace AG = Alembic::AbcGeom;

class EndToEnd : public BraidSessionTest {
protected:
    static void SetVersion(const MObject& curve, int version) {
        MFnNumericAttribute fn;
        MObject attr = fn.create("BraidAttribVersion", "", MFnNumericData::kInt, 0);
        MFnDependencyNode node(curve);
        if (!node.hasAttribute("BraidAttribVersion")) {
            ASSERT_TRUE(node.addAttribute(attr));
        }
        ASSERT_TRUE(node.findPlug("BraidAttribVersion", true).setValue(version));
    }
    static std::vector<std::vector<double>> snapshot(const MObject& core) { return BraidStrands(core); }
    /// Runs one undoable command, then undoes it and redoes it: the undo gives back the scene and the
    /// braids of `core` as they were before it, the redo those after it.
    /// With `windless`, the braids of `core` take no wind after the undo.
    void undoable(const std::string& text, const MObject& core, bool windless = false) {
        const SceneState before = Capture(true);
        const auto braidsBefore = snapshot(core);
        ASSERT_TRUE(mel(text)) << text << ::testing::PrintToString(errors());
        const SceneState after = Capture(true);
        const auto braidsAfter = snapshot(core);
        ASSERT_FALSE(after == before) << text << " changed nothing";
        const std::vector<std::string> messages = warnings();
        ASSERT_TRUE(mayasim::undo()) << text;
        const SceneState undone = Capture(true);
        if (windless) {
            snapshot(core);
            const auto& braids =
                static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode())->getAllBraids();
            for (unsigned b = 0; b < braids.getNumBraids(); ++b)
                if (const auto* braid = braids.getBraid(b)) {
                    EXPECT_EQ(braid->windMotion, nullptr) << "braid " << b;
                }
        }
        EXPECT_TRUE(undone == before) << "undo of " << text << ":\n"
                                      << braidmayatest::Differences(before, undone);
        EXPECT_EQ(snapshot(core), braidsBefore) << "undo of " << text;
        ASSERT_TRUE(mayasim::redo()) << text;
        const SceneState redone = Capture(true);
        EXPECT_TRUE(redone == after) << "redo of " << text << ":\n"
                                     << braidmayatest::Differences(after, redone);
        EXPECT_EQ(snapshot(core), braidsAfter) << "redo of " << text;
        // What the command reported the first time is left for the caller to check.
        mayasim::clearMessages();
        for (const std::string& m : messages) reported.push_back(m);
    }
    std::vector<std::string> reported;

    /// The fiber archive read back whole: one transform with the braid set's frame, under it one group
    /// per braid slot ("braid<k>Shape"), in each one curves object per fiber ("curve<j>Shape") holding
    /// that fiber's cubic Bezier points and widths as the braid set's fibers give them.
    void expectArchive(const std::string& path, const MObject& core) {
        Plug(core, "outUpToDate").asBool();
        const auto& braids = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode())->getAllBraids();
        orvo::trelix::FibersGenerator generator;
        std::vector<std::unique_ptr<orvo::trelix::FiberBundle>> bundles;
        braids.computeAllBraidFibers(bundles, generator, 0);
        std::vector<std::vector<orvo::trelix::FiberBundle::Curve>> groups(bundles.size());
        size_t fibers = 0;
        for (size_t s = 0; s < bundles.size(); ++s)
            if (bundles[s]) {
                bundles[s]->getAllCurves(groups[s], 4, false);
                fibers += groups[s].size();
            }
        ASSERT_EQ(groups.size(), 2u) << "the two connected braids";
        ASSERT_GT(fibers, 40u);

        Abc::IArchive in(Alembic::AbcCoreOgawa::ReadArchive(), path, Abc::ErrorHandler::kQuietNoopPolicy);
        ASSERT_TRUE(in.valid());
        const Abc::IObject top = in.getTop();
        ASSERT_EQ(top.getNumChildren(), 1u);
        const Abc::IObject transform = top.getChild("transform");
        ASSERT_TRUE(AG::IXform::matches(transform.getHeader()));
        const Abc::M44d frame = AG::IXform(transform, Abc::kWrapExisting).getSchema().getValue().getMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(frame[r][c], braids.parentFrame[r][c]);
        ASSERT_EQ(transform.getNumChildren(), groups.size());
        for (size_t k = 0; k < groups.size(); ++k) {
            const Abc::IObject group = transform.getChild("braid" + std::to_string(k) + "Shape");
            ASSERT_TRUE(group.valid()) << k;
            ASSERT_TRUE(AG::IXform::matches(group.getHeader()));
            ASSERT_EQ(group.getNumChildren(), groups[k].size());
            for (size_t j = 0; j < groups[k].size(); ++j) {
                const Abc::IObject object = group.getChild("curve" + std::to_string(j) + "Shape");
                ASSERT_TRUE(AG::ICurvesSchema::matches(object.getMetaData())) << k << " " << j;
                EXPECT_EQ(object.getNumChildren(), 0u);
                AG::ICurves curves(object, Abc::kWrapExisting);
                AG::ICurvesSchema::Sample sample;
                curves.getSchema().get(sample);
                EXPECT_EQ(sample.getType(), AG::kCubic);
                EXPECT_EQ(sample.getBasis(), AG::kBezierBasis);
                EXPECT_EQ(sample.getWrap(), AG::kNonPeriodic);
                ASSERT_EQ(sample.getNumCurves(), 1u);
                const auto& fiber = groups[k][j];
                ASSERT_EQ((*sample.getCurvesNumVertices())[0], static_cast<int>(fiber.second));
                ASSERT_EQ(sample.getPositions()->size(), fiber.second);
                AG::IFloatGeomParam::Sample widths;
                curves.getSchema().getWidthsParam().getExpanded(widths);
                ASSERT_EQ(widths.getVals()->size(), fiber.second);
                for (size_t i = 0; i < fiber.second; ++i) {
                    const float* p = fiber.first.positions[i];
                    ASSERT_EQ((*sample.getPositions())[i], Abc::V3f(p[0], p[1], p[2]))
                        << k << " " << j << " " << i;
                    ASSERT_EQ((*widths.getVals())[i], fiber.first.widths[i]) << k << " " << j << " " << i;
                }
            }
        }
    }
};

TEST_F(EndToEnd, CurvesToBraidsExportsAndASavedSceneThatRebuildsTheSame) {
    mavotest::TempDir dir;
    MObject core = makeCore("braidShape");
    connectScalp(8, core);
    MObject current = makeCurve("current", 8, 1.5, 0.5);
    MObject older = makeCurve("older", 8, 1.2, 0.4);
    MObject newer = makeCurve("newer", 8, 1.0, 0.3);
    SetVersion(older, 1);
    SetVersion(newer, 3);
    mayasim::clearMessages();
    mayasim::flushUndo();
    ASSERT_NO_FATAL_FAILURE(undoable("ymMavoConnectCurveToBraid braidShape current older newer", core));
    EXPECT_EQ(reported,
              (std::vector<std::string>{
                  "Updated braid attributes on curve '|older|olderShape' as it was authored with a older "
                  "version of Trelix.",
                  "Could not connect curve '|newer|newerShape' as it was authored with a newer version of "
                  "Trelix."}));
    EXPECT_EQ(Plug(older, "BraidAttribVersion").asInt(), 2);
    // Few fibers keep the fiber work of the exports small.
    for (const MObject& curve : {current, older}) ASSERT_TRUE(Plug(curve, "NumFibers").setValue(40));

    MStatus status;
    MObject wind = mayasim::createNode("ymBraidWindMotion", "windShape", &status);
    ASSERT_TRUE(status);
    ASSERT_TRUE(mel("setAttr windShape.inWindRandomSeed 4242"));
    ASSERT_NO_FATAL_FAILURE(
        undoable("ymMavoConnectBraidWindMotionNode windShape current older", core, true));
    {
        const auto& braids =
            static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode())->getAllBraids();
        for (unsigned b = 0; b < 2; ++b)
            EXPECT_NE(braids.getBraid(b)->windMotion, nullptr) << "redone, braid " << b;
    }
    // Debris on both braids; a deformer on one, its guide bound in the locked reference pose (taken
    // from the braids as a viewport would have drawn them).
    Plug(core, "outUpToDate").asBool();
    ASSERT_TRUE(
        mel("createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris;"
            "setAttr debrisShape.inDebrisScaleMax 2"));
    ASSERT_NO_FATAL_FAILURE(undoable("ymMavoConnectBraidDebrisToCurve debrisShape current older", core));
    ASSERT_TRUE(
        mel("ymMavoSetBraidRefPose braidShape; setAttr braidShape.LockTopology 1;"
            "createNode transform -n deformer; createNode ymBraidDeformer -n deformerShape -p deformer"));
    MObject guide = makeCurve("guide", 4, 2.0, 0.25);
    mayasim::clearMessages();
    ASSERT_NO_FATAL_FAILURE(undoable("ymMavoConnectBraidDeformer -rebind deformerShape current guide", core));
    const MObject refData = Plug(mayasim::findNode("deformerShape"), "inRefGuideCVs").asMObject();
    ASSERT_FALSE(refData.isNull());
    EXPECT_EQ(MFnFloatArrayData(refData).length(), 3u * 4u) << "one reference point per guide point";
    (void)guide;
    const std::vector<std::vector<double>> before = snapshot(core);
    ASSERT_FALSE(before.empty());

    for (const char* command : {"ymMavoExportBraidCurves braidShape", "ymMavoExportBraidMeshes braidShape",
                                "ymMavoExportBraidFlyAwayGuides braidShape"})
        ASSERT_NO_FATAL_FAILURE(undoable(command, core));
    EXPECT_FALSE(mayasim::findNode("braidShape_curve_0_0").isNull());
    EXPECT_FALSE(mayasim::findNode("braidShape_braid_2").isNull());
    EXPECT_FALSE(mayasim::findNode("braidShape_guides").isNull());

    const std::string archive = dir.file("braids.abc");
    ASSERT_TRUE(mel("ymMavoBraidFibersExport -file \"" + archive + "\" braidShape"));
    ASSERT_NO_FATAL_FAILURE(expectArchive(archive, core));

    const std::string scene = dir.file("braids.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(scene.c_str()), nullptr, true));
    core = mayasim::findNode("braidShape");
    wind = mayasim::findNode("windShape");
    ASSERT_FALSE(core.isNull());
    ASSERT_FALSE(wind.isNull());
    // The file's seed stays: the read draws none, and the time connection is the file's own.
    EXPECT_EQ(Plug(wind, "inWindRandomSeed").asInt(), 4242);
    EXPECT_TRUE(Plug(wind, "inMayaTime").isConnected());
    EXPECT_TRUE(Plug(mayasim::findNode("olderShape"), "WindMotionParams").isConnected());
    EXPECT_TRUE(Plug(mayasim::findNode("olderShape"), "DebrisParams0").isConnected());
    EXPECT_TRUE(Plug(mayasim::findNode("currentShape"), "DeformerParams").isConnected());
    EXPECT_EQ(snapshot(core), before);
}

}  // namespace
