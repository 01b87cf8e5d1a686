// Transform operations: op names and value types, op matrices checked against Eigen, the local
// transform composed from xformOpOrder (with inverse ops and the reset marker), and XformQuery.
#include <pxr/base/gf/rotation.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xformOp.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <Eigen/Geometry>
#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>
#include <usdsim/TestValues.h>

// Checks transform ops from single matrices up to whole stacks. The static op functions are
// compared with matrices built by Eigen, without any stage. The later tests author ops on a mesh
// in memory, where the order of the Add calls fills xformOpOrder, and follow a point through the
// composed matrix. XformQuery is then built from the finished ops and must agree with the mesh's
// own answer.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using usdsim::Tokens;

// Eigen works with column vectors: its matrix is the transpose of Gf's row-vector one.
void ExpectSame(const GfMatrix4d &gf, const Eigen::Matrix4d &colVec) {
    // The indices are swapped on one side: a translation sits in Gf's row 3 and in Eigen's column
    // 3, so gf[3][0] is compared with colVec(0, 3).
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(gf[r][c], colVec(c, r), 1e-12) << r << "," << c;
}

// Eigen's AngleAxisd takes radians and a unit axis, so the degrees are converted and the axis
// normalized first.
Eigen::Matrix4d Rot(const Eigen::Vector3d &axis, double degrees) {
    Eigen::Affine3d a(Eigen::AngleAxisd(degrees * M_PI / 180.0, axis.normalized()));
    return a.matrix();
}

TEST(UsdGeomXformOpTest, OpMatricesMatchEigen) {
    const Eigen::Vector3d X = Eigen::Vector3d::UnitX(), Y = Eigen::Vector3d::UnitY(), Z = Eigen::Vector3d::UnitZ();
    // The vector holds the angles about x, y and z in that order, whatever the rotation order of
    // the op: 30 is the x angle for XYZ, ZYX and YXZ alike.
    const GfVec3d angles(30, -45, 110);
    const Eigen::Matrix4d rx = Rot(X, 30), ry = Rot(Y, -45), rz = Rot(Z, 110);
    // Column vectors: the first rotation stands rightmost.
    ExpectSame(UsdGeomXformOp::GetOpTransform(UsdGeomXformOp::TypeRotateXYZ, VtValue(GfVec3f(angles))), rz * ry * rx);
    // ZYX turns about z first, so rz stands rightmost; in the YXZ case below ry does.
    ExpectSame(UsdGeomXformOp::GetOpTransform(UsdGeomXformOp::TypeRotateZYX, VtValue(angles)), rx * ry * rz);
    ExpectSame(UsdGeomXformOp::GetOpTransform(UsdGeomXformOp::TypeRotateYXZ, VtValue(angles)), rz * rx * ry);
    ExpectSame(UsdGeomXformOp::GetOpTransform(UsdGeomXformOp::TypeRotateX, VtValue(30.0f)), rx);
    Eigen::Affine3d t(Eigen::Translation3d(1, 2, 3));
    ExpectSame(UsdGeomXformOp::GetOpTransform(UsdGeomXformOp::TypeTranslate, VtValue(GfVec3d(1, 2, 3))), t.matrix());
    // The last argument asks for the inverse op, which here is a translation by (-1, -2, -3).
    ExpectSame(UsdGeomXformOp::GetOpTransform(UsdGeomXformOp::TypeTranslate, VtValue(GfVec3d(1, 2, 3)), true),
               t.inverse().matrix());
    Eigen::Affine3d s(Eigen::Scaling(2.0, 3.0, 0.5));
    ExpectSame(UsdGeomXformOp::GetOpTransform(UsdGeomXformOp::TypeScale, VtValue(GfVec3f(2, 3, 0.5f))), s.matrix());
    // The axis (1, 2, 2) has length 3 and is normalized to give a unit quaternion. Both libraries'
    // constructors take the real part first, hence w before x, y and z.
    const Eigen::Quaterniond q(Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 2).normalized()));
    Eigen::Affine3d qa(q);
    ExpectSame(UsdGeomXformOp::GetOpTransform(UsdGeomXformOp::TypeOrient, VtValue(GfQuatd(q.w(), q.x(), q.y(), q.z()))),
               qa.matrix());
    // The next call is expected to raise an error. The mark lets the test see it, and clearing the
    // mark afterwards keeps it from being reported later.
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_EQ(UsdGeomXformOp::GetOpTransform(UsdGeomXformOp::TypeRotateX, VtValue(GfVec3d(1, 2, 3))), GfMatrix4d(1.0))
        << "a value of the wrong type is the identity, with an error";
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();

    EXPECT_EQ(UsdGeomXformOp::GetOpName(UsdGeomXformOp::TypeRotateXYZ, TfToken("pivot"), true),
              TfToken("!invert!xformOp:rotateXYZ:pivot"));
    EXPECT_EQ(UsdGeomXformOp::GetValueTypeName(UsdGeomXformOp::TypeOrient, UsdGeomXformOp::PrecisionHalf),
              SdfValueTypeNames->Quath);
    // Matrix ops have double precision only, so asking for float still gives Matrix4d.
    EXPECT_EQ(UsdGeomXformOp::GetValueTypeName(UsdGeomXformOp::TypeTransform, UsdGeomXformOp::PrecisionFloat),
              SdfValueTypeNames->Matrix4d);
    EXPECT_TRUE(UsdGeomXformOp::IsXformOp(TfToken("xformOp:scale:s")));
    // The namespace alone is not enough, as shear is no op type; xformOpOrder fails because it
    // lacks the "xformOp:" prefix.
    EXPECT_FALSE(UsdGeomXformOp::IsXformOp(TfToken("xformOp:shear")));
    EXPECT_FALSE(UsdGeomXformOp::IsXformOp(TfToken("xformOpOrder")));
}

TEST(UsdGeomXformableTest, LocalTransformComposesTheOrderedOps) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/Geo"));
    const UsdGeomXformOp translate = mesh.AddTranslateOp();
    // Each Add call appends to xformOpOrder, so the order of these calls fixes the composition
    // checked below.
    const UsdGeomXformOp rotate = mesh.AddRotateXYZOp();
    const UsdGeomXformOp scale = mesh.AddScaleOp();
    ASSERT_TRUE(translate && rotate && scale);
    EXPECT_EQ(translate.GetAttr().GetTypeName(), SdfValueTypeNames->Double3);
    EXPECT_EQ(rotate.GetPrecision(), UsdGeomXformOp::PrecisionFloat);
    EXPECT_FALSE(translate.GetAttr().IsCustom());
    ASSERT_TRUE(translate.Set(GfVec3d(1, 2, 3)));
    ASSERT_TRUE(rotate.Set(GfVec3f(0, 0, 90)));
    ASSERT_TRUE(scale.Set(GfVec3f(2, 2, 2)));
    VtTokenArray order;
    ASSERT_TRUE(mesh.GetXformOpOrderAttr().Get(&order));
    EXPECT_EQ(std::vector<TfToken>(order.begin(), order.end()),
              Tokens({"xformOp:translate", "xformOp:rotateXYZ", "xformOp:scale"}));

    GfMatrix4d m;
    // Starts as true so that the check after the call proves the function wrote false.
    bool reset = true;
    ASSERT_TRUE(mesh.GetLocalTransformation(&m, &reset));
    EXPECT_FALSE(reset);
    // Scale first, then rotate, then translate: (1, 0, 0) -> (2, 0, 0) -> (0, 2, 0) -> (1, 4, 3).
    const GfVec3d p = m.Transform(GfVec3d(1, 0, 0));
    EXPECT_NEAR((p - GfVec3d(1, 4, 3)).GetLength(), 0, 1e-12);

    // An inverse op at the end of the order applies first: (1, 0, 0) -> (0, -2, -3) -> (0, -4, -6)
    // -> (4, 0, -6) -> (5, 2, -3).
    ASSERT_TRUE(mesh.AddTranslateOp(UsdGeomXformOp::PrecisionDouble, TfToken(), true));
    // The inverse op reads the same xformOp:translate attribute as the first op, so it needs no
    // value of its own: it undoes (1, 2, 3).
    ASSERT_TRUE(mesh.GetLocalTransformation(&m, &reset));
    EXPECT_NEAR((m.Transform(GfVec3d(1, 0, 0)) - GfVec3d(5, 2, -3)).GetLength(), 0, 1e-12);

    // The reset marker discards nothing after it and reports itself.
    ASSERT_TRUE(mesh.SetResetXformStack(true));
    EXPECT_TRUE(mesh.GetResetXformStack());
    // The four are translate, rotate, scale and the inverse translate; the marker is reported
    // through the flag and not counted as an op.
    EXPECT_EQ(mesh.GetOrderedXformOps(&reset).size(), 4u);
    EXPECT_TRUE(reset);
    ASSERT_TRUE(mesh.SetResetXformStack(false));
    // Passing true writes the marker ahead of the ops given, and the new order replaces the four
    // earlier entries.
    ASSERT_TRUE(mesh.SetXformOpOrder({scale}, true));
    ASSERT_TRUE(mesh.GetXformOpOrderAttr().Get(&order));
    EXPECT_EQ(std::vector<TfToken>(order.begin(), order.end()), Tokens({"!resetXformStack!", "xformOp:scale"}));

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(mesh.AddScaleOp()) << "xformOpOrder already holds it";
    // The order now holds just the scale op, so this is no duplicate entry; it fails because float
    // precision does not match the existing double3 attribute.
    EXPECT_FALSE(mesh.AddTranslateOp(UsdGeomXformOp::PrecisionFloat, TfToken(), false))
        << "the attribute exists as double3";
    mark.Clear();
    EXPECT_TRUE(UsdGeomXformable::IsTransformationAffectedByAttrNamed(TfToken("xformOpOrder")));
    EXPECT_TRUE(UsdGeomXformable::IsTransformationAffectedByAttrNamed(TfToken("xformOp:rotateX:a")));
    EXPECT_FALSE(UsdGeomXformable::IsTransformationAffectedByAttrNamed(TfToken("points")));
}

TEST(UsdGeomXformableTest, XformQueryCachesTheOpsAndUnitesTheirSamples) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/Geo"));
    const UsdGeomXformOp translate = mesh.AddTranslateOp();
    const UsdGeomXformOp rotate = mesh.AddRotateZOp();
    // The two ops have samples at different times, 1 and 3 against 2, so the union {1, 2, 3} can
    // come only from reading both.
    translate.Set(GfVec3d(0, 0, 0), 1.0);
    translate.Set(GfVec3d(10, 0, 0), 3.0);
    rotate.Set(90.0f, 2.0);
    const UsdGeomXformable::XformQuery query(mesh);
    EXPECT_TRUE(query.HasNonEmptyXformOpOrder());
    EXPECT_FALSE(query.GetResetXformStack());
    EXPECT_TRUE(query.TransformMightBeTimeVarying());
    EXPECT_TRUE(query.IsAttributeIncludedInLocalTransform(TfToken("xformOp:rotateZ")));
    EXPECT_FALSE(query.IsAttributeIncludedInLocalTransform(TfToken("points")));
    std::vector<double> times;
    ASSERT_TRUE(query.GetTimeSamples(&times));
    EXPECT_EQ(times, (std::vector<double>{1, 2, 3}));
    // The interval is closed and starts at 1.5, which drops the sample at 1 and keeps 2 and 3.
    ASSERT_TRUE(query.GetTimeSamplesInInterval(GfInterval(1.5, 10), &times));
    EXPECT_EQ(times, (std::vector<double>{2, 3}));
    GfMatrix4d m;
    // The rotation takes (1, 0, 0) to (0, 1, 0), and the interpolated translation then moves it to
    // (5, 1, 0).
    ASSERT_TRUE(query.GetLocalTransformation(&m, 2.0));
    // At time 2 the translation is halfway (5, 0, 0); the rotation turns first.
    EXPECT_NEAR((m.Transform(GfVec3d(1, 0, 0)) - GfVec3d(5, 1, 0)).GetLength(), 0, 1e-6);
    GfMatrix4d direct;
    bool reset = false;
    ASSERT_TRUE(mesh.GetLocalTransformation(&direct, &reset, 2.0));
    // Exact equality, without a tolerance: the query must give the same matrix as the mesh
    // evaluated directly at that time.
    EXPECT_EQ(m, direct);
    // A query built without a prim holds no ops.
    EXPECT_FALSE(UsdGeomXformable::XformQuery().HasNonEmptyXformOpOrder());
}

TEST(UsdGeomXformableTest, XformQueryReportsTheResetMarker) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/Geo"));
    mesh.AddTranslateOp().Set(GfVec3d(1, 2, 3));
    // The marker is written before the query is built, because the query reads the op order in its
    // constructor.
    ASSERT_TRUE(mesh.SetResetXformStack(true));
    const UsdGeomXformable::XformQuery query(mesh);
    EXPECT_TRUE(query.GetResetXformStack());
    EXPECT_TRUE(query.HasNonEmptyXformOpOrder());
}

}  // namespace
