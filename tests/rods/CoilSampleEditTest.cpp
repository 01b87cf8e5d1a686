// Edits of a curve's coil scale samples (widget layout, insert, delete, slide), the curve parameter
// nearest to a pointer's ray against a brute-force search, and the migration of older coil settings
// layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "YCoilCurve.h"
#include "YCoilSampleEdit.h"
#include "YDiscreteCoils.h"

namespace {

using namespace YCoilSampleEdit;

// Each sample is three consecutive values: a parameter and its two scales. Creators sit halfway
// between neighbours in the list start, samples in range, end: a lone sample at 0.25 on [0, 1]
// gives (0 + 0.25) / 2 = 0.125 and (0.25 + 1) / 2 = 0.625. A sample exactly on an end leaves an
// empty gap there and so no creator.
TEST(CoilSampleEdit, LayoutPutsCreatorsAtTheMiddlesOfTheNonEmptyGaps) {
    struct Case {
        std::vector<double> samples;
        std::vector<std::size_t> indices;
        std::vector<double> creators;
    };
    const Case cases[] = {
        {{}, {}, {0.5}},
        {{0.25, 1, 1}, {0}, {0.125, 0.625}},
        // Equal parameters: no creator between them; trailing values ignored.
        {{0.5, 1, 1, 0.5, 2, 2, 7}, {0, 1}, {0.25, 0.75}},
        // Before the start and beyond the end: no widgets.
        {{-0.5, 1, 1, 0.5, 1, 1, 1.5, 1, 1}, {1}, {0.25, 0.75}},
        {{0.0, 1, 1, 1.0, 1, 1}, {0, 1}, {0.5}},
    };
    // The expected parameters are sums of powers of two, so exact comparison holds without a
    // tolerance.
    for (const Case& c : cases) {
        Layout l;
        layout(c.samples, 0.0, 1.0, l);
        EXPECT_EQ(l.sampleIndices, c.indices);
        EXPECT_EQ(l.creatorParams, c.creators);
        ASSERT_EQ(l.sampleParams.size(), c.indices.size());
        for (std::size_t k = 0; k < c.indices.size(); ++k)
            EXPECT_EQ(l.sampleParams[k], c.samples[3 * c.indices[k]]);
    }
}

// The caller passes the insertion index. At either end the new sample takes its only neighbour's
// scales, and in an empty array it gets 1 and 1. At 0.4, halfway between 0.2 and 0.6, the scales 3
// and 6 fit both the mean and a linear blend, so this case does not tell the two apart.
TEST(CoilSampleEdit, InsertingCopiesTheNeighboursScalesAndKeepsTheOrder) {
    std::vector<double> s;
    addSample(s, 0, 0.5);
    EXPECT_EQ(s, (std::vector<double>{0.5, 1, 1}));
    s = {0.2, 2, 4, 0.6, 4, 8};
    std::vector<double> first = s, middle = s, last = s;
    addSample(first, 0, 0.1);
    EXPECT_EQ(first, (std::vector<double>{0.1, 2, 4, 0.2, 2, 4, 0.6, 4, 8}));
    addSample(middle, 1, 0.4);
    EXPECT_EQ(middle, (std::vector<double>{0.2, 2, 4, 0.4, 3, 6, 0.6, 4, 8}));
    addSample(last, 2, 0.8);
    EXPECT_EQ(last, (std::vector<double>{0.2, 2, 4, 0.6, 4, 8, 0.8, 4, 8}));
    // Trailing values are dropped; an equal parameter goes after its twin.
    std::vector<double> odd = {0.2, 2, 4, 9, 9};
    addSample(odd, 1, 0.2);
    EXPECT_EQ(odd, (std::vector<double>{0.2, 2, 4, 0.2, 2, 4}));
}

TEST(CoilSampleEdit, DeletingRemovesOneTripleAndRefusesMissingSamples) {
    // Two whole triples and one value left over, so index 2 is already out of range.
    std::vector<double> s = {0.2, 2, 4, 0.6, 4, 8, 1};
    EXPECT_FALSE(deleteSample(s, 2));
    // A refused deletion leaves even the leftover value in place, while the successful one below
    // drops it along with the triple.
    EXPECT_EQ(s.size(), 7u);
    EXPECT_TRUE(deleteSample(s, 0));
    EXPECT_EQ(s, (std::vector<double>{0.6, 4, 8}));
}

TEST(CoilSampleEdit, SlidingPastNeighboursKeepsTheArraySortedAndTheScales) {
    std::vector<double> s = {0.1, 1, 1, 0.3, 2, 2, 0.5, 3, 3, 0.7, 4, 4};
    // The return value is the sample's new index: 0.6 passes 0.3 and 0.5 and stops before 0.7,
    // which makes it 2.
    EXPECT_EQ(slideSample(s, 0, 0.6), 2u);
    EXPECT_EQ(s, (std::vector<double>{0.3, 2, 2, 0.5, 3, 3, 0.6, 1, 1, 0.7, 4, 4}));
    EXPECT_EQ(slideSample(s, 3, 0.0), 0u);
    EXPECT_EQ(s, (std::vector<double>{0.0, 4, 4, 0.3, 2, 2, 0.5, 3, 3, 0.6, 1, 1}));
    // An equal parameter stops the walk.
    EXPECT_EQ(slideSample(s, 0, 0.3), 0u);
    // An index past the end gives back 4, the number of samples.
    EXPECT_EQ(slideSample(s, 9, 0.5), 4u);
}

// A planar wavy cubic of 20 CVs, evaluated through the coil solver's own sampling.
YDiscreteCoils::CurveData wavyCurve() {
    YDiscreteCoils::CurveData c;
    c.degree = 3;
    const int cvs = 20;
    for (int i = 0; i < cvs; ++i)
        c.cvs.emplace_back(double(i), std::sin(0.9 * i), 0.3 * std::cos(1.3 * i), 1.0);
    // Clamping i - 2 to [0, 17] gives 0 three times, then 1 to 16, then 17 three times: 22 knots,
    // which is CVs + degree - 1, with the end knots repeated degree times.
    for (int i = 0; i < cvs + 2; ++i) c.knots.push_back(std::clamp(double(i - 2), 0.0, double(cvs - 3)));
    return c;
}

TEST(CoilSampleEdit, ClosestParameterToARayAgreesWithABruteForceSearch) {
    const YDiscreteCoils::CurveData curve = wavyCurve();
    const CurvePoint at = [&](double u, Yvec3<double>& p) {
        return YDiscreteCoils::SampleNURBSCurve(&p, &u, 1, curve);
    };
    // The domain runs from knots[degree - 1] to the knot as far from the back, here 0 to 17. The
    // indices are written for degree 3 and must change with it.
    const double start = curve.knots[2], end = curve.knots[curve.knots.size() - 3];
    const double step = (end - start) / 10000.0;  // the brute-force search's spacing
    for (double aim : {0.37, 3.1, 8.8, 16.4}) {
        Yvec3<double> target;
        ASSERT_TRUE(at(aim, target));
        // Rays through the curve point from several directions, and rays passing beside it.
        for (const Yvec3<double>& dir : {Yvec3<double>(0, 0, -1), Yvec3<double>(0.3, -0.2, -1).normalize(),
                                         Yvec3<double>(-0.1, 1, 0.2).normalize()})
            for (const Yvec3<double>& beside : {Yvec3<double>(0, 0, 0), Yvec3<double>(0.05, 0.12, -0.08)}) {
                // Starting 20 units back along the direction puts the target ahead of the origin.
                const Yvec3<double> origin = target + beside - dir * 20.0;
                const double ours = closestParamToRay(curve.knots, curve.degree, at, origin, dir);
                double best = std::numeric_limits<double>::max(), brute = 0;
                for (int k = 0; k <= 10000; ++k) {
                    const double u = start + (end - start) * k / 10000.0;
                    Yvec3<double> p;
                    at(u, p);
                    const Yvec3<double> w = p - origin;
                    // Pythagoras: the squared distance to the line is |w|² less the square of w's
                    // part along dir. This holds only for a unit dir, hence the normalize() calls
                    // above.
                    const double d2 = y_dot(w, w) - y_dot(w, dir) * y_dot(w, dir);
                    if (d2 < best) best = d2, brute = u;
                }
                // The grid is 17 / 10000 = 0.0017 apart, so the brute-force answer can itself miss
                // the true minimum by a fraction of that; one step of tolerance covers it.
                EXPECT_NEAR(ours, brute, step) << aim;
                // Only a ray through the curve point has its nearest parameter known in advance,
                // which also checks the brute-force search. A ray passing beside it may be nearest
                // elsewhere.
                if (beside.length() == 0) {
                    EXPECT_NEAR(brute, aim, step);
                }
            }
    }
}

TEST(CoilSampleEdit, ARayParallelToASegmentTakesItsEnd) {
    // A straight degree-1 curve along x; the ray runs along it.
    const std::vector<double> knots = {0.0, 1.0};
    const CurvePoint at = [](double u, Yvec3<double>& p) {
        p = Yvec3<double>(u, 0, 0);
        return true;
    };
    // Every point of the curve lies on the ray, so all parameters tie at distance 0. The expected
    // 0.25 pins which of them the search settles on.
    EXPECT_DOUBLE_EQ(closestParamToRay(knots, 1, at, Yvec3<double>(-5, 0, 0), Yvec3<double>(1, 0, 0)), 0.25);
}

// Results are indexed by setting: here 0 is NaturalRadius, 9 Seed, 10 NumSamples and 11
// OutputCVDensity. Children whose names match no setting become leftovers.
TEST(CoilPropertyMigration, NamesThatSurviveKeepTheirValuesAndTheRestComeBackInOrder) {
    using C = YCoilPropertyChild;
    const std::vector<C> old = {{"NaturalRadius", C::Double, 0, 0.5},
                                {"Seed", C::Double, 0, -7.9},
                                {"Zeta", C::Double, 0, 2.0},
                                {"NumSamples", C::OtherNumeric, 0, 1e12},
                                {"Alpha", C::Int, 0, 3.0},
                                {"NaturalRadius", C::Double, 0, 0.75},
                                {"OutputCVDensity", C::Double, 0, std::nan("")}};
    const YCoilPropertyMigration m = yCoilMigrateProperties(old);
    EXPECT_TRUE(m.has[0]);
    EXPECT_EQ(m.value[0], 0.75);  // the later child of one name
    // No old child carries this setting's name, so it is reported as absent.
    EXPECT_FALSE(m.has[1]);
    // Int settings are cut towards zero, so -7.9 becomes -7 and not -8.
    EXPECT_EQ(m.value[9], -7.0);
    // 1e12 does not fit a 32-bit int and is held at the largest one.
    EXPECT_EQ(m.value[10], 2147483647.0);
    EXPECT_TRUE(m.has[11]);  // a double keeps what it had
    EXPECT_TRUE(std::isnan(m.value[11]));
    ASSERT_EQ(m.leftovers.size(), 2u);
    // Leftovers come back sorted by name: Zeta stands before Alpha in the input.
    EXPECT_EQ(m.leftovers[0].name, "Alpha");
    EXPECT_EQ(m.leftovers[1].name, "Zeta");
    EXPECT_EQ(m.leftovers[1].value, 2.0);

    // A not-a-number int setting stays at its default.
    EXPECT_FALSE(yCoilMigrateProperties({{"Seed", C::Double, 0, std::nan("")}}).has[9]);
}

TEST(CoilPropertyMigration, OnlyTheTwelveNamesInOrderWithTheirTypesAreCurrent) {
    std::vector<YCoilPropertyChild> current;
    for (std::size_t k = 0; k < kCoilPropertyCount; ++k)
        current.push_back({kCoilPropertyNames[k],
                           yCoilPropertyIsInt(k) ? YCoilPropertyChild::Int : YCoilPropertyChild::Double, 0,
                           0.0});
    // One flag per child, parallel to the list of children.
    const std::vector<bool> numeric(kCoilPropertyCount, true);
    EXPECT_TRUE(yCoilPropertiesCurrent(current, numeric));
    auto swapped = current;
    std::swap(swapped[0], swapped[1]);
    EXPECT_FALSE(yCoilPropertiesCurrent(swapped, numeric));
    auto retyped = current;
    // Setting 9 is an int, so the right name in the right place still fails on its type.
    retyped[9].kind = YCoilPropertyChild::Double;
    EXPECT_FALSE(yCoilPropertiesCurrent(retyped, numeric));
    auto notNumeric = numeric;
    notNumeric[3] = false;
    EXPECT_FALSE(yCoilPropertiesCurrent(current, notNumeric));
    // This alters the shared list, so it has to come last. The flags are shortened with it,
    // leaving the missing setting as the only difference.
    current.pop_back();
    EXPECT_FALSE(yCoilPropertiesCurrent(current, std::vector<bool>(kCoilPropertyCount - 1, true)));
}

}  // namespace
