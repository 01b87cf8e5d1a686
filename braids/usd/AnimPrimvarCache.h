#ifndef TRELIXUSD_ANIMPRIMVARCACHE_H
#define TRELIXUSD_ANIMPRIMVARCACHE_H
// Motion samples of one braid prim for Hydra over the shutter of the camera UsdImaging samples
// with: the world transform, the fiber or hull points with their animated primvars, and the baked
// debris matrices. The procedural is evaluated once per sample time when the braid comes to a new
// time; samples share the procedural's arrays (a VtArray copy copies no elements) and go out as
// shared copies, so every request until the next update gets the same samples.
#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/tf/token.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/timeCode.h>

#include <cstddef>
#include <vector>

namespace orvo::trelix::usd {

class BraidProcedural;

class AnimPrimvarCache {
public:
    /// Empties and refills the cache for `time`; the procedural is left evaluated at `time` with
    /// the outputs of its render mode. Motion samples are taken only with a camera.
    void updateCacheWithProcedural(BraidProcedural& procedural, PXR_NS::UsdTimeCode time,
                                   const PXR_NS::SdfPath* cameraPath);
    /// Sizes the sample vectors that `outputFlags` makes active to the curve sample times.
    void resizePrimvarSamples(const BraidProcedural& procedural, unsigned outputFlags);
    /// Stores the procedural's current outputs as sample `sampleIndex` of the active vectors.
    void pushPrimvarSamples(const BraidProcedural& procedural, unsigned outputFlags, std::size_t sampleIndex);

    /// Transform samples: float offsets from `time`, earliest first, at most `maxNumSamples`.
    std::size_t copyXformSamples(const BraidProcedural& procedural, PXR_NS::UsdTimeCode time,
                                 std::size_t maxNumSamples, float* sampleTimes,
                                 PXR_NS::GfMatrix4d* sampleValues) const;
    /// Samples of one primvar of the braid rprim by key; 0 for a key the braid does not serve.
    std::size_t copyPrimvarSamples(const PXR_NS::TfToken& key, const BraidProcedural& procedural,
                                   PXR_NS::UsdTimeCode time, std::size_t maxNumSamples, float* sampleTimes,
                                   PXR_NS::VtValue* sampleValues);
    /// Samples of the debris instance transforms, each value a VtArray of GfMatrix4d.
    std::size_t copyDebrisSamples(const BraidProcedural& procedural, PXR_NS::UsdTimeCode time,
                                  std::size_t maxNumSamples, float* sampleTimes,
                                  PXR_NS::VtValue* sampleValues);

    std::vector<double> xformSampleTimes;
    std::vector<double> curveSampleTimes;
    std::vector<PXR_NS::GfMatrix4d> xformSamples;
    std::vector<PXR_NS::VtArray<PXR_NS::GfVec3f>> hullPointSamples;
    std::vector<PXR_NS::VtArray<PXR_NS::GfVec3f>> hullNormalSamples;
    std::vector<PXR_NS::VtArray<PXR_NS::GfVec3f>> fiberPointSamples;
    std::vector<PXR_NS::VtArray<PXR_NS::GfVec3f>> fiberNormalSamples;
    std::vector<PXR_NS::VtArray<float>> localDensitySamples;
    std::vector<PXR_NS::VtArray<PXR_NS::GfVec3f>> localDensityGradientSamples;
    std::vector<PXR_NS::VtArray<PXR_NS::GfMatrix4d>> debrisXformSamples;
};

}  // namespace orvo::trelix::usd

#endif
