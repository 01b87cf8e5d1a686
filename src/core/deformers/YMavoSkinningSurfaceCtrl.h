#pragma once

#include <memory>

#include "YMavoSkinning.h"
#include "YMavoSubd.h"

namespace YMavoSkinning {

/// Moves strands with subdivision surfaces: surface i drives clump i, every level-1 vertex of a
/// surface is one bone fitted from how its limit point and its neighbours moved, and a strand
/// vertex follows the four level-1 vertices around its nearest surface point.
class SurfaceController : public ControllerInterface {
public:
    struct SurfaceData {
        std::vector<std::uint32_t> boneNgbOffsets;  ///< B + 1 offsets into boneNgbs
        std::vector<std::uint32_t> boneNgbs;
        std::vector<Yvec3<float>> restPose;  ///< B rest limit points, then V rest base vertices (fur space)
        YMavoSubd subd;                      ///< topology and current vertices (local space)
    };

    SurfaceController();
    ~SurfaceController() override;

    bool updateBones(const YMavoFur& fur, float scale) override;
    std::size_t getNumClumps() const override { return m_surfaces.size(); }
    std::size_t serializedBindingsBufferSize() const override;
    void serializeBindings(std::uint32_t*& cursor) const override;
    bool deserializeBindings(const std::uint32_t*& cursor, std::size_t numWords) override;
    void updateAllControlCVs(const float* points, std::size_t stride,
                             const YMavoAffineMatrix<float>* xform) override;
    void updateAllControlCVs(const double* points, std::size_t stride,
                             const YMavoAffineMatrix<double>* xform) override;
    std::size_t getNumGuidePrims() const override { return m_surfaces.size(); }
    std::size_t getNumSurfaces() const { return m_surfaces.size(); }
    /// The V rest base vertices of a surface (after its B level-1 points in restPose).
    const Yvec3<float>* getBindPoseControlCVs(std::size_t surface, std::size_t* count) const override;
    /// The V base vertices as last set.
    const Yvec3<float>* getCurrentControlCVs(std::size_t surface, std::size_t* count) const override;
    const std::uint32_t* getFaceIndices(std::size_t surface,
                                        std::vector<std::uint32_t>* faceSizes) const override;
    /// Freezes the rest pose in fur space, then chooses the strands and computes the weights.
    /// False without clump ids, or when a surface lacks topology or vertices.
    bool updateBindings(YMavoFur& fur) override;
    /// B = V + F + E of the surface.
    std::size_t numBonesForClump(std::size_t surface) const override;

    /// Resizes the surface list; new surfaces are empty.
    void initializeNumSurfaces(std::size_t n);
    /// Surface i's topology from its face sizes and face-vertex indices; false when refused.
    bool resetSurfaceTopo(std::size_t i, const std::uint32_t* faceSizes,
                          const std::uint32_t* faceVertexIndices, std::size_t numFaces);
    /// Surfaces from one packed description whose indices run over all surfaces' vertices; the
    /// indices are rewritten in place to each surface's own numbering.
    bool resetPackedSurfaces(const std::size_t* facesPerSurface, const std::uint32_t* faceSizes,
                             std::uint32_t* faceVertexIndices, std::size_t numSurfaces);
    std::size_t getSurfaceNumVertices(std::size_t i) const;
    /// Sets surface i's base vertices from points `stride` values apart, optionally transformed.
    void updateSurfaceVertices(std::size_t i, const float* points, std::size_t stride,
                               const YMavoAffineMatrix<float>* xform);
    void updateSurfaceVertices(std::size_t i, const double* points, std::size_t stride,
                               const YMavoAffineMatrix<double>* xform);
    const SurfaceData& surface(std::size_t i) const { return *m_surfaces[i]; }

    /// Rebuilds every surface's rest pose (mapped to fur space when a fur is given) and bone
    /// neighbourhoods.
    void updateRestPoseFromCurrentPose(const YMavoFur* fur);
    /// Per controlled vertex the four level-1 vertices around its nearest point on its clump's
    /// surface with bilinear weights; strandsPerClump holds getNumClumps() counts.
    void computeSkinningWeights(const std::uint32_t* strandsPerClump);

private:
    std::vector<std::unique_ptr<SurfaceData>> m_surfaces;
};

}  // namespace YMavoSkinning
