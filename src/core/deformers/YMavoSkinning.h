#pragma once
// Skinning of strands by bones: the controller interface shared by the cage, curve and surface
// controllers, and the bone fit and neighbour lists they build on.

#include <orvo/Yvec3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "MavoRamp.h"
#include "YLargePageAllocator.h"
#include "YMavoAffineMatrix.h"

class YMavoFur;

namespace YMavoSkinningDetail {
class WordReader;
struct InfluenceStore;
}  // namespace YMavoSkinningDetail

namespace YMavoSkinning {

/// One influence of a bone on a strand vertex: bone index and weight.
using Influence = std::pair<std::uint32_t, float>;

/// A controller binds the strands of a fur to bones derived from its control primitives (cages,
/// curves or surfaces) and moves them with those bones. Strands and bones are grouped in clumps:
/// clump c owns numBonesForClump(c) consecutive bones after those of clumps 0 .. c-1, and the
/// influences of a strand name bones of its own clump only.
///
/// Bindings cross deliverables as 32-bit word buffers. Every reader of such a buffer takes its
/// length in words, checks every count and index against what it has and refuses a bad buffer
/// with false and one error message, leaving the controller as it was.
class ControllerInterface {
public:
    ControllerInterface();
    virtual ~ControllerInterface();
    ControllerInterface(const ControllerInterface&) = delete;
    ControllerInterface& operator=(const ControllerInterface&) = delete;

    /// Re-estimates the bones from the current control primitives; `scale` multiplies each bone's
    /// linear part. False, nothing done, while unbound.
    virtual bool updateBones(const YMavoFur& fur, float scale) = 0;
    virtual std::size_t getNumClumps() const = 0;
    /// Words that serializeBindings writes.
    virtual std::size_t serializedBindingsBufferSize() const = 0;
    /// Writes the bindings at `cursor` (serializedBindingsBufferSize() words) and advances it.
    virtual void serializeBindings(std::uint32_t*& cursor) const = 0;
    /// Restores the bindings from `numWords` words at `cursor` and advances it past them; a
    /// refused buffer leaves the controller and the cursor unchanged.
    virtual bool deserializeBindings(const std::uint32_t*& cursor, std::size_t numWords) = 0;
    /// Current positions of all control primitives from one packed array, `stride` values apart,
    /// optionally transformed.
    virtual void updateAllControlCVs(const float* points, std::size_t stride,
                                     const YMavoAffineMatrix<float>* xform) = 0;
    virtual void updateAllControlCVs(const double* points, std::size_t stride,
                                     const YMavoAffineMatrix<double>* xform) = 0;
    /// Number of control primitives (cages, curves or surfaces).
    virtual std::size_t getNumGuidePrims() const = 0;
    /// Bind-pose points of one primitive; null and a count of 0 out of range.
    virtual const Yvec3<float>* getBindPoseControlCVs(std::size_t prim, std::size_t* count) const = 0;
    /// Current points of one primitive; null and a count of 0 out of range.
    virtual const Yvec3<float>* getCurrentControlCVs(std::size_t prim, std::size_t* count) const = 0;
    /// Face vertex indices of one primitive and its per-face vertex counts; null without faces.
    virtual const std::uint32_t* getFaceIndices(std::size_t prim,
                                                std::vector<std::uint32_t>* faceCounts) const = 0;
    /// Computes the bindings of the fur's strands.
    virtual bool updateBindings(YMavoFur& fur) = 0;
    virtual std::size_t numBonesForClump(std::size_t clump) const = 0;

    // ---- Settings ----
    void setEnvelope(float envelope) { m_envelope = envelope; }
    float getEnvelope() const { return m_envelope; }
    /// Stores max(0, clingPower) and wetnessBias.
    void setRadialCompressionParams(float clingPower, float wetnessBias);
    void setGuidesRerootRatio(float ratio) { m_guidesRerootRatio = ratio; }
    /// Per fur strand the clump to bind it to (0xFFFFFFFF: none); not copied, so it must live
    /// until the bind is over. Null clears it.
    void setClumpIDsForBindings(const std::uint32_t* ids) { m_clumpIDsForBindings = ids; }
    /// Copies the profile points as they are (callers deliver them sorted by position).
    void setDeformationProfile(const std::vector<MavoRamp::CV<float>>& points) {
        m_deformationProfile = points;
    }
    /// Point i from (value, position, interpolation code truncated to an integer).
    void setDeformationProfile(const Yvec3<float>* triples, std::size_t n);
    const std::vector<MavoRamp::CV<float>>& getDeformationProfile() const { return m_deformationProfile; }
    /// Transformation from the control primitives' space to world space (identity at first).
    void setControlsToWorld(const YMavoAffineMatrix<double>& m) { m_controlsToWorld = m; }
    const YMavoAffineMatrix<double>& getControlsToWorld() const { return m_controlsToWorld; }

    // ---- Queries ----
    bool isBound() const { return m_bound; }
    /// The bind-pose vertices; through each non-null pointer the controlled strands, their count
    /// and the vertices per strand.
    const Yvec3<float>* getBindPoseStrandCVs(const std::uint32_t** strands, std::size_t* numStrands,
                                             std::size_t* verticesPerStrand) const;
    std::size_t verticesPerStrand() const;
    const std::vector<std::uint32_t>& getControlledStrands() const { return m_controlledStrands; }
    /// Per bound vertex (and one past the last) the index of its first influence in
    /// getInfluences(). Both lists are built from the controller's compact form on first request
    /// after the influences change.
    const std::vector<std::uint32_t>& getInfluenceOffsets() const;
    const std::vector<Influence>& getInfluences() const;
    const std::vector<YMavoAffineMatrix<float>>& getBones() const { return m_bones; }
    const std::vector<float>& getRadialCompression() const { return m_radialCompression; }
    /// Controlled strands per clump (getNumClumps() entries): the runs of consecutive controlled
    /// strands whose first influence names a bone of the clump.
    void getNumStrandsPerClump(std::uint32_t* counts) const;
    /// Per fur strand its clump, 0xFFFFFFFF for strands this controller does not move.
    void getPerStrandClumpIDs(std::uint32_t* ids, const YMavoFur& fur) const;
    /// Controls-to-world followed by the inverse of the fur's transformation.
    YMavoAffineMatrix<float> getBonesLocalToFurMtx(const YMavoFur& fur) const;

    // ---- Binding and evaluation ----
    /// Binds through updateBindings; the result is the bound flag.
    bool bindStrands(YMavoFur& fur);
    /// Moves every controlled vertex towards its skinned position by the profile and envelope.
    /// False, nothing moved, while unbound, before the bones are updated, or when the fur no
    /// longer holds the controlled strands with the bound vertex count (a message says which).
    bool applySkinning(YMavoFur& fur) const;

    /// Bone count of all clumps.
    std::size_t totalNumBones() const;

    // ---- Strands information, shared by the controllers' bindings buffers ----
    std::size_t serializedStrandsInfoBufferSize() const;
    void serializeStrandsInfo(std::uint32_t*& cursor) const;
    /// Restores the controlled strands and bind pose; a refused block leaves both unchanged.
    bool deserializeStrandsInfo(const std::uint32_t*& cursor, std::size_t numWords);

protected:
    /// The profile sampled at n vertices, times the envelope; reused while large enough. False
    /// when the samples cannot be allocated.
    bool initializeProfileSamples(std::size_t n) const;
    /// One tent-shaped factor per clump from its strands' wetness; empty when clingPower is 0.
    void updateRadialCompression(const YMavoFur& fur);
    /// Replaces every bone B by B followed by getBonesLocalToFurMtx(fur).
    void transformBonesLocalToFur(const YMavoFur& fur);
    /// The enabled strands whose bind clump id lies below numClumps, by clump then strand, with
    /// their current vertices as bind pose; strandsPerClump counts them. False without clump ids.
    bool initControlledStrandsFromClumps(std::vector<std::uint32_t>& strandsPerClump, std::size_t numClumps,
                                         const YMavoFur& fur);
    /// Installs influences computed into fixed slots: vertex j used used[j] of its perVertex slots
    /// starting at slots[perVertex j]; the lists are compacted in vertex order.
    void setInfluencesFromSlots(const std::vector<Influence>& slots, const std::vector<std::uint8_t>& used,
                                std::size_t perVertex);
    /// Drops every influence (before they are computed again).
    void clearInfluences();
    /// The pass of applySkinning over the controlled strands, for bones of one width.
    template <class Bone>
    void skinStrands(const Bone* boneOf, Yvec3<float>* positions, const float* samples, std::size_t n) const;
    /// Reads a strands-information block into the given vectors without touching the controller;
    /// false with the reader's reason on a bad block.
    static bool readStrandsInfo(YMavoSkinningDetail::WordReader& in, std::vector<std::uint32_t>& strands,
                                std::vector<Yvec3<float>>& points);
    /// Reads the start of a bindings buffer: the controller's tag (its name given as `kind` for
    /// the refusal), version 0 and the count of control primitives.
    static bool readBindingsHeader(YMavoSkinningDetail::WordReader& in, std::uint32_t tag, const char* kind,
                                   std::uint32_t& count);
    /// Reads the end of a bindings buffer: the strands information and the per-clump strand counts.
    static bool readBindingsTail(YMavoSkinningDetail::WordReader& in, std::size_t numClumps,
                                 std::vector<std::uint32_t>& strands, std::vector<Yvec3<float>>& points,
                                 std::vector<std::uint32_t>& strandsPerClump);
    /// Writes the reader's reason as the refusal of `who`; returns false.
    static bool refuseBuffer(const YMavoSkinningDetail::WordReader& in, const char* who);
    /// Installs a bindings buffer's strands information.
    void acceptStrandsInfo(std::vector<std::uint32_t>& strands, std::vector<Yvec3<float>>& points);
    /// Reads the closing clump count and per-clump strand counts of a bindings buffer: the count
    /// must be numClumps and the strands must add up to numStrands.
    static bool readClumpCounts(YMavoSkinningDetail::WordReader& in, std::size_t numClumps,
                                std::size_t numStrands, std::vector<std::uint32_t>& counts);

    /// The bind pose of every bound vertex, read in full by every applySkinning: on 2 MB pages, so
    /// that the threads' streams through it do not walk the page tables every 4 KB.
    std::vector<Yvec3<float>, YLargePageAllocator<Yvec3<float>>> m_bindPoseStrandCVs;
    std::vector<std::uint32_t> m_controlledStrands;
    /// The highest of m_controlledStrands (0 when empty), kept by the two functions that install
    /// them, so that applySkinning's check of the strands against the groom reads one word
    /// instead of a pass over every bound strand.
    std::uint32_t m_highestControlledStrand = 0;
    /// The influences of the bound vertices, in the compact form applySkinning reads.
    std::unique_ptr<YMavoSkinningDetail::InfluenceStore> m_influences;
    std::vector<YMavoAffineMatrix<float>> m_bones;
    std::vector<float> m_radialCompression;
    std::vector<MavoRamp::CV<float>> m_deformationProfile;
    struct ProfileSamples {
        std::size_t capacity = 0;
        std::unique_ptr<float[]> samples;
        /// applySkinning's copy of the bones, each row padded to four floats; kept between calls.
        std::vector<float, YAlignedAllocator<float>> bones;
    };
    mutable std::unique_ptr<ProfileSamples> m_profileSamples;
    const std::uint32_t* m_clumpIDsForBindings = nullptr;
    YMavoAffineMatrix<double> m_controlsToWorld;
    float m_envelope = 1.0f;
    float m_clingPower = 0.0f;
    float m_wetnessBias = 0.0f;
    float m_guidesRerootRatio = 0.0f;
    bool m_bound = false;
};

/// Per point, the transformation carrying its rest neighbourhood onto its current one: the best
/// rotation of the neighbour offsets times `scale`, and the translation taking the scaled rest
/// point onto the current point. Parallel over the points.
void EstimateBoneXFormsFromPose(YMavoAffineMatrix<float>* xforms, const Yvec3<float>* restPoints,
                                const Yvec3<float>* currentPoints, std::size_t numPoints,
                                const std::uint32_t* ngbOffsets, const std::uint32_t* ngbs, float scale);

/// Compressed neighbour lists of numBones nodes from edges holding one node in the low and one in
/// the high 32 bits: node v's neighbours are ngbs[ngbOffsets[v] .. ngbOffsets[v+1]) in edge order.
/// Every edge must name nodes below numBones.
void ComputeBoneNgbs(std::vector<std::uint32_t>& ngbOffsets, std::vector<std::uint32_t>& ngbs,
                     std::size_t numBones, const std::vector<std::uint64_t>& edges);

/// Sorts edge keys and drops repeats.
void SortUniqueEdges(std::vector<std::uint64_t>& edges);

/// The 64-bit key of an undirected edge: smaller index high, larger low.
inline std::uint64_t EdgeKey(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t(a) << 32 | b) : (std::uint64_t(b) << 32 | a);
}

/// p M + t of a row vector, summed in the order p.x M0 + p.y M1 + p.z M2 + t.
template <class T>
Yvec3<T> ApplyAffine(const YMavoAffineMatrix<T>& m, const Yvec3<T>& p) {
    const T* a = m.data();
    return Yvec3<T>(p.x * a[0] + p.y * a[3] + p.z * a[6] + a[9], p.x * a[1] + p.y * a[4] + p.z * a[7] + a[10],
                    p.x * a[2] + p.y * a[5] + p.z * a[8] + a[11]);
}

/// A then B: M = M_A M_B, t = t_A M_B + t_B.
template <class T>
YMavoAffineMatrix<T> ComposeAffine(const YMavoAffineMatrix<T>& a, const YMavoAffineMatrix<T>& b) {
    YMavoAffineMatrix<T> r;
    const T* x = a.data();
    const T* y = b.data();
    T* o = r.data();
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            o[3 * i + c] = x[3 * i] * y[c] + x[3 * i + 1] * y[3 + c] + x[3 * i + 2] * y[6 + c] +
                           (i == 3 ? y[9 + c] : T(0));
    return r;
}

/// The inverse of an affine matrix: the cofactor inverse of the linear part (determinant expanded
/// along row 0) and the translation -t Linv.
template <class T>
YMavoAffineMatrix<T> InverseAffine(const YMavoAffineMatrix<T>& m);

}  // namespace YMavoSkinning
