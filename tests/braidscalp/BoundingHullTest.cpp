// The braid bounding hull: against a direct numpy evaluation (brute-force window maxima, scipy's
// binomial weights), the square of the four-point hull, the two rings of one segment, enclosure of
// the child hulls at every ring station, thread independence and degenerate calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "core/BoundingHull.h"
#include "core/Strand.h"
#include "mavotest/OmpThreads.h"
#include "mavotest/Process.h"

using namespace orvo::trelix;

namespace {

/// A strand along a gentle arc with unit, orthogonal frames.
Strand arcStrand(std::uint32_t n) {
    Strand s;
    s.setNumSamples(n);
    // Each step turns 0.02 rad on a radius-5 circle in the xz plane and climbs 0.1 in y, so
    // neighbouring samples lie about 0.14 apart.
    for (std::uint32_t i = 0; i < n; ++i) {
        const double a = 0.02 * i;
        const double P[3] = {std::sin(a) * 5, 0.1 * i, 5 - std::cos(a) * 5};
        const double T[3] = {std::cos(a), 0, std::sin(a)};
        const double N[3] = {-std::sin(a), 0, std::cos(a)};
        // B is T x N, which comes to (0, -1, 0) at each sample because T and N stay in the xz
        // plane. N and B are orthonormal, so the tests can read section coordinates off with plain
        // dot products.
        const double B[3] = {T[1] * N[2] - T[2] * N[1], T[2] * N[0] - T[0] * N[2], T[0] * N[1] - T[1] * N[0]};
        for (int k = 0; k < 3; ++k) {
            s.positions()[3 * i + k] = P[k];
            s.tangents()[3 * i + k] = T[k];
            s.normals()[3 * i + k] = N[k];
            s.binormals()[3 * i + k] = B[k];
        }
    }
    return s;
}

/// Children turning about the strand at radius rho, each with an elliptic hull of R points whose
/// size breathes along the strand; their frames are the strand's turned by their angle.
std::vector<Strand> turningChildren(const Strand& s, int count, double rho, std::uint32_t R) {
    std::vector<Strand> out(count);
    const std::uint32_t n = s.numSamples;
    for (int c = 0; c < count; ++c) {
        Strand& ch = out[c];
        // The sample count, hull type and vertex count are set before anything is written through
        // the accessors, since the loop below indexes by all of these sizes.
        ch.setNumSamples(n);
        ch.setHullTypes(1);
        ch.setNumHullVertices(R);
        for (std::uint32_t i = 0; i < n; ++i) {
            // The children start evenly spread and all turn by 0.07 rad per sample. With count =
            // 3, child 1 starts at 120 degrees.
            const double th = 2 * M_PI * c / count + 0.07 * i;
            const double* P = s.positions() + 3 * i;
            const double* N = s.normals() + 3 * i;
            const double* B = s.binormals() + 3 * i;
            for (int k = 0; k < 3; ++k) {
                ch.positions()[3 * i + k] = P[k] + rho * (std::cos(th) * N[k] + std::sin(th) * B[k]);
                // The child's normal points straight away from the strand, so the first hull
                // coordinate is radial and the second runs along the turn.
                ch.normals()[3 * i + k] = std::cos(th) * N[k] + std::sin(th) * B[k];
                ch.binormals()[3 * i + k] = -std::sin(th) * N[k] + std::cos(th) * B[k];
                ch.tangents()[3 * i + k] = s.tangents()[3 * i + k];
            }
            // The local hull is stored as R (x, y) pairs per sample, so sample i starts at 2 * R *
            // i.
            double* hull = ch.localHull(false) + 2 * R * i;
            // The size stays within 0.25 to 0.35 and its phase is shifted by c, so the children
            // swell at different samples and the maximum over a window differs from the value at
            // its centre.
            const double size = 0.3 + 0.05 * std::sin(0.3 * i + c);
            for (std::uint32_t q = 0; q < R; ++q) {
                hull[2 * q] = size * std::cos(2 * M_PI * q / R);
                hull[2 * q + 1] = 0.6 * size * std::sin(2 * M_PI * q / R);
            }
        }
    }
    return out;
}

// The pointers refer to the elements of v, so v must outlive the result and must not be resized
// while it is in use.
std::vector<const Strand*> pointers(const std::vector<Strand>& v) {
    std::vector<const Strand*> p;
    for (const auto& s : v) p.push_back(&s);
    return p;
}

std::vector<double> hull(std::size_t ring, std::size_t segments, const Strand& s,
                         const std::vector<Strand>& ch) {
    // There is one ring more than there are segments, each of `ring` vertices with three
    // coordinates. The -1 fill keeps an entry that was never written from passing as a zero
    // coordinate.
    std::vector<double> out(3 * ring * (segments + 1), -1.0);
    const auto p = pointers(ch);
    // The flat buffer is viewed as xyz triples, so vertex k of ring r starts at out[3 * (ring * r
    // + k)], the index used throughout the tests.
    GenerateBoundingHullVertices(reinterpret_cast<double(*)[3]>(out.data()), ring, segments, s, p.data(),
                                 p.size());
    return out;
}

// For each direction phi the script takes the farthest reach of the child hulls in the (N, B)
// plane, never below 0, in single precision. It widens that by a maximum over m samples either
// side, then makes vertex k the crossing of support lines k and k-1. The vertices are smoothed
// with binomial weights over samples i-m-1 to i+m-1, clamped to the strand. Averaging is done in
// frame coordinates, and only then is the vertex placed with the frame at the station, so a
// bending strand does not shrink its rings. Stations between samples blend the two neighbouring
// results linearly.
const char* kReference = R"PY(
import sys, math
import numpy as np
from scipy.special import comb
d = sys.stdin.read().split()
it = iter(d)
ring, segs, n, nc, R = (int(next(it)) for _ in range(5))
def arr(k): return np.array([float(next(it)) for _ in range(k)])
P, N, B = arr(3*n).reshape(n,3), arr(3*n).reshape(n,3), arr(3*n).reshape(n,3)
ext = np.zeros((ring, n), dtype=np.float32)
phi = 2*math.pi*np.arange(ring)/ring
for c in range(nc):
    C, CN, CB = arr(3*n).reshape(n,3), arr(3*n).reshape(n,3), arr(3*n).reshape(n,3)
    H = arr(2*R*n).reshape(n,R,2)
    for i in range(n):
        co = lambda v: np.array([v@N[i]/(N[i]@N[i]), v@B[i]/(B[i]@B[i])])
        off, cn, cb = co(C[i]-P[i]), co(CN[i]), co(CB[i])
        for q in range(R):
            x, y = off + H[i,q,0]*cn + H[i,q,1]*cb
            proj = y*np.cos(phi) - x*np.sin(phi)
            ext[:,i] = np.maximum(ext[:,i], proj.astype(np.float32))
m = max(1, math.ceil(1.333*(n-1)/segs))
dil = np.zeros_like(ext)
for i in range(n):
    lo, hi = max(0, i-m), i+m
    w = [ext[:, j] if j < n else np.zeros(ring, np.float32) for j in range(lo, hi+1)]
    dil[:, i] = np.max(np.array(w), axis=0)
g = np.array([comb(2*m, j, exact=True) for j in range(2*m+1)], dtype=float) / 4.0**m
th = 2*math.pi/ring
poly = np.zeros((ring, n, 2))
for k in range(ring):
    ek, ep = dil[k].astype(float), dil[(k-1) % ring].astype(float)
    t = (ek*math.cos(th) - ep)/math.sin(th)
    poly[k,:,0] = ek*(-math.sin(phi[k])) - t*math.cos(phi[k])
    poly[k,:,1] = ek*math.cos(phi[k]) - t*math.sin(phi[k])
for r in range(segs+1):
    i0 = (r*(n-1))//segs; f = ((r*(n-1)) % segs)/segs; i1 = min(i0+1, n-1)
    for k in range(ring):
        def sm(i):
            idx = np.clip(np.arange(2*m+1) + i - m - 1, 0, n-1)
            return g @ poly[k, idx]
        a, b = sm(i0), sm(i1)
        p0 = P[i0] + a[0]*N[i0] + a[1]*B[i0]; p1 = P[i1] + b[0]*N[i1] + b[1]*B[i1]
        print(' '.join(repr(v) for v in p0 + (p1-p0)*f))
)PY";

}  // namespace

TEST(BoundingHull, MatchesADirectNumpyEvaluation) {
    const Strand s = arcStrand(37);
    const auto children = turningChildren(s, 3, 0.5, 6);
    // With 36 sample intervals, 5 segments put stations between samples (r = 1 is 7.2), 12 land on
    // every third sample, and 40 exceed the number of intervals. The half-windows m are 10, 4 and
    // 2.
    for (std::size_t segs : {5u, 12u, 40u}) {
        const std::size_t ring = 9;
        const auto out = hull(ring, segs, s, children);
        std::ostringstream in;
        // Seventeen significant digits let a double survive the trip through text unchanged, which
        // the 1e-12 tolerance relies on.
        in.precision(17);
        in << ring << ' ' << segs << ' ' << s.numSamples << ' ' << children.size() << ' ' << 6 << '\n';
        // The script reads a bare stream of numbers, so the order here must match its arr calls:
        // strand positions, normals and binormals, then for each child the same three blocks
        // followed by its hull.
        for (const double* block : {s.positions(), s.normals(), s.binormals()})
            for (std::size_t i = 0; i < 3 * s.numSamples; ++i) in << block[i] << ' ';
        for (const auto& c : children) {
            for (std::size_t i = 0; i < 3 * c.numSamples; ++i) in << c.positions()[i] << ' ';
            for (std::size_t i = 0; i < 3 * c.numSamples; ++i) in << c.normals()[i] << ' ';
            for (std::size_t i = 0; i < 3 * c.numSamples; ++i) in << c.binormals()[i] << ' ';
            for (std::size_t i = 0; i < 2 * 6 * c.numSamples; ++i) in << c.localHull(false)[i] << ' ';
        }
        const auto ref = mavotest::pythonRows(kReference, {}, in.str());
        // The row count is asserted first because the loop below uses it to index into out.
        ASSERT_EQ(ref.size(), ring * (segs + 1));
        for (std::size_t p = 0; p < ref.size(); ++p)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[3 * p + k], ref[p][k], 1e-12) << segs << " " << p;
    }
}

TEST(BoundingHull, FourPointHullGivesUnitSquaresAndOneSegmentTwoRings) {
    const Strand s = arcStrand(21);
    std::vector<Strand> child(1);
    // The child lies exactly on the strand with the same frames, so its hull coordinates are also
    // strand section coordinates.
    child[0].copyFrom(s);
    child[0].setHullTypes(1);
    child[0].setNumHullVertices(4);
    for (std::uint32_t i = 0; i < 21; ++i) {
        // This diamond reaches exactly 1 along both axes at each sample, so neither the window
        // maximum nor the smoothing changes the extents. For k = 0 the lines y = 1 and x = 1 cross
        // at (1, 1), and the other corners follow by quarter turns.
        const double pts[8] = {1, 0, 0, 1, -1, 0, 0, -1};
        std::copy(pts, pts + 8, child[0].localHull(false) + 8 * i);
    }
    const auto out = hull(4, 5, s, child);
    for (std::size_t r = 0; r <= 5; ++r) {
        const std::size_t i = r * 4;  // stations on samples 0, 4, ..., 20
        const double* P = s.positions() + 3 * i;
        for (std::size_t k = 0; k < 4; ++k) {
            const double* v = &out[3 * (4 * r + k)];
            const double d[3] = {v[0] - P[0], v[1] - P[1], v[2] - P[2]};
            const double x =
                d[0] * s.normals()[3 * i] + d[1] * s.normals()[3 * i + 1] + d[2] * s.normals()[3 * i + 2];
            const double y = d[0] * s.binormals()[3 * i] + d[1] * s.binormals()[3 * i + 1] +
                             d[2] * s.binormals()[3 * i + 2];
            EXPECT_NEAR(std::fabs(x), 1.0, 1e-12) << r << " " << k;
            EXPECT_NEAR(std::fabs(y), 1.0, 1e-12) << r << " " << k;
        }
    }
    // One segment: the rings at the first and the last sample.
    const auto two = hull(4, 1, s, child);
    // The four corners are symmetric about the strand, so their mean must be the centre line point
    // at sample 0 or 20.
    for (std::size_t r = 0; r < 2; ++r) {
        double c[3] = {0, 0, 0};
        for (std::size_t k = 0; k < 4; ++k)
            for (int q = 0; q < 3; ++q) c[q] += two[3 * (4 * r + k) + q] / 4;
        const double* P = s.positions() + 3 * (r ? 20 : 0);
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(c[q], P[q], 1e-12);
    }
}

TEST(BoundingHull, RingsEncloseTheChildHullsAtTheirStations) {
    const Strand s = arcStrand(61);
    const auto children = turningChildren(s, 4, 0.6, 10);
    const std::size_t ring = 24, segs = 60;
    const auto out = hull(ring, segs, s, children);
    double worst = 0;
    for (std::size_t r = 0; r <= segs; ++r) {
        const std::size_t i = r;  // one ring per sample
        const double* P = s.positions() + 3 * i;
        const double* N = s.normals() + 3 * i;
        const double* B = s.binormals() + 3 * i;
        // The ring is brought into the strand's (N, B) coordinates, so that enclosure becomes a
        // planar test.
        std::vector<std::array<double, 2>> poly(ring);
        for (std::size_t k = 0; k < ring; ++k) {
            const double* v = &out[3 * (ring * r + k)];
            const double d[3] = {v[0] - P[0], v[1] - P[1], v[2] - P[2]};
            poly[k] = {d[0] * N[0] + d[1] * N[1] + d[2] * N[2], d[0] * B[0] + d[1] * B[1] + d[2] * B[2]};
        }
        for (const auto& c : children)
            for (std::uint32_t q = 0; q < c.numHullVertices; ++q) {
                // The 10 is the children's hull vertex count passed to turningChildren above, and
                // the two must change together.
                const double u = c.localHull(false)[2 * (10 * i + q)],
                             v = c.localHull(false)[2 * (10 * i + q) + 1];
                double p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = c.positions()[3 * i + k] + u * c.normals()[3 * i + k] +
                           v * c.binormals()[3 * i + k] - P[k];
                const double x = p[0] * N[0] + p[1] * N[1] + p[2] * N[2],
                             y = p[0] * B[0] + p[1] * B[1] + p[2] * B[2];
                // Outside the counterclockwise polygon by the largest signed distance past an edge.
                double outside = -1e300;
                for (std::size_t k = 0; k < ring; ++k) {
                    const auto& a = poly[k];
                    const auto& b = poly[(k + 1) % ring];
                    const double ex = b[0] - a[0], ey = b[1] - a[1], l = std::hypot(ex, ey);
                    // For a counterclockwise edge (ex, ey) the outward normal is (ey, -ex) / l.
                    // With the edge from (1, -1) to (1, 1), the point (1.5, 0) gives 0.5 * 2 / 2 =
                    // 0.5 outside. A point inside is negative for every edge, so the maximum is
                    // positive only when some edge is crossed.
                    outside = std::max(outside, ((x - a[0]) * ey - (y - a[1]) * ex) / l);
                }
                worst = std::max(worst, outside);
            }
    }
    // The smoothing reaches one sample past the dilation window, where the hulls have changed by
    // at most their per-sample motion (about 0.05 of the section here).
    EXPECT_LT(worst, 0.01);
}

TEST(BoundingHull, ThreadCountsAndDegenerateCalls) {
    const Strand s = arcStrand(50);
    const auto children = turningChildren(s, 5, 0.4, 7);
    std::vector<double> a, b;
    {
        mavotest::OmpThreads t(1);
        a = hull(16, 20, s, children);
    }
    {
        mavotest::OmpThreads t(16);
        b = hull(16, 20, s, children);
    }
    // The comparison is exact, with no tolerance: the result must not depend on how the work is
    // divided among threads.
    EXPECT_EQ(a, b);
    // No children: every ring collapses onto the centre line.
    const auto none = hull(6, 7, s, {});
    for (std::size_t r = 0; r <= 7; ++r) {
        // The 49 is the number of sample intervals. It divides evenly by 7 segments, so stations
        // fall on samples 0, 7, ..., 49 and f is 0; the last one needs the clamp on i0 + 1.
        const std::size_t num = r * 49, i0 = num / 7;
        for (std::size_t k = 0; k < 6; ++k)
            for (int q = 0; q < 3; ++q) {
                const double f = double(num % 7) / 7, p0 = s.positions()[3 * i0 + q];
                const double p1 = s.positions()[3 * std::min<std::size_t>(i0 + 1, 49) + q];
                EXPECT_NEAR(none[3 * (6 * r + k) + q], p0 + (p1 - p0) * f, 1e-12);
            }
    }
    // Two directions, no segments: finite rings, the single ring at the first sample.
    for (auto [ring, segs] : {std::pair<std::size_t, std::size_t>{2, 5}, {1, 3}, {8, 0}}) {
        // With one or two directions the sine of the angle between neighbouring directions is
        // practically 0, so crossing their support lines would divide by almost nothing. With zero
        // segments there is no spacing to divide by, and the buffer holds one ring.
        const auto out = hull(ring, segs, s, children);
        for (double v : out) EXPECT_TRUE(std::isfinite(v)) << ring << " " << segs;
    }
    const Strand empty;
    // The buffer has room for the 3 rings of 4 vertices that the call asks for. The 7.0 fill shows
    // that an empty strand leaves the output alone, even with a null child list.
    std::vector<double> untouched(3 * 4 * 3, 7.0);
    GenerateBoundingHullVertices(reinterpret_cast<double(*)[3]>(untouched.data()), 4, 2, empty, nullptr, 0);
    for (double v : untouched) EXPECT_EQ(v, 7.0);
}

// The weights against exact rationals (Python's fractions, rounded once to a double): past m = 537
// 4^-m is 0 in doubles, so weights grown from it would all be 0 and the rings fall onto the strand.
TEST(BoundingHull, SmoothingWeightsMatchExactBinomialsForLargeWindows) {
    // Each row holds m and then C(2m, j) / 4^m for j = 0 to m; m = 1 gives 1, 0.25, 0.5. The
    // integer division is exact because c * (2m - j) equals C(2m, j + 1) * (j + 1). The sizes
    // straddle two limits of doubles: 4^-511 is the smallest normal one and 4^-537 the smallest
    // subnormal.
    const auto exact = mavotest::pythonRows(R"PY(
import sys
from fractions import Fraction
for m in (int(a) for a in sys.argv[1:]):
    den, c, row = 4 ** m, 1, []
    for j in range(m + 1):
        row.append(repr(float(Fraction(c, den))))
        c = c * (2 * m - j) // (j + 1)
    print(m, *row)
)PY",
                                            {"1", "7", "511", "512", "537", "538", "600", "5000"});
    ASSERT_EQ(exact.size(), 8u);
    for (const auto& row : exact) {
        const std::size_t m = static_cast<std::size_t>(row[0]);
        ASSERT_EQ(row.size(), m + 2);
        std::vector<double> g;
        BinomialSmoothingWeights(g, m);
        ASSERT_EQ(g.size(), 2 * m + 1) << m;
        double sum = 0;
        for (std::size_t j = 0; j <= 2 * m; ++j) {
            ASSERT_TRUE(std::isfinite(g[j])) << m << " " << j;
            // Exact symmetry is required here, which is why the comparison further down needs only
            // the first half of the weights.
            EXPECT_EQ(g[j], g[2 * m - j]) << m << " " << j;
            sum += g[j];
        }
        // Weights summing to 1 leave a constant extent unchanged, so smoothing does not scale a
        // ring.
        EXPECT_NEAR(sum, 1.0, 1e-14) << m;
        for (std::size_t j = 0; j <= m; ++j) {
            const double want = row[j + 1];
            // Relative to the weight where it is a normal double, else no more than the range's edge.
            EXPECT_NEAR(g[j], want, std::max(1e-12 * want, 1e-300)) << m << " " << j;
        }
        // The centre weight is the largest, roughly 1 / sqrt(pi * m), or about 0.008 at m = 5000,
        // so a zero here means the whole row has underflowed.
        EXPECT_GT(g[m], 0.0) << m;
    }
}

TEST(BoundingHull, RingsOfALongStrandWithFewSegmentsKeepTheirSize) {
    // 5,000 samples and 12 segments smooth over m = 556 samples on either side.
    const Strand s = arcStrand(5000);
    const auto children = turningChildren(s, 3, 0.5, 6);
    const std::size_t ring = 8, segs = 12;
    const auto out = hull(ring, segs, s, children);
    for (std::size_t r = 0; r <= segs; ++r) {
        // This is the sample at or just before the station: r = 1 sits at 416.58 and gives 416.
        // The distance below is therefore taken from a centre line point less than one sample step
        // away from the true station.
        const std::size_t i = std::min<std::size_t>(r * (s.numSamples - 1) / segs, s.numSamples - 1);
        for (std::size_t k = 0; k < ring; ++k) {
            const double* p = &out[3 * (r * ring + k)];
            double d2 = 0;
            for (int a = 0; a < 3; ++a) d2 += (p[a] - s.positions()[3 * i + a]) * (p[a] - s.positions()[3 * i + a]);
            // The children's hulls reach past radius 0.5 + 0.25 about the strand.
            EXPECT_GT(std::sqrt(d2), 0.5) << "ring " << r << " vertex " << k;
        }
    }
}
