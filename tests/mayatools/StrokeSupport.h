#pragma once
// A bent groom seen from above through an orthographic view of 200 x 200 pixels over [-0.5, 1.5]^2 (one
// pixel is 0.01 units), drawn into the session's GL context so that the tools' screen search sees it, with
// the comb, smooth, bend, trim, length, eccentricity, brush, clone-stamp and clump tools registered as the plug-in
// registers them.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>
#include <mayasim/Viewport.h>

#include <omp.h>

#include <string>

#include "ToolSupport.h"
#include "YmMavoBrushManip.h"
#include "YmMavoCombManip.h"
#include "bend/YmMavoBendingContext.h"
#include "bend/YmMavoBendingToolCommand.h"
#include "YmMavoFurNodeDraw.h"
#include "comb/YmMavoCombContext.h"
#include "comb/YmMavoCombToolCommand.h"
#include "brush/YmMavoBrushContext.h"
#include "brush/YmMavoBrushToolCmd.h"
#include "cloneStamp/YmMavoCloneStampContext.h"
#include "cloneStamp/YmMavoCloneStampManip.h"
#include "cloneStamp/YmMavoCloneStampToolCommand.h"
#include "eccentricity/YmMavoEccentricityContext.h"
#include "eccentricity/YmMavoEccentricityToolCommand.h"
#include "length/YmMavoLengthContext.h"
#include "length/YmMavoLengthToolCommand.h"
#include "smooth/YmMavoSmoothContext.h"
#include "smooth/YmMavoSmoothToolCommand.h"
#include "trim/YmMavoTrimContext.h"
#include "trim/YmMavoTrimManip.h"
#include "trim/YmMavoTrimToolCommand.h"
#include "YmMavoClumpCmd.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpToolCommand.h"
#include "YmMavoClumpToolContext.h"
#include "YmMavoClumpToolNode.h"
#include "YmMavoWireDeformerNode.h"
#include "YmMavoWirePinContext.h"
#include "YmMavoWirePinFullNode.h"
#include "YmMavoWirePinNode.h"
#include "YmMavoWirePinToolCommand.h"

namespace tooltest {

// The clump tool's nodes, its context and tool command, and the clump command it runs.
inline void registerClumpTool() {
    ASSERT_TRUE(mayasim::registerNode(YmMavoClumpToolNode::typeName, YmMavoClumpToolNode::id,
                                      YmMavoClumpToolNode::creator, YmMavoClumpToolNode::initialize,
                                      MPxNode::kLocatorNode));
    ASSERT_TRUE(mayasim::registerNode(YmMavoClumpCurveSet::typeName, YmMavoClumpCurveSet::id,
                                      YmMavoClumpCurveSet::creator, YmMavoClumpCurveSet::initialize,
                                      MPxNode::kLocatorNode));
    ASSERT_TRUE(mayasim::registerContextCommand("ymMavoClumpToolContext", YmMavoClumpToolContextCommand::creator,
                                                "ymMavoClumpToolCommand", YmMavoClumpToolCommand::creator));
    ASSERT_TRUE(mayasim::registerCommand(YmMavoClumpCmd::cmdString, YmMavoClumpCmd::creator, YmMavoClumpCmd::syntaxCreator));
}

// The wire-pin tool's three nodes and its context and tool command.
inline void registerWireTools() {
    ASSERT_TRUE(mayasim::registerNode(YmMavoWirePinNode::typeName, YmMavoWirePinNode::id, YmMavoWirePinNode::creator,
                                      YmMavoWirePinNode::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(mayasim::registerNode(YmMavoWirePinFullNode::typeName, YmMavoWirePinFullNode::id,
                                      YmMavoWirePinFullNode::creator, YmMavoWirePinFullNode::initialize,
                                      MPxNode::kLocatorNode));
    ASSERT_TRUE(mayasim::registerNode(YmMavoWireDeformerNode::typeName, YmMavoWireDeformerNode::id,
                                      YmMavoWireDeformerNode::creator, YmMavoWireDeformerNode::initialize,
                                      MPxNode::kLocatorNode, &YmMavoWireDeformerNode::drawClassification));
    ASSERT_TRUE(mayasim::registerContextCommand("ymMavoWirePinContext", YmMavoWirePinContextCommand::creator,
                                                "ymMavoWirePinToolCommand", YmMavoWirePinToolCommand::creator));
}

class StrokeTest : public BentFurTest {
protected:
    static constexpr int kSize = 200;
    void SetUp() override {
        BentFurTest::SetUp();
        std::string error;
        if (!mayasim::makeGLContextCurrent(kSize, kSize, &error)) GTEST_FAIL() << error;
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(
            "drawdb/geometry/ymFurNode", "ymFurNodeDrawOverride", ymFurNodeDrawOverride::creator));
        const MObject camera = mayasim::createNode("camera");
        MFnCamera fnCamera(camera);
        ASSERT_TRUE(fnCamera.setIsOrtho(true, 2.0));
        MFnTransform xf(MFnDagNode(camera).parent(0));
        ASSERT_TRUE(xf.setTranslation(MVector(0.5, 0.5, 10.0), MSpace::kTransform));
        ASSERT_TRUE(MDagPath::getAPathTo(camera, m_camera));
        ASSERT_TRUE(mayasim::setView(0, m_camera, kSize, kSize));
        mayasim::redrawOnForcedRefresh(true);
        mayasim::Image image;
        ASSERT_TRUE(mayasim::renderView(0, image));
        ASSERT_TRUE(mayasim::registerNode(YmMavoCombManip::typeName, YmMavoCombManip::id, YmMavoCombManip::creator,
                                          YmMavoCombManip::initialize, MPxNode::kManipContainer));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoCombContext", YmMavoCombContextCommand::creator,
                                                    "ymMavoCombToolCommand", YmMavoCombToolCommand::creator));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoSmoothContext", YmMavoSmoothContextCommand::creator,
                                                    "ymMavoSmoothToolCommand", YmMavoSmoothToolCommand::creator));
        ASSERT_TRUE(mayasim::registerNode(YmMavoBrushManip::typeName, YmMavoBrushManip::id, YmMavoBrushManip::creator,
                                          YmMavoBrushManip::initialize, MPxNode::kManipContainer));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoBendingContext", YmMavoBendingContextCommand::creator,
                                                    "ymMavoBendingToolCommand", YmMavoBendingToolCommand::creator));
        ASSERT_TRUE(mayasim::registerNode(YmMavoTrimManip::typeName, YmMavoTrimManip::id, YmMavoTrimManip::creator,
                                          YmMavoTrimManip::initialize, MPxNode::kManipContainer));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoTrimContext", YmMavoTrimContextCommand::creator,
                                                    "ymMavoTrimToolCommand", YmMavoTrimToolCommand::creator));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoLengthContext", YmMavoLengthContextCommand::creator,
                                                    "ymMavoLengthToolCommand", YmMavoLengthToolCommand::creator));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoEccentricityContext",
                                                    YmMavoEccentricityContextCommand::creator,
                                                    "ymMavoEccentricityToolCommand",
                                                    YmMavoEccentricityToolCommand::creator));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoBrushContext", YmMavoBrushContextCommand::creator,
                                                    "ymMavoBrushToolCommand", YmMavoBrushToolCmd::creator));
        ASSERT_TRUE(mayasim::registerNode(YmMavoCloneStampManip::typeName, YmMavoCloneStampManip::id,
                                          YmMavoCloneStampManip::creator, YmMavoCloneStampManip::initialize,
                                          MPxNode::kManipContainer));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoCloneStampContext",
                                                    YmMavoCloneStampContextCommand::creator,
                                                    "ymMavoCloneStampToolCommand",
                                                    YmMavoCloneStampToolCommand::creator));
        registerClumpTool();
        ASSERT_FALSE(HasFatalFailure());
        MSelectionList selection;
        selection.add(MFnDagNode(m_node).parent(0));
        ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    }
    void TearDown() override {
        mayasim::redrawOnForcedRefresh(false);
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator("drawdb/geometry/ymFurNode", "ymFurNodeDrawOverride");
        BentFurTest::TearDown();
    }
    // The groom's hash after an action, after its undo and after its redo, and its positions after the action.
    struct ActionHashes {
        std::uint64_t done = 0, undone = 0, redone = 0;
        std::vector<Yvec3<float>> after;
    };
    // Runs `act` on `threads` OpenMP threads, then undo, redo and undo again, hashing the groom after each
    // of the first three; fails if the action or any undo or redo does.
    template <class Act>
    ::testing::AssertionResult hashesOf(int threads, const Act& act, ActionHashes& out) {
        omp_set_num_threads(threads);
        const bool acted = act();
        omp_set_num_threads(omp_get_num_procs());
        if (!acted) return ::testing::AssertionFailure() << "the action failed";
        out.done = groomHash();
        out.after = positions();
        if (!mayasim::undo()) return ::testing::AssertionFailure() << "undo failed";
        out.undone = groomHash();
        if (!mayasim::redo()) return ::testing::AssertionFailure() << "redo failed";
        out.redone = groomHash();
        if (!mayasim::undo()) return ::testing::AssertionFailure() << "the second undo failed";
        return ::testing::AssertionSuccess();
    }
    // The same groom after an action on one thread and on sixteen (`hashes[0]` and `[1]`), and after their
    // redos; each undo gives back the groom hashed `start`, and the action changes it.
    static void expectAlike(const ActionHashes (&hashes)[2], std::uint64_t start, const std::string& name) {
        EXPECT_NE(hashes[0].done, start) << name;
        EXPECT_EQ(hashes[1].done, hashes[0].done) << name;
        EXPECT_TRUE(bitEqual(hashes[1].after, hashes[0].after)) << name;
        EXPECT_EQ(hashes[0].undone, start) << name;
        EXPECT_EQ(hashes[1].undone, start) << name;
        EXPECT_EQ(hashes[0].redone, hashes[0].done) << name;
        EXPECT_EQ(hashes[1].redone, hashes[0].done) << name;
    }
    // For each setting of a context command, a stroke along `path` and then (unless `floods` is false) a flood,
    // each by a fresh context (named `prefix` and a number) on one thread and on sixteen: the groom after each,
    // after undo and after redo is the same on both, undo gives the groom back and each changes it.
    void expectStrokesAndFloodsAlikeOnOneAndSixteenThreads(const std::string& command, const std::string& prefix,
                                                           const std::vector<std::string>& settings,
                                                           const std::vector<mayasim::PointerEvent>& path,
                                                           bool floods = true) {
        const std::uint64_t start = groomHash();
        const int threads[2] = {1, 16};
        int contexts = 0;
        for (int flood = 0; flood < (floods ? 2 : 1); ++flood)
            for (const std::string& setting : settings) {
                const std::string name = setting + (flood ? " flood" : " stroke");
                ActionHashes hashes[2];
                for (int k = 0; k < 2; ++k) {
                    const std::string context = prefix + std::to_string(++contexts);
                    ASSERT_TRUE(mayasim::executeMel(command + " " + context + "; setToolTo " + context + "; " +
                                                    command + " -e " + setting + " " + context))
                        << name;
                    ASSERT_TRUE(hashesOf(threads[k], [&] {
                        return flood ? mayasim::executeMel(command + " -e -flood " + context) : mayasim::stroke(path);
                    }, hashes[k])) << name;
                }
                expectAlike(hashes, start, name);
            }
    }
    // The view over [c - w/2, c + w/2]^2 (c = 0.5 s, w = 2 s): on a groom whose surface transformation scales
    // its roots' plane by s, each pixel lands on the point of the groom's own space it shows at s = 1.
    void frameScaledGroom(double s) {
        MFnCamera camera(m_camera.node());
        ASSERT_TRUE(camera.setIsOrtho(true, 2.0 * s));
        MFnTransform xf(MFnDagNode(m_camera.node()).parent(0));
        ASSERT_TRUE(xf.setTranslation(MVector(0.5 * s, 0.5 * s, 10.0), MSpace::kTransform));
        ASSERT_TRUE(mayasim::setView(0, m_camera, kSize, kSize));
        mayasim::Image image;
        ASSERT_TRUE(mayasim::renderView(0, image));
    }
    // The port pixel of a groom-space point (the grid's transform is the identity).
    static std::pair<int, int> pixelOf(const Yvec3<float>& p) {
        return {int(std::floor((p.x + 0.5) * 100.0)), int(std::floor((p.y + 0.5) * 100.0))};
    }
    MDagPath m_camera;
};

}  // namespace tooltest
