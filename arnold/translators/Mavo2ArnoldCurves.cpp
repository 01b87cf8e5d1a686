// The plain curves of a fur. The curves repeat each strand's first and last vertex, as the
// b-spline basis needs to reach the ends, and carry one radius per strand vertex.
#include "Mavo2ArnoldCurves.h"

#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoStrand.h"

#include <ai_array.h>
#include <ai_nodes.h>

#include <cmath>

namespace {
// The enabled strands in strand order, so that curve k of the node is the k-th enabled strand as
// the file export and the procedural number them, and anything keyed by curve index lines up. The
// enabled list itself comes in its tree's leaf order; each strand goes to the slot of its index, in
// one pass rather than a sort.
std::vector<const YMavoStrand*> enabledInStrandOrder(YMavoFur& fur) {
    const std::vector<YMavoStrand*>& enabled = fur.enabledStrands();
    std::vector<const YMavoStrand*> byIndex(fur.numStrands(), nullptr);
    for (const YMavoStrand* strand : enabled)
        if (strand->index() < byIndex.size()) byIndex[strand->index()] = strand;
    std::vector<const YMavoStrand*> strands;
    strands.reserve(enabled.size());
    for (const YMavoStrand* strand : byIndex)
        if (strand != nullptr) strands.push_back(strand);
    return strands;
}

// A vertex with a component that is not a finite number is written as the origin.
inline Yvec3<float> finiteOrOrigin(const Yvec3<float>& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) ? p : Yvec3<float>(0.0f, 0.0f, 0.0f);
}

// The taper of each vertex index, shared by every strand: 1 up to the tip scale offset, then linear
// towards the tip scale. t = i / N stops one step short of the full tip scale.
std::vector<float> taperOf(const YMavoFur& fur) {
    const std::size_t n = fur.numVerticesPerStrand();
    std::vector<float> taper(n);
    const float tip = fur.tipScale(), offset = fur.tipScaleOffset();
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float g = t > offset ? (t - offset) / (1.0f - offset) : 0.0f;
        taper[i] = tip * g + (1.0f - g);
    }
    return taper;
}
}  // namespace

void append_vertex(std::vector<Yvec3<float>>& points, const Yvec3<float>& p) {
    points.push_back(YMavoMath::hasBadValues(p) ? Yvec3<float>(0.0f, 0.0f, 0.0f) : p);
}

namespace mavo2arnold {

std::vector<float> strandRadii(YMavoFur& fur) {
    const std::vector<const YMavoStrand*> strands = enabledInStrandOrder(fur);
    const std::vector<float> taper = taperOf(fur);
    std::vector<float> radii;
    radii.reserve(strands.size() * taper.size());
    const float width = fur.width();
    for (const YMavoStrand* s : strands) {
        const float w = width * s->widthScale();
        for (float t : taper) radii.push_back(w * t);
    }
    return radii;
}

void writeCurves(AtNode* node, YMavoFur& fur, bool ribbons) {
    const std::vector<const YMavoStrand*> strands = enabledInStrandOrder(fur);
    const std::size_t n = fur.numVerticesPerStrand();
    if (node == nullptr || strands.empty() || n == 0) return;
    const uint32_t s = static_cast<uint32_t>(strands.size());
    const uint32_t perCurve = static_cast<uint32_t>(n + 2);

    AtArray* numPoints = AiArrayAllocate(s, 1, AI_TYPE_UINT);
    auto* counts = static_cast<uint32_t*>(AiArrayMap(numPoints));
    for (uint32_t j = 0; j < s; ++j) counts[j] = perCurve;
    AiArrayUnmap(numPoints);

    // Written straight into the arrays: the strands' first vertex, all N, the last again.
    static_assert(sizeof(Yvec3<float>) == sizeof(AtVector), "a vertex is three floats, as an Arnold vector");
    AtArray* pointArray = AiArrayAllocate(s * perCurve, 1, AI_TYPE_VECTOR);
    auto* out = static_cast<Yvec3<float>*>(AiArrayMap(pointArray));
    const std::vector<float> taper = taperOf(fur);
    AtArray* radiusArray = AiArrayAllocate(static_cast<uint32_t>(std::size_t(s) * n), 1, AI_TYPE_FLOAT);
    float* radius = static_cast<float*>(AiArrayMap(radiusArray));
    const float width = fur.width();
    const float first = width * strands[0]->widthScale() * taper[0];
    bool allEqual = !std::isnan(first);
    for (const YMavoStrand* strand : strands) {
        const Yvec3<float>* v = strand->vertices();
        *out++ = finiteOrOrigin(v[0]);
        for (std::size_t i = 0; i < n; ++i) *out++ = finiteOrOrigin(v[i]);
        *out++ = finiteOrOrigin(v[n - 1]);
        const float w = width * strand->widthScale();
        for (std::size_t i = 0; i < n; ++i) {
            const float r = w * taper[i];
            allEqual = allEqual && r == first;
            *radius++ = r;
        }
    }
    AiArrayUnmap(pointArray);
    AiArrayUnmap(radiusArray);

    AiNodeSetStr(node, AtString("basis"), AtString("b-spline"));
    AiNodeSetStr(node, AtString("wrap_mode"), AtString("nonperiodic"));
    AiNodeSetArray(node, AtString("points"), pointArray);
    AiNodeSetArray(node, AtString("num_points"), numPoints);
    if (allEqual) {
        AiArrayDestroy(radiusArray);
        AiNodeSetFlt(node, AtString("radius"), first);
    } else {
        AiNodeSetArray(node, AtString("radius"), radiusArray);
    }
    // The plug's true picks "thick", its false "ribbon".
    AiNodeSetStr(node, AtString("mode"), AtString(ribbons ? "thick" : "ribbon"));
}

}  // namespace mavo2arnold
