#include "YMavoGuideCurve.h"

#include <cmath>
#include <limits>

#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoSubdPartition.h"
#include "detail/YMavoGuideCurveFurSpace.h"

using YMavoGuideCurveInternal::FurSpaceMap;

namespace {

// Last minus first point; normalised by the length plus the smallest normal float.
Yvec3<float> directionOf(const Yvec3<float>& first, const Yvec3<float>& last, bool normalise) {
    if (first.x == last.x && first.y == last.y && first.z == last.z) return Yvec3<float>(0, 0, 0);
    Yvec3<float> d = last - first;
    if (!normalise) return d;
    const float n = d.length() + std::numeric_limits<float>::min();
    return Yvec3<float>(d.x / n, d.y / n, d.z / n);
}

bool samePoint(const Yvec3<float>& a, const Yvec3<float>& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

YMavoGCDCurve::YMavoGCDCurve() : m_index(-1), m_subdF1Index(0xFFFFFFFFu), m_subdUVParameters{0.0f, 0.0f} {
    m_surfaceMatrix[0].setzero();
    m_surfaceMatrix[1].setzero();
}

float YMavoGCDCurve::length(YMavoGCD::Pose pose) const {
    float sum = 0.0f;
    for (unsigned long i = 1; i < m_cvs.size(); ++i) sum += (cv(pose, i) - cv(pose, i - 1)).length();
    return sum;
}

Yvec3<float> YMavoGCDCurve::overallDirection(YMavoGCD::Pose pose, bool normalise) const {
    if (m_cvs.empty()) return Yvec3<float>(0, 0, 0);
    return directionOf(cv(pose, 0), cv(pose, m_cvs.size() - 1), normalise);
}

bool YMavoGCDCurve::verify(YMavoGCD::Pose pose) {
    const char* who = "YMavoGCDCurve::verify() --";
    if (m_index < 0) {
        yMavoMsg << yMavoError << who << " gcd curve with impossible index:" << m_index << " found"
                 << std::endl;
        return false;
    }
    if (YMavoMath::hasBadValues(surfaceMatrix(pose))) {
        yMavoMsg << yMavoError << who << " gcd curve at index:" << m_index << " has bad values in subd matrix"
                 << std::endl;
        return false;
    }
    for (unsigned long i = 0; i < m_cvs.size(); ++i) {
        const Yvec3<float>& p = cv(pose, i);
        if (YMavoMath::hasBadValues(p)) {
            yMavoMsg << yMavoError << who << " gcd curve at index:" << m_index << " cv:" << i
                     << " has bad values in position" << std::endl;
            return false;
        }
        if (i > 0 && samePoint(p, cv(pose, i - 1))) {
            const Yvec3<float>& q = cv(pose, i - 1);
            yMavoMsg << yMavoError << who << " gcd curve has collapsed CVs. "
                     << " ---- At curve index:" << m_index << " ---- at CV index " << i << ": " << p.x << ", "
                     << p.y << ", " << p.z << " ---- at CV index " << i - 1 << ": " << q.x << ", " << q.y
                     << ", " << q.z << std::endl;
            return false;
        }
    }
    return true;
}

bool YMavoGCDCurve::transformCurrentPoseToFurSpace(YMavoFur* fur, bool snapToSurface) {
    if (!fur) return false;
    if (!isLinkedToSurface()) {
        yMavoMsg << yMavoError << "YMavoGCDCurve::shiftCurrentPoseWithSurface() --"
                 << " gcd curve at index:" << m_index
                 << " cannot snap to surface before it is explicitly linked to surface" << std::endl;
        return false;
    }
    FurSpaceMap map(fur->surfaceMatrix());
    const Yvec2<double> uv(m_subdUVParameters[0], m_subdUVParameters[1]);
    if (snapToSurface && !m_cvs.empty()) {
        const Yvec3<float> s = fur->surfacePositionAtIndexedPoint(m_subdF1Index, uv);
        map.translation = map.translation + (s - map(cv(YMavoGCD::kPose_Current, 0)));
    }
    for (CVPair& pair : m_cvs) pair.second = map(pair.second);
    surfaceMatrix(YMavoGCD::kPose_Current) =
        fur->surfaceTransformationMatrixAtIndexedPoint(m_subdF1Index, uv);
    return true;
}

bool YMavoGCDCurve::linkCurrentPoseToSurface(YMavoFur* fur) {
    if (!fur || m_cvs.empty()) return false;
    const Yvec3<float> p = FurSpaceMap(fur->surfaceMatrix())(cv(YMavoGCD::kPose_Current, 0));
    YMavoSubdPartition& partition = fur->subdPartition();
    partition.update();
    Yvec3<float> nearest;
    Yvec2<float> uv;
    YSubdF1Index face;
    if (!partition.nearestPoint(nearest, face, uv, p)) return false;
    m_subdF1Index = face;
    m_subdUVParameters[0] = uv.x;
    m_subdUVParameters[1] = uv.y;
    return true;
}

bool YMavoGCDCurve::captureCurrentPoseToBindPose(YMavoFur* fur) {
    if (!fur) return false;
    // An unlinked curve has no surface frame; it keeps a zero matrix, which verify accepts but
    // deformation never meets, as binding links every curve first.
    if (isLinkedToSurface()) {
        const Yvec2<double> uv(m_subdUVParameters[0], m_subdUVParameters[1]);
        surfaceMatrix(YMavoGCD::kPose_Bind) =
            fur->surfaceTransformationMatrixAtIndexedPoint(m_subdF1Index, uv);
    }
    const FurSpaceMap map(fur->surfaceMatrix());
    for (CVPair& pair : m_cvs) pair.first = map(pair.second);
    return true;
}

Yvec3<float> YMavoGCDStrand::overallDirection(bool normalise) const {
    if (m_vertices.empty()) return Yvec3<float>(0, 0, 0);
    return directionOf(m_vertices.front(), m_vertices.back(), normalise);
}

bool YMavoGCDStrand::verify() {
    const char* who = "YMavoGCDStrand::verify() --";
    if (m_index < 0) {
        yMavoMsg << yMavoError << who << " gcd strand with impossible index:" << m_index << " found"
                 << std::endl;
        return false;
    }
    for (unsigned long i = 0; i < m_vertices.size(); ++i) {
        const Yvec3<float>& p = m_vertices[i];
        if (YMavoMath::hasBadValues(p)) {
            yMavoMsg << yMavoWarn << who << " gcd strand at index:" << m_index << " vertex:" << i
                     << " has bad values in position" << std::endl;
            return false;
        }
        if (i > 0 && samePoint(p, m_vertices[i - 1])) {
            const Yvec3<float>& q = m_vertices[i - 1];
            yMavoMsg << yMavoWarn << who << " gcd strand has collapsed vertices. "
                     << " ---- At curve index:" << m_index << " ---- at vertex index " << i << ": " << p.x
                     << ", " << p.y << ", " << p.z << " ---- at vertex  index " << i - 1 << ": " << q.x
                     << ", " << q.y << ", " << q.z << std::endl;
            return false;
        }
    }
    return true;
}
