// Fiber densities and shading normals: the local density table against its four known rows and a
// direct integration of its kernel, the table's bilinear reading, the generator's densities
// (a mean of 0.25 per strand, the radial position from the hull coordinates, none without a hull
// ring), the inward normals, the bundle flags and independence from the thread count.
#include <gtest/gtest.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/Strand.h"
#include "StraightStrand.h"

namespace {

using namespace orvo::trelix;

using Row = std::array<float, 16>;

// The four rows known from measurement: radius 0, 1/8, 1 and 8.
const Row kRow0 = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const Row kRow1 = {0.96548f,  0.965185f, 0.964299f, 0.962823f, 0.96076f,  0.958112f, 0.954884f, 0.951079f,
                   0.946704f, 0.941764f, 0.936268f, 0.930222f, 0.923636f, 0.91652f,  0.908882f, 0.900735f};
const Row kRow8 = {0.181924f, 0.181923f, 0.181902f, 0.181784f, 0.181378f, 0.180371f, 0.178363f, 0.174924f,
                   0.169666f, 0.162307f, 0.152733f, 0.141018f, 0.127435f, 0.112432f, 0.096592f, 0.080571f};
const Row kRow15 = {0.002853f, 0.002843f, 0.002851f, 0.002855f, 0.002845f, 0.002859f, 0.002856f, 0.002841f,
                    0.00284f,  0.002864f, 0.002852f, 0.002834f, 0.002825f, 0.002844f, 0.002759f, 0.001402f};

// The kernel the other rows come from, (1 - t^2 / h^2)^k, and its fitted width and power.
constexpr double kWidth = 1.024359, kPower = 4.762630;

double RowRadius(int y) {
    return y < 8 ? y / 8.0 : 8.0 / (16 - y);
}

struct DiskPoint {
    double a, rho;
};

// K(t) times the length of the arc of the circle of radius t about the point that lies inside
// the disk of radius rho.
double ArcIntegrand(double t, void* p) {
    const DiskPoint& d = *static_cast<const DiskPoint*>(p);
    if (t >= kWidth) return 0.0;
    double angle;
    if (t <= d.rho - d.a)
        angle = M_PI;
    else if (t >= d.rho + d.a)
        angle = 0.0;
    else
        angle = std::acos(std::clamp((t * t + d.a * d.a - d.rho * d.rho) / (2 * t * d.a), -1.0, 1.0));
    return std::pow(1.0 - t * t / (kWidth * kWidth), kPower) * 2 * t * angle;
}

// The kernel's density at radial position r of a disk of radius rho, by GSL's adaptive
// integration with the integrand's kinks as break points, over pi rho^2 K(0).
double KernelDensity(double r, double rho) {
    DiskPoint d{r * rho, rho};
    const double top = std::min(kWidth, rho + d.a);
    std::vector<double> points = {0.0};
    for (double b : {std::fabs(rho - d.a), rho + d.a})
        if (b > 0 && b < top) points.push_back(b);
    points.push_back(top);
    std::sort(points.begin(), points.end());
    gsl_integration_workspace* w = gsl_integration_workspace_alloc(200);
    gsl_function f{&ArcIntegrand, &d};
    double value = 0, error = 0;
    const int status = gsl_integration_qagp(&f, points.data(), points.size(), 1e-14, 1e-11, 200, w, &value, &error);
    gsl_integration_workspace_free(w);
    EXPECT_EQ(status, GSL_SUCCESS);
    return value / (M_PI * rho * rho);
}

// The table the generator should hold: the known rows, the kernel's values for the others.
const std::array<std::array<double, 16>, 16>& ReferenceTable() {
    static const auto table = [] {
        std::array<std::array<double, 16>, 16> t{};
        for (int y = 0; y < 16; ++y)
            for (int j = 0; j < 16; ++j) {
                const Row* known = y == 0 ? &kRow0 : y == 1 ? &kRow1 : y == 8 ? &kRow8 : y == 15 ? &kRow15 : nullptr;
                t[y][j] = known ? (*known)[j] : KernelDensity(j / 15.0, RowRadius(y));
            }
        return t;
    }();
    return table;
}

TEST(FiberDensityTable, KnownRowsAsMeasuredAndTheOthersTheKernels) {
    gsl_set_error_handler_off();
    const auto& T = FibersGenerator::s_localDensityLUT;
    const auto& ref = ReferenceTable();
    for (int y = 0; y < 16; ++y)
        for (int j = 0; j < 16; ++j) {
            if (y == 0 || y == 1 || y == 8 || y == 15)
                EXPECT_EQ(T[y][j], static_cast<float>(ref[y][j])) << y << " " << j;
            else
                EXPECT_NEAR(T[y][j] / ref[y][j], 1.0, 2e-5) << y << " " << j;
        }
    // The kernel stays within 1 % of the known rows (row 15 scatters about it by up to 0.7 %).
    for (int y : {1, 8, 15})
        for (int j = 0; j < 16; ++j) EXPECT_NEAR(KernelDensity(j / 15.0, RowRadius(y)) / ref[y][j], 1.0, 0.01) << y;
    // Densities fall with the section's radius in every column, and never rise towards the rim in
    // the kernel's rows.
    for (int y = 1; y < 16; ++y)
        for (int j = 0; j < 16; ++j) {
            EXPECT_LT(T[y][j], T[y - 1][j]) << y << " " << j;
            if (j > 0 && y != 15) {
                EXPECT_LE(T[y][j], T[y][j - 1]) << y << " " << j;
            }
        }
}

// The reference table read bilinearly, as the generator is to read its own.
double ReferenceDensity(double r, double rho) {
    const auto& T = ReferenceTable();
    const double d = std::clamp(r, 0.0, 1.0) * 15;
    const int j = std::min(static_cast<int>(d), 14);
    const double fc = d - j;
    auto row = [&](int i) { return T[i][j] * (1 - fc) + T[i][j + 1] * fc; };
    if (rho >= 8) return 64 / (rho * rho) * row(15);
    const double y = rho < 1 ? 8 * rho : 16 - 8 / rho;
    const int i = std::min(static_cast<int>(y), 14);
    return row(i) * (1 - (y - i)) + row(i + 1) * (y - i);
}

TEST(FiberDensityTable, IsReadBilinearlyAndScaledPastTheLastRow) {
    gsl_set_error_handler_off();
    struct Case {
        float r, rho;
    };
    const float below8 = std::nextafter(8.0f, 0.0f);
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.37f, 0.05f}, Case{0.81f, 0.1f}, Case{0.5f, 0.3f},
                          Case{0.999f, 0.7f}, Case{0.2f, 1.0f}, Case{0.63f, 1.0f}, Case{0.44f, 1.9f},
                          Case{0.9f, 6.0f}, Case{0.1f, below8}, Case{0.77f, below8}, Case{0.3f, 8.0f},
                          Case{0.58f, 10.0f}, Case{0.05f, 1000.0f},
                          // The rim: the last column pair with a fraction of 1, and past it.
                          Case{14.0f / 15.0f, 0.5f}, Case{1.0f, 0.5f}, Case{1.0f, 3.0f}, Case{1.0f, 20.0f},
                          Case{1.5f, 0.2f}}) {
        SCOPED_TRACE(testing::Message() << "r " << c.r << " rho " << c.rho);
        const double want = ReferenceDensity(c.r, c.rho);
        EXPECT_NEAR(FibersGenerator::LocalDensity(c.r, c.rho) / want, 1.0, 2e-5);
    }
    // The known values at the table's own points: the centre of radius 1 and 8, the rim at 1/8.
    EXPECT_FLOAT_EQ(FibersGenerator::LocalDensity(0.0f, 1.0f), kRow8[0]);
    EXPECT_FLOAT_EQ(FibersGenerator::LocalDensity(1.0f, 0.125f), kRow1[15]);
    EXPECT_FLOAT_EQ(FibersGenerator::LocalDensity(0.0f, 8.0f), kRow15[0]);
    EXPECT_FLOAT_EQ(FibersGenerator::LocalDensity(1.0f, 16.0f), kRow15[15] / 4);
    // Just below 8 the row coordinate rounds to 15 and reads row 15, as at 8 itself.
    EXPECT_NEAR(FibersGenerator::LocalDensity(0.5f, below8), FibersGenerator::LocalDensity(0.5f, 8.0f), 1e-9);
    EXPECT_EQ(FibersGenerator::LocalDensity(0.5f, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(FibersGenerator::LocalDensity(0.5f, std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_FLOAT_EQ(FibersGenerator::LocalDensity(std::numeric_limits<float>::quiet_NaN(), 0.5f),
                    FibersGenerator::LocalDensity(0.0f, 0.5f));
}

// Whether vertex v of the bundle lies in one of its fiber's ranges: a present fiber vertex never
// sits near the origin in these fixtures, an absent one is cleared to it (the retracted tip of a
// fiber that ends early is the origin with its lowest bits flipped).
bool Written(const FiberBundle& b, std::size_t v) {
    const float* q = b.positions[v];
    return std::fabs(q[0]) > 1e-30f || std::fabs(q[1]) > 1e-30f || std::fabs(q[2]) > 1e-30f;
}

// The mean density over the written vertices of each block, and checks that the others are 0.
std::vector<double> BlockMeans(const FiberBundle& b) {
    std::vector<double> means;
    for (std::size_t s = 0; s < b.numStrands; ++s) {
        double sum = 0;
        std::size_t count = 0;
        for (std::size_t v = b.vertexOffsets[s]; v < b.vertexOffsets[s + 1]; ++v) {
            EXPECT_TRUE(std::isfinite(b.densities[v]));
            EXPECT_GE(b.densities[v], 0.0f);
            if (Written(b, v)) {
                sum += b.densities[v];
                ++count;
            } else {
                EXPECT_EQ(b.densities[v], 0.0f) << s << " " << v;
                EXPECT_EQ(b.normals[v][0] == 0 && b.normals[v][1] == 0 && b.normals[v][2] == 0, true);
            }
        }
        means.push_back(count ? sum / count : -1.0);
    }
    return means;
}

// Braids of several layouts, some with tufts, tapering tips and fly-aways.
BraidSet& SomeBraids() {
    static BraidSet set;
    static bool made = false;
    if (made) return set;
    made = true;
    for (int i = 0; i < 4; ++i) {
        InputBraidData* d = set.editBraidData(i);
        d->curve.cvs = {0, 0, 0, 1, 3.0 * i, 0, 8, 1, -1, 2, 16, 1, 0, 1, 24, 1, 2, 0, 32, 1};
        d->curve.knots = {0, 0, 0, 1, 2, 2, 2};
        d->layoutParameters.NumStrands = 3 + i;
        d->fiberProperties.NumFibers = 200 + 150 * i;
        d->fiberProperties.FiberTipRetraction = 0.5 * i;
        d->fiberProperties.FiberTipRetractionRange = 0.2;
        d->fiberProperties.FlyAwayTipProbability = i % 2 ? 2.0 : 0.0;
        d->fiberProperties.FlyAwayTipLength = 0.5;
        if (i >= 2) {
            d->tuftProperties.TuftTieStart = 8.0;
            d->tuftProperties.TuftTieLen = 1.0;
            d->tuftProperties.TuftTieRadius = 0.8;
            d->tuftProperties.TuftTransitionLen = 3.0;
        }
    }
    set.updateAllEmptyBraidStrands(false, false);
    return set;
}

std::vector<std::unique_ptr<FiberBundle>> WithDensities(const BraidSet& set, bool mask, int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    FibersGenerator g;
    g.setDensitiesEnabled(true);
    g.setFlyAwayMaskEnabled(mask);
    std::vector<std::unique_ptr<FiberBundle>> bundles;
    set.computeAllBraidFibers(bundles, g, 0);
    omp_set_num_threads(saved);
    return bundles;
}

TEST(FiberDensities, EveryStrandsMeanIsAQuarterAndNoThreadCountChangesAByte) {
    const BraidSet& set = SomeBraids();
    std::vector<float> bytes[2];
    for (int t = 0; t < 2; ++t) {
        const auto bundles = WithDensities(set, true, t == 0 ? 1 : 16);
        ASSERT_EQ(bundles.size(), 4u);
        std::size_t strands = 0;
        for (const auto& b : bundles) {
            ASSERT_TRUE(b);
            bytes[t].insert(bytes[t].end(), b->attributeStorage.begin(), b->attributeStorage.end());
            if (t == 1) continue;
            EXPECT_EQ(b->attributeFlags, 63u);
            for (double mean : BlockMeans(*b)) {
                EXPECT_NEAR(mean, 0.25, 1e-6);
                ++strands;
            }
        }
        if (t == 0) {
            EXPECT_EQ(strands, 3u + 4 + 5 + 6);
        }
    }
    ASSERT_EQ(bytes[0].size(), bytes[1].size());
    EXPECT_EQ(std::memcmp(bytes[0].data(), bytes[1].data(), bytes[0].size() * sizeof(float)), 0);

    // Densities add arrays and leave everything else as it was.
    FibersGenerator plain;
    std::vector<std::unique_ptr<FiberBundle>> without;
    set.computeAllBraidFibers(without, plain, 0);
    const auto with = WithDensities(set, false, 16);
    for (std::size_t i = 0; i < with.size(); ++i) {
        const std::size_t V = with[i]->numVertices;
        ASSERT_EQ(without[i]->numVertices, V);
        EXPECT_EQ(without[i]->attributeFlags, 7u);
        EXPECT_EQ(with[i]->attributeFlags, 31u);
        EXPECT_EQ(with[i]->attributeStorage.size(), 11 * V);
        EXPECT_EQ(std::memcmp(with[i]->attributeStorage.data(), without[i]->attributeStorage.data(),
                              7 * V * sizeof(float)),
                  0);
    }
}

TEST(FiberDensities, FollowTheFibersRadialPlaceAndTheirNormalsPointToTheAxis) {
    // A straight strand of constant radius: every fiber present everywhere, so each density is the
    // table's at the fiber's radial place times the fiber count, scaled by one factor.
    const std::uint32_t N = 30, h = 12;
    const std::size_t F = 80;
    const double radius = 0.6;
    const Strand s = StraightStrand(N, h, [&](std::uint32_t) { return radius; }, 11);
    const Strand bare = StraightStrand(N, 0, [&](std::uint32_t) { return radius; }, 5);
    const Strand* list[2] = {&s, &bare};
    FibersGenerator g;
    FiberProperties p;
    p.NumFibers = int(2 * F);
    g.setFiberProperties(p);
    g.setFlyAwayEnabled(false);
    g.setDensitiesEnabled(true);
    FiberBundle b;
    g.update(b, 2, list, nullptr);
    ASSERT_EQ(b.fibersPerStrand, (std::vector<std::size_t>{F, F}));
    EXPECT_EQ(b.attributeFlags, 31u);
    std::vector<double> seeds(2 * F);
    FibersGenerator::GenerateFiberSeeds(reinterpret_cast<double(*)[2]>(seeds.data()), 0, F, s.seed);
    // Hull coordinates reproduce the seed on the polygon circumscribing the unit circle, so over
    // the ring's unit directions they give the seed shrunk by cos(pi / h).
    const double shrink = std::cos(M_PI / h);
    double mean = 0;
    std::vector<double> raw(F);
    for (std::size_t f = 0; f < F; ++f) {
        const double r = std::hypot(seeds[2 * f], seeds[2 * f + 1]) * shrink;
        raw[f] = ReferenceDensity(r, radius) * double(F);
        mean += raw[f] / F;
    }
    for (std::size_t f = 0; f < F; ++f)
        for (std::uint32_t k = 0; k < N; ++k) {
            const std::size_t v = f * N + k;
            ASSERT_NEAR(b.densities[v] / (raw[f] * 0.25 / mean), 1.0, 5e-5) << f << " " << k;
            // The inward normal at the fiber: towards the axis, the fiber's offset over the radius.
            const float* q = b.positions[v];
            const double want[3] = {-(q[0] - 0.5) / radius, -(q[1] + 1.0) / radius, 0.0};
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(b.normals[v][c], want[c], 2e-5) << f << " " << k << " " << c;
        }
    // Without a hull ring: fibers on the frame, no densities and no normals.
    const std::size_t o = b.vertexOffsets[1];
    for (std::size_t v = o; v < o + F * N; ++v) {
        ASSERT_TRUE(Written(b, v));
        ASSERT_EQ(b.densities[v], 0.0f);
        ASSERT_EQ(b.normals[v][0] == 0 && b.normals[v][1] == 0 && b.normals[v][2] == 0, true);
    }
}

TEST(FiberDensities, AThinningStrandKeepsAQuarterAndRegeneratesInPlace) {
    // Fibers end where the strand thins; densities follow the fibers present there and the mean
    // stays 0.25. A second generation into the same bundle gives the same bytes.
    const std::uint32_t N = 48;
    const Strand s = StraightStrand(N, 8, [&](std::uint32_t i) { return 1.5 * (N - i) / N; }, 3);
    const Strand* list[1] = {&s};
    FibersGenerator g;
    FiberProperties p;
    p.NumFibers = 120;
    g.setFiberProperties(p);
    g.setFlyAwayEnabled(false);
    g.setDensitiesEnabled(true);
    FiberBundle b;
    g.update(b, 1, list, nullptr);
    const std::vector<double> means = BlockMeans(b);
    ASSERT_EQ(means.size(), 1u);
    EXPECT_NEAR(means[0], 0.25, 1e-6);
    // Fiber 0 is present everywhere; at a sample its density is the table's at its radial place
    // and the section's radius there, times the fibers counted there: trunc(r (F + 0.5) / R).
    std::vector<double> seeds(2);
    FibersGenerator::GenerateFiberSeeds(reinterpret_cast<double(*)[2]>(seeds.data()), 0, 1, s.seed);
    const double r0 = std::hypot(seeds[0], seeds[1]) * std::cos(M_PI / 8);
    const float R = float(1.5);
    auto expected = [&](std::uint32_t k) {
        const float rho = float(1.5 * (N - k) / N);
        const double count = std::min(120.0, std::trunc(rho * (120.5 / R)));
        return ReferenceDensity(r0, rho) * count;
    };
    // Radii 1.5 down to 0.0625: both sides of 1, and counts from 120 down to 5.
    for (std::uint32_t k : {0u, 10u, 24u, 31u, 40u, 46u})
        EXPECT_NEAR(b.densities[k] / b.densities[0], expected(k) / expected(0), 1e-4) << k;
    const std::vector<float> once = b.attributeStorage;
    g.update(b, 1, list, nullptr);
    EXPECT_EQ(b.attributeStorage, once);
}

}  // namespace
