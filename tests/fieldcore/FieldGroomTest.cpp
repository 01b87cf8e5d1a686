// The field grooming pass on a fur grown on a flat grid (root normals +y): repeatable grooms, follicle
// turns against Eigen's AngleAxisd, painted maps looked up within their bounds, strands keyed by
// index, and the root vertex map against a brute-force nearest search.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include "FurTestSupport.h"
#include "YMavoFieldGroom.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"

#include <cmath>
#include <random>
#include <vector>

using namespace YMavoFieldGroom;

namespace {

// Lays the vertices of all strands end to end in strand order. Two results can be matched entry by
// entry only while the strand count and the vertices per strand stay the same.
std::vector<Yvec3<float>> positions(const YMavoFur& fur) {
    std::vector<Yvec3<float>> out;
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* s = fur.strand(k);
        out.insert(out.end(), s->vertices(), s->vertices() + s->numVertices());
    }
    return out;
}

// The key is the strand's index, not its address, so the result can also be handed to another fur.
// A disabled strand gets no entry, which leaves a gap in the keys rather than shifting the later
// ones.
Directions everywhere(const YMavoFur& fur, const Yvec3<double>& d) {
    Directions out;
    for (std::size_t k = 0; k < fur.numStrands(); ++k)
        if (fur.strand(k)->isEnabled()) out[k] = d;
    return out;
}

// Entry k is the first vertex of strand k, with disabled strands kept in, so a root vertex map
// built from this list can be indexed by strand number.
std::vector<Yvec3<float>> roots(const YMavoFur& fur) {
    std::vector<Yvec3<float>> out;
    for (std::size_t k = 0; k < fur.numStrands(); ++k) out.push_back(fur.strand(k)->vertices()[0]);
    return out;
}

// Grid vertices of the paint mesh: (nx + 1) x (nz + 1) points on the plane y = 0.
std::vector<Yvec3<float>> gridPoints(unsigned nx, unsigned nz) {
    // Points run row by row with x fastest, so (x, z) sits at index z * (nx + 1) + x. With nx = nz
    // = 4 there are 25 points, and (3, 2) is number 13.
    std::vector<Yvec3<float>> out;
    for (unsigned z = 0; z <= nz; ++z)
        for (unsigned x = 0; x <= nx; ++x) out.emplace_back(float(x), 0.0f, float(z));
    return out;
}

class FieldGroomTest : public ::testing::Test {
protected:
    void SetUp() override {
        furtest::setGrid(fur, 4, 4);
        furtest::grow(fur, 30);
        ASSERT_EQ(fur.numStrands(), 30u);
        // Taken from the freshly grown strands, before a test grooms them. These lengths are what
        // the tests later read back through solvedLengths().
        groomer.recordSolvedLengths(fur);
    }
    // One whole pass in the order the steps depend on: strands are restored first so that the last
    // groom does not pile up, lengths are set next, and only then are the strands turned.
    void pass(const Directions& d, std::vector<std::string>* warnings = nullptr) {
        groomer.restoreStrands(fur);
        groomer.updateStrandLength(fur);
        groomer.groom(fur, d, warnings);
    }
    // A default member initializer cannot use parentheses, hence the braces here where the local
    // furs below use a plain constructor call.
    YMavoFur fur{nullptr, 6};
    Groomer groomer;
};

}  // namespace

TEST_F(FieldGroomTest, TheSameInputsGiveTheSameGroomAtEveryPass) {
    Settings& s = groomer.settings;
    s.follicleAngle = true;
    s.follicleAngleMin = 10.0;
    s.follicleAngleMax = 40.0;
    s.randomFollicleAngle = true;
    s.randomRange = 0.3;
    s.mirror = true;
    s.wavyControl = true;
    s.waveLengthMin = 0.4;
    s.waveLengthMax = 0.9;
    s.randomizeWaveLength = true;
    s.amplitudeMin = 0.05;
    s.normalRotate = true;
    s.randomizeNormalRotate = true;
    s.normalRotateMax = 90.0;
    const Directions d = everywhere(fur, Yvec3<double>(1, 0, 0));
    pass(d);
    const auto first = positions(fur);
    pass(d);
    // Restoring starts from the groomed shape, so the lengths round alike only to a few ulps.
    const auto second = positions(fur);
    ASSERT_EQ(second.size(), first.size());
    // The limit is small against a real change of groom: the other-seed check below asks for a
    // move a hundred times larger.
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_LT(y_length(second[i] - first[i]), 1e-5f) << "both random streams restart from their seeds, vertex " << i;
    // The random settings did spread the strands: not every strand leans alike.
    const YMavoStrand* a = fur.strand(0);
    const YMavoStrand* b = fur.strand(1);
    // Subtracting the root leaves only the strand's lean and length, so two strands rooted at
    // different grid points can be compared.
    const Yvec3<float> ta = a->vertices()[a->numVertices() - 1] - a->vertices()[0];
    const Yvec3<float> tb = b->vertices()[b->numVertices() - 1] - b->vertices()[0];
    EXPECT_GT(y_length(ta - tb), 1e-4f);
    // Only the seed changes and the settings stay as they were, so a shift in the third groom
    // comes from the random draws.
    groomer.strandSeed = 7;
    pass(d);
    float moved = 0.0f;
    const auto third = positions(fur);
    // Keeps the largest move over all vertices, because one strand that moves is enough to show
    // that the seed matters.
    for (std::size_t i = 0; i < first.size(); ++i) moved = std::max(moved, y_length(third[i] - first[i]));
    EXPECT_GT(moved, 1e-3f) << "another seed, another groom";
}

TEST_F(FieldGroomTest, FollicleAngleTurnsEachStrandFromTheNormalTowardTheField) {
    groomer.settings.follicleAngle = true;
    groomer.settings.follicleAngleMin = 30.0;
    // A unit vector lying in the grid plane, so it is at right angles to every root normal.
    const Yvec3<double> field(0.6, 0, 0.8);
    pass(everywhere(fur, field));
    // The axis is normal cross field, so a positive turn carries +y toward the field. Here the
    // axis is (0.8, 0, -0.6), and 30 degrees takes +y to about (0.3, 0.866, 0.4).
    const Eigen::AngleAxisd q(30.0 * M_PI / 180.0, Eigen::Vector3d::UnitY().cross(Eigen::Vector3d(0.6, 0, 0.8)).normalized());
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* s = fur.strand(k);
        const std::size_t n = s->numVertices();
        const float length = groomer.solvedLengths().at(k);
        const Eigen::Vector3d root(s->vertices()[0].x, s->vertices()[0].y, s->vertices()[0].z);
        for (std::size_t i = 1; i < n; ++i) {
            // The expected strand is straight with even spacing: n vertices make n - 1 segments,
            // so vertex i lies i * length / (n - 1) from the root before the turn is applied.
            const Eigen::Vector3d want = root + q * (Eigen::Vector3d::UnitY() * (double(i) * length / double(n - 1)));
            const Yvec3<float>& got = s->vertices()[i];
            EXPECT_NEAR((want - Eigen::Vector3d(got.x, got.y, got.z)).norm(), 0.0, 1e-5) << "strand " << k;
        }
    }
}

TEST_F(FieldGroomTest, BendWithoutFollicleAngleTurnsSegmentsTowardTheField) {
    groomer.settings.bendAngle = 10.0;
    pass(everywhere(fur, Yvec3<double>(1, 0, 0)));
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* s = fur.strand(k);
        const std::size_t n = s->numVertices();
        // Looks at the last segment alone, so the check is on the direction at the tip and not on
        // the average lean of the strand.
        const Yvec3<float> tip = s->vertices()[n - 1] - s->vertices()[n - 2];
        EXPECT_GT(tip.x, 0.0f) << "the tip leans toward +x";
        // The field has no z part, so turning +y toward it must stay in the x-y plane.
        EXPECT_NEAR(tip.z, 0.0f, 1e-6f);
        EXPECT_NEAR(s->length(), groomer.solvedLengths().at(k), 1e-4f) << "a bend keeps the length";
    }
}

TEST_F(FieldGroomTest, PaintedMapsAreLookedUpAtTheRootVertexAndRefusedWhenShort) {
    const auto mesh = gridPoints(4, 4);
    // Must come before the groom: a strand finds its painted value through the mesh vertex nearest
    // its root. The roots are passed in strand order, so entry k belongs to strand k.
    ASSERT_TRUE(groomer.buildRootVertexMap(roots(fur), mesh));
    ASSERT_TRUE(groomer.rootVertexMapComplete(fur.numStrands()));
    groomer.settings.follicleAngle = true;
    groomer.settings.follicleAngleMin = 0.0;
    groomer.settings.follicleAngleMax = 60.0;
    groomer.settings.useFollicleMap = true;
    // Value per vertex: its x coordinate over 4, so strands lean more toward +x.
    std::vector<double> map;
    // With the range 0 to 60 degrees, a vertex at x = 3 holds 0.75 and gives 45 degrees.
    for (const auto& p : mesh) map.push_back(p.x / 4.0);
    const Directions d = everywhere(fur, Yvec3<double>(1, 0, 0));

    // One value short: refused with a message, strands stand straight (angle = minimum 0).
    groomer.setPaintedMap(PaintedFollicleAngle, std::vector<double>(map.begin(), map.end() - 1));
    std::vector<std::string> warnings;
    pass(d, &warnings);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].find("paintedFollicleAngle holds 24 values for a paint mesh of 25 vertices"), std::string::npos)
        << warnings[0];
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* s = fur.strand(k);
        EXPECT_NEAR(s->vertices()[s->numVertices() - 1].x, s->vertices()[0].x, 1e-5f);
    }

    groomer.setPaintedMap(PaintedFollicleAngle, map);
    // Emptied so that the check after the next pass speaks for that pass alone.
    warnings.clear();
    pass(d, &warnings);
    EXPECT_TRUE(warnings.empty());
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* s = fur.strand(k);
        const int v = groomer.rootVertexMap()[k];
        const double angle = map[std::size_t(v)] * 60.0 * M_PI / 180.0;
        const Yvec3<float> t = s->vertices()[s->numVertices() - 1] - s->vertices()[0];
        // atan2(x, y) measures the angle from +y toward +x, which is the follicle angle for this
        // field.
        EXPECT_NEAR(std::atan2(double(t.x), double(t.y)), angle, 1e-4) << "strand " << k << " vertex " << v;
    }
}

TEST_F(FieldGroomTest, TheStrandLengthMapScalesTheSetLength) {
    const auto mesh = gridPoints(4, 4);
    ASSERT_TRUE(groomer.buildRootVertexMap(roots(fur), mesh));
    groomer.settings.useStrandLengthMap = true;
    groomer.settings.strandLength = 2.0;
    // Empty map: lengths stay as restored.
    const auto before = positions(fur);
    // The steps are called one by one instead of through pass(), so that the shape between
    // restoring and setting the length can be captured.
    groomer.restoreStrands(fur);
    const auto restored = positions(fur);
    groomer.updateStrandLength(fur);
    // Compared exactly, without a tolerance: with no map the length step must leave every vertex
    // untouched.
    EXPECT_EQ(positions(fur), restored);
    std::vector<double> map;
    // Values run from 0.5 at z = 0 to 1 at z = 4, so a set length of 2 gives strands between 1 and
    // 2 long; z = 2 gives 1.5.
    for (const auto& p : mesh) map.push_back(0.5 + p.z / 8.0);
    groomer.setPaintedMap(PaintedStrandLength, map);
    groomer.updateStrandLength(fur);
    for (std::size_t k = 0; k < fur.numStrands(); ++k)
        EXPECT_NEAR(fur.strand(k)->length(), 2.0 * map[std::size_t(groomer.rootVertexMap()[k])], 1e-4) << k;
    (void)before;
}

TEST_F(FieldGroomTest, DirectionsKeyedByIndexServeARegrownFurOfTheSameCount) {
    const Directions d = everywhere(fur, Yvec3<double>(0, 0, 1));
    groomer.settings.follicleAngle = true;
    groomer.settings.follicleAngleMin = 45.0;
    YMavoFur regrown(nullptr, 6);
    furtest::setGrid(regrown, 4, 4);
    furtest::grow(regrown, 30);
    // pass() works on the fixture's fur, so the steps are spelled out for this one. Its own
    // lengths are recorded before it is restored.
    groomer.recordSolvedLengths(regrown);
    groomer.restoreStrands(regrown);
    groomer.groom(regrown, d);
    for (std::size_t k = 0; k < regrown.numStrands(); ++k) {
        const YMavoStrand* s = regrown.strand(k);
        const Yvec3<float> t = s->vertices()[s->numVertices() - 1] - s->vertices()[0];
        EXPECT_NEAR(std::atan2(double(t.z), double(t.y)), M_PI / 4.0, 1e-4);
    }
    // Entries past the fur's strands are passed over.
    Directions extra = d;
    // For the fur of five strands, this entry and those from index 5 up have no strand to act on.
    extra[1000] = Yvec3<double>(1, 0, 0);
    YMavoFur small(nullptr, 6);
    furtest::setGrid(small, 4, 4);
    furtest::grow(small, 5);
    groomer.groom(small, extra);
    EXPECT_EQ(small.numStrands(), 5u);
}

TEST_F(FieldGroomTest, RotatingAHelixInTheWaveModeWarnsOnceAndTurnsNothing) {
    groomer.settings.wavyControl = true;
    groomer.settings.rotateHelix = true;
    groomer.settings.helixAngleMin = 90.0;
    std::vector<std::string> warnings;
    pass(everywhere(fur, Yvec3<double>(1, 0, 0)), &warnings);
    // One message for the whole pass, not one for each of the 30 strands. The size is asserted
    // first because the next line reads element 0.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "YmMavoFieldNode: no rotation for wavy mode!");
}

TEST(FieldRootVertexMap, EqualsABruteForceNearestSearch) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    std::vector<Yvec3<float>> mesh;
    // Clusters of near-equal points make the hierarchy deep and the walk long.
    for (int c = 0; c < 40; ++c) {
        const Yvec3<float> centre(u(gen), u(gen), u(gen));
        for (int i = 0; i < 50; ++i) mesh.push_back(centre + Yvec3<float>(u(gen), u(gen), u(gen)) * 1e-4f);
    }
    for (int i = 0; i < 2000; ++i) mesh.emplace_back(u(gen), u(gen), u(gen));
    std::vector<Yvec3<float>> queries;
    for (int i = 0; i < 500; ++i) queries.emplace_back(u(gen), u(gen), u(gen));
    // i * 7 reaches at most 693, inside the first 2000 points, so these queries all sit right
    // beside a cluster, where many vertices are almost equally near.
    for (int i = 0; i < 100; ++i) queries.push_back(mesh[std::size_t(i) * 7] + Yvec3<float>(1e-5f, 0, 0));
    Groomer g;
    ASSERT_TRUE(g.buildRootVertexMap(queries, mesh));
    ASSERT_EQ(g.rootVertexMap().size(), queries.size());
    for (std::size_t q = 0; q < queries.size(); ++q) {
        float best = INFINITY;
        for (const auto& p : mesh) best = std::min(best, y_dot(p - queries[q], p - queries[q]));
        const Yvec3<float> got = mesh[std::size_t(g.rootVertexMap()[q])];
        // Compares squared distances rather than vertex numbers, since two vertices can be equally
        // near and either is a right answer. Both sides use the same expression, which allows an
        // exact match.
        EXPECT_EQ(y_dot(got - queries[q], got - queries[q]), best) << "query " << q;
    }
    EXPECT_FALSE(g.buildRootVertexMap(queries, {})) << "no paint mesh vertices";
    // A failed build also drops the map of the earlier call, so old entries cannot be read as if
    // they belonged to the new input.
    EXPECT_TRUE(g.rootVertexMap().empty());
}
