// The bend tool command on a groom of bent strands: its argument check, the flood's effect set and noise
// offsets against a 48-bit generator written here, segment lengths kept, undo and redo of whole poses, and
// a flood's strands bent in groups against each bent alone.
#include <gtest/gtest.h>

#include <maya/MArgList.h>
#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include "ToolSupport.h"
#include "bend/YmMavoBendingToolCommand.h"
#include "bend/YmMavoStrandBender.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tooltest {
namespace {

// drand48's generator: x' = (a x + c) mod 2^48, seeded by srand48 as (seed << 16) | 0x330E.
class Lcg48 {
public:
    // The cast keeps the low 32 bits of the seed, as srand48 does. Seed 1234 is 0x4D2, which gives
    // the state 0x4D2330E.
    explicit Lcg48(long seed) : m_x((std::uint64_t(std::uint32_t(seed)) << 16) | 0x330Eu) {}
    double next() {
        // The product may overflow 64 bits, but unsigned arithmetic wraps modulo 2^64, and the low
        // 48 bits that the mask keeps are still right.
        m_x = (0x5DEECE66Dull * m_x + 0xBull) & ((1ull << 48) - 1);
        // A 48-bit state fits a double exactly, so the result is not rounded and lies in [0, 1).
        return std::ldexp(double(m_x), -48);
    }

private:
    std::uint64_t m_x;
};

class BendCommandTest : public BentFurTest {
protected:
    void SetUp() override {
        BentFurTest::SetUp();
        MSelectionList selection;
        // Selects the transform above the fur node, since the argument list itself names no node.
        selection.add(MFnDagNode(m_node).parent(0));
        ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    }
    // The settings that tests vary, angles in degrees. The defaults leave a bend of 30 degrees
    // with no follicle tilt, polar spin or tangent bend; args() fixes everything else.
    struct Flood {
        double angleMin = 30.0, effect = 1.0;
        bool deform = false;
        int noiseMode = 1;
        double tangentBendMin = 0.0, tangentBendMax = 0.0;
        double follicleMin = 0.0, follicleMax = 0.0, polarMin = 0.0, polarMax = 0.0;
    };
    // The command reads its arguments by position, so the order of these calls matters. The full
    // list has 30 entries, the number the command demands.
    static MArgList args(const Flood& c, unsigned int count = YmMavoBendingToolCommand::kNumArgs) {
        MArgList a;
        a.addArg(-1.0);  // radius: all strands
        a.addArg(0.0);
        a.addArg(0.0);
        a.addArg(1.0);
        a.addArg(c.angleMin);
        a.addArg(0.0);
        a.addArg(0.0);
        a.addArg(0.0);
        a.addArg(0);
        a.addArg(0);
        a.addArg(c.deform);
        for (double v : {10.0, 0.0, 1.0, c.tangentBendMin, c.tangentBendMax}) a.addArg(v);
        for (bool v : {true, false, false, false}) a.addArg(v);
        a.addArg(MString("1,0,1,0,1,1"));
        a.addArg(c.effect);
        for (double v : {c.follicleMin, c.follicleMax, c.polarMin, c.polarMax}) a.addArg(v);
        a.addArg(c.noiseMode);
        a.addArg(1.0);
        a.addArg(8);
        a.addArg(0.5);
        if (count == a.length()) return a;
        MArgList cut;
        // The shortened list is rebuilt from doubles, so flags, integers and the ramp string lose
        // their types. It is fit only for testing the check of the count.
        for (unsigned int k = 0; k < count; ++k) cut.addArg(a.asDouble(k));
        return cut;
    }
    std::vector<YMavoVertexBuffer::ColourAndDist> colours() {
        const YMavoVertexBuffer& b = groom().vertexBuffer();
        // A copy is returned, so a snapshot taken before a bend isn't changed by the bend.
        return std::vector<YMavoVertexBuffer::ColourAndDist>(b.colours.begin(), b.colours.end());
    }
    static bool sameColours(const std::vector<YMavoVertexBuffer::ColourAndDist>& a,
                            const std::vector<YMavoVertexBuffer::ColourAndDist>& b) {
        // The sizes are compared first so that memcmp never reads beyond the shorter vector.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
    }
};

TEST_F(BendCommandTest, AListOfTwentyNineArgumentsIsRefusedAndNamesBothCounts) {
    expectError("YmMavoBendingToolCommand::redoIt() wrong number of args. Got 29, but wanted 30");
    const std::vector<Yvec3<float>> start = positions();
    YmMavoBendingToolCommand command;
    EXPECT_FALSE(command.doIt(args(Flood(), 29)));
    EXPECT_TRUE(bitEqual(positions(), start));
}

TEST_F(BendCommandTest, TheEffectSetAndNoiseOffsetsFollowDrand48) {
    for (double effect : {1.0, 0.5, 0.0}) {
        // Seeding must come before the command is constructed, because the constructor already
        // draws the noise offsets. The model is seeded alike and then has to take its draws in the
        // same order.
        srand48(1234);
        Lcg48 model(1234);
        YmMavoBendingToolCommand command;
        for (int set = 0; set < YmMavoBendStroke::kNumNoiseSets; ++set) {
            // A draw of 0.5 gives an offset of 128. The three axes take consecutive draws, so
            // swapping these expectations would compare the wrong numbers.
            EXPECT_EQ(command.noiseOffsets[set].x, float(model.next()) * 256.0f);
            EXPECT_EQ(command.noiseOffsets[set].y, float(model.next()) * 256.0f);
            EXPECT_EQ(command.noiseOffsets[set].z, float(model.next()) * 256.0f);
        }
        Flood c;
        c.effect = effect;
        c.noiseMode = 2;  // no draws beyond the effect set
        ASSERT_TRUE(command.doIt(args(c)));
        std::vector<std::uint64_t> expected;
        // The short circuit matters: a null or disabled strand uses up no draw. As draws are below
        // 1, an effect of 1 takes every enabled strand, while an effect of 0 takes one only if its
        // draw is exactly 0.
        for (const YMavoStrand* s : groom().strands())
            if (s && s->isEnabled() && model.next() <= effect) expected.push_back(s->index());
        EXPECT_EQ(command.effectSet(), expected) << effect;
        if (effect == 1.0) {
            EXPECT_EQ(expected.size(), groom().enabledStrands().size());
        }
        // A second step keeps the set.
        ASSERT_TRUE(command.doIt(args(c)));
        EXPECT_EQ(command.effectSet(), expected);
    }
}

TEST_F(BendCommandTest, NoiseModeOneAnglesFollowDrand48InStrandOrder) {
    srand48(4321);
    Lcg48 model(4321);
    YmMavoBendingToolCommand command;
    // Passes over the constructor's draws, three for each noise set, so that the model stands
    // where doIt begins.
    for (int k = 0; k < 3 * YmMavoBendStroke::kNumNoiseSets; ++k) model.next();
    Flood c;
    c.angleMin = 10.0;
    c.follicleMin = 5.0;
    c.follicleMax = 15.0;
    c.polarMin = -2.0;
    c.polarMax = 4.0;
    ASSERT_TRUE(command.doIt(args(c)));
    // The effect set first (one draw per enabled strand in fur order), then per strand of the flood: the
    // three direction draws, the follicle tilt, the main bend, the tangent turn and bend, the polar spin.
    for (const YMavoStrand* s : groom().strands())
        if (s && s->isEnabled()) model.next();
    const double pi = 3.141592653589793;
    for (const YMavoStrand* s : groom().enabledStrands()) {
        // Eight draws belong to each strand. Those not compared are taken as well, or every later
        // strand would be checked against shifted numbers.
        for (int k = 0; k < 3; ++k) model.next();
        const double follicle = model.next();
        const double bend = model.next();
        // Maps [0, 1) to [-1, 1), so a draw of 0.25 turns by half the full angle in the negative
        // direction.
        const double tangentTurn = 2.0 * model.next() - 1.0;
        model.next();  // the tangent bend's draw (its range is 0 to 0 here)
        const double polar = model.next();
        ASSERT_NE(command.bendRecord(s->index()), nullptr) << s->index();
        const YmMavoBendStrandData& data = *command.bendRecord(s->index());
        (void)bend;  // bendAngleMax 0: the minimum whatever the draw
        EXPECT_DOUBLE_EQ(data.bendAngle, 10.0 * 0.017453292519943295);
        // The draw blends from minimum to maximum: 0.25 between 5 and 15 degrees gives 3.75 + 3.75
        // = 7.5 degrees, compared in radians.
        EXPECT_DOUBLE_EQ(data.follicleAngle, follicle * (pi * 15.0 / 180.0) + (pi * 5.0 / 180.0) * (1.0 - follicle));
        EXPECT_DOUBLE_EQ(data.tangentRotationAngle, tangentTurn * (pi * 10.0 / 180.0)) << s->index();
        EXPECT_DOUBLE_EQ(data.polarAngle, polar * (pi * 4.0 / 180.0) + (pi * -2.0 / 180.0) * (1.0 - polar));
    }
}

TEST_F(BendCommandTest, AFloodBendsEveryStrandKeepsItsSegmentsAndUndoesBitForBit) {
    // Positions lie strand after strand, so vertex k of strand s is at s * n + k and its root at s
    // * n.
    const std::size_t n = groom().numVerticesPerStrand();
    for (bool deform : {false, true}) {
        const std::vector<Yvec3<float>> start = positions();
        const auto startColours = colours();
        std::vector<float> lengths;
        // Entry k holds the length of the segment that ends at vertex k. Roots get 0, because the
        // vertex before a root belongs to another strand.
        for (std::size_t k = 0; k < start.size(); ++k) lengths.push_back(k % n ? (start[k] - start[k - 1]).length() : 0.0f);
        srand48(99);
        YmMavoBendingToolCommand command;
        Flood c;
        c.deform = deform;
        ASSERT_TRUE(command.doIt(args(c)));
        const std::vector<Yvec3<float>> bent = positions();
        std::size_t changed = 0;
        for (std::size_t s = 0; s < groom().numStrands(); ++s) {
            EXPECT_EQ(bent[s * n], start[s * n]) << "roots stay";
            bool moved = false;
            for (std::size_t k = 1; k < n; ++k) {
                // Lengths are compared with a tolerance since bending recomputes float positions,
                // whereas roots must stay exactly equal.
                EXPECT_NEAR((bent[s * n + k] - bent[s * n + k - 1]).length(), lengths[s * n + k], 1e-5);
                moved = moved || !(bent[s * n + k] == start[s * n + k]);
            }
            changed += moved;
        }
        EXPECT_EQ(changed, groom().numStrands());
        // Each strand of the flood has its own pose to go back to.
        EXPECT_EQ(command.bendUndoPoses().size(), groom().numStrands());
        command.state(2);
        ASSERT_TRUE(command.undoIt());
        EXPECT_TRUE(bitEqual(positions(), start));
        EXPECT_TRUE(sameColours(colours(), startColours));
        ASSERT_TRUE(command.redoIt());
        EXPECT_TRUE(bitEqual(positions(), bent));
        // Leaves the groom unbent, so the pass with the other deform setting starts from the same
        // pose.
        ASSERT_TRUE(command.undoIt());
    }
}

// A few hundred bent strands.
class DenseBendCommandTest : public BendCommandTest {
protected:
    void SetUp() override {
        BendCommandTest::SetUp();
        regrowBent(300.0, 2, 0.04f, 0.9f);
    }
};

TEST_F(DenseBendCommandTest, FloodStepsInGroupsOfFourMatchEachStrandBentAloneBitForBit) {
    // Two flood steps, undo and redo, with the strands bent in groups (four lanes, or two where the lanes
    // are switched off) against the same steps with every strand bent alone in strand order. With an
    // effect below 1 some strands have no work, so groups hold strands that are not neighbours; the table
    // leaves a partial group at the end of some step.
    struct Setting {
        bool deform;
        double tangentBend;
        int noiseMode;
        double effect;
    };
    const Setting settings[] = {
        {false, 0.0, 0, 1.0}, {false, 0.0, 1, 0.8}, {false, 7.0, 0, 0.7}, {false, 7.0, 1, 1.0},
        {true, 0.0, 0, 0.8},  {true, 0.0, 1, 1.0},  {true, 7.0, 0, 1.0},  {true, 7.0, 1, 0.7},
    };
    const std::vector<Yvec3<float>> start = positions();
    const auto startColours = colours();
    // 300 is a multiple of four, so a step that bends every strand fills its last group. A partial
    // group needs a row whose effect leaves some strands out.
    ASSERT_EQ(groom().numStrands(), 300u);
    bool partialGroup = false;
    for (const Setting& setting : settings) {
        Flood c;
        c.deform = setting.deform;
        c.noiseMode = setting.noiseMode;
        c.effect = setting.effect;
        c.tangentBendMin = setting.tangentBend;
        // A row value of 7 gives a range of 7 to 14 degrees, and 0 turns the tangent bend off.
        c.tangentBendMax = 2.0 * setting.tangentBend;
        c.follicleMax = 6.0;
        c.polarMin = -3.0;
        c.polarMax = 5.0;
        // The row's index sets the seed, from 5 for the first row to 12 for the last. The
        // reference and both grouped passes of a row share it, so they draw the same numbers.
        const long seed = 5 + long(&setting - settings);
        const auto label = [&] {
            return ::testing::Message() << "deform " << setting.deform << " tangent bend " << setting.tangentBend
                                        << " noise mode " << setting.noiseMode << " effect " << setting.effect;
        };
        // The reference: each strand bent alone.
        srand48(seed);
        YmMavoBendingToolCommand alone;
        // This has to be set before the first doIt, since both steps of the reference must bend
        // strand by strand.
        alone.setGroupedFlood(false);
        ASSERT_TRUE(alone.doIt(args(c)));
        const std::vector<Yvec3<float>> step1 = positions();
        const auto step1Colours = colours();
        // The second step on the same command starts from the pose the first one left, so it also
        // tests bending strands that are already bent.
        ASSERT_TRUE(alone.doIt(args(c)));
        const std::vector<Yvec3<float>> step2 = positions();
        EXPECT_FALSE(bitEqual(step1, start)) << label();
        EXPECT_FALSE(bitEqual(step2, step1)) << label();
        std::size_t bent = 0;
        for (const YMavoStrand* s : groom().enabledStrands()) {
            const YmMavoBendStrandData* data = alone.bendRecord(s->index());
            // A strand without a record counts as not bent; the null test must come before the
            // member is read.
            bent += data && data->affected;
        }
        EXPECT_GT(bent, 0u) << label();
        // With 210 bent strands, for example, 52 groups are full and two strands are left over.
        // One such row is enough for the check after the loop.
        partialGroup = partialGroup || bent % 4 != 0;
        alone.state(2);
        ASSERT_TRUE(alone.undoIt());
        // An assertion rather than an expectation, because the grouped passes below are comparable
        // only if they begin at this pose.
        ASSERT_TRUE(bitEqual(positions(), start)) << label();

        for (bool lanes : {true, false}) {
            // Back on the wide lanes however the pass ends.
            struct Lanes {
                explicit Lanes(bool allow) { YmMavoStrandBender::allowWideLanes(allow); }
                // The switch is static and outlives the command. A failed ASSERT returns from the
                // test at once, and the destructor still runs then, so later tests don't inherit
                // narrow lanes.
                ~Lanes() { YmMavoStrandBender::allowWideLanes(true); }
            } allowed(lanes);
            // Seeded again before the constructor, as for the reference; otherwise the noise
            // offsets and effect set would differ and the poses could not match.
            srand48(seed);
            YmMavoBendingToolCommand grouped;
            ASSERT_TRUE(grouped.doIt(args(c)));
            EXPECT_TRUE(bitEqual(positions(), step1)) << label() << " lanes " << lanes << ", first step";
            EXPECT_TRUE(sameColours(colours(), step1Colours)) << label();
            ASSERT_TRUE(grouped.doIt(args(c)));
            EXPECT_TRUE(bitEqual(positions(), step2)) << label() << " lanes " << lanes << ", second step";
            grouped.state(2);
            // One undo takes back both steps, and the redo below goes straight to the pose after
            // the second.
            ASSERT_TRUE(grouped.undoIt());
            EXPECT_TRUE(bitEqual(positions(), start)) << label();
            EXPECT_TRUE(sameColours(colours(), startColours)) << label();
            ASSERT_TRUE(grouped.redoIt());
            EXPECT_TRUE(bitEqual(positions(), step2)) << label() << " lanes " << lanes << ", redo";
            ASSERT_TRUE(grouped.undoIt());
            ASSERT_TRUE(bitEqual(positions(), start)) << label();
        }
    }
    // Tests the table itself: if edits to its rows or seeds left only full groups, the handling of
    // leftover strands would go untested without any other failure.
    EXPECT_TRUE(partialGroup) << "no step of the table ends on a partial group";
}

}  // namespace
}  // namespace tooltest
