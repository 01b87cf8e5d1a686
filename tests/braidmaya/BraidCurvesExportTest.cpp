// The braid strand curves an export writes follow the braid's strands as they now stand: after edits,
// undo and redo of the braid's attributes the export holds one curve per strand and no curve an earlier
// state left, and it equals the export of the same scene saved and opened again.
#include <mavotest/TempDir.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>
#include <omp.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "BraidSessionTest.h"
#include "core/BraidSet.h"

namespace {

using braidmayatest::BraidSessionTest;

// Each exported curve by its node name, with its control points.
using CurvesExport = std::map<std::string, std::vector<MPoint>>;

class BraidCurvesExport : public BraidSessionTest {
protected:
    // Two braids on curves c0 and c1 of the node braidShape.
    void makeScene() {
        makeCore("braidShape");
        makeCurve("c0");
        makeCurve("c1", 8, 1.2, 0.4);
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    }
    std::size_t strandCount(unsigned braid) {
        const MObject core = mayasim::findNode("braidShape");
        auto* node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
        const orvo::trelix::SingleBraidData* data = node ? node->getAllBraids().getBraid(braid) : nullptr;
        return data ? data->finalStrands.size() : 0;
    }
    // The curves `ymMavoExportBraidCurves braidShape` writes; the export is undone again. An export
    // that leaves a braid out fails (`complete` false) and leaves the scene as it was.
    CurvesExport exportCurves(bool complete = true) {
        const std::vector<std::string> before = mayasim::nodeNames();
        EXPECT_EQ(mel("ymMavoExportBraidCurves braidShape"), complete);
        CurvesExport out;
        for (const std::string& name : mayasim::nodeNames()) {
            if (name.rfind("braidShape_curve_", 0) != 0) continue;
            const MObject transform = mayasim::findNode(name.c_str());
            MFnDagNode fn(transform);
            if (fn.childCount() == 0) continue;
            MPointArray cvs;
            MFnNurbsCurve(fn.child(0)).getCVs(cvs, MSpace::kObject);
            out[name] = std::vector<MPoint>(&cvs[0], &cvs[0] + cvs.length());
        }
        if (complete) {
            EXPECT_TRUE(mayasim::undo());
        }
        EXPECT_EQ(mayasim::nodeNames(), before) << "the export's undo, or the failed export";
        return out;
    }
    static std::size_t curvesOf(const CurvesExport& e, unsigned braid) {
        const std::string prefix = "braidShape_curve_" + std::to_string(braid) + "_";
        std::size_t n = 0;
        for (const auto& entry : e) n += entry.first.rfind(prefix, 0) == 0;
        return n;
    }
};

// The user's path: more strands, undo, fewer strands; then the braid left out by a bound.
TEST_F(BraidCurvesExport, AnExportAfterFewerStrandsOrARefusedBraidWritesNoCurveOfTheEarlierState) {
    makeScene();
    ASSERT_TRUE(mel("setAttr c1Shape.NumStrands0 5"));
    ASSERT_EQ(curvesOf(exportCurves(), 1), 5u);
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mel("setAttr c1Shape.NumStrands0 3"));
    const CurvesExport three = exportCurves();
    ASSERT_EQ(strandCount(1), 3u);
    EXPECT_EQ(curvesOf(three, 1), 3u);
    EXPECT_EQ(curvesOf(three, 0), strandCount(0));

    ASSERT_TRUE(mel("setAttr c1Shape.NumStrands0 5"));
    ASSERT_EQ(curvesOf(exportCurves(), 1), 5u);
    ASSERT_TRUE(
        mel("setAttr c1Shape.StrandsSmoothness 20; setAttr c1Shape.SamplingRate 1e4; "
            "setAttr c1Shape.MaxNumSamples 100000"));
    // The export that would leave the braid out fails and makes nothing.
    const CurvesExport refused = exportCurves(false);
    ASSERT_EQ(strandCount(1), 0u) << "the braid is left out by the smoothing bound";
    EXPECT_TRUE(refused.empty());
    ASSERT_TRUE(mayasim::undo());  // the setAttrs
    EXPECT_EQ(curvesOf(exportCurves(), 1), 5u);
}

// Seeded random sequences of edits of the braids' attributes, with undo and redo among them: after each
// sequence the export equals the export of the scene saved and opened again. The sequences are split in
// shards that CTest runs side by side; each runs the braid library on one thread, as these small braids
// gain nothing from more.
class BraidCurvesExportShard : public BraidCurvesExport, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        BraidCurvesExport::SetUp();
        threads = omp_get_max_threads();
        omp_set_num_threads(1);
    }
    void TearDown() override {
        omp_set_num_threads(threads);
        BraidCurvesExport::TearDown();
    }
    int threads = 1;
};

constexpr int kShards = 8;
constexpr int kSequencesPerShard = 40;

TEST_P(BraidCurvesExportShard, AnyExportAfterEditsEqualsTheExportOfTheSceneSavedAndOpened) {
    const std::vector<std::string> edits = {
        "setAttr c%Shape.NumStrands0 3",      "setAttr c%Shape.NumStrands0 5",
        "setAttr c%Shape.NumStrands0 7",      "setAttr c%Shape.SamplingRate 2",
        "setAttr c%Shape.SamplingRate 6",     "setAttr c%Shape.Tapering 0.3",
        "setAttr c%Shape.StrandsSmoothness 4",
        "undo", "redo", "export"};
    mavotest::TempDir dir;
    const std::string path = dir.file("braids.ma");
    for (int seed = GetParam() * kSequencesPerShard; seed < (GetParam() + 1) * kSequencesPerShard; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_TRUE(MFileIO::newFile(true));
        ASSERT_NO_FATAL_FAILURE(makeScene());
        mayasim::flushUndo();
        std::mt19937 draw(static_cast<std::uint32_t>(seed));
        std::string log;
        const int length = 2 + int(draw() % 6);
        for (int k = 0; k < length; ++k) {
            std::string edit = edits[draw() % edits.size()];
            const char curve = char('0' + draw() % 2);
            for (std::size_t at; (at = edit.find('%')) != std::string::npos;) edit[at] = curve;
            log += edit + "; ";
            if (edit == "export") {
                // Undone, the export would come back with a redo: its nodes are no edit of the braids.
                exportCurves();
                mayasim::flushUndo();
            } else
                mel(edit);  // an undo or redo with nothing to take may fail
        }
        SCOPED_TRACE(log);
        const CurvesExport live = exportCurves();
        ASSERT_EQ(curvesOf(live, 0), strandCount(0));
        ASSERT_EQ(curvesOf(live, 1), strandCount(1));
        ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
        ASSERT_TRUE(MFileIO::newFile(true));
        ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true));
        const CurvesExport opened = exportCurves();
        ASSERT_EQ(opened.size(), live.size());
        for (const auto& [name, cvs] : live) {
            const auto other = opened.find(name);
            ASSERT_NE(other, opened.end()) << name;
            ASSERT_EQ(other->second.size(), cvs.size()) << name;
            for (std::size_t i = 0; i < cvs.size(); ++i)
                ASSERT_LT(cvs[i].distanceTo(other->second[i]), 1e-9) << name << " cv " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BraidCurvesExportShard, ::testing::Range(0, kShards));

}  // namespace
