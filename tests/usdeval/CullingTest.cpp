// Camera culling of strands against an independent numpy clip-space and back-face test, on random
// strands in front of three cameras; and the procedural thinning culled strands by index.
#include <YMavoStrand.h>
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/RequiredTools.h>
#include <procedural/MavoCameraQuery.h>
#include <procedural/MavoProcedural.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdRender/settings.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "EvalTestSupport.h"

// Checks which strands the camera culls and what the procedural then does with them. CullStage
// lays out random strands and aim places the camera; after a procedural's update, its camera query
// packs one answer per visible strand into 64-bit words. The first test sends the same matrices
// and vertices as text to a Python script and compares strand by strand. The second derives the
// rendered strands and their width factors from those bits, and the last checks the width factors
// with no camera on the stage.
PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::PoseStage;

namespace {

// A stage with `strands` random strands of 5 vertices over the unit quad, and a render camera.
struct CullStage : PoseStage {
    // The generator has a fixed seed, so repeated runs test the same strands.
    explicit CullStage(std::size_t strands) : PoseStage(strands, 5) {
        fur.CreateWidthAttr(VtValue(0.01f));
        fur.CreateTipScaleAttr(VtValue(1.0f));
        fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-1, 1);
        VtArray<GfVec3f> pose;
        for (std::size_t s = 0; s < strands; ++s) {
            // Starts lie within 3 units in x and y and half a unit in z. Every vertex, the root
            // included, is one random step further on; the z step runs from 0 to 0.2, so strands
            // never turn downwards.
            GfVec3f q(3.0f * u(rng), 3.0f * u(rng), 0.5f * u(rng));
            for (int k = 0; k < 5; ++k)
                pose.push_back(q += GfVec3f(0.2f * u(rng), 0.2f * u(rng), 0.1f + 0.1f * u(rng)));
        }
        set("points", SdfValueTypeNames->Point3fArray, pose);
        UsdGeomCamera::Define(stage, SdfPath("/Cam"));
        UsdRenderSettings::Define(stage, SdfPath("/Render/Settings"))
            .CreateCameraRel()
            .AddTarget(SdfPath("/Cam"));
    }
    // May be called repeatedly on one stage, but a procedural should be made after it, as the
    // tests do.
    void aim(const GfVec3d& from, const GfVec3d& rotateXYZ) {
        UsdGeomCamera cam(stage->GetPrimAtPath(SdfPath("/Cam")));
        // Without this a second call would add operations that are already in the order, which USD
        // refuses.
        cam.ClearXformOpOrder();
        cam.AddTranslateOp().Set(from);
        // Listed after the translation, so the camera turns about its own origin before it is
        // moved. The precision is given because this operation defaults to float and the value is
        // double.
        cam.AddRotateXYZOp(UsdGeomXformOp::PrecisionDouble).Set(rotateXYZ);
    }
};

TEST(MavoCameraCullingTest, FrustumAndBackFaceBitsMatchNumpy) {
    MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), "the system Python");
    const std::size_t strands = 300;
    CullStage s(strands);
    struct Aim {
        GfVec3d from, rotate;
        float offset, angle;
    };
    const Aim aims[] = {{GfVec3d(0, 0, 8), GfVec3d(0, 0, 0), 0.0f, 90.0f},
                        {GfVec3d(2, -1, 5), GfVec3d(20, 10, 0), 0.2f, 60.0f},
                        {GfVec3d(-4, 0, 1), GfVec3d(80, 0, -90), -0.3f, 120.0f},
                        // From below the growth surface: roots face away from the camera.
                        {GfVec3d(0.5, 0.5, -6), GfVec3d(180, 0, 0), 0.1f, 80.0f}};
    // Summed over all cameras, since a single one may see no root facing away.
    std::size_t awayTotal = 0;
    for (const Aim& a : aims) {
        s.aim(a.from, a.rotate);
        MavoProcedural p(s.fur, 0);
        ASSERT_TRUE(p.update(1.0));
        ASSERT_EQ(p.visibleStrands.size(), strands);
        std::vector<std::uint64_t> frustum, back;
        ASSERT_TRUE(p.cameraQuery.updateFrustumCulledStrands(frustum, p.visibleStrands.data(), strands,
                                                             p.furWorldXform, 1.0, a.offset));
        ASSERT_TRUE(p.cameraQuery.updateBackfaceCulledStrands(back, p.visibleStrands.data(), strands,
                                                              p.furWorldXform, 1.0, a.angle));
        // Rounds up to whole words: 300 strands need 5, from 363 / 64.
        ASSERT_EQ(frustum.size(), (strands + 63) / 64);
        GfMatrix4d view, proj;
        ASSERT_TRUE(p.cameraQuery.getViewProjMatrix(view, proj, 1.0));
        // USD multiplies row vectors from the left, so fur space comes first and projection last.
        // The script applies the matrix in the same order.
        const GfMatrix4d c = p.furWorldXform * view * proj;
        // The last row of the inverse is the camera's position in fur space, where the normals and
        // vertices are given.
        const GfMatrix4d camToFur = (p.furWorldXform * view).GetInverse();
        std::ostringstream in;
        // Seventeen digits carry a double through text unchanged, so differences cannot come from
        // the transfer.
        in.precision(17);
        for (int r = 0; r < 4; ++r)
            in << c[r][0] << ' ' << c[r][1] << ' ' << c[r][2] << ' ' << c[r][3] << '\n';
        in << camToFur[3][0] << ' ' << camToFur[3][1] << ' ' << camToFur[3][2] << ' ' << camToFur[3][3]
           << '\n';
        in << a.offset << ' ' << a.angle << " 0 0\n";
        // Each strand takes six rows, its root normal and five vertices, matching the script's
        // reshape. Short rows are padded to four columns because loadtxt needs equal lengths.
        for (const YMavoStrand* st : p.visibleStrands) {
            const auto& n = st->rootSubdMatrix().yAxis;
            in << n.x << ' ' << n.y << ' ' << n.z << " 0\n";
            for (std::size_t k = 0; k < 5; ++k)
                in << st->vertices()[k].x << ' ' << st->vertices()[k].y << ' ' << st->vertices()[k].z
                   << " 1\n";
        }
        // A strand is culled only if none of its vertices is inside. The offset widens the sides
        // but not the depth: with 0.2 and w = 5, x and y may reach 6 but z only 5. A root faces
        // away when the cosine between the view direction and its normal exceeds that of the
        // angle, 0.5 for 60 degrees.
        const auto rows = mavotest::pythonRows(
            "import sys, numpy as np\n"
            "d = np.loadtxt(sys.stdin)\n"
            "C, cam, (off, ang) = d[:4], d[4], d[5, :2]\n"
            "blk = d[6:].reshape(-1, 6, 4)\n"
            "c = cam[:3] / cam[3]\n"
            "k = np.cos(np.radians(ang))\n"
            "for b in blk:\n"
            "    n, pts = b[0, :3], b[1:]\n"
            "    q = pts @ C\n"
            "    inside = ((1 + off) * q[:, 3] > np.abs(q[:, 0])) & ((1 + off) * q[:, 3] > np.abs(q[:, 1])) "
            "& (q[:, 3] > np.abs(q[:, 2]))\n"
            "    u = pts[0, :3] - c; u = u / np.linalg.norm(u)\n"
            "    print(0 if inside.any() else 1, 1 if u @ n > k else 0)\n",
            {}, in.str());
        ASSERT_EQ(rows.size(), strands);
        std::size_t culled = 0, away = 0;
        for (std::size_t i = 0; i < strands; ++i) {
            // Strand i is bit i % 64 of word i / 64; strand 70 is bit 6 of word 1.
            const bool f = frustum[i / 64] >> (i % 64) & 1u, b = back[i / 64] >> (i % 64) & 1u;
            EXPECT_EQ(f, rows[i][0] != 0) << "frustum, strand " << i << " camera at " << a.from;
            EXPECT_EQ(b, rows[i][1] != 0) << "back face, strand " << i << " camera at " << a.from;
            culled += f;
            away += b;
        }
        // Each camera sees some strands and misses some, so both answers are exercised.
        EXPECT_GT(culled, 0u);
        EXPECT_LT(culled, strands);
        awayTotal += away;
    }
    EXPECT_GT(awayTotal, 0u) << "some roots face away from some camera";
}

TEST(MavoCameraCullingTest, CulledStrandsAreThinnedByIndexAndWidenedByCompensation) {
    CullStage s(200);
    s.aim(GfVec3d(10, 10, 8), GfVec3d(0, 0, 0));  // looks away from most strands
    s.fur.CreateFrustumCullingDensityScaleAttr(VtValue(0.5f));
    s.fur.CreateFrustumCullingPlaneOffsetAttr(VtValue(0.0f));
    s.fur.CreateWidthCompensationAttr(VtValue(1.0f));
    MavoProcedural p(s.fur, 0);
    EXPECT_TRUE(p.cameraOptsAreEnabled());
    ASSERT_TRUE(p.update(1.0));
    std::vector<std::uint64_t> bits;
    // The offset passed here must equal the one authored on the fur, or these bits would differ
    // from those the update used.
    ASSERT_TRUE(p.cameraQuery.updateFrustumCulledStrands(bits, p.visibleStrands.data(), 200, p.furWorldXform,
                                                         1.0, 0.0f));
    std::size_t expected = 0;
    for (std::size_t i = 0; i < 200; ++i) {
        const bool culled = bits[i / 64] >> (i % 64) & 1u;
        // A culled strand survives when its index is below 200 * 0.5, so strand 99 stays and
        // strand 100 goes. Strands in view always stay.
        expected += !culled || 200 * 0.5f > float(i);
    }
    EXPECT_EQ(p.renderedStrands.size(), expected);
    // Shows that at least one strand was dropped, so the thinning really ran.
    EXPECT_LT(expected, 200u);
    std::size_t k = 0;
    for (std::size_t i = 0; i < 200; ++i) {
        const bool culled = bits[i / 64] >> (i % 64) & 1u;
        if (culled && !(200 * 0.5f > float(i))) continue;
        // Kept strands stay in the order of visibleStrands, so k advances only past those that are
        // kept.
        ASSERT_EQ(p.renderedStrands[k], p.visibleStrands[i]);
        // 0.5 is the density scale raised to the compensation, here 1.
        EXPECT_FLOAT_EQ(p.renderedWidthFactors[k], culled ? 0.5f : 1.0f) << i;
        ++k;
    }
}

// Without a render camera every strand keeps the density scale's factor pow(0.25, e); an exponent
// of 0, below 0 or not a number acts as 0.0001, so the factor stays finite and almost 1.
TEST(MavoCameraCullingTest, AWidthCompensationBelowTheFloorOrNaNActsAsTheFloor) {
    const float floor = 0.0001f;
    // The floor itself and 2 are valid exponents and are used as given. Unclamped, -3 would give a
    // factor of 64.
    const float cases[] = {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), floor, 2.0f};
    for (const float e : cases) {
        evaltest::PoseStage s(4, 3);
        s.fur.CreateWidthAttr(VtValue(0.02f));
        s.fur.CreateTipScaleAttr(VtValue(1.0f));
        s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
        s.fur.CreateDensityScaleAttr(VtValue(0.25f));
        s.fur.CreateWidthCompensationAttr(VtValue(e));
        MavoProcedural p(s.fur, 0);
        ASSERT_TRUE(p.update(1.0)) << e;
        ASSERT_FALSE(p.renderedWidthFactors.empty()) << e;  // the density scale thins the strands too
        // Comparing NaN is always false, so it takes the floor like 0 and -3 do. The factor is
        // then about 0.99986, against 0.0625 for an exponent of 2.
        const float expected = std::pow(0.25f, e >= floor ? e : floor);
        for (const float f : p.renderedWidthFactors) EXPECT_FLOAT_EQ(f, expected) << e;
        VtArray<float> widths;
        p.getVertexWidths(widths);
        // An empty array would let the loop below pass without checking anything.
        ASSERT_FALSE(widths.empty());
        for (const float w : widths) EXPECT_TRUE(std::isfinite(w)) << e;
    }
}

}  // namespace
