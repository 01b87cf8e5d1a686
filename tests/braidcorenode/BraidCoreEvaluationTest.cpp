// The two ways Maya tells the braid core node what changed: the dependency graph's
// setDependentsDirty and the evaluation manager's preEvaluation must leave the same dirty words.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <cstdint>
#include <vector>

#include "MayaBraidCoreNode.h"

namespace {

enum class Route { Both, DirtyOnly, PreEvaluationOnly };

// A core node that can be told through one route only, and that records its dirty words as they
// are when each compute starts.
class RoutedCore : public MayaBraidCoreNode {
public:
    static void* creator() { return new RoutedCore; }
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override {
        if (route != Route::PreEvaluationOnly) return MayaBraidCoreNode::setDependentsDirty(plug, affected);
        // What the node reports, without its marking: outUpToDate is all these pulls read.
        unsigned braid = 0;
        if (getDirtyFlagsFromPlug(braid, plug)) affected.append(MPlug(thisMObject(), outUpToDate()));
        return MS::kSuccess;
    }
    MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode) override {
        if (route == Route::DirtyOnly) return MS::kSuccess;
        return MayaBraidCoreNode::preEvaluation(context, evaluationNode);
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug == outUpToDate()) {
            std::vector<std::uint32_t> words = {getNodeDirtyFlags()};
            for (unsigned k = 0; k < 4; ++k) words.push_back(getBraidDirtyFlags(k));
            seen.push_back(words);
        }
        return MayaBraidCoreNode::compute(plug, block);
    }
    MObject outUpToDate() const { return MFnDependencyNode(thisMObject()).attribute("outUpToDate"); }

    static Route route;
    static std::vector<std::vector<std::uint32_t>> seen;
};

Route RoutedCore::route = Route::Both;
std::vector<std::vector<std::uint32_t>> RoutedCore::seen;

MObject MakeCurve(double lift) {
    MPointArray points;
    for (unsigned k = 0; k < 6; ++k) points.append(MPoint(k, 0.3 * (k % 2), lift));
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 3.0, 3.0}) knots.append(k);
    MFnNurbsCurve fn;
    fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
    return fn.object();
}

// The same edits on a fresh scene, told through one route; the words each compute starts from.
std::vector<std::vector<std::uint32_t>> EditThrough(Route route) {
    mayasim::Session session;
    RoutedCore::route = route;
    RoutedCore::seen.clear();
    EXPECT_TRUE(mayasim::registerNode("simRoutedBraidCore", MTypeId(0x7F3A1), RoutedCore::creator,
                                      MayaBraidCoreNode::initialize, MPxNode::kLocatorNode));
    MObject core = mayasim::createNode("simRoutedBraidCore");
    MFnDependencyNode fn(core);
    MObject curves[2] = {MakeCurve(0.0), MakeCurve(2.0)};
    for (unsigned k = 0; k < 2; ++k) {
        MDGModifier mod;
        EXPECT_TRUE(MayaBraidCoreNode::ConnectCurve(curves[k], core, 2 * k, mod));
        EXPECT_TRUE(mod.doIt());
    }
    const auto pull = [&] { fn.findPlug("outUpToDate", true).asBool(); };
    pull();
    MFnNurbsCurve(curves[1]).setCV(2, MPoint(2, 1, 2));
    MFnNurbsCurve(curves[1]).updateCurve();
    pull();
    fn.findPlug("ColorFromNormals", true).setBool(true);
    pull();
    fn.findPlug("BHullSegmentLength", true).setDouble(0.5);
    pull();
    MFnDependencyNode(curves[0]).findPlug("RenderMode", true).setShort(2);
    pull();
    MFnDependencyNode(curves[0]).findPlug("Tapering", true).setDouble(0.25);
    pull();
    // Braid 0's curve goes: its element is deleted and the host dirties the curve array.
    MDGModifier disconnect;
    EXPECT_TRUE(disconnect.disconnect(MFnDependencyNode(curves[0]).findPlug("worldSpace", true).elementByLogicalIndex(0),
                                      fn.findPlug("inCurve", true).elementByLogicalIndex(0)));
    EXPECT_TRUE(disconnect.doIt());
    pull();
    EXPECT_EQ(RoutedCore::seen.size(), 7u);
    return RoutedCore::seen;
}

TEST(BraidCoreEvaluation, BothRoutesLeaveTheSameDirtyWords) {
    const auto dirtyOnly = EditThrough(Route::DirtyOnly);
    const auto preEvaluationOnly = EditThrough(Route::PreEvaluationOnly);
    const auto both = EditThrough(Route::Both);
    EXPECT_EQ(preEvaluationOnly, dirtyOnly);
    EXPECT_EQ(both, dirtyOnly);
    // The curve edit of braid 2 marks braid 2 and leaves braid 0 as the last pull left it.
    ASSERT_EQ(dirtyOnly.size(), 7u);
    EXPECT_TRUE(dirtyOnly[1][3] & 0x1);
    EXPECT_FALSE(dirtyOnly[1][1] & 0x1);
    EXPECT_TRUE(dirtyOnly[2][1] & 0x400);
    EXPECT_TRUE(dirtyOnly[2][3] & 0x400);
    EXPECT_TRUE(dirtyOnly[3][1] & 0x10000);
    EXPECT_TRUE(dirtyOnly[4][1] & 0x1);
    EXPECT_FALSE(dirtyOnly[4][3] & 0x1);
    // The whole curve array stands for every braid: braid 2 is marked with braid 0.
    EXPECT_TRUE(dirtyOnly[6][1] & 0x1);
    EXPECT_TRUE(dirtyOnly[6][3] & 0x1);
}

}  // namespace
