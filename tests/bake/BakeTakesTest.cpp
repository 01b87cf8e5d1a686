// Takes kept by id with their time ranges, the per-frame boxes of takes and scenes, and the
// library's debug and warning lines.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "Ybake/Scene.h"
#include "Ybake/YbakeDiag.h"

using namespace Ybake;

namespace {
MayaTime frame(double f) { return MayaTime(f, MayaTime::FPS24); }

std::shared_ptr<Take> take(std::uint8_t id, double start, double end) {
    auto t = std::make_shared<Take>();
    t->id = id;
    t->start = frame(start);
    t->end = frame(end);
    t->step = frame(1.0);
    t->resizeFrames(static_cast<std::uint32_t>(Take::frameCountFor(t->start, t->end, t->step)));
    return t;
}

Ybbox3<float> cube(float lo, float hi) {
    Ybbox3<float> b;
    b.min = Yvec3<float>(lo, lo, lo);
    b.max = Yvec3<float>(hi, hi, hi);
    return b;
}
}  // namespace

TEST(BakeTakes, DuplicateIdsAreRefusedWithTheirNumber) {
    Takes takes;
    takes.push_back(take(3, 1, 10));
    std::string msg;
    try {
        takes.push_back(take(3, 2, 4));
    } catch (const InternalException& e) {
        msg = e.what();
    }
    EXPECT_EQ(msg, "Cannot insert take with ID 3 - already exists");
    EXPECT_EQ(takes.find(3)->end, frame(10)) << "the take held is unchanged";
}

TEST(BakeTakes, TimeRangesOutliveErasedTakes) {
    Takes takes;
    takes.push_back(take(0, 1, 10));
    takes.push_back(take(3, 5, 20));
    EXPECT_EQ(takes.startTime, frame(1));
    EXPECT_EQ(takes.endTime, frame(20));

    // After erasing take 3, a shorter take 3 keeps the old, wider range.
    EXPECT_EQ(takes.erase(3), 1u);
    EXPECT_EQ(takes.erase(3), 0u);
    takes.push_back(take(3, 8, 12));
    ASSERT_NE(takes.getTimeRange(3), nullptr);
    EXPECT_EQ(takes.getTimeRange(3)->start, frame(5));
    EXPECT_EQ(takes.getTimeRange(3)->end, frame(20));

    std::vector<const Take*> out;
    // Inside the take.
    EXPECT_EQ(takes.getAllTakes(frame(9), 3, out), frame(9));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], takes.find(3));
    // Inside the id's range but after the take: the take is the one before the time.
    EXPECT_EQ(takes.getAllTakes(frame(15), 3, out), frame(15));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->end, frame(12));
    // Past the range of id 3: nothing; the base take clamps instead.
    EXPECT_EQ(takes.getAllTakes(frame(25), 3, out), frame(25));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(takes.getAllTakes(frame(25), 0, out), frame(10));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], takes.find(0));
    // An id never held.
    EXPECT_EQ(takes.getAllTakes(frame(2), 7, out), frame(2));
    EXPECT_TRUE(out.empty());

    // Weights: none for the base take, none for an id without a take.
    takes.setTakeWeight(3, 0.5f);
    takes.setTakeWeight(7, 0.5f);
    takes.setTakeWeight(0, 0.5f);
    EXPECT_EQ(takes.getTakeWeight(3), 0.5f);
    EXPECT_EQ(takes.getTakeWeight(7), 0.0f);
    EXPECT_EQ(takes.getTakeWeight(0), 0.0f);

    // clear() drops the ranges, so the next take sets the overall bounds afresh.
    takes.clear();
    EXPECT_EQ(takes.getTimeRange(3), nullptr);
    takes.push_back(take(1, 30, 40));
    EXPECT_EQ(takes.startTime, frame(30));
    EXPECT_EQ(takes.endTime, frame(40));
}

TEST(BakeTakes, TimeBoxesJoinTheFramesAroundATime) {
    auto t = take(1, 1, 3);
    ASSERT_EQ(t->frameBoxes.size(), 3u);
    t->frameBoxes = {cube(0, 1), cube(2, 3), cube(4, 5)};
    struct Case {
        double at;
        float lo, hi;
    };
    // Between frames both neighbours, on a frame that one, outside the take the nearest end.
    const Case cases[] = {{1.0, 0, 1}, {1.5, 0, 3}, {2.25, 2, 5}, {3.0, 4, 5}, {0.0, 0, 1}, {9.0, 4, 5}};
    for (const Case& c : cases) {
        const Ybbox3<float> b = t->getTimeBBox(frame(c.at));
        EXPECT_EQ(b.min.x, c.lo) << c.at;
        EXPECT_EQ(b.max.x, c.hi) << c.at;
    }
    Take none;
    const Ybbox3<float> e = none.getTimeBBox(frame(1));
    EXPECT_GT(e.min.x, e.max.x) << "no per-frame boxes: empty";
}

TEST(BakeTakes, SceneBoxesOverTime) {
    Scene s("boxes");
    Take* st = Take::createStaticTake(s);
    st->box = cube(-1, -1);
    Take* a = Take::createAnimTake(s, 1, frame(1), frame(3), frame(1));
    a->frameBoxes = {cube(0, 1), cube(2, 3), cube(4, 5)};
    Take* b = Take::createAnimTake(s, 2, frame(3), frame(4), frame(1));
    b->frameBoxes = {cube(10, 11), cube(20, 21)};
    EXPECT_EQ(s.getTakes().getBBoxFrameCount(), 4u);
    s.getTakes().buildBBox(st->box);
    ASSERT_EQ(s.getTakes().frameBoxes.size(), 4u);
    // Frame 1: take 1's first box and take 2 clamped to its first; frame 4: take 1 clamped to its last.
    EXPECT_EQ(s.getTakes().frameBoxes[0].min.x, -1.0f);
    EXPECT_EQ(s.getTakes().frameBoxes[0].max.x, 11.0f);
    EXPECT_EQ(s.getTakes().frameBoxes[3].max.x, 21.0f);
    EXPECT_EQ(s.getTakes().box.max.x, 21.0f);

    const Ybbox3<float> mid = s.getTimeBBox(frame(1.5));
    EXPECT_EQ(mid.min.x, -1.0f) << "widened by the static box";
    EXPECT_EQ(mid.max.x, 11.0f);
    EXPECT_EQ(s.getBBox().max.x, 21.0f);
}

TEST(BakeTakes, ExtendingTheEndKeepsTheFramesHeld) {
    Scene s("grow");
    Take* t = Take::createAnimTake(s, 4, frame(1), frame(3), frame(1));
    t->frameOffsets = {100, 200, 300};
    t->frameBoxes[1] = cube(2, 3);
    t->extendTimeEnd(frame(5));
    EXPECT_EQ(t->end, frame(5));
    ASSERT_EQ(t->frameCount, 5u);
    EXPECT_EQ(t->frameOffsets, (std::vector<std::int64_t>{100, 200, 300, 0, 0}));
    EXPECT_EQ(t->frameBoxes.size(), 5u);
    EXPECT_EQ(t->frameBoxes[1].max.x, 3.0f);
}

TEST(BakeDiagnostics, DebugAndWarningLinesNameTheSource) {
    Scene s("diag");
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    StringAttr* str = StringAttr::create(n, "s", "s", "v", 0, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(str->p_addAttr(nullptr), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("\x1b[36mbake/Ybake/Attr\x1b[0m:\x1b[31m"), 0u) << out;
    EXPECT_NE(out.find("\x1b[0m:\x1b[33mp_addAttr\x1b[0m: \x1b[32mWUZZA?!?!?\x1b[0m\n"), std::string::npos) << out;

    std::ostringstream warn;
    SetWarnStream(warn);
    Frame f;
    f.beginWrite(&s, static_cast<AttrAccessType>(9));
    SetWarnStream(std::cerr);
    EXPECT_EQ(warn.str().find("\x1b[35mWARNING \x1b[0m\x1b[36mbake/Ybake/Frame\x1b[0m:\x1b[31m"), 0u) << warn.str();

    EXPECT_EQ(detail::sourceName("/home/me/src/bake/Ybake/MeshAttr.cpp"), "bake/Ybake/MeshAttr");
    EXPECT_EQ(detail::sourceName("bake/Ybake/Takes"), "bake/Ybake/Takes");
    EXPECT_EQ(detail::sourceName("other/dir.v2/File"), "other/dir.v2/File");
}

namespace {
struct Counted : UserData {
    int* alive;
    explicit Counted(int* a) : alive(a) { ++*alive; }
    ~Counted() override { --*alive; }
};
}  // namespace

TEST(BakeScene, UserDataAndDetachedNodes) {
    int alive = 0;
    {
        Scene s("owner");
        s.setUserData(new Counted(&alive));
        Counted* shared = new Counted(&alive);
        Node* parent = new Node(s, nullptr, "t", "p", 0, shared);
        Node* child = new Node(s, parent, "t", "c", 0, shared);  // the parent's very object: shared
        new Node(s, child, "t", "g", 0, new Counted(&alive));
        EXPECT_EQ(child->getUserData(), shared);
        EXPECT_EQ(alive, 3);
        // A detached node takes an id but no place in the scene.
        Node detached(s, "t", "d");
        EXPECT_EQ(detached.getID(), 3);
        EXPECT_EQ(detached.getParent(), nullptr);
        EXPECT_EQ(s.getRootCount(), 1u);
        s.endDataDescription();
        EXPECT_EQ(s.findNodeByName("|d"), nullptr);
        EXPECT_NE(s.findNodeByName("|p|c|g"), nullptr);
        s.clear();
        EXPECT_EQ(alive, 0) << "each object destroyed once, the shared one by its owner";
        EXPECT_EQ(s.getUserData(), nullptr);
        s.setUserData(new Counted(&alive));
    }
    EXPECT_EQ(alive, 0);
}
