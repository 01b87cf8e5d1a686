#pragma once
// Three-vector arithmetic on plain double arrays, shared by the braid kernels' sources.
#include <cmath>

namespace orvo::trelix::detail {

inline double Dot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/// out = a x b; out may be a or b.
inline void Cross3(double* out, const double* a, const double* b) {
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

}  // namespace orvo::trelix::detail
