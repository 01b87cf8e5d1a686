// Built-in attribute lists of the DAG types (the names plug-ins read, the display and render tables,
// the index walks), visibility along paths, and cameras and lights as data holders.
#include <gtest/gtest.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDirectionalLight.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnPointLight.h>
#include <maya/MFnSpotLight.h>
#include <maya/MFnTransform.h>
#include <maya/MHWGeometryUtilities.h>
#include <mayasim/Session.h>

#include <cmath>
#include <string>

#include "DagFixtures.h"

using namespace mayahosttest;

namespace {

class ShapeAttributesTest : public ::testing::Test {
protected:
    MObject shapeOf(const char* type) {
        MObject t = MFnDagNode().create(type, "");
        MDagPath p = pathOf(t);
        p.extendToShape();
        return p.node();
    }
    mayasim::Session session;
};

const char* const kCommon[] = {"v",   "tmp", "uoc", "oc",  "rt",  "rv",  "vf",  "mb",  "vir", "vif", "csh",
                               "vbo", "mvs", "gao", "gal", "sso", "ssa", "msa", "vso", "vss", "vis"};
const char* const kMesh[] = {"ds",  "op",  "smo", "bscx", "bscy", "bscz", "fbda", "dsr", "xsr", "fth",
                             "nat", "uxe", "uie", "uxs",  "uxu",  "uns",  "unp",  "nt",  "mxe", "mne",
                             "mxs", "xuv", "mns", "tsl",  "dv",   "db",   "de",   "dc",  "dt",  "duv",
                             "din", "dnp", "bck", "vbc",  "bw",   "ns",   "ndt",  "dn"};
const char* const kCurve[] = {"dcv", "dep", "dh", "dg"};
const char* const kSurface[] = {"ds",   "op",   "bscx", "bscy", "bscz", "fbda", "dsr",  "xsr", "fth",
                                "nat",  "dvu",  "dvv",  "cpr",  "cps",  "sm",   "smu",  "smv", "ues",
                                "esr",  "uch",  "ucr",  "es",   "uns",  "scvd", "dcv",  "dep", "dh",
                                "dg",   "dor",  "nu",   "mu",   "nv",   "mv",   "ch",   "chr", "mns",
                                "ftwp", "gdsu", "gdsv", "eta",  "nufa", "nvfa", "cvto", "dsf", "ndf"};

}  // namespace

TEST_F(ShapeAttributesTest, DisplayAndRenderTablesAreThereByShortName) {
    struct Table {
        const char* type;
        const char* const* names;
        size_t count;
        size_t expectedTotal;
    };
    const Table tables[] = {{"mesh", kMesh, std::size(kMesh), 59},
                            {"nurbsCurve", kCurve, std::size(kCurve), 25},
                            {"nurbsSurface", kSurface, std::size(kSurface), 66}};
    for (const Table& t : tables) {
        MFnDependencyNode fn(shapeOf(t.type));
        EXPECT_EQ(std::size(kCommon) + t.count, t.expectedTotal) << t.type;
        for (const char* name : kCommon) EXPECT_TRUE(fn.hasAttribute(name)) << t.type << " " << name;
        for (size_t i = 0; i < t.count; ++i)
            EXPECT_TRUE(fn.hasAttribute(t.names[i])) << t.type << " " << t.names[i];
    }
}

TEST_F(ShapeAttributesTest, NamesThePluginsReadExistWithTheirKinds) {
    MFnDependencyNode mesh(shapeOf("mesh"));
    for (const char* n :
         {"i", "o", "os", "inMesh", "outMesh", "worldMesh", "instObjGroups", "iog", "intermediateObject",
          "template", "overrideEnabled", "overrideVisibility", "overrideDisplayType", "visibility"})
        EXPECT_TRUE(mesh.hasAttribute(n)) << n;
    EXPECT_TRUE(MFnAttribute(mesh.attribute("worldMesh")).isArray());
    MFnDependencyNode curve(shapeOf("nurbsCurve"));
    for (const char* n : {"cr", "l", "create", "local", "worldSpace"})
        EXPECT_TRUE(curve.hasAttribute(n)) << n;
    MFnDependencyNode xf(MFnDagNode().create("transform", "t"));
    for (const char* n : {"translate", "rotate", "scale", "shear", "inheritsTransform", "visibility",
                          "scalePivot", "rotatePivot", "rotateOrder", "offsetParentMatrix"})
        EXPECT_TRUE(xf.hasAttribute(n)) << n;
    EXPECT_TRUE(MFnAttribute(xf.attribute("translateX")).isKeyable());
    MFnDependencyNode light(shapeOf("spotLight"));
    for (const char* n : {"dms", "dr", "db", "color", "intensity", "coneAngle"})
        EXPECT_TRUE(light.hasAttribute(n)) << n;
    // Walks from index 161 up reach a mesh's dynamic attributes: the static list is longer than that.
    EXPECT_GT(mesh.attributeCount(), 161u);
    EXPECT_EQ(MFnAttribute(mesh.attribute(0)).name(), MString("message"));
}

TEST_F(ShapeAttributesTest, VisibilityAndTemplatingLookAlongThePath) {
    MObject t = makeCube();
    MDagPath shape = pathOf(t);
    shape.extendToShape();
    EXPECT_TRUE(shape.isVisible());
    MFnDependencyNode(t).findPlug("visibility", true).setValue(false);
    EXPECT_FALSE(shape.isVisible()) << "a hidden transform hides its shape";
    MFnDependencyNode(t).findPlug("visibility", true).setValue(true);
    MFnDependencyNode s(shape.node());
    s.findPlug("overrideEnabled", true).setValue(true);
    s.findPlug("overrideVisibility", true).setValue(false);
    EXPECT_FALSE(shape.isVisible());
    EXPECT_EQ(MHWRender::MGeometryUtilities::displayStatus(shape), MHWRender::kInvisible);
    s.findPlug("overrideVisibility", true).setValue(true);
    s.findPlug("overrideDisplayType", true).setValue(1);
    EXPECT_TRUE(shape.isTemplated());
    EXPECT_EQ(shape.getDrawOverrideInfo().fDisplayType, MDAGDrawOverrideInfo::kDisplayTypeTemplate);
    EXPECT_TRUE(shape.getDrawOverrideInfo().fOverrideEnabled);
    MFnDagNode(shape).setIntermediateObject(true);
    EXPECT_TRUE(MFnDagNode(shape).isIntermediateObject());
    EXPECT_EQ(MHWRender::MGeometryUtilities::displayStatus(shape), MHWRender::kIntermediateObject);
}

TEST_F(ShapeAttributesTest, CamerasGiveTheirViewsAndFrustums) {
    MDagPath persp = pathOf(mayasim::findNode("perspShape"));
    MFnCamera cam(persp);
    EXPECT_TRUE(cam.eyePoint(MSpace::kWorld).isEquivalent(MPoint(28, 21, 28), 1e-9));
    EXPECT_TRUE(cam.eyePoint(MSpace::kObject).isEquivalent(MPoint(0, 0, 0)));
    // Rotated -27.938 degrees about x, then 45 about y: it looks down toward the origin.
    const MVector view = cam.viewDirection(MSpace::kWorld);
    EXPECT_NEAR(view.y, -std::sin(27.938 * M_PI / 180), 1e-9);
    EXPECT_NEAR(view.x, view.z, 1e-12);
    EXPECT_NEAR(cam.upDirection(MSpace::kWorld) * view, 0.0, 1e-12);
    EXPECT_FALSE(cam.isOrtho());
    EXPECT_TRUE(MFnCamera(pathOf(mayasim::findNode("topShape"))).isOrtho());
    // 35 mm lens on a 1.41732 x 0.94488 inch back, horizontal fit.
    const double half = 0.5 * 1.41732 * 25.4 / 35.0;
    EXPECT_NEAR(cam.horizontalFieldOfView(), 2 * std::atan(half), 1e-12);
    double l, r, b, t;
    ASSERT_TRUE(cam.getViewingFrustum(2.0, l, r, b, t));
    EXPECT_NEAR(r, 0.1 * half, 1e-12) << "at the near plane";
    EXPECT_NEAR(t, r / 2.0, 1e-12);
    EXPECT_NEAR(l, -r, 1e-15);
    ASSERT_TRUE(cam.setFilmFit(MFnCamera::kVerticalFilmFit));
    ASSERT_TRUE(cam.getViewingFrustum(2.0, l, r, b, t));
    EXPECT_NEAR(t, 0.1 * 0.5 * 0.94488 * 25.4 / 35.0, 1e-12);
    ASSERT_TRUE(cam.setOverscan(1.5));
    double l2, r2, b2, t2;
    ASSERT_TRUE(cam.getViewingFrustum(2.0, l2, r2, b2, t2, true));
    EXPECT_NEAR(t2, 1.5 * t, 1e-12);
    double hfov, vfov;
    ASSERT_TRUE(cam.getPortFieldOfView(400, 200, hfov, vfov));
    EXPECT_NEAR(vfov, 2 * std::atan(t / 0.1), 1e-12);
}

TEST_F(ShapeAttributesTest, LightsHoldTheirShadowSettingsAndShineDownNegativeZ) {
    MObject spotShape = shapeOf("spotLight");
    MObject spotXf = MFnDagNode(spotShape).parent(0);
    ASSERT_TRUE(MFnTransform(spotXf).setRotation(MEulerRotation(0, M_PI / 2, 0)));
    MFnSpotLight spot(spotShape);
    EXPECT_TRUE(spot.object().hasFn(MFn::kNonExtendedLight));
    const MFloatVector dir = spot.lightDirection(0, MSpace::kWorld);
    EXPECT_TRUE(MVector(dir).isEquivalent(MVector(-1, 0, 0), 1e-6)) << "-z turned a quarter about y";
    EXPECT_TRUE(MVector(spot.lightDirection(0, MSpace::kObject)).isEquivalent(MVector(0, 0, -1)));
    EXPECT_FALSE(spot.useDepthMapShadows());
    EXPECT_EQ(spot.depthMapResolution(), 512);
    EXPECT_FLOAT_EQ(spot.depthMapBias(), 0.001f);
    ASSERT_TRUE(spot.setUseDepthMapShadows(true));
    ASSERT_TRUE(spot.setDepthMapResolution(1024));
    MFnDependencyNode fn(spotShape);
    EXPECT_TRUE(fn.findPlug("dms", true).asBool());
    EXPECT_EQ(fn.findPlug("dr", true).asInt(), 1024);
    EXPECT_NEAR(spot.coneAngle(), 40 * M_PI / 180, 1e-12);
    EXPECT_TRUE(spot.object().hasFn(MFn::kSpotLight));
    MFnDirectionalLight wrong(spotShape);
    EXPECT_TRUE(wrong.object().isNull()) << "a spot light is no directional light";
    EXPECT_EQ(nameOf(MFnPointLight(shapeOf("pointLight")).object()), "pointLightShape1");
    EXPECT_TRUE(MFnLight(shapeOf("ambientLight")).object().hasFn(MFn::kAmbientLight));
    EXPECT_TRUE(MFnNonExtendedLight(shapeOf("ambientLight")).object().isNull());
}
