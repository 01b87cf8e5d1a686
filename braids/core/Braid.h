#pragma once
// One braid evaluated from its input curve: the curve sampled into the root curve, the layout tree
// flattened into strands, the final (leaf) strands picked out and dressed with tufts and hulls. The
// braid set keeps one scratch braid and moves its results out after each evaluation.
#include <cstdint>
#include <string>

#include "core/BraidInput.h"
#include "core/BraidNode.h"
#include "core/HullGenerator.h"

namespace orvo::trelix {

class SampledCurve;

class Braid {
public:
    /// The default tree: one standard layout node under the root strand.
    Braid();
    ~Braid();
    Braid(const Braid&) = delete;
    Braid& operator=(const Braid&) = delete;

    struct Internals;

    /// Samples the curve (homogeneous control points, Maya-style knots) into the root curve, with
    /// the count and parameters of `refCurve` when one is given. Bad knots leave it empty.
    void updateRootCurve(const double (*cvs)[4], unsigned numCVs, const double* knots, unsigned degree,
                         std::size_t numNormals, const double (*normals)[3], const double* normalParams,
                         std::size_t numRadii, const double* radii, const double* radiusParams, const double* upVector,
                         const SampledCurve* refCurve);
    const SampledCurve& getRootCurve() const;
    /// The sample count the last updateRootCurve refused (see CurveGenerator::kMaxStrandBytes),
    /// 0 when it refused none.
    unsigned long getRefusedNumSamples() const;
    /// The smoothing the last updateFinalStrands refused (see HullGenerator::kMaxSmoothingWork),
    /// which left the braid without final strands; all 0 when it refused none.
    const SmoothingWork& getRefusedSmoothing() const;
    /// The most hull work updateFinalStrands may take (HullGenerator::kMaxSmoothingWork unless
    /// set: a caller whose edit hulls more than once sets what is left of it).
    void setMaxHullWork(std::uint64_t work);
    /// The hull work the last updateFinalStrands weighed, admitted or refused; 0 when it hulled
    /// nothing.
    std::uint64_t getHullWork() const;
    /// The first strand of the flattened tree, or null before any evaluation.
    const Strand* getRootStrand() const;
    /// The same for writing: the braid set swaps its results out of the scratch braid.
    Strand* editRootStrand();
    /// The final strands (count written to `count`), or null when there is none.
    Strand* const* getFinalStrands(std::uint64_t& count) const;

    void setCurveProperties(const CurveProperties& properties);
    void setTuftProperties(const TuftProperties& properties);
    void setHullProperties(const HullProperties& properties);
    void setScalpProperties(const ScalpProperties& properties);
    const ScalpProperties& getScalpProperties() const;

    const BraidControlNode* getRootNode() const;
    BraidControlNode* editRootNode();

    /// Rebuilds the strands, the final strands, their tufts and hulls. The zones and packing of the
    /// tuft are measured on `refCurve` and `parentStrands` (the reference pose) when both are given.
    void updateFinalStrands(const SampledCurve* refCurve, const Strand* const* parentStrands);

    /// The braid's bounding hull about `strand` (see GenerateBoundingHullVertices in
    /// core/BoundingHull.h, which this forwards to).
    static void GenerateBoundingHullVertices(double out[][3], unsigned long numRing, unsigned long numSegments,
                                             const Strand& strand, const Strand* const* children,
                                             unsigned long numChildren);

    static void RegisterBraidNodeFactory(const char* name, BraidNodeFactory factory);
    bool createLayoutTopology(const std::string& topology);
    void getLayoutTopology(std::string& topology) const;
    void deleteLayoutTopology();
    std::uint32_t getNumBraidLayoutNodes() const;
    /// setParameters on the layout node with preorder number `index`; false when there is none.
    bool setLayoutParams(std::uint32_t index, const BraidLayoutParameters* params);
    /// A copy of that node's parameters (owned by the caller), or null.
    BraidLayoutParameters* getLayoutParams(std::uint32_t index) const;

private:
    Internals* m_internals;
};

}  // namespace orvo::trelix
