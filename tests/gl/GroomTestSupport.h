#pragma once
// Small grooms for the drawer tests: wavy strands side by side, coloured per strand, and an owner that
// hands out the view's matrices.
#include <cmath>
#include <cstdint>
#include <vector>

#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoStrand.h"
#include "YMavoVertex.h"

namespace gltest {

class ViewOwner : public YMavoFurOwner {
public:
    Yhmat3<float> modelView, projection;
    std::uint32_t port[4] = {0, 0, 64, 64};
    bool haveProjection = true;
    void ownerActivateUpdate(const YMavoStrand* const*, std::size_t, unsigned int) override {}
    void ownerUpdate() override {}
    const Yhmat3<float>* projectionMatrix() const override { return haveProjection ? &projection : nullptr; }
    const Yhmat3<float>* modelViewMatrix() const override { return &modelView; }
    const std::uint32_t* viewport() const override { return port; }
};

/// The colour of strand k: distinct bytes so that pixels tell strands apart.
inline void strandColour(std::size_t k, unsigned char rgb[3]) {
    rgb[0] = static_cast<unsigned char>(60 + (k * 37) % 190);
    rgb[1] = static_cast<unsigned char>(60 + (k * 91) % 190);
    rgb[2] = static_cast<unsigned char>(60 + (k * 53) % 190);
}

/// Strand k rooted at roots[k], rising by `height` in y over n vertices with a small sideways wave.
inline std::vector<YMavoVertex> strandVertices(const Yvec3<float>& root, std::size_t n, float height, float wave,
                                               std::size_t k) {
    std::vector<YMavoVertex> vertices(n);
    unsigned char rgb[3];
    strandColour(k, rgb);
    for (std::size_t j = 0; j < n; ++j) {
        const float t = n > 1 ? float(j) / float(n - 1) : 0.0f;
        YMavoVertex& v = vertices[j];
        v.position = root + Yvec3<float>(wave * std::sin(3.0f * t + float(k)), height * t, 0.0f);
        v.distanceFromRoot = static_cast<unsigned char>(255.0f * t);
        v.packedDirection = YMavoVertex::ZeroDirection;
        v.r = rgb[0];
        v.g = rgb[1];
        v.b = rgb[2];
    }
    return vertices;
}

/// Appends strands at the given roots; flags 0x3 (root and mask enabled) unless `flags` says otherwise.
inline void addStrands(YMavoFur& fur, const std::vector<Yvec3<float>>& roots, float height, float wave,
                       const std::vector<unsigned char>& flags = {}) {
    fur.startUpdatingStrands();
    for (std::size_t k = 0; k < roots.size(); ++k) {
        const std::size_t index = fur.numStrands();
        fur.addStrand(strandVertices(roots[k], fur.numVerticesPerStrand(), height, wave, index), YSubdF1Index(0, 0),
                      Yvec2<double>(0.5, 0.5), Yvec2<float>(float(index) * 0.01f, 1.0f - float(index) * 0.02f),
                      k < flags.size() ? flags[k] : 0x3, 1.0f, float((index * 29) % 256) / 255.0f);
    }
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
}

/// A row of `count` strands along x from -extent to extent.
inline std::vector<Yvec3<float>> rowOfRoots(std::size_t count, float extent, float y = 0.0f) {
    std::vector<Yvec3<float>> roots;
    for (std::size_t k = 0; k < count; ++k)
        roots.emplace_back(count > 1 ? -extent + 2.0f * extent * float(k) / float(count - 1) : 0.0f, y, 0.0f);
    return roots;
}

}  // namespace gltest
