// Rebinding a deformer's guides on a wind-driven braid curve: the binding is taken in the locked
// reference pose of the braid without its wind, the guides then replace the wind on the fly-aways,
// and a curve whose core node was deleted (or rebuilt after the wind node) is rebound the same.
#include <maya/MFloatArray.h>
#include <maya/MFnFloatArrayData.h>

#include <cmath>
#include <memory>

#include "BraidSessionTest.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"

namespace {

using braidmayatest::BraidSessionTest;

class WindRebind : public BraidSessionTest {
protected:
    /// Every fiber vertex of the core node's braids after a viewport refresh (which also sets up the
    /// wind and binds the guides still pending), as the braid set gives them to the draw and exports.
    static std::vector<float> Fibers(const MObject& core) {
        auto* node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
        node->checkAndUpdateBraids();
        const auto& braids = node->getAllBraids();
        orvo::trelix::FibersGenerator generator;
        std::vector<std::unique_ptr<orvo::trelix::FiberBundle>> bundles;
        braids.computeAllBraidFibers(bundles, generator, 0);
        std::vector<float> out;
        for (const auto& bundle : bundles)
            if (bundle && bundle->positions)
                for (std::size_t v = 0; v < bundle->numVertices; ++v)
                    out.insert(out.end(), bundle->positions[v], bundle->positions[v] + 3);
        return out;
    }
    static std::vector<float> RefGuideCVs(const char* deformer) {
        const MObject data = Plug(mayasim::findNode(deformer), "inRefGuideCVs").asMObject();
        if (data.isNull()) return {};
        const MFloatArray a = MFnFloatArrayData(data).array();
        std::vector<float> out;
        for (unsigned k = 0; k < a.length(); ++k) out.push_back(a[k]);
        return out;
    }
    /// The largest distance between matching vertices; infinite when the counts differ.
    static double MaxDistance(const std::vector<float>& a, const std::vector<float>& b) {
        if (a.size() != b.size()) return INFINITY;
        double d = 0;
        for (std::size_t k = 0; k + 2 < a.size(); k += 3)
            d = std::max(
                d, std::hypot(double(a[k]) - b[k], double(a[k + 1]) - b[k + 1], double(a[k + 2]) - b[k + 2]));
        return d;
    }
    /// The world-space control vertices of both guides, in the order they are connected.
    static std::vector<float> Guides() {
        std::vector<float> out = CurveCVs("g0Shape");
        const std::vector<float> second = CurveCVs("g1Shape");
        out.insert(out.end(), second.begin(), second.end());
        return out;
    }
    static std::vector<float> CurveCVs(const char* shape) {
        MSelectionList list;
        list.add(shape);
        MDagPath path;
        list.getDagPath(0, path);
        MPointArray cvs;
        MFnNurbsCurve(path).getCVs(cvs, MSpace::kWorld);
        std::vector<float> out;
        for (unsigned k = 0; k < cvs.length(); ++k)
            for (double c : {cvs[k].x, cvs[k].y, cvs[k].z}) out.push_back(float(c));
        return out;
    }

    /// A braid curve with fly-away tips under a steady wind that bends them, its reference pose
    /// locked, and two guide curves over its far end.
    void makeWindDrivenBraid() {
        core = makeCore("braidShape");
        makeCurve("c0", 8, 1.5, 0.5);
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0")) << ::testing::PrintToString(errors());
        // The connect draws the braid's seed from the clock: a seed of its own makes the fibers the
        // same in every run.
        ASSERT_TRUE(
            mel("setAttr c0Shape.RandomSeed 2; setAttr c0Shape.NumFibers 120; setAttr c0Shape.FlyAwayTipProbability 1;"
                "setAttr c0Shape.FlyAwayTipLength 0.6; setAttr c0Shape.FlyAwayTipVariance 1"));
        MStatus status;
        mayasim::createNode("ymBraidWindMotion", "windShape", &status);
        ASSERT_TRUE(status);
        ASSERT_TRUE(
            mel("setAttr windShape.inWindRandomSeed 7; setAttr windShape.inWindSpeedMin 6;"
                "setAttr windShape.inWindSpeedMax 6; setAttr windShape.inFiberStiffness 0.2;"
                "setAttr windShape.inWindDirection 0 1 0.5;"
                "ymMavoConnectBraidWindMotionNode windShape c0"))
            << ::testing::PrintToString(errors());
        ASSERT_TRUE(mel("ymMavoSetBraidRefPose braidShape; setAttr braidShape.LockTopology 1"));
        makeCurve("g0", 4, 1.0, 0.3);
        makeCurve("g1", 4, 1.2, -0.3);
        ASSERT_TRUE(mel("setAttr g0.translate 6 0 0.05; setAttr g1.translate 6.5 0.1 -0.05"));
    }
    /// Connects a new deformer node to the braid curve and the guides with `-rebind`.
    void rebind(const char* name) {
        const std::string shape = std::string(name) + "Shape";
        ASSERT_TRUE(mel(std::string("createNode transform -n ") + name + "; createNode ymBraidDeformer -n " +
                        shape + " -p " + name));
        ASSERT_TRUE(mel("ymMavoConnectBraidDeformer -rebind " + shape + " c0 g0 g1"))
            << ::testing::PrintToString(errors());
    }

    MObject core;
};

// The binding is taken in the braid's locked reference pose, not in its current one, and without
// the wind's bend: guides over a braid moved since its pose was locked come back moved the other
// way, whatever the wind does. From then on the fly-aways follow the guides, and the wind no longer
// reaches them.
TEST_F(WindRebind, TheBindingIsTakenInTheLockedPoseWithoutTheWindAndTheGuidesThenReplaceIt) {
    ASSERT_NO_FATAL_FAILURE(makeWindDrivenBraid());
    // The braid moves away from its locked pose.
    ASSERT_TRUE(mel("setAttr c0.translateZ 0.75"));
    const std::vector<float> blown = Fibers(core);
    ASSERT_TRUE(mel("setAttr windShape.inWindMotionEnvelope 0"));
    const std::vector<float> still = Fibers(core);
    ASSERT_TRUE(mel("setAttr windShape.inWindMotionEnvelope 1"));
    ASSERT_GT(blown.size(), 3000u);
    ASSERT_GT(MaxDistance(blown, still), 1.0) << "the wind bends the fly-aways";
    ASSERT_EQ(Fibers(core), blown);

    ASSERT_NO_FATAL_FAILURE(rebind("deformerA"));
    const std::vector<float> ref = RefGuideCVs("deformerAShape");
    std::vector<float> rest = Guides();
    for (std::size_t k = 2; k < rest.size(); k += 3) rest[k] -= 0.75f;
    ASSERT_EQ(ref.size(), 3u * 8u) << "one reference point per guide point";
    EXPECT_LT(MaxDistance(ref, rest), 0.01) << "the guides in the locked pose";
    EXPECT_GT(MaxDistance(ref, Guides()), 0.7) << "not in the current pose";
    // Undone, the wind bends the fly-aways again; redone, the same binding.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_FALSE(Plug(mayasim::findNode("c0Shape"), "DeformerParams").isConnected());
    EXPECT_TRUE(RefGuideCVs("deformerAShape").empty());
    EXPECT_EQ(MaxDistance(Fibers(core), blown), 0.0);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(RefGuideCVs("deformerAShape"), ref);

    // The guides, unmoved since the binding, leave the fly-aways at rest; the wind no longer bends
    // them, and a guide moved takes them along.
    const std::vector<float> bound = Fibers(core);
    EXPECT_LT(MaxDistance(bound, still), 1e-4);
    ASSERT_TRUE(
        mel("setAttr windShape.inWindDirection 1 0 0; setAttr windShape.inWindSpeedMax 9;"
            "setAttr windShape.inWindMotionTime 3"));
    EXPECT_EQ(MaxDistance(Fibers(core), bound), 0.0) << "the wind no longer reaches the fly-aways";
    ASSERT_TRUE(mel("setAttr g0.translateY 0.4"));
    EXPECT_GT(MaxDistance(Fibers(core), bound), 0.3) << "the fly-aways follow the guide";
    ASSERT_TRUE(mel("setAttr g0.translateY 0"));

    // Without the deformer the wind bends the fly-aways again; bound again under this other wind:
    // the same reference pose.
    ASSERT_TRUE(mel("delete deformerA"));
    EXPECT_GT(MaxDistance(Fibers(core), still), 1.0);
    ASSERT_NO_FATAL_FAILURE(rebind("deformerB"));
    EXPECT_LT(MaxDistance(RefGuideCVs("deformerBShape"), ref), 1e-5);
}

// A wind-driven curve still feeds its wind node when its core node goes: the rebind then builds a
// core node only for the computation and takes the curve in all the same; and once the braids are
// rebuilt, the curve's new core node, found after the wind node among its readers, is the one used.
TEST_F(WindRebind, ACurveThatLostOrRebuiltItsCoreNodeIsReboundTheSame) {
    ASSERT_NO_FATAL_FAILURE(makeWindDrivenBraid());
    ASSERT_NO_FATAL_FAILURE(rebind("deformerA"));
    const std::vector<float> ref = RefGuideCVs("deformerAShape");
    ASSERT_EQ(ref.size(), 3u * 8u);
    EXPECT_LT(MaxDistance(ref, Guides()), 0.01);

    ASSERT_TRUE(mel("delete deformerA; delete braidShape"));
    const MObject curve = mayasim::findNode("c0Shape");
    ASSERT_TRUE(Plug(curve, "WindMotionParams").isConnected());
    std::vector<std::string> nodes = mayasim::nodeNames();
    ASSERT_NO_FATAL_FAILURE(rebind("deformerB"));
    EXPECT_LT(MaxDistance(RefGuideCVs("deformerBShape"), ref), 1e-5) << "bound without a core node";
    nodes.push_back("deformerB");
    nodes.push_back("deformerBShape");
    for (const std::string& name : mayasim::nodeNames())
        EXPECT_TRUE(braidmayatest::Has(nodes, name)) << name << " was left behind";
    EXPECT_TRUE(Plug(curve, "WindMotionParams").isConnected()) << "the curve keeps its wind";

    ASSERT_TRUE(mel("delete deformerB; ymMavoReconstructBraids -lt"));
    MPlugArray readers;
    Plug(curve, "worldSpace").elementByLogicalIndex(0).connectedTo(readers, false, true);
    ASSERT_EQ(readers.length(), 2u);
    ASSERT_EQ(MFnDependencyNode(readers[0].node()).typeName(), MString("ymBraidWindMotion"));
    const MObject rebuilt = readers[1].node();
    ASSERT_EQ(MFnDependencyNode(rebuilt).typeName(), MString("ymBraidCore"));
    nodes = mayasim::nodeNames();
    ASSERT_NO_FATAL_FAILURE(rebind("deformerC"));
    EXPECT_LT(MaxDistance(RefGuideCVs("deformerCShape"), ref), 1e-5) << "bound on the rebuilt core node";
    EXPECT_EQ(mayasim::nodeNames().size(), nodes.size() + 2);
    EXPECT_TRUE(
        Plug(rebuilt, "DeformerParams").elementByLogicalIndex(readers[1].logicalIndex()).isConnected());
    // The rebuilt braid's fly-aways follow the guides, not the wind.
    const std::vector<float> bound = Fibers(rebuilt);
    ASSERT_FALSE(bound.empty());
    ASSERT_TRUE(mel("setAttr windShape.inWindDirection 1 0 0; setAttr windShape.inWindMotionTime 3"));
    EXPECT_EQ(MaxDistance(Fibers(rebuilt), bound), 0.0);
    // g1 rises by 0.3, and the fly-aways it binds rise with it (by 0.3 to within rounding).
    ASSERT_TRUE(mel("setAttr g1.translateY 0.4"));
    EXPECT_GT(MaxDistance(Fibers(rebuilt), bound), 0.29);
}

// The wind node is the only other reader a curve may have: a wind-driven curve without a core node
// whose output also feeds another node cannot be bound. The command then fails with its error and
// leaves the scene as it was (a failed command is not undone by the groomer), so it can be run again
// once the other reader is gone.
TEST_F(WindRebind, ABindingThatCannotBeComputedLeavesTheSceneAsItWas) {
    ASSERT_NO_FATAL_FAILURE(makeWindDrivenBraid());
    ASSERT_TRUE(mel("delete braidShape"));
    const MObject curve = mayasim::findNode("c0Shape");
    const MObject reader = makeCurve("reader");
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(Plug(curve, "worldSpace").elementByLogicalIndex(0), Plug(reader, "create")));
    ASSERT_TRUE(mod.doIt());
    ASSERT_TRUE(
        mel("createNode transform -n deformerA; createNode ymBraidDeformer -n deformerAShape -p deformerA"));
    mayasim::flushUndo();
    const braidmayatest::SceneState before = braidmayatest::Capture(true);
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoConnectBraidDeformer -rebind deformerAShape c0 g0 g1"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Could not bind the guides of braid deformer node "
                                                 "'deformerAShape' to curve '|c0|c0Shape'."});
    const braidmayatest::SceneState after = braidmayatest::Capture(true);
    EXPECT_TRUE(after == before) << braidmayatest::Differences(before, after);
    EXPECT_FALSE(Plug(curve, "DeformerParams").isConnected());

    ASSERT_TRUE(mod.undoIt());
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoConnectBraidDeformer -rebind deformerAShape c0 g0 g1"))
        << ::testing::PrintToString(errors());
    EXPECT_EQ(RefGuideCVs("deformerAShape").size(), 3u * 8u);
}

}  // namespace
