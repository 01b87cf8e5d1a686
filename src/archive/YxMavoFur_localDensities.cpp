// Local strand densities of the render fur: captured once at the groom pose, and at the current
// pose either computed anew or taken from the groom pose and turned along with the strands.
#include <orvo/Ymat3.h>

#include <algorithm>

#include "YMavoStrand.h"
#include "YMavoStrandVertexBVH.h"
#include "YxMavoFur.h"

namespace {

// No archive key sets the part of the strands the density tree samples: all of them.
constexpr double kLocalDensityStrandFraction = 1.0;

// A tree over the enabled ones of the given strands, with no display-density limit.
void buildTree(YMavoStrandVertexBVH& tree, const YMavoStrand* const* strands, unsigned long count) {
    tree.build(strands, count, true, -1.0f);
    tree.fractionOfStrands() = std::clamp(kLocalDensityStrandFraction, 0.0, 1.0);
}

// Copies the tree's per-vertex results to the places of its strands in `strands` (the tree took
// them in that order, so each is found by scanning on from the previous one); others keep zeros.
template <class T, class Out>
void scatterByStrand(const YMavoStrandVertexBVH& tree, const std::vector<T>& values, const YMavoStrand* const* strands,
                     std::size_t count, std::size_t v, Out& out) {
    std::size_t at = 0;
    const std::vector<const YMavoStrand*>& taken = tree.strands();
    for (std::size_t p = 0; p < taken.size() && (p + 1) * v <= values.size(); ++p) {
        while (at < count && strands[at] != taken[p]) ++at;
        if (at == count) break;
        std::copy(values.begin() + static_cast<std::ptrdiff_t>(p * v),
                  values.begin() + static_cast<std::ptrdiff_t>((p + 1) * v),
                  out.begin() + static_cast<std::ptrdiff_t>(at * v));
        ++at;
    }
}

}  // namespace

void YxMavoFur::captureLocalDensities(const YMavoFur& source) {
    const std::size_t n = source.numStrands();
    const std::size_t v = source.numVerticesPerStrand();
    YMavoStrandVertexBVH tree;
    buildTree(tree, source.strands().data(), static_cast<unsigned long>(n));
    std::vector<float> densities;
    std::vector<Yvec3<float>> gradients;
    m_samples.m_localDensityNormalisation =
        tree.computeLocalDensities(densities, gradients, furLocalDensityRadius, true, nullptr);
    if (!furLocalDensityCRefOnly) return;
    m_samples.m_crefLocalDensities.assign(n * v, 0.0f);
    m_samples.m_crefLocalDensityGradients.assign(n * v, Yvec3<float>(0.0f, 0.0f, 0.0f));
    scatterByStrand(tree, densities, source.strands().data(), n, v, m_samples.m_crefLocalDensities);
    scatterByStrand(tree, gradients, source.strands().data(), n, v, m_samples.m_crefLocalDensityGradients);
}

void YxMavoFur::buildLocalDensitiesAtCurrentPose(std::vector<float>& densities, std::vector<Yvec3<float>>& gradients,
                                                 YMavoStrand const* const* strands, unsigned long count) {
    const std::size_t v = fur().numVerticesPerStrand();
    YMavoStrandVertexBVH tree;
    buildTree(tree, strands, count);
    std::vector<float> treeDensities;
    std::vector<Yvec3<float>> treeGradients;
    const std::vector<const YMavoStrand*>& taken = tree.strands();
    const YxMavoFurSamples& c = m_samples;
    if (furLocalDensityCRefOnly) {
        // The groom pose's densities, their gradients turned by the local rotation from the groom
        // pose to this one. A strand the capture does not hold in full keeps zeros.
        std::vector<Yvec3<float>> groomPositions;
        const std::size_t points = taken.size() * v;
        treeDensities.assign(points, 0.0f);
        treeGradients.assign(points, Yvec3<float>(0.0f, 0.0f, 0.0f));
        groomPositions.assign(points, Yvec3<float>(0.0f, 0.0f, 0.0f));
        for (std::size_t p = 0; p < taken.size(); ++p) {
            const std::size_t f = taken[p]->index() * v;
            if (f + v > c.m_crefLocalDensities.size() || f + v > c.m_crefLocalDensityGradients.size() ||
                f + v > c.m_cref.size())
                continue;
            std::copy_n(c.m_crefLocalDensities.begin() + static_cast<std::ptrdiff_t>(f), v,
                        treeDensities.begin() + static_cast<std::ptrdiff_t>(p * v));
            std::copy_n(c.m_crefLocalDensityGradients.begin() + static_cast<std::ptrdiff_t>(f), v,
                        treeGradients.begin() + static_cast<std::ptrdiff_t>(p * v));
            std::copy_n(c.m_cref.begin() + static_cast<std::ptrdiff_t>(f), v,
                        groomPositions.begin() + static_cast<std::ptrdiff_t>(p * v));
        }
        std::vector<Ymat3<float>> rotations;
        if (points > 0) tree.computeLocalRotations(rotations, groomPositions.data(), localRotationRadius);
        for (std::size_t k = 0; k < points && k < rotations.size(); ++k) {
            const Yvec3<float> g = treeGradients[k];
            const Ymat3<float>& R = rotations[k];
            treeGradients[k] = Yvec3<float>(g.x * R(0, 0) + g.y * R(1, 0) + g.z * R(2, 0),
                                            g.x * R(0, 1) + g.y * R(1, 1) + g.z * R(2, 1),
                                            g.x * R(0, 2) + g.y * R(1, 2) + g.z * R(2, 2));
        }
    } else {
        tree.computeLocalDensities(treeDensities, treeGradients, furLocalDensityRadius, true, nullptr);
    }
    densities.assign(count * v, 0.0f);
    gradients.assign(count * v, Yvec3<float>(0.0f, 0.0f, 0.0f));
    scatterByStrand(tree, treeDensities, strands, count, v, densities);
    scatterByStrand(tree, treeGradients, strands, count, v, gradients);
}
