#ifndef MAVOUSD_RODTOBSPLINE_H
#define MAVOUSD_RODTOBSPLINE_H

#include <pxr/base/gf/vec3f.h>

#include <algorithm>
#include <cstddef>

/// Extra control points that turn a strand's vertices into a uniform cubic B-spline through its
/// first and last vertex. `Degree` is the curve degree and `RootExtension` whether the curve starts
/// from a root point in front of the first vertex.
template <int Degree, bool RootExtension>
struct RodToBSpline;

template <>
struct RodToBSpline<3, true> {
    /// `p` points at the first of `n` values (n >= 2) with three free entries before it and one
    /// after; `root` is the root point (it may be p itself). Writes p[-3], p[-2], p[-1] so that the
    /// curve starts at the root's projection on the first segment's line (kept behind p[0]) and
    /// passes through p[0], and p[n] = 2 p[n-1] - p[n-2] so that it ends at p[n-1].
    static void Convert(PXR_NS::GfVec3f* p, std::size_t n, const PXR_NS::GfVec3f* root) {
        const PXR_NS::GfVec3f p0 = p[0], p1 = p[1], r = *root;
        const PXR_NS::GfVec3f d = p1 - p0;
        // The smallest normal float keeps the division defined for a zero-length first segment.
        const float a = std::min(PXR_NS::GfDot(r - p0, d), 0.0f);
        const float s = a / (PXR_NS::GfDot(d, d) + 1.17549435e-38f);
        PXR_NS::GfVec3f q, t;
        for (int k = 0; k < 3; ++k) {
            q[k] = p0[k] + static_cast<float>(static_cast<double>(d[k]) * static_cast<double>(s));
            t[k] = static_cast<float>(static_cast<double>(p0[k] - q[k]) * static_cast<double>(0.2f));
        }
        for (int k = 0; k < 3; ++k) {
            p[-3][k] = static_cast<float>(6.0 * r[k]) - static_cast<float>(4.0 * q[k]) - p0[k];
            p[-2][k] = q[k] + t[k];
            p[-1][k] = p0[k] + t[k];
        }
        p[n] = 2.0f * p[n - 1] - p[n - 2];
    }
};

#endif
