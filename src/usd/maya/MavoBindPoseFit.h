#pragma once
// The affine map that best carries bound strands' bind-pose vertices onto the same strands in the
// fur node's groom file, in the least-squares sense: the guide-curve deformer and skinning writers
// apply it to their bind-pose control points before writing them.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <cstddef>
#include <cstdint>

class YMavoFur;

// The running sums of one fit: S = Σ b̃·b̃ᵀ with b̃ = (b, 1), and C[a] = Σ g[a]·b̃, over pairs of a
// bind-pose vertex b and its groom vertex g, both widened to double.
struct MavoBindPoseSums {
    double S[4][4] = {};
    double C[3][4] = {};
    std::size_t pairs = 0;

    void add(const Yvec3<float>& bind, const Yvec3<float>& groom);
};

// The fitted map in row-vector form (translation in the fourth row, fourth column (0, 0, 0, 1)).
// Sums without a unique solution (no pairs, or bind-pose vertices in one plane or on one line)
// give the identity, so that an export always completes.
Yhmat3<double> MavoFitBindPose(const MavoBindPoseSums& sums);

// The strands a skinning controller bound: one flat bind-pose vertex array, `stride` vertices per
// strand, and the strands' indices in the groom.
struct SkinningNodeBindPoseStrandIt {
    const Yvec3<float>* vertices = nullptr;
    const std::uint32_t* index = nullptr;
    std::uint64_t numStrands = 0;
    std::uint64_t stride = 0;
};

inline std::size_t bindPoseStrandIndex(const SkinningNodeBindPoseStrandIt& it) { return *it.index; }
inline const Yvec3<float>* bindPoseStrandVertices(const SkinningNodeBindPoseStrandIt& it) { return it.vertices; }
inline std::size_t bindPoseStrandVertexCount(const SkinningNodeBindPoseStrandIt& it) { return it.stride; }
inline void advanceBindPoseStrand(SkinningNodeBindPoseStrandIt& it) {
    it.vertices += it.stride;
    ++it.index;
}

// The groom file that the fur node names (relative paths beside the open scene), read into a groom
// without owner; false when the node has no "groomFilePath" or the file cannot be read.
bool MavoReadFurNodeGroom(const MObject& furNode, YMavoFur& groom);

// Pairs, for each walked strand, bind-pose vertex j with vertex j of the groom strand it names, for
// j below the groom's vertex count. A strand index outside the groom, or a bind-pose strand with
// fewer vertices than the groom's, is skipped.
template <class StrandIt>
void MavoAddBindPosePairs(const YMavoFur& groom, StrandIt& it, std::uint64_t numStrands, MavoBindPoseSums& sums);

// The fit for the strands the iterator walks against the fur node's groom file; the identity when
// the node names no readable groom or the fit is singular.
template <class StrandIt>
Yhmat3<double> ComputeBindPoseToGroomPoseMatrix(const MObject& furNode, StrandIt& it, std::uint64_t numStrands);

#include "MavoBindPoseFit_body.h"
