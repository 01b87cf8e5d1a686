#pragma once

#include <orvo/Yvec2.h>

#include <memory>

#include "YMavoSkinning.h"
#include "YSubdF1Index.h"

namespace YMavoSkinning {

/// Moves strands with guide curves: curve i drives clump i, each segment between consecutive
/// control points is one bone whose frame follows the curve from a reference direction fixed at
/// its root on the groom's surface. Every curve needs at least 2 control points to bind.
class CurvesController : public ControllerInterface {
public:
    struct CurvesData {
        std::vector<Yvec3<float>> bindControlPoints;     ///< fur space, curve after curve
        std::vector<Yvec3<float>> currentControlPoints;  ///< the controller's local space
        std::vector<std::uint64_t> controlPointOffsets;  ///< C + 1 running sums
        std::vector<YSubdF1Index> rootFaceIndices;       ///< per curve, the surface face at its root
        std::vector<Yvec2<float>> rootFaceParams;
        std::vector<Yvec3<float>> rootReferenceDirections;
        std::uint32_t degreeForBindings = 2;
    };

    CurvesController();
    ~CurvesController() override;

    bool updateBones(const YMavoFur& fur, float scale) override;
    std::size_t getNumClumps() const override { return getNumGuidePrims(); }
    std::size_t serializedBindingsBufferSize() const override;
    void serializeBindings(std::uint32_t*& cursor) const override;
    bool deserializeBindings(const std::uint32_t*& cursor, std::size_t numWords) override;
    void updateAllControlCVs(const float* points, std::size_t stride,
                             const YMavoAffineMatrix<float>* xform) override;
    void updateAllControlCVs(const double* points, std::size_t stride,
                             const YMavoAffineMatrix<double>* xform) override;
    std::size_t getNumGuidePrims() const override;
    const Yvec3<float>* getBindPoseControlCVs(std::size_t curve, std::size_t* count) const override;
    const Yvec3<float>* getCurrentControlCVs(std::size_t curve, std::size_t* count) const override;
    /// Curves have no faces: null, and faceCounts emptied.
    const std::uint32_t* getFaceIndices(std::size_t curve,
                                        std::vector<std::uint32_t>* faceCounts) const override;
    /// Fixes the bind pose from the current curves (in fur space), attaches each curve's root to
    /// the groom's surface and computes the weights. False, nothing changed, for a curve of fewer
    /// than 2 points or a groom without surface faces.
    bool updateBindings(YMavoFur& fur) override;
    /// n(i) - 1 (0 for a curve of fewer than 2 points).
    std::size_t numBonesForClump(std::size_t curve) const override;

    /// Lays out numCurves curves of counts[i] points each, all at the origin; root bindings are
    /// dropped. Callers change the layout only while unbound.
    void initializeNumCurves(const std::size_t* counts, std::size_t numCurves);
    /// Degree of the B-splines of the next binding or restore.
    void setDegreeForBindings(unsigned int degree) { m_data->degreeForBindings = degree; }
    std::size_t getCurveNumCVs(std::size_t curve) const;
    /// Current points of curve i, `stride` floats apart, optionally transformed.
    void updateCurve(std::size_t curve, const float* points, std::size_t stride,
                     const YMavoAffineMatrix<float>* xform);
    /// As above from doubles; each coordinate is rounded to float before a transformation in double.
    void updateCurve(std::size_t curve, const double* points, std::size_t stride,
                     const YMavoAffineMatrix<double>* xform);
    const CurvesData& data() const { return *m_data; }

    /// Per controlled vertex up to four bones of its clump's curve with B-spline weights;
    /// strandsPerClump holds getNumClumps() counts.
    void computeSkinningWeights(const std::uint32_t* strandsPerClump);

private:
    std::unique_ptr<CurvesData> m_data;
};

/// B-spline skinning weights of a curve bound with degree m (1 to 4) over S spans, at t along the
/// spans: w[k] is the weight of the curve's bone `span` + k (the basis of degree m - 1 with
/// clamped knots at both ends, summing to 1).
void CurveSkinningWeights(unsigned m, std::size_t S, float t, std::size_t& span, float w[4]);

/// The box hierarchy over the `count` segments of a polyline of count + 1 points, in 2 count - 1
/// boxes (min, max): a run of c segments at node k has its first c / 2 segments at node k + 1 and
/// the rest at node k + 2 (c / 2).
void InitCurveBVH(Yvec3<float> (*boxes)[2], const Yvec3<float>* points, std::size_t count);

}  // namespace YMavoSkinning
