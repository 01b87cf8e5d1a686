#pragma once
// The view and projection a camera gives a viewport, shared by the 3D views and the Viewport 2.0 frame.
#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MStatus.h>

namespace MayaInternal {

// Row-vector forms of glFrustum and glOrtho (OpenGL clip space, z from -w to w).
MMatrix frustumMatrix(double l, double r, double b, double t, double n, double f);
MMatrix orthoMatrix(double l, double r, double b, double t, double n, double f);

struct CameraView {
    MMatrix view;
    MMatrix projection;
    double nearClip = 0.1;
    double farClip = 10000.0;
    bool orthographic = false;
};

// The camera path's inclusive inverse, and the frustum of MFnCamera::getViewingFrustum for a port of
// width x height (overscan and squeeze applied, as the viewport draws them) between the clipping planes.
MStatus cameraView(const MDagPath& camera, int width, int height, CameraView& out);

}  // namespace MayaInternal
