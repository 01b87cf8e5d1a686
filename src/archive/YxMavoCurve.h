#pragma once
// One strand of the render fur as the control points of one render curve: linear, or a cubic
// uniform B-spline whose end points repeat three times so that it starts and ends on them.

#include <orvo/Yvec3.h>

#include <cstddef>
#include <vector>

#include "YMavoColour3.h"

class YMavoStrand;

/// The control points of one render curve. The strand and the width-scale target must outlive
/// the curve. Degrees 1 and 3 are supported; the counters report any other degree.
class YxMavoCurve {
public:
    /// CV count: extra + 2 + K for degree 1 and extra + 6 + K for degree 3, with extra 1 when a
    /// root extension is used (asked for and first vertex 0) and K the interior samples
    /// first + k * step < last (k >= 1). A step of 0 counts as 1.
    static unsigned long NumCVs(unsigned long degree, bool rootExtension, unsigned long firstVertex,
                                unsigned long lastVertex, unsigned long cvStep);
    /// Segments: CVs - 1 (degree 1), CVs - 3 (degree 3), 0 otherwise.
    static unsigned long NumSegments(unsigned long degree, bool rootExtension, unsigned long firstVertex,
                                     unsigned long lastVertex, unsigned long cvStep);
    /// Segments + 1.
    static unsigned long NumVaryingValues(unsigned long degree, bool rootExtension, unsigned long firstVertex,
                                          unsigned long lastVertex, unsigned long cvStep);

    /// (unsigned long)-1 as first vertex means 0, as last vertex the strand's last; a step of 0
    /// means 1. Vertices beyond the strand are brought to its last vertex, so only its own are read.
    YxMavoCurve(const YMavoStrand& strand, unsigned long degree, bool rootExtension, unsigned long firstVertex,
                unsigned long lastVertex, unsigned long cvStep, const float* widthScale);

    unsigned long numCVs() const;
    unsigned long numSegments() const;
    unsigned long numVaryingValues() const;
    /// The strand vertex CV `cv` stands for; (unsigned long)-1 past the last CV.
    unsigned long curveCVIndexToStrandVertexIndex(unsigned long cv) const;

    const std::vector<Yvec3<float>>& cvPositions() const { return m_cvPositions; }
    /// Per-CV values, computed on first request.
    const std::vector<float>& cvWidths();
    const std::vector<Yvec3<float>>& cvFrameXVectors();
    const std::vector<YMavoColour3<float>>& cvColours();

private:
    void emit(unsigned long v);

    const YMavoStrand& m_strand;
    unsigned long m_degree;
    bool m_rootExtension;
    unsigned long m_firstVertex;
    unsigned long m_lastVertex;
    unsigned long m_cvStep;
    const float* m_widthScale;
    std::vector<Yvec3<float>> m_cvPositions;
    std::vector<Yvec3<float>> m_cvFrameXVectors;
    std::vector<YMavoColour3<float>> m_cvColours;
    std::vector<float> m_cvWidths;
    std::vector<unsigned long> m_cvStrandVertexIndices;
};
