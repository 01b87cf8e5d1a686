// ymMavoStochasticDeform run from MEL: its help and refusals at parse time, one undo step that gives
// the strands back bit for bit (also with the fur node named twice), redo deforming again, and an undo
// that leaves strands whose vertex count changed since.
#include <gtest/gtest.h>

#include <cstring>

#include "CommandTestSupport.h"
#include "YMavoStochasticDeform.h"

namespace {

using StochasticDeformCommandTest = commandtest::CommandTest;

bool same(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Yvec3<float>)) == 0;
}

TEST_F(StochasticDeformCommandTest, HelpAndValuesRefusedAtParseTime) {
    const std::string head = "YmMavoStochasticDeform\n\n    Deform strands using random distributions.\n\n";
    const std::string select = "select -r " + transformName() + "; ";
    const std::vector<Yvec3<float>> before = positions();
    struct Row {
        const char* flags;
        const char* error;  // empty: the help alone, success
    };
    const Row rows[] = {
        {"-help -m 1 1", ""},
        {"-strandRatio 1.5",
         "ymMavoStochasticDeform -- -strandRatio: the strand ratio must lie between 0 and 1."},
        {"-strandRatio -0.1",
         "ymMavoStochasticDeform -- -strandRatio: the strand ratio must lie between 0 and 1."},
        {"-rootPeriod 0", "ymMavoStochasticDeform -- -rootPeriod: the root period must be a number above 0."},
        {"-rootPeriod -2",
         "ymMavoStochasticDeform -- -rootPeriod: the root period must be a number above 0."},
        {"-octaves -1 0.5", "ymMavoStochasticDeform -- The number of octaves must lie between 0 and 32."},
        {"-octaves 33 0.5", "ymMavoStochasticDeform -- The number of octaves must lie between 0 and 32."},
        {"-noSuchFlag", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        mayasim::clearMessages();
        const std::size_t steps = mayasim::undoQueueLength();
        const bool ok = mel(select + "ymMavoStochasticDeform " + row.flags);
        EXPECT_EQ(ok, row.error && !*row.error);
        ASSERT_EQ(hostInfos().size(), 1u);
        EXPECT_EQ(hostInfos()[0].substr(0, head.size()), head);
        if (row.error && *row.error) {
            EXPECT_NE(errors().find(row.error), std::string::npos);
        }
        EXPECT_EQ(mayasim::undoQueueLength(), steps);
    }
    EXPECT_TRUE(same(positions(), before));
}

TEST_F(StochasticDeformCommandTest, UndoGivesTheStrandsBackAlsoWhenTheNodeIsNamedTwice) {
    const std::vector<Yvec3<float>> before = positions();
    // Transform and shape both named: one fur node, deformed once and restored once.
    ASSERT_TRUE(mel("select -r " + transformName() + " " + shapeName() +
                    "; ymMavoStochasticDeform -m 0.2 0.05 -rootPeriod 0.3 -octaves 3 0.5"));
    const std::vector<Yvec3<float>> after = positions();
    EXPECT_FALSE(same(after, before));
    // One deformation, not two: the same parameters on a fresh copy of the groom give the same result.
    {
        YMavoFur copy(nullptr, groom().numVerticesPerStrand());
        YMavoStochasticDeform::Parameters p;
        p.magnitudeOrthogonal = 0.2f;
        p.magnitudeTangential = 0.05f;
        p.rootPeriod = 0.3f;
        p.octaveRatio = 0.5f;
        p.numOctaves = 3;
        std::vector<Yvec3<float>> expected = before;
        const std::size_t n = groom().numVerticesPerStrand();
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            if (groom().strand(s)->isEnabled())
                YMavoStochasticDeform::deformStrand(expected.data() + s * n, n, s, p);
        EXPECT_TRUE(same(after, expected));
    }
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(same(positions(), before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(same(positions(), after)) << "the whole groom is chosen whatever the seed";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(same(positions(), before));
}

TEST_F(StochasticDeformCommandTest, UndoLeavesAGroomWhoseVertexCountChanged) {
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoStochasticDeform -m 0.2 0"));
    groom().numVerticesPerStrand(5);
    const std::vector<Yvec3<float>> resampled = positions();
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(same(positions(), resampled));
    EXPECT_NE(warnings().find("changed since the deformation and were not restored."), std::string::npos);
}

}  // namespace
