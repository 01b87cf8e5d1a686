#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include "YNoiseField.h"

namespace {

// The lattice values a field built with `seed` must hold, from the C library's own erand48 on a
// state that srand48(seed) would set up.
std::vector<float> referenceLattice(long seed, std::size_t count, std::size_t skip = 0) {
    unsigned short xsubi[3] = {0x330E, static_cast<unsigned short>(seed & 0xFFFF),
                               static_cast<unsigned short>((seed >> 16) & 0xFFFF)};
    for (std::size_t n = 0; n < skip; ++n) erand48(xsubi);
    std::vector<float> values(count);
    for (float& v : values) v = static_cast<float>(erand48(xsubi)) * 2.0f - 1.0f;
    return values;
}

float smooth(double f) {
    return static_cast<float>(3 * f * f - 2 * f * f * f);
}

}  // namespace

TEST(NoiseField, LatticeIsTheDrand48SequenceXFastest) {
    const long seed = 20240613;
    YNoiseField3D field(seed, 5);
    ASSERT_EQ(field.side(), 5u);
    const std::vector<float> ref = referenceLattice(seed, 125);
    for (int k = 0; k < 5; ++k) {
        for (int j = 0; j < 5; ++j) {
            for (int i = 0; i < 5; ++i) {
                const float p[3] = {float(i), float(j), float(k)};
                ASSERT_EQ(field.lookup(p), ref[i + 5 * j + 25 * k]) << i << " " << j << " " << k;
            }
        }
    }
    for (float v : ref) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 1.0f);
    }
}

TEST(NoiseField, NegativeSeedContinuesTheSequence) {
    YNoiseField1D first(77, 6);
    YNoiseField2D second(-1, 3);  // takes the next 9 values without reseeding
    const std::vector<float> ref = referenceLattice(77, 9, 6);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const float p[2] = {float(i), float(j)};
            EXPECT_EQ(second.lookup(p), ref[i + 3 * j]);
        }
    }
    // Building again with the same seed repeats the lattice.
    YNoiseField1D again(77, 6);
    for (int i = 0; i < 6; ++i) {
        const float p = float(i);
        EXPECT_EQ(again.lookup(&p), first.lookup(&p));
    }
}

TEST(NoiseField, Wrap) {
    YNoiseField1D four(1, 4);
    struct Case {
        float x, expected;
    };
    const std::vector<Case> cases = {{-1.0f, 3.0f}, {4.0f, 0.0f},   {9.5f, 1.5f},  {-4.0f, 0.0f},
                                     {0.0f, 0.0f},  {3.75f, 3.75f}, {-9.5f, 2.5f}, {-0.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_EQ(four.wrap(c.x), c.expected) << c.x;

    // Whatever the coordinate, the result indexes the lattice.
    YNoiseField1D three(1, 3);
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : {std::nanf(""), inf, -inf, 1e30f, -1e30f, -1e-30f, 3.0f * (1 << 24), -16777215.0f}) {
        const float w = three.wrap(x);
        EXPECT_TRUE(w >= 0.0f && w < 3.0f) << x << " -> " << w;
        EXPECT_TRUE(std::isfinite(three.lookup(&x)));
    }
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> expo(-40.0f, 40.0f);
    for (int n = 0; n < 10000; ++n) {
        const float x = (n % 2 ? -1.0f : 1.0f) * std::exp2(expo(gen));
        const float w = three.wrap(x);
        ASSERT_TRUE(w >= 0.0f && w < 3.0f) << x << " -> " << w;
    }
}

TEST(NoiseField, OneDimensionalInterpolation) {
    YNoiseField1D field(5, 8);
    const std::vector<float> L = referenceLattice(5, 8);
    for (int i = 0; i < 8; ++i) {
        const float half = i + 0.5f, quarter = i + 0.25f;
        const float a = L[i], b = L[(i + 1) % 8];  // the last point's neighbour is point 0
        EXPECT_FLOAT_EQ(field.lookup(&half), 0.5f * (a + b)) << i;
        const float g = smooth(0.25);
        EXPECT_NEAR(field.lookup(&quarter), (1 - g) * a + g * b, 1e-6) << i;
    }
}

TEST(NoiseField, ThreeDimensionalLookupIsTheTensorProductOfSmoothWeights) {
    const std::uint64_t side = 6;
    YNoiseField3D field(99, side);
    const std::vector<float> L = referenceLattice(99, side * side * side);
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
    for (int n = 0; n < 2000; ++n) {
        const float p[3] = {coord(gen), coord(gen), coord(gen)};
        // Weighted sum over the eight corners, in double, from floor and a positive modulo.
        double expected = 0;
        for (int corner = 0; corner < 8; ++corner) {
            double w = 1;
            std::size_t index = 0, stride = 1;
            for (int a = 0; a < 3; ++a) {
                const double fl = std::floor(double(p[a]));
                const double f = double(p[a]) - fl;
                const int bit = (corner >> a) & 1;
                const double g = smooth(f);
                w *= bit ? g : 1 - g;
                const long cell = (static_cast<long>(fl) + bit) % long(side);
                index += stride * std::size_t((cell + long(side)) % long(side));
                stride *= side;
            }
            expected += w * L[index];
        }
        ASSERT_NEAR(field.lookup(p), expected, 2e-5) << p[0] << " " << p[1] << " " << p[2];
    }
}

TEST(NoiseField, LookupIsPeriodicAndContinuous) {
    YNoiseField2D field(3, 7);
    for (float x = 0.0f; x < 7.0f; x += 0.125f) {
        for (float y = 0.0f; y < 7.0f; y += 0.375f) {
            const float p[2] = {x, y};
            const float shifted[2] = {x + 7.0f * 3.0f, y - 7.0f * 2.0f};
            ASSERT_EQ(field.lookup(p), field.lookup(shifted)) << x << " " << y;
        }
    }
    // No jump at the lattice lines, including the seam where the last cell wraps to point 0.
    for (float line : {1.0f, 4.0f, 7.0f}) {
        const float below[2] = {line - 1e-4f, 2.3f}, above[2] = {line + 1e-4f, 2.3f};
        EXPECT_NEAR(field.lookup(below), field.lookup(above), 1e-3) << line;
    }
}

TEST(NoiseField, OctaveSum) {
    YNoiseField3D field(42, 16);
    const float point[3] = {1.3f, -2.7f, 5.1f};
    const float offset[3] = {0.5f, 3.25f, -1.0f};
    const float zero[3] = {0, 0, 0};

    const float one[3] = {point[0] * 0.8f + offset[0], point[1] * 0.8f + offset[1],
                          point[2] * 0.8f + offset[2]};
    EXPECT_EQ(field.value(point, offset, 0.8f, 1, 0.5f), field.lookup(one));
    EXPECT_EQ(field.value(point, nullptr, 1.7f, 4, 0.6f), field.value(point, zero, 1.7f, 4, 0.6f));
    EXPECT_EQ(field.value(point, offset, 0.8f, 0, 0.5f), 0.0f);
    EXPECT_EQ(field.value(point, offset, 0.8f, 3, 0.0f), 0.0f);
    EXPECT_EQ(field.value(nullptr, offset, 0.8f, 3, 0.5f), 0.0f);

    // Octave n at point * frequency * 2^n + offset, weighted persistence^n, weighted mean.
    const float frequency = 0.37f, persistence = 0.55f;
    double sum = 0, weight = 0;
    for (int n = 0; n < 5; ++n) {
        float sample[3];
        for (int c = 0; c < 3; ++c) sample[c] = point[c] * frequency * float(1 << n) + offset[c];
        const double a = std::pow(double(persistence), n);
        sum += a * field.lookup(sample);
        weight += a;
    }
    EXPECT_NEAR(field.value(point, offset, frequency, 5, persistence), sum / weight, 1e-6);

    std::mt19937 gen(8);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    for (int n = 0; n < 2000; ++n) {
        const float p[3] = {coord(gen), coord(gen), coord(gen)};
        const float v = field.value(p, offset, 0.21f, 6, 0.7f);
        ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << v;
    }
}

// A count of billions of octaves sums only those that count: with a persistence below 1 the sum stops at the
// first octave whose weight no longer changes the float sum of the weights (found here by summing the weights
// in float), and it never goes past 128 octaves, whose frequency 2^n would be beyond a float. The result stays
// within a float step of the mean of every octave up to there, summed in double.
TEST(NoiseField, OctaveCountsStopWhereTheOctavesNoLongerCount) {
    YNoiseField3D field(7, 16);
    const float point[3] = {0.3f, 1.9f, -0.6f};
    const float offset[3] = {0.25f, -1.5f, 2.0f};
    for (float persistence : {0.5f, 0.75f, -0.7f}) {
        unsigned long counting = 1;
        float weight = 1.0f;
        while (counting < kMaxNoiseOctaves) {
            const float a = std::fabs(std::pow(persistence, float(counting)));
            if (weight + a == weight) break;
            weight += a;
            ++counting;
        }
        ASSERT_LT(counting, kMaxNoiseOctaves) << persistence;
        const float huge = field.value(point, offset, 0.4f, 2000000000ul, persistence);
        EXPECT_EQ(huge, field.value(point, offset, 0.4f, counting, persistence)) << persistence;
        double sum = 0.0, weights = 0.0;
        for (unsigned long n = 0; n < kMaxNoiseOctaves; ++n) {
            float sample[3];
            for (int c = 0; c < 3; ++c) sample[c] = point[c] * 0.4f * std::ldexp(1.0f, int(n)) + offset[c];
            const double a = std::pow(double(persistence), double(n));
            sum += a * field.lookup(sample);
            weights += std::fabs(a);
        }
        EXPECT_NEAR(huge, sum / weights, 4.0 * std::numeric_limits<float>::epsilon()) << persistence;
    }
    // A persistence of 1 weighs every octave alike: the sum takes the first 128.
    EXPECT_EQ(field.value(point, offset, 0.4f, 2000000000ul, 1.0f), field.value(point, offset, 0.4f, 128, 1.0f));
    EXPECT_EQ(field.value(point, offset, 0.4f, 129, 1.0f), field.value(point, offset, 0.4f, 128, 1.0f));
    EXPECT_NE(field.value(point, offset, 0.4f, 127, 1.0f), field.value(point, offset, 0.4f, 128, 1.0f));
}

// Every finite persistence gives the octaves' sum over the sum of the amplitudes' sizes, within the noise's
// range of [-1, 1]. The quotient is taken in long double, whose range holds persistence^127 for any float
// persistence, as the reference: the result is within float rounding of it. Persistences whose float
// amplitudes do not overflow keep the float formula bit for bit; for a positive one that is the weighted
// mean, the octaves' amplitudes their weights.
TEST(NoiseField, EveryFinitePersistenceKeepsTheNoiseInItsRange) {
    YNoiseField3D field(3, 16);
    const float point[3] = {0.7f, -1.3f, 2.2f};
    const float offset[3] = {1.5f, 0.25f, -3.0f};
    const float frequency = 0.3f;
    const auto lookupAt = [&](unsigned long n) {
        float sample[3];
        for (int c = 0; c < 3; ++c) sample[c] = point[c] * frequency * std::pow(2.0f, float(n)) + offset[c];
        return field.lookup(sample);
    };
    const struct {
        float persistence;
        unsigned long octaves;
    } rows[] = {{-1.0f, 8},
                {-1.0f, 2},
                {-1.0f, 2000000000ul},
                {-1.0f, 7},
                {-0.99f, 8},
                {-0.999f, 8},
                {-0.9999f, 8},
                {-0.9999999f, 128},
                {-1.0000001f, 128},
                {2.0f, 128},
                {-2.0f, 128},
                {3.0f, 100},
                {-3.0f, 101},
                {65536.0f, 8},
                {-65536.0f, 8},
                {1e30f, 5},
                {-1e30f, 6},
                {std::numeric_limits<float>::max(), 128},
                {-std::numeric_limits<float>::max(), 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.persistence << " over " << row.octaves);
        const float v = field.value(point, offset, frequency, row.octaves, row.persistence);
        ASSERT_TRUE(std::isfinite(v)) << v;
        EXPECT_LE(std::fabs(v), 1.0f);
        const unsigned long count = std::min(row.octaves, kMaxNoiseOctaves);
        long double sum = 0, sizes = 0;
        for (unsigned long n = 0; n < count; ++n) {
            const long double a =
                std::pow(static_cast<long double>(row.persistence), static_cast<long double>(n));
            sum += a * lookupAt(n);
            sizes += std::fabs(a);
        }
        EXPECT_NEAR(v, double(sum / sizes), 1e-5) << "the octaves' sum over the amplitudes' sizes";
    }
    // Ordinary persistences, negative and above 1 too, give the float formula's own bits.
    for (const float persistence : {0.5f, 0.75f, 1.0f, 1.5f, -0.7f, -1.5f, -1.0f}) {
        float sum = 0.0f, sizes = 0.0f;
        for (unsigned long n = 0; n < 7; ++n) {
            const float a = std::pow(persistence, float(n));
            sum += a * lookupAt(n);
            sizes += std::fabs(a);
        }
        EXPECT_EQ(field.value(point, offset, frequency, 7, persistence), sum / sizes) << persistence;
    }
}

TEST(NoiseField, OverriddenLookupAndDrawAreHonoured) {
    struct Flat : YNoiseField1D {
        Flat() : YNoiseField1D(-1, 0) { init(-1, 4); }  // rebuilt so the override fills it
        float randomValue() override { return 0.25f; }
    };
    Flat flat;
    const float x = 2.6f;
    EXPECT_EQ(flat.lookup(&x), 0.25f);

    struct Ramp : YNoiseField1D {
        Ramp() : YNoiseField1D(1, 4) {}
        float lookup(const float* p) const override { return p[0]; }
    };
    Ramp ramp;
    // Samples at x / 4 and x / 2, weights 1 and 0.5.
    EXPECT_FLOAT_EQ(ramp.value(&x, nullptr, 0.25f, 2, 0.5f), (0.65f + 1.3f * 0.5f) / 1.5f);
}

TEST(NoiseField, NoLattice) {
    YNoiseField3D empty(1, 0);
    const float p[3] = {0.5f, 1.5f, 2.5f};
    EXPECT_EQ(empty.side(), 0u);
    EXPECT_EQ(empty.wrap(3.5f), 0.0f);
    EXPECT_EQ(empty.lookup(p), 0.0f);
    EXPECT_EQ(empty.value(p, nullptr, 1.0f, 3, 0.5f), 0.0f);

    YNoiseField3D field(1, 4);
    EXPECT_NE(field.lookup(p), 0.0f);
    field.clear();
    EXPECT_EQ(field.side(), 0u);
    EXPECT_EQ(field.lookup(p), 0.0f);
    field.init(1, 4);  // a second build makes the same lattice again
    YNoiseField3D fresh(1, 4);
    EXPECT_EQ(field.lookup(p), fresh.lookup(p));
    EXPECT_EQ(field.lookup(nullptr), 0.0f);

    // A lattice too large to count is refused like any impossible allocation.
    EXPECT_THROW(YNoiseField3D(-1, std::uint64_t{1} << 22), std::bad_alloc);
}
