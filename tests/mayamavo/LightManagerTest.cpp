// The light manager mirroring the scene's lights into viewport light records and the active view's rig.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <maya/MDGModifier.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNonExtendedLight.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MVector.h>
#include <mayasim/Session.h>

#include "YGLMavoLight.h"
#include "YmMavoLightManager.h"

#include <cmath>
#include <vector>

namespace {

// The manager is a single shared instance, so its enable count and tracked lights outlive a test.
// The fixture therefore has to bring it back to the disabled state every time.
class LightManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerData(YmMavoLightData::typeName, YmMavoLightData::id, YmMavoLightData::creator));
    }
    // The order matters. Disabling until the count is zero also covers tests that stopped early at
    // a failed assertion, and it lets the manager release its lights while they still exist. The
    // scene is emptied next, and the data type is deregistered last, when no node of the scene is
    // left to hold a value of it.
    void TearDown() override {
        while (manager().enableCount() > 0) manager().disable();
        m_session.resetScene();
        mayasim::deregisterData(YmMavoLightData::id);
    }
    static YmMavoLightManager& manager() { return YmMavoLightManager::instance(); }

    // A light shape under its own transform, placed and turned (degrees, X then Y then Z).
    static MObject makeLight(const char* type, MVector translate, MVector rotateDegrees) {
        MStatus status;
        MObject shape = mayasim::createNode(type, MString(), &status);
        EXPECT_TRUE(status) << type;
        // Placement belongs to the parent transform, not to the light shape, so the shape's first
        // parent is the node to move and turn.
        MFnTransform xform(MFnDagNode(shape).parent(0));
        EXPECT_TRUE(xform.setTranslation(translate, MSpace::kTransform));
        const double k = M_PI / 180.0;
        EXPECT_TRUE(xform.setRotation(MEulerRotation(rotateDegrees.x * k, rotateDegrees.y * k, rotateDegrees.z * k)));
        return shape;
    }
    static bool hasLightData(const MObject& node) {
        return MFnDependencyNode(node).hasAttribute(YmMavoLightManager::lightDataAttributeName);
    }

    mayasim::Session m_session;
};

// Maya's lights shine down their local -z axis; Eigen turns that axis by the same X-Y-Z rotation.
Eigen::Vector3d shiningDirection(MVector rotateDegrees) {
    const double k = M_PI / 180.0;
    // The rightmost factor acts first, so the vector is turned about X, then Y, then Z. With no
    // turn the result is (0, 0, -1); a quarter turn about Y alone gives (-1, 0, 0).
    const Eigen::Matrix3d r = (Eigen::AngleAxisd(rotateDegrees.z * k, Eigen::Vector3d::UnitZ()) *
                               Eigen::AngleAxisd(rotateDegrees.y * k, Eigen::Vector3d::UnitY()) *
                               Eigen::AngleAxisd(rotateDegrees.x * k, Eigen::Vector3d::UnitX()))
                                  .toRotationMatrix();
    return r * Eigen::Vector3d(0.0, 0.0, -1.0);
}

TEST_F(LightManagerTest, DirectionalAndPointLightsFillTheirRecordsAndTheRig) {
    // All three angles differ from zero, so a direction computed in another rotation order would
    // not match the expected one.
    const MVector sunTurn(30.0, -50.0, 10.0);
    const MObject sun = makeLight("directionalLight", MVector(7.0, 8.0, 9.0), sunTurn);
    const MObject bulb = makeLight("pointLight", MVector(1.0, 2.0, -3.0), MVector(45.0, 0.0, 0.0));
    MFnNonExtendedLight(bulb).setUseDepthMapShadows(true);
    MFnNonExtendedLight(bulb).setDepthMapResolution(1024);
    MFnNonExtendedLight(bulb).setDepthMapBias(0.25f);

    manager().enable();
    // Both lights were made before enable(), so enabling has to pick up what is already in the
    // scene.
    EXPECT_EQ(manager().trackedCount(), 2u);
    ASSERT_TRUE(hasLightData(sun));
    ASSERT_TRUE(hasLightData(bulb));
    MFnAttribute attribute(MFnDependencyNode(sun).attribute(YmMavoLightManager::lightDataAttributeName));
    EXPECT_EQ(attribute.shortName(), MString("ymld"));
    EXPECT_TRUE(attribute.isHidden());
    // Not storable means the attribute is not written out when the scene is saved.
    EXPECT_FALSE(attribute.isStorable());

    const YGLMavoLightRig* rig = manager().rig();
    ASSERT_NE(rig, nullptr);
    ASSERT_EQ(rig->count(), 2u);
    EXPECT_EQ(rig->defaultLightSlot(), 0);  // a new view uses the default lighting

    const YGLMavoLight* sunRecord = manager().light(sun);
    const YGLMavoLight* bulbRecord = manager().light(bulb);
    ASSERT_TRUE(sunRecord && bulbRecord);
    EXPECT_NE(sunRecord, bulbRecord);
    EXPECT_EQ(sunRecord->kind, 0);
    EXPECT_EQ(bulbRecord->kind, 1);
    // Each entry pairs a record with its slot number. The test does not fix which of the two
    // lights comes first, just that the slots count up from 0 and that both entries point to known
    // records.
    for (unsigned short i = 0; i < rig->count(); ++i) {
        const auto& pair = rig->light(i);
        EXPECT_EQ(pair.second, i);
        EXPECT_TRUE(pair.first == sunRecord || pair.first == bulbRecord);
    }

    const Eigen::Vector3d expected = shiningDirection(sunTurn);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(sunRecord->direction[c], expected[c], 1e-5) << c;
    // A directional light keeps the position it was created with, a point light the direction.
    EXPECT_FLOAT_EQ(sunRecord->position[0], 0.0f);
    EXPECT_FLOAT_EQ(sunRecord->position[3], 1.0f);
    const float bulbAt[4] = {1.0f, 2.0f, -3.0f, 1.0f};
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(bulbRecord->position[c], bulbAt[c]) << c;
    // The bulb's transform is turned by 45 degrees about X, yet its direction stays zero: the kind
    // of light decides which fields are filled.
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(bulbRecord->direction[c], 0.0f) << c;

    EXPECT_TRUE(bulbRecord->shadow);
    EXPECT_EQ(bulbRecord->shadowMapResolution, 1024);
    EXPECT_FLOAT_EQ(bulbRecord->shadowMapBias, 0.25f);
    EXPECT_FALSE(sunRecord->shadow);
}

TEST_F(LightManagerTest, CountersAdvanceOnlyOnRealChanges) {
    const MObject sun = makeLight("directionalLight", MVector(0.0, 0.0, 0.0), MVector(0.0, 0.0, 0.0));
    manager().enable();
    // The first call brings the record up to date after enabling. The counter is read only after
    // it, so that later steps are measured from a settled value.
    manager().rig();
    const YGLMavoLight* record = manager().light(sun);
    ASSERT_NE(record, nullptr);
    const std::uint64_t settled = record->changeCounter;
    manager().rig();
    EXPECT_EQ(record->changeCounter, settled) << "an unchanged light must not ask for new shadow maps";

    // Moving a directional light changes nothing; turning it does.
    MFnTransform xform(MFnDagNode(sun).parent(0));
    xform.setTranslation(MVector(5.0, 5.0, 5.0), MSpace::kTransform);
    manager().rig();
    EXPECT_EQ(record->changeCounter, settled);
    // A quarter turn about Y swings the shining direction from (0, 0, -1) to (-1, 0, 0), and the
    // counter goes up by exactly one for it.
    xform.setRotation(MEulerRotation(0.0, M_PI / 2.0, 0.0));
    manager().rig();
    EXPECT_EQ(record->changeCounter, settled + 1);
    EXPECT_NEAR(record->direction[0], -1.0f, 1e-6);

    // Shadow settings arrive through the light's dirty-plug messages.
    MFnNonExtendedLight fn(sun);
    // The new bias must reach the record although the counter stays put, so an unmoved counter
    // does not mean that every field is unchanged.
    fn.setDepthMapBias(0.5f);
    manager().rig();
    EXPECT_FLOAT_EQ(record->shadowMapBias, 0.5f);
    EXPECT_EQ(record->changeCounter, settled + 1) << "the bias alone does not rebuild maps";
    fn.setUseDepthMapShadows(true);
    manager().rig();
    EXPECT_TRUE(record->shadow);
    EXPECT_EQ(record->changeCounter, settled + 2);
}

TEST_F(LightManagerTest, TrackingFollowsTheEnableCountAndTheScene) {
    const MObject bulb = makeLight("pointLight", MVector(0.0, 1.0, 0.0), MVector(0.0, 0.0, 0.0));
    const MObject ambient = mayasim::createNode("ambientLight");
    ASSERT_FALSE(ambient.isNull());
    // Before tracking starts, a light in the scene has no record and the lookup returns null.
    EXPECT_EQ(manager().light(bulb), nullptr);

    // Two enables need two disables: tracking starts with the first and ends when the count is
    // back at zero.
    manager().enable();
    manager().enable();
    // Ambient lights are left out: they get no attribute and do not add to the tracked count.
    EXPECT_FALSE(hasLightData(ambient));
    EXPECT_NE(manager().light(bulb), nullptr);

    // Lights made and deleted while tracking are picked up and let go by the scene's messages.
    const MObject spot = makeLight("spotLight", MVector(0.0, 0.0, 4.0), MVector(0.0, 0.0, 0.0));
    const YGLMavoLight* spotRecord = manager().light(spot);
    ASSERT_NE(spotRecord, nullptr);
    EXPECT_EQ(spotRecord->kind, 2);
    EXPECT_EQ(manager().trackedCount(), 2u);
    MDGModifier modifier;
    // deleteNode only queues the deletion; the node goes, and the manager hears of it, when doIt()
    // runs.
    ASSERT_TRUE(modifier.deleteNode(spot));
    ASSERT_TRUE(modifier.doIt());
    EXPECT_EQ(manager().trackedCount(), 1u);

    manager().disable();  // one fur node left: still tracking
    EXPECT_TRUE(hasLightData(bulb));
    manager().disable();
    // The last disable also takes the attribute off the light again, so the scene's nodes are left
    // without it.
    EXPECT_FALSE(hasLightData(bulb));
    EXPECT_EQ(manager().trackedCount(), 0u);
    EXPECT_EQ(manager().light(bulb), nullptr);
    // The count stops at zero. If it fell to -1, the next enable would only bring it to 0 and
    // leave the pairs out of step.
    manager().disable();  // unmatched: nothing happens
    EXPECT_EQ(manager().enableCount(), 0);
}

TEST_F(LightManagerTest, TheRigHoldsTheViewsFirstSixLights) {
    std::vector<MObject> lights;
    // The lights stand at x = 0 to 6, so the x position in a record tells which light fills a
    // slot. Slots 0 to 5 hold the first six in creation order, and the one at x = 6 is left out.
    for (int i = 0; i < 7; ++i) lights.push_back(makeLight("pointLight", MVector(i, 0.0, 0.0), MVector()));
    manager().enable();
    const YGLMavoLightRig* rig = manager().rig();
    ASSERT_EQ(rig->count(), 6u);
    for (unsigned short i = 0; i < 6; ++i) {
        EXPECT_EQ(rig->light(i).second, i);
        EXPECT_FLOAT_EQ(rig->light(i).first->position[0], float(i));
    }
}

TEST_F(LightManagerTest, ABrokenAttributeOfTheSameNameStopsTracking) {
    const MObject bulb = makeLight("pointLight", MVector(), MVector());
    MFnDependencyNode fn(bulb);
    // An integer attribute takes the name the manager uses for its own data, so the name exists
    // but does not hold light data.
    ASSERT_TRUE(fn.addAttribute(MFnNumericAttribute().create("yMavoLightData", "ymld", MFnNumericData::kInt, 0)));
    // Capturing has to begin before enable(), because the message is printed to standard output
    // during that call.
    testing::internal::CaptureStdout();
    manager().enable();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ummm not good, attribute already exists"), std::string::npos);
    EXPECT_EQ(manager().trackedCount(), 0u);
    EXPECT_EQ(manager().light(bulb), nullptr);
}

}  // namespace
