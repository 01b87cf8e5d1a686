// UsdGeomCamera and UsdGeomPointInstancer: USD's published attribute lists and fallbacks, world
// transforms through Xformable ancestors, GfCamera conversions, and stages
// with both written to usda and read back.
#include <mavotest/TempDir.h>
#include <pxr/base/gf/camera.h>
#include <pxr/base/gf/quatd.h>
#include <pxr/base/gf/range1f.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <gtest/gtest.h>
#include <usdsim/TestValues.h>

#include <cmath>

// Builds small USD stages, authors cameras and point instancers through their typed schemas, and
// compares what comes back with literal expected values. Every test makes its own stage, so they
// share no state and can run in any order. Transform tests author xform ops on a parent and a
// camera, then compare the composed matrices, either cell by cell or through ExpectMatrixNear.
// File tests go through a temporary usda file: one writes it from a stage and the other from
// literal text, and both read it with a newly opened stage.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using usdsim::Tokens;

// Compares cell by cell so that a failure names the row and column. EXPECT_NEAR accepts a
// difference equal to eps, so callers that pass 0 ask for exact equality.
void ExpectMatrixNear(const GfMatrix4d &a, const GfMatrix4d &b, double eps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a[r][c], b[r][c], eps) << "row " << r << " column " << c;
}

// Lists from USD's usdGeom schema documentation, bases first (relationships are not listed).
TEST(UsdGeomCameraTest, AttributeNameListsEqualUsdsPublishedLists) {
    const TfTokenVector boundable = Tokens({"visibility", "purpose", "xformOpOrder", "extent"});
    const TfTokenVector instancerOwn =
        Tokens({"protoIndices", "ids", "positions", "orientations", "orientationsf", "scales", "velocities",
                "accelerations", "angularVelocities", "invisibleIds"});
    TfTokenVector instancer = boundable;
    instancer.insert(instancer.end(), instancerOwn.begin(), instancerOwn.end());
    // Passing false leaves out the inherited names. The vectors are compared in order, so a
    // reordered list fails just as a missing name does.
    EXPECT_EQ(UsdGeomPointInstancer::GetSchemaAttributeNames(false), instancerOwn);
    EXPECT_EQ(UsdGeomPointInstancer::GetSchemaAttributeNames(), instancer);

    const TfTokenVector cameraOwn =
        Tokens({"projection", "horizontalAperture", "verticalAperture", "horizontalApertureOffset",
                "verticalApertureOffset", "focalLength", "clippingRange", "clippingPlanes", "fStop", "focusDistance",
                "stereoRole", "shutter:open", "shutter:close", "exposure"});
    // The camera's inherited part has no "extent", unlike the instancer's list above, because a
    // camera is Xformable but not Boundable.
    TfTokenVector camera = Tokens({"visibility", "purpose", "xformOpOrder"});
    camera.insert(camera.end(), cameraOwn.begin(), cameraOwn.end());
    EXPECT_EQ(UsdGeomCamera::GetSchemaAttributeNames(false), cameraOwn);
    EXPECT_EQ(UsdGeomCamera::GetSchemaAttributeNames(), camera);
}

TEST(UsdGeomCameraTest, UnauthoredAttributesResolveToUsdsFallbacks) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomCamera cam = UsdGeomCamera::Define(stage, SdfPath("/Cam"));
    ASSERT_TRUE(cam);
    // One variable receives each row's value in turn. The ASSERT on Get stops the test before a
    // value left from the previous row could be compared.
    float f = 0;
    struct FloatFallback {
        UsdAttribute attr;
        float value;
    };
    // Exact float comparison works here because each fallback is a float attribute and the
    // expected number is the same decimal rounded to float.
    const FloatFallback floats[] = {
        {cam.GetHorizontalApertureAttr(), 20.955f}, {cam.GetVerticalApertureAttr(), 15.2908f},
        {cam.GetHorizontalApertureOffsetAttr(), 0.0f}, {cam.GetFocalLengthAttr(), 50.0f},
        {cam.GetFStopAttr(), 0.0f}, {cam.GetExposureAttr(), 0.0f}};
    for (const auto &c : floats) {
        ASSERT_TRUE(c.attr.Get(&f)) << c.attr.GetName();
        EXPECT_EQ(f, c.value) << c.attr.GetName();
    }
    GfVec2f range;
    ASSERT_TRUE(cam.GetClippingRangeAttr().Get(&range));
    EXPECT_EQ(range, GfVec2f(1, 1000000));
    TfToken t;
    ASSERT_TRUE(cam.GetProjectionAttr().Get(&t));
    EXPECT_EQ(t, UsdGeomTokens->perspective);
    ASSERT_TRUE(cam.GetStereoRoleAttr().Get(&t));
    EXPECT_EQ(t, UsdGeomTokens->mono);
    EXPECT_EQ(cam.GetStereoRoleAttr().GetVariability(), SdfVariabilityUniform);
    // Starts at a value other than the expected 0, so a Get that reported success without writing
    // would still fail the comparison.
    double shutter = -1;
    ASSERT_TRUE(cam.GetShutterCloseAttr().Get(&shutter));
    EXPECT_EQ(shutter, 0.0);
    // Starts with one plane so that the empty result must come from Get. An empty array is a
    // fallback value here, which differs from having no value.
    VtVec4fArray planes{GfVec4f(1)};
    ASSERT_TRUE(cam.GetClippingPlanesAttr().Get(&planes));
    EXPECT_TRUE(planes.empty());

    const UsdGeomPointInstancer inst = UsdGeomPointInstancer::Define(stage, SdfPath("/Inst"));
    VtInt64Array invisible{7};
    ASSERT_TRUE(inst.GetInvisibleIdsAttr().Get(&invisible));
    EXPECT_TRUE(invisible.empty());
    // The attribute exists through the schema but resolves to nothing, in contrast to invisibleIds
    // above, whose fallback is an empty array.
    EXPECT_FALSE(inst.GetPositionsAttr().HasValue()) << "no fallback";
    EXPECT_EQ(inst.GetOrientationsAttr().GetTypeName(), SdfValueTypeNames->QuathArray);
    EXPECT_EQ(inst.GetOrientationsfAttr().GetTypeName(), SdfValueTypeNames->QuatfArray);
    EXPECT_EQ(inst.GetScalesAttr().GetTypeName(), SdfValueTypeNames->Float3Array);
}

// Parent ops [translate (5, 0, 0), rotateZ 90]: a point p goes to p R + T. The child's own
// translation (1, 0, 0) lands at (0, 1, 0) + (5, 0, 0), unless the child resets the stack.
TEST(UsdGeomCameraTest, WorldTransformsComposeXformableAncestorsUntilAReset) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomXformable rig(stage->DefinePrim(SdfPath("/Rig"), TfToken("Xform")));
    // The order of the two Add calls sets xformOpOrder, and the op added last acts on a point
    // first. Swapped, the child's origin would go (1, 0, 0) to (6, 0, 0) and then turn to (0, 6,
    // 0), not (5, 1, 0).
    ASSERT_TRUE(rig.AddTranslateOp().Set(GfVec3d(5, 0, 0)));
    ASSERT_TRUE(rig.AddRotateZOp().Set(90.0f));
    stage->DefinePrim(SdfPath("/Rig/Group"));  // typeless: no transform of its own
    const UsdGeomCamera cam = UsdGeomCamera::Define(stage, SdfPath("/Rig/Group/Cam"));
    ASSERT_TRUE(cam.AddTranslateOp().Set(GfVec3d(1, 0, 0)));

    const GfMatrix4d world = cam.ComputeLocalToWorldTransform(UsdTimeCode::Default());
    // Gf matrices multiply row vectors, so row 3 holds the translation and rows 0 to 2 hold the
    // images of the axes.
    EXPECT_NEAR(world[3][0], 5, 1e-12);
    EXPECT_NEAR(world[3][1], 1, 1e-12);
    EXPECT_NEAR(world[3][2], 0, 1e-12);
    EXPECT_NEAR(world[0][1], 1, 1e-7) << "x axis turned onto y";
    // Leaves out the camera's own op: the typeless group adds nothing, so the rig's translation
    // (5, 0, 0) remains, without the extra 1 in y.
    const GfMatrix4d parent = cam.ComputeParentToWorldTransform(UsdTimeCode::Default());
    EXPECT_NEAR(parent[3][0], 5, 1e-12);
    EXPECT_NEAR(parent[3][1], 0, 1e-12);
    ExpectMatrixNear(rig.ComputeParentToWorldTransform(UsdTimeCode::Default()), GfMatrix4d(1.0), 0);

    // Puts the reset marker at the front of xformOpOrder and keeps the translate op, so the
    // camera's own (1, 0, 0) is still applied while the rig's ops drop out.
    ASSERT_TRUE(cam.SetResetXformStack(true));
    const GfMatrix4d reset = cam.ComputeLocalToWorldTransform(UsdTimeCode::Default());
    GfMatrix4d own(1.0);
    own.SetRow(3, GfVec4d(1, 0, 0, 1));
    ExpectMatrixNear(reset, own, 0);
}

TEST(UsdGeomCameraTest, GfCameraConversionsRoundTripUnderATransformedParent) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomXformable rig(stage->DefinePrim(SdfPath("/Rig"), TfToken("Xform")));
    // Both rig ops get a sample at time 1 and no default value, so the conversions below must use
    // time 1 as well to see the parent's transform.
    ASSERT_TRUE(rig.AddTranslateOp().Set(GfVec3d(2, -1, 4), UsdTimeCode(1)));
    ASSERT_TRUE(rig.AddRotateXYZOp().Set(GfVec3f(10, 20, 30), UsdTimeCode(1)));
    UsdGeomCamera cam = UsdGeomCamera::Define(stage, SdfPath("/Rig/Cam"));

    // An unauthored camera is GfCamera's own default apart from the transform.
    const GfCamera plain = cam.GetCamera(UsdTimeCode(1));
    const GfCamera reference;
    EXPECT_EQ(plain.GetHorizontalAperture(), reference.GetHorizontalAperture());
    EXPECT_EQ(plain.GetVerticalAperture(), reference.GetVerticalAperture());
    EXPECT_EQ(plain.GetFocalLength(), reference.GetFocalLength());
    EXPECT_EQ(plain.GetClippingRange(), reference.GetClippingRange());
    EXPECT_EQ(plain.GetProjection(), GfCamera::Perspective);

    GfMatrix4d placed(1.0);
    // The quaternion holds half the angle, so 0.3 gives a turn of 0.6 radians about y. SetRotate
    // also clears the translation, which is why row 3 is filled in afterwards.
    placed.SetRotate(GfQuatd(std::cos(0.3), GfVec3d(0, std::sin(0.3), 0)));
    placed.SetRow(3, GfVec4d(3, 4, 5, 1));
    // The apertures, offsets, focal length, clip range, f-stop and focus distance all get
    // different numbers, so two fields swapped in either direction of the conversion would show up
    // below.
    GfCamera camera(placed, GfCamera::Orthographic, 30.0f, 20.0f, 1.5f, -0.5f, 35.0f, GfRange1f(0.5f, 500.0f),
                    {GfVec4f(0, 0, 1, 2)}, 2.8f, 120.0f);
    // GfCamera carries a world transform, while the prim stores a local one. The matrix is
    // multiplied by the inverse of the parent's world transform at this time before it is written
    // to a single transform op.
    cam.SetFromCamera(camera, UsdTimeCode(1));
    // Starts as true so that the later EXPECT_FALSE shows the call wrote the flag.
    bool resets = true;
    const std::vector<UsdGeomXformOp> ops = cam.GetOrderedXformOps(&resets);
    // Stops the test before ops[0] is read if the list is empty, and also shows that the
    // conversion left one op rather than separate translate and rotate ops.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].GetOpName(), TfToken("xformOp:transform"));
    EXPECT_FALSE(resets);

    const GfCamera back = cam.GetCamera(UsdTimeCode(1));
    // The matrix went through the parent's inverse and back through the parent, so rounding is
    // allowed for. The remaining fields are copied as stored and are compared exactly.
    ExpectMatrixNear(back.GetTransform(), placed, 1e-9);
    EXPECT_EQ(back.GetProjection(), GfCamera::Orthographic);
    EXPECT_EQ(back.GetHorizontalAperture(), 30.0f);
    EXPECT_EQ(back.GetVerticalAperture(), 20.0f);
    EXPECT_EQ(back.GetHorizontalApertureOffset(), 1.5f);
    EXPECT_EQ(back.GetVerticalApertureOffset(), -0.5f);
    EXPECT_EQ(back.GetFocalLength(), 35.0f);
    EXPECT_EQ(back.GetClippingRange(), GfRange1f(0.5f, 500.0f));
    EXPECT_EQ(back.GetClippingPlanes(), std::vector<GfVec4f>{GfVec4f(0, 0, 1, 2)});
    EXPECT_EQ(back.GetFStop(), 2.8f);
    EXPECT_EQ(back.GetFocusDistance(), 120.0f);
}

TEST(UsdGeomCameraTest, InstancersAndCamerasRoundTripThroughUsda) {
    // Declared before the stages, so it is destroyed after them and outlives their use of the
    // file.
    mavotest::TempDir dir;
    const std::string file = dir.file("instancer.usda");
    // Each component here and in the float array below is exact in binary, so neither half
    // precision nor the text form changes it and equality can be exact.
    const VtQuathArray orientations{GfQuath(1, 0, 0, 0), GfQuath(0.5f, 0.5f, 0.5f, 0.5f)};
    const VtQuatfArray orientationsf{GfQuatf(0.25f, 0.5f, 0.75f, 0.125f), GfQuatf(1, 0, 0, 0)};
    {
        // The inner scope drops the writing stage and its layer before the file is opened again. A
        // layer still alive would be found in Sdf's registry and reused, and the file's text would
        // not be tested.
        UsdStageRefPtr stage = UsdStage::CreateNew(file);
        const UsdGeomPointInstancer inst = UsdGeomPointInstancer::Define(stage, SdfPath("/Crowd"));
        // A relationship stores paths, so its targets can be set although no prims are defined at
        // A and B.
        ASSERT_TRUE(inst.CreatePrototypesRel().SetTargets({SdfPath("/Crowd/Protos/A"), SdfPath("/Crowd/Protos/B")}));
        ASSERT_TRUE(inst.CreateProtoIndicesAttr(VtValue(VtIntArray{0, 1})));
        ASSERT_TRUE(inst.CreateIdsAttr(VtValue(VtInt64Array{10, 11})));
        ASSERT_TRUE(inst.CreatePositionsAttr(VtValue(VtVec3fArray{GfVec3f(0, 0, 0), GfVec3f(1, 2, 3)})));
        ASSERT_TRUE(inst.CreateOrientationsAttr(VtValue(orientations)));
        ASSERT_TRUE(inst.CreateOrientationsfAttr(VtValue(orientationsf)));
        ASSERT_TRUE(inst.CreateScalesAttr(VtValue(VtVec3fArray{GfVec3f(1), GfVec3f(0.5f)})));
        // Invisible ids refer to values of the ids attribute, not to positions in the arrays: 11
        // names the second instance, whose index is 1.
        ASSERT_TRUE(inst.CreateInvisibleIdsAttr(VtValue(VtInt64Array{11})));
        UsdGeomCamera cam = UsdGeomCamera::Define(stage, SdfPath("/Cam"));
        GfCamera camera;
        camera.SetFocalLength(85.0f);
        camera.SetClippingPlanes({GfVec4f(1, 0, 0, -3)});
        cam.SetFromCamera(camera, UsdTimeCode::Default());
        // Left differs from the fallback mono, and the shutter value below differs from its
        // fallback of 0, so reading them back shows that the file carried authored values.
        ASSERT_TRUE(cam.CreateStereoRoleAttr(VtValue(UsdGeomTokens->left)));
        ASSERT_TRUE(cam.CreateShutterOpenAttr(VtValue(-0.25)));
        // Until Save the edits exist in memory alone, so this has to come before the scope ends.
        stage->Save();
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    const UsdGeomPointInstancer inst = UsdGeomPointInstancer::Get(stage, SdfPath("/Crowd"));
    ASSERT_TRUE(inst);
    SdfPathVector protos;
    ASSERT_TRUE(inst.GetPrototypesRel().GetTargets(&protos));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(protos, (SdfPathVector{SdfPath("/Crowd/Protos/A"), SdfPath("/Crowd/Protos/B")}));
    VtQuathArray qh;
    ASSERT_TRUE(inst.GetOrientationsAttr().Get(&qh));
    EXPECT_EQ(qh, orientations);
    VtQuatfArray qf;
    ASSERT_TRUE(inst.GetOrientationsfAttr().Get(&qf));
    EXPECT_EQ(qf, orientationsf);
    VtInt64Array invisible;
    ASSERT_TRUE(inst.GetInvisibleIdsAttr().Get(&invisible));
    EXPECT_EQ(invisible, VtInt64Array{11});
    const UsdGeomCamera cam = UsdGeomCamera::Get(stage, SdfPath("/Cam"));
    const GfCamera back = cam.GetCamera(UsdTimeCode::Default());
    EXPECT_EQ(back.GetFocalLength(), 85.0f);
    EXPECT_EQ(back.GetClippingPlanes(), std::vector<GfVec4f>{GfVec4f(1, 0, 0, -3)});
    TfToken role;
    ASSERT_TRUE(cam.GetStereoRoleAttr().Get(&role));
    EXPECT_EQ(role, UsdGeomTokens->left);
    double open = 0;
    ASSERT_TRUE(cam.GetShutterOpenAttr().Get(&open));
    EXPECT_EQ(open, -0.25);
}

// xformOpOrder read from usda text keeps the reset marker: the prim's world transform is its own.
TEST(UsdGeomCameraTest, ResetXformStackReadFromUsdaCutsTheParentsOff) {
    mavotest::TempDir dir;
    const std::string file = dir.file("reset.usda");
    // The text is written by hand so that the marker arrives through the usda parser and not
    // through SetResetXformStack. The matrix lists rows, so its last row (2, 3, 4, 1) is the
    // translation.
    mavotest::writeFile(file, "#usda 1.0\n\ndef Xform \"Rig\"\n{\n"
                              "    double3 xformOp:translate = (10, 0, 0)\n"
                              "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n\n"
                              "    def Camera \"Cam\"\n    {\n"
                              "        matrix4d xformOp:transform = ( (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (2, 3, 4, 1) )\n"
                              "        uniform token[] xformOpOrder = [\"!resetXformStack!\", \"xformOp:transform\"]\n"
                              "    }\n}\n");
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    const UsdGeomCamera cam = UsdGeomCamera::Get(stage, SdfPath("/Rig/Cam"));
    ASSERT_TRUE(cam);
    EXPECT_TRUE(cam.GetResetXformStack());
    GfMatrix4d expected(1.0);
    expected.SetRow(3, GfVec4d(2, 3, 4, 1));
    ExpectMatrixNear(cam.ComputeLocalToWorldTransform(UsdTimeCode::Default()), expected, 0);
    GfMatrix4d parent(1.0);
    parent.SetRow(3, GfVec4d(10, 0, 0, 1));
    // The parent's transform is reported without regard to the camera's marker, so it is still
    // (10, 0, 0) while the camera's world transform ignores it.
    ExpectMatrixNear(cam.ComputeParentToWorldTransform(UsdTimeCode::Default()), parent, 0);
    // Taking the marker away joins the camera to its parent again: x becomes 2 + 10 = 12, exact in
    // doubles, hence the zero tolerance. The change stays on the open stage and is not saved.
    ASSERT_TRUE(cam.SetResetXformStack(false));
    EXPECT_NEAR(cam.ComputeLocalToWorldTransform(UsdTimeCode::Default())[3][0], 12, 0);
}

}  // namespace
