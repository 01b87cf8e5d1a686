// One batch session from curves to exported nodes and files: connect (with a curve upgraded and one
// refused), wind, exports, the fiber archive, then the scene saved, opened and rebuilt the same.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <mavotest/TempDir.h>

#include "BraidSessionTest.h"
#include "core/BraidSet.h"
#include "core/Strand.h"

namespace {

using braidmayatest::BraidSessionTest;

class EndToEnd : public BraidSessionTest {
protected:
    static void SetVersion(const MObject& curve, int version) {
        MFnNumericAttribute fn;
        MObject attr = fn.create("BraidAttribVersion", "", MFnNumericData::kInt, 0);
        MFnDependencyNode node(curve);
        if (!node.hasAttribute("BraidAttribVersion")) ASSERT_TRUE(node.addAttribute(attr));
        ASSERT_TRUE(node.findPlug("BraidAttribVersion", true).setValue(version));
    }
    std::vector<std::vector<double>> snapshot(const MObject& core) {
        Plug(core, "outUpToDate").asBool();
        const auto& braids = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode())->getAllBraids();
        std::vector<std::vector<double>> out;
        for (unsigned b = 0; b < braids.getNumBraids(); ++b)
            if (const auto* braid = braids.getBraid(b))
                for (const auto& strand : braid->finalStrands) out.push_back(strand->sampleData);
        return out;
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
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape current older newer"));
    EXPECT_EQ(warnings(), (std::vector<std::string>{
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
    ASSERT_TRUE(mel("setAttr windShape.inWindRandomSeed 4242; ymMavoConnectBraidWindMotionNode windShape current older"));
    // Debris on both braids; a deformer on one, its guide bound in the locked reference pose (taken
    // from the braids as a viewport would have drawn them).
    Plug(core, "outUpToDate").asBool();
    ASSERT_TRUE(mel("createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris;"
                    "setAttr debrisShape.inDebrisScaleMax 2; ymMavoConnectBraidDebrisToCurve debrisShape current older;"
                    "ymMavoSetBraidRefPose braidShape; setAttr braidShape.LockTopology 1;"
                    "createNode transform -n deformer; createNode ymBraidDeformer -n deformerShape -p deformer"));
    MObject guide = makeCurve("guide", 4, 2.0, 0.25);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoConnectBraidDeformer -rebind deformerShape current guide"))
        << ::testing::PrintToString(errors());
    const MObject refData = Plug(mayasim::findNode("deformerShape"), "inRefGuideCVs").asMObject();
    ASSERT_FALSE(refData.isNull());
    EXPECT_EQ(MFnFloatArrayData(refData).length(), 3u * 4u) << "one reference point per guide point";
    (void)guide;
    const std::vector<std::vector<double>> before = snapshot(core);
    ASSERT_FALSE(before.empty());

    ASSERT_TRUE(mel("ymMavoExportBraidCurves braidShape; ymMavoExportBraidMeshes braidShape;"
                    "ymMavoExportBraidFlyAwayGuides braidShape"));
    EXPECT_FALSE(mayasim::findNode("braidShape_curve_0_0").isNull());
    EXPECT_FALSE(mayasim::findNode("braidShape_braid_2").isNull());
    EXPECT_FALSE(mayasim::findNode("braidShape_guides").isNull());

    const std::string archive = dir.file("braids.abc");
    ASSERT_TRUE(mel("ymMavoBraidFibersExport -file \"" + archive + "\" braidShape"));
    {
        Alembic::Abc::IArchive in(Alembic::AbcCoreOgawa::ReadArchive(), archive,
                                  Alembic::Abc::ErrorHandler::kQuietNoopPolicy);
        ASSERT_TRUE(in.valid());
        EXPECT_TRUE(in.getTop().getChild("transform").valid());
    }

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
