#pragma once
// Template bodies of MavoBindPoseFit.h.
#include "YMavoFur.h"
#include "YMavoStrand.h"

template <class StrandIt>
void MavoAddBindPosePairs(const YMavoFur& groom, StrandIt& it, std::uint64_t numStrands, MavoBindPoseSums& sums) {
    const std::size_t vertices = groom.numVerticesPerStrand();
    for (std::uint64_t s = 0; s < numStrands; ++s, advanceBindPoseStrand(it)) {
        const std::size_t index = bindPoseStrandIndex(it);
        if (index >= groom.numStrands() || bindPoseStrandVertexCount(it) < vertices) continue;
        const YMavoStrand* strand = groom.strand(index);
        if (!strand) continue;
        const Yvec3<float>* bind = bindPoseStrandVertices(it);
        const Yvec3<float>* target = strand->vertices();
        for (std::size_t j = 0; j < vertices; ++j) sums.add(bind[j], target[j]);
    }
}

template <class StrandIt>
Yhmat3<double> ComputeBindPoseToGroomPoseMatrix(const MObject& furNode, StrandIt& it, std::uint64_t numStrands) {
    YMavoFur groom(nullptr, 12);
    if (!MavoReadFurNodeGroom(furNode, groom)) return Yhmat3<double>::identity();
    MavoBindPoseSums sums;
    MavoAddBindPosePairs(groom, it, numStrands, sums);
    return MavoFitBindPose(sums);
}
