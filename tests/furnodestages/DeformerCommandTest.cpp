// ymMavoDeformer from MEL on the guide-curve deformer scene: a deformer made from the selected curves,
// wired and bound on the real GC deformer node with its bind-pose file beside the scene; its undo; the
// element and name it takes; clump queries; and a zap with its undo and redo.
#include "DeformerScene.h"

#include "YmMavoDeformerCmd.h"
#include "YmMavoGCDeformerNode.h"

#include <mavotest/MessageCapture.h>
#include <mayasim/Scripting.h>

#include <maya/MCommandResult.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace stagestest {
namespace {

class DeformerCommandTest : public DeformerSceneTest {
protected:
    void SetUp() override {
        DeformerSceneTest::SetUp();
        ASSERT_TRUE(mayasim::registerCommand(YmMavoDeformerCmd::cmdString, YmMavoDeformerCmd::creator,
                                             YmMavoDeformerCmd::syntaxCreator));
        for (std::size_t c = 0; c < gcdtest::kRoots.size(); ++c) {
            const auto p = gcdtest::curvePoints(gcdtest::kRoots[c].x, gcdtest::kRoots[c].y, 6);
            MPointArray cvs;
            MDoubleArray knots;
            for (std::size_t i = 0; i < p.size(); ++i) {
                cvs.append(MPoint(p[i].x, p[i].y, p[i].z));
                knots.append(double(i));
            }
            MFnNurbsCurve fn;
            MStatus status;
            const MObject transform = fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
            ASSERT_TRUE(status);
            curves.push_back(MFnDependencyNode(transform).name().asChar());
        }
    }
    std::string furTransform() const { return MFnDependencyNode(MFnDagNode(node).parent(0)).name().asChar(); }
    std::string selection() const {
        std::string s = "select -r " + furTransform();
        for (const std::string& c : curves) s += " " + c;
        return s;
    }
    MStatus mel(const std::string& text, MCommandResult* result = nullptr) {
        const std::size_t split = text.rfind("; ");
        if (split != std::string::npos && !mayasim::executeMel(text.substr(0, split), false)) return MS::kFailure;
        const std::string command = split == std::string::npos ? text : text.substr(split + 2);
        MCommandResult ignored;
        return mayasim::executeMel(command, result ? *result : ignored);
    }
    static bool exists(const std::string& name) {
        MCommandResult r;
        int yes = 0;
        return mayasim::executeMel("objExists " + name, r) && r.getResult(yes) && yes == 1;
    }
    std::vector<int> zapped() {
        MObject data;
        EXPECT_TRUE(plug("zappedStrands").getValue(data));
        return data.isNull() ? std::vector<int>() : values(MFnIntArrayData(data).array());
    }
    std::vector<std::string> curves;
};

TEST_F(DeformerCommandTest, CreationWiresAndBindsTheDeformerAndUndoRemovesIt) {
    const std::size_t steps = mayasim::undoQueuePosition();
    MCommandResult r;
    ASSERT_TRUE(mel(selection() + "; ymMavoDeformer -gcd", &r));
    MString path;
    ASSERT_TRUE(r.getResult(path));
    EXPECT_EQ(std::string(path.asChar()), "|ymMavoGCDeformer|ymMavoGCDeformerShape");
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    MSelectionList list;
    ASSERT_TRUE(list.add("ymMavoGCDeformerShape"));
    MObject shape;
    ASSERT_TRUE(list.getDependNode(0, shape));
    EXPECT_TRUE(plugOf(shape, "isBound").asBool());
    // Curves on currentPoseNurbs in selection order, the output on the fur node, time from time1.
    MPlug pose = plugOf(shape, "currentPoseNurbs");
    ASSERT_EQ(pose.numElements(), curves.size());
    for (unsigned i = 0; i < pose.numElements(); ++i) {
        MPlugArray from;
        pose.elementByPhysicalIndex(i).connectedTo(from, true, false);
        ASSERT_EQ(from.length(), 1u);
        EXPECT_EQ(MFnDependencyNode(MFnDagNode(from[0].node()).parent(0)).name(), MString(curves[i].c_str()));
        EXPECT_EQ(pose.elementByPhysicalIndex(i).logicalIndex(), i);
    }
    MPlugArray into;
    plug("deformers").elementByLogicalIndex(0).connectedTo(into, true, false);
    ASSERT_EQ(into.length(), 1u);
    EXPECT_EQ(into[0].node(), shape);
    MPlugArray time;
    plugOf(shape, "time").connectedTo(time, true, false);
    ASSERT_EQ(time.length(), 1u);
    EXPECT_EQ(MFnDependencyNode(time[0].node()).name(), MString("time1"));
    // The bind-pose file: named after the scene and the transform, beside the scene, a gzip stream.
    const std::string file = plugOf(shape, "bindFileName").asString().asChar();
    EXPECT_EQ(file.rfind("./scene_ymMavoGCDeformer_", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 15), "_gcdBinding.mvb");
    const std::string onDisk = m_sceneDir.file(file.substr(2));
    ASSERT_TRUE(std::filesystem::exists(onDisk)) << onDisk;
    EXPECT_EQ(std::system(("gzip -t '" + onDisk + "'").c_str()), 0);

    ASSERT_TRUE(mayasim::undo());
    EXPECT_FALSE(exists("ymMavoGCDeformer"));
    EXPECT_FALSE(exists("ymMavoGCDeformerShape"));
    plug("deformers").elementByLogicalIndex(0).connectedTo(into, true, false);
    EXPECT_EQ(into.length(), 0u);
    // Redo makes a new deformer with a new file name.
    ASSERT_TRUE(mayasim::redo());
    ASSERT_TRUE(exists("ymMavoGCDeformerShape"));
    MSelectionList again;
    ASSERT_TRUE(again.add("ymMavoGCDeformerShape"));
    MObject redone;
    ASSERT_TRUE(again.getDependNode(0, redone));
    EXPECT_NE(std::string(plugOf(redone, "bindFileName").asString().asChar()), file);
}

TEST_F(DeformerCommandTest, ANewDeformerTakesTheElementPastTheLastAndAUniqueName) {
    // Elements 0 and 3 in use.
    MDGModifier mod;
    MObject first = mayasim::createNode(YmMavoGCDeformerNode::typeName, "gcA");
    MObject second = mayasim::createNode(YmMavoGCDeformerNode::typeName, "gcB");
    ASSERT_TRUE(mod.connect(plugOf(first, "deformer"), plug("deformers").elementByLogicalIndex(0)));
    ASSERT_TRUE(mod.connect(plugOf(second, "deformer"), plug("deformers").elementByLogicalIndex(3)));
    ASSERT_TRUE(mod.doIt());
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n hair", false));
    MCommandResult r;
    ASSERT_TRUE(mel(selection() + "; ymMavoDeformer -gcd -n hair", &r));
    MString path;
    ASSERT_TRUE(r.getResult(path));
    EXPECT_EQ(std::string(path.asChar()), "|hair1|hair1Shape");
    MPlugArray into;
    plug("deformers").elementByLogicalIndex(4).connectedTo(into, true, false);
    ASSERT_EQ(into.length(), 1u);
    EXPECT_EQ(MFnDependencyNode(into[0].node()).name(), MString("hair1Shape"));
}

TEST_F(DeformerCommandTest, SelectionsWithoutOneFurNodeOrAnyCurveCreateNothing) {
    mavotest::MessageCapture capture;
    EXPECT_FALSE(mel("select -r " + curves[0] + "; ymMavoDeformer -gcd"));
    EXPECT_NE(capture.errors().find("ymMavoDeformer -- You must select a Fur node.\n"), std::string::npos);
    EXPECT_FALSE(mel("select -r " + furTransform() + "; ymMavoDeformer -gcd"));
    EXPECT_NE(capture.errors().find("ymMavoDeformer -- You must select one Fur node and either: a transform "
                                    "containing NURBS curve children, or several individual NURBS nodes\n"),
              std::string::npos);
    EXPECT_FALSE(exists("ymMavoGCDeformer"));
    // No flag: the help, and success.
    mayasim::clearMessages();
    EXPECT_TRUE(mel("ymMavoDeformer"));
    const auto info = mayasim::messageTexts(mayasim::MessageKind::Info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].substr(0, 16), "ymMavoDeformer\n\n");
}

TEST_F(DeformerCommandTest, ClumpQueriesAndAZapWithItsUndoAndRedo) {
    ASSERT_TRUE(mel(selection() + "; ymMavoDeformer -gcd"));
    // The clump records of the scene: a count, then the members, per curve.
    std::vector<std::set<int>> members;
    for (unsigned i = 0; i < records.length();) {
        const int n = records[i++];
        std::set<int> m;
        for (int k = 0; k < n; ++k) m.insert(records[i++]);
        members.push_back(m);
    }
    const std::size_t steps = mayasim::undoQueuePosition();
    MCommandResult r;
    ASSERT_TRUE(mel("select -r ymMavoGCDeformer; ymMavoDeformer -csc 1", &r));
    MIntArray byCurve;
    ASSERT_TRUE(r.getResult(byCurve));
    const std::vector<int> curve1 = values(byCurve);
    for (int s : members[1]) EXPECT_TRUE(std::count(curve1.begin(), curve1.end(), s)) << s;
    EXPECT_TRUE(std::is_sorted(curve1.begin(), curve1.end()));
    // By a member strand, with only the fur node selected: the deformer is found through the fur node,
    // and the answer holds the whole clump.
    const int member = *members[1].begin();
    ASSERT_TRUE(mel("select -r " + furTransform() + "; ymMavoDeformer -css " + std::to_string(member), &r));
    MIntArray byStrand;
    ASSERT_TRUE(r.getResult(byStrand));
    const std::vector<int> ofStrand = values(byStrand);
    for (int s : curve1) EXPECT_TRUE(std::count(ofStrand.begin(), ofStrand.end(), s)) << s;
    EXPECT_EQ(mayasim::undoQueuePosition(), steps) << "queries are no undo steps";
    // A curve id no strand follows: an empty answer.
    ASSERT_TRUE(mel("select -r ymMavoGCDeformer; ymMavoDeformer -csc 99", &r));
    ASSERT_TRUE(r.getResult(byCurve));
    EXPECT_EQ(byCurve.length(), 0u);

    // A zap of that clump on top of a strand zapped already.
    MIntArray earlier;
    earlier.append(0);
    ASSERT_TRUE(furNode->addZappedStrands(earlier));
    std::set<int> expected(curve1.begin(), curve1.end());
    expected.insert(0);
    ASSERT_TRUE(mel("select -r ymMavoGCDeformer; ymMavoDeformer -zcc 1", &r));
    int count = 0;
    ASSERT_TRUE(r.getResult(count));
    EXPECT_EQ(std::size_t(count), curve1.size());
    EXPECT_EQ(zapped(), std::vector<int>(expected.begin(), expected.end()));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(zapped(), std::vector<int>{0});
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(zapped(), std::vector<int>(expected.begin(), expected.end()));
}

// A re-bind of the deformer: its count as the result, the report, and an undo step that changes nothing.
// A retarget to a second fur node moves the output past the target's last deformer element and is kept
// off the undo queue.
TEST_F(DeformerCommandTest, ReBindAndRetarget) {
    ASSERT_TRUE(mel(selection() + "; ymMavoDeformer -gcd"));
    MCommandResult r;
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("select -r ymMavoGCDeformer; ymMavoDeformer -bd", &r));
    int count = 0;
    ASSERT_TRUE(r.getResult(count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);

    MStatus status;
    const MObject target = mayasim::createNode(YmMavoFurNode::typeName, "furTargetShape", &status);
    ASSERT_TRUE(status);
    MObject copyTarget = target;
    ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(copyTarget, *reference));
    // An element in use on the target: the retarget takes the one past it.
    MObject other = mayasim::createNode(YmMavoGCDeformerNode::typeName, "gcOther");
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(plugOf(other, "deformer"), plugOf(target, "deformers").elementByLogicalIndex(1)));
    ASSERT_TRUE(mod.doIt());
    const std::string targetTransform = MFnDependencyNode(MFnDagNode(target).parent(0)).name().asChar();
    const std::size_t before = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("select -r ymMavoGCDeformer " + targetTransform + "; ymMavoDeformer -rtg", &r));
    MString name;
    ASSERT_TRUE(r.getResult(name));
    EXPECT_EQ(name, MString("ymMavoGCDeformerShape"));
    EXPECT_EQ(mayasim::undoQueuePosition(), before) << "nothing could restore a retarget";
    MPlugArray into;
    plugOf(target, "deformers").elementByLogicalIndex(2).connectedTo(into, true, false);
    ASSERT_EQ(into.length(), 1u);
    EXPECT_EQ(MFnDependencyNode(into[0].node()).name(), MString("ymMavoGCDeformerShape"));
    plug("deformers").elementByLogicalIndex(0).connectedTo(into, true, false);
    EXPECT_EQ(into.length(), 0u) << "the old connection is gone";
    // The target now holds clump lists for every clump of the source.
    EXPECT_GT(YmMavoFurNode::furNode(target)->clumps(MString(), nullptr).size(), 0u);
}

}  // namespace
}  // namespace stagestest
