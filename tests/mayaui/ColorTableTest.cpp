// Colour tables of the views and the wireframe colour of DAG paths: the index palette that drawing overrides
// name, set as OpenGL's current colour, and the colour each display state draws its wireframe in.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <GL/gl.h>

namespace {

void expectColor(const MColor& c, float r, float g, float b, const char* what) {
    EXPECT_NEAR(c.r, r, 1e-6f) << what;
    EXPECT_NEAR(c.g, g, 1e-6f) << what;
    EXPECT_NEAR(c.b, b, 1e-6f) << what;
}

void setNumber(const MObject& node, const char* attr, int value) {
    MPlug plug = MFnDependencyNode(node).findPlug(attr, true);
    ASSERT_FALSE(plug.isNull()) << attr;
    ASSERT_TRUE(plug.setInt(value)) << attr;
}

void setRgb(const MObject& node, const char* attr, double r, double g, double b) {
    MPlug plug = MFnDependencyNode(node).findPlug(attr, true);
    ASSERT_EQ(plug.numChildren(), 3u) << attr;
    ASSERT_TRUE(plug.child(0).setDouble(r) && plug.child(1).setDouble(g) && plug.child(2).setDouble(b));
}

TEST(ColorTableTest, IndexPaletteEntriesAndTheirBounds) {
    mayasim::Session session;
    M3dView view = M3dView::active3dView();
    EXPECT_EQ(view.numDormantColors(), 32u);
    EXPECT_EQ(view.numActiveColors(), 32u);
    // Entries of the index palette that drawing overrides use (1 black, 6 blue, 13 red, 14 green, 16 white,
    // 17 yellow).
    struct Entry {
        unsigned int index;
        float r, g, b;
    };
    const Entry entries[] = {{1, 0, 0, 0}, {6, 0, 0, 1}, {13, 1, 0, 0}, {14, 0, 1, 0}, {16, 1, 1, 1}, {17, 1, 1, 0}};
    for (const Entry& e : entries) {
        MStatus s;
        const MColor c = view.colorAtIndex(e.index, M3dView::kDormantColors, &s);
        EXPECT_TRUE(s) << e.index;
        expectColor(c, e.r, e.g, e.b, "dormant entry");
        EXPECT_FLOAT_EQ(c.a, 1.0f);
    }
    // Past the table, an unknown table, and the single-entry tables' other indices are refused.
    MStatus s;
    view.colorAtIndex(32, M3dView::kDormantColors, &s);
    EXPECT_EQ(s.statusCode(), MStatus::kInvalidParameter);
    view.colorAtIndex(0, static_cast<M3dView::ColorTable>(42), &s);
    EXPECT_EQ(s.statusCode(), MStatus::kInvalidParameter);
    view.colorAtIndex(0, M3dView::kTemplateColor, &s);
    EXPECT_TRUE(s);
    view.colorAtIndex(1, M3dView::kBackgroundColor, &s);
    EXPECT_EQ(s.statusCode(), MStatus::kInvalidParameter);
    EXPECT_EQ(view.setDrawColor(99, M3dView::kActiveColors).statusCode(), MStatus::kInvalidParameter);
}

TEST(ColorTableTest, SetDrawColorIsOpenGLsCurrentColour) {
    mayasim::Session session;
    std::string error;
    ASSERT_TRUE(mayasim::makeGLContextCurrent(16, 16, &error)) << error;
    M3dView view = M3dView::active3dView();
    GLfloat current[4] = {};
    ASSERT_TRUE(view.setDrawColor(13, M3dView::kDormantColors));
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0], 1.0f);
    EXPECT_FLOAT_EQ(current[1], 0.0f);
    EXPECT_FLOAT_EQ(current[2], 0.0f);
    // A refused entry leaves the colour alone; a colour given directly is taken with its alpha.
    EXPECT_FALSE(view.setDrawColor(40, M3dView::kDormantColors));
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0], 1.0f);
    ASSERT_TRUE(view.setDrawColor(MColor(0.25f, 0.5f, 0.75f, 0.5f)));
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[1], 0.5f);
    EXPECT_FLOAT_EQ(current[3], 0.5f);
}

TEST(ColorTableTest, WireframeColourFollowsDisplayStateOverridesAndWireColour) {
    mayasim::Session session;
    const MObject shape = mayasim::createNode("locator");
    const MObject xform = MFnDagNode(shape).parent(0);
    const MObject other = mayasim::createNode("locator");
    MDagPath path, otherPath;
    ASSERT_TRUE(MDagPath::getAPathTo(shape, path));
    ASSERT_TRUE(MDagPath::getAPathTo(other, otherPath));
    using MHWRender::MGeometryUtilities;
    M3dView view = M3dView::active3dView();
    const MColor indexRed = view.colorAtIndex(13, M3dView::kDormantColors);

    // Dormant without overrides: the default dormant wire, the same for both objects.
    EXPECT_EQ(MGeometryUtilities::displayStatus(path), MHWRender::kDormant);
    const MColor dormant = MGeometryUtilities::wireframeColor(path);
    EXPECT_TRUE(dormant == MGeometryUtilities::wireframeColor(otherPath));

    // The transform's enabled override names a palette index, then an RGB colour.
    setNumber(xform, "overrideColor", 13);
    EXPECT_TRUE(MGeometryUtilities::wireframeColor(path) == dormant) << "an override that is off counts for nothing";
    setNumber(xform, "overrideEnabled", 1);
    EXPECT_TRUE(MGeometryUtilities::wireframeColor(path) == indexRed);
    setNumber(xform, "overrideRGBColors", 1);
    setRgb(xform, "overrideColorRGB", 0.2, 0.4, 0.6);
    expectColor(MGeometryUtilities::wireframeColor(path), 0.2f, 0.4f, 0.6f, "override RGB");
    // The shape's own enabled override is nearer and wins.
    setNumber(shape, "overrideEnabled", 1);
    setNumber(shape, "overrideColor", 17);
    expectColor(MGeometryUtilities::wireframeColor(path), 1.0f, 1.0f, 0.0f, "shape override");
    setNumber(shape, "overrideEnabled", 0);
    setNumber(xform, "overrideEnabled", 0);
    // The shape's own wire colour, when its object colour is RGB.
    setNumber(shape, "useObjectColor", 2);
    setRgb(shape, "wireColorRGB", 0.9, 0.1, 0.3);
    expectColor(MGeometryUtilities::wireframeColor(path), 0.9f, 0.1f, 0.3f, "wire colour");

    // Selection: the last selected object is the lead, the others active; both differ from dormant.
    MSelectionList list;
    list.add(path);
    list.add(otherPath);
    ASSERT_TRUE(MGlobal::setActiveSelectionList(list));
    EXPECT_EQ(MGeometryUtilities::displayStatus(path), MHWRender::kActive);
    EXPECT_EQ(MGeometryUtilities::displayStatus(otherPath), MHWRender::kLead);
    const MColor active = MGeometryUtilities::wireframeColor(path);
    const MColor lead = MGeometryUtilities::wireframeColor(otherPath);
    EXPECT_FALSE(active == lead);
    EXPECT_FALSE(active == dormant);
    EXPECT_FALSE(lead == dormant);

    // A templated object, once deselected, draws in the template colour, which the template table holds.
    ASSERT_TRUE(MGlobal::setActiveSelectionList(MSelectionList()));
    setNumber(xform, "template", 1);
    EXPECT_EQ(MGeometryUtilities::displayStatus(path), MHWRender::kTemplate);
    EXPECT_TRUE(MGeometryUtilities::wireframeColor(path) == view.colorAtIndex(0, M3dView::kTemplateColor));

    // A path that names nothing has no status.
    MStatus s;
    EXPECT_EQ(MGeometryUtilities::displayStatus(MDagPath(), &s), MHWRender::kNoStatus);
    EXPECT_FALSE(s);
}

}  // namespace
