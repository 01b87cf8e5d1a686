#pragma once

#include <memory>

#include "YMavoSkinning.h"

namespace YMavoSkinning {

/// Moves strands with triangle cages, one cage per clump. A cage has one bone per vertex, fitted
/// from its one-ring, and one per node of a curve skeleton computed inside it, blended from the
/// vertex bones that project onto the skeleton next to the node. A strand vertex follows the
/// three vertex bones of a cage triangle and the two skeleton bones of a skeleton edge, weighted by
/// where it lies between skeleton and cage.
class CageController : public ControllerInterface {
public:
    /// A cage vertex's place on the skeleton: edge index (0xFFFFFFFF for none) and the parameter
    /// from the edge's first node (0) to its second (1).
    using Projection = std::pair<std::uint32_t, float>;
    /// A cage vertex and its weight in a skeleton node's bone.
    using NodeWeight = std::pair<std::uint32_t, float>;

    struct CageData {
        std::vector<Yvec3<float>> restVertices;
        std::vector<Yvec3<float>> currentVertices;  ///< its size is the cage's vertex count
        std::vector<std::uint32_t> triangles;       ///< three local vertex indices per triangle
        std::vector<std::uint32_t> vertexNgbOffsets;
        std::vector<std::uint32_t> vertexNgbs;
        std::vector<Yvec3<float>> skeletonVertices;
        std::vector<std::uint32_t> skeletonEdges;  ///< two skeleton vertex indices per edge
        std::vector<Projection> vertexProjections;
        std::vector<std::uint32_t> skeletonWeightOffsets;
        std::vector<NodeWeight> skeletonWeights;  ///< per skeleton vertex, weights summing to 1
    };

    CageController();
    ~CageController() override;

    bool updateBones(const YMavoFur& fur, float scale) override;
    std::size_t getNumClumps() const override { return m_cages.size(); }
    std::size_t serializedBindingsBufferSize() const override;
    void serializeBindings(std::uint32_t*& cursor) const override;
    bool deserializeBindings(const std::uint32_t*& cursor, std::size_t numWords) override;
    void updateAllControlCVs(const float* points, std::size_t stride,
                             const YMavoAffineMatrix<float>* xform) override;
    void updateAllControlCVs(const double* points, std::size_t stride,
                             const YMavoAffineMatrix<double>* xform) override;
    std::size_t getNumGuidePrims() const override { return m_cages.size(); }
    std::size_t getNumCages() const { return m_cages.size(); }
    const Yvec3<float>* getBindPoseControlCVs(std::size_t cage, std::size_t* count) const override;
    const Yvec3<float>* getCurrentControlCVs(std::size_t cage, std::size_t* count) const override;
    /// The cage's triangle indices; faceCounts becomes one 3 per triangle.
    const std::uint32_t* getFaceIndices(std::size_t cage,
                                        std::vector<std::uint32_t>* faceCounts) const override;
    /// Captures the rest pose and skeleton from the current pose, then chooses the strands and
    /// computes the weights. False without clump ids, or when a cage's rest pose does not fit
    /// its triangles.
    bool updateBindings(YMavoFur& fur) override;
    /// Vertex count plus skeleton vertex count.
    std::size_t numBonesForClump(std::size_t cage) const override;

    /// Resizes the cage list; new cages are empty.
    void initializeNumCages(std::size_t n);
    /// The cage's triangles; its current vertices become max index + 1 (new ones zero).
    void resetCageTopo(std::size_t cage, const std::uint32_t* tris, std::size_t numTris);
    /// Cages from one packed triangle list whose indices run over all cages' vertices; the indices
    /// are rewritten in place to each cage's own numbering.
    void resetPackedCages(const std::size_t* trisPerCage, std::uint32_t* tris, std::size_t numCages);
    std::size_t getCageNumVertices(std::size_t cage) const;
    /// The cage's current points, `stride` values apart, optionally transformed.
    void updateCageVertices(std::size_t cage, const float* points, std::size_t stride,
                            const YMavoAffineMatrix<float>* xform);
    void updateCageVertices(std::size_t cage, const double* points, std::size_t stride,
                            const YMavoAffineMatrix<double>* xform);
    const CageData& cage(std::size_t i) const { return *m_cages[i]; }

    /// Per cage: the rest pose from the current pose, the skeleton and projections when asked,
    /// then the skeleton weights and the one-ring neighbours. False when a cage's triangles name
    /// a vertex it does not have (that cage is then left without rest pose).
    bool updateRestPoseFromCurrentPose(bool recomputeSkeleton);
    /// Five influences per controlled vertex; strandsPerCage holds getNumCages() counts.
    void computeSkinningWeights(const std::uint32_t* strandsPerCage);

private:
    std::vector<std::unique_ptr<CageData>> m_cages;
};

}  // namespace YMavoSkinning
