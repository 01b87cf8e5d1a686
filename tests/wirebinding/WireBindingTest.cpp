// The wire tool's groom edits on a grown groom, without Maya.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "YMavoFurGrowth.h"
#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoWireBinding.h"

namespace {

namespace wb = YMavoWireBinding;

class WireBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        furtest::setGrid(fur, 4, 4);
        furtest::grow(fur, 12);
        ASSERT_EQ(fur.numStrands(), 12u);
    }
    std::vector<Yvec3<float>> positions(unsigned long k) const {
        const YMavoStrand* s = fur.strand(k);
        return std::vector<Yvec3<float>>(s->vertices(), s->vertices() + s->numVertices());
    }
    // Bends every vertex but the root of strand k sideways.
    void bend(unsigned long k, float by) {
        Yvec3<float>* v = fur.strand(k)->vertices();
        for (std::size_t i = 1; i < fur.numVerticesPerStrand(); ++i) v[i].x += by * float(i);
    }
    static bool same(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Yvec3<float>)) == 0;
    }
    YMavoFur fur{nullptr, 6};
};

TEST(WireBrushWeight, FallsAcrossTheBandAndStaysInsideZeroToOne) {
    struct Case {
        double d, radius, fallOff, weight;
    };
    const Case cases[] = {
        {0.0, 1.0, 0.5, 1.0},   {1.0, 1.0, 0.5, 1.0},  {1.25, 1.0, 0.5, 0.5}, {1.5, 1.0, 0.5, 0.0},
        {3.0, 1.0, 0.5, 0.0},   // beyond the band the unclamped form would go negative
        {1.0001, 1.0, 0.0, 0.0},  // a fall-off of 0 is a hard edge, not a division by zero
        {0.999, 1.0, 0.0, 1.0}, {2.0, 1.0, -1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        const double w = wb::brushWeight(c.d, c.radius, c.fallOff);
        EXPECT_DOUBLE_EQ(w, c.weight);
        EXPECT_TRUE(w >= 0.0 && w <= 1.0);
    }
}

TEST(WireColours, FloatsBecomeBytesByTheRoundingRule) {
    struct Case {
        float c;
        unsigned char byte;
    };
    const Case cases[] = {{2.0f, 255},   {1.0f, 255},  {0.5f, 128},  {-1.0f, 0},  {0.0f, 0},
                          {0.25f, 64},   {0.75f, 191}, {0.999f, 255}, {0.001f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 255}};
    for (const Case& c : cases) EXPECT_EQ(int(wb::colourByte(c.c)), int(c.byte)) << c.c;
    YMavoVertexBuffer::ColourAndDist v{1, 2, 3, 77};
    wb::setVertexColour(v, YMavoColour3<float>(2.0f, 0.5f, -1.0f));
    EXPECT_EQ(int(v.r), 255);
    EXPECT_EQ(int(v.g), 128);
    EXPECT_EQ(int(v.b), 0);
    EXPECT_EQ(int(v.dist), 77) << "the distance byte is never written";
    EXPECT_EQ(wb::vertexFraction(0, 1), 0.0f);
    EXPECT_EQ(wb::vertexFraction(3, 5), 0.75f);
}

TEST(WireGroomMatrix, OnlyInvertibleMatricesInvert) {
    Yhmat3<double> scaled;
    scaled.r_scale(Yvec3<double>(2.0, 3.0, 0.5));
    scaled.settranslation(Yvec3<double>(4.0, -1.0, 7.0));
    Yhmat3<double> inverse;
    ASSERT_TRUE(wb::invertGroomMatrix(scaled, inverse));
    Yhmat3<double> product;
    product.assign_prod(scaled, inverse);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0 : 0.0, 1e-12);

    Yhmat3<double> flat;
    flat.r_scale(Yvec3<double>(1.0, 0.0, 1.0));
    Yhmat3<double> projective;
    projective.setzero();
    projective(0, 3) = 1.0;
    projective(1, 1) = 1.0;
    Yhmat3<double> notFinite;
    notFinite(2, 2) = std::numeric_limits<double>::infinity();
    const Yhmat3<double> kept = inverse;
    for (const Yhmat3<double>* m : {&flat, &projective, &notFinite}) {
        EXPECT_FALSE(wb::invertGroomMatrix(*m, inverse));
        EXPECT_EQ(std::memcmp(inverse.m, kept.m, sizeof kept.m), 0) << "a refused inverse leaves the output";
    }
}

// Add raises and never lowers; remove lowers to 1 - weight and releases below the threshold, every vertex
// back at rest; a strand the dab does not reach is not bound.
TEST_F(WireBindingTest, BrushDabsRaiseLowerAndRelease) {
    YmMavoWireBindings bindings;
    const Yvec3<float> root0 = fur.strand(0)->vertices()[0];
    const std::vector<Yvec3<float>> rest0 = positions(0);
    wb::BrushDab dab;
    dab.centre = root0;
    dab.radius = 0.0f;
    dab.fallOff = 0.0f;
    dab.recordLength = true;
    std::vector<unsigned long> all;
    for (unsigned long k = 0; k < fur.numStrands(); ++k) all.push_back(k);
    EXPECT_TRUE(wb::brush(fur, bindings, dab, all).empty());
    // With a hard edge at radius 0 only the strand whose root lies at the centre is reached.
    ASSERT_EQ(bindings.size(), 1u);
    ASSERT_EQ(bindings.count(0), 1u);
    EXPECT_EQ(bindings[0].influence, 1.0);
    EXPECT_FLOAT_EQ(float(bindings[0].pinnedLength), fur.strand(0)->length());
    EXPECT_TRUE(same(bindings[0].pinnedPositions, rest0));

    // A weaker dab keeps the influence; a remove dab at weight 0.25 lowers it to 0.75.
    bindings[0].influence = 0.6;
    const float d1 = (fur.strand(1)->vertices()[0] - root0).length();
    dab.radius = 0.0f;
    dab.fallOff = d1 * 2.0f;
    const double w1 = wb::brushWeight(d1, 0.0, d1 * 2.0);
    EXPECT_NEAR(w1, 0.5, 1e-6);
    dab.centre = fur.strand(1)->vertices()[0] + Yvec3<float>(0.0f, 0.0f, 0.0f);
    wb::brush(fur, bindings, dab, {1});
    EXPECT_NEAR(bindings[1].influence, 1.0, 0.0);
    dab.centre = root0 + Yvec3<float>(d1, 0.0f, 0.0f);
    wb::brush(fur, bindings, dab, {0});
    EXPECT_DOUBLE_EQ(bindings[0].influence, 0.6) << "add never lowers";

    dab.mode = YmMavoWireMode::kRemove;
    wb::brush(fur, bindings, dab, {0});
    EXPECT_NEAR(bindings[0].influence, 0.5, 1e-6);

    // Releasing: the strand, bent meanwhile, comes back to rest, root included.
    bend(0, 0.3f);
    fur.strand(0)->vertices()[0].y += 0.01f;
    dab.centre = root0;
    dab.radius = 0.05f;
    const std::vector<YMavoStrand*> released = wb::brush(fur, bindings, dab, {0, 5});
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], fur.strand(0));
    EXPECT_TRUE(same(positions(0), rest0));
    EXPECT_EQ(bindings.count(0), 0u);
    EXPECT_EQ(bindings.count(5), 0u) << "remove never binds";

    // An unknown mode does nothing; an index past the end is skipped.
    dab.mode = static_cast<YmMavoWireMode::AddOrRemoveMode>(7);
    wb::brush(fur, bindings, dab, {0, 999});
    EXPECT_EQ(bindings.count(0), 0u);
}

// The deformer's pass: a zero offset leaves strands exactly at rest whatever they did meanwhile; a constant
// offset moves every vertex but the root by offset·influence; disabled strands stay where they are.
TEST_F(WireBindingTest, FollowingAWireMovesVerticesByTheInfluence) {
    YmMavoWireBindings bindings;
    wb::bindStrands(fur, bindings, {0, 1, 2}, true);
    bindings[1].influence = 0.5;
    const std::vector<Yvec3<float>> rest0 = positions(0), rest1 = positions(1), rest2 = positions(2);
    bend(0, 0.2f);
    bend(1, -0.1f);
    const std::size_t n = fur.numVerticesPerStrand();
    std::vector<Yvec3<double>> offsets(n, Yvec3<double>(0.0, 0.0, 0.0));
    EXPECT_EQ(wb::followWire(fur, bindings, offsets).size(), 3u);
    EXPECT_TRUE(same(positions(0), rest0));
    EXPECT_TRUE(same(positions(1), rest1));

    const Yvec3<double> t(0.5, -2.0, 1.25);
    offsets.assign(n, t);
    fur.strand(2)->isRootEnabled(false);
    const std::vector<YMavoStrand*> moved = wb::followWire(fur, bindings, offsets);
    EXPECT_EQ(moved.size(), 2u);
    for (unsigned long k : {0ul, 1ul}) {
        const std::vector<Yvec3<float>>& rest = k == 0 ? rest0 : rest1;
        const double f = bindings[k].influence;
        const std::vector<Yvec3<float>> now = positions(k);
        EXPECT_EQ(now[0].x, rest[0].x);
        EXPECT_EQ(now[0].y, rest[0].y);
        EXPECT_EQ(now[0].z, rest[0].z);
        for (std::size_t i = 1; i < n; ++i) {
            EXPECT_EQ(now[i].x, float(rest[i].x + f * t.x));
            EXPECT_EQ(now[i].y, float(rest[i].y + f * t.y));
            EXPECT_EQ(now[i].z, float(rest[i].z + f * t.z));
        }
    }
    EXPECT_TRUE(same(positions(2), rest2)) << "a disabled strand is not deformed";
    // ...but is put back by a restore.
    bend(2, 0.4f);
    EXPECT_EQ(wb::restore(fur, bindings, false, false).size(), 3u);
    EXPECT_TRUE(same(positions(2), rest2));
}

// A strand pinned at influence 1 takes the wire's shape, hung from its own root and scaled to its own
// length; at influence 0 it keeps its rest shape; the root takes the blended pin colour.
TEST_F(WireBindingTest, APinnedStrandTakesTheWiresShape) {
    const std::size_t n = fur.numVerticesPerStrand();
    YMavoStrand& s = *fur.strand(3);
    const std::vector<Yvec3<float>> rest = positions(3);
    const float length = s.length();
    wb::PinShape shape;
    // An L-shaped wire far from the strand, twice its length.
    for (std::size_t i = 0; i < n; ++i)
        shape.wire.push_back(Yvec3<double>(10.0 + (i < 3 ? 0.0 : double(i - 2)), 5.0 + double(std::min<std::size_t>(i, 2)), 0.0) );
    YmMavoWirePinStrandInfo b = wb::bindingOf(s, 1.0, false);
    ASSERT_TRUE(wb::shapeAfterWire(s, b, shape));
    const std::vector<Yvec3<float>> now = positions(3);
    EXPECT_EQ(now[0].x, rest[0].x);
    EXPECT_NEAR(s.length(), length, 1e-5 * length);
    // Directions of the segments are the wire's (zero wire normal: no turn).
    for (std::size_t i = 1; i < n; ++i) {
        const Yvec3<double> seg(now[i] - now[i - 1]), wseg = shape.wire[i] - shape.wire[i - 1];
        EXPECT_NEAR(y_dot(seg, wseg) / (seg.length() * wseg.length()), 1.0, 1e-5) << i;
    }
    // Root colour: display root blended with pin root by f = 1.
    EXPECT_EQ(int(s.colours()[0].r), int(wb::colourByte(0.3f)));
    EXPECT_EQ(int(s.colours()[n - 1].g), 255);

    // Influence 0: the rest shape comes back exactly (the length pass keeps it as it is).
    b.influence = 0.0;
    ASSERT_TRUE(wb::shapeAfterWire(s, b, shape));
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR((positions(3)[i] - rest[i]).length(), 0.0f, 1e-6f);

    // A wire normal turned onto the root normal: the wire rotated a quarter turn about z and a normal
    // along -x must give the same shape as the unrotated wire.
    b.influence = 1.0;
    wb::PinShape turned = shape;
    for (Yvec3<double>& p : turned.wire) p = Yvec3<double>(-(p.y - 5.0), p.x - 10.0, 0.0);
    turned.wireNormal = Yvec3<double>(-1.0, 0.0, 0.0);
    ASSERT_TRUE(wb::shapeAfterWire(s, b, shape));
    const std::vector<Yvec3<float>> plain = positions(3);
    ASSERT_TRUE(wb::shapeAfterWire(s, b, turned));
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR((positions(3)[i] - plain[i]).length(), 0.0f, 1e-5f) << i;

    // A wire of another point count changes nothing.
    turned.wire.pop_back();
    const std::vector<Yvec3<float>> before = positions(3);
    EXPECT_FALSE(wb::shapeAfterWire(s, b, turned));
    EXPECT_TRUE(same(positions(3), before));
}

TEST_F(WireBindingTest, BindingsSurviveTheirFlatForm) {
    YmMavoWireBindings bindings;
    wb::bindStrands(fur, bindings, {7, 2, 11}, true);
    bindings[2].influence = 0.375;
    const std::vector<double> flat = wb::serialize(bindings);
    YmMavoWireBindings back;
    std::string why;
    ASSERT_TRUE(wb::deserialize(flat.data(), flat.size(), back, why)) << why;
    ASSERT_EQ(back.size(), 3u);
    for (const auto& [k, b] : bindings) {
        EXPECT_EQ(back[k].influence, b.influence);
        EXPECT_EQ(back[k].pinnedLength, b.pinnedLength);
        EXPECT_TRUE(same(back[k].pinnedPositions, b.pinnedPositions));
    }
    EXPECT_TRUE(wb::deserialize(nullptr, 0, back, why));
    EXPECT_TRUE(back.empty()) << "no list: no bindings, as a scene saved without them";

    struct Bad {
        const char* what;
        std::vector<double> list;
    };
    std::vector<double> shortList = flat;
    shortList.pop_back();
    std::vector<double> longList = flat;
    longList.push_back(0.0);
    std::vector<double> twice = wb::serialize({{3, wb::bindingOf(*fur.strand(3), 1.0, false)}});
    std::vector<double> dup = twice;
    dup[1] = 2.0;
    dup.insert(dup.end(), twice.begin() + 2, twice.end());
    std::vector<double> hugeCount = flat;
    hugeCount[5] = 1e9;
    std::vector<double> nan = flat;
    nan[3] = std::numeric_limits<double>::quiet_NaN();
    // An influence is 1 or a brush weight, in [0, 1]; a pinned length a strand's, not below 0.
    std::vector<double> negativeInfluence = flat, influenceAboveOne = flat, negativeLength = flat;
    negativeInfluence[3] = -5.0;
    influenceAboveOne[3] = std::nextafter(1.0, 2.0);
    negativeLength[4] = -1.0;
    const Bad bad[] = {
        {"no header", {1.0}},
        {"format", {2.0, 0.0}},
        {"count", {1.0, 5.0, 0.0, 0.0, 0.0, 0.0}},
        {"fraction", {1.0, 0.5}},
        {"short", shortList},
        {"long", longList},
        {"twice", dup},
        {"vertex count", hugeCount},
        {"nan", nan},
        {"negative index", {1.0, 1.0, -1.0, 1.0, 0.0, 0.0}},
        {"index beyond every groom", {1.0, 1.0, 4294967295.0, 1.0, 0.0, 0.0}},
        {"index at the trees' limit", {1.0, 1.0, double(YMavoFurGrowth::maxStrands(1)), 1.0, 0.0, 0.0}},
        {"index past every integer type", {1.0, 1.0, 1e300, 1.0, 0.0, 0.0}},
        {"influence -5", negativeInfluence},
        {"influence past 1", influenceAboveOne},
        {"pinned length -1", negativeLength}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        why.clear();
        back[1] = YmMavoWirePinStrandInfo{};
        EXPECT_FALSE(wb::deserialize(b.list.data(), b.list.size(), back, why));
        EXPECT_TRUE(back.empty());
        EXPECT_FALSE(why.empty());
    }
    // The refusal names the index and the last one a groom holds.
    EXPECT_FALSE(wb::deserialize(bad[10].list.data(), bad[10].list.size(), back, why));
    EXPECT_EQ(why, "a binding names strand 4294967295, beyond the last strand index a groom holds (" +
                       std::to_string(YMavoFurGrowth::maxStrands(1) - 1) + ")");
    // An index no integer type holds is named as it stands, not cast.
    EXPECT_FALSE(wb::deserialize(bad[12].list.data(), bad[12].list.size(), back, why));
    EXPECT_EQ(why.rfind("a binding names strand 1000000000000000052504760255", 0), 0u) << why;
    EXPECT_FALSE(wb::deserialize(negativeInfluence.data(), negativeInfluence.size(), back, why));
    EXPECT_EQ(why, "a binding's influence -5 is outside 0 to 1");
    EXPECT_FALSE(wb::deserialize(negativeLength.data(), negativeLength.size(), back, why));
    EXPECT_EQ(why, "a binding's pinned length -1 is negative");
    // The ends of the ranges are values the writer writes.
    std::vector<double> ends = flat;
    ends[3] = 0.0;
    ends[4] = 0.0;
    EXPECT_TRUE(wb::deserialize(ends.data(), ends.size(), back, why)) << why;
    // The last index itself is a strand index.
    const std::vector<double> last = {1.0, 1.0, double(YMavoFurGrowth::maxStrands(1) - 1), 1.0, 0.0, 0.0};
    EXPECT_TRUE(wb::deserialize(last.data(), last.size(), back, why)) << why;
}

}  // namespace
