#pragma once
// Three-vector arithmetic on plain double arrays, shared by the braid kernels' sources. Dot3 and
// Cross3 are forced inline: the checked builds' pointer checks make them too large for the
// inliner, and the hull intersection kernels then spend their time in calls.
#include <cmath>

namespace orvo::trelix::detail {

[[gnu::always_inline]] inline double Dot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/// out = a x b; out may be a or b.
[[gnu::always_inline]] inline void Cross3(double* out, const double* a, const double* b) {
    const double x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline double Norm3(const double* a) {
    return std::sqrt(Dot3(a, a));
}

/// Normalises in place; a zero vector is left as it is.
inline void Normalise3(double* a) {
    const double l = Norm3(a);
    if (l > 0.0)
        for (int c = 0; c < 3; ++c) a[c] /= l;
}

/// A three-vector value for the fiber kernels, which chain rotations and differences.
struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator-(const V3& a, const V3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator+(const V3& a, const V3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator*(double s, const V3& a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline double dot(const V3& a, const V3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(const V3& a) {
    return std::sqrt(dot(a, a));
}
/// v turned about the unit axis k by angle t, right-handed.
inline V3 rotate(const V3& v, const V3& k, double t) {
    const double c = std::cos(t), s = std::sin(t);
    return c * v + s * cross(k, v) + ((1 - c) * dot(k, v)) * k;
}

}  // namespace orvo::trelix::detail
