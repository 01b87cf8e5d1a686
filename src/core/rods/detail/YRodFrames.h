#pragma once
// A segment's frame with its derivatives in the segment's angles, shared by the energy and the
// tests of its derivatives.
#include <cmath>

#include "YElasticRods.h"

namespace YElasticRods {
namespace detail {

/// Tangent, roll-free and material vectors of one segment and their derivatives: index 0 is
/// d/d angleZ, index 1 d/d angleY (d/d roll: dm1 = m2, dm2 = -m1; t, u, v do not depend on it).
struct FrameDerivs {
    Yvec3<double> t, u, v, m1, m2;
    Yvec3<double> dt[2], du[2], dv[2], dm1[2], dm2[2];
    double ddty[3];  ///< second derivatives of t.y: (zz, zy, yy)
};

inline void frameWithDerivatives(FrameDerivs& f, const EulerAngles& a) {
    const double s1 = std::sin(a.angleZ), c1 = std::cos(a.angleZ);
    const double s2 = std::sin(a.angleY), c2 = std::cos(a.angleY);
    const double sr = std::sin(a.roll), cr = std::cos(a.roll);
    if (a.convention == 0) {
        f.t = {c1 * c2, s1, -c1 * s2};
        f.u = {-c2 * s1, c1, s1 * s2};
        f.v = {s2, 0.0, c2};
        f.dt[0] = {-s1 * c2, c1, s1 * s2};
        f.dt[1] = {-c1 * s2, 0.0, -c1 * c2};
        f.du[0] = {-c1 * c2, -s1, c1 * s2};
        f.du[1] = {s1 * s2, 0.0, s1 * c2};
        f.dv[0] = {0.0, 0.0, 0.0};
        f.dv[1] = {c2, 0.0, -s2};
        f.ddty[0] = -s1;
        f.ddty[1] = 0.0;
        f.ddty[2] = 0.0;
    } else {
        f.t = {c1 * c2, s1 * c2, -s2};
        f.u = {-s1, c1, 0.0};
        f.v = {c1 * s2, s1 * s2, c2};
        f.dt[0] = {-s1 * c2, c1 * c2, 0.0};
        f.dt[1] = {-c1 * s2, -s1 * s2, -c2};
        f.du[0] = {-c1, -s1, 0.0};
        f.du[1] = {0.0, 0.0, 0.0};
        f.dv[0] = {-s1 * s2, c1 * s2, 0.0};
        f.dv[1] = {c1 * c2, s1 * c2, -s2};
        f.ddty[0] = -s1 * c2;
        f.ddty[1] = -c1 * s2;
        f.ddty[2] = -s1 * c2;
    }
    f.m1 = cr * f.u + sr * f.v;
    f.m2 = cr * f.v - sr * f.u;
    for (int k = 0; k < 2; ++k) {
        f.dm1[k] = cr * f.du[k] + sr * f.dv[k];
        f.dm2[k] = cr * f.dv[k] - sr * f.du[k];
    }
}

}  // namespace detail
}  // namespace YElasticRods
