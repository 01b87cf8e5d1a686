// Which scene nodes take part in rendering: template and intermediate state, visibility and the render
// pipeline's attributes.
#include <gtest/gtest.h>

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "YmMavoHelpers.h"

#include <string>

namespace {

using namespace YmMavoHelpers;

class RenderVisibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        MPointArray p;
        for (const MPoint& q : {MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(0, 0, 1)}) p.append(q);
        MIntArray counts, connects;
        counts.append(3);
        for (int k : {0, 2, 1}) connects.append(k);
        MFnMesh fn;
        MObject transform = fn.create(3, 1, p, counts, connects, MObject::kNullObj);
        MFnDependencyNode(transform).setName("tri");
        MFnDependencyNode(MFnDagNode(transform).child(0)).setName("triShape");
        ASSERT_TRUE(mayasim::executeMel("createNode transform -n grp; parent tri grp;", false));
    }
    static MDagPath path(const char* name) {
        MSelectionList list;
        list.add(name);
        MDagPath p;
        list.getDagPath(0, p);
        return p;
    }
    mayasim::Session m_session;
};

TEST_F(RenderVisibilityTest, TemplatesAndOverridesUpThePath) {
    const MDagPath shape = path("triShape");
    ASSERT_TRUE(shape.isValid());
    EXPECT_TRUE(shouldRibGen(shape, true, false));
    EXPECT_TRUE(shouldRibGenPath(shape, true, false));

    ASSERT_TRUE(mayasim::executeMel("setAttr grp.template 1", false));
    EXPECT_TRUE(shouldRibGen(shape, true, false)) << "the shape itself is not templated";
    EXPECT_FALSE(shouldRibGenPath(shape, true, false));
    EXPECT_TRUE(shouldRibGenPath(shape, false, false)) << "templates count only when asked";
    ASSERT_TRUE(mayasim::executeMel("setAttr grp.template 0", false));

    struct Case {
        int displayType;
        bool passes;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{0, true}}) {
        ASSERT_TRUE(mayasim::executeMel("setAttr tri.overrideEnabled 1; setAttr tri.overrideDisplayType " +
                                            std::to_string(c.displayType),
                                        false));
        EXPECT_EQ(shouldRibGenPath(shape, true, false), c.passes) << c.displayType;
    }
    ASSERT_TRUE(mayasim::executeMel("setAttr tri.overrideEnabled 0; setAttr triShape.intermediateObject 1", false));
    EXPECT_FALSE(shouldRibGen(shape, false, false)) << "intermediate objects never render";
    EXPECT_TRUE(shouldRibGenPath(MDagPath(), true, false)) << "the world ends the walk";
}

TEST_F(RenderVisibilityTest, GeometryVisibilityAndLockedPlugs) {
    const MDagPath shape = path("triShape");
    EXPECT_TRUE(isGeometry(shape));
    ASSERT_TRUE(mayasim::executeMel("setAttr triShape.primaryVisibility 0; setAttr triShape.castsShadows 0", false));
    EXPECT_TRUE(isGeometry(shape)) << "both off but free to change";
    ASSERT_TRUE(mayasim::executeMel("setAttr -l true triShape.primaryVisibility", false));
    EXPECT_TRUE(isGeometry(shape)) << "shadows can still be switched on";
    ASSERT_TRUE(mayasim::executeMel("setAttr -l true triShape.castsShadows", false));
    EXPECT_FALSE(isGeometry(shape));
    EXPECT_FALSE(isGeometry(path("grp"))) << "a transform is no geometry";
}

TEST_F(RenderVisibilityTest, CurvesLocatorsAndLights) {
    ASSERT_TRUE(mayasim::executeMel("curve -d 1 -p 0 0 0 -p 1 0 0 -n wire", false));
    const std::string mark = MFnDependencyNode(mayasim::createNode("locator")).name().asChar();
    const std::string rib = MFnDependencyNode(mayasim::createNode("locator")).name().asChar();
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln ribBox -dt \"string\" " + rib, false));
    const MDagPath markShape = path(mark.c_str()), ribShape = path(rib.c_str());
    ASSERT_TRUE(markShape.hasFn(MFn::kLocator));
    MDagPath curveShape = path("wire");
    ASSERT_TRUE(curveShape.extendToShape());
    EXPECT_FALSE(isGeometry(curveShape)) << "no ribRenderable attribute";
    const std::string curveName = MFnDependencyNode(curveShape.node()).name().asChar();
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln ribRenderable -at bool " + curveName + "; setAttr " + curveName +
                                        ".ribRenderable 1",
                                    false));
    EXPECT_TRUE(isGeometry(curveShape));
    EXPECT_FALSE(isGeometry(markShape));
    EXPECT_TRUE(isGeometry(ribShape));

    EXPECT_FALSE(isLight(markShape));
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln ribShaderLgt -at message " + mark, false));
    EXPECT_FALSE(isLight(markShape)) << "present but not connected";
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln shader -at message " + rib + "; connectAttr " + rib + ".shader " +
                                        mark + ".ribShaderLgt",
                                    false));
    EXPECT_TRUE(isLight(markShape));
}

// A shape of a plug-in that carries RIB text renders as the locators do; without any render
// attribute it stays out.
class PluginShapeStandIn : public MPxNode {
public:
    static void* creator() { return new PluginShapeStandIn; }
    static MStatus initialize() { return MStatus::kSuccess; }
};

TEST_F(RenderVisibilityTest, PluginShapesCarryingRibRender) {
    const MTypeId id(0x7F123);
    ASSERT_TRUE(mayasim::registerNode("pluginShapeStandIn", id, PluginShapeStandIn::creator,
                                      PluginShapeStandIn::initialize, MPxNode::kSurfaceShape));
    const std::string plain = MFnDependencyNode(mayasim::createNode("pluginShapeStandIn")).name().asChar();
    const std::string rib = MFnDependencyNode(mayasim::createNode("pluginShapeStandIn")).name().asChar();
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln ribGenDSO -dt \"string\" " + rib, false));
    const MDagPath plainShape = path(plain.c_str()), ribShape = path(rib.c_str());
    ASSERT_TRUE(ribShape.hasFn(MFn::kPluginShape));
    ASSERT_FALSE(ribShape.hasFn(MFn::kLocator));
    EXPECT_TRUE(isGeometry(ribShape));
    EXPECT_FALSE(isGeometry(plainShape));
}

}  // namespace
