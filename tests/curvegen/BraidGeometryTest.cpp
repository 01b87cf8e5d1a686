// Curve frames and braid strand geometry against closed forms and scipy's quadrature and B-splines.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "Ybraid.h"
#include "Ycurve.h"
#include "mavotest/Process.h"

namespace {

// A clamped cubic in Maya's knot form through the given CVs.
Ynunbsc cubic(const std::vector<Yvec3<double>>& cvs) {
    const int n = int(cvs.size()), spans = n - 3;
    std::vector<double> knots = {0, 0};
    for (int i = 0; i <= spans; ++i)
        knots.push_back(i);
    knots.push_back(spans);
    knots.push_back(spans);
    return Ynunbsc(cvs.data(), knots.data(), n, 3);
}

Ynunbsc straightX(double length, int cvs = 4) {
    std::vector<Yvec3<double>> p;
    for (int i = 0; i < cvs; ++i)
        p.emplace_back(length * i / (cvs - 1), 0.0, 0.0);
    return cubic(p);
}

void defaultBraid(Ybraid& b, const Ynunbsc& curve, float length) {
    b.setInputCurve(curve);
    b.setBraidParams(length, 1.0f, false, 0.0f);
    b.setStrandParams(3, 1.0f, 30.0f, 1.0f, 1.0f, 0.0f, false);
    b.setUpVector(0, 1, 0);
    b.setUpSqueeze({{0.0f, {1.0f, YsplineAttr::Linear}}});
}

void expectNear(const Yvec3<double>& a, const Yvec3<double>& b, double tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace

TEST(CurveFrames, StraightCurveCarriesTheAxes) {
    Ycurve c;
    c.curve = straightX(5.0);
    c.computeSpacedParams(10, 5.0f);
    c.computeReferenceFrames();
    ASSERT_EQ(11u, c.sampleCount());
    for (unsigned i = 0; i < 11; ++i) {
        Yvec3<double> P, T, N, B;
        c.getPosAndFrame(i, P, T, N, B);
        expectNear(Yvec3<double>(0.5 * i, 0, 0), P, 1e-5, "position");
        expectNear(Yvec3<double>(1, 0, 0), T, 1e-12, "tangent");
        expectNear(Yvec3<double>(0, 1, 0), N, 1e-12, "normal");
        expectNear(Yvec3<double>(0, 0, 1), B, 1e-12, "binormal");
    }
    // Past the end: the last sample.
    Yvec3<double> P, T, N, B;
    c.getPosAndFrame(99u, P, T, N, B);
    EXPECT_NEAR(5.0, P.x, 1e-5);
    // A tangent along the up vector: zero frames, and zero they stay.
    Ycurve v;
    v.curve = cubic({{0, 0, 0}, {0, 1, 0}, {0.2, 2, 0}, {0.5, 3, 0}});
    v.computeSpacedParams(6);
    v.computeReferenceFrames();
    for (unsigned i = 0; i < v.sampleCount(); ++i) {
        v.getPosAndFrame(i, P, T, N, B);
        EXPECT_EQ(0.0, N.length());
        EXPECT_EQ(0.0, B.length());
    }
}

TEST(CurveFrames, SamplesAreEvenlySpacedInArcLength) {
    // A smooth arc: chords of 32 per span then follow its length closely.
    const std::vector<Yvec3<double>> cvs = {{0, 0, 0}, {2, 1, 0}, {4, 1.5, 0.5}, {6, 1, 1}, {8, 0, 1}, {10, -1, 0}};
    Ycurve c;
    c.curve = cubic(cvs);
    const int m = 20;
    c.computeSpacedParams(m);
    c.computeReferenceFrames();
    std::ostringstream in;
    in.precision(17);
    for (const auto& p : cvs)
        in << p.x << ' ' << p.y << ' ' << p.z << ' ';
    in << '\n';
    for (float u : c.spacedParams())
        in << u << ' ';
    in << '\n';
    const char* script = R"PY(
import sys
import numpy as np
from scipy.interpolate import BSpline
from scipy.integrate import quad
lines = sys.stdin.read().split('\n')
cvs = np.array([float(v) for v in lines[0].split()]).reshape(-1, 3)
us = [float(v) for v in lines[1].split()]
spans = len(cvs) - 3
t = np.array([0.0] * 4 + list(range(1, spans)) + [spans] * 4, dtype=float)
d = BSpline(t, cvs, 3).derivative()
speed = lambda u: np.linalg.norm(d(u))
# The arc length at each sample, and where 32 chords per span put the same chord length.
uc = np.concatenate([np.linspace(k, k + 1, 33)[:-1] for k in range(spans)] + [[float(spans)]])
chord = np.concatenate([[0.0], np.cumsum(np.linalg.norm(np.diff(BSpline(t, cvs, 3)(uc), axis=0), axis=1))])
m = len(us) - 1
for i, u in enumerate(us):
    print(quad(speed, 0.0, u, limit=200, epsabs=1e-12)[0], np.interp(chord[-1] * i / m, chord, uc))
)PY";
    const auto rows = mavotest::pythonRows(script, {}, in.str());
    ASSERT_EQ(std::size_t(m + 1), rows.size());
    // Chords follow the arc to about a thousandth of the spacing; the parameters are exactly where
    // the chords put them (to the single precision they are kept in).
    const double total = rows.back()[0];
    for (int i = 0; i <= m; ++i) {
        ASSERT_EQ(2u, rows[std::size_t(i)].size());
        EXPECT_NEAR(total * i / m, rows[std::size_t(i)][0], 2e-3 * total / m) << "sample " << i;
        EXPECT_NEAR(rows[std::size_t(i)][1], c.spacedParams()[std::size_t(i)], 2e-6) << "sample " << i;
    }
    // Frames stay orthonormal.
    for (unsigned i = 0; i < c.sampleCount(); ++i) {
        Yvec3<double> P, T, N, B;
        c.getPosAndFrame(i, P, T, N, B);
        EXPECT_NEAR(1.0, T.length(), 1e-12);
        EXPECT_NEAR(1.0, N.length(), 1e-12);
        EXPECT_NEAR(0.0, y_dot(T, N), 1e-12);
        expectNear(y_cross(T, N), B, 1e-12, "binormal");
    }
}

TEST(BraidPaths, DefaultNodeNumbers) {
    Ybraid b;
    defaultBraid(b, straightX(10.0), 10.0f);
    ASSERT_TRUE(b.compute()) << b.error();
    EXPECT_NEAR(0.57735, b.derived.k, 1e-6);
    EXPECT_NEAR(0.316987, b.derived.radiusScale, 1e-6);
    EXPECT_NEAR(0.183013, b.derived.centreRadius, 1e-6);
    EXPECT_NEAR(0.274519, b.strandScale, 1e-6);
    // r = 10 / (1 × tan 60°) = 5.7735 revolutions, m = 100 spans, N = 101 samples.
    EXPECT_NEAR(5.7735, b.derived.revolutions, 1e-4);
    EXPECT_EQ(100, b.derived.spans);
    EXPECT_EQ(101, b.sampleCount);
    ASSERT_EQ(303u, b.strandPoints.size());
    std::vector<float> widths;
    EXPECT_EQ(3, b.getStrandWidths(widths));
    ASSERT_EQ(303u, widths.size());
    for (float w : widths)
        EXPECT_FLOAT_EQ(b.strandScale, w);
    // The strand centres turn on the circle of radius R = 0.183013 scaled by sin θ across the
    // braid: strand 0 at sample 0 sits on the curve (phase 0), strand 1 a third of a turn on.
    const double R = 0.183013, st = std::sin(60 * 3.14159265358979323846 / 180);
    EXPECT_NEAR(0.0, b.strandPoints[0].z, 1e-6);
    EXPECT_NEAR(-st * R * std::sin(2 * 3.14159265358979323846 / 3), b.strandPoints[101].z, 1e-5);
    EXPECT_NEAR(st * 0.66 * R * std::sin(4 * 3.14159265358979323846 / 3), b.strandPoints[101].y, 1e-5);
    // Flip mirrors every point through the curve.
    Ybraid f;
    defaultBraid(f, straightX(10.0), 10.0f);
    f.setStrandParams(3, 1.0f, 30.0f, 1.0f, 1.0f, 0.0f, true);
    ASSERT_TRUE(f.compute());
    for (std::size_t i = 0; i < b.strandPoints.size(); ++i) {
        EXPECT_NEAR(-b.strandPoints[i].y, f.strandPoints[i].y, 1e-6);
        EXPECT_NEAR(-b.strandPoints[i].z, f.strandPoints[i].z, 1e-6);
    }
    // Bounding box: the curve's CVs grown by half the braid size.
    b.computeBoundingBoxes();
    Yvec3<double> mn, mx;
    b.getMinMaxPos(mn, mx);
    expectNear(Yvec3<double>(-0.5, -0.5, -0.5), mn, 1e-12, "min");
    expectNear(Yvec3<double>(10.5, 0.5, 0.5), mx, 1e-12, "max");
}

TEST(BraidPaths, ZeroLengthBraidAndStretch) {
    Ybraid b;
    defaultBraid(b, straightX(10.0), 0.0f);
    ASSERT_TRUE(b.compute()) << b.error();
    EXPECT_EQ(9, b.sampleCount);
    Ybraid s;
    defaultBraid(s, straightX(10.0), 10.0f);
    s.setBraidParams(10.0f, 1.0f, true, 2.0f);
    ASSERT_TRUE(s.compute()) << s.error();
    EXPECT_EQ(41, s.sampleCount);
    for (const auto& p : s.strandPoints)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(BraidPaths, ParametersWithoutABraidAreRefused) {
    struct Case {
        float length, size, angle;
        bool stretch;
        float revs;
        const char* says;
    } cases[] = {
        {-1.0f, 1.0f, 30.0f, false, 0.0f, "braid length"},
        {10.0f, 1.0f, 30.0f, true, -2.0f, "stretch revolutions"},
        {10.0f, 0.0f, 30.0f, false, 0.0f, "braid size"},
        {10.0f, 1.0f, 90.0f, false, 0.0f, "strand angle"},
        {10.0f, 1.0f, 120.0f, false, 0.0f, "strand angle"},
        {10.0f, 1.0f, NAN, false, 0.0f, "strand angle"},
        {10.0f, 0.0001f, 89.9f, false, 0.0f, "samples per strand"},
    };
    for (const Case& c : cases) {
        Ybraid b;
    defaultBraid(b, straightX(10.0), 10.0f);
        ASSERT_TRUE(b.compute());
        const std::size_t before = b.strandPoints.size();
        b.setBraidParams(c.length, c.size, c.stretch, c.revs);
        b.setStrandParams(3, 1.0f, c.angle, 1.0f, 1.0f, 0.0f, false);
        EXPECT_FALSE(b.compute()) << c.says;
        EXPECT_NE(std::string::npos, b.error().find(c.says)) << b.error();
        EXPECT_EQ(before, b.strandPoints.size());
    }
    // A curve of no length.
    Ybraid z;
    defaultBraid(z, cubic({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), 0.0f);
    EXPECT_FALSE(z.compute());
    EXPECT_NE(std::string::npos, z.error().find("no length"));
}

TEST(BraidSurfaces, ProfileIsTheRoundedSquare) {
    Ynunbsc p;
    Ybraid::profileCurve(p, 1.0f);
    ASSERT_EQ(7, p.ncv());
    // The middle of the side between CVs 1 and 2 of the uniform periodic cubic: -11/12.
    Yvec3<double> q;
    p.calcpoint(q, -3.5);
    EXPECT_NEAR(-11.0 / 12.0, q.x, 1e-12);
    EXPECT_NEAR(0.0, q.y, 1e-12);
    Ybraid::profileCurve(p, 0.0f);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(0.0, p.CV(i).y);
}

TEST(BraidSurfaces, StrandSurfacesFollowTheirPaths) {
    Ybraid b;
    defaultBraid(b, straightX(10.0), 10.0f);
    ASSERT_TRUE(b.compute());
    for (int s = 0; s < 3; ++s) {
        const Ynunbss& surf = b.strandSurfaces[std::size_t(s)];
        ASSERT_TRUE(surf.valid());
        // u around the cross-section (periodic cubic, 4 spans), v along the strand.
        EXPECT_EQ(7, surf.nu());
        EXPECT_EQ(b.sampleCount + 2, surf.nv());
        EXPECT_EQ(3, surf.uknotseq.degree);
        EXPECT_EQ(3, surf.vknotseq.degree);
    }
}

TEST(BraidSurfaces, SurfacePointsEqualScipysTensorBSpline) {
    Ybraid b;
    defaultBraid(b, cubic({{0, 0, 0}, {2, 1, 0}, {4, -1, 1}, {6, 0, 2}}), 5.0f);
    ASSERT_TRUE(b.compute()) << b.error();
    const Ynunbss& s = b.strandSurfaces[1];
    ASSERT_TRUE(s.valid());
    std::ostringstream in;
    in.precision(17);
    in << s.nu() << ' ' << s.nv() << '\n';
    for (int i = 0; i < s.uknotseq.numknots(); ++i)
        in << s.uknotseq.knots[i] << ' ';
    in << '\n';
    for (int i = 0; i < s.vknotseq.numknots(); ++i)
        in << s.vknotseq.knots[i] << ' ';
    in << '\n';
    for (int i = 0; i < s.nu(); ++i)
        for (int j = 0; j < s.nv(); ++j)
            in << s.CV(i, j).x << ' ' << s.CV(i, j).y << ' ' << s.CV(i, j).z << ' ';
    in << '\n';
    std::vector<std::pair<double, double>> uv;
    const double u0 = s.uknotseq.start(), u1 = s.uknotseq.end(), v0 = s.vknotseq.start(), v1 = s.vknotseq.end();
    for (int a = 0; a <= 6; ++a)
        for (int c = 0; c <= 6; ++c)
            uv.emplace_back(u0 + (u1 - u0) * a / 6, v0 + (v1 - v0) * c / 6);
    for (const auto& p : uv)
        in << p.first << ' ' << p.second << ' ';
    in << '\n';
    const char* script = R"PY(
import sys
import numpy as np
from scipy.interpolate import BSpline
L = sys.stdin.read().split('\n')
nu, nv = (int(v) for v in L[0].split())
ku = [float(v) for v in L[1].split()]; kv = [float(v) for v in L[2].split()]
cv = np.array([float(v) for v in L[3].split()]).reshape(nu, nv, 3)
uv = np.array([float(v) for v in L[4].split()]).reshape(-1, 2)
tu = np.array([ku[0]] + ku + [ku[-1]]); tv = np.array([kv[0]] + kv + [kv[-1]])
for u, v in uv:
    rows = np.array([BSpline(tv, cv[i], 3)(v) for i in range(nu)])
    p = BSpline(tu, rows, 3)(u)
    print(p[0], p[1], p[2])
)PY";
    const auto rows = mavotest::pythonRows(script, {}, in.str());
    ASSERT_EQ(uv.size(), rows.size());
    for (std::size_t k = 0; k < uv.size(); ++k) {
        Yvec3<double> p;
        s.calcpoint(p, uv[k].first, uv[k].second);
        expectNear(Yvec3<double>(rows[k][0], rows[k][1], rows[k][2]), p, 1e-10, "uv " + std::to_string(k));
    }
}
