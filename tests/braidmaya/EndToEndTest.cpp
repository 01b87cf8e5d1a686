// One batch session from curves to exported nodes and files: connect (with a curve upgraded and one
// refused), wind, exports, the fiber archive, then the scene saved, opened and rebuilt the same.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <maya/MFileIO.h>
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
    EXPECT_EQ(snapshot(core), before);
}

}  // namespace
