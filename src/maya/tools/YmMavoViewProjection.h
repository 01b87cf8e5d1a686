#pragma once

// A view's conversions between world space and port pixels, taken from its camera matrices once so that
// a step's per-vertex work (millions of calls, on several threads) costs one matrix product each and never
// reaches back into the host.

#include <maya/M3dView.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>

class YmMavoViewProjection {
public:
    /// False when the view's matrices or port cannot be read.
    bool set(M3dView& view);
    /// The port pixel of a world point; false when it lies outside the port or the clip volume.
    bool worldToView(const MPoint& world, short& x, short& y) const;
    /// The ray through the pixel's centre, from the near to the far clip plane.
    bool viewToWorld(short x, short y, MPoint& nearPoint, MPoint& farPoint) const;

private:
    MMatrix m_viewProjection;
    MMatrix m_inverse;
    double m_width = 0.0;
    double m_height = 0.0;
    bool m_valid = false;
};
