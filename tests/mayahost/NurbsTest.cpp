// NURBS curves and surfaces: creation rules in Maya's knot convention, evaluation, length and edit-point
// curves checked with scipy, and the curve shape's outputs.
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>
#include <maya/MFnTransform.h>
#include <mayasim/Arrays.h>
#include <mayasim/Session.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "DagFixtures.h"

using namespace mayahosttest;

namespace {

class NurbsTest : public ::testing::Test {
protected:
    mayasim::Session session;
};

struct CurveCase {
    std::vector<MPoint> cvs;
    std::vector<double> knots;
    unsigned int degree;
    MFnNurbsCurve::Form form;
    bool rational;
};

MObject makeCurveData(const CurveCase& c, MFnNurbsCurve& fn, MStatus* status = nullptr) {
    MObject data = MFnNurbsCurveData().create();
    fn.create(mayasim::array<MPointArray>(c.cvs), mayasim::array<MDoubleArray>(c.knots), c.degree, c.form,
              false, c.rational, data, status);
    return data;
}

// Points at parameters, evaluated by scipy's BSpline on homogeneous coordinates (the textbook knot vector
// repeats Maya's end knots once more).
std::vector<std::vector<double>> scipyCurve(const CurveCase& c, const std::vector<double>& params) {
    std::ostringstream in;
    in.precision(17);
    in << c.degree << "\n";
    in << c.knots.front();
    for (double k : c.knots) in << " " << k;
    in << " " << c.knots.back() << "\n";
    for (const MPoint& p : c.cvs)
        in << p.x << " " << p.y << " " << p.z << " " << (c.rational ? p.w : 1.0) << "\n";
    in << "params";
    for (double t : params) in << " " << t;
    in << "\n";
    return mavotest::pythonRows(R"(
import sys, numpy as np
from scipy.interpolate import BSpline
lines = sys.stdin.read().split('\n')
k = int(lines[0]); t = np.array(list(map(float, lines[1].split())))
rows = [list(map(float, l.split())) for l in lines[2:] if l.strip() and not l.startswith('params')]
params = [float(x) for l in lines if l.startswith('params') for x in l.split()[1:]]
h = np.array(rows)                 # x, y, z already weighted, then w
s = BSpline(t, h, k); d = s.derivative()
for u in params:
    a = s(u); da = d(u)
    p = a[:3] / a[3]
    dp = (da[:3] - p * da[3]) / a[3]
    dp /= np.linalg.norm(dp)
    print(*p, *dp)
)",
                                {}, in.str());
}

}  // namespace

TEST_F(NurbsTest, CreationFollowsMayasKnotConventionAndRefusesWhatMayaRefuses) {
    const std::vector<MPoint> four = {MPoint(0, 0, 0), MPoint(1, 1, 0), MPoint(2, 0, 0), MPoint(3, 1, 0)};
    // A periodic cubic repeats its first three CVs at the end.
    std::vector<MPoint> loop = {MPoint(1, 0, 0), MPoint(0, 1, 0), MPoint(-1, 0, 0), MPoint(0, -1, 0)};
    loop.insert(loop.end(), loop.begin(), loop.begin() + 3);
    const std::vector<double> loopKnots = {-2, -1, 0, 1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        CurveCase curve;
        bool ok;
    };
    const Case cases[] = {
        {"open cubic, numCVs + degree - 1 knots",
         {four, {0, 0, 0, 1, 1, 1}, 3, MFnNurbsCurve::kOpen, false},
         true},
        {"textbook knot count", {four, {0, 0, 0, 0, 1, 1, 1, 1}, 3, MFnNurbsCurve::kOpen, false}, false},
        {"decreasing knots", {four, {0, 0, 1, 0.5, 1, 1}, 3, MFnNurbsCurve::kOpen, false}, false},
        {"knot repeated beyond the degree",
         {four, {0, 0, 0, 0, 1, 1}, 3, MFnNurbsCurve::kOpen, false},
         false},
        {"too few CVs", {{MPoint(), MPoint(1, 0, 0)}, {0, 0, 1, 1}, 3, MFnNurbsCurve::kOpen, false}, false},
        {"degree 8", {four, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, 8, MFnNurbsCurve::kOpen, false}, false},
        {"periodic loop", {loop, loopKnots, 3, MFnNurbsCurve::kPeriodic, false}, true},
        {"open data asked to be periodic",
         {four, {0, 0, 0, 1, 1, 1}, 3, MFnNurbsCurve::kPeriodic, false},
         false},
        {"periodic knots that do not repeat",
         {loop, {-2, -1, 0, 1, 2, 3, 4, 6, 6.5}, 3, MFnNurbsCurve::kPeriodic, false},
         false},
        {"closed with ends apart", {four, {0, 0, 0, 1, 1, 1}, 3, MFnNurbsCurve::kClosed, false}, false},
    };
    for (const Case& c : cases) {
        MFnNurbsCurve fn;
        MStatus s;
        makeCurveData(c.curve, fn, &s);
        EXPECT_EQ(bool(s), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(s, MStatus::kInvalidParameter) << c.what;
            continue;
        }
        EXPECT_EQ(fn.numCVs(), int(c.curve.cvs.size())) << c.what;
        EXPECT_EQ(fn.numKnots(), fn.numCVs() + fn.degree() - 1) << c.what;
        EXPECT_EQ(fn.form(), c.curve.form) << c.what;
    }
}

TEST_F(NurbsTest, PointsAndTangentsMatchScipy) {
    std::vector<MPoint> loop = {MPoint(1, 0, 0), MPoint(0, 2, 1), MPoint(-1, 0, 0), MPoint(0, -1, -1),
                                MPoint(2, -2, 0)};
    loop.insert(loop.end(), loop.begin(), loop.begin() + 3);
    const CurveCase cases[] = {
        {{MPoint(0, 0, 0), MPoint(1, 2, 0), MPoint(3, 3, 1), MPoint(4, 0, 2), MPoint(6, 1, 0)},
         {0, 0, 0, 0.7, 2, 2, 2},
         3,
         MFnNurbsCurve::kOpen,
         false},
        {{MPoint(0, 0, 0), MPoint(1, 2, 0), MPoint(3, 3, 1), MPoint(4, 0, 2)},
         {0, 0, 1, 3, 3},
         2,
         MFnNurbsCurve::kOpen,
         false},
        {loop, {-3, -2, -1, 0.5, 1, 2, 3, 4, 5.5, 6}, 3, MFnNurbsCurve::kPeriodic, false},
        // Rational CVs carry the weight in w, with x, y, z already multiplied by it.
        {{MPoint(0, 0, 0, 1), MPoint(2, 2, 0, 2), MPoint(1.5, 0, 0, 0.5), MPoint(4, 1, 0, 1)},
         {0, 0, 0, 1, 1, 1},
         3,
         MFnNurbsCurve::kOpen,
         true},
    };
    for (const CurveCase& c : cases) {
        MFnNurbsCurve fn;
        MStatus s;
        makeCurveData(c, fn, &s);
        ASSERT_TRUE(s);
        double a, b;
        ASSERT_TRUE(fn.getKnotDomain(a, b));
        std::vector<double> params;
        for (int i = 0; i <= 10; ++i) params.push_back(a + (b - a) * i / 10.0);
        const auto rows = scipyCurve(c, params);
        ASSERT_EQ(rows.size(), params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            MPoint p;
            ASSERT_TRUE(fn.getPointAtParam(params[i], p));
            const MVector t = fn.tangent(params[i]);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(p[k], rows[i][k], 1e-9) << "param " << params[i];
                EXPECT_NEAR(t[k], rows[i][3 + k], 1e-9) << "param " << params[i];
            }
        }
        MPoint p;
        EXPECT_FALSE(fn.getPointAtParam(b + 0.1, p)) << "outside the parameter range";
    }
}

TEST_F(NurbsTest, LengthAndParameterFromLengthAgreeWithScipyQuadrature) {
    const CurveCase c{{MPoint(0, 0, 0), MPoint(1, 3, 0), MPoint(4, -1, 2), MPoint(6, 2, 0), MPoint(7, 0, 1)},
                      {0, 0, 0, 1, 3, 3, 3},
                      3,
                      MFnNurbsCurve::kOpen,
                      false};
    MFnNurbsCurve fn;
    makeCurveData(c, fn);
    const double total = fn.length(1e-6);
    const double third = fn.findParamFromLength(total / 3);
    std::ostringstream in;
    in.precision(17);
    for (double k : c.knots) in << k << " ";
    in << "\n";
    for (const MPoint& p : c.cvs) in << p.x << " " << p.y << " " << p.z << "\n";
    in << third << "\n";
    const auto rows = mavotest::pythonRows(R"(
import sys, numpy as np
from scipy.interpolate import BSpline
from scipy.integrate import quad
lines = [l for l in sys.stdin.read().split('\n') if l.strip()]
k = [float(x) for x in lines[0].split()]; t = np.array([k[0]] + k + [k[-1]])
c = np.array([list(map(float, l.split())) for l in lines[1:-1]]); u = float(lines[-1])
d = BSpline(t, c, 3).derivative()
speed = lambda x: np.linalg.norm(d(x))
print(quad(speed, 0, 3, points=[1], epsabs=1e-12, limit=200)[0], quad(speed, 0, u, epsabs=1e-12, limit=200)[0])
)",
                                           {}, in.str());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(total, rows[0][0], 1e-6);
    EXPECT_NEAR(rows[0][1], total / 3, 1e-6) << "the length up to the parameter found";
    EXPECT_DOUBLE_EQ(fn.findParamFromLength(2 * total), 3.0) << "lengths past the end give the end";
    EXPECT_NEAR(fn.findLengthFromParam(third), total / 3, 1e-6);
}

// A length is summed from speeds the curve's own evaluation gives, however the measuring takes them (the
// speeds alone, several side by side): with a tolerance the first halving meets, a one-span curve's length is
// the five-node Gauss-Legendre sums over its halves, each speed the derivative getDerivativesAtParm gives, to
// the last bit. Random one-span curves of degrees 1 to 5 (cubics are measured in lanes), plain and rational:
// a sum can round a speed's last bit away, so many are compared.
TEST_F(NurbsTest, LengthsSumTheSpeedsOfTheCurvesOwnEvaluationBitForBit) {
    const double nodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640, 0.9061798459386640};
    const double weights[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891,
                               0.2369268850561891};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int compared = 0, differing = 0;
    for (int k = 0; k < 400; ++k) {
        CurveCase c;
        c.degree = 1 + unsigned(k % 5);
        c.form = MFnNurbsCurve::kOpen;
        c.rational = (k / 5) % 2 == 1;
        for (unsigned i = 0; i <= c.degree; ++i)
            c.cvs.push_back(MPoint(double(i) + 0.5 * unit(random), unit(random), unit(random),
                                   c.rational ? 0.7 + 0.7 * unit(random) : 1.0));
        const double end = 0.5 + 1.5 * unit(random);
        c.knots.assign(c.degree, 0.0);
        c.knots.insert(c.knots.end(), c.degree, end);
        MFnNurbsCurve fn;
        MStatus status;
        makeCurveData(c, fn, &status);
        ASSERT_TRUE(status) << k;
        double a = 0.0, b = 0.0;
        ASSERT_TRUE(fn.getKnotDomain(a, b));
        const auto gauss = [&](double from, double to) {
            const double half = 0.5 * (to - from), mid = 0.5 * (from + to);
            double sum = 0.0;
            for (int i = 0; i < 5; ++i) {
                MPoint p;
                MVector d;
                EXPECT_TRUE(fn.getDerivativesAtParm(mid + half * nodes[i], p, d, MSpace::kObject));
                sum += weights[i] * d.length();
            }
            return sum * half;
        };
        const double m = 0.5 * (a + b);
        const double whole = gauss(a, b), halves = gauss(a, m) + gauss(m, b);
        // A tolerance of 100 leaves the halves 0.1 to agree with the whole.
        if (std::fabs(halves - whole) > 0.1) continue;
        const double length = fn.length(100.0);
        ++compared;
        if (std::memcmp(&length, &halves, sizeof length) != 0) {
            ++differing;
            ADD_FAILURE() << "degree " << c.degree << (c.rational ? " rational" : "") << ": " << length << " against "
                          << halves;
        }
    }
    EXPECT_GT(compared, 300);
    EXPECT_EQ(differing, 0);
}

// Lengths along a curve are asked many times between edits; each answer must still be the edited curve's,
// whether the curve was moved in place, another curve was asked in between, or the curve is long.
TEST_F(NurbsTest, LengthsFollowEditsOfTheCurveAndQuestionsAboutOtherCurves) {
    const CurveCase c{{MPoint(0, 0, 0), MPoint(1, 3, 0), MPoint(4, -1, 2), MPoint(6, 2, 0), MPoint(7, 0, 1)},
                      {0, 0, 0, 1, 3, 3, 3},
                      3,
                      MFnNurbsCurve::kOpen,
                      false};
    const auto scipyLength = [&](const std::vector<MPoint>& cvs) {
        std::ostringstream in;
        in.precision(17);
        for (double k : c.knots) in << k << " ";
        in << "\n";
        for (const MPoint& p : cvs) in << p.x << " " << p.y << " " << p.z << "\n";
        const auto rows = mavotest::pythonRows(R"(
import sys, numpy as np
from scipy.interpolate import BSpline
from scipy.integrate import quad
lines = [l for l in sys.stdin.read().split('\n') if l.strip()]
k = [float(x) for x in lines[0].split()]; t = np.array([k[0]] + k + [k[-1]])
c = np.array([list(map(float, l.split())) for l in lines[1:]])
d = BSpline(t, c, 3).derivative()
print(quad(lambda x: np.linalg.norm(d(x)), 0, 3, points=[1], epsabs=1e-12, limit=200)[0])
)",
                                               {}, in.str());
        return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : -1.0;
    };
    MFnNurbsCurve fn;
    makeCurveData(c, fn);
    const double before = fn.length();
    const double half = fn.findParamFromLength(0.5 * before);
    std::vector<MPoint> moved = c.cvs;
    moved[2] = MPoint(4, -6, 5);
    ASSERT_TRUE(fn.setCV(2, moved[2]));
    const double after = fn.length();
    EXPECT_NEAR(after, scipyLength(moved), 1e-6) << "the moved curve's length";
    EXPECT_GT(std::fabs(after - before), 1.0);
    const double movedHalf = fn.findParamFromLength(0.5 * after);
    EXPECT_NEAR(fn.findLengthFromParam(movedHalf), 0.5 * after, 1e-6) << "a parameter on the moved curve";
    EXPECT_NE(movedHalf, half);

    // Another curve asked in between leaves the first curve's answers as they were.
    MFnNurbsCurve other;
    makeCurveData(c, other);
    EXPECT_NEAR(other.length(), before, 1e-12);
    EXPECT_EQ(other.findParamFromLength(0.5 * before), half);
    EXPECT_EQ(fn.length(), after);
    EXPECT_EQ(fn.findParamFromLength(0.5 * after), movedHalf);

    // A thousand edit points along a wave: every length asked lands where the length up to it says.
    MPointArray points;
    for (int k = 0; k < 1000; ++k) points.append(MPoint(0.01 * k, 0.2 * std::sin(0.05 * k), 0.0));
    MObject data = MFnNurbsCurveData().create();
    MFnNurbsCurve wave;
    wave.createWithEditPoints(points, 3, MFnNurbsCurve::kOpen, false, false, true, data);
    const double total = wave.length();
    double a = 0.0, b = 0.0;
    ASSERT_TRUE(wave.getKnotDomain(a, b));
    EXPECT_NEAR(wave.findLengthFromParam(b), total, 1e-6);
    for (double fraction : {0.0, 0.13, 0.5, 0.77, 0.999}) {
        const double u = wave.findParamFromLength(fraction * total);
        EXPECT_NEAR(wave.findLengthFromParam(u), fraction * total, 1e-6) << fraction;
    }
}

TEST_F(NurbsTest, EditPointCurvesPassThroughTheirPointsAtTheirKnots) {
    const std::vector<MPoint> eps = {MPoint(0, 0, 0), MPoint(1, 1, 0), MPoint(3, 1, 1), MPoint(4, 0, 0),
                                     MPoint(6, 2, 0)};
    for (const bool uniform : {false, true}) {
        for (const auto form : {MFnNurbsCurve::kOpen, MFnNurbsCurve::kPeriodic}) {
            MFnNurbsCurve fn;
            MStatus s;
            MObject data = MFnNurbsCurveData().create();
            fn.createWithEditPoints(mayasim::array<MPointArray>(eps), 3, form, false, false, uniform, data,
                                    &s);
            ASSERT_TRUE(s);
            EXPECT_EQ(fn.form(), form);
            const int spans = fn.numSpans();
            EXPECT_EQ(spans, form == MFnNurbsCurve::kOpen ? 4 : 5);
            // Chord lengths (or steps of one) between consecutive edit points are the knot intervals.
            double expectedKnot = 0;
            for (int i = 0; i < int(eps.size()); ++i) {
                const double u = fn.knot(static_cast<unsigned int>(fn.degree() - 1 + i));
                EXPECT_NEAR(u, expectedKnot, 1e-12);
                MPoint p;
                ASSERT_TRUE(fn.getPointAtParam(u, p));
                EXPECT_TRUE(p.isEquivalent(eps[i], 1e-9)) << i << (uniform ? " uniform" : " chord");
                if (i + 1 < int(eps.size())) expectedKnot += uniform ? 1.0 : eps[i + 1].distanceTo(eps[i]);
            }
            if (form == MFnNurbsCurve::kPeriodic) {
                double a, b;
                fn.getKnotDomain(a, b);
                MPoint end;
                fn.getPointAtParam(b, end);
                EXPECT_TRUE(end.isEquivalent(eps[0], 1e-9)) << "the loop closes";
            }
        }
    }
    MFnNurbsCurve fn;
    MStatus s;
    MObject data = MFnNurbsCurveData().create();
    fn.createWithEditPoints(MPointArray(1, MPoint()), 3, MFnNurbsCurve::kOpen, false, false, true, data, &s);
    EXPECT_FALSE(s) << "one point makes no curve";
}

// A degree-1 curve (0,0,0)-(1,0,0)-(2,1,0) with knots 0, 1, 2 under a new transform; `fn` is on the shape.
static MObject makeBentLine(MFnNurbsCurve& fn, MStatus& s) {
    return fn.create(
        mayasim::array<MPointArray>(std::vector<MPoint>{MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(2, 1, 0)}),
        mayasim::array<MDoubleArray>(std::vector<double>{0, 1, 2}), 1, MFnNurbsCurve::kOpen, false, false,
        MObject::kNullObj, &s);
}

TEST_F(NurbsTest, CurveShapesGetATransformAndPublishTheirGeometry) {
    MFnNurbsCurve fn;
    MStatus s;
    MObject made = makeBentLine(fn, s);
    ASSERT_TRUE(s);
    EXPECT_EQ(nameOf(made), "curve1");
    EXPECT_TRUE(fn.object().hasFn(MFn::kNurbsCurve)) << "the function set is on the new shape";
    EXPECT_EQ(nameOf(fn.object()), "curveShape1");
    MFnDependencyNode shape(fn.object());
    EXPECT_EQ(shape.findPlug("degree", true).asInt(), 1);
    EXPECT_EQ(shape.findPlug("spans", true).asInt(), 2);
    EXPECT_DOUBLE_EQ(shape.findPlug("maxValue", true).asDouble(), 2.0);
    ASSERT_TRUE(MFnTransform(made).setTranslation(MVector(0, 0, 3), MSpace::kTransform));
    MPlug ws = shape.findPlug("worldSpace", true).elementByLogicalIndex(0);
    MFnNurbsCurve world(ws.asMObject());
    MPoint p;
    ASSERT_TRUE(world.getCV(2, p, MSpace::kWorld));
    EXPECT_TRUE(p.isEquivalent(MPoint(2, 1, 3)));
    // Edits reach the outputs after updateCurve.
    ASSERT_TRUE(fn.setCV(2, MPoint(5, 5, 5)));
    ASSERT_TRUE(fn.updateCurve());
    MFnNurbsCurve local(shape.findPlug("local", true).asMObject());
    ASSERT_TRUE(local.getCV(2, p));
    EXPECT_TRUE(p.isEquivalent(MPoint(5, 5, 5)));
    EXPECT_DOUBLE_EQ(fn.length(), 1.0 + MPoint(1, 0, 0).distanceTo(MPoint(5, 5, 5)));
}

// A space in third place picks the form without a tolerance: the point is found in world space, not searched
// in object space with the space's number as the tolerance.
TEST_F(NurbsTest, ParamAtPointTakesTheSpaceOrATolerance) {
    MFnNurbsCurve fn;
    MStatus s;
    MObject made = makeBentLine(fn, s);
    ASSERT_TRUE(s);
    ASSERT_TRUE(MFnTransform(made).setTranslation(MVector(0, 0, 3), MSpace::kTransform));
    MFnNurbsCurve curve(MDagPath::getAPathTo(fn.object()));
    double t = -1.0;
    ASSERT_TRUE(curve.getParamAtPoint(MPoint(1.5, 0.5, 3), t, MSpace::kWorld));
    EXPECT_NEAR(t, 1.5, 1e-9);
    t = -1.0;
    ASSERT_TRUE(curve.getParamAtPoint(MPoint(0.5, 0, 0), t));
    EXPECT_NEAR(t, 0.5, 1e-9);
    t = -1.0;
    ASSERT_TRUE(curve.getParamAtPoint(MPoint(1.5, 0.5, 3.001), t, 0.01, MSpace::kWorld));
    EXPECT_NEAR(t, 1.5, 1e-6);
    // In object space the world point is 3 away: beyond the default tolerance.
    EXPECT_FALSE(curve.getParamAtPoint(MPoint(1.5, 0.5, 3), t, MSpace::kObject));
}

TEST_F(NurbsTest, SurfacesIndexCvsUMajorAndEvaluateLikeScipy) {
    // 4 x 3 CVs, cubic in u (open), quadratic in v (open).
    MPointArray cvs;
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < 3; ++v) cvs.append(MPoint(u, v, std::sin(u + 2.0 * v)));
    const std::vector<double> ku = {0, 0, 0, 1, 1, 1}, kv = {0, 0, 2, 2};
    MFnNurbsSurface fn;
    MStatus s;
    MObject data = MFnNurbsSurfaceData().create();
    fn.create(cvs, mayasim::array<MDoubleArray>(ku), mayasim::array<MDoubleArray>(kv), 3, 2,
              MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, false, data, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(fn.numCVsInU(), 4);
    EXPECT_EQ(fn.numCVsInV(), 3);
    EXPECT_EQ(fn.numKnotsInV(), 4);
    EXPECT_DOUBLE_EQ(fn.knotInV(2), 2.0);
    MPoint cv;
    ASSERT_TRUE(fn.getCV(2, 1, cv));
    EXPECT_TRUE(cv.isEquivalent(MPoint(2, 1, std::sin(4.0))));
    std::ostringstream in;
    in.precision(17);
    for (const MPoint& p : cvs) in << p.z << " ";
    in << "\n";
    const auto rows = mavotest::pythonRows(R"(
import sys, numpy as np
from scipy.interpolate import BSpline
z = np.array(list(map(float, sys.stdin.read().split()))).reshape(4, 3)
bu = BSpline(np.array([0,0,0,0,1,1,1,1.]), np.eye(4), 3); bv = BSpline(np.array([0,0,0,2,2,2.]), np.eye(3), 2)
for u in (0, 0.3, 0.77, 1):
    for v in (0, 0.5, 1.9, 2):
        print(u, v, bu(u) @ z @ bv(v))
)",
                                           {}, in.str());
    ASSERT_EQ(rows.size(), 16u);
    for (const auto& r : rows) {
        MPoint p;
        ASSERT_TRUE(fn.getPointAtParam(r[0], r[1], p));
        EXPECT_NEAR(p.z, r[2], 1e-12) << r[0] << " " << r[1];
    }
    // A surface asked to be periodic in u without repeating rows is refused.
    MFnNurbsSurface bad;
    MObject other = MFnNurbsSurfaceData().create();
    bad.create(cvs, mayasim::array<MDoubleArray>(std::vector<double>{-2, -1, 0, 1, 2, 3}),
               mayasim::array<MDoubleArray>(kv), 3, 2, MFnNurbsSurface::kPeriodic, MFnNurbsSurface::kOpen,
               false, other, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
}
