// Vectors, points, matrices, rotations, boxes and colours.
#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {

template <class M, class V>
V transformDirection(const V& v, const M& m) {
    return V(v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0), v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
             v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2));
}

template <class M, class P>
P transformPoint(const P& p, const M& m) {
    return P(p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + p.w * m(3, 0),
             p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + p.w * m(3, 1),
             p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + p.w * m(3, 2),
             p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + p.w * m(3, 3));
}

template <class M>
std::ostream& printMatrix(std::ostream& os, const M& m) {
    os << "[";
    for (int r = 0; r < 4; ++r) {
        os << (r ? ", [" : "[");
        for (int c = 0; c < 4; ++c) os << (c ? ", " : "") << m(r, c);
        os << "]";
    }
    return os << "]";
}

// Rotation about one axis as a row-vector matrix.
MMatrix axisRotation(int axis, double angle) {
    MMatrix m;
    const double c = std::cos(angle), s = std::sin(angle);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    m(a, a) = c;
    m(a, b) = s;
    m(b, a) = -s;
    m(b, b) = c;
    return m;
}

// Axis sequence of each rotation order: the first axis is applied first.
void axesOf(MEulerRotation::RotationOrder order, int& i, int& j, int& k) {
    static const int table[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    i = table[order][0], j = table[order][1], k = table[order][2];
}

}  // namespace

const MVector MVector::zero(0, 0, 0);
const MVector MVector::one(1, 1, 1);
const MVector MVector::xAxis(1, 0, 0);
const MVector MVector::yAxis(0, 1, 0);
const MVector MVector::zAxis(0, 0, 1);
const MVector MVector::xNegAxis(-1, 0, 0);
const MVector MVector::yNegAxis(0, -1, 0);
const MVector MVector::zNegAxis(0, 0, -1);
const MFloatVector MFloatVector::zero(0, 0, 0);
const MFloatVector MFloatVector::one(1, 1, 1);
const MFloatVector MFloatVector::xAxis(1, 0, 0);
const MFloatVector MFloatVector::yAxis(0, 1, 0);
const MFloatVector MFloatVector::zAxis(0, 0, 1);
const MFloatVector MFloatVector::xNegAxis(-1, 0, 0);
const MFloatVector MFloatVector::yNegAxis(0, -1, 0);
const MFloatVector MFloatVector::zNegAxis(0, 0, -1);
const MPoint MPoint::origin(0, 0, 0, 1);
const MFloatPoint MFloatPoint::origin(0, 0, 0, 1);
const MMatrix MMatrix::identity;
const MQuaternion MQuaternion::identity;
const MEulerRotation MEulerRotation::identity;

MVector::MVector(const MFloatVector& v) : VectorTemplate(v.x, v.y, v.z) {}
MVector::MVector(const MPoint& p) : VectorTemplate(p.x, p.y, p.z) {}
MVector::MVector(const MFloatPoint& p) : VectorTemplate(p.x, p.y, p.z) {}
MVector MVector::operator*(const MMatrix& m) const {
    return transformDirection(*this, m);
}
MVector& MVector::operator*=(const MMatrix& m) {
    return *this = *this * m;
}
OPENMAYA_MAJOR_NAMESPACE_OPEN
MVector operator*(const MMatrix& m, const MVector& v) {
    return MVector(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
                   m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                   m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}
OPENMAYA_NAMESPACE_CLOSE
MVector MVector::rotateBy(const MQuaternion& q) const {
    return *this * q.asMatrix();
}
MQuaternion MVector::rotateTo(const MVector& target) const {
    return MQuaternion(*this, target);
}
MVector MVector::transformAsNormal(const MMatrix& m) const {
    return transformDirection(*this, m.inverse().transpose()).normal();
}
OPENMAYA_MAJOR_NAMESPACE_OPEN
std::ostream& operator<<(std::ostream& os, const MVector& v) {
    return os << v.x << " " << v.y << " " << v.z;
}
OPENMAYA_NAMESPACE_CLOSE

MFloatVector::MFloatVector(const MVector& v) : VectorTemplate(float(v.x), float(v.y), float(v.z)) {}
MFloatVector::MFloatVector(const MFloatPoint& p) : VectorTemplate(p.x, p.y, p.z) {}
MFloatVector MFloatVector::operator*(const MFloatMatrix& m) const {
    return transformDirection(*this, m);
}
MFloatVector MFloatVector::transformAsNormal(const MFloatMatrix& m) const {
    return transformDirection(*this, m.inverse().transpose()).normal();
}
OPENMAYA_MAJOR_NAMESPACE_OPEN
std::ostream& operator<<(std::ostream& os, const MFloatVector& v) {
    return os << v.x << " " << v.y << " " << v.z;
}
OPENMAYA_NAMESPACE_CLOSE

MPoint::MPoint(const MFloatPoint& p) : PointTemplate(p.x, p.y, p.z, p.w) {}
MPoint::MPoint(const MFloatVector& v) : PointTemplate(v.x, v.y, v.z, 1.0) {}
MPoint MPoint::operator*(const MMatrix& m) const {
    return transformPoint(*this, m);
}
MPoint& MPoint::operator*=(const MMatrix& m) {
    return *this = *this * m;
}
OPENMAYA_MAJOR_NAMESPACE_OPEN
MPoint operator*(const MMatrix& m, const MPoint& p) {
    MPoint r;
    for (int i = 0; i < 4; ++i) r[i] = m(i, 0) * p.x + m(i, 1) * p.y + m(i, 2) * p.z + m(i, 3) * p.w;
    return r;
}
OPENMAYA_NAMESPACE_CLOSE
OPENMAYA_MAJOR_NAMESPACE_OPEN
std::ostream& operator<<(std::ostream& os, const MPoint& p) {
    return os << p.x << " " << p.y << " " << p.z << " " << p.w;
}
OPENMAYA_NAMESPACE_CLOSE

MFloatPoint::MFloatPoint(const MPoint& p) : PointTemplate(float(p.x), float(p.y), float(p.z), float(p.w)) {}
MFloatPoint::MFloatPoint(const MVector& v) : PointTemplate(float(v.x), float(v.y), float(v.z), 1.0f) {}
MStatus MFloatPoint::setCast(const MPoint& p) {
    *this = MFloatPoint(p);
    return MStatus::kSuccess;
}
MFloatPoint MFloatPoint::operator*(const MFloatMatrix& m) const {
    return transformPoint(*this, m);
}
OPENMAYA_MAJOR_NAMESPACE_OPEN
std::ostream& operator<<(std::ostream& os, const MFloatPoint& p) {
    return os << p.x << " " << p.y << " " << p.z << " " << p.w;
}
OPENMAYA_NAMESPACE_CLOSE

MMatrix::MMatrix(const float m[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = m[r][c];
}

MStatus MMatrix::get(float dest[4][4]) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dest[r][c] = static_cast<float>(matrix[r][c]);
    return MStatus::kSuccess;
}

MMatrix MMatrix::adjoint() const {
    return inverse() * det4x4();
}

namespace {

template <class Matrix>
Matrix homogenized(Matrix r) {
    for (int i = 0; i < 4; ++i) {
        const auto w = r(i, 3);
        if (w != 0 && w != 1)
            for (int c = 0; c < 4; ++c) r(i, c) /= w;
    }
    return r;
}

}  // namespace

MMatrix MMatrix::homogenize() const {
    return homogenized(*this);
}

OPENMAYA_MAJOR_NAMESPACE_OPEN
std::ostream& operator<<(std::ostream& os, const MMatrix& m) {
    return printMatrix(os, m);
}

std::ostream& operator<<(std::ostream& os, const MColor& c) {
    return os << "[" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << "]";
}
OPENMAYA_NAMESPACE_CLOSE

MFloatMatrix::MFloatMatrix(const double m[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = static_cast<float>(m[r][c]);
}


MFloatMatrix MFloatMatrix::adjoint() const {
    return inverse() * static_cast<float>(det4x4());
}

MFloatMatrix MFloatMatrix::homogenize() const {
    return homogenized(*this);
}

MStatus MFloatMatrix::get(double dest[4][4]) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dest[r][c] = matrix[r][c];
    return MStatus::kSuccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN
std::ostream& operator<<(std::ostream& os, const MFloatMatrix& m) {
    return printMatrix(os, m);
}
OPENMAYA_NAMESPACE_CLOSE

// A zero axis gives the identity (the reference is silent; the tools rely on this answer).
MQuaternion::MQuaternion(double angle, const MVector& axis) {
    if (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0) return;
    setAxisAngle(axis, angle);
}

MQuaternion::MQuaternion(const MVector& a, const MVector& b) : MQuaternion(a, b, 1.0) {}

// A zero vector on either side gives the identity; opposite vectors turn half a turn about an axis
// perpendicular to `a` (the reference is silent on both; the tools rely on these answers).
MQuaternion::MQuaternion(const MVector& a, const MVector& b, double angleFactor) {
    if ((a.x == 0.0 && a.y == 0.0 && a.z == 0.0) || (b.x == 0.0 && b.y == 0.0 && b.z == 0.0)) return;
    const MVector na = a.normal(), nb = b.normal();
    MVector axis = na ^ nb;
    double angle = na.angle(nb);
    if (axis.length() < 1e-12) {
        if (na * nb > 0) return;
        // Opposite directions: any axis perpendicular to `a`.
        axis = std::fabs(na.x) < 0.9 ? na ^ MVector::xAxis : na ^ MVector::yAxis;
        angle = M_PI;
    }
    setAxisAngle(axis, angle * angleFactor);
}

MQuaternion MQuaternion::operator*(const MQuaternion& o) const {
    // This rotation followed by `o`: the Hamilton product o·this.
    const MQuaternion& p = o;
    const MQuaternion& q = *this;
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

MQuaternion& MQuaternion::operator*=(const MQuaternion& o) {
    return *this = *this * o;
}

bool MQuaternion::isEquivalent(const MQuaternion& o, double tolerance) const {
    auto close = [&](const MQuaternion& r) {
        return std::fabs(x - r.x) <= tolerance && std::fabs(y - r.y) <= tolerance &&
               std::fabs(z - r.z) <= tolerance && std::fabs(w - r.w) <= tolerance;
    };
    return close(o) || close(-o);
}

MMatrix MQuaternion::asMatrix() const {
    const MQuaternion q = normal();
    MMatrix m;
    const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y,
                 wz = q.w * q.z;
    m(0, 0) = 1 - 2 * (yy + zz), m(0, 1) = 2 * (xy + wz), m(0, 2) = 2 * (xz - wy);
    m(1, 0) = 2 * (xy - wz), m(1, 1) = 1 - 2 * (xx + zz), m(1, 2) = 2 * (yz + wx);
    m(2, 0) = 2 * (xz + wy), m(2, 1) = 2 * (yz - wx), m(2, 2) = 1 - 2 * (xx + yy);
    return m;
}

MEulerRotation MQuaternion::asEulerRotation() const {
    return MEulerRotation::decompose(asMatrix(), MEulerRotation::kXYZ);
}

MQuaternion& MQuaternion::operator=(const MMatrix& m) {
    // Column-vector entries are the transpose of the row-vector matrix.
    const double c00 = m(0, 0), c11 = m(1, 1), c22 = m(2, 2);
    const double trace = c00 + c11 + c22;
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        w = 0.25 * s;
        x = (m(1, 2) - m(2, 1)) / s;
        y = (m(2, 0) - m(0, 2)) / s;
        z = (m(0, 1) - m(1, 0)) / s;
    } else if (c00 > c11 && c00 > c22) {
        const double s = std::sqrt(1.0 + c00 - c11 - c22) * 2;
        w = (m(1, 2) - m(2, 1)) / s;
        x = 0.25 * s;
        y = (m(1, 0) + m(0, 1)) / s;
        z = (m(2, 0) + m(0, 2)) / s;
    } else if (c11 > c22) {
        const double s = std::sqrt(1.0 + c11 - c00 - c22) * 2;
        w = (m(2, 0) - m(0, 2)) / s;
        x = (m(1, 0) + m(0, 1)) / s;
        y = 0.25 * s;
        z = (m(2, 1) + m(1, 2)) / s;
    } else {
        const double s = std::sqrt(1.0 + c22 - c00 - c11) * 2;
        w = (m(0, 1) - m(1, 0)) / s;
        x = (m(2, 0) + m(0, 2)) / s;
        y = (m(2, 1) + m(1, 2)) / s;
        z = 0.25 * s;
    }
    return *this;
}

MQuaternion& MQuaternion::operator=(const MEulerRotation& e) {
    return *this = e.asMatrix();
}

MQuaternion MQuaternion::normal() const {
    MQuaternion q(*this);
    return q.normalizeIt();
}

MQuaternion& MQuaternion::normalizeIt() {
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len > 0) x /= len, y /= len, z /= len, w /= len;
    return *this;
}

MQuaternion& MQuaternion::conjugateIt() {
    x = -x, y = -y, z = -z;
    return *this;
}

MQuaternion MQuaternion::inverse() const {
    MQuaternion q(*this);
    return q.invertIt();
}

MQuaternion& MQuaternion::invertIt() {
    const double n = x * x + y * y + z * z + w * w;
    conjugateIt();
    if (n > 0) x /= n, y /= n, z /= n, w /= n;
    return *this;
}

bool MQuaternion::getAxisAngle(MVector& axis, double& angle) const {
    const MQuaternion q = normal();
    const double s = std::sqrt(std::max(0.0, 1.0 - q.w * q.w));
    angle = 2.0 * std::acos(std::max(-1.0, std::min(1.0, q.w)));
    axis = s < 1e-12 ? MVector(0, 0, 1) : MVector(q.x / s, q.y / s, q.z / s);
    return true;
}

MQuaternion& MQuaternion::setAxisAngle(const MVector& axis, double angle) {
    const MVector n = axis.normal();
    const double s = std::sin(angle / 2);
    x = n.x * s, y = n.y * s, z = n.z * s, w = std::cos(angle / 2);
    return *this;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

MQuaternion slerp(const MQuaternion& a, const MQuaternion& b, double t, short) {
    MQuaternion to = b;
    double cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (cosom < 0) cosom = -cosom, to = -b;
    double s0 = 1 - t, s1 = t;
    if (1 - cosom > 1e-9) {
        const double omega = std::acos(cosom), sinom = std::sin(omega);
        s0 = std::sin((1 - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    }
    return MQuaternion(s0 * a.x + s1 * to.x, s0 * a.y + s1 * to.y, s0 * a.z + s1 * to.z,
                       s0 * a.w + s1 * to.w);
}

OPENMAYA_NAMESPACE_CLOSE

MEulerRotation MEulerRotation::operator-() const {
    return MEulerRotation(-x, -y, -z, order);
}

bool MEulerRotation::isEquivalent(const MEulerRotation& o, double tolerance) const {
    return asMatrix().isEquivalent(o.asMatrix(), tolerance);
}

MMatrix MEulerRotation::asMatrix() const {
    int i, j, k;
    axesOf(order, i, j, k);
    const double angles[3] = {x, y, z};
    return axisRotation(i, angles[i]) * axisRotation(j, angles[j]) * axisRotation(k, angles[k]);
}

MQuaternion MEulerRotation::asQuaternion() const {
    MQuaternion q;
    q = asMatrix();
    return q;
}

MEulerRotation& MEulerRotation::setValue(double xx, double yy, double zz, RotationOrder ord) {
    x = xx, y = yy, z = zz, order = ord;
    return *this;
}

MEulerRotation MEulerRotation::decompose(const MMatrix& m, RotationOrder ord) {
    int i, j, k;
    axesOf(ord, i, j, k);
    // Column-vector form C = R^T = Ck Cj Ci: angles about the fixed axes i, j, k (Shoemake's static frame).
    auto c = [&](int r, int col) { return m(col, r); };
    const bool odd = !((i == 0 && j == 1) || (i == 1 && j == 2) || (i == 2 && j == 0));
    const double cy = std::sqrt(c(i, i) * c(i, i) + c(j, i) * c(j, i));
    double ai, aj, ak;
    if (cy > 1e-12) {
        ai = std::atan2(c(k, j), c(k, k));
        aj = std::atan2(-c(k, i), cy);
        ak = std::atan2(c(j, i), c(i, i));
    } else {
        ai = std::atan2(-c(j, k), c(j, j));
        aj = std::atan2(-c(k, i), cy);
        ak = 0;
    }
    if (odd) ai = -ai, aj = -aj, ak = -ak;
    double angles[3];
    angles[i] = ai, angles[j] = aj, angles[k] = ak;
    return MEulerRotation(angles[0], angles[1], angles[2], ord);
}

MBoundingBox::MBoundingBox(const MPoint& corner1, const MPoint& corner2) {
    expand(corner1);
    expand(corner2);
}

void MBoundingBox::clear() {
    fEmpty = true;
    fMin = fMax = MPoint();
}

void MBoundingBox::expand(const MPoint& p) {
    const MPoint q = MPoint(p).cartesianize();
    if (fEmpty) {
        fMin = fMax = MPoint(q.x, q.y, q.z);
        fEmpty = false;
        return;
    }
    fMin = MPoint(std::min(fMin.x, q.x), std::min(fMin.y, q.y), std::min(fMin.z, q.z));
    fMax = MPoint(std::max(fMax.x, q.x), std::max(fMax.y, q.y), std::max(fMax.z, q.z));
}

void MBoundingBox::expand(const MBoundingBox& b) {
    if (b.fEmpty) return;
    expand(b.fMin);
    expand(b.fMax);
}

bool MBoundingBox::contains(const MPoint& p) const {
    return !fEmpty && p.x >= fMin.x && p.x <= fMax.x && p.y >= fMin.y && p.y <= fMax.y && p.z >= fMin.z &&
           p.z <= fMax.z;
}

bool MBoundingBox::intersects(const MBoundingBox& b, double tolerance) const {
    if (fEmpty || b.fEmpty) return false;
    return fMin.x <= b.fMax.x + tolerance && b.fMin.x <= fMax.x + tolerance &&
           fMin.y <= b.fMax.y + tolerance && b.fMin.y <= fMax.y + tolerance &&
           fMin.z <= b.fMax.z + tolerance && b.fMin.z <= fMax.z + tolerance;
}

MPoint MBoundingBox::center() const {
    return fEmpty ? MPoint() : MPoint((fMin.x + fMax.x) / 2, (fMin.y + fMax.y) / 2, (fMin.z + fMax.z) / 2);
}

void MBoundingBox::transformUsing(const MMatrix& m) {
    if (fEmpty) return;
    const MPoint lo = fMin, hi = fMax;
    clear();
    for (int corner = 0; corner < 8; ++corner)
        expand(MPoint(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z) * m);
}

MColor::MColor(MColorType type, float c1, float c2, float c3, float alpha) {
    set(type, c1, c2, c3, alpha);
}

bool MColor::get(MColorType type, float& c1, float& c2, float& c3) const {
    switch (type) {
        case kRGB:
            c1 = r, c2 = g, c3 = b;
            return true;
        case kCMY:
            c1 = 1 - r, c2 = 1 - g, c3 = 1 - b;
            return true;
        case kHSV: {
            const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
            float h = 0;
            if (d > 0) {
                if (mx == r)
                    h = std::fmod((g - b) / d, 6.0f);
                else if (mx == g)
                    h = (b - r) / d + 2;
                else
                    h = (r - g) / d + 4;
                h *= 60;
                if (h < 0) h += 360;
            }
            c1 = h, c2 = mx > 0 ? d / mx : 0, c3 = mx;
            return true;
        }
        default:
            return false;
    }
}

bool MColor::set(MColorType type, float c1, float c2, float c3, float alpha) {
    a = alpha;
    switch (type) {
        case kRGB:
            r = c1, g = c2, b = c3;
            return true;
        case kCMY:
            r = 1 - c1, g = 1 - c2, b = 1 - c3;
            return true;
        case kHSV: {
            const float h = std::fmod(std::fmod(c1, 360.0f) + 360.0f, 360.0f) / 60.0f, s = c2, v = c3;
            const int sector = static_cast<int>(h) % 6;
            const float f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f),
                        t = v * (1 - s * (1 - f));
            const float rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
            r = rgb[sector][0], g = rgb[sector][1], b = rgb[sector][2];
            return true;
        }
        default:
            return false;
    }
}
