// Cameras and frusta: field of view, the frustum's window, and the view and projection matrices,
// checked against numpy (matrix inverse, OpenGL's glFrustum and glOrtho matrices) and against the
// frustum's corners landing on the corners of clip space.
#include <mavotest/Process.h>
#include <pxr/base/gf/camera.h>
#include <pxr/base/gf/frustum.h>
#include <pxr/base/gf/rotation.h>
#include <pxr/base/tf/errorMark.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>

#include <cmath>
#include <sstream>

// Cameras are built from known rigid transforms and lens values, and the frusta derived from them
// are checked in three ways: against matrices computed by a Python script, against corner points
// carried through view and projection, and against values worked out by hand. The later tests
// cover the lens setters, frusta from scaled or mirrored transforms, and the rotation class that
// the others rely on. Vectors are rows throughout, so in a matrix product the left factor acts
// first.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Reads 16 numbers per camera: the transform, then window l r b t, near, far and the kind; prints
// the inverse of the transform and the OpenGL projection (transposed for row vectors).
const char *kReference = R"(
import sys, numpy as np
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    if not v: continue
    xf = np.array(v[:16]).reshape(4, 4)
    l, r, b, t, n, f, ortho = v[16:23]
    if ortho:
        p = np.array([[2/(r-l), 0, 0, -(r+l)/(r-l)], [0, 2/(t-b), 0, -(t+b)/(t-b)],
                      [0, 0, -2/(f-n), -(f+n)/(f-n)], [0, 0, 0, 1]])
    else:
        L, R, B, T = l*n, r*n, b*n, t*n
        p = np.array([[2*n/(R-L), 0, (R+L)/(R-L), 0], [0, 2*n/(T-B), (T+B)/(T-B), 0],
                      [0, 0, -(f+n)/(f-n), -2*f*n/(f-n)], [0, 0, -1, 0]])
    print(' '.join(repr(x) for x in np.linalg.inv(xf).flatten()) + ' ' + ' '.join(repr(x) for x in p.T.flatten()))
)";

GfMatrix4d Rigid(const GfVec3d &axis, double degrees, const GfVec3d &translate) {
    GfMatrix4d m;
    // Setting the rotation clears the translation, so it has to come first; SetTranslateOnly then
    // fills in the last row and leaves the rotation as it is.
    m.SetRotate(GfRotation(axis, degrees));
    m.SetTranslateOnly(translate);
    return m;
}

TEST(GfCameraTest, FrustumMatricesMatchOpenGlsAndInvertTheTransform) {
    std::vector<GfCamera> cameras;
    cameras.emplace_back(Rigid(GfVec3d(1, 2, 3), 30, GfVec3d(4, 5, 6)), GfCamera::Perspective, 36.0f, 24.0f, 1.5f,
                         -2.0f, 35.0f, GfRange1f(0.1f, 1000.0f));
    // Lens and clipping are left at their defaults, which the near and far check further down
    // relies on.
    cameras.emplace_back(Rigid(GfVec3d(0, 1, 0), -120, GfVec3d(-3, 0, 2)));
    cameras.emplace_back(Rigid(GfVec3d(1, 0, 0), 45, GfVec3d(0, 10, 0)), GfCamera::Orthographic, 200.0f, 100.0f, 10.0f,
                         0.0f, 50.0f, GfRange1f(2.0f, 50.0f));
    std::ostringstream in;
    // 17 significant digits carry a double through text unchanged, so the 1e-9 tolerance below is
    // not used up by printing.
    in.precision(17);
    std::vector<GfFrustum> frusta;
    for (const GfCamera &cam : cameras) {
        const GfFrustum fr = cam.GetFrustum();
        frusta.push_back(fr);
        const GfMatrix4d xf = cam.GetTransform();
        // Each line holds 16 matrix entries, 6 window and depth values and the kind, 23 numbers in
        // the order the script unpacks them.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                in << xf[r][c] << " ";
        in << fr.GetWindow().GetMin()[0] << " " << fr.GetWindow().GetMax()[0] << " " << fr.GetWindow().GetMin()[1]
           << " " << fr.GetWindow().GetMax()[1] << " " << fr.GetNearFar().GetMin() << " " << fr.GetNearFar().GetMax()
           << " " << (cam.GetProjection() == GfCamera::Orthographic ? 1 : 0) << "\n";
    }
    const auto ref = mavotest::pythonRows(kReference, {}, in.str());
    ASSERT_EQ(ref.size(), cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i) {
        SCOPED_TRACE(i);
        // Two 4x4 matrices per camera: entries 0 to 15 are the inverse transform, 16 to 31 the
        // projection.
        ASSERT_EQ(ref[i].size(), 32u);
        const GfMatrix4d view = frusta[i].ComputeViewMatrix(), proj = frusta[i].ComputeProjectionMatrix();
        // Row-major unpacking: k = 6 is row 1, column 2. The script has already transposed the
        // projection, so both matrices use the same indexing.
        for (int k = 0; k < 16; ++k) {
            EXPECT_NEAR(view[k / 4][k % 4], ref[i][k], 1e-9) << "view " << k;
            EXPECT_NEAR(proj[k / 4][k % 4], ref[i][16 + k], 1e-9) << "projection " << k;
        }
    }
    // The window is the aperture (with its offset) over the focal length, in world units.
    const GfRange2d w = frusta[0].GetWindow();
    // Half of the 36 aperture is 18 and the offset is 1.5, so the left edge is -16.5 / 35, about
    // -0.471. The top edge is half of 24 less 2, giving 10 / 35.
    EXPECT_NEAR(w.GetMin()[0], (1.5 - 18.0) / 35.0, 1e-7);
    EXPECT_NEAR(w.GetMax()[1], (-2.0 + 12.0) / 35.0, 1e-7);
    // Apertures are in tenths of a world unit and there is no division by the focal length: (10 +
    // 100) * 0.1 = 11.
    EXPECT_NEAR(frusta[2].GetWindow().GetMax()[0], (10.0 + 100.0) * 0.1, 1e-5) << "orthographic: world units";
    EXPECT_EQ(frusta[1].GetNearFar(), GfRange1d(1, 1000000));
    EXPECT_EQ(frusta[2].GetProjectionType(), GfFrustum::Orthographic);
}

// Points at the frustum's near and far corners land on the corners of clip space.
TEST(GfCameraTest, FrustumCornersMapToTheClipCube) {
    const GfCamera cam(Rigid(GfVec3d(2, -1, 0.5), 70, GfVec3d(1, 2, 3)), GfCamera::Perspective, 30.0f, 20.0f, 3.0f,
                       1.0f, 42.0f, GfRange1f(0.5f, 80.0f));
    const GfFrustum fr = cam.GetFrustum();
    // The view matrix stands on the left because it must act on the row vector before the
    // projection.
    const GfMatrix4d toClip = fr.ComputeViewMatrix() * fr.ComputeProjectionMatrix();
    const GfRange2d w = fr.GetWindow();
    for (double depth : {0.5, 80.0})
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of the corner number selects right over left and bit 1 top over bottom, so
            // corner 2 is the top left.
            const double x = (corner & 1) ? w.GetMax()[0] : w.GetMin()[0];
            const double y = (corner & 2) ? w.GetMax()[1] : w.GetMin()[1];
            // The window is measured at distance 1 from the eye, so its edges grow with depth. The
            // camera looks down -z, hence the negative depth.
            const GfVec3d eye(x * depth, y * depth, -depth);
            const GfVec3d world = cam.GetTransform().Transform(eye);
            const GfVec3d ndc = toClip.Transform(world);
            EXPECT_NEAR(ndc[0], (corner & 1) ? 1 : -1, 1e-9);
            EXPECT_NEAR(ndc[1], (corner & 2) ? 1 : -1, 1e-9);
            // OpenGL's depth range: the near plane lands on -1 and the far plane on 1.
            EXPECT_NEAR(ndc[2], depth == 0.5 ? -1 : 1, 1e-9);
        }
    EXPECT_NEAR((fr.ComputeViewDirection() - cam.GetTransform().TransformDir(GfVec3d(0, 0, -1))).GetLength(), 0,
                1e-12);
    EXPECT_NEAR((fr.ComputeUpVector() - cam.GetTransform().TransformDir(GfVec3d(0, 1, 0))).GetLength(), 0, 1e-12);
    EXPECT_NEAR((fr.GetPosition() - GfVec3d(1, 2, 3)).GetLength(), 0, 1e-12);
}

TEST(GfCameraTest, FieldOfViewAndApertureSettersAgree) {
    GfCamera cam;
    EXPECT_NEAR(cam.GetHorizontalAperture(), 20.955, 1e-5);
    EXPECT_NEAR(cam.GetVerticalAperture(), 15.2908, 1e-4);
    EXPECT_EQ(cam.GetFocalLength(), 50.0f);
    // Twice the arctangent of half the aperture over the focal length: 20.955 / (2 * 50) gives
    // about 23.67 degrees.
    EXPECT_NEAR(cam.GetFieldOfView(GfCamera::FOVHorizontal), 2 * std::atan(20.955 / 100.0) * 180 / M_PI, 1e-4);
    cam.SetPerspectiveFromAspectRatioAndFieldOfView(2.0f, 60.0f, GfCamera::FOVVertical);
    EXPECT_NEAR(cam.GetFieldOfView(GfCamera::FOVVertical), 60.0, 1e-4);
    EXPECT_NEAR(cam.GetAspectRatio(), 2.0, 1e-6);
    // The horizontal aperture is kept at its default; the vertical aperture and the focal length
    // are what change to reach the requested ratio and angle.
    EXPECT_NEAR(cam.GetHorizontalAperture(), GfCamera::DEFAULT_HORIZONTAL_APERTURE, 1e-5);
    cam.SetOrthographicFromAspectRatioAndSize(1.5f, 12.0f, GfCamera::FOVHorizontal);
    EXPECT_EQ(cam.GetProjection(), GfCamera::Orthographic);
    // For an orthographic camera the field of view is a size in world units, not an angle: 12 wide
    // at a ratio of 1.5 is 8 high.
    EXPECT_NEAR(cam.GetFieldOfView(GfCamera::FOVHorizontal), 12.0, 1e-5);
    EXPECT_NEAR(cam.GetFieldOfView(GfCamera::FOVVertical), 8.0, 1e-5);
    cam.SetVerticalAperture(0);
    // A zero height gives a ratio of 0 instead of a division by zero.
    EXPECT_EQ(cam.GetAspectRatio(), 0.0f);
    EXPECT_EQ(GfCamera(), GfCamera());
    EXPECT_NE(GfCamera(), cam);
}

// Scaled or mirrored camera transforms give a rigid frustum: scale is taken out and a mirror in x
// put back, so the view keeps looking down the camera's -z.
TEST(GfFrustumTest, ScaledAndMirroredTransformsGiveARigidFrustum) {
    GfMatrix4d xf = Rigid(GfVec3d(0, 0, 1), 90, GfVec3d(1, 0, 0));
    // The scale is the left factor, so it stretches the camera's own axes before the rotation.
    // Taking it out must leave exactly the 90 degree turn about z.
    xf = GfMatrix4d().SetScale(GfVec3d(2, 3, 4)) * xf;
    const GfFrustum scaled(xf, GfRange2d(GfVec2d(-1, -1), GfVec2d(1, 1)), GfRange1d(1, 10), GfFrustum::Perspective);
    EXPECT_NEAR(scaled.GetRotation().GetAngle(), 90.0, 1e-9);
    EXPECT_NEAR((scaled.GetRotation().GetAxis() - GfVec3d(0, 0, 1)).GetLength(), 0, 1e-9);
    GfMatrix4d mirrored = GfMatrix4d().SetScale(GfVec3d(-1, 1, 1)) * Rigid(GfVec3d(0, 1, 0), 30, GfVec3d(0, 0, 5));
    const GfFrustum m(mirrored, GfRange2d(GfVec2d(-1, -1), GfVec2d(1, 1)), GfRange1d(1, 10), GfFrustum::Perspective);
    // Mirroring x does not touch the z axis, so the view direction has to be the one the mirrored
    // matrix itself gives.
    EXPECT_NEAR((m.ComputeViewDirection() - mirrored.TransformDir(GfVec3d(0, 0, -1))).GetLength(), 0, 1e-9);
    EXPECT_NEAR(GfFrustum().ComputeAspectRatio(), 1.0, 0);
    EXPECT_EQ(GfFrustum().GetNearFar(), GfRange1d(1, 10));
    GfMatrix4d singular(1.0);
    // The third row becomes all zero, so no orthonormal basis can be recovered; the call returns
    // false and issues one warning.
    singular[2][2] = 0;
    TfErrorMark mark;
    // Must be in place before the call whose warning it counts.
    usdsim::DiagnosticCapture capture;
    EXPECT_FALSE(singular.Orthonormalize());
    EXPECT_EQ(capture.Warnings().size(), 1u);
}

TEST(GfRotationTest, QuaternionsAxisAnglesAndComposition) {
    // The first axis has length 2 on purpose for the checks below: axes are normalized, so its
    // length affects neither the angle nor the result.
    const GfRotation a(GfVec3d(0, 0, 2), 90), b(GfVec3d(1, 0, 0), 90);
    EXPECT_NEAR((a.TransformDir(GfVec3d(1, 0, 0)) - GfVec3d(0, 1, 0)).GetLength(), 0, 1e-12);
    const GfRotation ab = a * b;  // a first, then b
    // The first turn takes x to y and the second takes y to z. In the opposite order x would stay
    // put under b and end on y.
    EXPECT_NEAR((ab.TransformDir(GfVec3d(1, 0, 0)) - GfVec3d(0, 0, 1)).GetLength(), 0, 1e-12);
    GfMatrix4d ma, mb;
    ma.SetRotate(a);
    mb.SetRotate(b);
    const GfVec3d v(0.3, -0.7, 0.2);
    // The matrix product composes in the same left-to-right order as the rotation product.
    EXPECT_NEAR(((ma * mb).TransformDir(v) - ab.TransformDir(v)).GetLength(), 0, 1e-12);
    EXPECT_NEAR((GfRotation(a.GetQuat()).GetAxis() - GfVec3d(0, 0, 1)).GetLength(), 0, 1e-12);
    EXPECT_NEAR((ma.ExtractRotation().TransformDir(v) - a.TransformDir(v)).GetLength(), 0, 1e-12);
    // Builds the turn from one direction to another; neither vector is of unit length, and only
    // their directions count.
    const GfRotation turn(GfVec3d(1, 1, 0), GfVec3d(0, 0, 3));
    EXPECT_NEAR((turn.TransformDir(GfVec3d(1, 1, 0).GetNormalized()) - GfVec3d(0, 0, 1)).GetLength(), 0, 1e-12);
    // Opposite vectors have a zero cross product, so they do not determine an axis. Any
    // perpendicular axis with a half turn is correct, and therefore only the turned vector is
    // checked.
    const GfRotation flip(GfVec3d(1, 0, 0), GfVec3d(-1, 0, 0));
    EXPECT_NEAR((flip.TransformDir(GfVec3d(1, 0, 0)) - GfVec3d(-1, 0, 0)).GetLength(), 0, 1e-12);
}

}  // namespace
