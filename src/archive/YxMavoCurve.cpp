// Render curves: counts, control points and per-CV values of one strand.
#include "YxMavoCurve.h"

#include <algorithm>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoVertexBuffer.h"

namespace {
// Largest unsigned long. As a constructor argument it means "not given"; as a result of
// curveCVIndexToStrandVertexIndex() it means "no such vertex".
constexpr unsigned long kNone = static_cast<unsigned long>(-1);

// Counts the vertices strictly between first and last that the step hits. From 0 to 10, step 3
// gives 9 / 3 = 3 (vertices 3, 6, 9), and step 5 gives 9 / 5 = 1, as vertex 10 is the end itself.
unsigned long interiorSamples(unsigned long first, unsigned long last, unsigned long step) {
    if (step == 0) step = 1;
    // Also keeps the unsigned subtraction below from wrapping.
    if (last <= first) return 0;
    // k >= 1 with first + k * step < last.
    return (last - first - 1) / step;
}
}  // namespace

unsigned long YxMavoCurve::NumCVs(unsigned long degree, bool rootExtension, unsigned long firstVertex,
                                  unsigned long lastVertex, unsigned long cvStep) {
    const unsigned long extra = rootExtension && firstVertex == 0 ? 1 : 0;
    const unsigned long k = interiorSamples(firstVertex, lastVertex, cvStep);
    if (degree == 1) return extra + 2 + k;
    // Six is three repeats at each end. A root extension replaces the first three with a
    // four-point patch, hence one more. Vertices 0 to 10 with step 3 and no extension give 6 + 3 =
    // 9 CVs, so 6 segments and 7 varying values.
    if (degree == 3) return extra + 6 + k;
    yMavoMsg << yMavoError << "YxMavoCurve::NumCVs() -- Curve of degree " << degree << " is not supported.";
    return 0;
}

// Tests the degree itself, so an unsupported one gives 0 without reaching the error message or
// wrapping below zero.
unsigned long YxMavoCurve::NumSegments(unsigned long degree, bool rootExtension, unsigned long firstVertex,
                                       unsigned long lastVertex, unsigned long cvStep) {
    if (degree == 1) return NumCVs(degree, rootExtension, firstVertex, lastVertex, cvStep) - 1;
    if (degree == 3) return NumCVs(degree, rootExtension, firstVertex, lastVertex, cvStep) - 3;
    return 0;
}

unsigned long YxMavoCurve::NumVaryingValues(unsigned long degree, bool rootExtension, unsigned long firstVertex,
                                            unsigned long lastVertex, unsigned long cvStep) {
    return NumSegments(degree, rootExtension, firstVertex, lastVertex, cvStep) + 1;
}

// Resolves the arguments into members first, then fills the positions and the vertex indices in
// parallel, one index per position. The per-CV getters depend on that pairing.
YxMavoCurve::YxMavoCurve(const YMavoStrand& strand, unsigned long degree, bool rootExtension,
                         unsigned long firstVertex, unsigned long lastVertex, unsigned long cvStep,
                         const float* widthScale)
    : m_strand(strand), m_degree(degree), m_widthScale(widthScale) {
    const unsigned long n = static_cast<unsigned long>(strand.numVertices());
    const unsigned long lastOfStrand = n > 0 ? n - 1 : 0;
    m_firstVertex = firstVertex == kNone ? 0 : std::min(firstVertex, lastOfStrand);
    m_lastVertex = lastVertex == kNone ? lastOfStrand : std::min(lastVertex, lastOfStrand);
    m_cvStep = cvStep == 0 ? 1 : cvStep;
    const YMavoFur& fur = strand.fur();
    const std::size_t extensionPerStrand = fur.numRootExtensionVerticesPerStrand();
    // Offset of this strand's first extension vertex in a buffer that holds all strands in order.
    const std::size_t extensionAt = strand.index() * extensionPerStrand;
    // A root extension needs its vertex in the fur's buffer; without one the curve starts at the root.
    m_rootExtension = rootExtension && m_firstVertex == 0 && n > 0 && extensionPerStrand > 0 &&
                      extensionAt < fur.rootExtensionBuffer().size();
    // Leaves positions and indices empty, so the per-CV getters return empty vectors too.
    if (n == 0 || (m_degree != 1 && m_degree != 3)) return;
    m_cvPositions.reserve(NumCVs(m_degree, m_rootExtension, m_firstVertex, m_lastVertex, m_cvStep));
    if (m_rootExtension) {
        const Yvec3<float>& e = fur.rootExtensionBuffer().positions[extensionAt];
        if (m_degree == 1) {
            m_cvPositions.push_back(e);
            // The extension point has no strand vertex of its own; mapping it to vertex 0 gives it
            // the root's width, frame and colour.
            m_cvStrandVertexIndices.push_back(0);
            emit(0);
        } else {
            Yvec3<float> patch[4];
            const Yvec3<float>* p = strand.vertices();
            // A strand of one vertex passes its root twice, so that p[1] is not read.
            YMavoFur::ComputeRootExtensionBSplinePatch(patch, e, p[0], n > 1 ? p[1] : p[0]);
            for (const Yvec3<float>& c : patch) {
                m_cvPositions.push_back(c);
                m_cvStrandVertexIndices.push_back(0);
            }
        }
    } else {
        const int repeats = m_degree == 3 ? 3 : 1;
        for (int r = 0; r < repeats; ++r) emit(m_firstVertex);
    }
    // Visits the same vertices that interiorSamples() counts, which keeps the number of CVs equal
    // to NumCVs(). The last vertex is excluded because it is added separately below.
    for (unsigned long v = m_firstVertex + m_cvStep; v < m_lastVertex; v += m_cvStep) emit(v);
    const int repeats = m_degree == 3 ? 3 : 1;
    // Runs even when first and last coincide, so a one-vertex strand without extension still gives
    // 2 linear or 6 cubic CVs, all at one point.
    for (int r = 0; r < repeats; ++r) emit(m_lastVertex);
}

// Appends to both lists together; v must be a valid vertex of the strand.
void YxMavoCurve::emit(unsigned long v) {
    m_cvPositions.push_back(m_strand.vertices()[v]);
    m_cvStrandVertexIndices.push_back(v);
}

unsigned long YxMavoCurve::numCVs() const {
    return NumCVs(m_degree, m_rootExtension, m_firstVertex, m_lastVertex, m_cvStep);
}
unsigned long YxMavoCurve::numSegments() const {
    return NumSegments(m_degree, m_rootExtension, m_firstVertex, m_lastVertex, m_cvStep);
}
unsigned long YxMavoCurve::numVaryingValues() const {
    return NumVaryingValues(m_degree, m_rootExtension, m_firstVertex, m_lastVertex, m_cvStep);
}

unsigned long YxMavoCurve::curveCVIndexToStrandVertexIndex(unsigned long cv) const {
    return cv < m_cvStrandVertexIndices.size() ? m_cvStrandVertexIndices[cv] : kNone;
}

const std::vector<float>& YxMavoCurve::cvWidths() {
    // An empty vector means "not computed yet". The first call fills the cache, which is why the
    // method is not const.
    if (m_cvWidths.empty())
        for (unsigned long v : m_cvStrandVertexIndices)
            m_cvWidths.push_back(m_strand.widthAtVertex(v, nullptr, m_widthScale, nullptr, nullptr));
    return m_cvWidths;
}

const std::vector<Yvec3<float>>& YxMavoCurve::cvFrameXVectors() {
    if (m_cvFrameXVectors.empty() && !m_cvStrandVertexIndices.empty()) {
        std::vector<Yvec3<float>> xs, tangents;
        // Frames are computed for the whole strand and then picked by vertex index, so repeated
        // CVs share one frame. The tangents are a by-product and are dropped.
        m_strand.calculateFrameVectors(xs, tangents, nullptr);
        for (unsigned long v : m_cvStrandVertexIndices)
            m_cvFrameXVectors.push_back(v < xs.size() ? xs[v] : Yvec3<float>(0.0f, 0.0f, 0.0f));
    }
    return m_cvFrameXVectors;
}

const std::vector<YMavoColour3<float>>& YxMavoCurve::cvColours() {
    if (m_cvColours.empty()) {
        const YMavoVertexBuffer& buffer = m_strand.fur().vertexBuffer();
        const std::size_t first = m_strand.firstVertex();
        for (unsigned long v : m_cvStrandVertexIndices) {
            // The buffer holds the vertices of the whole fur, so the strand's own index is shifted
            // by its first vertex.
            const std::size_t at = first + v;
            YMavoColour3<float> c;
            c.r = c.g = c.b = 0.0f;
            if (at < buffer.colours.size()) {
                // Scales 0-255 to 0-1, so 51 becomes 0.2. A vertex without a colour entry stays
                // black.
                c.r = buffer.colours[at].r / 255.0f;
                c.g = buffer.colours[at].g / 255.0f;
                c.b = buffer.colours[at].b / 255.0f;
            }
            m_cvColours.push_back(c);
        }
    }
    return m_cvColours;
}
