// Render curves of the whole fur: the visibility pass and the per-sample arrays.
#include "YxMavoFurCurves.h"

#include <cmath>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YxMavoCurve.h"
#include "YxMavoFur.h"

// Turns the strands of a render fur into flat curve arrays in two passes. The constructor settles
// the curve shape, gives each strand a width factor, marks strands that vanish under level of
// detail as not rendered in the fur's own mode list, and adds up totals. The gathering pass can
// then run for each pose, skipping strands by that same list and writing counts, radii and points
// for the rest. The mode list must stay unchanged between the passes, or the totals no longer
// match and gathering reports failure.
YxMavoFurCurves::YxMavoFurCurves(YxMavoFur& fur, float detail) : m_fur(fur) {
    YMavoFur& f = fur.fur();
    float lod = 1.0f;
    if (fur.furLODOn) {
        f.lodOn() = true;
        f.lodThresholdArea() = fur.furLODThresholdArea;
        f.lodAggressiveness() = fur.furLODAggressiveness;
        f.lodConservation() = fur.furLODConservation;
        f.lodMaxScaling() = fur.furLODMaxScaling;
        f.lodMaxTransition() = fur.furLODMaxTransition;
        lod = f.calculateLOD(detail);
    }
    m_degree = fur.furRiCurveInterpolation == "RI_CUBIC" ? 3 : 1;
    m_firstVertex = fur.furHackSkipFirstEdge ? 1 : 0;
    m_rootExtension = f.numRootExtensionVerticesPerStrand() > 0 && !fur.furHackSkipFirstEdge;
    // The last vertex is inclusive, so 8 vertices a strand give 7; a fur without vertices gives 0
    // instead of wrapping round.
    m_lastVertex = f.numVerticesPerStrand() > 0 ? static_cast<unsigned long>(f.numVerticesPerStrand() - 1) : 0;
    m_step = fur.furCVStep > 0 ? static_cast<unsigned long>(fur.furCVStep) : 1;
    const std::size_t n = f.numStrands();
    m_factors.assign(n, 1.0f);
    const float widthResizing = f.widthResizingScale();
    auto& modes = fur.strandRenderModes();
    for (std::size_t i = 0; i < n; ++i) {
        fur.checkpoint(i, 50000);
        if (i >= modes.size() || modes[i] == YxMavoFur::kNotRendered) continue;
        float factor = f.strand(i)->widthScale() * widthResizing;
        if (fur.furLODOn) {
            factor *= f.calculateLODStrandWidthScale(i, lod);
            // A factor of zero or less culls the strand. The mode is written back into the fur, so
            // gather skips the strand without testing it again, and it adds nothing to the totals.
            if (factor <= 0.0f) {
                modes[i] = YxMavoFur::kNotRendered;
                ++m_lodCulled;
                continue;
            }
        }
        // Applied after the cull test, so a super fibre width scale of 0 gives zero radii but
        // leaves the curve in the totals.
        if (fur.furSuperFibreOn) factor *= fur.superFibre_widthScale();
        m_factors[i] = factor;
        ++m_totalCurves;
        m_totalVaryingValues += YxMavoCurve::NumVaryingValues(m_degree, m_rootExtension, m_firstVertex, m_lastVertex, m_step);
        m_totalCVs += YxMavoCurve::NumCVs(m_degree, m_rootExtension, m_firstVertex, m_lastVertex, m_step);
    }
    // Index 0 is a multiple of any interval, so the interval does not hold this call back; the
    // loop's calls pass at 0, 50000, 100000 and so on.
    fur.checkpoint(0, 10000);
    if (!m_rootExtension && n > 0) {
        // The first strand's curve gives the shared vertex list; the taper is widthAtVertex's
        // own (tip blend times fur width), to which each strand's factor is applied last.
        YxMavoCurve shape(*f.strand(0), m_degree, false, m_firstVertex, m_lastVertex, m_step, nullptr);
        // A factor of 1 leaves strand 0's own scale out of the shared taper; gather multiplies in
        // m_factors[i] for each strand.
        const float one = 1.0f;
        for (unsigned long k = 0; k < shape.numCVs(); ++k) {
            m_cvVertices.push_back(shape.curveCVIndexToStrandVertexIndex(k));
            m_cvTaperedWidths.push_back(f.strand(0)->widthAtVertex(m_cvVertices.back(), nullptr, &one));
        }
    }
}

bool YxMavoFurCurves::gather(YaMavoCurvesPrimvars& out, Yvec3<float>* points) {
    YMavoFur& f = m_fur.fur();
    out.numCurves = static_cast<int>(m_totalCurves);
    out.basis = m_degree == 3 ? "b-spline" : "linear";
    out.fuzzProfile = m_fur.furFuzzProfile;
    out.width = f.width();
    out.globalRenderMinWidth = m_fur.furGlobalRenderMinWidth;
    out.superFibreOn = m_fur.furSuperFibreOn ? 1 : 0;
    out.superFibreWidthScale = m_fur.superFibre_widthScale();
    out.superFibreDensityScale = m_fur.superFibre_densityScale();
    out.density = f.density();
    out.renderDensity = m_fur.furRenderDensity;
    out.fur = &m_fur;
    out.totalCurves = m_totalCurves;
    out.totalVaryingValues = m_totalVaryingValues;
    out.totalCVs = m_totalCVs;
    // Emptied first so that one `out` can serve several samples; clear keeps the capacity already
    // allocated.
    out.numPoints.clear();
    out.radii.clear();
    out.points.clear();
    out.numPoints.reserve(m_totalCurves);
    out.radii.reserve(m_totalVaryingValues);
    if (points == nullptr) out.points.reserve(m_totalCVs);
    std::uint64_t written = 0;
    const auto& modes = m_fur.strandRenderModes();
    const float offset = m_fur.furRootCVOffsetScale;
    const std::size_t n = std::min(f.numStrands(), modes.size());
    const bool shared = !m_cvVertices.empty();
    const unsigned long from = m_degree == 3 ? 1 : 0;  // Arnold's b-spline takes one radius fewer at each end
    for (std::size_t i = 0; i < n; ++i) {
        m_fur.checkpoint(i, 50000);
        if (modes[i] == YxMavoFur::kNotRendered) continue;
        const YMavoStrand& s = *f.strand(i);
        Yvec3<float> shift(0.0f, 0.0f, 0.0f);
        if (offset != 0.0f) {
            if (m_fur.furHackRootCVOffsetMethod == 1) shift = s.rootSubdMatrix().yAxis * offset;
            else if (m_fur.furHackRootCVOffsetMethod == 2) shift = s.tangentAtVertex(0, true) * offset;
        }
        auto put = [&](unsigned long k, const Yvec3<float>& cv) {
            // Only the first three CVs of a curve take the root offset. A position that is not
            // finite becomes the origin rather than being dropped, which keeps the point count
            // equal to the CV count.
            Yvec3<float> p = k < 3 ? cv + shift : cv;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) p = Yvec3<float>(0.0f, 0.0f, 0.0f);
            if (points == nullptr) out.points.push_back(p);
            else if (written < m_totalCVs) points[written] = p;
            // Counts even the points that did not fit the caller's array, so an overrun shows up
            // as a mismatch below instead of a write past the end.
            ++written;
        };
        if (shared) {
            const unsigned long c = static_cast<unsigned long>(m_cvVertices.size());
            const Yvec3<float>* v = s.vertices();
            const float factor = m_factors[i];
            out.numPoints.push_back(static_cast<int>(c));
            // A cubic curve of 6 CVs takes k from 1 to 4 and gives 4 radii; a linear one gives 6.
            // Each radius is half the width: a taper of 0.02 with a factor of 1.5 gives 0.015.
            const unsigned long to = m_degree == 3 && c >= 2 ? c - 1 : c;
            for (unsigned long k = from; k < to; ++k) out.radii.push_back(0.5f * (m_cvTaperedWidths[k] * factor));
            for (unsigned long k = 0; k < c; ++k) put(k, v[m_cvVertices[k]]);
            continue;
        }
        YxMavoCurve curve(s, m_degree, m_rootExtension, m_firstVertex, m_lastVertex, m_step, &m_factors[i]);
        const unsigned long c = curve.numCVs();
        out.numPoints.push_back(static_cast<int>(c));
        const std::vector<float>& widths = curve.cvWidths();
        const unsigned long to = m_degree == 3 && c >= 2 ? c - 1 : c;
        for (unsigned long k = from; k < to; ++k) out.radii.push_back(0.5f * widths[k]);
        const std::vector<Yvec3<float>>& cvs = curve.cvPositions();
        // If the curve holds fewer positions than CVs, the loop stops early and the shortfall in
        // `written` makes the final check fail.
        for (unsigned long k = 0; k < c && k < cvs.size(); ++k) put(k, cvs[k]);
    }
    m_fur.checkpoint(0, 10000);
    const bool match = out.numPoints.size() == m_totalCurves && out.radii.size() == m_totalVaryingValues &&
                       written == m_totalCVs;
    if (!match)
        yMavoMsg << yMavoError << " " << m_fur.furDagPath << " -- Mismatch in primvar counts. Contact developer."
                 << " totalUniformValues:" << out.numPoints.size() << "=?=" << " totalCurves:" << m_totalCurves << ", "
                 << " totalVaryingValues:" << out.radii.size() << "=?=" << " totalCurveVaryingValues:"
                 << m_totalVaryingValues << ", " << " totalVertexValues:" << written << "=?="
                 << " totalCurveCVs:" << m_totalCVs << std::endl;
    return match;
}
