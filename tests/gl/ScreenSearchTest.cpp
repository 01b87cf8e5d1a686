// The screen-rectangle strand search against a CPU reference of the same projection and slab test, with
// GLM doing the matrix work.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

#include "GLTestSupport.h"
#include "GroomTestSupport.h"
#include "YGLMavoFur.h"
#include "YGLMavoStrandsVBO.h"

using gltest::GLTest;

namespace {

// Each comparing test sets a view, grows a groom, builds a drawer and syncs its buffers before
// searching. setView feeds both sides: reference() reads the GLM matrices, while the groom is
// built on the owner that holds copies of them. Both sides come down to strand indices in rising
// order, so the vectors are compared directly and a duplicate or a changed order fails too. A
// rectangle is given in pixels by its centre and full size, not by a corner.
struct Rect {
    float x, y, w, h;
};

class ScreenSearch : public GLTest {
protected:
    // Call this before reference(), which divides by port[2] and port[3] and multiplies the two
    // GLM matrices. The camera stands at z = 3 and looks towards negative z.
    void setView(int width, int height) {
        view = glm::lookAt(glm::vec3(0.3f, 0.8f, 3.0f), glm::vec3(0, 0.5f, 0), glm::vec3(0, 1, 0));
        projection = glm::perspective(glm::radians(45.0f), float(width) / float(height), 0.1f, 20.0f);
        // GLM stores columns one after the other: the same sixteen floats as the row-vector matrices.
        std::memcpy(owner.modelView.m, glm::value_ptr(view), 64);
        std::memcpy(owner.projection.m, glm::value_ptr(projection), 64);
        owner.port[2] = std::uint32_t(width);
        owner.port[3] = std::uint32_t(height);
    }
    // Random strands around the origin; some reach behind the camera at z > 3.
    void growRandom(YMavoFur& groom, std::size_t count, unsigned seed) {
        // The fixed seed makes a run repeatable. The exact positions don't matter to the
        // comparisons, because reference() reads the vertices back from the groom.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> u(-1.5f, 1.5f);
        const std::size_t n = groom.numVerticesPerStrand();
        groom.startUpdatingStrands();
        for (std::size_t k = 0; k < count; ++k) {
            const Yvec3<float> root(u(random), u(random) * 0.5f, u(random) * 2.0f);
            // The z step reaches 0.45 either way, so a strand of 12 vertices can travel almost 5
            // units in depth and pass through the camera plane, which brings in segments with one
            // end behind the viewer.
            const Yvec3<float> step(u(random) * 0.05f, 0.08f + 0.02f * u(random), u(random) * 0.3f);
            auto vertices = gltest::strandVertices(root, n, 0.0f, 0.0f, k);
            // strandVertices fills the whole vertex records; here the positions are replaced with
            // a straight line from the root.
            for (std::size_t j = 0; j < n; ++j) vertices[j].position = root + step * float(j);
            // Strands 3, 10, 17 and so on get 0x1 instead of 0x3. ModesFilterTheHits expects
            // exactly these to be missing from the enabled strands, so the two must change
            // together.
            groom.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0),
                            (k % 7 == 3) ? 0x1 : 0x3, 1.0f, 1.0f);
        }
        groom.stopUpdatingStrands(YMavoFur::StrandSetChanged);
    }
    // The reference: every segment projected by GLM, clipped against the box by the slab test.
    std::vector<std::size_t> reference(const YMavoFur& groom, const Rect& r) const {
        const glm::mat4 m = projection * view;
        const double vw = owner.port[2], vh = owner.port[3];
        // Pixels become normalised device coordinates. In a 640 x 480 view the rectangle {300,
        // 250, 60, 40} has cx = 600 / 640 - 1 = -0.0625 and rx = 120 / 640 / 2 = 0.09375, so the
        // box runs from -0.15625 to 0.03125 in x.
        const float cx = float(2.0 * r.x / vw - 1.0), cy = float(2.0 * r.y / vh - 1.0);
        const float rx = float(2.0 * r.w / vw) * 0.5f, ry = float(2.0 * r.h / vh) * 0.5f;
        const glm::vec3 lo(cx - rx, cy - ry, -1.0f), hi(cx + rx, cy + ry, 1.0f);
        const auto project = [&](const Yvec3<float>& p) {
            const glm::vec4 h = m * glm::vec4(p.x, p.y, p.z, 1.0f);
            // Dividing by a negative w would mirror a point behind the camera into the view, and
            // zero would give no point at all. Such vertices go to a z far below the box instead;
            // a segment with both ends there has no extent in z, lies outside that slab and
            // misses.
            return h.w > 0.0f ? glm::vec3(h) / h.w : glm::vec3(0.0f, 0.0f, -3.4e38f);
        };
        std::vector<std::size_t> hits;
        const std::size_t n = groom.numVerticesPerStrand();
        for (std::size_t k = 0; k < groom.numStrands(); ++k) {
            const Yvec3<float>* p = groom.strand(k)->vertices();
            for (std::size_t j = 0; j + 1 < n; ++j) {
                const glm::vec3 a = project(p[j]), b = project(p[j + 1]);
                // The interval starts as the segment itself, not its endless line, and each axis
                // narrows it. With a = -1, b = 1 and a slab from -0.5 to 0.5, t0 is 0.25 and t1 is
                // 0.75.
                float tmin = 0.0f, tmax = 1.0f;
                for (int c = 0; c < 3; ++c) {
                    // A segment parallel to a slab divides by zero and gets infinities: of
                    // opposite sign when it lies between the planes, which leaves the interval
                    // alone, and of equal sign when it lies outside, which empties it.
                    const float inv = 1.0f / (b[c] - a[c]);
                    const float t0 = (lo[c] - a[c]) * inv, t1 = (hi[c] - a[c]) * inv;
                    tmin = std::max(tmin, std::min(t0, t1));
                    tmax = std::min(tmax, std::max(t0, t1));
                }
                // The comparison is strict, so a segment that shares a single point with the box
                // is not a hit.
                if (tmin < tmax) {
                    hits.push_back(k);
                    // One crossing segment is enough; going on would list the strand again.
                    break;
                }
            }
        }
        return hits;
    }
    std::vector<std::size_t> search(YGLMavoFur& drawer, const Rect& r, YMavoSelectMode mode) {
        std::vector<YMavoStrand*> found;
        // The call has to return true even when it finds nothing. Cases that expect false call the
        // drawer directly.
        EXPECT_TRUE(drawer.searchForSelectedStrandsIn2DScreenRectangle(r.x, r.y, r.w, r.h, found, mode));
        std::vector<std::size_t> indices;
        for (const YMavoStrand* s : found) indices.push_back(s->index());
        return indices;
    }

    glm::mat4 view, projection;
    // The grooms keep a pointer to this member. They are locals of the test bodies, so the fixture
    // outlives them.
    gltest::ViewOwner owner;
};

TEST_F(ScreenSearch, FindsExactlyTheStrandsWhoseSegmentsCrossTheRectangle) {
    setView(640, 480);
    // 12 vertices take the staged kernel, 80 the one-invocation-per-32-strands kernel.
    for (std::size_t perStrand : {12u, 64u, 65u, 80u}) {
        YMavoFur groom(&owner, perStrand);
        growRandom(groom, 333, unsigned(perStrand));
        YGLMavoFur drawer(groom);
        bool changed = false;
        drawer.strandsVBO().syncVBOs(changed);
        std::mt19937 random(7);
        // The centres lie within the view but the sides can hang over its edge, and the reference
        // doesn't cut them off there: a centre at x = 0 with width 200 covers pixels -100 to 100.
        std::uniform_real_distribution<float> px(0.0f, 640.0f), py(0.0f, 480.0f), size(5.0f, 200.0f);
        std::size_t total = 0;
        for (int i = 0; i < 12; ++i) {
            const Rect r{px(random), py(random), size(random), size(random)};
            const auto expected = reference(groom, r);
            total += expected.size();
            EXPECT_EQ(search(drawer, r, YMavoSelectAllStrands), expected) << perStrand << " rect " << i;
        }
        EXPECT_GT(total, 20u) << perStrand;  // the rectangles do catch strands
    }
}

// A groom of 2,300,000 strands of 4 vertices asks for more work groups of 32 strands than one dispatch of
// the context takes (GL_MAX_COMPUTE_WORK_GROUP_COUNT), while its positions fit one storage block: the
// search is split by the work-group count and finds exactly the strands the reference finds, those past
// the first dispatch too. In one dispatch the context refused it and the search found nothing.
TEST_F(ScreenSearch, AGroomPastOneDispatchsWorkGroupsIsSearchedWhole) {
    GLint groups = 0;
    glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &groups);
    ASSERT_GT(groups, 0);
    // These strands need 71875 groups of 32. With a limit of 65535 groups one dispatch reaches
    // 2097120 strands, which leaves 202880 for another. A context that allows 71875 groups or more
    // fails the assertion below, since it would not exercise the split.
    const std::size_t count = 2300000;
    ASSERT_GT(count, std::size_t(groups) * 32) << "the groom passes one dispatch's work groups";
    setView(640, 480);
    YMavoFur groom(&owner, 4);
    growRandom(groom, count, 11);
    YGLMavoFur drawer(groom);
    bool changed = false;
    drawer.strandsVBO().syncVBOs(changed);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The whole view, and a rectangle about its middle.
    for (const Rect& r : {Rect{320, 240, 640, 480}, Rect{300, 250, 60, 40}}) {
        const auto expected = reference(groom, r);
        EXPECT_GT(expected.size(), 1000u);
        // reference() walks the strands in order, so the last entry is the highest index hit.
        EXPECT_GT(expected.back(), std::size_t(groups) * 32) << "strands past the first dispatch are found";
        const auto found = search(drawer, r, YMavoSelectAllStrands);
        EXPECT_EQ(found.size(), expected.size());
        EXPECT_TRUE(found == expected);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ScreenSearch, ModesFilterTheHits) {
    setView(400, 300);
    YMavoFur groom(&owner, 12);
    growRandom(groom, 100, 3);
    // Half of the 100 strands are displayed, the ones with index below 50, which the loop below
    // relies on.
    groom.displayDensityScale(0.5f);
    YGLMavoFur drawer(groom);
    bool changed = false;
    drawer.strandsVBO().syncVBOs(changed);
    const Rect whole{200.0f, 150.0f, 400.0f, 300.0f};
    const auto all = reference(groom, whole);
    EXPECT_EQ(search(drawer, whole, YMavoSelectAllStrands), all);
    std::vector<std::size_t> enabled, displayed;
    for (std::size_t k : all) {
        // A displayed strand must be enabled as well: 10 is in neither list, 60 is only enabled,
        // and 11 can be in both.
        if (k % 7 == 3) continue;
        enabled.push_back(k);
        if (k < 50) displayed.push_back(k);
    }
    EXPECT_EQ(search(drawer, whole, YMavoSelectEnabledStrands), enabled);
    EXPECT_EQ(search(drawer, whole, YMavoSelectDisplayedStrands), displayed);
    // A value cast from outside the modes used above selects nothing, yet the call still succeeds.
    EXPECT_TRUE(search(drawer, whole, YMavoSelectMode(3)).empty());
}

TEST_F(ScreenSearch, StrandCountsThatLeaveAPartialLastWord) {
    setView(320, 240);
    YMavoFur groom(&owner, 12);
    // With 32 strands to a word, the 33rd sits alone in the second one. The remaining 31 bits
    // stand for no strand and must not come back as indices.
    growRandom(groom, 33, 11);
    YGLMavoFur drawer(groom);
    bool changed = false;
    drawer.strandsVBO().syncVBOs(changed);
    const Rect whole{160.0f, 120.0f, 320.0f, 240.0f};
    const auto found = search(drawer, whole, YMavoSelectAllStrands);
    EXPECT_EQ(found, reference(groom, whole));
    for (std::size_t k : found) EXPECT_LT(k, 33u);
}

TEST_F(ScreenSearch, StrandsBehindTheCameraAreNeverHit) {
    setView(320, 240);
    YMavoFur groom(&owner, 12);
    groom.startUpdatingStrands();
    // The root has the eye's x and y but lies one unit behind it, and the rectangle below covers
    // the whole view, so only the handling of depth can keep the strand out.
    auto vertices = gltest::strandVertices(Yvec3<float>(0.3f, 0.8f, 4.0f), 12, 0.5f, 0.0f, 0);
    groom.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f, 1.0f);
    groom.stopUpdatingStrands(YMavoFur::StrandSetChanged);
    YGLMavoFur drawer(groom);
    bool changed = false;
    drawer.strandsVBO().syncVBOs(changed);
    EXPECT_TRUE(search(drawer, Rect{160.0f, 120.0f, 320.0f, 240.0f}, YMavoSelectAllStrands).empty());
}

TEST_F(ScreenSearch, NoOwnerOrNoProjectionFindsNothing) {
    YMavoFur orphan(nullptr, 12);
    gltest::addStrands(orphan, gltest::rowOfRoots(4, 1.0f), 1.0f, 0.0f);
    YGLMavoFur drawer(orphan);
    // The vector starts with an entry so that the emptiness check shows the search clears it even
    // when it fails.
    std::vector<YMavoStrand*> found{nullptr};
    EXPECT_FALSE(drawer.searchForSelectedStrandsIn2DScreenRectangle(10, 10, 20, 20, found, YMavoSelectAllStrands));
    EXPECT_TRUE(found.empty());

    setView(64, 64);
    owner.haveProjection = false;
    YMavoFur groom(&owner, 12);
    gltest::addStrands(groom, gltest::rowOfRoots(4, 1.0f), 1.0f, 0.0f);
    YGLMavoFur viewed(groom);
    found.push_back(nullptr);
    EXPECT_FALSE(viewed.searchForSelectedStrandsIn2DScreenRectangle(10, 10, 20, 20, found, YMavoSelectAllStrands));
    EXPECT_TRUE(found.empty());
}

}  // namespace
