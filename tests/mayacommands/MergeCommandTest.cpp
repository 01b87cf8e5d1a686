// ymMavoMerge run from MEL: a destination rebuilt from the nearest enabled source strands (found here by
// brute force over the world roots), one undo step that gives back positions, colours and every value the
// merge wrote, redo, the destination never taken as its own source, and the refusals.
#include <gtest/gtest.h>
#include <mayasim/Interface.h>

#include <cmath>
#include <cstring>

#include "CommandTestSupport.h"
#include "YMavoStrandAttributes.h"

namespace {

class MergeCommandTest : public commandtest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        m_source = secondFurNode();
        ASSERT_TRUE(MFnDependencyNode(m_source).findPlug(MString("masterDensity"), true).setValue(40.0));
        userNode(m_source)->fur(true);
        sourceGroom().startUpdatingStrands();
        for (YMavoStrand* s : sourceGroom().strands()) {
            Yvec3<float>* p = s->vertices();
            for (std::size_t k = 1; k < s->numVertices(); ++k)
                p[k] += Yvec3<float>(0.03f * float(k) * std::sin(float(s->index())), 0.02f * float(k), 0.0f);
        }
        sourceGroom().stopUpdatingStrands(YMavoFur::PositionsChanged);
        for (auto& b : sourceGroom().attributes().widthScaleAttr()->values()) b.value = 77;
        sourceGroom().strand(2)->isRootEnabled(false);
    }
    YMavoFur& sourceGroom() { return *userNode(m_source)->fur(false); }
    std::string sourceName() const { return MFnDagNode(MFnDagNode(m_source).parent(0)).name().asChar(); }
    struct State {
        std::vector<Yvec3<float>> positions;
        std::vector<unsigned char> colours, flags, density, width;
        bool operator==(const State& o) const {
            return positions.size() == o.positions.size() &&
                   std::memcmp(positions.data(), o.positions.data(), positions.size() * sizeof(Yvec3<float>)) == 0 &&
                   colours == o.colours && flags == o.flags && density == o.density && width == o.width;
        }
    };
    State state() {
        State s;
        s.positions = positions();
        for (const auto& c : groom().vertexBuffer().colours) s.colours.insert(s.colours.end(), {c.r, c.g, c.b, c.dist});
        const YMavoStrandAttributes& a = groom().attributes();
        for (auto f : a.flagsAttr()->values()) s.flags.push_back(f);
        for (auto d : a.densityScaleAttr()->values()) s.density.push_back(d.value);
        for (auto w : a.widthScaleAttr()->values()) s.width.push_back(w.value);
        return s;
    }
    MObject m_source;
};

TEST_F(MergeCommandTest, EachEnabledStrandCopiesItsNearestEnabledSourceStrandAndUndoGivesItBack) {
    const State before = state();
    const std::size_t steps = mayasim::undoQueueLength();
    // The destination is named twice (transform and shape): it is one fur node, never its own source.
    ASSERT_TRUE(mel("select -r " + transformName() + " " + shapeName() + " " + sourceName() +
                    "; ymMavoMerge -merge -maxNumNeighbours 1 -densityTransfer none"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    const State after = state();
    const std::size_t n = groom().numVerticesPerStrand();
    std::size_t checked = 0;
    for (const YMavoStrand* d : groom().strands()) {
        if (!d->isEnabled()) continue;
        // The nearest enabled source root, by brute force; a near tie cannot be called.
        const Yvec3<float>& root = before.positions[d->index() * n];
        double best = 1e300, second = 1e300;
        const YMavoStrand* nearest = nullptr;
        for (const YMavoStrand* s : sourceGroom().strands()) {
            if (!s->isEnabled()) continue;
            const double dist = double((s->vertices()[0] - root).length2());
            if (dist < best) second = best, best = dist, nearest = s;
            else if (dist < second) second = dist;
        }
        ASSERT_NE(nearest, nullptr);
        if (second - best < 1e-9) continue;
        ++checked;
        for (std::size_t k = 0; k < n; ++k) {
            const Yvec3<float> expected = nearest->vertices()[k] + (root - nearest->vertices()[0]);
            EXPECT_NEAR(d->vertices()[k].x, expected.x, 1e-5) << d->index() << " " << k;
            EXPECT_NEAR(d->vertices()[k].y, expected.y, 1e-5) << d->index() << " " << k;
            EXPECT_NEAR(d->vertices()[k].z, expected.z, 1e-5) << d->index() << " " << k;
        }
        EXPECT_EQ(groom().attributes().widthScaleAttr()->value(d->index()).value, 77);
    }
    EXPECT_GT(checked, groom().numStrands() / 2);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(state() == before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(state() == after);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(state() == before);
}

// The merge runs as one computation with a wait cursor that cannot be interrupted: an interrupt the user
// asks for does not stop it half way, and it ends also when a source is refused.
TEST_F(MergeCommandTest, MergingIsOneComputationThatCannotBeInterrupted) {
    mayasim::requestComputationInterrupt();
    const State before = state();
    const std::size_t calls = mayasim::computationCalls().size();
    ASSERT_TRUE(mel("select -r " + transformName() + " " + sourceName() +
                    "; ymMavoMerge -merge -maxNumNeighbours 1 -densityTransfer none"));
    EXPECT_FALSE(state() == before) << "the whole merge ran";
    std::vector<std::string> made = mayasim::computationCalls();
    EXPECT_EQ(std::vector<std::string>(made.begin() + long(calls), made.end()),
              (std::vector<std::string>{"begin 0 0 1", "end"}));
    // Fewer than two fur nodes: refused before any computation begins.
    ASSERT_FALSE(mel("select -r " + transformName() + "; ymMavoMerge -merge"));
    EXPECT_EQ(mayasim::computationCalls().size(), made.size());
}

TEST_F(MergeCommandTest, RefusalsChangeNothing) {
    const State before = state();
    struct Row {
        std::string mel;
        const char* error;
    };
    const Row rows[] = {
        {"select -r " + transformName() + " " + shapeName() + "; ymMavoMerge -merge",
         "YmMavoMerge -- Please select at least two furNodes to merge"},
        {"select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -merge -mergeAlg nearest",
         "ymMavoMerge: Unknown merge algorithm \"nearest\"."},
        {"select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -merge -densityTransfer most",
         "ymMavoMerge: Unknown density transfer mode \"most\"."},
        {"select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -merge -radius 0",
         "ymMavoMerge: -radius argument must be > 0 (got 0)."},
        {"select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -merge -maxNumNeighbours 0",
         "ymMavoMerge: -maxNumNeighbours argument must be > 1 (got 0)."},
        {"select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -merge -relWeightRadius -1",
         "ymMavoMerge: -relWeightRadius argument must be > 0 (got -1)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mel);
        mayasim::clearMessages();
        const std::size_t steps = mayasim::undoQueueLength();
        EXPECT_FALSE(mel(row.mel));
        EXPECT_NE(errors().find(row.error), std::string::npos);
        EXPECT_TRUE(hostInfos().empty()) << "no help after a parse failure";
        EXPECT_EQ(mayasim::undoQueueLength(), steps);
    }
    EXPECT_TRUE(state() == before);
    // Without -merge: the help, and success.
    mayasim::clearMessages();
    ASSERT_TRUE(mel("select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -radius 5"));
    ASSERT_EQ(hostInfos().size(), 1u);
    EXPECT_EQ(hostInfos()[0].substr(0, 46), "ymMavoMerge\n\n    Merges two or more Fur nodes.");
    // Another vertex count per strand.
    ASSERT_TRUE(MFnDependencyNode(m_source).findPlug(MString("cvsPerStrand"), true).setValue(5));
    EXPECT_FALSE(mel("select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -merge"));
    EXPECT_NE(errors().find("ymMavoMerge -- Two Fur nodes have different number of CVs per strand (5 vs 12)"),
              std::string::npos);
    EXPECT_TRUE(state() == before);
}

TEST_F(MergeCommandTest, AbsoluteDensityFromASourceOfTheSameRootsIsTheSourcesScale) {
    for (auto& b : sourceGroom().attributes().densityScaleAttr()->values()) b.value = 100;
    ASSERT_TRUE(mel("select -r " + transformName() + " " + sourceName() +
                    "; ymMavoMerge -merge -maxNumNeighbours 4 -densityTransfer absolute"));
    // Both grooms have the same density and the same roots: each root meets its twin at distance 0.
    ASSERT_EQ(sourceGroom().numStrands(), groom().numStrands());
    for (const YMavoStrand* s : groom().strands())
        EXPECT_EQ(groom().attributes().densityScaleAttr()->value(s->index()).value, 100) << s->index();
}

}  // namespace

namespace {

class EmulateCommandTest : public commandtest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        m_source = secondFurNode();
        MFnDependencyNode fn(m_source);
        ASSERT_TRUE(fn.findPlug(MString("masterDensity"), true).setValue(60.0));
        ASSERT_TRUE(fn.findPlug(MString("seed"), true).setValue(7));
        ASSERT_TRUE(fn.findPlug(MString("width"), true).setValue(0.25));
        YMavoFur& s = *userNode(m_source)->fur(true);
        s.startUpdatingStrands();
        for (YMavoStrand* strand : s.strands())
            for (std::size_t k = 1; k < strand->numVertices(); ++k)
                strand->vertices()[k] += Yvec3<float>(0.04f * float(k), 0.0f, 0.0f);
        s.stopUpdatingStrands(YMavoFur::PositionsChanged);
    }
    std::string sourceName() const { return MFnDagNode(MFnDagNode(m_source).parent(0)).name().asChar(); }
    MObject m_source;
};

TEST_F(EmulateCommandTest, TheDestinationTakesTheSourcesSettingsAndShapesAndUndoGivesItAllBack) {
    const std::size_t strandsBefore = groom().numStrands();
    const std::vector<Yvec3<float>> before = positions();
    const double widthBefore = plug("width").asDouble();
    // A weight above 1 acts as 1.
    ASSERT_TRUE(mel("select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -merge -emulate -ebw 2"));
    const YMavoFur& source = *userNode(m_source)->fur(false);
    EXPECT_EQ(plug("masterDensity").asDouble(), 60.0);
    EXPECT_EQ(plug("seed").asInt(), 7);
    EXPECT_EQ(plug("width").asDouble(), 0.25);
    ASSERT_EQ(groom().numStrands(), source.numStrands()) << "regrown with the source's settings";
    // Each strand has the nearest source strand's shape relative to its own root surface position.
    for (const YMavoStrand* d : groom().strands()) {
        if (!d->isMaskEnabled()) continue;
        const YMavoStrand* nearest = nullptr;
        double best = 1e300;
        for (const YMavoStrand* s : source.strands()) {
            const double dist = double((s->vertices()[0] - d->vertices()[0]).length2());
            if (dist < best) best = dist, nearest = s;
        }
        const Yvec3<float> pd = d->calculateSurfacePosition(), ps = nearest->calculateSurfacePosition();
        for (std::size_t k = 1; k < d->numVertices(); ++k) {
            const Yvec3<float> expected = pd + (nearest->vertices()[k] - ps);
            EXPECT_NEAR((d->vertices()[k] - expected).length(), 0.0f, 1e-5f) << d->index() << " " << k;
        }
    }
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(plug("masterDensity").asDouble(), 40.0);
    EXPECT_EQ(plug("width").asDouble(), widthBefore);
    ASSERT_EQ(groom().numStrands(), strandsBefore);
    EXPECT_EQ(positions(), before);
}

// A destination whose vertex count cannot follow the source's (its cvsPerStrand locked) is refused with that
// reason, not as a source without strands; a source without strands says so.
TEST_F(EmulateCommandTest, ARefusalSaysWhyTheGroomsCannotBeEmulated) {
    ASSERT_TRUE(MFnDependencyNode(m_source).findPlug(MString("cvsPerStrand"), true).setValue(9));
    userNode(m_source)->fur(true);
    ASSERT_EQ(userNode(m_source)->fur(false)->numVerticesPerStrand(), 9u);
    const std::size_t destinationVertices = groom().numVerticesPerStrand();
    ASSERT_NE(destinationVertices, 9u);
    ASSERT_TRUE(mel("setAttr -l on " + shapeName() + ".cvsPerStrand"));
    EXPECT_FALSE(mel("select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -merge -emulate"));
    EXPECT_NE(errors().find("YmMavoCmd::emulate() - the source's strands have 9 vertices and the destination's " +
                            std::to_string(destinationVertices) + "; both must have the same number."),
              std::string::npos)
        << errors();
    EXPECT_EQ(errors().find("kd-tree"), std::string::npos);
}

TEST_F(EmulateCommandTest, NotExactlyTwoFurNodesFails) {
    const MObject third = createFurNode("furShape3");
    const std::string three = "select -r " + transformName() + " " + sourceName() + " " +
                              std::string(MFnDagNode(MFnDagNode(third).parent(0)).name().asChar()) + "; ";
    const std::vector<Yvec3<float>> before = positions();
    EXPECT_FALSE(mel(three + "ymMavoMerge -emulate"));
    EXPECT_NE(errors().find("YmMavoCmd::emulate() - Please select both a destination Fur node and a source Fur node."),
              std::string::npos);
    EXPECT_EQ(positions(), before);
}

}  // namespace
