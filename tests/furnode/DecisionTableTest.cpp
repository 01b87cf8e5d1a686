// The decision tables of the staged update, bound to flags of their own.
#include "YmMavoFurNodeSieves.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace YmMavoFurNodeDecision;

// The ten flags stand in the order in which they are copied to the sieve's constructor arguments,
// and the cases fill them by position. As they are all bool, a swapped pair still compiles and
// merely tests another combination.
struct GroomLoadCase {
    const char* what;
    bool fresh, groom, play, record, path, surface, scale, transform, deformers, snapshot;
    int expected;
};

TEST(DecisionTableTest, GroomLoad) {
    // Some rows isolate one flag: in play with a path set, deformers turn 5 into 7. The snapshot
    // row gives 5 again although surface, transform and deformers are set. No phase and two phases
    // both give 6.
    const GroomLoadCase cases[] = {
        {"fresh record, no file", true, false, false, true, false, false, false, false, false, false, 12},
        {"fresh groom, no file", true, true, false, false, false, false, false, false, false, false, 5},
        {"fresh groom with file", true, true, false, false, true, false, false, false, false, false, 7},
        {"play with deformers reloads", false, false, true, false, true, false, false, false, true, false, 7},
        {"play without deformers", false, false, true, false, true, false, false, false, false, false, 5},
        {"snapshot stands in", false, false, true, false, true, true, false, true, true, true, 5},
        {"record, surface changed, no file", false, false, false, true, false, true, false, false, false, false, 12},
        {"record, nothing changed", false, false, false, true, true, false, false, false, false, false, 5},
        {"no phase", true, false, false, false, true, false, false, false, false, false, 6},
        {"two phases", false, true, true, false, true, false, false, false, false, false, 6},
    };
    // The sieve stays bound to these elements, so the array has to outlive it and new values must
    // be written into this same array. run() takes no arguments and works on what the array holds
    // at that moment.
    bool f[10] = {};
    GroomLoadLogicSieve sieve(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
    for (const auto& c : cases) {
        const bool values[10] = {c.fresh, c.groom, c.play, c.record, c.path, c.surface, c.scale, c.transform,
                                 c.deformers, c.snapshot};
        std::copy(values, values + 10, f);
        EXPECT_EQ(sieve.run(), c.expected) << c.what;
    }
}

TEST(DecisionTableTest, SubdBuild) {
    struct Case {
        const char* what;
        bool fresh, loaded, groom, play, record, surface, scale;
        int expected;
    };
    // In groom a changed surface gives 3, but with loaded also set the answer is 1, the same as
    // for a fresh groom. Without a phase the fresh flag does not help: 6.
    const Case cases[] = {
        {"groom, surface changed", false, false, true, false, false, true, false, 3},
        {"groom, just loaded", false, true, true, false, false, true, false, 1},
        {"play, nothing changed", false, false, false, true, false, false, false, 5},
        {"record, scale changed", false, false, false, false, true, false, true, 1},
        {"fresh", true, false, true, false, false, false, false, 1},
        {"no phase", true, false, false, false, false, false, false, 6},
    };
    bool f[7] = {};
    SubdBuildLogicSieve sieve(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    for (const auto& c : cases) {
        const bool values[7] = {c.fresh, c.loaded, c.groom, c.play, c.record, c.surface, c.scale};
        std::copy(values, values + 7, f);
        EXPECT_EQ(sieve.run(), c.expected) << c.what;
    }
}

TEST(DecisionTableTest, Grow) {
    struct Case {
        const char* what;
        bool fresh, loaded, groom, enabled, density, scale, seed;
        int expected;
    };
    // This table has no play flag; the "play phase" row is simply groom = false, and it stays at 5
    // though fresh, density, scale and seed are set. Loaded likewise holds the answer at 5 against
    // fresh and seed.
    const Case cases[] = {
        {"seed changed, growth disabled", false, false, true, false, false, false, true, 5},
        {"growth enabled, just loaded", true, true, true, true, false, false, true, 5},
        {"seed changed", false, false, true, true, false, false, true, 4},
        {"fresh groom", true, false, true, true, false, false, false, 4},
        {"nothing changed", false, false, true, true, false, false, false, 5},
        {"play phase", true, false, false, true, true, true, true, 5},
    };
    bool f[7] = {};
    GrowLogicSieve sieve(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    for (const auto& c : cases) {
        const bool values[7] = {c.fresh, c.loaded, c.groom, c.enabled, c.density, c.scale, c.seed};
        std::copy(values, values + 7, f);
        EXPECT_EQ(sieve.run(), c.expected) << c.what;
    }
}

TEST(DecisionTableTest, Play) {
    struct Case {
        const char* what;
        bool groom, play, record, update, curve, bake, surface, scale, transform;
        int expected;
    };
    // With play on and transform off the file flags are ranked: update wins over curve (8), curve
    // over bake (9), then bake alone (10), and 11 when none is set. Transform overrides them,
    // giving 13 with three files set.
    const Case cases[] = {
        {"play, no transform, no file", false, true, false, false, false, false, false, false, false, 11},
        {"play, transform, files set", false, true, false, true, true, true, false, false, true, 13},
        {"play, update file", false, true, false, true, true, false, true, true, false, 8},
        {"play, curve file", false, true, false, false, true, true, false, false, false, 9},
        {"play, bake file", false, true, false, false, false, true, false, false, false, 10},
        {"record", false, false, true, false, false, false, false, false, false, 13},
        {"groom", true, false, false, true, false, false, false, false, true, 5},
        {"no phase", false, false, false, true, false, false, false, false, false, 6},
    };
    bool f[9] = {};
    PlayLogicSieve sieve(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
    for (const auto& c : cases) {
        const bool values[9] = {c.groom, c.play, c.record, c.update, c.curve, c.bake, c.surface, c.scale,
                                c.transform};
        std::copy(values, values + 9, f);
        EXPECT_EQ(sieve.run(), c.expected) << c.what;
    }
}

TEST(DecisionTableTest, Deform) {
    struct Case {
        const char* what;
        bool groom, play, record, transform, deformers;
        int expected;
    };
    // Without deformers even two phases give 5; with them the clash shows as 6. In play, transform
    // switches the answer from 5 to 2, whereas record reaches 2 without it.
    const Case cases[] = {
        {"groom with deformers", true, false, false, true, true, 5},
        {"record with deformers", false, false, true, false, true, 2},
        {"two phases, no deformers", true, true, false, false, false, 5},
        {"two phases with deformers", true, true, false, false, true, 6},
        {"play, transform, deformers", false, true, false, true, true, 2},
        {"play, no transform, deformers", false, true, false, false, true, 5},
    };
    bool f[5] = {};
    DeformLogicSieve sieve(f[0], f[1], f[2], f[3], f[4]);
    for (const auto& c : cases) {
        const bool values[5] = {c.groom, c.play, c.record, c.transform, c.deformers};
        std::copy(values, values + 5, f);
        EXPECT_EQ(sieve.run(), c.expected) << c.what;
    }
}

// Every combination answers a registered output, and construction leaves the bound flags false.
TEST(DecisionTableTest, EveryCombinationAnswersARegisteredOutput) {
    std::array<bool, 10> f;
    // Filled with true so that the reset is visible; a zeroed array would pass the next check
    // whatever the constructor did. std::array also holds real bool objects that references can
    // bind to, unlike std::vector<bool>.
    f.fill(true);
    GroomLoadLogicSieve groomLoad(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
    for (bool v : f) EXPECT_FALSE(v);
    // The sieves share the leading elements of one array. That works because they are swept one
    // after another and each sweep starts with zeroInputs.
    SubdBuildLogicSieve subd(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    GrowLogicSieve grow(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    PlayLogicSieve play(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
    DeformLogicSieve deform(f[0], f[1], f[2], f[3], f[4]);
    // The list type is spelled out because the five addresses have different types and no common
    // one would be deduced.
    for (YLogicSieve* sieve : std::initializer_list<YLogicSieve*>{&groomLoad, &subd, &grow, &play, &deform}) {
        SCOPED_TRACE(sieve->name());
        EXPECT_TRUE(sieve->compiled());
        sieve->zeroInputs();
        // Testing at the end of the loop lets the all-false combination run before the first
        // increment. Ten flags make 1024 combinations, nine 512, seven 128 and five 32.
        do {
            const int answer = sieve->run();
            bool registered = false;
            // This shows that the answer is one of the sieve's outputs, not that it is the right
            // one; the tests above pin that down for chosen rows.
            for (std::size_t i = 0; i < sieve->numOutputs(); ++i) registered |= sieve->output(i) == answer;
            EXPECT_TRUE(registered) << answer;
        } while (sieve->incrementInputs());
    }
    EXPECT_EQ(groomLoad.name(), "load groom logic");
    EXPECT_EQ(subd.name(), "subd build logic");
    EXPECT_EQ(grow.name(), "grow logic");
    EXPECT_EQ(play.name(), "play logic");
    EXPECT_EQ(deform.name(), "deform logic");
}

}  // namespace
