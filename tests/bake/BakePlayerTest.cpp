// Frame positions of takes and scene players: linear and Catmull-Rom playback between stored
// frames, clamping, take blending and the file player's open and close.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Ybake/ItNode.h"
#include "Ybake/ScenePlayer.h"
#include "mavotest/TempDir.h"

using namespace Ybake;

// The take runs from time 1 to time 10 in steps of one frame, both ends included, so time t sits
// at position t - 1. getFrameIndex rounds that position to one stored frame and clamps it to 0..9,
// while the two interpolation calls return the neighbouring frames with their weights.
TEST(BakeTakeFrames, PositionsIndicesAndWeights) {
    Scene s;
    Take* t = Take::createAnimTake(s, 1, MayaTime(1.0, MayaTime::FPS24), MayaTime(10.0, MayaTime::FPS24),
                                   MayaTime(1.0, MayaTime::FPS24));
    ASSERT_EQ(t->frameCount, 10u);
    EXPECT_EQ(t->getFrameIndex(MayaTime(5.5, MayaTime::FPS24)), 5u) << "4.5 rounds away from zero";
    EXPECT_EQ(t->getFrameIndex(MayaTime(0.0, MayaTime::FPS24)), 0u);
    EXPECT_EQ(t->getFrameIndex(MayaTime(20.0, MayaTime::FPS24)), 9u);
    std::uint32_t f2[2];
    float w = -1;
    // Time 3.25 is position 2.25. The weight belongs to the second frame, so a blend takes 0.75 of
    // frame 2 and 0.25 of frame 3.
    EXPECT_TRUE(t->frameLinearInterpolation(MayaTime(3.25, MayaTime::FPS24), f2, w));
    EXPECT_EQ(f2[0], 2u);
    EXPECT_EQ(f2[1], 3u);
    EXPECT_FLOAT_EQ(w, 0.25f);
    // On a whole frame the call returns false because there is nothing to blend, yet f2[0] still
    // names the frame to use.
    EXPECT_FALSE(t->frameLinearInterpolation(MayaTime(3.0, MayaTime::FPS24), f2, w));
    EXPECT_EQ(f2[0], 2u);
    std::uint32_t f4[4];
    float w4[4];
    // Position 0.5 would need frames -1, 0, 1 and 2. The missing neighbour is replaced by the end
    // frame, so 0 appears twice, and the four weights still sum to 1. At 9.5 the same happens at
    // the other end, where 10 becomes 9.
    ASSERT_TRUE(t->frameCatmullRomInterpolation(MayaTime(1.5, MayaTime::FPS24), f4, w4));
    EXPECT_EQ((std::vector<std::uint32_t>(f4, f4 + 4)), (std::vector<std::uint32_t>{0, 0, 1, 2}));
    EXPECT_FLOAT_EQ(w4[0], -0.0625f);
    EXPECT_FLOAT_EQ(w4[1], 0.5625f);
    EXPECT_FLOAT_EQ(w4[2], 0.5625f);
    EXPECT_FLOAT_EQ(w4[3], -0.0625f);
    ASSERT_TRUE(t->frameCatmullRomInterpolation(MayaTime(9.5, MayaTime::FPS24), f4, w4));
    EXPECT_EQ((std::vector<std::uint32_t>(f4, f4 + 4)), (std::vector<std::uint32_t>{7, 8, 9, 9}));
    s.getTakes().setTakeWeight(0, 0.5f);
    EXPECT_EQ(s.getTakes().getTakeWeight(0), 0.0f);
    EXPECT_THROW(Take::createAnimTake(s, 1, MayaTime(), MayaTime(), MayaTime()), InternalException);
}

// One frame at 24fps is 250 ticks and one at 30fps is 200, which makes 6000 ticks a second. A
// floating first argument counts frames of the unit, an integer one counts ticks: MayaTime(1.0,
// FPS24) and MayaTime(250, FPS24) are the same moment.
TEST(BakeMayaTime, TicksUnitsAndArithmetic) {
    const MayaTime a(1.0, MayaTime::FPS24);
    EXPECT_EQ(a.ticks(), 250);
    EXPECT_EQ(a.fps(), 24.0);
    const MayaTime half(0.5, MayaTime::UserDef);
    EXPECT_EQ(half.ticks(), 0);
    EXPECT_EQ(half.fraction(), 0.5);
    const MayaTime third(1.0 / 3.0, MayaTime::FPS30);
    EXPECT_EQ(third.ticks(), 67);
    // The sum keeps the unit of its left operand: 250 + 200 ticks are 450, and 450 / 250 gives 1.8
    // frames at 24fps.
    const MayaTime sum = a + MayaTime(1.0, MayaTime::FPS30);
    EXPECT_EQ(sum.ticks(), 450);
    EXPECT_DOUBLE_EQ(sum.value(), 1.8);
    EXPECT_EQ(MayaTime(250, MayaTime::FPS24), MayaTime(250, MayaTime::FPS30));
    EXPECT_EQ((MayaTime(0, MayaTime::FPS30) + 2.0).ticks(), 400);
    EXPECT_STREQ(MayaTime::unitName(MayaTime::Unit(27)), "@ 125fps");
    EXPECT_EQ(MayaTime::getUnitForIntegerFPS(125), MayaTime::Unit(27));
    // A rate without a unit of its own comes back as UserDef, not as an error.
    EXPECT_EQ(MayaTime::getUnitForIntegerFPS(7), MayaTime::UserDef);
    std::ostringstream os;
    os << MayaTime(250, MayaTime::FPS24);
    EXPECT_EQ(os.str(), "1 @ 24fps");
}

namespace {

/// A file of one vector attribute whose value at stored frame i (take id) is f(i).
std::string writeCurve(mavotest::TempDir& dir, double (*f)(double), bool twoTakes) {
    Scene s("curve");
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "transform", "n", 0, nullptr);
    auto* p = TypedDataAttr<Yvec3<float>>::create(n, "p", "p", 2, AttrFlags::Animated, nullptr);
    s.endDataDescription();
    const MayaTime step(1.0, MayaTime::FPS24);
    Take* base = Take::createAnimTake(s, 0, MayaTime(1.0, MayaTime::FPS24), MayaTime(8.0, MayaTime::FPS24), step);
    Take* layer = twoTakes ? Take::createAnimTake(s, 1, MayaTime(1.0, MayaTime::FPS24),
                                                  MayaTime(8.0, MayaTime::FPS24), step)
                           : nullptr;
    const std::string path = dir.file("curve.bake");
    StreamFile sf;
    sf.writeBegin(path, &s, nullptr);
    for (std::uint32_t i = 0; i < 8; ++i) {
        Frame fr;
        fr.beginWrite(&s, AccessAnimated);
        const float v = static_cast<float>(f(i));
        // The components differ in scale and sign so that a check on one of them cannot pass with
        // the value of another. Element 1 stays constant.
        p->set(fr, 0, Yvec3<float>(v, 2 * v, -v));
        p->set(fr, 1, Yvec3<float>(1, 1, 1));
        sf.writeFrame(&fr, i, base);
        if (layer) {
            // The frame is reused and only x of element 0 changes, by exactly 100, so a blend
            // shows as a share of 100 on top of the base value.
            p->set(fr, 0, Yvec3<float>(v + 100, 2 * v, -v));
            sf.writeFrame(&fr, i, layer);
        }
    }
    sf.writeEnd();
    return path;
}

double square(double x) { return x * x; }

// Reads x of element 0 from the play frame, so it reports what the last playTime left there.
float valueAt(SceneFilePlayer& pl) {
    const auto* p = dynamic_cast<const TypedDataAttr<Yvec3<float>>*>(
        pl.getScene()->findNodeByName("|n")->findAttributeByName("p"));
    return p->get(pl.getPlayFrame(), 0).x;
}

}  // namespace

TEST(BakePlayer, PlaysBetweenStoredFrames) {
    mavotest::TempDir dir;
    const std::string path = writeCurve(dir, square, false);
    SceneFilePlayer pl(path);
    ASSERT_NE(pl.getScene(), nullptr);
    // Linear: frame 3.25 lies between stored frames 2 and 3 (times 3 and 4).
    ASSERT_TRUE(pl.playTime(MayaTime(4.25, MayaTime::FPS24)));
    // Time 4.25 is position 3.25 in a take that starts at 1. Its neighbours are stored frames 3
    // and 4 with values 9 and 16, which gives 10.75.
    EXPECT_FLOAT_EQ(valueAt(pl), 9.0f * 0.75f + 16.0f * 0.25f);
    // Clamped to the take for the base take.
    ASSERT_TRUE(pl.playTime(MayaTime(40.0, MayaTime::FPS24)));
    EXPECT_FLOAT_EQ(valueAt(pl), 49.0f);
    // Catmull-Rom reproduces a quadratic between interior frames exactly only up to its own error:
    // compare with the uniform basis applied to the stored values.
    pl.interpolationMode = 1;
    // The mode changes on a player that is already open, so checkFrames runs before the next play.
    pl.checkFrames();
    ASSERT_TRUE(pl.playTime(MayaTime(4.25, MayaTime::FPS24)));
    const double x = 0.25;
    // At x = 0.25 the weights are -0.0703125, 0.8671875, 0.2265625 and -0.0234375; they sum to 1
    // and give 10.5625. The linear result 10.75 lies outside the 0.1 tolerance of the later check,
    // so a mode that did not take effect fails there too.
    const double c0 = ((-0.5 * x + 1) * x - 0.5) * x, c1 = (1.5 * x - 2.5) * x * x + 1,
                 c2 = ((-1.5 * x + 2) * x + 0.5) * x, c3 = (0.5 * x - 0.5) * x * x;
    EXPECT_NEAR(valueAt(pl), c0 * 4 + c1 * 9 + c2 * 16 + c3 * 25, 1e-5);
    EXPECT_NEAR(valueAt(pl), 3.25 * 3.25, 0.1) << "close to the curve itself";
    Yvec3<float> mn, mx;
    // Element 0 is about (10.56, 21.13, -10.56) and element 1 is (1, 1, 1), so the largest y and
    // the smallest z both come from element 0.
    pl.getVectorAttrBounds(dynamic_cast<const TypedDataAttr<Yvec3<float>>*>(
                               pl.getScene()->findNodeByName("|n")->findAttributeByName("p")),
                           nullptr, mn, mx);
    EXPECT_FLOAT_EQ(mx.y, 2.0f * valueAt(pl));
    EXPECT_FLOAT_EQ(mn.z, -valueAt(pl));
    pl.close();
    EXPECT_FALSE(pl.playTime(MayaTime(2.0, MayaTime::FPS24))) << "a closed player plays nothing";
    EXPECT_THROW(pl.open(dir.file("none.bake")), StreamFileIOException);
    EXPECT_EQ(pl.getScene(), nullptr);
}

TEST(BakePlayer, BlendsWeightedTakesOverTheBase) {
    mavotest::TempDir dir;
    const std::string path = writeCurve(dir, square, true);
    SceneFilePlayer pl(path);
    ASSERT_NE(pl.getScene(), nullptr);
    // Time 3 is stored frame 2, where the base holds 4 and the layer 104.
    ASSERT_TRUE(pl.playTime(MayaTime(3.0, MayaTime::FPS24)));
    EXPECT_FLOAT_EQ(valueAt(pl), 4.0f) << "weight 0: the base take alone";
    pl.getScene()->getTakes().setTakeWeight(1, 0.25f);
    ASSERT_TRUE(pl.playTime(MayaTime(3.0, MayaTime::FPS24))) << "a changed weight plays again";
    // The blend moves from the base towards the layer: 4 + 0.25 * (104 - 4) = 29. Adding the
    // weighted layer value itself would give 30.
    EXPECT_FLOAT_EQ(valueAt(pl), 4.0f + 100.0f * 0.25f);
    pl.takeBlending = false;
    ASSERT_TRUE(pl.playTime(MayaTime(3.0, MayaTime::FPS24)));
    EXPECT_FLOAT_EQ(valueAt(pl), 4.0f);
    EXPECT_EQ(pl.getDataSize(MayaTime(3.0, MayaTime::FPS24), MayaTime(3.0, MayaTime::FPS24)), 24u)
        << "no static data, one play frame of two vectors";
    // Frames 3, 4 and 5 up, or down from 5 to 3; an end between whole frames ends the walk at the
    // last whole frame before it (frames 3 and 4 for an end at 4.5) instead of stepping for ever.
    const MayaTime f3(3.0, MayaTime::FPS24), f5(5.0, MayaTime::FPS24), f45(4.5, MayaTime::FPS24);
    EXPECT_EQ(pl.getDataSize(f3, f5), 72u);
    EXPECT_EQ(pl.getDataSize(f5, f3), 72u);
    EXPECT_EQ(pl.getDataSize(f3, f45), 48u);
    // Walking down from 5, frame 4 already lies past the end at 4.5, so one frame is counted.
    EXPECT_EQ(pl.getDataSize(f5, f45), 24u);
}

TEST(BakePlayer, FramesFollowTheInterpolationMode) {
    Scene s("modes");
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    auto* still = TypedDataAttr<float>::create(n, "s", "s", 1, 0, nullptr);
    auto* moving = TypedDataAttr<float>::create(n, "m", "m", 1, AttrFlags::Animated, nullptr);
    s.endDataDescription();
    StreamFile sf;
    ScenePlayer pl;
    pl.setScene(&s);
    pl.interpolationMode = 1;
    pl.setReadData(&sf);
    // Before anything is read, each frame already answers for the data it will hold.
    EXPECT_TRUE(pl.getStaticFrame()->isAttrAccessible(still));
    EXPECT_FALSE(pl.getStaticFrame()->isAttrAccessible(moving));
    EXPECT_TRUE(pl.getPlayFrame().isAttrAccessible(moving));
    EXPECT_FALSE(pl.getPlayFrame().isAttrAccessible(still));
    EXPECT_TRUE(pl.playTime(MayaTime(1.0, MayaTime::FPS24))) << "a scene without takes has nothing to read";
    EXPECT_TRUE(pl.playTimeValid());
    pl.setReadData(nullptr);
    EXPECT_FALSE(pl.playTime(MayaTime(1.0, MayaTime::FPS24))) << "no stream file: nothing plays";
    // The flag follows the outcome of the latest playTime, so the earlier success does not linger.
    EXPECT_FALSE(pl.playTimeValid());
}

// p takes 12 bytes and w takes 4, so the values of p lie 16 bytes apart. The bounds code needs
// plain vectors 12 bytes apart and must refuse p, or it would read w as part of a vector.
TEST(BakePlayer, BoundsRefuseAVectorInsideAWiderRecord) {
    Scene s("bounds");
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    PackedAttr* rec = PackedAttr::create(n, "rec", "rec", 0, nullptr);
    auto* p = TypedDataAttr<Yvec3<float>>::create(rec, "p", "p", 2, 0, nullptr);
    TypedDataAttr<float>::create(rec, "w", "w", 2, 0, nullptr);
    auto* q = TypedDataAttr<Yvec3<float>>::create(n, "q", "q", 0, AttrFlags::VariableSize, nullptr);
    s.endDataDescription();
    Frame st;
    st.beginWrite(&s, AccessStatic);
    st.endWrite();
    ScenePlayer pl;
    pl.setScene(&s);
    pl.setStaticFrame(&st);
    Yvec3<float> mn, mx;
    try {
        pl.getVectorAttrBounds(p, nullptr, mn, mx);
        ADD_FAILURE() << "a 16-byte record was read as a run of vectors";
    } catch (const InternalException& e) {
        EXPECT_STREQ(e.what(),
                     "Programmer exception! unsafe conversion of packed TypedDataAttr::const_iterator (stride 16) to "
                     "pointer-to-const-TypedDataAttr::value_type (sizeof 12)");
    }
    pl.getVectorAttrBounds(q, nullptr, mn, mx);
    // The empty box is inverted, with its minimum above its maximum, so that taking the minimum
    // and maximum with a first point yields that point.
    EXPECT_EQ(mn.x, std::numeric_limits<float>::infinity()) << "no values: the empty bounds";
    EXPECT_EQ(mx.z, -std::numeric_limits<float>::infinity());
}

// A2 is created before A11, yet the depth-first walk visits A11 first: the order follows the tree,
// not the creation of the nodes.
TEST(BakeItNode, ThreeOrders) {
    Scene s;
    Node* a = new Node(s, nullptr, "t", "A", 0, nullptr);
    Node* a1 = new Node(s, a, "t", "A1", 0, nullptr);
    new Node(s, a, "t", "A2", 0, nullptr);
    new Node(s, a1, "t", "A11", 0, nullptr);
    new Node(s, nullptr, "t", "B", 0, nullptr);
    auto walk = [&](int type) {
        std::string out;
        for (ItNode it(s, ItNode::TraversalType(type)); !it.isDone(); it.next())
            out += it.node()->getName() + "(" + std::to_string(it.depth()) + ") ";
        return out;
    };
    EXPECT_EQ(walk(ItNode::kDepthFirst), "A(0) A1(1) A11(2) A2(1) B(0) ");
    EXPECT_EQ(walk(ItNode::kBreadthFirst), "A(0) B(0) A1(1) A2(1) A11(2) ");
    EXPECT_EQ(walk(ItNode::kTopLevelOnly), "A(0) B(0) ");
    EXPECT_EQ(walk(7), walk(ItNode::kDepthFirst));
    ItNode it(s, ItNode::kDepthFirst);
    it.next();
    it.next();
    // Two steps have brought the iterator to A11. reset must return it to the first top-level node
    // as well as change the order.
    EXPECT_TRUE(it.reset(ItNode::kBreadthFirst));
    EXPECT_EQ(it.node()->getName(), "A");
    Scene empty;
    ItNode none(empty, ItNode::kDepthFirst);
    EXPECT_TRUE(none.isDone());
    EXPECT_EQ(none.node(), nullptr);
    EXPECT_FALSE(none.next());
}
