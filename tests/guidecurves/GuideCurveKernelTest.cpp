// The inner loop of the deformation: its exponential against the C library's, and its wide and
// narrow lanes against the plain formula, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "detail/YMavoGuideCurveKernel.h"

using namespace YMavoGuideCurveInternal;

namespace {

// A curve of m control points with distinct positions and carrying matrices; without `affine`
// the matrices' fourth column makes the carried points need a division.
CurveKernel testKernel(std::size_t m, bool affine) {
    CurveKernel k;
    k.m = m;
    k.affine = affine;
    for (auto* v : {&k.bx, &k.by, &k.bz, &k.cx, &k.cy, &k.cz}) v->resize(m);
    for (auto& a : k.a) a.resize(m);
    for (std::size_t j = 0; j < m; ++j) {
        k.bx[j] = 0.3 * double(j);
        k.by[j] = std::sin(double(j));
        k.bz[j] = -0.2 * double(j * j);
        for (int e = 0; e < 16; ++e) k.a[e][j] = (e % 5 == 0 ? 1.0 : 0.0) + 0.01 * double(e + 3 * j);
        k.a[3][j] = k.a[7][j] = k.a[11][j] = affine ? 0.0 : 0.02 * double(j);
        k.a[15][j] = 1.0;
    }
    k.pack();
    return k;
}

}  // namespace

TEST(GuideCurveKernel, ExponentialAgreesWithTheCLibrary) {
    double worst = 0.0;
    for (int i = 0; i <= 200000; ++i) {
        const double x = -707.9 * double(i) / 200000.0;
        const double expected = std::exp(x);
        const double got = expNonPositive(x);
        worst = std::max(worst, std::fabs(got - expected) / expected);
    }
    EXPECT_LT(worst, 4e-16);
    EXPECT_EQ(1.0, expNonPositive(0.0));
    EXPECT_EQ(0.0, expNonPositive(-709.0));
    EXPECT_EQ(0.0, expNonPositive(-1e300));
    EXPECT_EQ(0.0, expNonPositive(-std::numeric_limits<double>::infinity()));
}

TEST(GuideCurveKernel, EveryLaneGivesThePlainFormula) {
    // Curves of 1 to 11 control points go through the four-, two- and one-lane paths; each
    // control point's weight and carried point must equal the scalar formula exactly.
    for (std::size_t m = 1; m <= 11; ++m) {
        const CurveKernel k = testKernel(m, true);
        KernelScratch s;
        s.reserve(m);
        const double pb[3] = {0.7, 1.3, -0.4};
        const double logS = std::log(2.0);
        double rx, ry, rz;
        ASSERT_TRUE(blendCarriedVertex(k, pb[0], pb[1], pb[2], logS, nullptr, s, rx, ry, rz));
        // The plain formula, summed in the kernel's fixed order: four interleaved parts.
        double sw[4] = {0, 0, 0, 0}, sx[4] = {0, 0, 0, 0};
        for (std::size_t j = 0; j < m; ++j) {
            const double dx = pb[0] - k.bx[j], dy = pb[1] - k.by[j], dz = pb[2] - k.bz[j];
            const double w = expNonPositive(-std::sqrt(dx * dx + dy * dy + dz * dz) * logS);
            const double px = pb[0] * k.a[0][j] + pb[1] * k.a[4][j] + pb[2] * k.a[8][j] + k.a[12][j];
            EXPECT_EQ(w, s.w[j]) << m << " " << j;
            EXPECT_EQ(px, s.px[j]) << m << " " << j;
            sw[j % 4] += w;
            sx[j % 4] += px * w;
        }
        const double x = ((sx[0] + sx[1]) + (sx[2] + sx[3])) * (1.0 / ((sw[0] + sw[1]) + (sw[2] + sw[3])));
        EXPECT_EQ(x, rx) << m;
        // A pull of nothing takes the path that sums after the carry: the same value, bit for bit.
        const std::vector<double> none(m, 0.0);
        double px, py, pz;
        ASSERT_TRUE(blendCarriedVertex(k, pb[0], pb[1], pb[2], logS, none.data(), s, px, py, pz));
        EXPECT_EQ(rx, px) << m;
        EXPECT_EQ(ry, py) << m;
        EXPECT_EQ(rz, pz) << m;
    }
}

TEST(GuideCurveKernel, TwoVerticesAtOnceGiveWhatEachGivesAlone) {
    // Curves of 1 to 13 control points, with matrices that map without and with a division, and
    // a second vertex far beyond every control point (all its weights vanish): each vertex of the
    // pair must get the single-vertex result, weights and carried points to the bit.
    for (std::size_t m = 1; m <= 13; ++m)
        for (bool affine : {true, false}) {
            const CurveKernel k = testKernel(m, affine);
            const double logS = std::log(3.0);
            for (const double far : {0.0, 1e4}) {
                const double pb[6] = {0.7, 1.3, -0.4, -0.2 + far, 0.9, 0.35};
                KernelScratch pair[2], alone;
                bool found[2];
                double r[6];
                blendCarriedVertexPair(k, pb, logS, pair, found, r);
                for (int v = 0; v < 2; ++v) {
                    double x = 0, y = 0, z = 0;
                    alone.reserve(m);
                    const bool got = blendCarriedVertex(k, pb[3 * v], pb[3 * v + 1], pb[3 * v + 2], logS,
                                                        nullptr, alone, x, y, z);
                    ASSERT_EQ(got, found[v]) << m << " " << affine << " " << v;
                    EXPECT_EQ(got, !(far > 0.0 && v == 1)) << m << " " << v;
                    if (!got) continue;
                    EXPECT_EQ(x, r[3 * v]) << m << " " << affine << " " << v;
                    EXPECT_EQ(y, r[3 * v + 1]) << m << " " << affine << " " << v;
                    EXPECT_EQ(z, r[3 * v + 2]) << m << " " << affine << " " << v;
                    for (std::size_t j = 0; j < m; ++j) {
                        EXPECT_EQ(alone.w[j], pair[v].w[j]) << m << " " << j;
                        EXPECT_EQ(alone.px[j], pair[v].px[j]) << m << " " << j;
                        EXPECT_EQ(alone.pz[j], pair[v].pz[j]) << m << " " << j;
                    }
                }
            }
        }
}

TEST(GuideCurveKernel, ManyVerticesAtOnceGiveWhatEachGivesAlone) {
    // Groups of 1 to 40 vertices (full and short blocks of lanes, up to three blocks of the widest)
    // against curves of 1 to 13 control points and of 16, 17 and 35 (the staged lanes take control
    // points in chunks of 16); every third vertex lies far beyond the curve, where all weights
    // vanish.
    for (std::size_t m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 35}) {
        const CurveKernel k = testKernel(m, true);
        const double logS = std::log(2.5);
        for (std::size_t count = 1; count <= 40; ++count) {
            std::vector<double> pb(3 * count);
            for (std::size_t v = 0; v < count; ++v) {
                pb[3 * v] = 0.1 * double(v) - 0.4 + (v % 3 == 2 ? 1e4 : 0.0);
                pb[3 * v + 1] = std::cos(double(v));
                pb[3 * v + 2] = 0.05 * double(v * v);
            }
            std::vector<double> r(3 * count, -1.0);
            std::unique_ptr<bool[]> found(new bool[count]);
            // Every x86-64 processor with the four-lane instruction set has the lanes; without
            // them the call says so and writes nothing.
            const bool done = blendCarriedVertices(k, pb.data(), count, logS, found.get(), r.data());
            ASSERT_EQ(done, haveWideLanes()) << m << " " << count;
            if (!done) {
                EXPECT_EQ(r[0], -1.0);
                continue;
            }
            for (std::size_t v = 0; v < count; ++v) {
                KernelScratch alone;
                alone.reserve(m);
                double x = 0, y = 0, z = 0;
                const bool got = blendCarriedVertex(k, pb[3 * v], pb[3 * v + 1], pb[3 * v + 2], logS, nullptr,
                                                    alone, x, y, z);
                ASSERT_EQ(got, found[v]) << m << " " << count << " " << v;
                EXPECT_EQ(got, v % 3 != 2) << m << " " << v;
                if (!got) continue;
                EXPECT_EQ(x, r[3 * v]) << m << " " << count << " " << v;
                EXPECT_EQ(y, r[3 * v + 1]) << m << " " << count << " " << v;
                EXPECT_EQ(z, r[3 * v + 2]) << m << " " << count << " " << v;
            }
        }
    }
    // A curve whose matrices divide, or one whose packed records were not built, is left to the
    // single-vertex kernel.
    const CurveKernel dividing = testKernel(5, false);
    CurveKernel unpacked = testKernel(5, true);
    unpacked.packed.clear();
    for (const CurveKernel* k : {&dividing, static_cast<const CurveKernel*>(&unpacked)}) {
        const double pb[3] = {0.1, 0.2, 0.3};
        bool found = true;
        double r[3] = {7, 7, 7};
        EXPECT_FALSE(blendCarriedVertices(*k, pb, 1, 1.0, &found, r));
        EXPECT_EQ(7.0, r[0]);
    }
}
