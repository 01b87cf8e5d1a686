#pragma once
// Small symmetric matrices stored as their upper triangle.

#include <cmath>

namespace YSymmetrixMtx {

// Symmetric N x N matrix of doubles stored as its upper triangle row by row: a00, a01, ...,
// a0,N-1, a11, ..., aN-1,N-1. Vectors are arrays of N doubles.
template <int N>
struct SymMtx {
    static constexpr int Size = N * (N + 1) / 2;

    // Packed position of entry (i, j); either order.
    static constexpr int Index(int i, int j) {
        return i <= j ? i * N - i * (i - 1) / 2 + (j - i) : j * N - j * (j - 1) / 2 + (i - j);
    }

    // out = (a + shift I) v.
    static void VecProd(double* out, const double* a, const double* v, double shift) {
        for (int i = 0; i < N; ++i) {
            double s = 0.0;
            for (int j = 0; j < N; ++j) s += a[Index(i, j)] * v[j];
            out[i] = s + shift * v[i];
        }
    }

    // out = a a, packed; out and a must differ.
    static void Square(double* out, const double* a) {
        for (int i = 0; i < N; ++i)
            for (int j = i; j < N; ++j) {
                double s = 0.0;
                for (int k = 0; k < N; ++k) s += a[Index(i, k)] * a[Index(k, j)];
                out[Index(i, j)] = s;
            }
    }

    // Unit eigenvector of the eigenvalue of largest magnitude: column j of a^32 / trace, j the
    // largest diagonal entry (the lowest index among equal ones), so that entry j of the result
    // is positive. Five squarings and no convergence test: the answer is exact only when that
    // eigenvalue stands well apart. A matrix whose powers vanish or overflow (the zero matrix,
    // or entries beyond about 1e38) gives the first axis instead of a division by zero.
    static void MaxEigenVec(double* out, const double* a) {
        double b[Size], c[Size];
        Square(b, a);
        for (int round = 0; round < 4; ++round) {
            Square(c, b);
            double trace = 0.0;
            for (int i = 0; i < N; ++i) trace += c[Index(i, i)];
            if (!(trace > 0.0) || !std::isfinite(trace)) return FirstAxis(out);
            const double inv = 1.0 / trace;
            for (int k = 0; k < Size; ++k) b[k] = c[k] * inv;
        }
        int j = 0;
        for (int i = 1; i < N; ++i)
            if (b[Index(i, i)] > b[Index(j, j)]) j = i;
        double len = 0.0;
        for (int i = 0; i < N; ++i) len += b[Index(i, j)] * b[Index(i, j)];
        len = std::sqrt(len);
        if (!(len > 0.0)) return FirstAxis(out);
        for (int i = 0; i < N; ++i) out[i] = b[Index(i, j)] / len;
    }

private:
    static void FirstAxis(double* out) {
        out[0] = 1.0;
        for (int i = 1; i < N; ++i) out[i] = 0.0;
    }
};

// Symmetric 2 x 2 matrix stored as m00, m01, m11.
template <>
struct SymMtx<2> {
    // Unit eigenvector of the largest eigenvalue of the positive semi-definite m, by repeated
    // squaring to the 32nd power; ties (equal diagonal after powering) take the first column.
    // The zero matrix, where every direction qualifies, gives (1, 0).
    static void MaxEigenVec(double* v, const double* m) {
        double a = m[0] * m[0] + m[1] * m[1];
        double b = m[1] * (m[0] + m[2]);
        double c = m[1] * m[1] + m[2] * m[2];
        for (int i = 0; i < 4; ++i) {
            const double a2 = a * a + b * b, b2 = b * (a + c), c2 = b * b + c * c;
            const double trace = a2 + c2;
            if (trace == 0.0) break;
            a = a2 / trace;
            b = b2 / trace;
            c = c2 / trace;
        }
        const double x = a >= c ? a : b;
        const double y = a >= c ? b : c;
        const double len = std::sqrt(x * x + y * y);
        if (len == 0.0) {
            v[0] = 1.0;
            v[1] = 0.0;
            return;
        }
        v[0] = x / len;
        v[1] = y / len;
    }
};

}  // namespace YSymmetrixMtx
