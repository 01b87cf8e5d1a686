#pragma once
// The matrices the groom nodes hand to their GL drawing: Maya's matrices flattened in GL's layout (both
// take row vectors), a groom's surface transformation joined with the view, and single-precision copies
// for the shaders.
#include <maya/MMatrix.h>

#include <orvo/Yhmat3.h>

namespace YmMavoDrawMatrices {

inline void flatten(const MMatrix& m, double out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * r + c] = m(r, c);
}

/// Groom space to camera space: the groom's surface transformation, then the view. With `scale` below 1
/// the eye-space position is pulled toward the camera.
inline void groomToCamera(const Yhmat3<double>& f, const MMatrix& view, double scale, double out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += f(r, k) * view(k, c);
            out[4 * r + c] = c < 3 ? sum * scale : sum;
        }
}

inline Yhmat3<float> singlePrecision(const double* m) {
    Yhmat3<float> out;
    for (int i = 0; i < 16; ++i) out.data()[i] = float(m[i]);
    return out;
}

}  // namespace YmMavoDrawMatrices
