#include "YMavoClump.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

namespace YMavoClump {

namespace {

const char* AttrNameOrDefault(const char* attrName) {
    return attrName && attrName[0] ? attrName : DefaultAttrName;
}

}  // namespace

YMavoStrandAttributes::Attribute<int>* GetAttrClumpId(YMavoFur& fur, const char* attrName) {
    const char* name = AttrNameOrDefault(attrName);
    YMavoStrandAttributes& table = fur.attributes();
    YMavoStrandAttributes::AttributeInterface* found = table.findAttribute(name);
    if (found) {
        auto* ids = table.findAttributeAs<int>(name);
        if (!ids || found->dim() != 1) {
            yMavoMsg << yMavoError << "YMavoClump::GetAttrClumpId() - attribute '" << name
                     << "' exists but does not hold one int per strand; clump ids are not written"
                     << std::endl;
            return nullptr;
        }
        return ids;
    }
    YMavoStrandAttributes::Attribute<int>* created = table.createAttribute<int>(name, 1, -1);
    created->setFlags(ClumpAttrFlags);
    created->updateNumStrands(fur.numStrands());
    return created;
}

const int* GetClumpIdValues(const YMavoFur& fur, const char* attrName) {
    const char* name = AttrNameOrDefault(attrName);
    const YMavoStrandAttributes& table = fur.attributes();
    const YMavoStrandAttributes::AttributeInterface* found = table.findAttribute(name);
    // Readers index the values by strand index: an attribute with fewer values than strands (or
    // several per strand) would send them past its end.
    if (!found || found->dim() != 1 || found->numStrands() < fur.numStrands()) return nullptr;
    if (const auto* ids = table.findAttributeAs<int>(name)) return ids->values().data();
    if (const auto* ids = table.findAttributeAs<unsigned int>(name))
        return reinterpret_cast<const int*>(ids->values().data());
    return nullptr;
}

// ---- Uniform resampling ----

namespace {

constexpr unsigned int MaxDegree = 4;

// De Boor evaluation of a B-spline of degree d whose knot t_i is knots[i - 1], walking the spans
// forward only: every round evaluates non-decreasing parameters. The reciprocals of the knot
// differences a span needs are kept while the span does not change.
class SplineWalker {
public:
    SplineWalker(const Yvec3<float>* cvs, unsigned long numCVs, unsigned int degree, const float* knots)
        : m_cvs(cvs), m_n(numCVs), m_d(degree), m_knots(knots) {}

    void restart() { setSpan(m_d); }

    Yvec3<float> eval(float u) {
        unsigned long span = m_span;
        while (span + 1 < m_n && u > t(span + 1)) ++span;
        if (span != m_span) setSpan(span);
        Yvec3<float> q[MaxDegree + 1];
        for (unsigned int k = 0; k <= m_d; ++k) q[k] = m_cvs[m_span - m_d + k];
        unsigned int r = 0;
        for (unsigned int level = 1; level <= m_d; ++level)
            for (unsigned int k = m_d; k >= level; --k, ++r) {
                // q[k] stands for Q_i with i = span - d + k.
                const unsigned long i = m_span - m_d + k;
                const float alpha = (u - t(i)) * m_recip[r];
                q[k] = (1.0f - alpha) * q[k - 1] + alpha * q[k];
            }
        return q[m_d];
    }

private:
    float t(unsigned long i) const { return m_knots[i - 1]; }

    void setSpan(unsigned long span) {
        m_span = span;
        unsigned int r = 0;
        for (unsigned int level = 1; level <= m_d; ++level)
            for (unsigned int k = m_d; k >= level; --k, ++r) {
                const unsigned long i = span - m_d + k;
                const float diff = t(i + m_d + 1 - level) - t(i);
                // Repeated knots around an empty span: that corner's weight stays on the left.
                m_recip[r] = diff > 0.0f ? 1.0f / diff : 0.0f;
            }
    }

    const Yvec3<float>* m_cvs;
    unsigned long m_n;
    unsigned int m_d;
    const float* m_knots;
    unsigned long m_span = 0;
    float m_recip[MaxDegree * (MaxDegree + 1) / 2] = {};
};

}  // namespace

void SampleBSplineUniformly(Yvec3<float>* points, unsigned long numSamples, const Yvec3<float>* cvs,
                            unsigned long numCVs, unsigned int degree, const float* knots) {
    if (numSamples == 0) return;
    if (degree < 1 || degree > MaxDegree || numCVs < degree + 1 || !cvs || !knots) {
        yMavoMsg << yMavoError << "YMavoClump::SampleBSplineUniformly() - unsupported curve: degree "
                 << degree << " with " << numCVs << " control points" << std::endl;
        return;
    }
    SplineWalker curve(cvs, numCVs, degree, knots);
    const float first = knots[degree - 1], last = knots[numCVs - 1];
    const unsigned long n = numSamples;
    if (n == 1) {
        curve.restart();
        points[0] = curve.eval(first);
        return;
    }

    // Work area inside the output: cumulative lengths, then two parameter arrays.
    float* work = points[0].data();
    float* lengths = work;
    float* params[2] = {work + n, work + 2 * n};
    float* current = params[1];
    const double step = (double(last) - double(first)) / double(n - 1);
    for (unsigned long i = 0; i + 1 < n; ++i) current[i] = float(double(first) + double(i) * step);
    current[n - 1] = last;

    for (int round = 0; round < 6; ++round) {
        float* next = current == params[1] ? params[0] : params[1];
        curve.restart();
        Yvec3<float> previous = curve.eval(current[0]);
        lengths[0] = 0.0f;
        for (unsigned long i = 1; i < n; ++i) {
            const Yvec3<float> p = curve.eval(current[i]);
            lengths[i] = lengths[i - 1] + (p - previous).length();
            previous = p;
        }
        const float h = (lengths[n - 1] - lengths[0]) / float(n - 1);
        unsigned long j = 0;
        for (unsigned long k = 1; k < n && j < n; ++k) {
            const bool lastSegment = k == n - 1;
            const float chord = lengths[k] - lengths[k - 1];
            for (; j < n; ++j) {
                const float target = float(j) * h + lengths[0];
                if (!lastSegment && !(target <= lengths[k])) break;
                // A zero-length chord (two samples at one point) keeps its first parameter.
                const float t = chord > 0.0f ? (target - lengths[k - 1]) / chord : 0.0f;
                next[j] = float((1.0 - double(t)) * double(current[k - 1]) + double(t) * double(current[k]));
            }
        }
        current = next;
    }

    // Point i overwrites floats 3i .. 3i + 2, below parameter i + 1 at 2n + i + 1.
    curve.restart();
    for (unsigned long i = 0; i < n; ++i) {
        const float u = current[i];
        points[i] = curve.eval(u);
    }
}

// ---- Representative strands ----

std::vector<const YMavoStrand*> ExtractRepresentativeStrands(const YMavoStrand* const* strands,
                                                             unsigned long numStrands,
                                                             const unsigned int* clumpIds, float lengthRatio,
                                                             bool removeEmpty) {
    std::vector<const YMavoStrand*> result;
    if (numStrands == 0 || !strands || !clumpIds) return result;
    const float ratio = lengthRatio > 0.0f ? std::min(lengthRatio, 1.0f) : 0.0f;

    auto idOf = [&](unsigned long i) -> long {
        const int id = static_cast<int>(clumpIds[i]);
        return id >= 0 && static_cast<unsigned long>(id) < numStrands ? id : -1;
    };
    long maxId = -1;
    unsigned long outOfRange = 0;
    for (unsigned long i = 0; i < numStrands; ++i) {
        if (!strands[i]->isEnabled()) continue;
        if (static_cast<int>(clumpIds[i]) >= 0 && idOf(i) < 0) ++outOfRange;
        maxId = std::max(maxId, idOf(i));
    }
    if (outOfRange)
        yMavoMsg << yMavoWarn << "YMavoClump::ExtractRepresentativeStrands() - " << outOfRange
                 << " strands carry a clump id not below the strand count " << numStrands
                 << " and are left out" << std::endl;
    if (maxId < 0) return result;

    const std::size_t numClumps = std::size_t(maxId) + 1;
    const std::size_t nv = strands[0]->numVertices();
    result.assign(numClumps, nullptr);
    std::vector<float> lengths(numStrands, 0.0f), maxLength(numClumps, 0.0f);
    for (unsigned long i = 0; i < numStrands; ++i) {
        const long id = idOf(i);
        if (id < 0 || !strands[i]->isEnabled()) continue;
        lengths[i] = strands[i]->length();
        maxLength[id] = std::max(maxLength[id], lengths[i]);
    }

    // Mean curve of each clump's long members.
    std::vector<Yvec3<float>> means(numClumps * nv, Yvec3<float>(0.0f, 0.0f, 0.0f));
    std::vector<unsigned long> counts(numClumps, 0);
    for (unsigned long i = 0; i < numStrands; ++i) {
        const long id = idOf(i);
        if (id < 0 || !strands[i]->isEnabled() || !(lengths[i] >= ratio * maxLength[id])) continue;
        const Yvec3<float>* v = strands[i]->vertices();
        for (std::size_t k = 0; k < nv; ++k) means[id * nv + k] += v[k];
        ++counts[id];
    }
    for (std::size_t c = 0; c < numClumps; ++c) {
        if (counts[c] == 0) continue;
        const float inv = 1.0f / float(counts[c]);
        for (std::size_t k = 0; k < nv; ++k) means[c * nv + k] *= inv;
    }

    // The member nearest to its clump's mean; the earlier one among equal scores.
    std::vector<float> best(numClumps, std::numeric_limits<float>::infinity());
    for (unsigned long i = 0; i < numStrands; ++i) {
        const long id = idOf(i);
        if (id < 0 || !strands[i]->isEnabled()) continue;
        const Yvec3<float>* v = strands[i]->vertices();
        float score = 0.0f;
        for (std::size_t k = 0; k < nv; ++k) score += (v[k] - means[id * nv + k]).length2();
        if (!result[id] || score < best[id]) {
            result[id] = strands[i];
            best[id] = score;
        }
    }
    if (removeEmpty) result.erase(std::remove(result.begin(), result.end(), nullptr), result.end());
    return result;
}

std::vector<const YMavoStrand*> ExtractRepresentativeStrands(const YMavoFur& fur, float lengthRatio,
                                                             bool removeEmpty, const char* attrName) {
    const int* ids = GetClumpIdValues(fur, attrName);
    if (!ids) {
        yMavoMsg << yMavoError << "Could not find attribute: '" << AttrNameOrDefault(attrName) << "'"
                 << std::endl;
        return {};
    }
    const YMavoFur::StrandList& strands = fur.strands();
    return ExtractRepresentativeStrands(strands.data(), strands.size(),
                                        reinterpret_cast<const unsigned int*>(ids), lengthRatio, removeEmpty);
}

}  // namespace YMavoClump
