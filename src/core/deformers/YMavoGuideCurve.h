#pragma once
// Guide curves and the strands bound to them: the two records the guide-curve deformer keeps and
// its bind-pose files store.

#include <orvo/Yhmat3.h>
#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>

#include <utility>
#include <vector>

#include "YSubdF1Index.h"

class YMavoFur;

namespace YMavoGCD {

/// Which of a guide curve's two poses an operation uses; every value other than 0 is the current one.
enum Pose { kPose_Bind = 0, kPose_Current = 1 };

}  // namespace YMavoGCD

/// One guide curve: its control points in the bind pose and in the current (animated) pose, the
/// surface frame under its root in each pose and its link to the groom's surface.
class YMavoGCDCurve {
public:
    YMavoGCDCurve();

    int index() const { return m_index; }
    int& index() { return m_index; }

    unsigned long numCVs() const { return m_cvs.size(); }
    /// Resizes both poses together; added pairs start at the origin.
    void numCVs(unsigned long n) { m_cvs.resize(n, CVPair(Yvec3<float>(0, 0, 0), Yvec3<float>(0, 0, 0))); }
    /// Control point i of a pose; i stays below numCVs().
    Yvec3<float>& cv(YMavoGCD::Pose pose, unsigned long i) {
        return pose == YMavoGCD::kPose_Bind ? m_cvs[i].first : m_cvs[i].second;
    }
    const Yvec3<float>& cv(YMavoGCD::Pose pose, unsigned long i) const {
        return pose == YMavoGCD::kPose_Bind ? m_cvs[i].first : m_cvs[i].second;
    }

    Yhmat3<float>& surfaceMatrix(YMavoGCD::Pose pose) {
        return m_surfaceMatrix[pose == YMavoGCD::kPose_Bind ? 0 : 1];
    }
    const Yhmat3<float>& surfaceMatrix(YMavoGCD::Pose pose) const {
        return m_surfaceMatrix[pose == YMavoGCD::kPose_Bind ? 0 : 1];
    }
    YSubdF1Index& subdF1Index() { return m_subdF1Index; }
    const YSubdF1Index& subdF1Index() const { return m_subdF1Index; }
    /// The link's face parameters (u, v).
    float* subdUVParameters() { return m_subdUVParameters; }
    const float* subdUVParameters() const { return m_subdUVParameters; }

    /// Polyline length of a pose, summed in single precision from the root; 0 below two points.
    float length(YMavoGCD::Pose pose) const;
    /// Last minus first control point; (0, 0, 0) when they coincide. Normalising divides by the
    /// length plus the smallest normal float, so a tiny direction never divides by zero.
    Yvec3<float> overallDirection(YMavoGCD::Pose pose, bool normalise) const;
    /// Checks index, surface matrix and control points of a pose; false with one error line.
    bool verify(YMavoGCD::Pose pose);
    /// The curve has been linked to a point of the groom's surface.
    bool isLinkedToSurface() const { return m_subdF1Index.value != 0xFFFFFFFFu; }

    /// Maps the current pose from world into the groom's space; with snapping the root lands on
    /// the linked surface point. The current surface matrix becomes the frame at the link.
    bool transformCurrentPoseToFurSpace(YMavoFur* fur, bool snapToSurface);
    /// Links the curve to the surface point nearest its current root (in the groom's space).
    bool linkCurrentPoseToSurface(YMavoFur* fur);
    /// The bind pose becomes the current pose in the groom's space, with the frame at the link.
    bool captureCurrentPoseToBindPose(YMavoFur* fur);

private:
    using CVPair = std::pair<Yvec3<float>, Yvec3<float>>;

    int m_index;
    std::vector<CVPair> m_cvs;
    Yhmat3<float> m_surfaceMatrix[2];
    YSubdF1Index m_subdF1Index;
    float m_subdUVParameters[2];
};

/// One strand as it was bound: its index in the groom, its bind-pose vertices and the guide
/// curves it follows, the first being its principal clump.
class YMavoGCDStrand {
public:
    YMavoGCDStrand() : m_index(-1), m_clumpIndices(1, -1) {}

    int index() const { return m_index; }
    int& index() { return m_index; }
    unsigned long numVertices() const { return m_vertices.size(); }
    /// Resizes the vertices; added ones start at the origin.
    void numVertices(unsigned long n) { m_vertices.resize(n, Yvec3<float>(0, 0, 0)); }
    std::vector<int>& clumpIndices() { return m_clumpIndices; }
    const std::vector<int>& clumpIndices() const { return m_clumpIndices; }
    /// The principal clump, -1 (unbound) for an empty list.
    int principleClumpIndex() const { return m_clumpIndices.empty() ? -1 : m_clumpIndices.front(); }
    void principleClumpIndex(int c) {
        if (m_clumpIndices.empty())
            m_clumpIndices.push_back(c);
        else
            m_clumpIndices.front() = c;
    }
    void clearClumpIndices() { m_clumpIndices.clear(); }
    /// Last minus first vertex, with the rule of YMavoGCDCurve::overallDirection.
    Yvec3<float> overallDirection(bool normalise) const;
    /// Checks the index (error level) and the vertices (warning level); false with one line.
    bool verify();

    /// The bind-pose vertices in the groom's space, edited directly by binding and file reading.
    std::vector<Yvec3<float>>& vertices() { return m_vertices; }
    const std::vector<Yvec3<float>>& vertices() const { return m_vertices; }

private:
    int m_index;
    std::vector<Yvec3<float>> m_vertices;
    std::vector<int> m_clumpIndices;
};
