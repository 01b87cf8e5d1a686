// Sampled curves and strands: rotation-minimising frames against the closed-form Bishop frame of a
// helix, the params integral, radius and twist splines, loose-index evaluation, the OBJ writer,
// hull block sizes and mean value coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/SampledCurve.h"
#include "core/Strand.h"
#include "mavotest/TempDir.h"

using namespace orvo::trelix;

namespace {

constexpr double kPi = 3.14159265358979323846;

double len3(const double* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

/// Points on a line, or on a helix of radius a and pitch b at parameter step dt.
void makeLine(SampledCurve& c, std::uint32_t n, double spacing) {
    c.setNumSamples(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        c.positions()[3 * i] = i * spacing;
        c.positions()[3 * i + 1] = 0.0;
        c.positions()[3 * i + 2] = 0.0;
    }
}

void makeHelix(SampledCurve& c, std::uint32_t n, double a, double b, double tEnd) {
    c.setNumSamples(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double t = tEnd * i / (n - 1);
        c.positions()[3 * i] = a * std::cos(t);
        c.positions()[3 * i + 1] = a * std::sin(t);
        c.positions()[3 * i + 2] = b * t;
    }
}

TEST(SampledCurveFrames, HelixFramesAreTheBishopFrame) {
    const double a = 2.0, b = 0.7, tEnd = 4 * kPi;
    const std::uint32_t n = 1000;
    SampledCurve c;
    makeHelix(c, n, a, b, tEnd);
    c.updateTangents(0, 0xFFFFFFFFu);
    const double start[3] = {-1.0, 0.0, 0.0};  // the Frenet normal at t = 0
    c.updateNormals(start, false, true);
    const double speed = std::sqrt(a * a + b * b), tau = b / (a * a + b * b);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double t = tEnd * i / (n - 1), s = speed * t;
        const double T[3] = {-a * std::sin(t) / speed, a * std::cos(t) / speed, b / speed};
        const double Nf[3] = {-std::cos(t), -std::sin(t), 0.0};
        const double Bf[3] = {T[1] * Nf[2] - T[2] * Nf[1], T[2] * Nf[0] - T[0] * Nf[2], T[0] * Nf[1] - T[1] * Nf[0]};
        const double* N = c.normals() + 3 * i;
        const double angle = std::atan2(N[0] * Bf[0] + N[1] * Bf[1] + N[2] * Bf[2],
                                        N[0] * Nf[0] + N[1] * Nf[1] + N[2] * Nf[2]);
        double expect = -tau * s;
        expect -= 2 * kPi * std::round((expect - angle) / (2 * kPi));
        ASSERT_NEAR(angle, expect, 1e-6) << i;
        EXPECT_NEAR(len3(N), 1.0, 1e-12);
        const double* B = c.binormals() + 3 * i;
        const double* Tc = c.tangents() + 3 * i;
        EXPECT_NEAR(B[0], Tc[1] * N[2] - Tc[2] * N[1], 1e-15);
    }
}

TEST(SampledCurveFrames, TangentAndNormalRules) {
    SampledCurve c;
    makeLine(c, 4, 1.0);
    for (std::uint32_t i = 0; i < 12; ++i) c.tangents()[i] = 7.0;
    c.updateTangents(0, 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < 12; ++i) EXPECT_EQ(c.tangents()[i], 7.0);  // fewer than 5 samples

    makeLine(c, 8, 0.5);
    c.updateTangents(0, 0xFFFFFFFFu);
    c.updateNormals(nullptr, false, false);
    EXPECT_DOUBLE_EQ(c.normals()[0], 0.0);
    EXPECT_DOUBLE_EQ(c.normals()[1], 0.0);
    EXPECT_DOUBLE_EQ(c.normals()[2], -1.0);
    const double v[3] = {0.0, 2.0, 0.0};
    c.updateNormals(v, true, true);
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(len3(c.normals() + 3 * i), 2.0, 1e-14);
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(len3(c.binormals() + 3 * i), 2.0, 1e-14);
}

TEST(SampledCurveFrames, DegenerateGeometryStaysFinite) {
    // Samples on one point, a run of coincident samples, and a line along the up axis.
    SampledCurve c;
    c.setNumSamples(9);
    for (std::uint32_t i = 0; i < 9; ++i) c.positions()[3 * i + 1] = i < 3 ? 0.0 : double(i - 3);
    for (int variant = 0; variant < 3; ++variant) {
        if (variant == 1)
            for (double& x : c.sampleData) x = 0.0;
        if (variant == 2)
            for (std::uint32_t i = 0; i < 9; ++i) c.positions()[3 * i + 1] = double(i);
        c.updateTangents(0, 0xFFFFFFFFu);
        c.updateNormals(nullptr, false, true);
        const double up[3] = {0, 1, 0};
        c.updateNormalsFromUpVector(up, true);
        c.updateParams(1.0, 0.0);
        for (double x : c.sampleData) ASSERT_TRUE(std::isfinite(x)) << variant;
    }
    // Non-degenerate normals along the up axis are unit and perpendicular.
    EXPECT_NEAR(len3(c.normals()), 1.0, 1e-15);
    EXPECT_EQ(c.normals()[1], 0.0);
}

TEST(SampledCurveParams, StraightLineGivesIndexTimesSpacing) {
    SampledCurve c;
    makeLine(c, 40, 0.25);
    c.updateTangents(0, 0xFFFFFFFFu);
    c.updateNormals(nullptr, false, true);
    c.updateParams(1.0, 0.0);
    for (std::uint32_t i = 0; i < 40; ++i) EXPECT_NEAR(c.params()[i], 0.25 * i, 1e-12) << i;
    c.updateParams(0.5, 10.0);
    EXPECT_EQ(c.params()[39], 10.0);
    EXPECT_NEAR(c.params()[13], 10.0 * 13 / 39, 1e-12);
    // Blend 0 divides by the first radius, blend 1 by the local one.
    for (std::uint32_t i = 0; i < 40; ++i)
        for (int k = 0; k < 3; ++k) c.normals()[3 * i + k] *= (i < 20 ? 1.0 : 2.0);
    c.updateParams(0.0, 0.0);
    EXPECT_NEAR(c.params()[39], 0.25 * 39, 1e-12);
    c.updateParams(7.0, 0.0);  // clamped to 1
    EXPECT_LT(c.params()[39], 0.25 * 39 * 0.8);
}

TEST(SampledCurveSplines, RadiusAndTwistInterpolation) {
    SampledCurve c;
    makeLine(c, 30, 0.1);
    c.updateTangents(0, 0xFFFFFFFFu);
    c.updateNormals(nullptr, false, true);
    c.updateParams(1.0, 0.0);
    const double v2[3] = {2.0, 5.0, 9.0}, p2[3] = {1.0, 0.5, 0.2};  // later pairs go back: dropped
    c.interpolateSampledRadius(3, v2, p2);
    for (std::uint32_t i = 0; i < 30; ++i) {
        EXPECT_NEAR(len3(c.normals() + 3 * i), 2.0, 1e-12);
        EXPECT_NEAR(len3(c.binormals() + 3 * i), 2.0, 1e-12);
    }
    // One direction turns every frame by the angle that points the normal along it.
    SampledCurve d;
    d.copyFrom(c);
    const double dir[1][3] = {{0.0, 3.0, 3.0}};  // 45 degrees from -z towards y, plus nothing along x
    const double at[1] = {1.3};
    const double before[3] = {c.normals()[0], c.normals()[1], c.normals()[2]};
    d.interpolateSampledNormals(1, dir, at);
    for (std::uint32_t i = 0; i < 30; ++i) {
        const double* N = d.normals() + 3 * i;
        EXPECT_NEAR(N[0], 0.0, 1e-12);
        EXPECT_NEAR(N[1] / len3(N), std::sqrt(0.5), 1e-12);
        EXPECT_NEAR(N[2] / len3(N), std::sqrt(0.5), 1e-12);
        EXPECT_NEAR(len3(N), 2.0, 1e-12);
    }
    EXPECT_NE(before[1], d.normals()[1]);
    SampledCurve e;
    e.copyFrom(c);
    e.interpolateSampledNormals(0, dir, at);
    EXPECT_EQ(e.sampleData, c.sampleData);
}

TEST(SampledCurveSplines, TaperingAndCopy) {
    SampledCurve c;
    makeLine(c, 11, 1.0);
    c.updateTangents(0, 0xFFFFFFFFu);
    c.updateNormals(nullptr, false, true);
    c.updateParams(1.0, 0.0);
    c.applyTapering(0.5);
    EXPECT_NEAR(len3(c.normals()), 1.0, 1e-15);
    EXPECT_NEAR(len3(c.normals() + 30), 0.5, 1e-12);
    EXPECT_NEAR(len3(c.binormals() + 15), 0.75, 1e-12);
    SampledCurve empty;
    empty.seed = 99;
    c.copyFrom(empty);
    EXPECT_EQ(c.numSamples, 0u);
    EXPECT_EQ(c.seed, 99u);
}

TEST(SampledCurveLooseIndex, WholeIndicesAndEnds) {
    SampledCurve c;
    makeHelix(c, 20, 1.0, 0.3, 3.0);
    c.updateTangents(0, 0xFFFFFFFFu);
    c.updateNormals(nullptr, false, true);
    double P[3], T[3], N[3], B[3];
    c.evaluateAtLooseIndex(P, T, N, B, 3.0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(P[k], c.positions()[9 + k]);
        EXPECT_EQ(N[k], c.normals()[9 + k]);
    }
    c.evaluateAtLooseIndex(P, T, N, B, -1.0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(P[k], c.positions()[k]);
    c.evaluateAtLooseIndex(P, T, N, B, 25.0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(P[k], c.positions()[57 + k]);
    // Between samples: on the helix to the cubic's accuracy, with a unit frame.
    c.evaluateAtLooseIndex(P, T, N, B, 7.5);
    const double t = 3.0 * 7.5 / 19;
    EXPECT_NEAR(P[0], std::cos(t), 1e-4);
    EXPECT_NEAR(P[2], 0.3 * t, 1e-12);
    EXPECT_NEAR(len3(T), 1.0, 1e-14);
    EXPECT_NEAR(T[0] * N[0] + T[1] * N[1] + T[2] * N[2], 0.0, 1e-3);
}

TEST(SampledCurveExport, ObjTubes) {
    mavotest::TempDir dir;
    SampledCurve c;
    makeLine(c, 3, 1.0);
    c.updateTangents(0, 0xFFFFFFFFu);
    const std::string path = dir.path() + "/tube.obj";
    const SampledCurve* list[2] = {&c, nullptr};
    ExportCurvesAsOBJ(list, 2, path.c_str(), 0.5);
    std::ifstream f(path);
    std::string line, firstFace;
    int v = 0, faces = 0;
    while (std::getline(f, line)) {
        if (line.rfind("v ", 0) == 0) ++v;
        if (line.rfind("f ", 0) == 0 && faces++ == 0) firstFace = line;
    }
    EXPECT_EQ(v, 24);
    EXPECT_EQ(faces, 16);
    EXPECT_EQ(firstFace, "f 8 1 9 16");
    ExportCurvesAsOBJ(list, 1, (dir.path() + "/no/such/dir.obj").c_str(), 1.0);  // silently nothing
}

TEST(StrandHulls, BlockSizesAndRing) {
    Strand s;
    EXPECT_EQ(s.hullTypes, 0u);
    s.setHullTypes(1);
    s.setNumSamples(10);
    s.setNumHullVertices(8);
    EXPECT_EQ(s.hullData.size(), 490u);
    EXPECT_NEAR(s.unitRing[4], 0.0, 1e-15);
    EXPECT_NEAR(s.unitRing[5], 1.0, 1e-15);
    s.unitRing[2] = 42.0;  // as a twist would turn it
    s.setNumHullVertices(8);
    EXPECT_EQ(s.unitRing[2], 42.0);
    s.setHullTypes(7);
    EXPECT_EQ(s.hullTypes, 3u);
    EXPECT_EQ(s.hullData.size(), (12u * 8 + 1) * 10);
    EXPECT_EQ(s.localHullOffset(true), 10u * (4 * 8 + 1));
    EXPECT_EQ(s.worldHullOffset(false), 10u * (6 * 8 + 1));
    EXPECT_EQ(s.worldHullOffset(true), 10u * (9 * 8 + 1));
    s.setHullTypes(2);
    EXPECT_EQ(s.worldHullOffset(false), 10u * (2 * 8 + 1));
    EXPECT_EQ(s.hullData.size(), (8u * 8 + 1) * 10);
}

TEST(StrandHulls, MeanValueCoordinatesReproduceThePoint) {
    const double square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const double rsquare[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const double centre[2] = {0.5, 0.5};
    double w[4];
    ComputeMeanValueCoords(w, centre, square, 4);
    for (double x : w) EXPECT_NEAR(x, 0.25, 1e-15);
    ComputeMeanValueCoords(w, centre, rsquare, 4);
    for (double x : w) EXPECT_NEAR(x, 0.25, 1e-15);
    // Random star-shaped rings (as hull rings are) and random points inside them.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0, 1);
    for (int k = 0; k < 200; ++k) {
        const std::size_t n = 3 + rng() % 14;
        std::vector<double> poly(2 * n), wt(n);
        for (std::size_t v = 0; v < n; ++v) {
            const double a = 2 * kPi * v / n, r = 0.5 + u(rng);
            poly[2 * v] = r * std::cos(a);
            poly[2 * v + 1] = r * std::sin(a);
        }
        const double a = 2 * kPi * u(rng), r = 0.45 * u(rng) * std::cos(kPi / n);
        const double x[2] = {r * std::cos(a), r * std::sin(a)};
        ComputeMeanValueCoords(wt.data(), x, reinterpret_cast<const double(*)[2]>(poly.data()), n);
        double sx = 0, sy = 0, sw = 0;
        for (std::size_t v = 0; v < n; ++v) {
            sx += wt[v] * poly[2 * v];
            sy += wt[v] * poly[2 * v + 1];
            sw += wt[v];
        }
        EXPECT_NEAR(sw, 1.0, 1e-12);
        EXPECT_NEAR(sx, x[0], 1e-12);
        EXPECT_NEAR(sy, x[1], 1e-12);
    }
}

bool SameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

TEST(StrandHulls, PlaneLengthIsTheLibraryHypotBitForBit) {
    // Random sides over the whole exponent range (both signs), values of hull-ring size, sides far
    // apart in size, and the special values, against glibc's std::hypot.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-2, 2);
    std::vector<std::pair<double, double>> cases;
    for (int k = 0; k < 400000; ++k) {
        const std::uint64_t a = rng(), b = rng();
        double x, y;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        cases.push_back({x, y});
        cases.push_back({u(rng), u(rng)});
        cases.push_back({u(rng), std::ldexp(u(rng), -int(rng() % 80))});
    }
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const double special[] = {0.0, -0.0, 1.0, -1.0, 0x1p-500, 0x1p+500, 0x1.fffffffffffffp+499, 0x1p-1074,
                              std::numeric_limits<double>::max(), inf, -inf, nan};
    for (double x : special)
        for (double y : special) cases.push_back({x, y});
    std::size_t differ = 0;
    for (const auto& [x, y] : cases)
        if (!SameDouble(PlaneLength(x, y), std::hypot(x, y))) {
            if (differ++ < 5) ADD_FAILURE() << std::hexfloat << x << " " << y;
        }
    EXPECT_EQ(differ, 0u);
}

TEST(StrandHulls, MeanValueCoordinatesEqualTheDirectFormulaBitForBit) {
    // The weights as the formula reads: tan(a_j / 2) from each edge's cross and dot products and
    // std::hypot distances, vertices taken modulo n. Rings of 3 to 300 vertices (odd counts, and
    // past the 256 kept on the stack), points anywhere inside, on a vertex's axis (a zero side),
    // and at tiny offsets from a vertex.
    const auto direct = [](double* out, const double q[2], const std::vector<double>& poly, std::size_t n) {
        auto d = [&](std::size_t j, int c) { return poly[2 * (j % n) + c] - q[c]; };
        std::vector<double> r(n), t(n);
        for (std::size_t j = 0; j < n; ++j) r[j] = std::hypot(d(j, 0), d(j, 1));
        for (std::size_t j = 0; j < n; ++j) {
            const double ax = d(j, 0), ay = d(j, 1), bx = d(j + 1, 0), by = d(j + 1, 1);
            t[j] = -(ax * by - ay * bx) / (r[j] * r[(j + 1) % n] + ax * bx + ay * by);
        }
        double sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            out[j] = (t[(j + n - 1) % n] + t[j]) / r[j];
            sum += out[j];
        }
        for (std::size_t j = 0; j < n; ++j) out[j] /= sum;
    };
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(0, 1);
    std::size_t checked = 0;
    for (std::size_t n : {3u, 4u, 5u, 8u, 15u, 16u, 17u, 32u, 255u, 256u, 257u, 300u})
        for (int k = 0; k < 40; ++k) {
            std::vector<double> poly(2 * n), got(n), want(n);
            for (std::size_t v = 0; v < n; ++v) {
                const double a = 2 * kPi * v / n, r = k % 2 ? 1.0 / std::cos(kPi / n) : 0.5 + u(rng);
                poly[2 * v] = r * std::cos(a);
                poly[2 * v + 1] = r * std::sin(a);
            }
            double q[2];
            const double a = 2 * kPi * u(rng), r = 0.45 * u(rng);
            q[0] = r * std::cos(a);
            q[1] = r * std::sin(a);
            if (k % 5 == 1) q[1] = poly[1];                   // level with vertex 0: a zero side
            if (k % 5 == 2) q[0] = poly[0] - 1e-160, q[1] = poly[1];  // a tiny distance
            ComputeMeanValueCoords(got.data(), q, reinterpret_cast<const double(*)[2]>(poly.data()), n);
            direct(want.data(), q, poly, n);
            for (std::size_t v = 0; v < n; ++v, ++checked)
                ASSERT_TRUE(SameDouble(got[v], want[v])) << "n " << n << " case " << k << " vertex " << v;
        }
    EXPECT_GT(checked, 40000u);
}

TEST(StrandHulls, MeanCoordMatricesReproduceTheRingBefore) {
    // A straight strand with tilted, unequal (orthogonal) frames; rings of radius 1 at samples 2..5 and a smaller,
    // turned ring at sample 1 (inside the ring extrapolated back from 2, 3 and 4).
    const std::uint32_t N = 6, h = 7;
    for (std::uint32_t types : {1u, 2u, 3u}) {
        SCOPED_TRACE(types);
        Strand s;
        s.setNumSamples(N);
        s.setHullTypes(types);
        s.setNumHullVertices(h);
        for (std::uint32_t i = 0; i < N; ++i) {
            const double P[3] = {0.1 * i, 0.2, 1.0 * i}, Nm[3] = {1.5, 0.0, 0.2}, B[3] = {0.0, 0.8, 0.0};
            for (int c = 0; c < 3; ++c) {
                s.positions()[3 * i + c] = P[c];
                s.normals()[3 * i + c] = Nm[c];
                s.binormals()[3 * i + c] = B[c];
            }
        }
        auto ring = [&](std::uint32_t i, std::uint32_t v, double out[2]) {
            const double r = i == 1 ? 0.6 : 1.0, a = 2 * kPi * v / h + (i == 1 ? 0.2 : 0.0);
            out[0] = r * std::cos(a);
            out[1] = r * std::sin(a);
        };
        for (std::uint32_t i = 0; i < N; ++i)
            for (std::uint32_t v = 0; v < h; ++v) {
                double uv[2];
                ring(i, v, uv);
                if (types & 1) {
                    s.localHull(false)[2 * (i * h + v)] = uv[0];
                    s.localHull(false)[2 * (i * h + v) + 1] = uv[1];
                    s.localHull(true)[2 * (i * h + v)] = uv[0];
                    s.localHull(true)[2 * (i * h + v) + 1] = uv[1];
                }
                if (types & 2) {
                    // World vertices: the ring of sample 1 placed in the frame of sample i.
                    double w[2];
                    ring(types == 3 ? 1 : i, v, w);
                    for (int c = 0; c < 3; ++c) {
                        const double x = s.positions()[3 * i + c] + w[0] * s.normals()[3 * i + c] + w[1] * s.binormals()[3 * i + c];
                        s.worldHull(false)[3 * (i * h + v) + c] = x;
                        s.worldHull(true)[3 * (i * h + v) + c] = x;
                    }
                }
            }
        const std::uint32_t index = 2;
        std::vector<double> out;
        ComputeMeanCoordMatrices(out, s, &index, 1, false);
        ASSERT_EQ(out.size(), std::size_t(h) * h);
        for (std::uint32_t i = 0; i < h; ++i) {
            double expected[2];
            ring(1, i, expected);  // the point: ring vertex i of sample 1
            double sx = 0, sy = 0, sw = 0;
            for (std::uint32_t v = 0; v < h; ++v) {
                double poly[2];
                ring(types == 3 ? 1 : 2, v, poly);  // types 1, 2: 3 L(2) - 3 L(3) + L(4) = the unit ring
                if (types == 3) {
                    poly[0] = s.localHull(false)[2 * (1 * h + v)];
                    poly[1] = s.localHull(false)[2 * (1 * h + v) + 1];
                }
                const double w = out[i * h + v];
                sx += w * poly[0];
                sy += w * poly[1];
                sw += w;
            }
            EXPECT_NEAR(sw, 1.0, 1e-12);
            EXPECT_NEAR(sx, expected[0], 1e-12);
            EXPECT_NEAR(sy, expected[1], 1e-12);
        }
        // Out of range: the block stays zero.
        const std::uint32_t bad = types == 3 ? N + 1 : N - 2;
        ComputeMeanCoordMatrices(out, s, &bad, 1, false);
        for (double w : out) EXPECT_EQ(w, 0.0);
    }
}

}  // namespace
