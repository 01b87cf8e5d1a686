// The hanging coil's centreline against scipy's trust-constr on the same objective and constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "RodFixtures.h"
#include "YDiscreteCoils.h"
#include "mavotest/Process.h"

using namespace YDiscreteCoils;
using rodtest::DebugCapture;

namespace {

constexpr double kPi = 3.14159265358979323846;

CoilProperties hangingCoil() {
    CoilProperties p;
    p.NaturalRadius = 0.3;
    p.NaturalPitch = 0.3;
    p.LinearMassDensity = 1.0;
    p.BendingStiffness = 1.0;
    p.TwistingStiffness = 1.0;
    return p;
}

double turnLength(const CoilProperties& p) {
    return std::sqrt(4.0 * kPi * kPi * p.NaturalRadius * p.NaturalRadius + p.NaturalPitch * p.NaturalPitch);
}

// A centreline leaving the root sideways and wandering down, every segment of length 1.
std::vector<Yvec3<double>> wanderingLine(int m) {
    std::vector<Yvec3<double>> pts(1, Yvec3<double>(0, 0, 0));
    for (int j = 0; j < m; ++j) {
        Yvec3<double> d(1.0, -0.35 * j, 0.15 * ((j % 2) ? -1 : 1) * (j > 0));
        d = d / d.length();
        pts.push_back(pts.back() + d);
    }
    return pts;
}

// The objective and the raw constraints in numpy, written from the model's formulas (the helix
// curvature about a bend in closed form); read from stdin: the properties, the turns, the
// start's segments and the solver's segments. Prints f and max |c| at the solver's result, then
// at scipy's trust-constr result from the same start.
const char* kScript = R"PY(
import math
import sys
import numpy as np
from scipy.optimize import minimize, NonlinearConstraint
vals = [float(x) for x in sys.stdin.read().split()]
R0, P0, lmd, Kb, Kt, m = vals[:6]
m = int(m)
n = np.array(vals[6:6 + m])
start = np.array(vals[6 + m:6 + 4 * m]).reshape(m, 3)
mine = np.array(vals[6 + 4 * m:6 + 7 * m]).reshape(m, 3)
a = np.abs(n)
L0 = np.sqrt(4 * np.pi**2 * R0**2 + P0**2)
k0 = 4 * np.pi**2 * abs(R0) / L0**2
t0 = 2 * np.pi * abs(P0) / L0**2
gam = 0.001 * lmd * 980.665 * L0
W = np.array([gam * (0.5 * a[j] + a[j + 1:].sum()) for j in range(m)])
def radius(P):
    if P < 0.95 * L0:
        return math.sqrt(L0**2 - P**2) / (2 * math.pi)
    return (3.202563076101742 * L0 - 3.0424349222966547 * P) / (2 * math.pi)
def kh(phi, R, c, kb):
    # r' and r'' in the arc's frame (T, N, B).
    cp, sp = math.cos(phi), math.sin(phi)
    d1 = (c * (1 + kb * R * cp), -R * sp, R * cp)
    d2 = (-2 * c * kb * R * sp, -(c * c * kb * (1 + kb * R * cp) + R * cp), -R * sp)
    x = (d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0])
    return math.sqrt(x[0]**2 + x[1]**2 + x[2]**2) / math.sqrt(d1[0]**2 + d1[1]**2 + d1[2]**2)**3
def seg_energy(l, aj, kb, alpha):
    P = l / aj
    R = radius(P)
    ks = 4 * math.pi**2 * R / L0**2
    ts = 2 * math.pi * P / L0**2
    bend = sum((kh(f * math.pi / 8, R, P / (2 * math.pi), kb) - ks)**2 for f in (1, 3, 5, 7))
    return 0.5 * aj * L0 * alpha * (Kb * (0.25 * bend + (ks - k0)**2) + Kt * (ts - t0)**2)
def objective(E):
    f = float(np.dot(W, E[:, 1]))
    for p in range(1, m):
        e1, e2 = E[p - 1], E[p]
        l1, l2 = np.linalg.norm(e1), np.linalg.norm(e2)
        kb = 4 * np.linalg.norm(np.cross(e1, e2)) / ((e1 @ e2 + l1 * l2) * (l1 + l2))
        f += seg_energy(l1, a[p - 1], kb, 1.0 if p == 1 else 0.5)
        f += seg_energy(l2, a[p], kb, 1.0 if p == m - 1 else 0.5)
    return f
def straight(P, aj):
    return 0.5 * aj * L0 * (Kt * (2 * np.pi * P / L0**2 - t0)**2 + Kb * (4 * np.pi**2 * radius(P) / L0**2 - k0)**2)
def constraints(E):
    d = 0.0001 * L0
    F, G = np.zeros(m), np.zeros(m)
    for j in range(m):
        l = np.linalg.norm(E[j])
        P = l / a[j]
        F[j] = (straight(P + d, a[j]) - straight(P - d, a[j])) * 0.5 / (d * a[j])
        G[j] = 0.5 * gam * a[j] * E[j, 1] / l
    c = F + G
    c[:-1] += G[1:] - F[1:]
    return c
root = start[0] / np.linalg.norm(start[0])
def unpack(x):
    return np.vstack([x[0] * root, x[1:].reshape(m - 1, 3)]) if m > 1 else (x[0] * root).reshape(1, 3)
x0 = np.concatenate([[np.linalg.norm(start[0])], start[1:].ravel()])
res = minimize(lambda x: objective(unpack(x)), x0, method='trust-constr',
               constraints=[NonlinearConstraint(lambda x: constraints(unpack(x)), 0, 0)],
               options={'xtol': 1e-12, 'gtol': 1e-10, 'maxiter': 5000})
theirs = unpack(res.x)
print(objective(mine), np.abs(constraints(mine)).max(), objective(theirs), np.abs(constraints(theirs)).max(),
      gam)
)PY";

struct Settled {
    std::vector<Yvec3<double>> start, points;
    std::vector<double> turns;
    CoilStateVars state;
};

Settled settle(int m, const CoilProperties& p, std::uint32_t iterations, double pitch = 0.5) {
    Settled s;
    s.start = s.points = wanderingLine(m);
    s.state.pitch.assign(std::size_t(m), pitch);
    s.state.radius.assign(std::size_t(m), p.NaturalRadius);
    for (int j = 0; j < m; ++j)
        s.turns.push_back((s.points[std::size_t(j) + 1] - s.points[std::size_t(j)]).length() / pitch);
    EXPECT_TRUE(FindCenterlineEquilibrium(s.points, s.state, p, iterations));
    return s;
}

TEST(CoilCentreline, HangingCoilsMatchScipysTrustConstr) {
    const CoilProperties p = hangingCoil();
    for (int m : {3, 4, 5}) {
        SCOPED_TRACE(m);
        const Settled s = settle(m, p, 300);
        std::ostringstream in;
        in.precision(17);
        in << p.NaturalRadius << ' ' << p.NaturalPitch << ' ' << p.LinearMassDensity << ' ' << p.BendingStiffness
           << ' ' << p.TwistingStiffness << ' ' << m;
        for (double n : s.turns)
            in << ' ' << n;
        for (const auto* line : {&s.start, &s.points})
            for (int j = 0; j < m; ++j) {
                const Yvec3<double> e = (*line)[std::size_t(j) + 1] - (*line)[std::size_t(j)];
                in << ' ' << e.x << ' ' << e.y << ' ' << e.z;
            }
        const auto rows = mavotest::pythonRows(kScript, {}, in.str());
        ASSERT_EQ(1u, rows.size());
        ASSERT_EQ(5u, rows[0].size());
        const double fMine = rows[0][0], cMine = rows[0][1], fTheirs = rows[0][2], cTheirs = rows[0][3];
        const double weight = rows[0][4];
        // Both reach the force balance; the coil's own objective agrees with scipy's minimum.
        EXPECT_LT(cTheirs, 1e-6 * weight);
        EXPECT_LT(cMine, 1e-6 * weight);
        EXPECT_NEAR(fTheirs, fMine, 1e-5 * std::fabs(fTheirs) + 1e-9);
        // The coil hangs: its tip went down.
        EXPECT_LT(s.points.back().y, s.start.back().y);
        // The root stays and the root segment keeps its direction.
        EXPECT_EQ(0.0, s.points[0].x);
        const Yvec3<double> e0 = s.points[1] - s.points[0];
        EXPECT_NEAR(0.0, e0.y, 1e-12);
        EXPECT_NEAR(0.0, e0.z, 1e-12);
        for (int j = 0; j < m; ++j) {
            const double len = (s.points[std::size_t(j) + 1] - s.points[std::size_t(j)]).length();
            EXPECT_NEAR(len / s.turns[std::size_t(j)], s.state.pitch[std::size_t(j)], 1e-12);
        }
    }
}

TEST(CoilCentreline, EmptyZeroIterationsAndTheCap) {
    const CoilProperties p = hangingCoil();
    const double L0 = turnLength(p);
    {
        std::vector<Yvec3<double>> pts(1, Yvec3<double>(1, 2, 3));
        CoilStateVars empty;
        EXPECT_TRUE(FindCenterlineEquilibrium(pts, empty, p, 10));
        EXPECT_EQ(1u, pts.size());
        EXPECT_EQ(2.0, pts[0].y);
    }
    {
        // Zero iterations: the samples come back as they were and each pitch is length / turns,
        // held below the turn length; turns are limited away from 0 on their own side.
        std::vector<Yvec3<double>> pts = wanderingLine(4);
        const std::vector<Yvec3<double>> before = pts;
        CoilStateVars st;
        st.pitch = {0.5, 2.0 * L0, -0.5, 1e6};
        EXPECT_TRUE(FindCenterlineEquilibrium(pts, st, p, 0));
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_NEAR(0.0, (pts[i] - before[i]).length(), 1e-15);
        EXPECT_NEAR(0.5, st.pitch[0], 1e-15);
        EXPECT_NEAR(0.9999 * L0, st.pitch[1], 1e-12);
        EXPECT_NEAR(-0.5, st.pitch[2], 1e-15);
        // A pitch of a million makes 0.001 turns, so the pitch becomes the cap.
        EXPECT_NEAR(0.9999 * L0, st.pitch[3], 1e-12);
    }
    {
        // Mismatched samples are refused and change nothing.
        std::vector<Yvec3<double>> pts = wanderingLine(2);
        CoilStateVars st;
        st.pitch = {0.5, 0.5, 0.5};
        EXPECT_FALSE(FindCenterlineEquilibrium(pts, st, p, 5));
        EXPECT_EQ(0.5, st.pitch[2]);
    }
}

TEST(CoilCentreline, OneSegmentBalancesItsOwnWeight) {
    // One segment, no joints: straight down, its helix stretches until it carries half its weight.
    CoilProperties p = hangingCoil();
    std::vector<Yvec3<double>> pts = {Yvec3<double>(0, 0, 0), Yvec3<double>(0, -1, 0)};
    CoilStateVars st;
    st.pitch = {0.5};
    ASSERT_TRUE(FindCenterlineEquilibrium(pts, st, p, 100));
    EXPECT_EQ(0.0, pts[1].x);
    EXPECT_LT(pts[1].y, -1.0);
    // Stiffer coils stretch less under the same weight: towards their natural pitch, two turns of
    // 0.3, yet still longer than that.
    CoilProperties stiff = p;
    stiff.BendingStiffness = stiff.TwistingStiffness = 10.0;
    std::vector<Yvec3<double>> q = {Yvec3<double>(0, 0, 0), Yvec3<double>(0, -1, 0)};
    CoilStateVars sq;
    sq.pitch = {0.5};
    ASSERT_TRUE(FindCenterlineEquilibrium(q, sq, stiff, 100));
    EXPECT_LT(pts[1].y, q[1].y);
    EXPECT_LT(q[1].y, -0.6);
    EXPECT_LE(st.pitch[0], 0.9999 * turnLength(p));
}

TEST(CoilCentreline, LeftHandedCoilsHangAsTheirMirrorImages) {
    const CoilProperties right = hangingCoil();
    CoilProperties left = right;
    left.NaturalPitch = -right.NaturalPitch;
    const Settled r = settle(4, right, 200, 0.5);
    const Settled l = settle(4, left, 200, -0.5);
    for (std::size_t i = 0; i < r.points.size(); ++i)
        EXPECT_NEAR(0.0, (r.points[i] - l.points[i]).length(), 1e-9);
    for (std::size_t j = 0; j < r.state.pitch.size(); ++j)
        EXPECT_NEAR(r.state.pitch[j], -l.state.pitch[j], 1e-9);
}

TEST(CoilCentreline, DegenerateCoilsKeepTheirCentreline) {
    struct Case {
        const char* name;
        double radius, pitch, mass;
        bool zeroSegment;
    };
    const Case cases[] = {
        {"no natural helix", 0.0, 0.0, 1.0, false},
        {"zero-length segment", 0.3, 0.3, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoilProperties p = hangingCoil();
        p.NaturalRadius = c.radius;
        p.NaturalPitch = c.pitch;
        p.LinearMassDensity = c.mass;
        std::vector<Yvec3<double>> pts = wanderingLine(3);
        if (c.zeroSegment)
            pts[2] = pts[1];
        const std::vector<Yvec3<double>> before = pts;
        CoilStateVars st;
        st.pitch = {0.5, 0.5, 0.5};
        EXPECT_FALSE(FindCenterlineEquilibrium(pts, st, p, 20));
        for (std::size_t i = 0; i < pts.size(); ++i) {
            EXPECT_TRUE(std::isfinite(pts[i].x) && std::isfinite(pts[i].y) && std::isfinite(pts[i].z));
            EXPECT_EQ(before[i].y, pts[i].y);
        }
        for (double P : st.pitch)
            EXPECT_TRUE(std::isfinite(P));
    }
}

TEST(CoilCentreline, DiagnosticsAreDebugMessages) {
    const CoilProperties p = hangingCoil();
    {
        DebugCapture capture;
        settle(3, p, 2);
        const auto lines = capture.lines();
        int ratios = 0, predicted = 0;
        for (const auto& l : lines) {
            ratios += l.rfind("              ratio: ", 0) == 0;
            predicted += l.rfind("predicted reduction: ", 0) == 0;
        }
        EXPECT_EQ(2, ratios);
        EXPECT_EQ(2, predicted);
    }
    {
        // Below debug level nothing is written to the debug stream.
        std::stringbuf sink;
        std::streambuf* old = yMavoDebug.streamBuffer;
        yMavoDebug.streamBuffer = &sink;
        const YMavoMsgLevel level = yMavoMsg.level();
        yMavoMsg.level(YMavoMsgInfo);
        settle(3, p, 2);
        yMavoMsg.flush();
        yMavoMsg.buffer(nullptr);
        yMavoDebug.streamBuffer = old;
        yMavoMsg.level(level);
        EXPECT_TRUE(sink.str().empty());
    }
}

}  // namespace
