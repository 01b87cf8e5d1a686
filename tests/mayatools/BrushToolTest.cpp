// The brush tool through the host's event path: the context's step arguments (raw then smoothed motion, the
// per-step seeds of a Mersenne twister seeded 0), the argument check, a straight stroke that lays the caught
// strands along it with their segment lengths, no scene node touched, and undo and redo of whole poses.
#include "StrokeSupport.h"

#include <maya/MItDependencyNodes.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>

namespace tooltest {
namespace {

class BrushToolTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(mayasim::executeMel("ymMavoBrushContext brush1; setToolTo brush1; "
                                        "ymMavoBrushContext -e -radius 0.1 -fallOff 0 -opacity 1 brush1"));
        ASSERT_TRUE(mayasim::movePointer({1, 1}));
        m_context = static_cast<YmMavoBrushContext*>(mayasim::findContext("brush1"));
        ASSERT_NE(m_context, nullptr);
    }
    static std::vector<std::string> nodeNames() {
        std::vector<std::string> names;
        for (MItDependencyNodes it; !it.isDone(); it.next()) names.push_back(MFnDependencyNode(it.thisNode()).name().asChar());
        return names;
    }
    YmMavoBrushContext* m_context = nullptr;
};

TEST_F(BrushToolTest, StepArgumentsCarryTheRawThenSmoothedMotionAndTheTwistersSeeds) {
    std::mt19937 model(0);
    ASSERT_TRUE(mayasim::press({100, 100}));
    const std::vector<mayasim::PointerEvent> drags = {{110, 100}, {120, 100}, {120, 100}, {125, 100}, {130, 100}, {131, 100}};
    std::vector<int> seeds;
    for (std::size_t k = 0; k < drags.size(); ++k) {
        ASSERT_TRUE(mayasim::drag(drags[k]));
        const MArgList& a = m_context->lastStepArguments();
        ASSERT_EQ(a.length(), 16u);
        seeds.push_back(a.asInt(15));
        EXPECT_EQ(seeds.back(), int(double(float(model()) * 0x1p-32f) * 100.0)) << k;
        if (k == 0) {
            EXPECT_EQ(a.asDouble(3), 110.0);
            EXPECT_EQ(a.asDouble(4), 100.0);
            EXPECT_EQ(a.asInt(5), 100);
            EXPECT_EQ(a.asInt(6), 100);
        }
        if (k == 1) {
            EXPECT_EQ(a.asDouble(3), 110.0 + 10.0) << "0.05 x 10 + 0.95 x 10";
        }
        if (k == 2) {
            EXPECT_FLOAT_EQ(float(a.asDouble(3)), 120.0f + 9.5f) << "no motion: 0.95 x 10";
        }
    }
    EXPECT_EQ(seeds, (std::vector<int>{54, 59, 71, 84, 60, 85}));
    ASSERT_TRUE(mayasim::release({131, 100}));
}

TEST_F(BrushToolTest, FifteenArgumentsAreRefused) {
    expectError("YmMavoBrushToolCmd::redoIt() wrong number of args. got 15, wanted 16");
    YmMavoBrushToolCmd command;
    MArgList a;
    for (int k = 0; k < 15; ++k) a.addArg(0.0);
    EXPECT_FALSE(command.doIt(a));
}

TEST_F(BrushToolTest, AStraightStrokeLaysTheCaughtStrandsAlongItKeepingSegmentsAndTheScene) {
    const std::size_t n = groom().numVerticesPerStrand();
    const std::vector<Yvec3<float>> before = positions();
    const std::vector<std::string> names = nodeNames();
    const std::size_t steps = mayasim::undoQueueLength();
    std::vector<mayasim::PointerEvent> path;
    for (short x = 60; x <= 140; x += 4) path.push_back({x, 100});
    ASSERT_TRUE(mayasim::stroke(path));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_EQ(nodeNames(), names) << "no node of the scene is added, renamed or deleted";
    const std::vector<Yvec3<float>> after = positions();
    std::size_t laid = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const Yvec3<float>* a = &before[s * n];
        const Yvec3<float>* b = &after[s * n];
        if (std::memcmp(a, b, n * sizeof(Yvec3<float>)) == 0) continue;
        ++laid;
        EXPECT_EQ(a[0], b[0]) << "roots stay";
        for (std::size_t k = 1; k < n; ++k)
            EXPECT_NEAR((b[k] - b[k - 1]).length(), (a[k] - a[k - 1]).length(), 1e-5f) << s << " " << k;
        // Laid along the stroke (+x): the strand now leans towards +x from its root.
        EXPECT_GT(b[n - 1].x - b[0].x, a[n - 1].x - a[0].x) << s;
    }
    EXPECT_GT(laid, 0u);
    EXPECT_LT(laid, groom().numStrands());
    const YMavoVertexBuffer& buffer = groom().vertexBuffer();
    const std::vector<YMavoVertexBuffer::ColourAndDist> colours(buffer.colours.begin(), buffer.colours.end());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(bitEqual(positions(), after)) << "every strand a step re-laid has its last pose";
    EXPECT_EQ(std::memcmp(groom().vertexBuffer().colours.data(), colours.data(),
                          colours.size() * sizeof(colours[0])), 0);
}

// The tangent variation turns each laid strand about its root's normal away from the stroke (along +x): with
// the mirror off (its default) every strand turns to one side; with it on each draws its side, so both occur.
TEST_F(BrushToolTest, TheMirrorTurnsLaidStrandsToEitherSideOfTheStroke) {
    regrowBent(400.0, 0, 0.05f, 1.3f);
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t n = groom().numVerticesPerStrand();
    std::vector<mayasim::PointerEvent> path;
    for (short x = 40; x <= 160; x += 4) path.push_back({x, 100});
    const std::vector<Yvec3<float>> before = positions();
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        ASSERT_TRUE(mayasim::executeMel(std::string("ymMavoBrushContext -e -tangentVariationMin 60 "
                                                    "-tangentVariationMax 60 -mirror ") +
                                        (mirror ? "true" : "false") + " brush1"));
        ASSERT_TRUE(mayasim::stroke(path));
        const std::vector<Yvec3<float>> after = positions();
        std::size_t left = 0, right = 0;
        for (std::size_t s = 0; s < groom().numStrands(); ++s) {
            if (std::memcmp(&before[s * n], &after[s * n], n * sizeof(Yvec3<float>)) == 0) continue;
            const float side = after[s * n + n - 1].y - after[s * n].y;
            if (side > 0.01f) ++left;
            if (side < -0.01f) ++right;
        }
        if (mirror) {
            EXPECT_GT(left, 2u);
            EXPECT_GT(right, 2u);
        } else {
            EXPECT_GT(left + right, 4u);
            EXPECT_EQ(std::min(left, right), 0u) << left << " to one side, " << right << " to the other";
        }
        ASSERT_TRUE(mayasim::undo());
        ASSERT_TRUE(bitEqual(positions(), before));
    }
}

// A groom of 3,000 bent strands, so that a stroke catches enough of them for every worker to have
// a share.
class DenseBrushToolTest : public BrushToolTest {
protected:
    void SetUp() override {
        BrushToolTest::SetUp();
        regrowBent(3000.0, 1, 0.03f, 0.7f);
    }
};

// Strokes through the context's events under settings that reach every part of a step (fall-off and its
// ramp, opacity and its ramp, the offset angle and its ramp, the start bend, tangent variation and its
// mirror), along straight, curved and doubling-back paths, each stroke by a fresh context so that its
// seeds are the same: the groom after each stroke, after undo and after redo is the same on one thread and
// on sixteen, the stroke lays strands, and the groom after it keeps the bits pinned for the setting.
TEST_F(DenseBrushToolTest, StrokesGiveTheSameGroomOnOneAndSixteenThreads) {
    struct Setting {
        double radius, fallOff;
        const char* fallOffRamp;
        double opacity;
        const char* opacityRamp;
        double offsetAngle;
        const char* offsetRamp;
        double startBend, tangentMin, tangentMax;
        bool mirror;
        int path;
        std::uint64_t pinned;
    };
    const char* const plain = "0,1,2,1,0,2";
    const Setting settings[] = {
        {0.1, 0.0, plain, 1.0, plain, 0.0, plain, 0.0, 0.0, 0.0, false, 0, 0x12afe4bed0b326dfull},
        {0.12, 0.08, "0,1,2,1,0.3,2", 0.6, "0,0.3,2,1,1,2", 0.0, plain, 0.0, 0.0, 0.0, false, 1, 0x67c7618ffe0c4e33ull},
        {0.08, 0.05, plain, 1.0, plain, 12.0, "0,1,2,1,0.2,2", 0.4, 0.0, 0.0, false, 2, 0x2dfc062e0f82b803ull},
        {0.1, 0.0, plain, 1.0, plain, 0.0, plain, 0.2, 4.0, 25.0, true, 1, 0xa40c3b6eb6ee1ed9ull},
        {0.15, 0.1, plain, 0.9, plain, -8.0, plain, 0.0, 0.0, 10.0, false, 2, 0x7d4dc883c3b6baebull},
    };
    const auto path = [](int shape) {
        std::vector<mayasim::PointerEvent> events;
        for (int k = 0; k <= 30; ++k) {
            const double t = double(k) / 30.0;
            if (shape == 0)
                events.push_back({short(40 + 120 * t), 100});
            else if (shape == 1)
                events.push_back({short(45 + 110 * t), short(100 + 35 * std::sin(3.0 * t))});
            else
                events.push_back({short(60 + 80 * std::sin(3.5 * t)), short(50 + 100 * t)});
        }
        return events;
    };
    const std::vector<Yvec3<float>> before = positions();
    const std::uint64_t start = groomHash();
    const int threads[2] = {1, 16};
    int contexts = 0;
    for (const Setting& setting : settings) {
        ActionHashes hashes[2];
        std::ostringstream name;
        name << "radius " << setting.radius << " fall-off " << setting.fallOff << " path " << setting.path;
        for (int k = 0; k < 2; ++k) {
            std::ostringstream mel;
            const std::string context = "denseBrush" + std::to_string(++contexts);
            mel << "ymMavoBrushContext " << context << "; setToolTo " << context << "; ymMavoBrushContext -e"
                << " -radius " << setting.radius << " -fallOff " << setting.fallOff << " -fallOffRamp \""
                << setting.fallOffRamp << "\" -opacity " << setting.opacity << " -opacityRamp \"" << setting.opacityRamp
                << "\" -offsetAngle " << setting.offsetAngle << " -offsetRamp \"" << setting.offsetRamp
                << "\" -startBend " << setting.startBend << " -tangentVariationMin " << setting.tangentMin
                << " -tangentVariationMax " << setting.tangentMax << " -mirror " << (setting.mirror ? "true" : "false")
                << " " << context;
            ASSERT_TRUE(mayasim::executeMel(mel.str())) << mel.str();
            ASSERT_TRUE(mayasim::movePointer({1, 1}));
            ASSERT_TRUE(hashesOf(threads[k], [&] { return mayasim::stroke(path(setting.path)); }, hashes[k]))
                << name.str();
        }
        expectAlike(hashes, start, name.str());
        EXPECT_EQ(hashes[0].done, setting.pinned) << name.str();
        std::size_t laid = 0;
        for (std::size_t v = 0; v < before.size(); ++v)
            laid += std::memcmp(&before[v], &hashes[0].after[v], sizeof(before[v])) != 0;
        EXPECT_GT(laid, 1000u) << name.str();
    }
}

// The fall-off band through the context's options: a strand's pose is blended with its shape at the catch by
// the largest weight its root had in any step that laid it. With a ramp of 1 everywhere every weight is 1; with
// the default ramp (1 at the radius, 0 at the band's outer edge) a strand the brush passed over (weight 1 once)
// ends exactly as with the ramp of 1, and one met only in the band ends blended, between its shape before and
// the ramp-of-1 pose.
TEST_F(BrushToolTest, StrandsEndBlendedByTheLargestFallOffWeightTheirRootsHad) {
    const std::size_t n = groom().numVerticesPerStrand();
    const std::vector<Yvec3<float>> before = positions();
    std::vector<mayasim::PointerEvent> path;
    for (short x = 60; x <= 140; x += 4) path.push_back({x, 100});
    auto strokeWith = [&](const char* ramp) {
        EXPECT_TRUE(mayasim::executeMel(std::string("ymMavoBrushContext -e -radius 0.1 -fallOff 0.1 -fallOffRamp \"") +
                                        ramp + "\" brush1"));
        EXPECT_TRUE(mayasim::stroke(path));
        const std::vector<Yvec3<float>> after = positions();
        EXPECT_TRUE(mayasim::undo());
        EXPECT_TRUE(bitEqual(positions(), before));
        return after;
    };
    const std::vector<Yvec3<float>> full = strokeWith("1,0,1,1,1,1");
    const std::vector<Yvec3<float>> banded = strokeWith("0,1,2,1,0,2");
    auto same = [&](const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b, std::size_t s) {
        return std::memcmp(&a[s * n], &b[s * n], n * sizeof(Yvec3<float>)) == 0;
    };
    std::size_t passedOver = 0, bandOnly = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const Yvec3<float> root = before[s * n];
        // The brush runs along y = 0.5 from x = 0.1 to 0.9 (the grid's transform is the identity).
        if (root.x < 0.2f || root.x > 0.8f) continue;
        const float off = std::fabs(root.y - 0.5f);
        if (off < 0.07f) {
            ++passedOver;
            EXPECT_FALSE(same(full, before, s)) << s;
            EXPECT_TRUE(same(banded, full, s)) << "strand " << s << " had weight 1 under the brush";
        } else if (off > 0.12f && off < 0.18f) {
            ++bandOnly;
            ASSERT_FALSE(same(full, before, s)) << s;
            EXPECT_FALSE(same(banded, full, s)) << "strand " << s << " met only in the band";
            // Blended between the shape before and the full pose: its tip lies between theirs along the stroke.
            const float tipBefore = before[s * n + n - 1].x, tipFull = full[s * n + n - 1].x;
            const float tip = banded[s * n + n - 1].x;
            EXPECT_GT(tip, std::min(tipBefore, tipFull) - 1e-5f) << s;
            EXPECT_LT(tip, std::max(tipBefore, tipFull) + 1e-5f) << s;
        }
    }
    EXPECT_GT(passedOver, 0u);
    EXPECT_GT(bandOnly, 0u);
}

// The opacity ramp is read at each vertex's place along the strand, i / (n - 1): with a ramp of 0 up to 0.45
// and 1 from there (constant steps), a laid strand keeps its shape before the stroke up to the last vertex
// placed below 0.45 and is laid from the first at or past it.
TEST_F(BrushToolTest, TheOpacityRampIsReadAtEachVertexsPlaceAlongTheStrand) {
    regrowBent(600.0, 1, 0.03f, 0.7f);
    const std::size_t n = groom().numVerticesPerStrand();
    ASSERT_GT(n, 4u);
    std::size_t first = 1;
    while (float(first) / float(n - 1) < 0.45f) ++first;
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_TRUE(mayasim::executeMel("ymMavoBrushContext -e -opacityRamp \"0,0,1,1,0.45,1\" brush1"));
    std::vector<mayasim::PointerEvent> path;
    for (short x = 60; x <= 140; x += 4) path.push_back({x, 100});
    ASSERT_TRUE(mayasim::stroke(path));
    const std::vector<Yvec3<float>> after = positions();
    std::size_t laid = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        if (std::memcmp(&before[s * n], &after[s * n], n * sizeof(Yvec3<float>)) == 0) continue;
        ++laid;
        for (std::size_t i = 0; i < first; ++i)
            EXPECT_LT((after[s * n + i] - before[s * n + i]).length(), 1e-5f) << "strand " << s << " vertex " << i;
        EXPECT_GT((after[s * n + first] - before[s * n + first]).length(), 1e-3f) << "strand " << s;
    }
    EXPECT_GT(laid, 10u);
}

}  // namespace
}  // namespace tooltest
