// The fur drawer on the real context: switches and hidden edges, and strands drawn where GLM's matrices put
// them, in their colours, as lines and as ribbons of the groom's width.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <cmath>

#include "CameraSupport.h"
#include "GLTestSupport.h"
#include "GroomTestSupport.h"
#include "YGLMavo.h"
#include "YGLMavoFur.h"
#include "YGLMavoStrandsVBO.h"
#include "YgloShader.h"

using gltest::GLTest;

namespace {

// Draws small grooms into a 64 by 64 frame and checks the pixels at the places where GLM's
// matrices project the strand vertices. The first two tests only read and set drawer options and
// use no fixture. The others share FurDrawing, which holds the camera and a groom: draw() syncs
// the buffers, renders one frame and copies it into pixels, and at(), near() and litPixels() then
// read that copy. Each draw() replaces the copy, so a result needed for a comparison has to be
// taken before the next call.
constexpr int kSize = 64;

TEST(FurDrawer, NewDrawerDefaults) {
    YMavoFur fur(nullptr, 8);
    YGLMavoFur drawer(fur);
    const bool switches[] = {drawer.shouldDrawStrandWidth(),
                             drawer.shouldDrawStrandTipScale(),
                             drawer.shouldDrawStrandsMultiSampled(),
                             drawer.shouldDrawStrandsHighlighted(),
                             drawer.shouldDrawStrandTangents(),
                             drawer.shouldDrawStrandVertices(),
                             drawer.shouldDrawStrandBoundingBox(),
                             drawer.shouldDrawStrandConvexHull(),
                             drawer.shouldDrawStrandFrames(),
                             drawer.shouldDrawRootExtensions(),
                             drawer.shouldDrawSubDividedF1Faces(),
                             drawer.disableNonIdleActionStrandsMultiSample(),
                             drawer.disableNonIdleActionStrandWidth(),
                             drawer.disableNonIdleActionStrandTipScale()};
    for (bool on : switches) EXPECT_FALSE(on);
    EXPECT_EQ(drawer.strandTangentScale(), 1.0f);
    EXPECT_EQ(drawer.strandHighlightColour().g, 1.0f);
    EXPECT_EQ(drawer.strandHighlightColour().r, 0.0f);
    EXPECT_TRUE(drawer.surfaceIsVisible());
    EXPECT_TRUE(drawer.strandsAreVisible());
    // Setting one switch must not turn on another.
    drawer.shouldDrawStrandFrames(true);
    EXPECT_TRUE(drawer.shouldDrawStrandFrames());
    EXPECT_FALSE(drawer.shouldDrawStrandBoundingBox());
}

TEST(FurDrawer, HiddenEdgesKeepOneVisibleEdge) {
    YMavoFur fur(nullptr, 8);
    YGLMavoFur drawer(fur);
    // Eight vertices make seven edges, so a request for 100 is cut to 6 and one edge stays
    // visible.
    drawer.numHiddenEdgesPerStrand(100);
    EXPECT_EQ(drawer.numHiddenEdgesPerStrand(), 6u);
    EXPECT_EQ(drawer.numVisibleEdgesPerStrand(), 1u);
    drawer.numHiddenEdgesPerStrand(0);
    EXPECT_EQ(drawer.numVisibleEdgesPerStrand(), 7u);
}

// The members are made in order of declaration and destroyed in reverse, so owner, whose address
// the groom is given, has to stay declared ahead of fur.
class FurDrawing : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // The camera looks straight at the plane z = 0 from 4 units away. With a 40 degree view, 2
        // * 4 * tan(20) = 2.91 units fill the 64 pixels there, so one pixel spans about 0.0455
        // units. The aspect of 1 matches the square viewport.
        view = glm::lookAt(glm::dvec3(0, 0.75, 4), glm::dvec3(0, 0.75, 0), glm::dvec3(0, 1, 0));
        projection = glm::perspective(glm::radians(40.0), 1.0, 0.1, 100.0);
        gltest::addStrands(fur, gltest::rowOfRoots(6, 1.0f), 1.5f, 0.0f);
    }
    void draw(YGLMavoFur& drawer, YGLMavoDrawMode mode, YGLMavoInteractionState state = YGLMavoInteractionIdle) {
        bool changed = false;
        // The strand buffers are brought up to date before each draw, since tests change the groom
        // or the drawer after constructing them.
        drawer.strandsVBO().syncVBOs(changed);
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gltest::loadCamera(view, projection);
        // State the drawer changes is put back, so one draw cannot colour the next. The matrices
        // are not covered by this and are loaded anew on every call.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        drawer.drawStrands(mode, state, nullptr, nullptr);
        glPopAttrib();
        glFinish();
        pixels.assign(kSize * kSize * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Window position of a groom point, GL's origin at the lower left.
    glm::dvec2 project(const Yvec3<float>& p) const {
        const glm::dvec4 clip = projection * view * glm::dvec4(p.x, p.y, p.z, 1.0);
        // Divides by w, then maps -1..1 to 0..64, so the view's centre lands on 32. This holds
        // only while the viewport starts at 0, 0 and is kSize wide and high.
        return glm::dvec2((clip.x / clip.w + 1.0) * 0.5 * kSize, (clip.y / clip.w + 1.0) * 0.5 * kSize);
    }
    std::array<int, 3> at(int x, int y) const {
        // Rows run from the bottom up with four bytes a pixel: (3, 2) starts at byte (2 * 64 + 3)
        // * 4 = 524. There is no range check, so callers must pass a position inside the window.
        const std::size_t i = (std::size_t(y) * kSize + std::size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // True when some pixel within one of (x, y) has the colour.
    bool near(const glm::dvec2& w, const std::array<int, 3>& colour) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // floor keeps positions left of or below the window negative; a plain cast would
                // turn -0.5 into 0 and test the wrong pixels.
                const int x = int(std::floor(w.x)) + dx, y = int(std::floor(w.y)) + dy;
                // A position well outside the window therefore matches nothing and gives false,
                // which an EXPECT_FALSE would also accept.
                if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
                const auto c = at(x, y);
                // One step per channel allows for rounding to 8 bits.
                if (std::abs(c[0] - colour[0]) <= 1 && std::abs(c[1] - colour[1]) <= 1 &&
                    std::abs(c[2] - colour[2]) <= 1)
                    return true;
            }
        return false;
    }
    std::array<int, 3> colourOf(std::size_t k) const {
        unsigned char rgb[3];
        gltest::strandColour(k, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
    std::size_t litPixels() const {
        std::size_t count = 0;
        // Alpha is left out because the clear colour sets it to 1, which would make every
        // background pixel count.
        for (std::size_t i = 0; i < pixels.size(); i += 4) count += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
        return count;
    }

    glm::dmat4 view, projection;
    gltest::ViewOwner owner;
    YMavoFur fur{&owner, 12};
    std::vector<unsigned char> pixels;
};

TEST_F(FurDrawing, StrandsAppearAtProjectedRootsAndTipsInTheirColours) {
    YGLMavoFur drawer(fur);
    draw(drawer, YGLMavoDrawShaded);
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const Yvec3<float>* p = fur.strand(k)->vertices();
        // The samples are vertices just inside the ends and one in the middle; the end vertices 0
        // and 11 are avoided, where a line's last pixel may not be drawn.
        EXPECT_TRUE(near(project(p[1]), colourOf(k))) << k;
        EXPECT_TRUE(near(project(p[6]), colourOf(k))) << k;
        EXPECT_TRUE(near(project(p[10]), colourOf(k))) << k;
    }
    // Between two strands the background shows.
    const glm::dvec2 gap = (project(fur.strand(0)->vertices()[5]) + project(fur.strand(1)->vertices()[5])) * 0.5;
    EXPECT_EQ(at(int(gap.x), int(gap.y)), (std::array<int, 3>{0, 0, 0}));
    EXPECT_FALSE(drawer.idleProgram() == nullptr);
    // Only an idle frame was drawn, so the program for camera moves has not been made yet.
    EXPECT_TRUE(drawer.interactiveProgram() == nullptr);
}

TEST_F(FurDrawing, HiddenEdgesAndHiddenStrandsAreNotDrawn) {
    YGLMavoFur drawer(fur);
    // Twelve vertices make 11 edges; hiding 6 leaves the 5 from vertex 0 to vertex 5. Vertex 3
    // must show and vertex 9 must not, so the edges are taken from the tip.
    drawer.numHiddenEdgesPerStrand(6);
    draw(drawer, YGLMavoDrawWireframe);
    const Yvec3<float>* p = fur.strand(2)->vertices();
    EXPECT_TRUE(near(project(p[3]), colourOf(2)));
    EXPECT_FALSE(near(project(p[9]), colourOf(2)));
    drawer.strandsAreVisible(false);
    draw(drawer, YGLMavoDrawShaded);
    EXPECT_EQ(litPixels(), 0u);
}

TEST_F(FurDrawing, RibbonsSpanTheGroomWidthTimesTheStrandScale) {
    fur.width(0.3f);
    YGLMavoFur drawer(fur);
    drawer.shouldDrawStrandWidth(true);
    draw(drawer, YGLMavoDrawShaded);
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const Yvec3<float> mid = fur.strand(k)->vertices()[6];
        // The ribbon reaches 0.15 * widthScale to each side, so strands with a scale above 0.4 are
        // skipped by the next line.
        const float half = 0.5f * 0.3f * fur.strand(k)->widthScale();
        if (half * 3.0f > 0.18f) continue;  // would reach into the neighbour's ribbon
        // At a half width of 0.02 the ribbon is 0.04 units wide, less than a pixel, and may miss
        // the pixel centres; only wider ones must show.
        if (half > 0.02f) {
            EXPECT_TRUE(near(project(mid + Yvec3<float>(0.5f * half, 0, 0)), colourOf(k))) << k;
        }
        // The extra 0.03 keeps this sample off the ribbon even when its half width is close to
        // zero.
        const glm::dvec2 outside = project(mid + Yvec3<float>(2.0f * half + 0.03f, 0, 0));
        EXPECT_EQ(at(int(outside.x), int(outside.y)), (std::array<int, 3>{0, 0, 0})) << k;
    }
    // A ribbon covers more pixels than a line.
    const std::size_t ribbons = litPixels();
    drawer.shouldDrawStrandWidth(false);
    draw(drawer, YGLMavoDrawShaded);
    EXPECT_GT(ribbons, litPixels());
}

TEST_F(FurDrawing, CameraMovesTakeTheCheaperProgram) {
    YGLMavoFur drawer(fur);
    drawer.shouldDrawStrandWidth(true);
    drawer.disableNonIdleActionStrandWidth(true);
    draw(drawer, YGLMavoDrawShaded, YGLMavoInteractionLeft);
    ASSERT_TRUE(drawer.interactiveProgram() != nullptr);
    // With the width switched off during interaction, the program needs one shader less than the
    // idle one, which still draws ribbons.
    EXPECT_EQ(drawer.interactiveProgram()->shaders().size(), 2u);
    draw(drawer, YGLMavoDrawShaded, YGLMavoInteractionIdle);
    ASSERT_TRUE(drawer.idleProgram() != nullptr);
    EXPECT_EQ(drawer.idleProgram()->shaders().size(), 3u);
    // A second drawer with the same choices shares the programs.
    YGLMavoFur other(fur);
    other.shouldDrawStrandWidth(true);
    draw(other, YGLMavoDrawShaded, YGLMavoInteractionIdle);
    // The other drawer never set the interaction option, so sharing goes by what the idle frame
    // uses, not by every setting of the drawer.
    EXPECT_EQ(other.idleProgram(), drawer.idleProgram());
}

TEST_F(FurDrawing, ObjectSelectionAndPointsUseTheCurrentColourOrVertices) {
    YGLMavoFur drawer(fur);
    // The current colour is not touched by draw() before the strands are drawn, so selection lines
    // come out white while the points below keep their strand colours.
    glColor3f(1.0f, 1.0f, 1.0f);
    draw(drawer, YGLMavoDrawObjectSelect);
    const Yvec3<float>* p = fur.strand(4)->vertices();
    EXPECT_TRUE(near(project(p[5]), {255, 255, 255}));
    const std::size_t lines = litPixels();
    draw(drawer, YGLMavoDrawPoints);
    EXPECT_TRUE(near(project(p[5]), colourOf(4)));
    EXPECT_LT(litPixels(), lines);  // points only: 12 per strand
}

TEST_F(FurDrawing, HighlightDrawsTheTipsInTheHighlightColour) {
    YGLMavoFur drawer(fur);
    drawer.shouldDrawStrandsHighlighted(true);
    drawer.strandHighlightColour(YMavoColour4<float>{1.0f, 0.0f, 1.0f, 1.0f});
    draw(drawer, YGLMavoDrawShaded);
    // Vertex 11 is the last one, so only the tip is checked here; the colour between root and tip
    // is left open.
    for (std::size_t k = 0; k < fur.numStrands(); ++k)
        EXPECT_TRUE(near(project(fur.strand(k)->vertices()[11]), {255, 0, 255})) << k;
}

TEST_F(FurDrawing, TangentLinesCoverEnabledStrandsOnly) {
    YMavoFur groom(&owner, 12);
    // Strand 1 lacks the 0x2 bit that the other masks have, and that alone must keep it and its
    // tangents out of the frame.
    gltest::addStrands(groom, gltest::rowOfRoots(4, 1.0f), 1.5f, 0.0f, {0x3, 0x1, 0x3, 0x3});
    YGLMavoFur drawer(groom);
    drawer.shouldDrawStrandTangents(true);
    drawer.strandTangentScale(0.12f);
    draw(drawer, YGLMavoDrawShaded);
    // Each tangent runs from a vertex along the strand, so the strand turns cyan; the masked strand is not
    // drawn at all, tangents included.
    for (std::size_t k : {0u, 2u, 3u}) EXPECT_TRUE(near(project(groom.strand(k)->vertices()[4]), {0, 255, 255})) << k;
    EXPECT_FALSE(near(project(groom.strand(1)->vertices()[4]), {0, 255, 255}));
    EXPECT_FALSE(near(project(groom.strand(1)->vertices()[4]), colourOf(1)));
    // The tip's tangent keeps the last edge's direction: it reaches past the tip by the scale.
    const Yvec3<float> tip = groom.strand(0)->vertices()[11];
    // 0.1 lies within the tangent's 0.12. 0.25 is 0.13 beyond its end, almost 3 pixels, which is
    // more than the one pixel near() allows.
    EXPECT_TRUE(near(project(tip + Yvec3<float>(0.0f, 0.1f, 0.0f)), {0, 255, 255}));
    EXPECT_FALSE(near(project(tip + Yvec3<float>(0.0f, 0.25f, 0.0f)), {0, 255, 255}));
}

}  // namespace
