// Viewport 2.0 drawing of the fur node, through the host's frames into a real GL context: where and in
// which colours the strands land, when nothing is drawn, and the strand selection highlight.
#include <maya/M3dView.h>
#include <maya/MColor.h>
#include <maya/MDrawRegistry.h>
#include <maya/MEulerRotation.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FurLifeSupport.h"
#include "GlmReference.h"
#include "YGLMavoFur.h"
#include "YmGLMavoFur.h"
#include "YmMavoFurNodeDraw.h"

namespace furlifetest {
namespace {

class DrawTest : public FurOnMeshTest {
protected:
    void SetUp() override {
        FurOnMeshTest::SetUp();
        std::string error;
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(
            "drawdb/geometry/ymFurNode", "ymFurNodeDrawOverride", ymFurNodeDrawOverride::creator));
        ASSERT_TRUE(plug("masterDensity").setValue(20.0));
        M3dView::active3dView().getCamera(m_camera);
    }
    void TearDown() override {
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator("drawdb/geometry/ymFurNode",
                                                                "ymFurNodeDrawOverride");
        FurOnMeshTest::TearDown();
    }
    // Renders one frame on a black background; answers whether anything was drawn in it.
    bool drawn(unsigned int displayStyle = MHWRender::MFrameContext::kGouraudShaded) {
        mayasim::FrameOptions options;
        options.displayStyle = displayStyle;
        mayasim::Image image;
        EXPECT_TRUE(mayasim::renderFrame(m_camera, options, image, &m_stats));
        for (int y = 0; y < options.height; ++y)
            for (int x = 0; x < options.width; ++x) {
                const auto c = image.pixel(x, y);
                if (c[0] || c[1] || c[2]) return true;
            }
        return false;
    }
    MDagPath m_camera;
    mayasim::FrameStats m_stats;
};

// A camera beside the grid looking along +y sees the strands rise; the grid sits moved and turned so that
// the groom's own matrix counts. Root and tip of strands across the groom are checked against GLM's
// projection of the groom's vertices; above the highest tip the frame stays background.
TEST_F(DrawTest, StrandsLandWhereTheCameraPutsThemInTheirColours) {
    const double grid[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0.4, -0.2, 0.1, 1}};
    setTransform(m_meshTransform, grid);
    ASSERT_TRUE(plug("masterDensity").setValue(6.0));
    const MObject camera = mayasim::createNode("camera");
    const glm::dvec3 camT(0.0, -5.0, 1.0), camR(M_PI / 2.0, 0.0, 0.0);
    MFnTransform camXf(MFnDagNode(camera).parent(0));
    ASSERT_TRUE(camXf.setTranslation(MVector(camT.x, camT.y, camT.z), MSpace::kTransform));
    ASSERT_TRUE(camXf.setRotation(MEulerRotation(camR.x, camR.y, camR.z)));
    MDagPath cameraPath;
    ASSERT_TRUE(MDagPath::getAPathTo(camera, cameraPath));
    mayasim::FrameOptions options;
    options.width = 320;
    options.height = 240;
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderFrame(cameraPath, options, image, &m_stats));
    const YMavoFur& fur = *m_fur->fur(false);
    ASSERT_GT(fur.numStrands(), 3u) << "the draw brought the node up to date";
    EXPECT_FALSE(m_fur->fur(false)->strandsChangedSinceDraw());
    glm::dmat4 view, projection;
    glmref::matrices(cameraPath, camT, camR, options.width, options.height, view, projection);
    // Frame pixel (rows from the top) of a strand vertex in world space.
    const auto pixelOf = [&](const Yvec3<float>& p) {
        const glm::dvec2 port =
            glmref::toPort(glm::dvec3(p.x, p.y, p.z), view, projection, options.width, options.height);
        return glm::ivec2(int(std::floor(port.x)), options.height - 1 - int(std::floor(port.y)));
    };
    // The strand's colour, somewhere in the 3x3 pixels around `at`: a line stops short of its end pixel,
    // whose neighbour carries a colour a little way back along the strand.
    const auto showsColour = [&](glm::ivec2 at, const YMavoVertex& v) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const auto c = image.pixel(at.x + dx, at.y + dy);
                if (std::abs(c[0] - v.r) <= 4 && std::abs(c[1] - v.g) <= 4 && std::abs(c[2] - v.b) <= 4)
                    return true;
            }
        return false;
    };
    const std::size_t n = fur.numStrands();
    for (std::size_t k : {std::size_t(0), n / 3, n / 2, n - 1}) {
        const YMavoStrand& strand = *fur.strand(k);
        const YMavoVertex root = strand.getVertexWorld(0);
        const YMavoVertex tip = strand.getVertexWorld(strand.numVertices() - 1);
        EXPECT_TRUE(showsColour(pixelOf(root.position), root)) << "root of strand " << k;
        EXPECT_TRUE(showsColour(pixelOf(tip.position), tip)) << "tip of strand " << k;
    }
    // Above the tips and beside the groom nothing is drawn.
    int highest = options.height;
    for (std::size_t k = 0; k < n; ++k) {
        const YMavoStrand& strand = *fur.strand(k);
        highest = std::min(highest, pixelOf(strand.getVertexWorld(strand.numVertices() - 1).position).y);
    }
    ASSERT_GT(highest, 12);
    for (int x : {5, options.width / 2, options.width - 6}) {
        const auto c = image.pixel(x, highest - 10);
        EXPECT_EQ(c[0] + c[1] + c[2], 0) << x;
    }
}

TEST_F(DrawTest, TheNodeDrawsThroughItsOwnDrawerOverItsGroomForItsWholeLife) {
    YGLMavoFur* drawer = &m_fur->glFur();
    EXPECT_NE(dynamic_cast<YmGLMavoFur*>(drawer), nullptr);
    EXPECT_EQ(&drawer->fur(), m_fur->fur(false));
    ASSERT_TRUE(drawn());
    ASSERT_TRUE(drawn());
    EXPECT_EQ(&m_fur->glFur(), drawer) << "frames reuse the drawer the node was made with";
}

// A frame context for calling prepareForDraw directly; the fur override reads nothing from it.
class UnusedFrameContext : public MHWRender::MFrameContext {
public:
    UnusedFrameContext() : MFrameContext(nullptr) {}
};

// Notes when Maya's user data is deleted.
template <class Base>
class NotedUserData : public Base {
public:
    explicit NotedUserData(bool& deleted) : m_deleted(deleted) {}
    ~NotedUserData() override { m_deleted = true; }

private:
    bool& m_deleted;
};

// Maya hands back the record of the frame before: the override keeps it while it belongs to the node's
// drawer, and deletes and replaces anything else. Each preparation records what the draw will need.
TEST_F(DrawTest, PreparationKeepsItsOwnRecordAndReplacesAnyOther) {
    const std::unique_ptr<MHWRender::MPxDrawOverride> override(ymFurNodeDrawOverride::creator(m_node));
    ASSERT_NE(override, nullptr);
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(m_node, path));
    const UnusedFrameContext frame;

    bool foreignDeleted = false;
    MUserData* data = override->prepareForDraw(path, m_camera, frame, new NotedUserData<MUserData>(foreignDeleted));
    EXPECT_TRUE(foreignDeleted);
    FurDrawUserData* record = dynamic_cast<FurDrawUserData*>(data);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->deleteAfterUse());
    EXPECT_EQ(record->glFur, &m_fur->glFur());
    EXPECT_EQ(record->fur, m_fur->fur(false));
    EXPECT_FALSE(record->strandsHidden);
    EXPECT_FALSE(record->waitingForPlayStrands);
    EXPECT_FALSE(record->fur->strandsChangedSinceDraw());

    ASSERT_TRUE(plug("showStrandsInMaya").setValue(false));
    ASSERT_TRUE(plug("drawSelection").setValue(true));
    EXPECT_EQ(override->prepareForDraw(path, m_camera, frame, record), record) << "kept from frame to frame";
    EXPECT_TRUE(record->strandsHidden);
    EXPECT_TRUE(record->drawSelection);
    delete record;

    bool otherDeleted = false;
    auto* other = new NotedUserData<FurDrawUserData>(otherDeleted);
    other->fur = m_fur->fur(false);  // the node's groom, but a drawer that is not the node's
    data = override->prepareForDraw(path, m_camera, frame, other);
    EXPECT_TRUE(otherDeleted);
    record = dynamic_cast<FurDrawUserData*>(data);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->glFur, &m_fur->glFur());
    EXPECT_TRUE(record->strandsHidden);
    delete record;
}

TEST_F(DrawTest, HiddenStrandsBoundingBoxesAndInvisibleOverridesDrawNothing) {
    ASSERT_TRUE(drawn());
    for (const char* attribute : {"visibility", "drawingEnabled", "showStrandsInMaya"}) {
        ASSERT_TRUE(plug(attribute).setValue(false));
        EXPECT_FALSE(drawn()) << attribute;
        ASSERT_TRUE(plug(attribute).setValue(true));
    }
    EXPECT_FALSE(drawn(MHWRender::MFrameContext::kBoundingBox));
    const MObject transform = MFnDagNode(m_node).parent(0);
    MFnDependencyNode xf(transform);
    ASSERT_TRUE(xf.findPlug(MString("overrideEnabled"), true).setValue(true));
    ASSERT_TRUE(xf.findPlug(MString("overrideLevelOfDetail"), true).setValue(short(1)));
    EXPECT_FALSE(drawn());
    ASSERT_TRUE(xf.findPlug(MString("overrideLevelOfDetail"), true).setValue(short(0)));
    ASSERT_TRUE(xf.findPlug(MString("overrideVisibility"), true).setValue(false));
    EXPECT_FALSE(drawn());
    ASSERT_TRUE(xf.findPlug(MString("overrideVisibility"), true).setValue(true));
    EXPECT_TRUE(drawn());
}

TEST_F(DrawTest, PlayingWithoutTransformationWaitsForTheStrandsOfThePlayStage) {
    expectError(mavotest::kNoUpdateFileToRead);
    ASSERT_TRUE(drawn());
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    ASSERT_TRUE(plug("transformStrands").setValue(false));
    EXPECT_FALSE(drawn()) << "no update file: the play stage has no strands to show";
    EXPECT_FALSE(m_fur->mStrandsAreValid);
    ASSERT_TRUE(plug("transformStrands").setValue(true));
    EXPECT_TRUE(drawn());
}

TEST_F(DrawTest, SelectedGroomsShowTheirStrandSelectionWhenAskedTo) {
    ASSERT_TRUE(plug("drawSelection").setValue(true));
    ASSERT_TRUE(mayasim::executeMel("select -r fur;"));
    ASSERT_TRUE(drawn());
    YGLMavoFur& drawer = m_fur->glFur();
    EXPECT_TRUE(drawer.shouldDrawStrandsHighlighted());
    const YMavoColour4<float> colour = drawer.strandHighlightColour();
    // The only selected groom is the lead one, shown in white (magenta is kept for the active ones).
    EXPECT_EQ(colour.r, 1.0f);
    EXPECT_EQ(colour.g, 1.0f);
    EXPECT_EQ(colour.b, 1.0f);
    ASSERT_TRUE(mayasim::executeMel("select -cl;"));
    ASSERT_TRUE(drawn());
    EXPECT_FALSE(drawer.shouldDrawStrandsHighlighted());
}

// The colour pass shades strands from root to tip colour; a selection pass draws them all in the one flat
// colour of the pass (white here), through the same matrices.
TEST_F(DrawTest, SelectionPassesDrawStrandsFlatWhereTheColourPassDrawsThem) {
    const auto colours = [&](bool selection, std::set<std::array<int, 3>>& seen, std::vector<bool>& covered) {
        mayasim::FrameOptions options;
        options.selectionPass = selection;
        mayasim::Image image;
        ASSERT_TRUE(mayasim::renderFrame(m_camera, options, image, &m_stats));
        covered.assign(std::size_t(options.width * options.height), false);
        for (int y = 0; y < options.height; ++y)
            for (int x = 0; x < options.width; ++x) {
                const auto c = image.pixel(x, y);
                if (!(c[0] || c[1] || c[2])) continue;
                covered[std::size_t(y * options.width + x)] = true;
                seen.insert({c[0], c[1], c[2]});
            }
    };
    std::set<std::array<int, 3>> shaded, selected;
    std::vector<bool> shadedCover, selectedCover;
    colours(false, shaded, shadedCover);
    colours(true, selected, selectedCover);
    ASSERT_GT(shaded.size(), 1u) << "the colour pass shades root to tip";
    EXPECT_EQ(selected, (std::set<std::array<int, 3>>{{255, 255, 255}}));
    std::size_t both = 0, eitherOnly = 0;
    for (std::size_t i = 0; i < shadedCover.size(); ++i) {
        both += shadedCover[i] && selectedCover[i];
        eitherOnly += shadedCover[i] != selectedCover[i];
    }
    EXPECT_GT(both, 20u);
    EXPECT_LT(eitherOnly, both / 4) << "both passes put the strands in the same place";
}

// The drawer multisamples by itself only where the frame does not; a multisampled frame finds the drawer's
// switch (which the node's drawMultiSampled sets) as it left it. Without its own multisampling the drawer
// keeps no multisample target.
TEST_F(DrawTest, MultisampledFramesDrawWithoutTheDrawersOwnMultisampling) {
    YGLMavoFur& drawer = m_fur->glFur();
    struct Case {
        bool own;
        int samples;
        bool targetKept;
    };
    for (const Case& c : {Case{true, 4, false}, Case{true, 0, true}, Case{false, 0, false}, Case{true, 4, false}}) {
        ASSERT_TRUE(plug("drawMultiSampled").setValue(c.own));
        mayasim::FrameOptions options;
        options.samples = c.samples;
        mayasim::Image image;
        ASSERT_TRUE(mayasim::renderFrame(m_camera, options, image, &m_stats));
        ASSERT_EQ(m_stats.drawn, 1);
        EXPECT_EQ(drawer.shouldDrawStrandsMultiSampled(), c.own) << c.samples;
        EXPECT_EQ(drawer.multiSampleTarget() != nullptr, c.targetKept) << c.own << " " << c.samples;
    }
}

// What one legacy draw of the fur node put into the GL drawable through the active view.
struct LegacyDraw {
    int width = 0, height = 0;
    std::vector<bool> covered;  // rows from the top, as frame images
    std::set<std::array<int, 3>> colours;
    bool modelViewKept = false;
};

class LegacyDrawTest : public DrawTest {
protected:
    LegacyDraw legacyDraw(M3dView::DisplayStyle style, M3dView::DisplayStatus status = M3dView::kDormant) {
        LegacyDraw out;
        M3dView view = M3dView::active3dView();
        out.width = view.portWidth();
        out.height = view.portHeight();
        EXPECT_TRUE(mayasim::makeGLContextCurrent(out.width, out.height));
        furlifetest::startLegacyFrame(view);
        const GLfloat callers[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1};
        glLoadMatrixf(callers);
        MDagPath path;
        EXPECT_TRUE(MDagPath::getAPathTo(m_node, path));
        m_fur->draw(view, path, style, status);
        GLfloat after[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        out.modelViewKept = std::equal(after, after + 16, callers);
        std::vector<std::uint8_t> rgba(std::size_t(out.width * out.height * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        out.covered.assign(std::size_t(out.width * out.height), false);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const std::uint8_t* c = &rgba[std::size_t(((out.height - 1 - y) * out.width + x) * 4)];
                if (!(c[0] || c[1] || c[2])) continue;
                out.covered[std::size_t(y * out.width + x)] = true;
                out.colours.insert({c[0], c[1], c[2]});
            }
        return out;
    }
    static std::size_t count(const std::vector<bool>& v) { return std::size_t(std::count(v.begin(), v.end(), true)); }
};

// The legacy draw puts the strands where Viewport 2.0 puts them through the same view, shaded or as
// wireframe; a view in select mode gets them in one flat colour. The caller's model-view matrix survives.
TEST_F(LegacyDrawTest, StrandsLandWhereViewport2PutsThemAndSelectModeDrawsThemFlat) {
    mayasim::Image frame;
    ASSERT_TRUE(mayasim::renderView(0, frame, &m_stats));
    std::vector<bool> vp2(std::size_t(frame.width * frame.height), false);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const auto c = frame.pixel(x, y);
            vp2[std::size_t(y * frame.width + x)] = c[0] || c[1] || c[2];
        }
    ASSERT_GT(count(vp2), 50u);
    struct Case {
        M3dView::DisplayStyle style;
        bool selecting;
    };
    for (const Case& c : {Case{M3dView::kGouraudShaded, false}, Case{M3dView::kWireFrame, false},
                          Case{M3dView::kGouraudShaded, true}}) {
        ASSERT_TRUE(mayasim::setSelectMode(0, c.selecting));
        const LegacyDraw drawn = legacyDraw(c.style);
        ASSERT_EQ(drawn.width, frame.width);
        ASSERT_EQ(drawn.height, frame.height);
        EXPECT_TRUE(drawn.modelViewKept);
        std::size_t both = 0, eitherOnly = 0;
        for (std::size_t i = 0; i < vp2.size(); ++i) {
            both += vp2[i] && drawn.covered[i];
            eitherOnly += vp2[i] != drawn.covered[i];
        }
        EXPECT_GT(both, count(vp2) / 2) << c.style << c.selecting;
        EXPECT_LT(eitherOnly, both / 4) << c.style << c.selecting;
        if (c.selecting) {
            EXPECT_EQ(drawn.colours, (std::set<std::array<int, 3>>{{255, 255, 255}}));
        } else {
            EXPECT_GT(drawn.colours.size(), 1u) << c.style;
        }
    }
    ASSERT_TRUE(mayasim::setSelectMode(0, false));
    EXPECT_FALSE(m_fur->fur(false)->strandsChangedSinceDraw());
}

// Bounding-box style and hidden strands draw nothing; the strand selection shows on active, lead and
// active-affected grooms only, and only when asked for.
TEST_F(LegacyDrawTest, HiddenStrandsDrawNothingAndSelectedGroomsShowTheirSelection) {
    ASSERT_GT(count(legacyDraw(M3dView::kGouraudShaded).covered), 50u);
    EXPECT_EQ(count(legacyDraw(M3dView::kBoundingBox).covered), 0u);
    for (const char* attribute : {"visibility", "drawingEnabled", "showStrandsInMaya"}) {
        ASSERT_TRUE(plug(attribute).setValue(false));
        EXPECT_EQ(count(legacyDraw(M3dView::kGouraudShaded).covered), 0u) << attribute;
        ASSERT_TRUE(plug(attribute).setValue(true));
    }
    YGLMavoFur& drawer = m_fur->glFur();
    M3dView view = M3dView::active3dView();
    struct Case {
        bool drawSelection;
        M3dView::DisplayStatus status;
        int colourIndex;  // in the active colour table; -1: not highlighted
    };
    std::set<std::array<float, 3>> highlightColours;
    for (const Case& c : {Case{true, M3dView::kActive, 15}, Case{true, M3dView::kLead, 18},
                          Case{true, M3dView::kActiveAffected, 8}, Case{true, M3dView::kDormant, -1},
                          Case{true, M3dView::kHilite, -1}, Case{false, M3dView::kActive, -1},
                          Case{false, M3dView::kLead, -1}}) {
        ASSERT_TRUE(plug("drawSelection").setValue(c.drawSelection));
        // A stale highlight from the case before must not survive.
        drawer.shouldDrawStrandsHighlighted(true);
        drawer.strandHighlightColour(YMavoColour4<float>{0.5f, 0.5f, 0.5f, 0.5f});
        legacyDraw(M3dView::kGouraudShaded, c.status);
        EXPECT_EQ(drawer.shouldDrawStrandsHighlighted(), c.colourIndex >= 0) << c.status;
        if (c.colourIndex < 0) continue;
        MStatus s;
        const MColor expected = view.colorAtIndex(unsigned(c.colourIndex), M3dView::kActiveColors, &s);
        ASSERT_TRUE(s);
        const YMavoColour4<float> colour = drawer.strandHighlightColour();
        EXPECT_EQ(colour.r, expected.r) << c.status;
        EXPECT_EQ(colour.g, expected.g) << c.status;
        EXPECT_EQ(colour.b, expected.b) << c.status;
        EXPECT_EQ(colour.a, expected.a) << c.status;
        highlightColours.insert({colour.r, colour.g, colour.b});
    }
    EXPECT_EQ(highlightColours.size(), 3u) << "each selected status has a colour of its own";
}

// Points style: lead and active grooms draw points twice as wide as the others, so they cover more of the
// view; the point colour and size the draw sets do not outlive it.
TEST_F(LegacyDrawTest, PointsOfSelectedGroomsAreLargerAndTheCallersStateSurvives) {
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glPointSize(3.0f);
    const std::size_t dormant = count(legacyDraw(M3dView::kPoints, M3dView::kDormant).covered);
    ASSERT_GT(dormant, 20u);
    const std::size_t lead = count(legacyDraw(M3dView::kPoints, M3dView::kLead).covered);
    const std::size_t active = count(legacyDraw(M3dView::kPoints, M3dView::kActive).covered);
    EXPECT_EQ(lead, active);
    EXPECT_GT(lead, dormant + dormant / 5) << "4-pixel points against 2-pixel ones (they overlap)";
    EXPECT_EQ(count(legacyDraw(M3dView::kPoints, M3dView::kActiveAffected).covered), dormant);
    GLfloat colour[4] = {0, 0, 0, 0}, size = 0.0f;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_FLOAT_EQ(size, 3.0f);
}

// Without an X display the view cannot tell the pointer's state: the failure is reported as an API error and
// the strands are drawn as when idle (the drawer builds only its idle program).
TEST_F(LegacyDrawTest, AViewWithoutPointerStateDrawsAsIdleAndSaysWhy) {
    mayasim::clearMessages();
    ASSERT_GT(count(legacyDraw(M3dView::kGouraudShaded).covered), 50u);
    std::size_t pointerErrors = 0;
    for (const std::string& text : mayasim::messageTexts(mayasim::MessageKind::ApiError))
        pointerErrors += text.find("YmMavoViewPointer") != std::string::npos;
    EXPECT_EQ(pointerErrors, 2u) << "the display and the window";
    EXPECT_NE(m_fur->glFur().idleProgram(), nullptr);
    EXPECT_EQ(m_fur->glFur().interactiveProgram(), nullptr);
}

// Only the shaded style hands the drawer the view's light rig: with strand shading on, wireframe still
// draws the plain colours that shaded draws when shading is off, and shaded draws lit ones.
TEST_F(LegacyDrawTest, OnlyTheShadedStyleLightsTheStrands) {
    // Whether a GPU compute platform is there depends on the machine.
    allowError("No OpenCL platform available");
    ASSERT_TRUE(plug("furShadingEnabled").setValue(false));
    const std::set<std::array<int, 3>> plain = legacyDraw(M3dView::kGouraudShaded).colours;
    ASSERT_GT(plain.size(), 1u);
    ASSERT_TRUE(plug("furShadingEnabled").setValue(true));
    EXPECT_EQ(legacyDraw(M3dView::kWireFrame).colours, plain);
    // The draw brought the node up to date, so the drawer now shades.
    EXPECT_TRUE(m_fur->glFur().glslStrandData().shadingEnabled);
    EXPECT_NE(legacyDraw(M3dView::kGouraudShaded).colours, plain);
}

}  // namespace
}  // namespace furlifetest
