#include "detail/CameraMatrices.h"

#include <maya/MFnCamera.h>

namespace MayaInternal {

MMatrix frustumMatrix(double l, double r, double b, double t, double n, double f) {
    MMatrix m;
    m(0, 0) = 2 * n / (r - l);
    m(1, 1) = 2 * n / (t - b);
    m(2, 0) = (r + l) / (r - l);
    m(2, 1) = (t + b) / (t - b);
    m(2, 2) = -(f + n) / (f - n);
    m(2, 3) = -1;
    m(3, 2) = -2 * f * n / (f - n);
    m(3, 3) = 0;
    return m;
}

MMatrix orthoMatrix(double l, double r, double b, double t, double n, double f) {
    MMatrix m;
    m(0, 0) = 2 / (r - l);
    m(1, 1) = 2 / (t - b);
    m(2, 2) = -2 / (f - n);
    m(3, 0) = -(r + l) / (r - l);
    m(3, 1) = -(t + b) / (t - b);
    m(3, 2) = -(f + n) / (f - n);
    return m;
}

MStatus cameraView(const MDagPath& camera, int width, int height, CameraView& out) {
    if (width <= 0 || height <= 0) return MStatus::kInvalidParameter;
    MStatus s;
    MFnCamera cam(camera, &s);
    if (!s) return MStatus::kInvalidParameter;
    out.orthographic = cam.isOrtho();
    out.nearClip = cam.nearClippingPlane();
    out.farClip = cam.farClippingPlane();
    if (!(out.farClip > out.nearClip) || (!out.orthographic && !(out.nearClip > 0)))
        return MStatus::kInvalidParameter;
    double l, r, b, t;
    s = cam.getViewingFrustum(double(width) / height, l, r, b, t, true, true);
    if (!s) return s;
    out.projection = out.orthographic ? orthoMatrix(l, r, b, t, out.nearClip, out.farClip)
                                      : frustumMatrix(l, r, b, t, out.nearClip, out.farClip);
    out.view = camera.inclusiveMatrixInverse();
    return MStatus::kSuccess;
}

}  // namespace MayaInternal
