// Drawing overrides of DAG paths: the nearest enabled override from the path's end upwards.
#include <gtest/gtest.h>

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <mayasim/Session.h>

namespace {

void setOverride(const MObject& node, const char* attr, int value) {
    MPlug plug = MFnDependencyNode(node).findPlug(attr, true);
    ASSERT_FALSE(plug.isNull()) << attr;
    ASSERT_TRUE(plug.setInt(value)) << attr;
}

TEST(DrawOverrideInfoTest, NearestEnabledOverrideFromThePathsEndWins) {
    mayasim::Session session;
    const MObject shape = mayasim::createNode("locator");
    const MObject xform = MFnDagNode(shape).parent(0);
    const MObject group = mayasim::createNode("transform");
    MObject child = xform;
    ASSERT_TRUE(MFnDagNode(group).addChild(child));
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(shape, path));
    ASSERT_EQ(path.length(), 3u);

    MDAGDrawOverrideInfo info = path.getDrawOverrideInfo();
    EXPECT_FALSE(info.fOverrideEnabled);
    EXPECT_EQ(info.fDisplayType, MDAGDrawOverrideInfo::kDisplayTypeNormal);
    EXPECT_EQ(info.fLOD, MDAGDrawOverrideInfo::kLODFull);
    EXPECT_TRUE(info.fEnableShading && info.fEnableTexturing && info.fEnableVisible && info.fPlaybackVisible);

    // Values set without enabling count for nothing.
    setOverride(group, "overrideDisplayType", 1);
    setOverride(group, "overrideShading", 0);
    EXPECT_FALSE(path.getDrawOverrideInfo().fOverrideEnabled);

    // The group's override reaches the shape; the attribute's Template (1) is the enum's kDisplayTypeTemplate.
    setOverride(group, "overrideEnabled", 1);
    info = path.getDrawOverrideInfo();
    EXPECT_TRUE(info.fOverrideEnabled);
    EXPECT_EQ(info.fDisplayType, MDAGDrawOverrideInfo::kDisplayTypeTemplate);
    EXPECT_FALSE(info.fEnableShading);
    EXPECT_TRUE(info.fEnableTexturing);

    // A nearer enabled override replaces it whole, with its own defaults.
    setOverride(xform, "overrideEnabled", 1);
    setOverride(xform, "overrideDisplayType", 2);
    setOverride(xform, "overrideLevelOfDetail", 1);
    setOverride(xform, "overridePlayback", 0);
    info = path.getDrawOverrideInfo();
    EXPECT_EQ(info.fDisplayType, MDAGDrawOverrideInfo::kDisplayTypeReference);
    EXPECT_EQ(info.fLOD, MDAGDrawOverrideInfo::kLODBoundingBox);
    EXPECT_TRUE(info.fEnableShading);
    EXPECT_FALSE(info.fPlaybackVisible);

    // The group's own path sees only the group.
    MDagPath groupPath;
    ASSERT_TRUE(MDagPath::getAPathTo(group, groupPath));
    EXPECT_EQ(groupPath.getDrawOverrideInfo().fDisplayType, MDAGDrawOverrideInfo::kDisplayTypeTemplate);
}

}  // namespace
