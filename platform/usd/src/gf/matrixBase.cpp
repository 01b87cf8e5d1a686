/*
 * Numeric helpers on raw row-major arrays: inversion with determinant, rotation block to
 * quaternion, and orthonormalization. The orthonormalization repeatedly calls the inversion on a
 * 3x3 copy and reports failure by its return value, leaving the warning to a separate function.
 */
#include "pxr/base/gf/detail/matrixBase.h"

#include "pxr/base/tf/diagnostic.h"

#include <cmath>
#include <utility>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

double Gf_InvertSquare(const double *m, size_t n, double *inverse, double eps) {
    std::vector<double> a(m, m + n * n), inv(n * n, 0.0);
    for (size_t i = 0; i < n; ++i)
        inv[i * n + i] = 1.0;
    double det = 1.0;
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col]))
                pivot = r;
        const double p = a[pivot * n + col];
        // The largest candidate being zero means the column has no pivot left, so the matrix is
        // singular.
        if (p == 0.0)
            return 0.0;
        if (pivot != col) {
            for (size_t c = 0; c < n; ++c) {
                std::swap(a[pivot * n + c], a[col * n + c]);
                std::swap(inv[pivot * n + c], inv[col * n + c]);
            }
            // A row swap flips the determinant's sign: for rows (0, 1) and (1, 0) one swap and two
            // pivots of 1 give -1.
            det = -det;
        }
        det *= p;
        for (size_t c = 0; c < n; ++c) {
            a[col * n + c] /= p;
            inv[col * n + c] /= p;
        }
        for (size_t r = 0; r < n; ++r) {
            if (r == col)
                continue;
            // Copied first, because the loop below overwrites this element when c reaches col.
            const double f = a[r * n + col];
            if (f == 0.0)
                continue;
            for (size_t c = 0; c < n; ++c) {
                a[r * n + c] -= f * a[col * n + c];
                inv[r * n + c] -= f * inv[col * n + c];
            }
        }
    }
    if (inverse && std::fabs(det) > eps)
        for (size_t i = 0; i < n * n; ++i)
            inverse[i] = inv[i];
    return det;
}

// Writes real, i, j, k. The block must be an unscaled, unmirrored rotation, since the formulas
// rely on its trace being 4r² - 1.
void Gf_QuatFromRotationBlock(const double m[3][3], double out[4]) {
    // Rows act on row vectors, so the column-convention rotation R is the transpose: R[a][b] = m[b][a].
    auto R = [&](int a, int b) { return m[b][a]; };
    const double trace = R(0, 0) + R(1, 1) + R(2, 2);
    double r, i, j, k;
    // Start from the largest of the four squared components so the division is well conditioned.
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        r = 0.25 * s, i = (R(2, 1) - R(1, 2)) / s, j = (R(0, 2) - R(2, 0)) / s, k = (R(1, 0) - R(0, 1)) / s;
    } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
        const double s = std::sqrt(1.0 + R(0, 0) - R(1, 1) - R(2, 2)) * 2;
        r = (R(2, 1) - R(1, 2)) / s, i = 0.25 * s, j = (R(0, 1) + R(1, 0)) / s, k = (R(0, 2) + R(2, 0)) / s;
    } else if (R(1, 1) > R(2, 2)) {
        const double s = std::sqrt(1.0 + R(1, 1) - R(0, 0) - R(2, 2)) * 2;
        r = (R(0, 2) - R(2, 0)) / s, i = (R(0, 1) + R(1, 0)) / s, j = 0.25 * s, k = (R(1, 2) + R(2, 1)) / s;
    } else {
        // A half turn about z has R = diag(-1, -1, 1) and trace -1, so it lands here: s = 4, k = 1
        // and the rest 0.
        const double s = std::sqrt(1.0 + R(2, 2) - R(0, 0) - R(1, 1)) * 2;
        r = (R(1, 0) - R(0, 1)) / s, i = (R(0, 2) + R(2, 0)) / s, j = (R(1, 2) + R(2, 1)) / s, k = 0.25 * s;
    }
    const double len = std::sqrt(r * r + i * i + j * j + k * k);
    out[0] = r / len, out[1] = i / len, out[2] = j / len, out[3] = k / len;
}

bool Gf_OrthonormalizeBlock(double m[3][3]) {
    // Newton's iteration for the polar factor, R <- (R + R^-T) / 2: it settles on the orthogonal
    // matrix nearest the block, treating the three rows alike (no row is favoured as in
    // Gram-Schmidt).
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = m[i][j];
    for (int iter = 0; iter < 64; ++iter) {
        double inv[9];
        const double det = Gf_InvertSquare(r, 3, inv, 1e-12);
        // The limit matches the eps passed above, so inv is read only when it was written. The
        // negated test also rejects NaN.
        if (!(std::abs(det) > 1e-12))
            return false;
        double change = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // inv is read with its indices swapped to get the transpose. A uniform scale of 2
                // goes 2, 1.25, 1.025 and on towards 1.
                const double next = 0.5 * (r[i * 3 + j] + inv[j * 3 + i]);
                change = std::max(change, std::abs(next - r[i * 3 + j]));
                r[i * 3 + j] = next;
            }
        // m is written only once the iteration has settled, so a false return leaves the block as
        // it was.
        if (change < 1e-15) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[i][j] = r[i * 3 + j];
            return true;
        }
    }
    return false;
}

void Gf_WarnOrthonormalizeFailed() { TF_WARN("OrthogonalizeBasis did not converge, matrix may not be orthonormal."); }

PXR_NAMESPACE_CLOSE_SCOPE
