#pragma once
// Three-component vector steps on plain double arrays, shared by the scalp kernels (power diagram,
// spherical and mesh splines, patches, bounding hull). Outputs may alias inputs.
// Forced inline: the checked builds' pointer checks make even these steps too large for the
// inliner, and a call per dot product then dominates the kernels that run them.
#include <cmath>

namespace orvo::trelix::vec {

[[gnu::always_inline]] inline double dot3(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
[[gnu::always_inline]] inline void sub3(double o[3], const double a[3], const double b[3]) {
    o[0] = a[0] - b[0];
    o[1] = a[1] - b[1];
    o[2] = a[2] - b[2];
}
[[gnu::always_inline]] inline void cross3(double o[3], const double a[3], const double b[3]) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    o[0] = x;
    o[1] = y;
    o[2] = z;
}
/// Divides by the length; a zero vector becomes not-a-number, which callers guard where it matters.
inline void normalize3(double v[3]) {
    const double l = std::sqrt(dot3(v, v));
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
}
[[gnu::always_inline]] inline double dist2(const double a[3], const double b[3]) {
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

}  // namespace orvo::trelix::vec
