// ymMavoMerge run from MEL: a destination rebuilt from the nearest enabled source strands (found here by
// brute force over the world roots), one undo step that gives back positions, colours and every value the
// merge wrote, redo, the destination never taken as its own source, and the refusals.
#include <gtest/gtest.h>
#include <mayasim/Interface.h>

#include <algorithm>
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

// The progress window shows the stages in order, then one value per new percentage as the destination's
// strands are blended, up to 100, and "Done."; a refusal stops after "Building structures..".
TEST_F(EmulateCommandTest, TheProgressWindowShowsEachStageAndTheStrandsAsTheyAreBlended) {
    m_session->setMayaState(MGlobal::kInteractive);
    ASSERT_TRUE(mel("select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -merge -emulate"));
    const std::vector<std::string> calls = mayasim::progressWindowCalls();
    const std::vector<std::string> stages = {"status Starting..",
                                             "status Growing..",
                                             "progress 13",
                                             "status Building structures..",
                                             "progress 25",
                                             "status Emulating..",
                                             "progress 50"};
    ASSERT_GT(calls.size(), stages.size() + 1);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + std::ptrdiff_t(stages.size())), stages);
    EXPECT_EQ(calls.back(), "status Done.");
    // What each strand k of m sends: 50 + 50 k / (m - 1), once per new value.
    const std::size_t m = groom().numStrands();
    ASSERT_GT(m, 2u);
    std::vector<std::string> expected;
    int last = 50;
    for (std::size_t k = 0; k < m; ++k) {
        const int value = int(50 + (50 * k) / (m - 1));
        if (value != last) expected.push_back("progress " + std::to_string(last = value));
    }
    EXPECT_EQ(std::vector<std::string>(calls.begin() + std::ptrdiff_t(stages.size()), calls.end() - 1), expected);
    EXPECT_EQ(expected.back(), "progress 100");
    EXPECT_FALSE(mayasim::progressWindow().reserved) << "the window is given back";

    // A source whose vertex count the destination cannot follow: no stage after the structures.
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(MFnDependencyNode(m_source).findPlug(MString("cvsPerStrand"), true).setValue(9));
    userNode(m_source)->fur(true);
    ASSERT_TRUE(mel("setAttr -l on " + shapeName() + ".cvsPerStrand"));
    const std::size_t before = mayasim::progressWindowCalls().size();
    EXPECT_FALSE(mel("select -r " + transformName() + " " + sourceName() + "; ymMavoMerge -merge -emulate"));
    const std::vector<std::string> refused = mayasim::progressWindowCalls();
    ASSERT_GT(refused.size(), before);
    EXPECT_EQ(refused.back(), "progress 25");
    EXPECT_EQ(std::count(refused.begin() + std::ptrdiff_t(before), refused.end(), "status Emulating.."), 0);
    EXPECT_FALSE(mayasim::progressWindow().reserved);
}

// Half-way emulation from a source played on a mesh of its own, turned about z and moved, so that its
// groom's space is not the destination's: each strand of the destination takes half of the nearest source
// strand's shape carried into its space, half of its width scale and half of its density scale divided by
// the density ratio, all worked out here from the source's own strands and the transform given.
TEST_F(EmulateCommandTest, HalfWayFromATurnedSourceBlendsShapeWidthAndDensityInTheDestinationsSpace) {
    // The source on its own grid: sparser (q = 40 / 20 = 2), bent, with width and density scales of its own.
    const MObject otherGrid = makeGrid(3);
    MDagPath otherMesh;
    ASSERT_TRUE(MDagPath::getAPathTo(otherGrid, otherMesh));
    ASSERT_TRUE(otherMesh.extendToShape());
    const MObject source = createFurNode("turnedShape");
    MDGModifier wire;
    ASSERT_TRUE(wire.connect(MFnDependencyNode(otherMesh.node()).findPlug("worldMesh", true).elementByLogicalIndex(0),
                             MFnDependencyNode(source).findPlug("inputMesh", true)));
    ASSERT_TRUE(wire.doIt());
    MFnDependencyNode sourceFn(source);
    ASSERT_TRUE(sourceFn.findPlug("masterDensity", true).setValue(20.0));
    {
        YMavoFur& s = *userNode(source)->fur(true);
        s.startUpdatingStrands();
        for (YMavoStrand* strand : s.strands()) {
            for (std::size_t k = 1; k < strand->numVertices(); ++k)
                strand->vertices()[k] += Yvec3<float>(0.03f * float(k), -0.02f * float(k * k) / 10.0f, 0.0f);
            s.attributes().widthScaleAttr()->value(strand->index()).value = std::uint8_t(40 + 9 * strand->index());
            s.attributes().densityScaleAttr()->value(strand->index()).value = std::uint8_t(250 - 11 * strand->index());
        }
        s.stopUpdatingStrands(YMavoFur::PositionsChanged);
    }
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    ASSERT_TRUE(sourceFn.findPlug("phase", true).setValue(short(1)));
    userNode(source)->fur(true);
    const double c = std::cos(0.6), sn = std::sin(0.6);
    const double T[4][4] = {{c, sn, 0, 0}, {-sn, c, 0, 0}, {0, 0, 1, 0}, {0.4, -0.2, 0.1, 1}};
    setTransform(MFnDagNode(otherMesh).parent(0), T);
    const YMavoFur& played = *userNode(source)->fur(true);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) ASSERT_NEAR(played.surfaceMatrix()(r, k), T[r][k], 1e-6) << r << k;
    ASSERT_TRUE(groom().surfaceMatrix().isidentity());
    const std::string sourceTransform = MFnDagNode(MFnDagNode(source).parent(0)).name().asChar();
    const auto toDestination = [&](const Yvec3<float>& p) {
        return Yvec3<double>(p.x * T[0][0] + p.y * T[1][0] + p.z * T[2][0] + T[3][0],
                             p.x * T[0][1] + p.y * T[1][1] + p.z * T[2][1] + T[3][1],
                             p.x * T[0][2] + p.y * T[1][2] + p.z * T[2][2] + T[3][2]);
    };

    // Weight 0 leaves the regrown destination as the settings make it: what weight 0.5 then blends from.
    const std::string both = "select -r " + transformName() + " " + sourceTransform + "; ";
    ASSERT_TRUE(mel(both + "ymMavoMerge -merge -emulate -ebw 0")) << errors();
    const std::vector<Yvec3<float>> regrown = positions();
    std::vector<std::uint8_t> widths, densities;
    for (const YMavoStrand* d : groom().strands()) {
        widths.push_back(groom().attributes().widthScaleAttr()->value(d->index()).value);
        densities.push_back(groom().attributes().densityScaleAttr()->value(d->index()).value);
    }
    ASSERT_TRUE(mel(both + "ymMavoMerge -merge -emulate -ebw 0.5")) << errors();
    ASSERT_EQ(positions().size(), regrown.size()) << "the same settings regrow the same strands";
    const std::size_t n = groom().numVerticesPerStrand();
    // A fraction byte from its value, in single precision as the scales are stored.
    const auto toByte = [](float v) { return int(std::clamp(std::trunc(255.0f * v + 0.49999997f), 0.0f, 255.0f)); };
    std::size_t blended = 0;
    for (const YMavoStrand* d : groom().strands()) {
        if (!d->isMaskEnabled()) continue;
        ++blended;
        const std::size_t k = d->index();
        // The nearest source root, carried into the destination's space.
        const YMavoStrand* nearest = nullptr;
        double best = 1e300;
        const Yvec3<double> root(regrown[k * n].x, regrown[k * n].y, regrown[k * n].z);
        for (const YMavoStrand* s : played.strands()) {
            const double dist = (toDestination(s->vertices()[0]) - root).length2();
            if (dist < best) best = dist, nearest = s;
        }
        ASSERT_NE(nearest, nullptr);
        const Yvec3<float> pd = d->calculateSurfacePosition();
        const Yvec3<double> ps = toDestination(nearest->calculateSurfacePosition());
        for (std::size_t i = 1; i < n; ++i) {
            const Yvec3<double> v0(regrown[k * n + i].x, regrown[k * n + i].y, regrown[k * n + i].z);
            const Yvec3<double> P(pd.x, pd.y, pd.z);
            const Yvec3<double> expected = P + (v0 - P) * 0.5 + (toDestination(nearest->vertices()[i]) - ps) * 0.5;
            const Yvec3<float> got = d->vertices()[i];
            EXPECT_NEAR(got.x, expected.x, 1e-5) << k << " " << i;
            EXPECT_NEAR(got.y, expected.y, 1e-5) << k << " " << i;
            EXPECT_NEAR(got.z, expected.z, 1e-5) << k << " " << i;
        }
        // The width blended with the weight as a float; the density, divided by q = 2, with it as a double.
        const float sw = float(played.attributes().widthScaleAttr()->value(nearest->index()).value) / 255.0f;
        const double sd = double(played.attributes().densityScaleAttr()->value(nearest->index()).value) / 255.0;
        EXPECT_EQ(int(groom().attributes().widthScaleAttr()->value(k).value),
                  toByte(0.5f * sw + 0.5f * (float(widths[k]) / 255.0f)))
            << k;
        EXPECT_EQ(int(groom().attributes().densityScaleAttr()->value(k).value),
                  toByte(float((sd / 2.0) * 0.5 + double(densities[k]) / 255.0 * 0.5)))
            << k;
    }
    EXPECT_GT(blended, 10u);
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
