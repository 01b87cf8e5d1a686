// The coil node on curves connected as the coil command connects them: free indices and refusals, the
// curves' coil settings and their migration from older layouts, output curves, what a change re-solves,
// and the export of the coils' physical quantities with its undo.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <cmath>
#include <string>
#include <vector>

#include "CoilCurves.h"
#include "YCoilCurve.h"
#include "mavotest/MessageCapture.h"

namespace {

using coiltest::plugOf;

class CoilNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(coiltest::registerCoilNode());
        MStatus status;
        coilObj = mayasim::createNode(YmMavoCoilNode::typeName, "coilShape", &status);
        ASSERT_TRUE(status);
        node = YmMavoCoilNode::coilNode(coilObj);
        ASSERT_NE(node, nullptr);
    }

    // Three curves side by side along +x, connected at the indices the coil command gives them.
    void connectThree() {
        unsigned index = ~0u;
        for (int k = 0; k < 3; ++k) {
            curves.push_back(coiltest::makeCubic(MPoint(0, 0, 3.0 * k), MPoint(10, 0, 3.0 * k)));
            index = props().getNextFreePlugIdx(coilObj, index);
            ASSERT_EQ(index, unsigned(k));
            ASSERT_TRUE(coiltest::connect(curves.back(), coilObj, index));
        }
    }

    // An output curve shape fed by outCurves[index].
    MObject feedOutput(unsigned index) {
        const MObject shape = coiltest::makeCubic(MPoint(0, 0, 0), MPoint(1, 0, 0));
        MDGModifier mod;
        EXPECT_TRUE(
            mod.connect(plugOf(coilObj, "outCurves").elementByLogicalIndex(index), plugOf(shape, "create")));
        EXPECT_TRUE(mod.doIt());
        return shape;
    }

    static const CoilPropsAttr& props() { return YmMavoCoilNode::GetCoilPropsAttr(); }

    MObject coilObj;
    YmMavoCoilNode* node = nullptr;
    std::vector<MObject> curves;
    mayasim::Session session;
};

TEST_F(CoilNodeTest, ANodeWithoutInputsEvaluatesToNothing) {
    MStatus status;
    EXPECT_FALSE(plugOf(coilObj, "update").asBool(&status));
    EXPECT_TRUE(status);
    EXPECT_EQ(node->cacheSlots(), 0u);
    EXPECT_FALSE(node->isBounded());
}

TEST_F(CoilNodeTest, AFreshCurveGetsTheDefaultsAndItsThreeConnections) {
    connectThree();
    const MFnDependencyNode curve(curves[0]);
    const MPlug settings = curve.findPlug("CoilProperties", true);
    ASSERT_EQ(settings.numChildren(), 12u);
    const double doubles[] = {1.0, 1.0, 0.065, 8.0, 4.0, 0.0, 0.0, 0.0, 0.0};
    for (unsigned k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(settings.child(k).asDouble(), doubles[k]) << k;
    EXPECT_EQ(settings.child(9).asInt(), 0);
    EXPECT_EQ(settings.child(10).asInt(), 32);
    EXPECT_DOUBLE_EQ(settings.child(11).asDouble(), 1.0);
    EXPECT_TRUE(curve.hasAttribute("CoilScalingSamples"));
    for (const char* name : {"inCurve", "CoilScalingSamples", "CoilProperties"})
        EXPECT_TRUE(plugOf(coilObj, name).elementByLogicalIndex(2).isDestination()) << name;

    // Each output is a degree-3 curve around its input, through finite CVs.
    for (unsigned i = 0; i < 3; ++i) {
        MObject data;
        ASSERT_TRUE(plugOf(coilObj, "outCurves").elementByLogicalIndex(i).getValue(data));
        MFnNurbsCurve out(data);
        ASSERT_GE(out.numCVs(), 4) << i;
        EXPECT_EQ(out.degree(), 3);
        MPointArray cvs;
        out.getCVs(cvs);
        for (unsigned c = 0; c < cvs.length(); ++c) {
            ASSERT_TRUE(std::isfinite(cvs[c].x) && std::isfinite(cvs[c].y) && std::isfinite(cvs[c].z));
            // Within a few radii of the straight input.
            EXPECT_LT(std::hypot(cvs[c].y, cvs[c].z - 3.0 * i), 4.0);
        }
        const YCoilCurve* coil = node->cachedCoil(i);
        ASSERT_NE(coil, nullptr);
        EXPECT_EQ(coil->centerline.size(), 32u);
        EXPECT_EQ(std::size_t(out.numCVs()), coil->coilVertices.size());
    }
}

TEST_F(CoilNodeTest, FreeIndicesSkipConnectedOnesAndACurveAlreadyFeedingAPlugIsRefused) {
    const MObject a = coiltest::makeCubic(MPoint(0, 0, 0), MPoint(5, 0, 0));
    const MObject b = coiltest::makeCubic(MPoint(0, 1, 0), MPoint(5, 1, 0));
    ASSERT_TRUE(coiltest::connect(a, coilObj, 0));
    ASSERT_TRUE(coiltest::connect(b, coilObj, 2));
    EXPECT_EQ(props().getNextFreePlugIdx(coilObj, ~0u), 1u);
    EXPECT_EQ(props().getNextFreePlugIdx(coilObj, 1), 3u);

    // A curve already feeding this node, or a plug of another node, is refused without a change.
    EXPECT_FALSE(coiltest::connect(a, coilObj, 1));
    const MObject c = coiltest::makeCubic(MPoint(0, 2, 0), MPoint(5, 2, 0));
    const MObject other = mayasim::createNode(YmMavoCoilNode::typeName, "otherCoil");
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(plugOf(c, "worldSpace").elementByLogicalIndex(0),
                            plugOf(other, "inCurve").elementByLogicalIndex(0)));
    ASSERT_TRUE(mod.doIt());
    EXPECT_FALSE(coiltest::connect(c, coilObj, 1));
    EXPECT_FALSE(MFnDependencyNode(c).hasAttribute("CoilProperties"));
    EXPECT_FALSE(plugOf(coilObj, "inCurve").elementByLogicalIndex(1).isConnected());

    // Inputs at 0 and 2 give at least three slots, 1 empty.
    coiltest::evaluate(coilObj);
    EXPECT_GE(node->cacheSlots(), 3u);
    EXPECT_NE(node->cachedCoil(0), nullptr);
    EXPECT_EQ(node->cachedCoil(1), nullptr);
    EXPECT_NE(node->cachedCoil(2), nullptr);
}

// A scene's index far beyond any real number of curves would make billions of cache slots: that input
// is left out with a warning, the others are coiled.
TEST_F(CoilNodeTest, AnInputAtAHugeIndexIsLeftOut) {
    const MObject a = coiltest::makeCubic(MPoint(0, 0, 0), MPoint(5, 0, 0));
    const MObject b = coiltest::makeCubic(MPoint(0, 1, 0), MPoint(5, 1, 0));
    mavotest::MessageCapture messages;
    ASSERT_TRUE(coiltest::connect(a, coilObj, 0));
    ASSERT_TRUE(coiltest::connect(b, coilObj, 100000u));
    coiltest::evaluate(coilObj);
    EXPECT_EQ(node->cacheSlots(), 1u);
    EXPECT_NE(node->cachedCoil(0), nullptr);
    EXPECT_NE(messages.warnings().find("Inputs at indices from 65536 on are left out"), std::string::npos);
}

TEST_F(CoilNodeTest, AChangeReSolvesOnlyTheCurvesItConcerns) {
    connectThree();
    coiltest::evaluate(coilObj);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(node->solveCount(i), 1u) << i;
    coiltest::evaluate(coilObj);
    EXPECT_EQ(node->totalSolves(), 3u);

    const std::vector<Yvec3<double>> before = node->cachedCoil(1)->coilVertices;
    ASSERT_TRUE(MFnDependencyNode(curves[1]).findPlug("NaturalRadius", true).setValue(0.5));
    coiltest::evaluate(coilObj);
    EXPECT_EQ(node->solveCount(0), 1u);
    EXPECT_EQ(node->solveCount(1), 2u);
    EXPECT_EQ(node->solveCount(2), 1u);
    EXPECT_NE(node->cachedCoil(1)->coilVertices, before);

    // Moving a curve re-reads and re-solves that curve alone.
    ASSERT_TRUE(
        MFnTransform(MFnDagNode(curves[2]).parent(0)).setTranslation(MVector(0, 2, 0), MSpace::kTransform));
    coiltest::evaluate(coilObj);
    EXPECT_EQ(node->solveCount(2), 2u);
    EXPECT_NEAR(node->cachedCoil(2)->centerline[0].y, 2.0, 1e-9);
    EXPECT_EQ(node->totalSolves(), 5u);

    // A display switch costs no solve; the iteration limit and the relaxation re-solve every curve.
    ASSERT_TRUE(plugOf(coilObj, "displayCoilCurves").setValue(false));
    coiltest::evaluate(coilObj);
    EXPECT_EQ(node->totalSolves(), 5u);
    ASSERT_TRUE(plugOf(coilObj, "maxNumIterations").setValue(20));
    coiltest::evaluate(coilObj);
    EXPECT_EQ(node->totalSolves(), 8u);

    // Disconnecting index 2 empties its slot; 0 and 1 are not solved again.
    MDGModifier mod;
    ASSERT_TRUE(props().disconnectCurve(curves[2], coilObj, 2, mod));
    ASSERT_TRUE(mod.doIt());
    coiltest::evaluate(coilObj);
    EXPECT_EQ(node->cachedCoil(2), nullptr);
    EXPECT_EQ(node->totalSolves(), 8u);
}

// The output array pulled whole before any element (a getAttr of the array, a count of its elements, a
// connection of the whole array), fresh and after an edit of one curve's radius: each element read after it,
// and the curve shape it feeds, hold what the element's own pull gives (the coil solved now), not no curve
// or the coil before the edit.
TEST_F(CoilNodeTest, TheOutputArrayPulledWholeHoldsEachCoilAsItsElementsOwnPull) {
    connectThree();
    const MObject shape = feedOutput(1);
    const auto cvsOf = [](const MObject& data) {
        MPointArray cvs;
        if (!data.isNull()) MFnNurbsCurve(data).getCVs(cvs);
        return std::vector<MPoint>(&cvs[0], &cvs[0] + cvs.length());
    };
    for (const double radius : {1.0, 0.5}) {
        SCOPED_TRACE(radius);
        if (radius != 1.0) {
            ASSERT_TRUE(MFnDependencyNode(curves[1]).findPlug("NaturalRadius", true).setValue(radius));
        }
        plugOf(coilObj, "outCurves").evaluateNumElements();
        for (unsigned i = 0; i < 3; ++i) {
            MObject data;
            ASSERT_TRUE(plugOf(coilObj, "outCurves").elementByLogicalIndex(i).getValue(data));
            const std::vector<MPoint> pulled = cvsOf(data);
            ASSERT_GE(pulled.size(), 4u) << i;
            ASSERT_NE(node->cachedCoil(i), nullptr);
            EXPECT_EQ(pulled.size(), node->cachedCoil(i)->coilVertices.size()) << i;
            for (std::size_t c = 0; c < pulled.size() && c < node->cachedCoil(i)->coilVertices.size(); ++c) {
                const Yvec3<double>& v = node->cachedCoil(i)->coilVertices[c];
                EXPECT_EQ(pulled[c], MPoint(v.x, v.y, v.z)) << i << " " << c;
            }
        }
        MObject fed;
        ASSERT_TRUE(plugOf(shape, "worldSpace").elementByLogicalIndex(0).getValue(fed));
        EXPECT_EQ(cvsOf(fed).size(), node->cachedCoil(1)->coilVertices.size())
            << "the shape the element feeds";
    }
}

TEST_F(CoilNodeTest, RelaxationKeepsTheRootAndTurningItOffRestoresTheCoil) {
    connectThree();
    coiltest::evaluate(coilObj);
    const std::vector<Yvec3<double>> plain = node->cachedCoil(0)->coilVertices;
    ASSERT_TRUE(plugOf(coilObj, "relaxCenterLine").setValue(true));
    coiltest::evaluate(coilObj);
    const std::vector<Yvec3<double>>& relaxed = node->cachedCoil(0)->coilVertices;
    ASSERT_EQ(relaxed.size(), plain.size());
    EXPECT_LT((relaxed[0] - plain[0]).length(), 1e-6);
    for (const auto& p : relaxed) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    ASSERT_TRUE(plugOf(coilObj, "relaxCenterLine").setValue(false));
    coiltest::evaluate(coilObj);
    EXPECT_EQ(node->cachedCoil(0)->coilVertices, plain);
}

TEST_F(CoilNodeTest, RefusedAndTinyCoilsGiveCurveDataWithoutACurve) {
    connectThree();
    const MPlug settings0 = MFnDependencyNode(curves[0]).findPlug("CoilProperties", true);
    const MPlug settings1 = MFnDependencyNode(curves[1]).findPlug("CoilProperties", true);
    ASSERT_TRUE(settings0.child(11).setValue(0.0));  // OutputCVDensity 0: two vertices
    ASSERT_TRUE(settings1.child(0).setValue(0.0));   // no natural radius
    ASSERT_TRUE(settings1.child(1).setValue(0.0));   // nor pitch
    for (unsigned i : {0u, 1u}) {
        MObject data;
        ASSERT_TRUE(plugOf(coilObj, "outCurves").elementByLogicalIndex(i).getValue(data));
        MPointArray cvs;
        MFnNurbsCurve out(data);
        out.getCVs(cvs);
        for (unsigned c = 0; c < cvs.length(); ++c)
            ASSERT_TRUE(std::isfinite(cvs[c].x) && std::isfinite(cvs[c].y) && std::isfinite(cvs[c].z)) << i;
    }
    EXPECT_EQ(node->cachedCoil(0)->coilVertices.size(), 2u);
    MObject data;
    ASSERT_TRUE(plugOf(coilObj, "outCurves").elementByLogicalIndex(0).getValue(data));
    MStatus status;
    MFnNurbsCurve none(data, &status);
    EXPECT_EQ(none.numCVs(), 0);
}

// A pitch of 0 set on a curve's settings: the coil is refused with the reason and the curve gets no vertices,
// where it wound some 97,700; a small pitch of either hand still coils.
TEST_F(CoilNodeTest, APitchOfZeroIsRefusedWithItsReason) {
    connectThree();
    const MPlug settings = MFnDependencyNode(curves[0]).findPlug("CoilProperties", true);
    mavotest::MessageCapture capture;
    ASSERT_TRUE(settings.child(1).setValue(0.0));
    coiltest::evaluate(coilObj);
    EXPECT_TRUE(node->cachedCoil(0)->coilVertices.empty());
    EXPECT_NE(capture.warnings().find("YmMavoCoilNode::compute() - The coil of input 0 gets no curve: NaturalPitch "
                                      "0.000000 is no advance per turn"),
              std::string::npos)
        << capture.warnings();
    for (double pitch : {0.05, -0.05}) {
        ASSERT_TRUE(settings.child(1).setValue(pitch));
        coiltest::evaluate(coilObj);
        EXPECT_GT(node->cachedCoil(0)->coilVertices.size(), 2u) << pitch;
    }
}

TEST_F(CoilNodeTest, ScalingSamplesReadWholeTriplesOnly) {
    connectThree();
    MPlug samples = MFnDependencyNode(curves[0]).findPlug("CoilScalingSamples", true);
    MFnDoubleArrayData fn;
    const double values[] = {0.8, 1.5, 1.0, 0.2, 0.5, 2.0, 9.0};
    ASSERT_TRUE(samples.setValue(fn.create(MDoubleArray(values, 7))));
    coiltest::evaluate(coilObj);
    const YCoilCurve* coil = node->cachedCoil(0);
    ASSERT_NE(coil, nullptr);
    ASSERT_EQ(coil->scalingSamples.params.size(), 2u);
    // In parameter order.
    EXPECT_DOUBLE_EQ(coil->scalingSamples.params[0], 0.2);
    EXPECT_DOUBLE_EQ(coil->scalingSamples.scales[1].radiusScale, 1.5);
    EXPECT_EQ(node->solveCount(0), 1u);
    EXPECT_EQ(node->solveCount(1), 1u);
}

// A curve saved with an older layout of its coil settings: fewer children, one of another type, one no
// longer used.
TEST_F(CoilNodeTest, AnOlderSettingsLayoutKeepsTheValuesOfNamesThatSurvive) {
    const MObject curve = coiltest::makeCubic(MPoint(0, 0, 0), MPoint(10, 0, 0));
    MFnNumericAttribute n;
    const MObject radius = n.create("NaturalRadius", "", MFnNumericData::kDouble, 0.25);
    const MObject seed = n.create("Seed", "", MFnNumericData::kDouble, 7.9);
    const MObject samples = n.create("NumSamples", "", MFnNumericData::kFloat, 20.6);
    const MObject gone = n.create("Curliness", "", MFnNumericData::kDouble, 3.5);
    MFnCompoundAttribute c;
    const MObject old = c.create("CoilProperties", "");
    for (const MObject& child : {radius, seed, samples, gone}) c.addChild(child);
    MFnDependencyNode fn(curve);
    ASSERT_TRUE(fn.addAttribute(old));

    ASSERT_TRUE(coiltest::connect(curve, coilObj, 0));
    const MPlug settings = fn.findPlug("CoilProperties", true);
    ASSERT_EQ(settings.numChildren(), 12u);
    EXPECT_DOUBLE_EQ(settings.child(0).asDouble(), 0.25);
    EXPECT_DOUBLE_EQ(settings.child(1).asDouble(), 1.0);  // default
    EXPECT_EQ(settings.child(9).asInt(), 7);
    EXPECT_EQ(settings.child(10).asInt(), 20);
    ASSERT_TRUE(fn.hasAttribute("Curliness"));
    EXPECT_DOUBLE_EQ(fn.findPlug("Curliness", true).asDouble(), 3.5);
    EXPECT_TRUE(plugOf(coilObj, "CoilProperties").elementByLogicalIndex(0).isDestination());
    coiltest::evaluate(coilObj);
    ASSERT_NE(node->cachedCoil(0), nullptr);
    EXPECT_DOUBLE_EQ(node->cachedCoil(0)->properties.NaturalRadius, 0.25);
    EXPECT_EQ(node->cachedCoil(0)->properties.NumSamples, 20u);
}

TEST_F(CoilNodeTest, DirtyPlugsMapToTheirCurveAndKind) {
    connectThree();
    unsigned index = 99, kind = 99;
    EXPECT_FALSE(props().checkDirtyPlug(index, kind, plugOf(coilObj, "inCurve")));
    EXPECT_EQ(kind, 99u);
    EXPECT_TRUE(props().checkDirtyPlug(index, kind, plugOf(coilObj, "inCurve").elementByLogicalIndex(2)));
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(kind, 1u);
    const MPlug element = plugOf(coilObj, "CoilProperties").elementByLogicalIndex(1);
    EXPECT_TRUE(props().checkDirtyPlug(index, kind, element.child(3)));
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(kind, 2u);
    EXPECT_TRUE(
        props().checkDirtyPlug(index, kind, plugOf(coilObj, "CoilScalingSamples").elementByLogicalIndex(0)));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(kind, 4u);
}

const char* const kExported[] = {"rootFrame_t",   "rootFrame_m1",     "rootFrame_m2",
                                 "linearDensity", "bendingStiffness", "twistingStiffness",
                                 "materialAngle", "naturalCurvature", "naturalTwisting"};

TEST_F(CoilNodeTest, TheExportWritesNineAttributesThatOneUndoRemoves) {
    connectThree();
    const MObject a = feedOutput(0);
    const MObject b = feedOutput(1);
    // A second shape on the same element gets the same attributes.
    const MObject a2 = coiltest::makeCubic(MPoint(0, 0, 0), MPoint(1, 0, 0));
    {
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(plugOf(coilObj, "outCurves").elementByLogicalIndex(0), plugOf(a2, "create")));
        ASSERT_TRUE(mod.doIt());
    }
    MDGModifier mod;
    ASSERT_TRUE(node->dumpAllCoilAttributes(&mod));
    const YCoilCurve& coil = *node->cachedCoil(0);
    for (const MObject& target : {a, a2, b}) {
        MFnDependencyNode fn(target);
        for (const char* name : kExported) EXPECT_TRUE(fn.hasAttribute(name)) << name;
    }
    MFnDependencyNode fa(a);
    EXPECT_DOUBLE_EQ(fa.findPlug("linearDensity", true).asDouble(), 6.5);
    EXPECT_DOUBLE_EQ(fa.findPlug("bendingStiffness", true).asDouble(), 8e-5);
    EXPECT_DOUBLE_EQ(fa.findPlug("twistingStiffness", true).asDouble(), 4e-5);
    const double p = 1.0 / 6.283185307179586;
    EXPECT_NEAR(fa.findPlug("naturalCurvature", true).asDouble(), 1.0 / (1.0 + p * p), 1e-12);
    EXPECT_NEAR(fa.findPlug("naturalTwisting", true).asDouble(), p / (1.0 + p * p), 1e-12);
    const MPlug t = fa.findPlug("rootFrame_t", true);
    ASSERT_EQ(t.numChildren(), 3u);
    // Set by MEL from the numbers' text, six significant digits.
    EXPECT_NEAR(t.child(0).asDouble(), coil.rootFrame[0].x, 1e-5);
    EXPECT_NEAR(t.child(2).asDouble(), coil.rootFrame[0].z, 1e-5);
    MObject angles;
    ASSERT_TRUE(fa.findPlug("materialAngle", true).getValue(angles));
    EXPECT_EQ(MFnDoubleArrayData(angles).length(), coil.materialAngles.size());

    ASSERT_TRUE(mod.undoIt());
    for (const MObject& target : {a, a2, b}) {
        MFnDependencyNode fn(target);
        for (const char* name : kExported) EXPECT_FALSE(fn.hasAttribute(name)) << name;
    }
    ASSERT_TRUE(mod.doIt());
    EXPECT_TRUE(MFnDependencyNode(b).hasAttribute("naturalTwisting"));
}

TEST_F(CoilNodeTest, UserSamplesSwitchCurvatureToPerVertexArraysAndBack) {
    connectThree();
    const MObject a = feedOutput(0);
    ASSERT_TRUE(node->dumpAllCoilAttributes(nullptr));
    // One sample at the default scales: every per-vertex value equals the scalar.
    MPlug samples = MFnDependencyNode(curves[0]).findPlug("CoilScalingSamples", true);
    MFnDoubleArrayData fn;
    const double one[] = {0.5, 1.0, 1.0};
    ASSERT_TRUE(samples.setValue(fn.create(MDoubleArray(one, 3))));
    ASSERT_TRUE(node->dumpAllCoilAttributes(nullptr));
    MFnDependencyNode fa(a);
    MObject data;
    ASSERT_TRUE(fa.findPlug("naturalCurvature", true).getValue(data));
    const MDoubleArray curvature = MFnDoubleArrayData(data).array();
    ASSERT_EQ(curvature.length(), node->cachedCoil(0)->coilVertices.size());
    const double p = 1.0 / 6.283185307179586;
    for (unsigned j = 0; j < curvature.length(); ++j)
        ASSERT_NEAR(curvature[j], 1.0 / (1.0 + p * p), 1e-12) << j;
    // Without samples again: scalars in place of the arrays.
    ASSERT_TRUE(samples.setValue(fn.create(MDoubleArray())));
    ASSERT_TRUE(node->dumpAllCoilAttributes(nullptr));
    MStatus status;
    EXPECT_NEAR(fa.findPlug("naturalTwisting", true).asDouble(&status), p / (1.0 + p * p), 1e-12);
    EXPECT_TRUE(status);
}

// A destination whose own attribute blocks the vector's children: the MEL fails, which is reported and
// ends the export as failed; the modifier's undo takes back what it wrote.
TEST_F(CoilNodeTest, AFailingExportCommandIsReportedAndFailsTheExport) {
    connectThree();
    const MObject a = feedOutput(0);
    MFnNumericAttribute n;
    MFnDependencyNode fa(a);
    ASSERT_TRUE(fa.addAttribute(n.create("rootFrame_tX", "", MFnNumericData::kDouble, 0.0)));
    MDGModifier mod;
    mavotest::MessageCapture messages;
    EXPECT_FALSE(node->dumpAllCoilAttributes(&mod));
    EXPECT_NE(messages.errors().find("YmMavoCoilNode::dumpAllCoilAttributes() - Writing rootFrame_t on"),
              std::string::npos);
    EXPECT_FALSE(fa.hasAttribute("linearDensity"));
    mod.undoIt();
    EXPECT_FALSE(fa.hasAttribute("rootFrame_t"));
    EXPECT_TRUE(fa.hasAttribute("rootFrame_tX"));
}

// A second export replaces the vectors and keeps the scalar attributes, changing only their values.
TEST_F(CoilNodeTest, ASecondExportReusesTheScalarAttributes) {
    connectThree();
    const MObject a = feedOutput(0);
    ASSERT_TRUE(node->dumpAllCoilAttributes(nullptr));
    MFnDependencyNode fa(a);
    const MObject before = fa.attribute("linearDensity");
    ASSERT_TRUE(MFnDependencyNode(curves[0]).findPlug("LinearMassDensity", true).setValue(0.5));
    ASSERT_TRUE(node->dumpAllCoilAttributes(nullptr));
    EXPECT_TRUE(fa.attribute("linearDensity") == before);
    EXPECT_DOUBLE_EQ(fa.findPlug("linearDensity", true).asDouble(), 50.0);
    EXPECT_EQ(fa.findPlug("rootFrame_m2", true).numChildren(), 3u);
}

}  // namespace
