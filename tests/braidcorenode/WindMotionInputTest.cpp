// Wind on braids: the wind parameters' dynamic form on curves, and their path through a braid curve
// into the braid core node's per-braid wind input.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MayaBraidCoreNode.h"
#include "MayaWindMotionUtils.h"
#include "core/BraidSet.h"

namespace {

MObject MakeCurve(double lift) {
    MPointArray points;
    for (unsigned k = 0; k < 6; ++k) points.append(MPoint(k, 0.3 * (k % 2), lift));
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 3.0, 3.0}) knots.append(k);
    MFnNurbsCurve fn;
    fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
    return fn.object();
}

class WindMotionInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode(MayaBraidCoreNode::typeName, MayaBraidCoreNode::id,
                                          MayaBraidCoreNode::creator, MayaBraidCoreNode::initialize,
                                          MPxNode::kLocatorNode));
        core = mayasim::createNode(MayaBraidCoreNode::typeName);
        node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
    }
    MPlug plug(const char* name) { return MFnDependencyNode(core).findPlug(name, true); }
    void pull() { plug("outUpToDate").asBool(); }

    mayasim::Session session;
    MObject core;
    MayaBraidCoreNode* node = nullptr;
};

TEST_F(WindMotionInput, TheCurveFormHasTheDocumentedDefaultsAndLimits) {
    MObject curve = MakeCurve(0);
    ASSERT_TRUE(AddDynamicWindMotionAttributes(curve, nullptr));
    MPlug params = MFnDependencyNode(curve).findPlug("WindMotionParams", true);
    ASSERT_EQ(params.numChildren(), 18u);
    const struct {
        const char* name;
        double value, min, max;
    } rows[] = {{"WindDirX", 1, -1, 1},
                {"WindDirY", 0, -1, 1},
                {"WindDirZ", 0, -1, 1},
                {"WindMotionTime", 0, 0, 0},
                {"WindMotionEnvelope", 1, 0, 1},
                {"WindRandomSeed", 0, 0, 2147483647},
                {"WindBearingRange", 0, 0, 360},
                {"WindPitchRange", 0, 0, 180},
                {"WindSpeedMin", 0, 0, -1},
                {"WindSpeedMax", 10, 0, -1},
                {"WindSpeedDistrBalance", 0, -1, 1},
                {"WindSpeedDistrBias", 0, -1, 1},
                {"WindChangeRate", 0, 0, -1},
                {"WindTurbulenceRatio", 1, 0, -1},
                {"FiberStiffness", 0.9, 0, 1},
                {"FiberSwayingAmplitude", 0, 0, 1},
                {"WindRelativeMotionScale", 1, 0, 2},
                {"WindSelfCollisionAvoidance", 0.75, 0, 1}};
    for (unsigned k = 0; k < 18; ++k) {
        SCOPED_TRACE(rows[k].name);
        MPlug child = params.child(k);
        MFnNumericAttribute fn(child.attribute());
        EXPECT_EQ(std::string(fn.name().asChar()), rows[k].name);
        EXPECT_EQ(std::string(fn.shortName().asChar()), rows[k].name);
        EXPECT_EQ(child.asDouble(), rows[k].value);
        EXPECT_TRUE(fn.isStorable());
        EXPECT_TRUE(fn.isKeyable());
        const bool unlimited = std::string(rows[k].name) == "WindMotionTime";
        EXPECT_EQ(fn.hasMin(), !unlimited);
        EXPECT_EQ(fn.hasMax(), !unlimited && rows[k].max != -1);
        double v = 0;
        if (fn.hasMin()) {
            fn.getMin(v);
            EXPECT_EQ(v, rows[k].min);
        }
        if (fn.hasMax()) {
            fn.getMax(v);
            EXPECT_EQ(v, rows[k].max);
        }
        EXPECT_FALSE(fn.hasSoftMin());
        EXPECT_FALSE(fn.hasSoftMax());
    }
    MPlug velocities;
    ASSERT_FALSE(GetCurveVelocitiesPlug(velocities, curve, nullptr, false));
    ASSERT_TRUE(GetCurveVelocitiesPlug(velocities, curve, nullptr, true));
    EXPECT_TRUE(MFnAttribute(velocities.attribute()).isStorable());
}

TEST_F(WindMotionInput, DirtyPlugsInsideTheInputArrayGiveTheirBraid) {
    MayaWindMotionInputAttr& set = MayaBraidCoreNode::GetAllWindMotionAttributes();
    MPlug element = plug("AllMotionParams").elementByLogicalIndex(3);
    unsigned index = 0;
    EXPECT_TRUE(set.checkDirtyPlug(index, element.child(0).child(0)));
    EXPECT_EQ(index, 3u);
    EXPECT_TRUE(set.checkDirtyPlug(index, plug("AllMotionParams")));
    EXPECT_EQ(index, 0xFFFFFFFFu);
    EXPECT_FALSE(set.checkDirtyPlug(index, plug("ShowFlyAways")));
    unsigned braid = 0;
    EXPECT_EQ(node->getDirtyFlagsFromPlug(braid, element.child(1)), 0x80u);
    EXPECT_EQ(braid, 3u);
}

TEST_F(WindMotionInput, DrivenCurvesBringTheirWindIntoTheirBraid) {
    // The driver stands in for a wind-motion node: it feeds the braid curve's parameters.
    MObject curve = MakeCurve(0), loose = MakeCurve(2), driver = MakeCurve(4);
    ASSERT_TRUE(AddDynamicWindMotionAttributes(curve, nullptr));
    ASSERT_TRUE(AddDynamicWindMotionAttributes(driver, nullptr));
    {
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(MFnDependencyNode(driver).findPlug("WindMotionParams", true),
                                MFnDependencyNode(curve).findPlug("WindMotionParams", true)));
        ASSERT_TRUE(mod.doIt());
    }
    for (unsigned k = 0; k < 2; ++k) {
        MDGModifier mod;
        ASSERT_TRUE(MayaBraidCoreNode::ConnectCurve(k == 0 ? curve : loose, core, k, mod));
        ASSERT_TRUE(mod.doIt());
    }
    MPlug element = plug("AllMotionParams").elementByLogicalIndex(0);
    EXPECT_TRUE(element.child(0).isConnected());
    EXPECT_TRUE(element.child(1).isConnected());
    EXPECT_FALSE(plug("AllMotionParams").elementByLogicalIndex(1).child(0).isConnected())
        << "a curve no wind drives is not wired";

    MPlug velocities;
    ASSERT_TRUE(GetCurveVelocitiesPlug(velocities, curve, nullptr, false));
    MVectorArray v;
    v.append(MVector(1, 2, 3));
    v.append(MVector(4, 5, 6));
    ASSERT_TRUE(velocities.setValue(MFnVectorArrayData().create(v)));
    MFnDependencyNode(driver).findPlug("WindSpeedMax", true).setDouble(5.0);
    MFnDependencyNode(driver).findPlug("WindRandomSeed", true).setInt(77);
    std::vector<std::string> trace;
    node->setUpdateTrace(&trace);
    pull();
    const orvo::trelix::SingleBraidData* braid = node->getAllBraids().getBraid(0);
    ASSERT_NE(braid, nullptr);
    ASSERT_TRUE(braid->windMotion);
    EXPECT_EQ(braid->windMotion->properties.WindSpeedMax, 5.0);
    EXPECT_EQ(braid->windMotion->properties.WindRandomSeed, 77);
    EXPECT_EQ(braid->windMotion->curveVelocities, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(node->getAllBraids().getBraid(1)->windMotion);
    // The first read asks for the wind to be set up.
    EXPECT_EQ(node->getBraidDirtyFlags(0) & 0xD00u, 0xD00u);
    EXPECT_EQ(node->getBraidDirtyFlags(1) & 0x100u, 0u);
    // The baked-debris output runs the setup; a later read does not ask for it again.
    plug("outBakedDebris").elementByLogicalIndex(0).child(0).elementByLogicalIndex(0).asMObject();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "setupWindMotion"), 1);
    EXPECT_EQ(node->getBraidDirtyFlags(0) & 0x100u, 0u);
    MFnDependencyNode(driver).findPlug("WindSpeedMax", true).setDouble(6.0);
    pull();
    EXPECT_EQ(node->getAllBraids().getBraid(0)->windMotion->properties.WindSpeedMax, 6.0);
    EXPECT_EQ(node->getBraidDirtyFlags(0) & 0xD00u, 0xC00u);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "readWindMotion"), 2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "updateAllEmptyBraidStrands"), 1) << "wind rebuilds no strand";

    // Disconnecting the curve takes its wind connections with it.
    MDGModifier mod;
    ASSERT_TRUE(MayaBraidCoreNode::DisconnectCurve(curve, core, 0, mod));
    ASSERT_TRUE(mod.doIt());
    EXPECT_FALSE(plug("AllMotionParams").elementByLogicalIndex(0).child(0).isConnected());
    node->setUpdateTrace(nullptr);
}

}  // namespace
