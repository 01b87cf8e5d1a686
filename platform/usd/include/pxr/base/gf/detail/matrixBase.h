#ifndef PXR_BASE_GF_DETAIL_MATRIX_BASE_H
#define PXR_BASE_GF_DETAIL_MATRIX_BASE_H

// Storage and arithmetic shared by the square matrix classes. Matrices are row-major and act on
// row vectors: v' = v * M, so M1 * M2 applies M1 first.

#include "pxr/pxr.h"
#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/rotation.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/vec3f.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <functional>

PXR_NAMESPACE_OPEN_SCOPE

/// Determinant and inverse of an n x n row-major matrix in double, by Gaussian elimination with
/// partial pivoting. Returns the determinant; writes the inverse only when |det| > eps.
double Gf_InvertSquare(const double *m, size_t n, double *inverse, double eps);

template <class M, class S, size_t N, class V>
class Gf_MatrixBase {
public:
    typedef S ScalarType;
    static const size_t numRows = N;
    static const size_t numColumns = N;

    S *operator[](size_t i) { return _mtx[i]; }
    const S *operator[](size_t i) const { return _mtx[i]; }
    S *data() { return &_mtx[0][0]; }
    const S *data() const { return &_mtx[0][0]; }
    S *GetArray() { return &_mtx[0][0]; }
    const S *GetArray() const { return &_mtx[0][0]; }

    M &SetIdentity() { return SetDiagonal(S(1)); }
    M &SetZero() {
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                _mtx[r][c] = S(0);
        return Self();
    }
    M &SetDiagonal(S s) {
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                _mtx[r][c] = r == c ? s : S(0);
        return Self();
    }
    M &SetDiagonal(const V &v) {
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                _mtx[r][c] = r == c ? v[r] : S(0);
        return Self();
    }
    M &Set(const S m[N][N]) {
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                _mtx[r][c] = m[r][c];
        return Self();
    }
    S *Get(S m[N][N]) const {
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                m[r][c] = _mtx[r][c];
        return &m[0][0];
    }
    void SetRow(int i, const V &v) {
        for (size_t c = 0; c < N; ++c)
            _mtx[i][c] = v[c];
    }
    void SetColumn(int i, const V &v) {
        for (size_t r = 0; r < N; ++r)
            _mtx[r][i] = v[r];
    }
    V GetRow(int i) const {
        V v;
        for (size_t c = 0; c < N; ++c)
            v[c] = _mtx[i][c];
        return v;
    }
    V GetColumn(int i) const {
        V v;
        for (size_t r = 0; r < N; ++r)
            v[r] = _mtx[r][i];
        return v;
    }

    M GetTranspose() const {
        M t;
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                t._mtx[c][r] = _mtx[r][c];
        return t;
    }

    double GetDeterminant() const {
        double a[N * N];
        ToDouble(a);
        return Gf_InvertSquare(a, N, nullptr, 0.0);
    }

    /// The inverse; when |determinant| <= eps the matrix is singular and the answer is the
    /// identity scaled by FLT_MAX. det, if given, receives the determinant.
    M GetInverse(double *det = nullptr, double eps = 0) const {
        double a[N * N], inv[N * N];
        ToDouble(a);
        const double d = Gf_InvertSquare(a, N, inv, eps);
        if (det)
            *det = d;
        M out;
        if (!(std::fabs(d) > eps)) {
            out.SetDiagonal(S(FLT_MAX));
            return out;
        }
        for (size_t i = 0; i < N * N; ++i)
            out._mtx[i / N][i % N] = S(inv[i]);
        return out;
    }

    bool operator==(const M &o) const {
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                if (!(_mtx[r][c] == o._mtx[r][c]))
                    return false;
        return true;
    }
    bool operator!=(const M &o) const { return !(*this == o); }

    M &operator*=(const M &o) {
        M r;
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < N; ++j) {
                S sum = S(0);
                for (size_t k = 0; k < N; ++k)
                    sum += _mtx[i][k] * o._mtx[k][j];
                r._mtx[i][j] = sum;
            }
        return Self() = r;
    }
    M &operator*=(double s) {
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                _mtx[r][c] = S(_mtx[r][c] * s);
        return Self();
    }
    M &operator+=(const M &o) {
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                _mtx[r][c] += o._mtx[r][c];
        return Self();
    }
    M &operator-=(const M &o) {
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                _mtx[r][c] -= o._mtx[r][c];
        return Self();
    }
    friend M operator-(const M &m) { return M(m) *= -1.0; }
    friend M operator*(const M &a, const M &b) { return M(a) *= b; }
    friend M operator*(const M &m, double s) { return M(m) *= s; }
    friend M operator*(double s, const M &m) { return M(m) *= s; }
    friend M operator+(const M &a, const M &b) { return M(a) += b; }
    friend M operator-(const M &a, const M &b) { return M(a) -= b; }
    /// Row vector times matrix.
    friend V operator*(const V &v, const M &m) {
        V out;
        for (size_t c = 0; c < N; ++c) {
            S sum = S(0);
            for (size_t k = 0; k < N; ++k)
                sum += v[k] * m._mtx[k][c];
            out[c] = sum;
        }
        return out;
    }
    /// Matrix times column vector.
    friend V operator*(const M &m, const V &v) {
        V out;
        for (size_t r = 0; r < N; ++r) {
            S sum = S(0);
            for (size_t k = 0; k < N; ++k)
                sum += m._mtx[r][k] * v[k];
            out[r] = sum;
        }
        return out;
    }
    friend size_t hash_value(const M &m) {
        size_t h = 0;
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                h = h * 1000003u ^ std::hash<double>()(m._mtx[r][c]);
        return h;
    }

protected:
    M &Self() { return static_cast<M &>(*this); }
    void ToDouble(double *a) const {
        for (size_t r = 0; r < N; ++r)
            for (size_t c = 0; c < N; ++c)
                a[r * N + c] = static_cast<double>(_mtx[r][c]);
    }
    S _mtx[N][N] = {};
};

/// Copies an n x n matrix of another precision into row-major storage.
template <class From, class S>
void Gf_CopyMatrix(const From &m, S *out, size_t n) {
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c)
            out[r * n + c] = S(m[r][c]);
}

/// Writes the rotation of the quaternion (real r, imaginary i j k; normalised here, zero giving
/// no rotation) into the upper 3x3 block of a row-vector matrix.
template <class M>
void Gf_SetRotateBlock(M &m, double r, double i, double j, double k) {
    const double len = std::sqrt(r * r + i * i + j * j + k * k);
    if (len > 0) {
        r /= len, i /= len, j /= len, k /= len;
    } else {
        r = 1, i = j = k = 0;
    }
    typedef typename M::ScalarType S;
    m[0][0] = S(1 - 2 * (j * j + k * k)), m[0][1] = S(2 * (i * j + k * r)), m[0][2] = S(2 * (i * k - j * r));
    m[1][0] = S(2 * (i * j - k * r)), m[1][1] = S(1 - 2 * (i * i + k * k)), m[1][2] = S(2 * (j * k + i * r));
    m[2][0] = S(2 * (i * k + j * r)), m[2][1] = S(2 * (j * k - i * r)), m[2][2] = S(1 - 2 * (i * i + j * j));
}

/// The unit quaternion (r, i, j, k) of the rotation in the upper 3x3 block of a row-vector matrix.
void Gf_QuatFromRotationBlock(const double m[3][3], double out[4]);

/// Replaces the block by the nearest orthonormal one (its polar factor); false, leaving the block
/// as it was, when the block is singular or the iteration does not settle.
bool Gf_OrthonormalizeBlock(double m[3][3]);
/// The warning of a failed Orthonormalize.
void Gf_WarnOrthonormalizeFailed();

/// What 3x3 and 4x4 matrices share: rotation, scale and handedness of the upper 3x3 block.
template <class M, class S, size_t N, class V, class Q, class V3>
class Gf_MatrixRotBase : public Gf_MatrixBase<M, S, N, V> {
    using Base = Gf_MatrixBase<M, S, N, V>;

public:
    /// The rotation of the quaternion (normalised first); a 4x4 matrix loses its translation.
    M &SetRotate(const Q &rot) {
        this->SetIdentity();
        Gf_SetRotateBlock(this->Self(), rot.GetReal(), rot.GetImaginary()[0], rot.GetImaginary()[1],
                          rot.GetImaginary()[2]);
        return this->Self();
    }
    M &SetScale(S scaleFactor) {
        this->SetIdentity();
        for (size_t i = 0; i < 3; ++i)
            this->_mtx[i][i] = scaleFactor;
        return this->Self();
    }
    M &SetScale(const V3 &scaleFactors) {
        this->SetIdentity();
        for (size_t i = 0; i < 3; ++i)
            this->_mtx[i][i] = scaleFactors[i];
        return this->Self();
    }
    /// Determinant of the upper 3x3 block.
    double GetDeterminant3() const {
        const auto &m = this->_mtx;
        return double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
               double(m[0][1]) * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
               double(m[0][2]) * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
    }
    /// 1 for a right-handed upper 3x3 block, -1 for a left-handed one, 0 for a singular one.
    double GetHandedness() const {
        const double d = GetDeterminant3();
        return d > 0.0 ? 1.0 : d < 0.0 ? -1.0 : 0.0;
    }
    bool IsRightHanded() const { return GetDeterminant3() > 0.0; }
    bool IsLeftHanded() const { return GetDeterminant3() < 0.0; }

protected:
    using Base::Base;
};

/// The 4x4 transform operations: translation, rotation blocks, and point and direction transforms
/// in either precision.
template <class M, class S, class V, class Q, class V3, class M3>
class Gf_Matrix4Base : public Gf_MatrixRotBase<M, S, 4, V, Q, V3> {
    using Base = Gf_MatrixRotBase<M, S, 4, V, Q, V3>;

public:
    using Base::SetRotate;
    M &SetRotateOnly(const Q &rot) {
        Gf_SetRotateBlock(this->Self(), rot.GetReal(), rot.GetImaginary()[0], rot.GetImaginary()[1],
                          rot.GetImaginary()[2]);
        return this->Self();
    }
    M &SetRotate(const M3 &mx) {
        this->SetIdentity();
        return SetRotateOnly(mx);
    }
    M &SetRotateOnly(const M3 &mx) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                this->_mtx[r][c] = mx[r][c];
        return this->Self();
    }
    M &SetTranslate(const V3 &trans) {
        this->SetIdentity();
        return SetTranslateOnly(trans);
    }
    M &SetTranslateOnly(const V3 &t) {
        for (int c = 0; c < 3; ++c)
            this->_mtx[3][c] = t[c];
        return this->Self();
    }
    M &SetTransform(const M3 &rotmx, const V3 &translate) {
        this->SetIdentity();
        SetRotateOnly(rotmx);
        return SetTranslateOnly(translate);
    }
    V3 ExtractTranslation() const { return V3(this->_mtx[3][0], this->_mtx[3][1], this->_mtx[3][2]); }
    M3 ExtractRotationMatrix() const {
        M3 out;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out[r][c] = this->_mtx[r][c];
        return out;
    }
    /// The rotation of the upper 3x3 block, which should be a pure rotation.
    Q ExtractRotationQuat() const {
        double m[3][3], q[4];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = this->_mtx[r][c];
        Gf_QuatFromRotationBlock(m, q);
        typedef typename Q::ScalarType QS;
        return Q(QS(q[0]), QS(q[1]), QS(q[2]), QS(q[3]));
    }

    /// The rotation of the upper 3x3 block, which should be a pure rotation.
    GfRotation ExtractRotation() const { return GfRotation(GfQuatd(ExtractRotationQuat())); }
    /// The rotation alone; the translation is lost.
    M &SetRotate(const GfRotation &rot) {
        const GfQuatd q = rot.GetQuat();
        this->SetIdentity();
        Gf_SetRotateBlock(this->Self(), q.GetReal(), q.GetImaginary()[0], q.GetImaginary()[1], q.GetImaginary()[2]);
        return this->Self();
    }
    /// The world-to-eye matrix of an eye at eyePoint turned by orientation.
    M &SetLookAt(const GfVec3d &eyePoint, const GfRotation &orientation) {
        M t, r;
        t.SetTranslate(V3(eyePoint * -1.0));
        r.SetRotate(orientation.GetInverse());
        return this->Self() = t * r;
    }
    /// Makes the upper 3x3 block orthonormal (its nearest rotation, or reflection) and the last
    /// column (0, 0, 0, 1); false, with a warning when asked, when that fails.
    bool Orthonormalize(bool issueWarning = true) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = this->_mtx[r][c];
        const bool ok = Gf_OrthonormalizeBlock(m);
        if (ok)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    this->_mtx[r][c] = S(m[r][c]);
        else if (issueWarning)
            Gf_WarnOrthonormalizeFailed();
        this->_mtx[0][3] = this->_mtx[1][3] = this->_mtx[2][3] = S(0);
        this->_mtx[3][3] = S(1);
        return ok;
    }

    /// The point transformed, divided by the resulting w.
    GfVec3d Transform(const GfVec3d &v) const { return _Transform(v); }
    GfVec3f Transform(const GfVec3f &v) const { return _Transform(v); }
    /// The direction transformed by the upper 3x3 block.
    GfVec3d TransformDir(const GfVec3d &v) const { return _TransformDir(v); }
    GfVec3f TransformDir(const GfVec3f &v) const { return _TransformDir(v); }
    /// The point transformed, ignoring the projective column.
    GfVec3d TransformAffine(const GfVec3d &v) const { return _TransformDir(v) + _Row3<GfVec3d>(); }
    GfVec3f TransformAffine(const GfVec3f &v) const { return _TransformDir(v) + _Row3<GfVec3f>(); }

protected:
    using Base::Base;

private:
    template <class P>
    P _Transform(const P &v) const {
        typedef typename P::ScalarType PS;
        PS out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = PS(v[0] * this->_mtx[0][c] + v[1] * this->_mtx[1][c] + v[2] * this->_mtx[2][c] + this->_mtx[3][c]);
        return P(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
    }
    template <class P>
    P _TransformDir(const P &v) const {
        typedef typename P::ScalarType PS;
        P out;
        for (int c = 0; c < 3; ++c)
            out[c] = PS(v[0] * this->_mtx[0][c] + v[1] * this->_mtx[1][c] + v[2] * this->_mtx[2][c]);
        return out;
    }
    template <class P>
    P _Row3() const {
        typedef typename P::ScalarType PS;
        return P(PS(this->_mtx[3][0]), PS(this->_mtx[3][1]), PS(this->_mtx[3][2]));
    }
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
