#include <solvers/YSpectralClustering.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandSegmentBVH.h"
#include "detail/YMavoClumpStrandLists.h"

namespace YMavoClump {

void ComputeClumpsSpectral(unsigned int* clumpIds, const YMavoStrand* const* strands,
                           unsigned long numStrands, unsigned long numClumps, float radius,
                           unsigned int numNeighbours, float rootTipBias, int bisectMode) {
    if (numStrands == 0) return;
    std::vector<YMavoTriplet> triplets;
    {
        YMavoStrandSegmentBVH tree;
        tree.build(strands, numStrands);
        tree.buildSimilarityGraph(triplets, numNeighbours, radius, rootTipBias, false, 4294967295ul);
    }
    // More clusters than strands cannot be made; the clustering counts in 32 bits.
    const std::uint32_t maxClusters = std::uint32_t(std::min<unsigned long>(numClumps, numStrands));
    YSpectralClustering::ExtractClusters(clumpIds, numStrands, triplets.data(), triplets.size(), maxClusters,
                                         static_cast<YSpectralClustering::ClusterBisectionMode>(bisectMode));
}

bool UpdateClumpsSpectral(YMavoFur& fur, unsigned long numClumps, float radius, unsigned int numNeighbours,
                          float rootTipBias, int bisectMode, bool enabledOnly, const char* attrName) {
    YMavoStrandAttributes::Attribute<int>* attr = GetAttrClumpId(fur, attrName);
    if (!attr) return false;
    std::vector<int>& values = attr->values();
    std::fill(values.begin(), values.end(), -1);
    const std::vector<const YMavoStrand*> list = detail::ListStrands(fur, enabledOnly);
    std::vector<unsigned int> ids(list.size(), 0xFFFFFFFFu);
    ComputeClumpsSpectral(ids.data(), list.data(), list.size(), numClumps, radius, numNeighbours, rootTipBias,
                          bisectMode);
    for (std::size_t i = 0; i < list.size(); ++i) values[list[i]->index()] = static_cast<int>(ids[i]);
    return true;
}

}  // namespace YMavoClump
