#pragma once

// A view's conversions between world space and port pixels, taken from its camera matrices once so that
// a step's per-vertex work (millions of calls, on several threads) costs one matrix product each and never
// reaches back into the host.

#include <maya/M3dView.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>

#include <cmath>

class YmMavoViewProjection {
public:
    /// False when the view's matrices or port cannot be read.
    bool set(M3dView& view);
    /// The port pixel of a world point; false when it lies outside the port or the clip volume.
    bool worldToView(const MPoint& world, short& x, short& y) const {
        if (!m_valid) return false;
        double clip[4];
        transform(m_viewProjection, world.x, world.y, world.z, clip);
        return clipToView(clip[0], clip[1], clip[2], clip[3], x, y);
    }
    /// The ray through the pixel's centre, from the near to the far clip plane.
    bool viewToWorld(short x, short y, MPoint& nearPoint, MPoint& farPoint) const {
        if (!m_valid) return false;
        const double nx = 2.0 * (x + 0.5) / m_width - 1.0;
        const double ny = 2.0 * (y + 0.5) / m_height - 1.0;
        double q[4];
        transform(m_inverse, nx, ny, -1.0, q);
        nearPoint = MPoint(q[0] / q[3], q[1] / q[3], q[2] / q[3]);
        transform(m_inverse, nx, ny, 1.0, q);
        farPoint = MPoint(q[0] / q[3], q[1] / q[3], q[2] / q[3]);
        return true;
    }

    /// Joins an object's transformation (row vectors) in front of the view's, for `objectToView`.
    void setObject(const MMatrix& objectToWorld);
    /// The port pixel of a point of the object's space: one matrix product, as `worldToView` answers for
    /// the point carried to world space.
    bool objectToView(double x, double y, double z, short& sx, short& sy) const {
        const double(&m)[4][4] = m_objectToClip;
        return clipToView(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
                          x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                          x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2],
                          x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3], sx, sy);
    }

private:
    // The point (x, y, z, 1) times m, row vector on the left, each column summed in the order the host's
    // MPoint * MMatrix sums it (the w term times 1 is exact), so the answers are the same to the bit; inline,
    // as the steps make millions of these calls.
    static void transform(const double (&m)[4][4], double x, double y, double z, double (&out)[4]) {
        for (int c = 0; c < 4; ++c) out[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + 1.0 * m[3][c];
    }
    bool clipToView(double cx, double cy, double cz, double cw, short& x, short& y) const {
        if (!m_valid || !(cw > 0.0)) return false;
        const double px = (cx / cw + 1.0) * 0.5 * m_width;
        const double py = (cy / cw + 1.0) * 0.5 * m_height;
        x = toShort(std::floor(px));
        y = toShort(std::floor(py));
        return px >= 0.0 && py >= 0.0 && px < m_width && py < m_height && std::fabs(cz / cw) <= 1.0;
    }
    // Held in the range of a short as fmax(-32768, fmin(32767, v)) holds it (NaN gives 32767), without the
    // library calls.
    static short toShort(double v) {
        if (!(v <= 32767.0)) return 32767;
        return v < -32768.0 ? short(-32768) : static_cast<short>(v);
    }

    double m_viewProjection[4][4] = {};
    double m_objectToClip[4][4] = {};
    double m_inverse[4][4] = {};
    double m_width = 0.0;
    double m_height = 0.0;
    bool m_valid = false;
};
