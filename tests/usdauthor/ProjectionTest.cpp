// Bezier and Catmull-Rom curves become strands by a least-squares projection onto the pinned
// uniform cubic B-spline of the strand's vertices: checked against scipy's own B-spline basis,
// Bernstein polynomials and Gauss quadrature, independent of the converters.
#include <commands/MavoUsdCmd.h>
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <sstream>
#include <string>

#include "../usdeval/EvalTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

const char* const kProjection = R"(
import sys, json
import numpy as np
from scipy.interpolate import BSpline
from scipy.special import roots_legendre, comb
d = json.loads(sys.stdin.read())
P, basis, M = np.array(d["points"]), d["basis"], d["M"]
c = len(P)
def source(t):
    if basis == "bezier":
        k = (c - 1) // 3
        s = min(int(t * k), k - 1); u = t * k - s
        Q = P[3 * s:3 * s + 4]
        return sum(comb(3, i) * u**i * (1 - u)**(3 - i) * Q[i] for i in range(4))
    k = c - 3
    s = min(int(t * k), k - 1); u = t * k - s
    p0, p1, p2, p3 = P[s:s + 4]
    return 0.5 * (2 * p1 + (-p0 + p2) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u**2 + (-p0 + 3 * p1 - 3 * p2 + p3) * u**3)
knots = (np.arange(M + 6) - 3.0) / (M - 1)
def target(t):
    B = np.array([BSpline.basis_element(knots[i:i + 5], extrapolate=False)(t) for i in range(M + 2)])
    B = np.nan_to_num(B)
    A = B[1:M + 1].copy()
    A[0] += 2 * B[0]; A[1] -= B[0]
    A[M - 1] += 2 * B[M + 1]; A[M - 2] -= B[M + 1]
    return A
segs = (c - 1) // 3 if basis == "bezier" else c - 3
breaks = np.unique(np.concatenate([np.linspace(0, 1, M), np.linspace(0, 1, segs + 1)]))
x, w = roots_legendre(8)
G = np.zeros((M, M)); R = np.zeros((M, 3))
for a, b in zip(breaks[:-1], breaks[1:]):
    for xi, wi in zip(x, w):
        t = 0.5 * (a + b) + 0.5 * (b - a) * xi
        A = target(t)
        G += 0.5 * (b - a) * wi * np.outer(A, A)
        R += 0.5 * (b - a) * wi * np.outer(A, source(t))
X = np.linalg.solve(G, R)
print(json.dumps(X.tolist()))
)";

TEST(MavoCurveProjectionTest, BezierAndCatmullRomStrandsAreTheLeastSquaresProjection) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    evaltest::quad(stage, "/Mesh");
    struct Case {
        TfToken basis;
        int count;
    } cases[] = {{UsdGeomTokens->bezier, 7}, {UsdGeomTokens->bezier, 10}, {UsdGeomTokens->catmullRom, 8}};
    int k = 0;
    for (const Case& c : cases) {
        const std::string path = "/C" + std::to_string(k++);
        UsdGeomBasisCurves cv = UsdGeomBasisCurves::Define(stage, SdfPath(path));
        VtArray<GfVec3f> points;
        for (int i = 0; i < c.count; ++i) {
            const float t = float(i) / float(c.count - 1);
            points.push_back(GfVec3f(0.5f + 0.3f * std::sin(3.0f * t), 0.5f + 0.2f * t * t, t + 0.1f * std::cos(5.0f * t)));
        }
        cv.CreatePointsAttr(VtValue(points));
        cv.CreateCurveVertexCountsAttr(VtValue(VtArray<int>{c.count}));
        cv.CreateTypeAttr(VtValue(UsdGeomTokens->cubic));
        cv.CreateBasisAttr(VtValue(c.basis));
        cv.CreateWrapAttr(VtValue(UsdGeomTokens->nonperiodic));
        MavoUsdCmd::CreateParams p;
        p.numCVsPerStrand = 6;
        UsdPrim fur;
        ASSERT_EQ(MavoUsdCmd::Create(&fur, cv.GetPrim(), stage->GetPrimAtPath(SdfPath("/Mesh")), p), 0);
        VtArray<GfVec3f> strand;
        fur.GetAttribute(TfToken("mavoFur:groomPose:points")).Get(&strand);
        ASSERT_EQ(strand.size(), 6u);

        std::ostringstream in;
        in.precision(9);
        in << "{\"basis\": \"" << c.basis.GetString() << "\", \"M\": 6, \"points\": [";
        for (std::size_t i = 0; i < points.size(); ++i)
            in << (i ? ", " : "") << "[" << points[i][0] << ", " << points[i][1] << ", " << points[i][2] << "]";
        in << "]}";
        const mavotest::ProcessResult r = mavotest::runProcess({mavotest::systemPython(), "-c", kProjection}, in.str());
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::string text = r.out;
        for (char& ch : text)
            if (ch == '[' || ch == ']' || ch == ',') ch = ' ';
        std::istringstream values(text);
        for (std::size_t i = 0; i < 6; ++i)
            for (int a = 0; a < 3; ++a) {
                double v = 0;
                ASSERT_TRUE(values >> v) << r.out;
                EXPECT_NEAR(strand[i][a], v, 1e-5 * std::max(1.0, std::abs(v))) << c.basis << " " << i << " " << a;
            }
    }
}

}  // namespace
