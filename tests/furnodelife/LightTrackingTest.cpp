// Fur nodes keep the scene's lights tracked for the viewport while at least one of them exists.
#include <gtest/gtest.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MObject.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "FurNodeStandInData.h"
#include "YmMavoLightManager.h"

namespace {

bool hasLightData(const MObject& light) {
    return MFnDependencyNode(light).hasAttribute(YmMavoLightManager::lightDataAttributeName);
}

TEST(FurNodeLightTracking, LightsStayTrackedUntilTheLastFurNodeIsGone) {
    mayasim::Session session;
    ASSERT_TRUE(mayasim::registerData(YmMavoLightData::typeName, YmMavoLightData::id, YmMavoLightData::creator));
    ASSERT_TRUE(furnodetest::registerFurNodeType());
    const int before = YmMavoLightManager::instance().enableCount();
    ASSERT_EQ(before, 0);

    MStatus status;
    const MObject sun = mayasim::createNode("directionalLight", "sunShape", &status);
    ASSERT_TRUE(status);
    EXPECT_FALSE(hasLightData(sun));

    ASSERT_TRUE(mayasim::executeMel("createNode ymMavoFurNode -n furA; createNode ymMavoFurNode -n furB;"));
    EXPECT_EQ(YmMavoLightManager::instance().enableCount(), 2);
    EXPECT_TRUE(hasLightData(sun));
    EXPECT_NE(YmMavoLightManager::instance().rig(), nullptr);

    // A deleted node lives on in the undo queue; it lets go of the lights when it is destroyed.
    ASSERT_TRUE(mayasim::executeMel("delete furA;"));
    mayasim::flushUndo();
    EXPECT_EQ(YmMavoLightManager::instance().enableCount(), 1);
    EXPECT_TRUE(hasLightData(sun));

    ASSERT_TRUE(mayasim::executeMel("delete furB;"));
    mayasim::flushUndo();
    EXPECT_EQ(YmMavoLightManager::instance().enableCount(), 0);
    EXPECT_FALSE(hasLightData(sun));
}

}  // namespace
