// Adding, deleting, resizing and resampling the strands of a fur.

#include <gtest/gtest.h>

#include <cmath>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoFurStrandFaces.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"
#include "nurbs/Ynunbsc.h"

namespace {

using V3 = Yvec3<float>;

class StrandSet : public ::testing::Test {
protected:
    void SetUp() override {
        owner.fur = &fur;
        furtest::setGrid(fur, 4, 3);
    }
    YMavoStrand* add(const V3& root, unsigned char flags = 0x1B) {
        return fur.addStrand(furtest::line(fur.numVerticesPerStrand(), root, V3(0.0f, 0.25f, 0.0f)),
                             YSubdF1Index(1, 2), Yvec2<double>(0.25, 0.75), Yvec2<float>(0.5f, 0.125f), flags,
                             0.5f, 0.25f);
    }
    furtest::RecordingOwner owner;
    YMavoFur fur{&owner, 5};
};

TEST_F(StrandSet, AddStrandAppendsVerticesAndBuiltInValues) {
    add(V3(1, 0, 1));
    YMavoStrand* s = add(V3(2, 0, 1), 0x03);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(1u, s->index());
    EXPECT_EQ(5u, s->firstVertex());
    EXPECT_EQ(10u, fur.vertexBuffer().size());
    EXPECT_EQ(V3(2.0f, 0.5f, 1.0f), s->vertices()[2]);
    // Colours come from the list; distances are recomputed.
    EXPECT_EQ(3, s->colours()[1].b);
    EXPECT_EQ(0, s->colours()[0].dist);
    EXPECT_EQ(255, s->colours()[4].dist);

    const YMavoStrandAttributes& a = fur.attributes();
    EXPECT_EQ(0x03, a.flagsAttr()->value(1));
    EXPECT_EQ(128, a.densityScaleAttr()->value(1).value);
    EXPECT_EQ(64, a.widthScaleAttr()->value(1).value);
    EXPECT_EQ(YSubdF1Index(1, 2), a.rootSubdF1IndexAttr()->value(1));
    EXPECT_EQ(Yvec2<float>(0.25f, 0.75f), a.rootSubdF1ParamsAttr()->value(1));
    EXPECT_EQ(Yvec2<float>(0.5f, 0.125f), a.rootSubdTextureUVAttr()->value(1));
    for (const auto* attribute : a.attributes()) EXPECT_EQ(2u, attribute->numStrands()) << attribute->name();
    // The root frame is the surface frame at the root location.
    EXPECT_EQ(s->calculateSurfaceMatrix(), s->rootSubdMatrix());
    EXPECT_NEAR(1.0f, s->rootSubdMatrix().yAxis.y, 1e-6f);
    EXPECT_TRUE(owner.calls.empty()) << "the caller closes the batch";
    EXPECT_TRUE(fur.strandRootBVHIsDirty());
}

TEST_F(StrandSet, AWrongLengthVertexListIsRefused) {
    add(V3(1, 0, 1));
    fur.captureStrandsToSnapshot();
    fur.strandRootBVHIsDirty() = false;
    for (std::size_t wrong : {0u, 4u, 6u}) {
        furtest::MessageCapture messages;
        YMavoStrand* s = fur.addStrand(furtest::line(wrong, V3(0, 0, 0), V3(0, 1, 0)), YSubdF1Index(0, 0),
                                       Yvec2<double>(0, 0), Yvec2<float>(0, 0), 0x1B, 1.0f, 1.0f);
        EXPECT_EQ(nullptr, s);
        EXPECT_EQ("YMavoStrand() expected 5 vertices, but incoming vertices size is " +
                      std::to_string(wrong) + "\n",
                  messages.errors());
    }
    // Nothing changed: strand k's vertices stay at k * n.
    EXPECT_EQ(1u, fur.numStrands());
    EXPECT_EQ(5u, fur.vertexBuffer().size());
    EXPECT_EQ(5u, fur.vertexBuffer().colours.size());
    for (const auto* attribute : fur.attributes().attributes())
        EXPECT_EQ(1u, attribute->numStrands()) << attribute->name();
    EXPECT_EQ(5u, fur.strandsSnapshotSize());
    EXPECT_FALSE(fur.strandRootBVHIsDirty());
    EXPECT_NE(nullptr, add(V3(2, 0, 2)));
    EXPECT_EQ(5u, fur.strand(1)->firstVertex());
}

TEST_F(StrandSet, AddStrandByPositionRootsItOnTheNearestSurfacePoint) {
    std::vector<YMavoVertex> vertices = furtest::line(5, V3(2.3f, 0.7f, 1.6f), V3(0, 0.2f, 0));
    YMavoStrand* s = fur.addStrand(vertices, 0x1B, 1.0f, 1.0f);
    ASSERT_NE(nullptr, s);
    // The grid is flat, so the nearest point lies straight below and its UV is x / 4, z / 3.
    EXPECT_NEAR(2.3f, s->vertices()[0].x, 1e-5f);
    EXPECT_NEAR(0.0f, s->vertices()[0].y, 1e-5f);
    EXPECT_NEAR(1.6f, s->vertices()[0].z, 1e-5f);
    EXPECT_NEAR(0.7f + 0.2f, s->vertices()[1].y, 1e-6f) << "only the root moves";
    EXPECT_NEAR(2.3f / 4.0f, s->rootSubdTextureUV().x, 1e-5f);
    EXPECT_NEAR(1.6f / 3.0f, s->rootSubdTextureUV().y, 1e-5f);
    const V3 p = s->calculateSurfacePosition();
    EXPECT_NEAR(0.0f, (p - s->vertices()[0]).length(), 1e-5f);

    YMavoFur bare(nullptr, 5);
    furtest::MessageCapture messages;
    EXPECT_EQ(nullptr, bare.addStrand(vertices, 0x1B, 1.0f, 1.0f));
    EXPECT_NE(std::string::npos, messages.errors().find("no face"));
    EXPECT_EQ(0u, bare.vertexBuffer().size());
}

TEST_F(StrandSet, ResetAndDeleteKeepBuffersAndAttributesInStep) {
    furtest::grow(fur, 20);
    fur.attributes().createAttribute<int>("painted", 1, 7)->updateNumStrands(20);
    EXPECT_TRUE(fur.resetNumStrands(25));
    EXPECT_EQ(25u, fur.numStrands());
    EXPECT_EQ(125u, fur.vertexBuffer().size());
    for (std::size_t k = 0; k < 25; ++k) {
        EXPECT_EQ(k, fur.strand(k)->index());
        EXPECT_EQ(5 * k, fur.strand(k)->firstVertex());
    }
    EXPECT_EQ(7, fur.attributes().findAttributeAs<int>("painted")->value(24));

    fur.captureStrandsToSnapshot();
    EXPECT_EQ(25u, fur.deleteStrands(25, false));
    EXPECT_EQ(125u, fur.strandsSnapshotSize()) << "deleting nothing keeps the snapshot";

    EXPECT_EQ(25u, fur.deleteStrands(10, true));
    EXPECT_EQ(10u, fur.numStrands());
    EXPECT_EQ(50u, fur.vertexBuffer().size());
    EXPECT_EQ(0u, fur.strandsSnapshotSize());
    // Only the groom-file attributes are cut with groomFileOnly.
    EXPECT_EQ(10u, fur.attributes().flagsAttr()->numStrands());
    EXPECT_EQ(25u, fur.attributes().findAttribute("painted")->numStrands());
    EXPECT_TRUE(fur.strandFaces().checkConsistency(fur));

    EXPECT_TRUE(fur.resetNumStrands(4));
    EXPECT_EQ(4u, fur.numStrands());
    EXPECT_EQ(4u, fur.attributes().findAttribute("painted")->numStrands());
    EXPECT_EQ(20u, fur.vertexBuffer().size());
}

TEST_F(StrandSet, RandomStraightStrandsStandOnTheSurface) {
    std::vector<YMavoStrand*> added;
    ASSERT_TRUE(fur.addRandomStraightStrands(30, &added));
    ASSERT_EQ(30u, added.size());
    fur.subdPartition().update();
    for (std::size_t k = 0; k < added.size(); ++k) {
        const YMavoStrand& s = *added[k];
        EXPECT_EQ(k, s.index());
        EXPECT_EQ(0x1B, s.flags());
        EXPECT_NEAR(1.0f, s.length(), 1e-5f);
        // Root on the limit surface, strand along the normal (+y on this grid).
        V3 nearest;
        YSubdF1Index face;
        Yvec2<float> uv;
        ASSERT_TRUE(fur.subdPartition().nearestPoint(nearest, face, uv, s.vertices()[0]));
        EXPECT_NEAR(0.0f, (nearest - s.vertices()[0]).length(), 1e-5f);
        EXPECT_NEAR(1.0f, (s.vertices()[4] - s.vertices()[0]).y, 1e-5f);
        // Colours are the display gradient.
        EXPECT_EQ(204, s.colours()[0].r);
        EXPECT_EQ(0, s.colours()[4].r);
    }
    EXPECT_TRUE(fur.strandFaces().checkConsistency(fur));
}

TEST_F(StrandSet, ResamplingKeepsRootAndTipAndFollowsTheCurve) {
    furtest::grow(fur, 6);
    // Bend strand 2 so that the resample has a curve to follow.
    YMavoStrand& bent = *fur.strand(2);
    for (int i = 0; i < 5; ++i) bent.vertices()[i].x += 0.1f * float(i * i);
    std::vector<Yvec3<double>> before(bent.vertices(), bent.vertices() + 5);
    const V3 root = bent.vertices()[0], tip = bent.vertices()[4];
    fur.isColoured(true);
    owner.calls.clear();

    fur.numVerticesPerStrand(9);
    ASSERT_EQ(1u, owner.calls.size());
    EXPECT_EQ(0x4Fu, owner.calls[0].flags);
    EXPECT_EQ(9u, fur.numVerticesPerStrand());
    EXPECT_EQ(54u, fur.vertexBuffer().size());
    EXPECT_FALSE(fur.isColoured());
    const YMavoStrand& s = *fur.strand(2);
    EXPECT_EQ(18u, s.firstVertex());
    EXPECT_EQ(root, s.vertices()[0]);
    EXPECT_NEAR(0.0f, (s.vertices()[8] - tip).length(), 1e-6f);
    EXPECT_EQ(128, s.colours()[4].dist);
    EXPECT_EQ(204, s.colours()[0].r);

    // Independently: the cubic through the old vertices, 3 samples per span, linear between.
    Ynunbsc cubic, linear;
    cubic.centripetalbesselcubicinterp(before.data(), 5);
    cubic.calcpointsperspan(linear, 3);
    for (int i = 1; i < 8; ++i) {
        Yvec3<double> p;
        linear.calcpoint(p, i / 8.0);
        EXPECT_NEAR(0.0, (Yvec3<double>(s.vertices()[i]) - p).length(), 1e-6) << i;
    }

    // The same count does nothing; 0, 1 and 2 all give 2, each strand keeping root and tip.
    owner.calls.clear();
    fur.numVerticesPerStrand(9);
    EXPECT_TRUE(owner.calls.empty());
    fur.numVerticesPerStrand(1);
    EXPECT_EQ(2u, fur.numVerticesPerStrand());
    EXPECT_EQ(root, fur.strand(2)->vertices()[0]);
    EXPECT_NEAR(0.0f, (fur.strand(2)->vertices()[1] - tip).length(), 1e-6f);
}

TEST_F(StrandSet, CountsBeyondThirtyTwoBitOffsetsAreRefused) {
    furtest::grow(fur, 3);
    furtest::MessageCapture messages;
    // 2^31 strands of 5 vertices would put first-vertex offsets past 2^32.
    EXPECT_FALSE(fur.resetNumStrands(std::size_t(1) << 31));
    EXPECT_NE(std::string::npos,
              messages.errors().find("YMavoFur::resetNumStrands() - 2147483648 strands of 5"));
    EXPECT_EQ(3u, fur.numStrands());
    EXPECT_EQ(15u, fur.vertexBuffer().size());
}

TEST_F(StrandSet, GrowingNeedsASurface) {
    YMavoFur bare(nullptr, 5);
    std::vector<YMavoStrand*> added;
    furtest::MessageCapture messages;
    EXPECT_FALSE(bare.addRandomStraightStrands(4, &added));
    EXPECT_EQ("YMavoFur::addRandomStraightStrands() - the surface has no face to grow on\n",
              messages.errors());
    EXPECT_EQ(0u, bare.numStrands());
    EXPECT_TRUE(fur.addRandomStraightStrands(0, &added));
    EXPECT_TRUE(added.empty());
}

TEST_F(StrandSet, NumEnabledStrandsCountsRootAndMaskTogether) {
    furtest::grow(fur, 10);
    EXPECT_EQ(10u, fur.numEnabledStrands());
    fur.strand(0)->isRootEnabled(false);
    fur.strand(1)->isMaskEnabled(false);
    fur.strand(2)->isSeparated(true);
    EXPECT_EQ(8u, fur.numEnabledStrands());
}

}  // namespace

// Passes over every strand may take strand k's vertices at k * n without its record, but only
// while the fur says they lie so: a strand appended elsewhere in the buffer withdraws that until
// every strand is laid out afresh.
TEST_F(StrandSet, VerticesInStrandOrderOnlyWhileEveryStrandIsAtItsPlace) {
    EXPECT_EQ(fur.vertexBuffer().positions.data(), fur.verticesInStrandOrder()) << "no strands";
    for (int k = 0; k < 3; ++k) add(V3(1.0f + 0.5f * k, 0, 1));
    EXPECT_EQ(fur.vertexBuffer().positions.data(), fur.verticesInStrandOrder());
    // Vertices the strands do not own before the next strand's: it lands past its place.
    fur.vertexBuffer().positions.resize(20);
    fur.vertexBuffer().colours.resize(20);
    YMavoStrand* off = add(V3(2.5f, 0, 1));
    ASSERT_NE(nullptr, off);
    EXPECT_EQ(20u, off->firstVertex());
    EXPECT_EQ(nullptr, fur.verticesInStrandOrder());
    // Growth in bulk needs the buffer in order and takes the one-strand-at-a-time path here: still off.
    ASSERT_TRUE(fur.resetNumStrands(5));
    EXPECT_EQ(nullptr, fur.verticesInStrandOrder());
    // Resampling lays every strand out at its place again.
    fur.numVerticesPerStrand(7);
    EXPECT_EQ(fur.vertexBuffer().positions.data(), fur.verticesInStrandOrder());
    for (std::size_t k = 0; k < fur.numStrands(); ++k) EXPECT_EQ(k * 7, fur.strand(k)->firstVertex());
    fur.vertexBuffer().positions.resize(5 * 7 + 3);
    fur.vertexBuffer().colours.resize(5 * 7 + 3);
    add(V3(1, 0, 2));
    EXPECT_EQ(nullptr, fur.verticesInStrandOrder());
    // A fur emptied starts in order; so does one whose buffer holds too few vertices for its strands.
    fur.deleteStrands(0, false);
    EXPECT_EQ(fur.vertexBuffer().positions.data(), fur.verticesInStrandOrder());
    add(V3(1, 0, 1));
    fur.vertexBuffer().positions.resize(3);
    EXPECT_EQ(nullptr, fur.verticesInStrandOrder());
}
