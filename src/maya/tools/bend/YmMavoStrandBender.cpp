#include "YmMavoStrandBender.h"

#include <maya/MFnNurbsCurve.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>

#include <orvo/Yquat.h>
#include <ygmath/Ymath.h>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"

#include <cmath>

namespace {

const char* const kThisFile = "src/maya/tools/bend/YmMavoStrandBender";

constexpr double kDegrees = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;

void normalise(MVector& v) {
    const double l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (l2 > 1e-20) v /= std::sqrt(l2);
}

MVector widened(const Yvec3<float>& v) { return MVector(v.x, v.y, v.z); }

Yvec3<float> narrowed(const MVector& v) { return Yvec3<float>(float(v.x), float(v.y), float(v.z)); }

// v / (its single-precision length + the smallest normal float), as the strand's turning is measured.
MVector safeDirection(const Yvec3<float>& v) { return widened(v / (v.length() + Ymath<float>::Min)); }

// Sine and cosine of half a turn's angle, taken once for every turn by the same angle.
struct HalfAngle {
    double s, c;
    explicit HalfAngle(double angle) : s(std::sin(angle / 2)), c(std::cos(angle / 2)) {}
};

// A turn about an axis for row vectors: the rotation matrix of the unit quaternion (n sin(a/2), cos(a/2)),
// n the axis's direction, normalised once more against rounding. A zero axis turns nothing.
struct RowRotation {
    double m[3][3];
    RowRotation() : m{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}} {}
    RowRotation(const MVector& axis, const HalfAngle& h) : RowRotation() {
        if (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0) return;
        const MVector n = axis.normal();
        Yquat<double> q(n.x * h.s, n.y * h.s, n.z * h.s, h.c);
        const double length = std::sqrt(q.length2());
        if (length > 0) q.x /= length, q.y /= length, q.z /= length, q.w /= length;
        const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y,
                     wz = q.w * q.z;
        m[0][0] = 1 - 2 * (yy + zz), m[0][1] = 2 * (xy + wz), m[0][2] = 2 * (xz - wy);
        m[1][0] = 2 * (xy - wz), m[1][1] = 1 - 2 * (xx + zz), m[1][2] = 2 * (yz + wx);
        m[2][0] = 2 * (xz + wy), m[2][1] = 2 * (yz - wx), m[2][2] = 1 - 2 * (xx + yy);
    }
    RowRotation(const MVector& axis, double angle) : RowRotation(axis, HalfAngle(angle)) {}
    MVector apply(const MVector& v) const {
        return MVector(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                       v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
    }
};

// p' = c + (p - c) R for vertices first .. n-1, in double precision, stored back in single.
void turnAbout(Yvec3<float>* p, std::size_t first, std::size_t n, const MVector& c, const RowRotation& r) {
    for (std::size_t j = first; j < n; ++j) p[j] = narrowed(c + r.apply(widened(p[j]) - c));
}

// A cached angle: drawn on first use, kept for the rest of the stroke.
bool unset(double angle) { return angle == YmMavoBendStrandData::kUnset; }

}  // namespace

YmMavoBendStrandData YmMavoBendStrandData::fromStrand(const Yvec3<float>* positions, std::size_t count,
                                                      double weight) {
    YmMavoBendStrandData data;
    data.weight = weight;
    data.affected = true;
    data.originalPositions.assign(positions, positions + count);
    data.segmentLengths.reserve(count > 0 ? count - 1 : 0);
    for (std::size_t i = 1; i < count; ++i) data.segmentLengths.push_back((positions[i] - positions[i - 1]).length());
    return data;
}

YmMavoStrandBender::YmMavoStrandBender(YMavoFur* fur, std::uint64_t strandIndex, YmMavoBendStrandData* data,
                                       const MVector& direction, const YmMavoBendStroke* stroke)
    : m_fur(fur), m_strandIndex(strandIndex), m_data(data), m_direction(direction), m_stroke(stroke) {
    if (!m_fur || m_strandIndex == kNoStrand) return;
    const YMavoFur::StrandList& list = m_fur->strands();
    if (m_strandIndex < list.size()) m_strand = list[std::size_t(m_strandIndex)];
}

YmMavoStrandBender::~YmMavoStrandBender() = default;

MVector YmMavoStrandBender::rootNormal(const YMavoStrand& s) const { return widened(s.rootSubdMatrix().yAxis); }

void YmMavoStrandBender::rotateAboutRoot(YMavoStrand& s, const MVector& axis, double angle) const {
    Yvec3<float>* p = s.vertices();
    turnAbout(p, 1, s.numVertices(), widened(p[0]), RowRotation(axis, angle));
}

void YmMavoStrandBender::getBendAngleAndAxis(MVector& axis) {
    YMavoStrand* s = strand();
    if (!s || !m_data || !m_stroke) return;
    axis = rootNormal(*s) ^ m_direction;
    if (!unset(m_data->bendAngle)) return;
    const double u = m_stroke->noise(YmMavoBendStroke::kMainBend, YmMavoBendStroke::kUnsigned, &s->vertices()[0]);
    const double a = m_stroke->bendAngleMax == 0.0 ? m_stroke->bendAngleMin
                                                    : u * m_stroke->bendAngleMax + (1.0 - u) * m_stroke->bendAngleMin;
    double radians = a * kDegrees;
    if (m_stroke->globalAngle) {
        // Spread over the in-range vertices; a divisor of 0 or below would make the bend infinite or
        // turn it round, so such a range keeps the angle as it is.
        const double divisor = double(s->numVertices() - 1) * (m_stroke->bendEnd - m_stroke->bendStart) - 1.0;
        if (divisor > 0.0) radians /= divisor;
    }
    m_data->bendAngle = radians;
}

void YmMavoStrandBender::bendStrand(const MVector& axis, double angle, bool tangent) {
    YMavoStrand* s = strand();
    if (!s || !m_data || !m_stroke) return;
    const std::size_t n = s->numVertices();
    const double lo = tangent ? m_stroke->tangentBendStart : m_stroke->bendStart;
    const double hi = tangent ? m_stroke->tangentBendEnd : m_stroke->bendEnd;
    const std::vector<Yvec3<float>>& orig = m_data->originalPositions;
    Yvec3<float>* p = s->vertices();
    // One turn for the whole range, unless every vertex takes its own bending plane's.
    const bool perVertex = !m_stroke->alongBrush && !tangent;
    const HalfAngle half(angle);
    RowRotation q = perVertex ? RowRotation() : RowRotation(axis, half);
    float arc = 0.0f;
    for (std::size_t i = 1; i < n; ++i) {
        if (m_stroke->absoluteArc && i < orig.size()) arc += (orig[i] - orig[i - 1]).length();
        const double t = m_stroke->absoluteArc ? double(arc) : double(i) / double(n - 1);
        if (t < lo || t > hi) continue;
        if (perVertex) q = RowRotation(segmentBendingAxis(*s, n, i), half);
        turnAbout(p, i, n, widened(p[i - 1]), q);
    }
    if (!tangent) {
        m_data->tangentRotationDone = false;
        m_data->tangentBendDone = false;
    }
}

MQuaternion YmMavoStrandBender::updateSegmentBendingRotation(std::size_t i, double angle) const {
    const YMavoStrand* s = strand();
    if (!s || !m_stroke || !m_data) return MQuaternion();
    return MQuaternion(angle, segmentBendingAxis(*s, s->numVertices(), i));
}

MVector YmMavoStrandBender::segmentBendingAxis(const YMavoStrand& strand, std::size_t n, std::size_t i) const {
    const YMavoStrand* s = &strand;
    const Yvec3<float>* S = m_stroke->deform && m_data->originalPositions.size() >= n
                                ? m_data->originalPositions.data() : s->vertices();
    if (n < 3 || i < 1 || i >= n) return MVector(0.0, 0.0, 0.0);
    MVector u, v;
    if (i < n - 1) {
        u = widened(S[i] - S[i - 1]);
        v = widened(S[i + 1] - S[i]);
    } else {
        u = widened(S[n - 2] - S[n - 3]);
        v = widened(S[n - 1] - S[n - 2]);
    }
    normalise(u);
    normalise(v);
    return std::fabs(u * v) < 0.99999 ? (u ^ v) : (rootNormal(*s) ^ v);
}

void YmMavoStrandBender::follicleRotation() {
    YMavoStrand* s = strand();
    if (!s || !m_data || !m_stroke) return;
    if (unset(m_data->follicleAngle)) {
        const double u =
            m_stroke->noise(YmMavoBendStroke::kFollicleTilt, YmMavoBendStroke::kUnsigned, &s->vertices()[0]);
        m_data->follicleAngle =
            u * (kPi * m_stroke->follicleAngleMax / 180.0) + (kPi * m_stroke->follicleAngleMin / 180.0) * (1.0 - u);
    }
    MVector axis = rootNormal(*s) ^ m_direction;
    normalise(axis);
    rotateAboutRoot(*s, axis, m_data->follicleAngle);
}

void YmMavoStrandBender::polarRotation() {
    YMavoStrand* s = strand();
    if (!s || !m_data || !m_stroke) return;
    if (unset(m_data->polarAngle)) {
        const double u =
            m_stroke->noise(YmMavoBendStroke::kPolarRotation, YmMavoBendStroke::kUnsigned, &s->vertices()[0]);
        m_data->polarAngle =
            u * (kPi * m_stroke->polarAngleMax / 180.0) + (kPi * m_stroke->polarAngleMin / 180.0) * (1.0 - u);
    }
    rotateAboutRoot(*s, rootNormal(*s), m_data->polarAngle);
}

void YmMavoStrandBender::bendInTangentSpace() {
    YMavoStrand* s = strand();
    if (!s || !m_data || !m_stroke) return;
    const MVector normal = rootNormal(*s);
    double rotation = 0.0;
    if (unset(m_data->tangentRotationAngle)) {
        // Drawn now, first applied at the strand's next reshape.
        const double u =
            m_stroke->noise(YmMavoBendStroke::kTangentRotation, YmMavoBendStroke::kSigned, &s->vertices()[0]);
        m_data->tangentRotationAngle = u * (kPi * m_stroke->tangentAngle / 180.0);
    } else {
        rotation = m_data->tangentRotationAngle;
    }
    if (!m_data->tangentRotationDone || m_data->weight >= 1.0) rotateAboutRoot(*s, normal, rotation);
    m_data->tangentRotationDone = true;
    if (m_data->tangentBendDone) return;
    const double u = m_stroke->noise(YmMavoBendStroke::kTangentBend, YmMavoBendStroke::kUnsigned, &s->vertices()[0]);
    double a = m_stroke->tangentBendAngleMax == 0.0
                   ? m_stroke->tangentBendAngleMin
                   : (1.0 - u) * m_stroke->tangentBendAngleMin + u * m_stroke->tangentBendAngleMax;
    a *= kDegrees;
    if (a == 0.0) return;
    if (unset(m_data->tangentBendAngle)) m_data->tangentBendAngle = a;
    bendStrand(normal, m_data->tangentBendAngle, true);
    m_data->tangentBendDone = true;
}

void YmMavoStrandBender::averageDirection(MVector& v) const {
    v = MVector(0.0, 0.0, 0.0);
    const YMavoStrand* s = strand();
    if (!s) return;
    const Yvec3<float>* p = s->vertices();
    const MVector normal = rootNormal(*s);
    const std::size_t n = s->numVertices();
    for (std::size_t i = 1; i < n; ++i) {
        MVector r = widened(p[i] - p[0]);
        normalise(r);
        if (std::fabs(normal * r) >= 0.99999) continue;
        MVector t = normal ^ (r ^ normal);
        normalise(t);
        v += t;
        normalise(v);
    }
}

void YmMavoStrandBender::originalAverageDirection(MVector& v) const {
    v = MVector(0.0, 0.0, 0.0);
    const YMavoStrand* s = strand();
    if (!s || !m_data) return;
    const Yvec3<float> root = s->vertices()[0];
    const MVector normal = rootNormal(*s);
    const std::vector<Yvec3<float>>& orig = m_data->originalPositions;
    for (std::size_t i = 1; i < orig.size(); ++i) {
        MVector r = widened(orig[i] - root);
        normalise(r);
        if (std::fabs(normal * r) >= 0.999999) continue;
        MVector t = normal ^ (r ^ normal);
        normalise(t);
        v += t;
        normalise(v);
    }
}

void YmMavoStrandBender::transformToTangentSpace(const MVector& a, const MVector& b, MMatrix& m) {
    const MVector ua = a.normal(), ub = b.normal();
    const MVector c = ua ^ ub;
    const MVector X(1.0, 0.0, 0.0), Y(0.0, 1.0, 0.0), Z(0.0, 0.0, 1.0);
    if (ua.x > ub.y && ua.x > c.z) {
        m = ua.rotateTo(X).asMatrix();
        const MVector b2 = (ub * m).normal();
        m = m * b2.rotateTo(Y).asMatrix();
    } else if (ub.y > c.z) {
        m = ub.rotateTo(Y).asMatrix();
        const MVector a2 = (ua * m).normal();
        m = m * a2.rotateTo(X).asMatrix();
    } else {
        m = c.rotateTo(Z).asMatrix();
        const MVector a2 = (ua * m).normal();
        m = m * a2.rotateTo(X).asMatrix();
    }
}

void YmMavoStrandBender::rotateFromAverageToTarget(const MVector& normal, const MVector& average,
                                                   const MVector& target) {
    YMavoStrand* s = strand();
    if (!s) return;
    MMatrix m;
    transformToTangentSpace(target, normal, m);
    MVector t = average * m;
    t.y = 0.0;
    if (t.x * t.x + t.z * t.z <= 0.0001) return;
    const MMatrix whole = m * t.rotateTo(MVector(1.0, 0.0, 0.0)).asMatrix() * m.inverse();
    Yvec3<float>* p = s->vertices();
    const MVector root = widened(p[0]);
    const std::size_t n = s->numVertices();
    for (std::size_t i = 1; i < n; ++i) {
        const MPoint q = MPoint(widened(p[i]) - root) * whole;
        p[i] = narrowed(root + MVector(q.x / q.w, q.y / q.w, q.z / q.w));
    }
}

void YmMavoStrandBender::rotateToBendDirection(const MVector& target) {
    const YMavoStrand* s = strand();
    if (!s || !m_stroke || !m_stroke->alongBrush || target.length() < 1e-5) return;
    MVector average;
    averageDirection(average);
    rotateFromAverageToTarget(rootNormal(*s), average, target);
}

void YmMavoStrandBender::rotateToDirectionWithCurve(const MVector& target) {
    const YMavoStrand* s = strand();
    if (!s || !m_stroke || !m_data) return;
    const MVector normal = rootNormal(*s);
    MVector average, original;
    averageDirection(average);
    originalAverageDirection(original);
    MVector goal = target;
    if (original.length() < 1e-5 || std::fabs(normal * original) >= 0.99999) {
        if (!m_stroke->alongBrush) return;
    } else if (!m_stroke->alongBrush) {
        goal = normal ^ (original ^ normal);
    }
    if (unset(m_data->bendAngle)) m_data->bendAngle = 0.0;
    rotateFromAverageToTarget(normal, average, goal);
}

void YmMavoStrandBender::getStrandCVIndexWithLength(double length, std::size_t& index,
                                                    std::vector<float>& lengths) const {
    const YMavoStrand* s = strand();
    if (!s) return;
    const std::size_t n = s->numVertices();
    const Yvec3<float>* p = s->vertices();
    index = n;
    float arc = 0.0f;
    for (std::size_t k = 1; k < n; ++k) {
        arc += (p[k] - p[k - 1]).length();
        lengths.push_back(arc);
        if (index == n && double(arc) > length) index = k;
    }
}

void YmMavoStrandBender::getStrandOrigDeviation(std::vector<MVector>& axes, std::vector<double>& angles) const {
    const YMavoStrand* s = strand();
    if (!s || s->numVertices() < 3) return;
    const Yvec3<float>* p = s->vertices();
    const MVector normal = rootNormal(*s);
    for (std::size_t i = 2; i < s->numVertices(); ++i) {
        const MVector a = safeDirection(p[i - 1] - p[i - 2]), b = safeDirection(p[i] - p[i - 1]);
        const double d = a * b;
        if (d >= 0.99999) {
            angles.push_back(0.0);
            axes.push_back(normal ^ b);
        } else {
            angles.push_back(std::acos(d));
            axes.push_back(a ^ b);
        }
        if (std::isnan(angles.back())) yMavoMsg << yMavoWarn << "Bend Tool : strand has NaN deviation!" << std::endl;
    }
}

void YmMavoStrandBender::shapeStrandWithCurve() {
    YMavoStrand* s = strand();
    if (!s || !m_stroke) return;
    const std::size_t n = s->numVertices();
    if (n < 2) return;
    MStatus status;
    MFnNurbsCurve curve(m_stroke->bendCurve, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    double start = 0.0, end = 0.0;
    status = curve.getKnotDomain(start, end);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    MVector tangent = curve.tangent(end, MSpace::kWorld, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    const double curveLength = curve.length(0.0001, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    MPoint start0;
    status = curve.getPointAtParam(0.0, start0, MSpace::kWorld);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    start0.cartesianize();

    std::size_t m = n;
    std::vector<float> arcs;
    getStrandCVIndexWithLength(curveLength, m, arcs);
    std::vector<MVector> axes;
    std::vector<double> angles;
    getStrandOrigDeviation(axes, angles);
    if (arcs.size() + 1 < n) return;

    // The curve was drawn for the reference strand's normal; each strand gets it turned onto its own.
    const MVector normal = rootNormal(*s), reference = m_stroke->curveNormal;
    const double x = normal * reference;
    const bool turn = std::fabs(x) <= 0.999;
    const MQuaternion toStrand(turn ? std::acos(x) : 0.0, reference ^ normal);
    Yvec3<float>* p = s->vertices();
    const MVector root = widened(p[0]);
    for (std::size_t i = 1; i < m; ++i) {
        const double param = curve.findParamFromLength(arcs[i - 1], &status);
        if (!status) status.pAPIerror(kThisFile, __LINE__);
        MPoint at;
        status = curve.getPointAtParam(param, at, MSpace::kWorld);
        if (!status) status.pAPIerror(kThisFile, __LINE__);
        at.cartesianize();
        MVector offset = at - start0;
        if (turn) offset = offset.rotateBy(toStrand);
        p[i] = narrowed(root + offset);
    }
    if (m >= n) return;

    std::vector<Yvec3<float>> xVectors, tangents;
    s->calculateFrameVectors(xVectors, tangents, nullptr);
    const MVector x0 = xVectors.empty() ? MVector(1.0, 0.0, 0.0) : widened(xVectors[0]);
    // Before vertex 1 there is no segment: the root normal stands in for it.
    const auto before = [&](std::size_t k) { return k >= 1 ? safeDirection(p[k] - p[k - 1]) : normal.normal(); };
    for (std::size_t h = m; h < n; ++h) {
        const double seg = double(arcs[h - 1]) - (h >= 2 ? double(arcs[h - 2]) : 0.0);
        MVector dir;
        if (h == m) {
            MVector t = before(m - 1);
            normalise(t);
            MVector end = tangent;
            normalise(end);
            if (turn) end = end.rotateBy(toStrand);
            dir = end + t;
        } else {
            const MVector a = h >= 3 ? safeDirection(p[h - 2] - p[h - 3]) : before(0);
            MVector b = safeDirection(p[h - 1] - p[h - 2]);
            MVector axis = std::fabs(a * b) >= 0.99999 ? x0 : (a ^ b);
            normalise(axis);
            normalise(b);
            const double angle = h - 2 < angles.size() ? angles[h - 2] : 0.0;
            dir = b.rotateBy(MQuaternion(angle, axis));
        }
        normalise(dir);
        p[h] = narrowed(widened(p[h - 1]) + dir * seg);
    }
}

void YmMavoStrandBender::curveBend(bool reshape) {
    if (!hasWork() || m_stroke->bendCurve.node().isNull()) return;
    if (reshape || unset(m_data->bendAngle)) shapeStrandWithCurve();
    rotateToDirectionWithCurve(m_direction);
    bendInTangentSpace();
}

void YmMavoStrandBender::alignAndSpin() {
    const YMavoStrand* s = strand();
    if (s && m_stroke->alongBrush && m_direction.length() >= 1e-5) {
        MVector average;
        averageDirection(average);
        rotateFromAverageToTarget(rootNormal(*s), average, m_direction);
    }
    bendInTangentSpace();
    polarRotation();
}

void YmMavoDeformStrandBender::returnToOriginalShape() {
    YMavoStrand* s = strand();
    if (!s || !m_data || s->numVertices() < 2) return;
    Yvec3<float>* p = s->vertices();
    const Yvec3<float> normal = s->rootSubdMatrix().yAxis;
    float along = 0.0f;
    const std::size_t n = s->numVertices();
    for (std::size_t k = 1; k < n; ++k) {
        if (k - 1 < m_data->segmentLengths.size()) along += m_data->segmentLengths[k - 1];
        p[k] = p[0] + normal * along;
    }
}

void YmMavoDeformStrandBender::bend(bool reshape) {
    if (!hasWork()) return;
    if (reshape) {
        returnToOriginalShape();
        follicleRotation();
        MVector axis(0.0, 0.0, 0.0);
        getBendAngleAndAxis(axis);
        bendStrand(axis, m_data->bendAngle, false);
    }
    alignAndSpin();
}

void YmMavoAccumulateStrandBender::returnToOriginalShape() {
    YMavoStrand* s = strand();
    if (!s || !m_data || s->numVertices() < 2) return;
    Yvec3<float>* p = s->vertices();
    const std::size_t n = s->numVertices();
    for (std::size_t k = 1; k < n && k < m_data->originalPositions.size(); ++k)
        p[k] = m_data->originalPositions[k];
}

bool YmMavoAccumulateStrandBender::isStrandBent() const {
    const YMavoStrand* s = strand();
    if (!s || !m_data || s->numVertices() < 2) return false;
    const Yvec3<float>* p = s->vertices();
    const std::size_t n = s->numVertices();
    for (std::size_t i = 1; i < n; ++i) {
        if (i >= m_data->originalPositions.size()) return true;
        const Yvec3<float>& o = m_data->originalPositions[i];
        if (!(p[i].x == o.x && p[i].y == o.y && p[i].z == o.z)) return true;
    }
    return false;
}

void YmMavoAccumulateStrandBender::bend(bool reshape) {
    if (!hasWork()) return;
    if (reshape) {
        YMavoStrand* s = strand();
        if (m_stroke->allStrands) averageDirection(m_direction);
        if (m_data->weight < 1.0 && s && s->numVertices() >= 2 && isStrandBent()) {
            returnToOriginalShape();
            rotateToBendDirection(m_direction);
        }
        follicleRotation();
        MVector axis(0.0, 0.0, 0.0);
        getBendAngleAndAxis(axis);
        bendStrand(axis, m_data->bendAngle, false);
    }
    alignAndSpin();
}
