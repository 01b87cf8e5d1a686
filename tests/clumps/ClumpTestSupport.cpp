/*
 * Generates strands as plain position lists and loads them into a fur for the clump tests. The
 * generators touch no fur; furOf copies their output into one flat vertex buffer and enables each
 * strand. After that, setEnabled can switch single strands off and on.
 */
#include "ClumpTestSupport.h"

#include <cmath>
#include <random>

#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

namespace clumptest {

std::unique_ptr<YMavoFur> furOf(const std::vector<Strand>& strands) {
    // The first strand sets the vertex count for all; an empty list falls back to 2.
    auto fur = std::make_unique<YMavoFur>(nullptr, strands.empty() ? 2 : strands[0].size());
    fur->resetNumStrands(strands.size());
    const std::size_t n = fur->numVerticesPerStrand();
    for (std::size_t k = 0; k < strands.size(); ++k) {
        // Strands lie end to end: with n = 4, vertex 1 of strand 2 lands at position 9.
        for (std::size_t v = 0; v < n; ++v) fur->vertexBuffer().positions[k * n + v] = strands[k][v];
        fur->attributes().flagsAttr()->value(k) = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled;
    }
    return fur;
}

void setEnabled(YMavoFur& fur, std::size_t k, bool on) {
    unsigned char& f = fur.attributes().flagsAttr()->value(k);
    f = on ? (f | YMavoStrand::RootEnabled) : (f & ~YMavoStrand::RootEnabled);
}

Strand line(std::size_t n, const V3& root, const V3& step) {
    Strand s(n);
    for (std::size_t v = 0; v < n; ++v) s[v] = root + float(v) * step;
    return s;
}

Strand bent(std::size_t n, const V3& root, float length, float bend) {
    Strand s(n);
    for (std::size_t v = 0; v < n; ++v) {
        // Needs n of at least 2, as one vertex would give 0 / 0.
        const float t = float(v) / float(n - 1);
        s[v] = root + V3(bend * t * t * length, t * length, 0.3f * bend * t * length);
    }
    return s;
}

std::vector<Strand> blobs(std::size_t count, std::size_t n, const std::vector<V3>& centres, float sigma,
                          unsigned seed, std::vector<int>* groupOf, const V3& sigmaScale) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> spread(0.0f, 1.0f);
    std::vector<Strand> strands(count);
    if (groupOf) groupOf->resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        // The modulo needs at least one centre. Group, jitter and step share one generator, so
        // reordering these draws changes the strands a seed yields.
        const std::size_t g = rng() % centres.size();
        const V3 jitter(spread(rng) * sigmaScale.x, spread(rng) * sigmaScale.y, spread(rng) * sigmaScale.z);
        const V3 root = centres[g] + sigma * jitter;
        const V3 step(0.05f * spread(rng), 1.0f, 0.05f * spread(rng));
        strands[k] = line(n, root, step);
        if (groupOf) (*groupOf)[k] = int(g);
    }
    return strands;
}

}  // namespace clumptest
