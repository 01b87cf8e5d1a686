// ymMavoCreate -createProxy and -splitPerMask: the spreading order, the averaged vertex count, the
// density that states a strand count, resampling and the affine maps on their own; then from MEL,
// copies of the grid groom's strands on meshes moved in space, handed to the nearest surface, with
// undo and redo, and the split of a groom by its masks.
#include <gtest/gtest.h>

#include <maya/MStringArray.h>

#include <cfloat>
#include <cmath>
#include <set>

#include "CommandTestSupport.h"
#include "YmMavoCreateCmd_proxy.h"
#include "YmMavoFurNode.h"

namespace {

using namespace YmMavoProxy;

// The size check, the distinct count and the upper bound together prove a permutation of 0 to n -
// 1: n values, no two alike, none out of range. The sizes mix powers of two (1, 2, 8, 4096) with
// others such as 17 and 1000, where the order has to leave out the positions between n and the
// next power of two. Zero items must give an empty order, and the loop moves on before order[0] is
// read.
TEST(ProxyKernels, TheStrideOrderVisitsEveryItemOnceFromZero) {
    for (std::uint32_t n : {0u, 1u, 2u, 3u, 5u, 8u, 17u, 1000u, 4096u}) {
        SCOPED_TRACE(n);
        const std::vector<std::uint32_t> order = strideOrder(n);
        ASSERT_EQ(order.size(), n);
        if (n == 0) continue;
        EXPECT_EQ(order[0], 0u);
        EXPECT_EQ(std::set<std::uint32_t>(order.begin(), order.end()).size(), n);
        for (std::uint32_t k : order) EXPECT_LT(k, n);
    }
    // 1000 items: P = 1024, the step the top ten bits of 0x9E3779B97F4A7C15 with the lowest bit set.
    const std::uint64_t step = (0x9E3779B97F4A7C15ull >> 54) | 1u;
    // The top ten bits give 632, and setting the lowest bit makes 633. An odd step shares no
    // factor with 1024, so stepping by it modulo 1024 meets every residue once before it repeats.
    ASSERT_EQ(step, 633u);
    const std::vector<std::uint32_t> order = strideOrder(1000);
    EXPECT_EQ(order[1], 633u);
    // 2 * 633 = 1266, which wraps to 242. Both 633 and 242 lie below 1000, so no position is
    // passed over before either of them and they stand at places 1 and 2.
    EXPECT_EQ(order[2], (2 * 633u) % 1024u);
}

// The count is the mean plus one, rounded down to a multiple of four, with four as the floor. A
// mean of 15 gives 16 and stays 16, while 14 gives 15 and drops to 12. The mixed case has a sum of
// 27 over 2 strands: 13.5 + 1 = 14.5, which drops to 12. A sum and count of zero must still give 4
// instead of dividing by zero.
TEST(ProxyKernels, TheVertexCountIsTheMeanPlusOneInFoursAndNeverBelowFour) {
    const struct {
        double sum;
        std::size_t count;
        std::size_t expected;
    } cases[] = {{15, 1, 16}, {14, 1, 12}, {12, 1, 12}, {15 * 3, 3, 16}, {15 + 12, 2, 12},
                 // Two vertices a strand: 2 + 1 = 3 has no multiple of four but 0.
                 {2, 1, 4}, {3, 1, 4}, {0, 0, 4}};
    for (const auto& c : cases) EXPECT_EQ(averagedVertexCount(c.sum, c.count), c.expected) << c.sum << " / " << c.count;
}

// A density states a count when area times density, multiplied in single precision and then
// truncated, gives that count back. A density that is one rounding step too low would lose a
// strand, so the test walks areas and counts of very different sizes instead of trusting count /
// area.
TEST(ProxyKernels, TheDensityStatesTheCountOnEverySurface) {
    for (float area : {1.0f, 0.333333f, 24.0f, 3.14159265f, 7.1e-3f, 12345.678f}) {
        for (std::size_t count : {1u, 2u, 3u, 7u, 100u, 999u, 40000u, 1234567u}) {
            SCOPED_TRACE(std::to_string(area) + " x " + std::to_string(count));
            const float d = densityForCount(area, count);
            const double got = std::trunc(double(area * d));
            if (got == double(count)) continue;
            // Where no single-precision density gives the count, the nearest count below it, and the
            // next density up overshoots.
            EXPECT_LT(got, double(count));
            // This pins the fallback as the largest density that does not overshoot: one
            // representable step up already gives more than the count.
            EXPECT_GT(std::trunc(double(area * std::nextafterf(d, FLT_MAX))), double(count));
        }
    }
    // An area of zero, NaN or less than zero has no usable density, and neither has a count of
    // zero. All of them must give exactly 0 and not an infinity, a NaN or a negative value.
    EXPECT_EQ(densityForCount(0.0f, 10), 0.0f);
    EXPECT_EQ(densityForCount(NAN, 10), 0.0f);
    EXPECT_EQ(densityForCount(-1.0f, 10), 0.0f);
    EXPECT_EQ(densityForCount(5.0f, 0), 0.0f);
}

// Five source points resampled to nine step by (5 - 1) / (9 - 1) = 0.5 of a segment. With z = k *
// k the segments have different slopes, so a wrong segment or fraction shows up in z. For k = 3, t
// = 1.5 lies halfway between points 1 and 2, and z is 1 + (4 - 1) * 0.5 = 2.5.
TEST(ProxyKernels, ResamplingStepsEvenlyAlongTheStrandAndCarriesThePoints) {
    std::vector<Yvec3<float>> line;
    for (int k = 0; k < 5; ++k) line.emplace_back(float(k), 0.0f, float(k * k));
    Yhmat3<double> m;
    for (int i = 0; i < 16; ++i) m.m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    // The translation sits in the fourth row, since points are row vectors multiplied from the
    // left.
    m(3, 0) = 10.0;
    m(3, 1) = -2.0;
    const Affine move = Affine::from(m);
    std::vector<Yvec3<float>> out;
    resample(line.data(), line.size(), 9, move, out);
    ASSERT_EQ(out.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        const float t = float(k) * 0.5f;
        const int i = int(std::floor(t));
        // At the last sample t is 4, so i + 1 would be 5, past the end of the source. The clamp
        // keeps j at 4, and the fraction is 0 there anyway.
        const int j = std::min(i + 1, 4);
        const float f = t - float(i);
        EXPECT_FLOAT_EQ(out[k].x, 10.0f + t);
        EXPECT_FLOAT_EQ(out[k].y, -2.0f);
        EXPECT_FLOAT_EQ(out[k].z, float(i * i) + float(j * j - i * i) * f);
    }
    // Fewer points than the source: the ends stay.
    resample(line.data(), line.size(), 4, Affine(), out);
    EXPECT_FLOAT_EQ(out.front().z, 0.0f);
    EXPECT_FLOAT_EQ(out.back().z, 16.0f);
    // A source without points still has to fill the output to the requested size. Only the size is
    // checked, not the values.
    resample(line.data(), 0, 4, Affine(), out);
    EXPECT_EQ(out.size(), 4u);
}

TEST(ProxyKernels, MapsInvertChainAndCarryNormals) {
    // A rotation about z by 0.7, a scale of 2 along x and a translation; the last element 2 halves it.
    const double c = std::cos(0.7), s = std::sin(0.7);
    Yhmat3<double> m;
    const double rows[4][4] = {{2 * c, 2 * s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {6.0, -2.0, 4.0, 2.0}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m(r, k) = rows[r][k];
    // Building the map divides by the last element, so the translation (6, -2, 4) with a last
    // element of 2 becomes (3, -1, 2).
    const Affine a = Affine::from(m);
    EXPECT_DOUBLE_EQ(a.t[0], 3.0);
    EXPECT_DOUBLE_EQ(a.t[2], 2.0);
    Affine inv;
    ASSERT_TRUE(a.inverse(inv));
    const Yvec3<double> p(0.3, -1.7, 2.5);
    const Yvec3<double> back = inv.point(a.point(p));
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);
    EXPECT_NEAR(back.z, p.z, 1e-12);
    // then() applies the map it is called on first and its argument second, so a.then(inv) has to
    // bring the point back to where it began.
    const Yvec3<double> chained = a.then(inv).point(p);
    EXPECT_NEAR(chained.x, p.x, 1e-12);
    EXPECT_NEAR(chained.y, p.y, 1e-12);
    // A normal stays perpendicular to carried tangents.
    const Yvec3<double> t1(1, 0, 0), t2(0, 1, 0);
    // The scale differs between axes, so normals have a mapping of their own, separate from
    // direction(). The normal is tested by its dot product with both carried tangents, which
    // leaves its length open.
    const Yvec3<double> n = a.normal(Yvec3<double>(0, 0, 1));
    const Yvec3<double> d1 = a.direction(t1), d2 = a.direction(t2);
    EXPECT_NEAR(n.x * d1.x + n.y * d1.y + n.z * d1.z, 0.0, 1e-12);
    EXPECT_NEAR(n.x * d2.x + n.y * d2.y + n.z * d2.z, 0.0, 1e-12);
    const Yvec3<double> tangentNormal = a.normal(Yvec3<double>(1, 0, 0));
    EXPECT_NEAR(tangentNormal.x * a.direction(Yvec3<double>(0, 1, 0)).x +
                    tangentNormal.y * a.direction(Yvec3<double>(0, 1, 0)).y,
                0.0, 1e-12);
    // All entries of the linear part are zero while the last element is 1, so the division is fine
    // but the map flattens space to a point. inverse() must report this by returning false.
    Yhmat3<double> flat;
    for (int i = 0; i < 16; ++i) flat.m[i] = 0.0;
    flat(3, 3) = 1.0;
    EXPECT_FALSE(Affine::from(flat).inverse(inv));
}

// Shared ground for the command tests: target meshes are placed over the fixture's groom, the
// command is run from MEL, and the resulting fur nodes are looked up by transform name and
// compared with the source in world space.
class ProxyCommandTest : public commandtest::CommandTest {
protected:
    // A 3 x 3 grid mesh over [0, 1]^2 placed by a scale in x and y and a translation.
    MObject placedGrid(double sx, double tx, double tz) {
        // The grid is built first and then moved through its transform, so its own vertices stay
        // in [0, 1] and the command has to account for the placement.
        const MObject transform = makeGrid(3);
        const double m[4][4] = {{sx, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {tx, 0, tz, 1}};
        setTransform(transform, m);
        return transform;
    }
    static std::string nameOf(const MObject& node) { return MFnDagNode(node).name().asChar(); }
    // Runs ymMavoCreate and returns the names it gives as its result. A failure is recorded but
    // does not stop the test, so callers assert the length before they index the array.
    MStringArray create(const std::string& args) {
        MCommandResult r;
        MStringArray made;
        EXPECT_TRUE(mel("ymMavoCreate " + args, r)) << errors();
        EXPECT_TRUE(r.getResult(made));
        return made;
    }
    // Returns null when the name is not in the scene or when the transform cannot be extended to a
    // shape, so a caller can assert on the pointer.
    YmMavoFurNode* furOf(const MString& transform) {
        MSelectionList list;
        MDagPath path;
        if (!list.add(transform) || !list.getDagPath(0, path) || !path.extendToShape()) return nullptr;
        return YmMavoFurNode::furNode(path.node());
    }
    // World positions of every vertex of every strand.
    static std::vector<Yvec3<float>> worldVertices(const YMavoFur& fur) {
        std::vector<Yvec3<float>> out;
        for (const YMavoStrand* s : fur.strands())
            for (std::size_t k = 0; k < s->numVertices(); ++k) {
                // Strand vertices are stored in the space of the surface they grow on. Multiplying
                // by the surface matrix brings source and copies into one space, which is needed
                // because their meshes have different transforms.
                const Yvec3<float>& p = s->vertices()[k];
                const Yvec3<double> w = Yvec3<double>(p.x, p.y, p.z) * fur.surfaceMatrix();
                out.emplace_back(float(w.x), float(w.y), float(w.z));
            }
        return out;
    }
    std::size_t enabledCount() {
        std::size_t n = 0;
        for (const YMavoStrand* s : groom().strands()) n += s->isEnabled() ? 1 : 0;
        return n;
    }
    // Empties the value of each groom file attribute in a saved scene, from the end of the key up
    // to the next semicolon, and keeps the rest of the statement. Two scene texts can then be
    // compared where only that file name may differ. The search resumes one character after the
    // last match, so it ends once no further key follows.
    static std::string withoutGroomFileName(std::string text) {
        const std::string key = "setAttr \".gfp\" -type \"string\" ";
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
            text.erase(at + key.size(), text.find(';', at) - at - key.size());
        return text;
    }
    static bool densityStates(YmMavoFurNode* node) {
        MFnDependencyNode fn(node->thisMObject());
        // The attribute is read as a double and narrowed to float, so the product below is rounded
        // in single precision just as in the density kernel test.
        const float d = float(fn.findPlug("masterDensity", true).asDouble());
        const YMavoFur& fur = *node->fur(false);
        return std::trunc(double(fur.calculateTotalArea() * d)) == double(fur.numStrands());
    }
};

// The left mesh covers x from 0 to 0.5 and the right one from 0.5 to 1, so the pair covers the
// whole groom and every strand has a mesh below or above its root.
TEST_F(ProxyCommandTest, StrandsGoToTheNearestSurfaceInItsOwnSpaceAndUndoAndRedoGiveThemBack) {
    // Two half grids side by side under the groom, each with its own scale and offset, a little above.
    const MObject left = placedGrid(0.5, 0.0, 0.001);
    const MObject right = placedGrid(0.5, 0.5, 0.001);
    const std::size_t n = groom().numStrands();
    const std::size_t vertices = groom().numVerticesPerStrand();
    const std::vector<Yvec3<float>> sourceWorld = worldVertices(groom());
    const std::string before = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    const MStringArray made = create("-cp 1.0 " + transformName() + " " + nameOf(left) + " " + nameOf(right));
    ASSERT_EQ(made.length(), 2u);
    // Creating both proxies has to be a single undo step, which lets one undo and one redo below
    // cover the whole command.
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    EXPECT_TRUE(warnings().empty()) << warnings();
    YmMavoFurNode* a = furOf(made[0]);
    YmMavoFurNode* b = furOf(made[1]);
    ASSERT_TRUE(a && b);
    const std::size_t na = a->fur(true)->numStrands(), nb = b->fur(true)->numStrands();
    EXPECT_GT(na, 0u);
    EXPECT_GT(nb, 0u);
    // With a ratio of 1 no strand may be lost or copied to both meshes.
    EXPECT_EQ(na + nb, n);
    // Each copy is rooted on the half its source root lies over, at the source's place.
    for (YmMavoFurNode* node : {a, b}) {
        const YMavoFur& fur = *node->fur(false);
        const bool isLeft = node == a;
        // All source strands have the same vertex count, so the sum is that count times the
        // strands and the mean is the count itself.
        EXPECT_EQ(fur.numVerticesPerStrand(), averagedVertexCount(double(vertices) * double(fur.numStrands()), fur.numStrands()));
        EXPECT_TRUE(densityStates(node));
        EXPECT_EQ(MFnDependencyNode(node->thisMObject()).findPlug("cvsPerStrand", true).asInt(),
                  int(fur.numVerticesPerStrand()));
        for (const YMavoStrand* s : fur.strands()) {
            const Yvec3<float>& p = s->vertices()[0];
            const Yvec3<double> w = Yvec3<double>(p.x, p.y, p.z) * fur.surfaceMatrix();
            // A root exactly on the shared edge at x = 0.5 must go to the left mesh, the one named
            // first.
            EXPECT_EQ(w.x <= 0.5, isLeft) << w.x;
            // The nearest source root is where the copy started.
            float best = FLT_MAX;
            for (std::size_t k = 0; k < n; ++k) {
                // The world positions lie strand after strand with an equal number of vertices
                // each, so strand k has its root at index k * vertices.
                const Yvec3<float>& q = sourceWorld[k * vertices];
                best = std::min(best, float((q.x - w.x) * (q.x - w.x) + (q.y - w.y) * (q.y - w.y) + (q.z - w.z) * (q.z - w.z)));
            }
            // The distance is squared, so 1e-9 allows about 3e-5 units. The meshes float 0.001
            // above the groom, which squared is 1e-6: a copy snapped onto its mesh would fail
            // here.
            EXPECT_LT(best, 1e-9f);
        }
    }
    const std::string after = sceneText();
    const std::vector<Yvec3<float>> copiedA = worldVertices(*a->fur(false));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sceneText(), before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sceneText(), after);
    // The node is looked up again by name, so the check does not rely on the pointer taken before
    // the undo.
    YmMavoFurNode* again = furOf(made[0]);
    ASSERT_TRUE(again);
    EXPECT_EQ(worldVertices(*again->fur(true)), copiedA);
}

TEST_F(ProxyCommandTest, TheRatioTakesAShareOfTheEnabledStrandsInListOrStrideOrder) {
    // Strands masked out are never copied (the split below shows it); here every strand is enabled.
    const std::size_t enabled = enabledCount();
    ASSERT_EQ(enabled, groom().numStrands());
    const std::vector<Yvec3<float>> sourceWorld = worldVertices(groom());
    const std::size_t vertices = groom().numVerticesPerStrand();
    // Copies carry no index of their source, so each is traced back through the nearest source
    // root. This works because the target grid lies exactly on the groom and the roots stay in
    // place.
    const auto rootsOf = [&](YmMavoFurNode* node) {
        // The source strands each copy came from, by nearest root.
        std::set<std::size_t> from;
        const YMavoFur& fur = *node->fur(true);
        for (const YMavoStrand* s : fur.strands()) {
            const Yvec3<float>& p = s->vertices()[0];
            const Yvec3<double> w = Yvec3<double>(p.x, p.y, p.z) * fur.surfaceMatrix();
            std::size_t nearest = 0;
            float best = FLT_MAX;
            for (std::size_t k = 0; k < groom().numStrands(); ++k) {
                const Yvec3<float>& q = sourceWorld[k * vertices];
                const float d = float((q.x - w.x) * (q.x - w.x) + (q.y - w.y) * (q.y - w.y) + (q.z - w.z) * (q.z - w.z));
                if (d < best) {
                    best = d;
                    nearest = k;
                }
            }
            from.insert(nearest);
        }
        return from;
    };
    // Rebuilds the expected choice on its own: walk the strands in list or stride order and take
    // enabled ones until the share is used up. Half of an odd number is rounded down, so 9 enabled
    // strands would give 4.
    const auto expectedTaken = [&](bool shuffle) {
        std::vector<std::uint32_t> order = strideOrder(std::uint32_t(groom().numStrands()));
        if (!shuffle)
            for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
        std::set<std::size_t> taken;
        std::size_t take = std::size_t(double(enabled) * 0.5);
        for (std::uint32_t k : order) {
            if (take == 0) break;
            // A disabled strand is passed over before the count goes down, so it does not use up a
            // place in the share.
            if (!groom().strands()[k]->isEnabled()) continue;
            --take;
            taken.insert(k);
        }
        return taken;
    };
    for (const bool shuffle : {false, true}) {
        SCOPED_TRACE(shuffle);
        const MObject grid = placedGrid(1.0, 0.0, 0.0);
        const MStringArray made = create(std::string("-cp 0.5 ") + (shuffle ? "-sss " : "") + transformName() + " " + nameOf(grid));
        ASSERT_EQ(made.length(), 1u);
        YmMavoFurNode* node = furOf(made[0]);
        ASSERT_TRUE(node);
        EXPECT_EQ(rootsOf(node), expectedTaken(shuffle));
    }
    // A ratio of 2 or of 0 is all of them.
    for (const char* ratio : {"2", "0"}) {
        const MObject grid = placedGrid(1.0, 0.0, 0.0);
        const MStringArray made = create(std::string("-cp ") + ratio + " " + transformName() + " " + nameOf(grid));
        ASSERT_EQ(made.length(), 1u);
        EXPECT_EQ(furOf(made[0])->fur(true)->numStrands(), enabled) << ratio;
    }
}

// The limit weighs directions differently. A height of 0.5 counts as 0.005, which is within 0.01,
// while a shift along the surface counts in full.
TEST_F(ProxyCommandTest, RootsAlongTheSurfaceBeyondTheLimitAreSkippedWithAWarning) {
    // Hovering 0.5 above: a hundredth of that height counts, within a limit of 0.01.
    const MObject above = placedGrid(1.0, 0.0, 0.5);
    MStringArray made = create("-cp 1 -mrd 0.01 " + transformName() + " " + nameOf(above));
    ASSERT_EQ(made.length(), 1u);
    EXPECT_EQ(furOf(made[0])->fur(true)->numStrands(), groom().numStrands());
    // Moved 3 along the surface: every root is refused, the proxy stays empty with a density of 0.
    const MObject aside = placedGrid(1.0, 3.0, 0.0);
    mayasim::clearMessages();
    made = create("-cp 1 " + transformName() + " " + nameOf(aside));
    ASSERT_EQ(made.length(), 1u);
    YmMavoFurNode* empty = furOf(made[0]);
    EXPECT_EQ(empty->fur(true)->numStrands(), 0u);
    EXPECT_EQ(MFnDependencyNode(empty->thisMObject()).findPlug("masterDensity", true).asDouble(), 0.0);
    const std::vector<std::string> shown = mayasim::messageTexts(mayasim::MessageKind::Warning);
    // The warning names the source fur shape by its full path, not the new proxy, and gives the
    // number of strands left out.
    const std::string expected =
        std::string(MDagPath::getAPathTo(m_node).fullPathName().asChar()) + ": skipped " +
        std::to_string(groom().numStrands()) + " strands.";
    EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end()) << expected;
}

// The first cases give a proxy option without -createProxy and expect the exact message. The later
// calls leave out one of the two inputs: a mesh alone lacks the fur node, and a groom alone lacks
// the mesh.
TEST_F(ProxyCommandTest, RefusalsOfTheProxyFlags) {
    const MObject grid = placedGrid(1.0, 0.0, 0.0);
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"-cm -mrd 0.1", "The -maxRerootDistance/-mrd option can only be used with -createProxy."},
        {"-sss", "The -shuffleSrcStrands/-sss option can only be used with -createProxy."},
    };
    for (const auto& c : cases) {
        mayasim::clearMessages();
        EXPECT_FALSE(mel("ymMavoCreate " + c.args + " " + nameOf(grid)));
        const std::vector<std::string> shown = mayasim::messageTexts(mayasim::MessageKind::Error);
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.message), shown.end()) << c.message;
    }
    const std::string before = sceneText();
    EXPECT_FALSE(mel("ymMavoCreate -cp 1 " + nameOf(grid)));
    EXPECT_NE(errors().find("ymMavoCreate -- Please select an input fur node.\n"), std::string::npos) << errors();
    EXPECT_FALSE(mel("ymMavoCreate -spm " + transformName()));
    EXPECT_NE(errors().find("ymMavoCreate -- Please select an input mesh.\n"), std::string::npos) << errors();
}

TEST_F(ProxyCommandTest, SplittingPerMaskGivesTheEnabledAndTheMaskedOutStrandsAndLeavesTheMasks) {
    // Mask out the strands on the first three faces.
    const std::string mesh = MFnDagNode(m_meshTransform).name().asChar();
    ASSERT_TRUE(mel("select -r " + mesh + ".f[0:2]; ymMavoStrands -maskByFaceSelection"));
    pull();
    const std::vector<unsigned char> masks = flags();
    std::size_t enabled = 0, maskedOut = 0;
    for (const YMavoStrand* s : groom().strands()) {
        enabled += s->isEnabled() ? 1 : 0;
        // Only strands with an enabled root that the mask turns off are counted here. A strand
        // whose root is disabled is not expected in the _B groom.
        maskedOut += s->isRootEnabled() && !s->isMaskEnabled() ? 1 : 0;
    }
    ASSERT_GT(enabled, 0u);
    ASSERT_GT(maskedOut, 0u);
    const MObject grid = placedGrid(1.0, 0.0, 0.0);
    const std::string before = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("ymMavoCreate -spm " + transformName() + " " + nameOf(grid))) << errors();
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    const std::string base = transformName();
    // The two results are found by name: the source transform's name with _A for the enabled
    // strands and _B for the masked-out ones.
    YmMavoFurNode* a = furOf(MString((base + "_A").c_str()));
    YmMavoFurNode* b = furOf(MString((base + "_B").c_str()));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->fur(true)->numStrands(), enabled);
    EXPECT_EQ(b->fur(true)->numStrands(), maskedOut);
    pull();
    // The split must leave the source's own mask flags as they were, so they are pulled afresh and
    // compared with the copy taken before the command.
    EXPECT_EQ(flags(), masks);
    const std::string after = sceneText();
    ASSERT_TRUE(mayasim::undo());
    // The source's masks were edited twice, so the scene now saves its groom beside it: only the groom
    // file's name differs, and the masks it holds are those of before.
    EXPECT_EQ(withoutGroomFileName(sceneText()), withoutGroomFileName(before));
    EXPECT_EQ(flags(), masks);
    ASSERT_TRUE(mayasim::redo());
    // Here the texts are compared whole, groom file name included, since both were taken after the
    // split was applied.
    EXPECT_EQ(sceneText(), after);
}

}  // namespace
