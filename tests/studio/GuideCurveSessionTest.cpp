// Guide curves as a groomer moves them in the play phase: clump curves found by `ymMavoDetectClumps -mnc`
// drive a guide-curve deformer made by `ymMavoDeformer -gcd`, with a skinning node on the same curves turned
// down to nothing by its envelope, and the curve edited as a groomer edits it (its transform, its control
// points through the curve function set, the time moved on).
#include "GrownHeadSession.h"

#include <mavotest/BoolSourceNode.h>

#include <maya/MAnimControl.h>
#include <maya/MDGModifier.h>
#include <maya/MTypeId.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MIntArray.h>
#include <maya/MTime.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include <omp.h>
#include <unistd.h>

namespace studio {
namespace {

class GuideCurveSession : public GrownHeadSession {
protected:
    void SetUp() override {
        GrownHeadSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(mel("ymMavoDetectClumps -dc1 12 -mnc " + m_furTransform)) << messages(mayasim::MessageKind::Error);
        ASSERT_TRUE(mel("ymMavoDeformer -gcd -n gcd1 " + m_furTransform + " strandControlCurves"))
            << messages(mayasim::MessageKind::Error);
        ASSERT_TRUE(mel("select -r " + m_furTransform + " strandControlCurves; ymMavoSkinning -cn -sm curves"))
            << messages(mayasim::MessageKind::Error);
        MCommandResult skinning;
        ASSERT_TRUE(mayasim::executeMel("ls -type ymMavoFurSkinningNode", skinning, false));
        MStringArray skins;
        skinning.getResult(skins);
        ASSERT_EQ(skins.length(), 1u);
        // The play phase plays the groom saved with the scene.
        ASSERT_TRUE(MFileIO::save());
        ASSERT_TRUE(mel("setAttr " + m_furShape + ".phase 1")) << messages(mayasim::MessageKind::Error);
        ASSERT_TRUE(mel(std::string("setAttr ") + skins[0].asChar() + ".envelope 0"));
        MCommandResult strands;
        ASSERT_TRUE(mayasim::executeMel("ymMavoDeformer -csc 0 gcd1Shape", strands, false))
            << messages(mayasim::MessageKind::Error);
        MIntArray ids;
        strands.getResult(ids);
        for (unsigned int i = 0; i < ids.length(); ++i) m_clump.insert(std::size_t(ids[i]));
        ASSERT_GT(m_clump.size(), 10u);
    }
    std::set<std::size_t> m_clump;  // the strands bound to clump_0
};

// Bent by its control points, a guide curve carries the strands bound to it, and only those, whatever moves
// the time on; straightened back, it gives the played groom back bit for bit. Moved whole, by its transform
// or by the same offset on every control point, it keeps its root where it is linked to the head, so no
// strand moves: the strands' roots stay on the head, and a curve slid off its own root would drag its
// strands' first vertices away from theirs.
TEST_F(GuideCurveSession, StrandsFollowTheShapeOfAnEditedGuideCurveAndKeepTheirRootsWhenItMovesWhole) {
    const Groom played = groom();
    const MDagPath path = shapePath("clump_0");
    ASSERT_TRUE(path.isValid());
    MFnNurbsCurve curve(path);
    MPointArray rest;
    ASSERT_TRUE(curve.getCVs(rest, MSpace::kObject));
    ASSERT_GT(rest.length(), 2u);
    const auto setCVs = [&](const std::function<MPoint(unsigned int, const MPoint&)>& move) {
        MPointArray cvs = rest;
        for (unsigned int i = 0; i < cvs.length(); ++i) cvs[i] = move(i, rest[i]);
        ASSERT_TRUE(curve.setCVs(cvs, MSpace::kObject));
        ASSERT_TRUE(curve.updateCurve());
    };
    const double last = double(rest.length() - 1);
    struct Row {
        const char* name;
        std::function<void()> edit;
        bool follows;  // the clump's strands move, their tips towards +x
    };
    const Row rows[] = {
        {"translated by its transform", [&] { ASSERT_TRUE(mel("setAttr clump_0.translateX 0.3")); }, false},
        {"every control point moved alike",
         [&] { setCVs([](unsigned int, const MPoint& p) { return p + MVector(0.3, 0.0, 0.0); }); }, false},
        {"bent past its root",
         [&] { setCVs([&](unsigned int i, const MPoint& p) { return p + MVector(0.3 * double(i) / last, 0.0, 0.0); }); },
         true},
        {"its tip moved", [&] {
             setCVs([&](unsigned int i, const MPoint& p) { return i + 1 == rest.length() ? p + MVector(0.4, 0, 0) : p; });
         },
         true},
    };
    double frame = 1.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(row.edit());
        const Groom edited = groom();
        ASSERT_EQ(edited.size(), played.size());
        std::size_t moved = 0;
        for (std::size_t s = 0; s < edited.size(); ++s) {
            if (edited.sameStrand(played, s)) continue;
            ++moved;
            EXPECT_EQ(m_clump.count(s), 1u) << "strand " << s << " is bound to another curve";
            EXPECT_EQ(std::memcmp(&edited.root(s), &played.root(s), sizeof(Yvec3<float>)), 0) << s;
            EXPECT_GT(edited.tip(s).x, played.tip(s).x) << s;
        }
        if (row.follows) {
            EXPECT_GT(moved, m_clump.size() / 2);
        } else {
            EXPECT_EQ(moved, 0u);
        }
        // The time moved on plays the same curve.
        frame += 1.0;
        ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(frame, MTime::uiUnit())));
        EXPECT_TRUE(groom() == edited);
        // Put back.
        ASSERT_TRUE(mel("setAttr clump_0.translateX 0"));
        ASSERT_TRUE(curve.setCVs(rest, MSpace::kObject));
        ASSERT_TRUE(curve.updateCurve());
        EXPECT_TRUE(groom() == played);
    }
}


// A node of another plug-in that ends the process from inside its evaluation: fed into the fur node's
// deformers, it runs while the fur node re-roots the strands beside the pull.
struct Exit {
    [[noreturn]] MStatus operator()() const { std::exit(0); }
};
using ExitingSource = mavotest::BoolSourceNode<Exit>;

// The session ends, the scene is replaced or the plug-in unloaded after frames played on sixteen threads,
// where the fur node re-roots the strands on its helper thread beside the pull of the deformers, and the
// process ends by `exit` with the scene still there or even during that re-rooting: each ends cleanly, with
// no crash, hang or use of a freed node. Each runs in a process of its own, which makes its helper afresh.
TEST_F(GuideCurveSession, TheSessionEndsCleanlyAfterAndDuringAReRootingBesideThePull) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto playFrames = [this] {
        omp_set_num_threads(16);
        for (const double frame : {2.0, 3.0}) {
            if (!MAnimControl::setCurrentTime(MTime(frame, MTime::uiUnit()))) std::abort();
            if (groom().size() == 0) std::abort();
        }
    };
    struct Row {
        const char* name;
        std::function<void()> end;
    };
    const Row rows[] = {
        {"exit with the scene there", [&] { playFrames(); std::exit(0); }},
        {"a new scene, then exit", [&] {
             playFrames();
             if (!mel("file -f -new", false) || !nodeNamed(m_furShape).isNull()) std::abort();
             std::exit(0);
         }},
        {"a new scene, the plug-in unloaded, then exit", [&] {
             playFrames();
             if (!mel("file -f -new", false) || !mel("unloadPlugin ymMavo", false)) std::abort();
             std::exit(0);
         }},
        {"the session ended, then exit", [&] {
             playFrames();
             endSession();
             std::exit(0);
         }},
        {"exit during the re-rooting", [&] {
             playFrames();
             if (!mayasim::registerNode("mavoTestExitingSource", MTypeId(0x7ff0e2), ExitingSource::creator,
                                        ExitingSource::initialize, MPxNode::kDependNode))
                 std::abort();
             const MObject source = mayasim::createNode("mavoTestExitingSource");
             MFnDependencyNode fur(furShape());
             MDGModifier link;
             if (!link.connect(MFnDependencyNode(source).findPlug("out", true),
                               fur.findPlug("deformers", true).elementByLogicalIndex(7)) ||
                 !link.doIt() || !MFnDependencyNode(source).findPlug("in", true).setValue(true))
                 std::abort();
             if (!MAnimControl::setCurrentTime(MTime(4.0, MTime::uiUnit()))) std::abort();
             groom();
             // Not reached: the pull ends the process.
             std::abort();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A process held by a thread that never ends is stopped by the alarm, and fails.
        EXPECT_EXIT((alarm(60), row.end()), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace studio
