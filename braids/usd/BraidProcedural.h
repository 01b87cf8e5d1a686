#ifndef TRELIXUSD_BRAIDPROCEDURAL_H
#define TRELIXUSD_BRAIDPROCEDURAL_H
// The evaluator of one braid-curves prim: reads the prim, and the debris, deformer and wind-motion
// prims it names, into the braid library's braid set in dirty-bit stages, and turns the braid set
// into arrays for USD and Hydra: fibers as B-spline curves with their primvars, or the strand hulls
// as one mesh, and the baked debris instances grouped by prototype. Consumers read the arrays and
// the flags directly. Calls on one procedural must not overlap; it takes no locks.
#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/timeCode.h>
#include <pxr/usd/usdGeom/primvar.h>

#include <cstdint>
#include <vector>

#include "core/BraidSet.h"
#include "usd/BraidCurvesQuery.h"
#include "usd/BraidDebrisQuery.h"
#include "usd/BraidDeformerQuery.h"
#include "usd/BraidWindMotionQuery.h"
#include "usd/UpdateFlags.h"

namespace jentra::trelix::usd {
class BraidCurves;
}

namespace orvo::trelix::usd {

/// The render mode a prim's "RenderMode" names: 1 strands (also without a value), 2 fibers, and 0
/// for "RenderModeDisabled" or any other token.
unsigned ReadRenderMode(const PXR_NS::UsdPrim& prim);

class BraidProcedural {
public:
    /// `renderMode` 0 (disabled), 1 (strands: hull meshes) or 2 (fibers) is used as given; a larger
    /// value reads the prim's "RenderMode" (1 when it has none). `extraPrimvarFlags` adds to the
    /// primvars the prim forces.
    BraidProcedural(const jentra::trelix::usd::BraidCurves& curves, unsigned renderMode, unsigned extraPrimvarFlags);
    ~BraidProcedural();
    BraidProcedural(const BraidProcedural&) = delete;
    BraidProcedural& operator=(const BraidProcedural&) = delete;

    /// The output bits the input bits make stale, with the braid set's reference state.
    std::uint32_t identifyDirtyOutputFlags(std::uint32_t inputFlags) const;
    /// The input bits whose sources may vary over time, with the output bits they reach.
    std::uint32_t detectTimeVaryingProperties() const;
    /// Stores detectTimeVaryingProperties() as the bits a time change marks dirty, and returns them.
    std::uint32_t updateTimeVaryingProperties();
    /// The curve and deformer time samples inside the interval.
    void getCurveTimeSamples(std::vector<double>& times, const PXR_NS::GfInterval& interval) const;
    /// The transform's time samples inside the interval.
    void getXformTimeSamples(std::vector<double>& times, const PXR_NS::GfInterval& interval) const;

    /// Brings the braid set and worldXform up to date for `time`, running only the stages whose
    /// bits are set (a new time first adds the time-varying bits).
    bool update(PXR_NS::UsdTimeCode time);

    /// Fibers of every braid as curves (with one extrapolated point at each end when asked), their
    /// primvars, and the debris baked on them.
    bool updateOutputFibersAndDebris(bool extrapolateEnds);
    /// The strand hulls of every braid as one quad mesh.
    bool updateOutputHullMeshes();
    /// The debris baked on the strand hulls.
    bool updateOutputHullDebris();

    void computeFiberIds(PXR_NS::VtArray<int>& ids) const;
    void computeFiberLengths(PXR_NS::VtArray<float>& lengths) const;
    void updateFlyAwaysForWindMotion();

    BraidSet braidSet;
    PXR_NS::GfMatrix4d worldXform{1.0};
    std::vector<PXR_NS::UsdGeomPrimvar> authoredPrimvars;
    unsigned primvarFlags : 30;
    unsigned renderMode : 2;
    BraidCurvesQuery curvesQuery;
    BraidDebrisQuery debrisQuery;
    BraidDeformerQuery deformerQuery;
    BraidWindMotionQuery windMotionQuery;
    double lastTime;
    std::uint32_t dirtyFlags = 0xFFFFFFFFu;
    std::uint32_t timeVaryingFlags = 0;

    PXR_NS::VtArray<PXR_NS::GfVec3f> points;
    PXR_NS::VtArray<PXR_NS::GfVec3f> normals;
    PXR_NS::VtArray<PXR_NS::GfVec3f> colors;
    PXR_NS::VtArray<float> widths;
    PXR_NS::VtArray<int> vertexCounts;
    PXR_NS::VtArray<int> faceVertexIndices;
    PXR_NS::VtArray<int> fiberIds;
    PXR_NS::VtArray<float> fiberLengths;
    PXR_NS::VtArray<PXR_NS::GfVec3f> refPoints;
    PXR_NS::VtArray<float> localDensity;
    PXR_NS::VtArray<PXR_NS::GfVec3f> localDensityGradient;
    PXR_NS::VtArray<PXR_NS::GfMatrix4d> debrisXforms;
    std::vector<PXR_NS::VtArray<int>> debrisProtoIndices;

private:
    bool updateStaticAttributes();
    bool updateCurvesTopology();
    bool updateRefCurves();
    bool updateBraidProperties();
    bool updateDebrisProperties();
    bool updateDeformerBindPose();
    bool updateCurvesPoints(PXR_NS::UsdTimeCode time);
    bool updateCurvesSamples(PXR_NS::UsdTimeCode time);
    bool updateDeformerPose(PXR_NS::UsdTimeCode time);
    bool updateWindMotionProperties(PXR_NS::UsdTimeCode time);
    bool updateWorldXform(PXR_NS::UsdTimeCode time);
    bool updateStrands();
    bool updateDebrisInstances();
    bool updateDeformerBindings();
    bool updateDeformerApply(PXR_NS::UsdTimeCode time);

    /// Empties the debris matrices (and with `topology` the per-prototype lists, reserved anew)
    /// and gives the lists a bake appends indices to: the procedural's own with `topology`,
    /// otherwise `fresh`, kept in case the bake finds another number of instances.
    std::vector<PXR_NS::VtArray<int>>* beginDebrisOutput(bool topology, std::vector<PXR_NS::VtArray<int>>& fresh);
    /// Takes `fresh` as the lists when a matrices-only bake changed the instance count.
    void endDebrisOutput(bool topology, const std::vector<PXR_NS::VtArray<int>>& fresh);
    /// Instances the index lists were built for.
    std::size_t indexedDebrisCount = 0;
};

}  // namespace orvo::trelix::usd

#endif
