#pragma once
// The render curves of the render fur, gathered per motion sample into plain arrays that a host
// copies into its curves node: CV counts, radii and points of every rendered strand.

#include <orvo/Yvec3.h>

#include <cstdint>
#include <vector>

#include "YMMapAllocator.h"

class YxMavoFur;

/// The curve arrays of one motion sample.
struct YaMavoCurvesPrimvars {
    int numCurves = 0;
    const char* basis = "linear";
    float fuzzProfile = 0.0f;
    float width = 0.0f;
    float globalRenderMinWidth = 0.0f;
    int superFibreOn = 0;
    float superFibreWidthScale = 1.0f;
    float superFibreDensityScale = 1.0f;
    float density = 0.0f;
    float renderDensity = 0.0f;
    std::vector<int, YMMapAllocator<int>> numPoints;
    std::vector<float, YMMapAllocator<float>> radii;
    std::vector<Yvec3<float>, YMMapAllocator<Yvec3<float>>> points;
    const YxMavoFur* fur = nullptr;
    std::uint64_t totalCurves = 0, totalVaryingValues = 0, totalCVs = 0;
};

/// How every strand of one render fur becomes a curve, and the per-sample gathering.
class YxMavoFurCurves {
public:
    /// Reads the curve shape (degree, first and last vertex, root extension, CV step) and the
    /// level-of-detail settings of `fur`, and runs the visibility pass at `detail` (screen area
    /// in pixels): per-strand width factors, culling, and the totals every sample must match.
    YxMavoFurCurves(YxMavoFur& fur, float detail);

    unsigned long degree() const { return m_degree; }
    std::uint64_t totalCurves() const { return m_totalCurves; }
    std::uint64_t totalVaryingValues() const { return m_totalVaryingValues; }
    std::uint64_t totalCVs() const { return m_totalCVs; }
    std::uint64_t lodCulled() const { return m_lodCulled; }

    /// Fills `out` from the fur's current pose; false (with the error line) when the counts
    /// differ from the visibility pass. With `points` given (room for totalCVs points), the points
    /// go there instead of into out.points, so that a host array is filled without a second copy;
    /// points beyond that room are counted but not written.
    bool gather(YaMavoCurvesPrimvars& out, Yvec3<float>* points = nullptr);

private:
    YxMavoFur& m_fur;
    unsigned long m_degree = 1;
    unsigned long m_firstVertex = 0;
    bool m_rootExtension = false;
    unsigned long m_lastVertex = 0;
    unsigned long m_step = 1;
    std::vector<float> m_factors;
    // Every strand of a fur has one vertex count, so without root extensions every curve stands
    // for the same strand vertices and has the same taper: both are worked out once.
    std::vector<unsigned long> m_cvVertices;
    std::vector<float> m_cvTaperedWidths;
    std::uint64_t m_totalCurves = 0, m_totalVaryingValues = 0, m_totalCVs = 0, m_lodCulled = 0;
};
