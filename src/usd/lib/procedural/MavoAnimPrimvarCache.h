#ifndef MAVOUSD_MAVOANIMPRIMVARCACHE_H
#define MAVOUSD_MAVOANIMPRIMVARCACHE_H

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/tf/token.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/timeCode.h>

#include <cstddef>
#include <vector>

class MavoProcedural;

/// Motion samples of one fur node over the render camera's shutter: the procedural is evaluated
/// once per sample time when the node comes to a new time, and the per-sample arrays are handed to
/// the render delegate's sample buffers as Hydra asks for them. Hand-overs share the cached arrays
/// (a VtArray copy copies no elements), so every request until the next update gets the same
/// samples: several render passes or delegates may ask for one key.
class MavoAnimPrimvarCache {
public:
    /// Empties and refills the cache for `time`; the procedural is left evaluated at `time`.
    /// Motion samples are taken only for the procedural's own render camera.
    void updateCacheWithProcedural(MavoProcedural& procedural, PXR_NS::UsdTimeCode time,
                                   const PXR_NS::SdfPath& samplingCamera);

    /// Transform samples of the curves: float offsets from `time` into `times`, earliest first,
    /// never more than `maxSamples`; returns the number written.
    std::size_t copyXformSamples(const MavoProcedural& procedural, PXR_NS::UsdTimeCode time,
                                 std::size_t maxSamples, float* times, PXR_NS::GfMatrix4d* values) const;
    /// Samples of the debris instance transforms, each value a VtArray of GfMatrix4d.
    std::size_t copyDebrisSamples(const MavoProcedural& procedural, PXR_NS::UsdTimeCode time,
                                  std::size_t maxSamples, float* times, PXR_NS::VtValue* values);
    /// Samples of one primvar of the curves by name; returns the number written.
    std::size_t copyPrimvarSamples(const PXR_NS::TfToken& name, const MavoProcedural& procedural,
                                   PXR_NS::UsdTimeCode time, std::size_t maxSamples, float* times,
                                   PXR_NS::VtValue* values);

    void pushPrimvarSamples(const MavoProcedural& procedural, std::size_t index, unsigned geo, unsigned out);
    void resizePrimvarSamples(unsigned geo, unsigned out);

    std::vector<double> xformTimes;
    std::vector<double> sampleTimes;
    std::vector<PXR_NS::GfMatrix4d> xforms;
    std::vector<PXR_NS::VtArray<PXR_NS::GfVec3f>> points;
    std::vector<PXR_NS::VtArray<PXR_NS::GfVec3f>> normals;
    std::vector<PXR_NS::VtArray<float>> densities;
    std::vector<PXR_NS::VtArray<PXR_NS::GfVec3f>> densityGradients;
    std::vector<PXR_NS::VtArray<PXR_NS::GfVec3f>> strandBasePoints;
    std::vector<PXR_NS::VtArray<PXR_NS::GfVec3f>> strandBaseNormals;
    std::vector<PXR_NS::VtArray<PXR_NS::GfMatrix4d>> debrisXforms;
};

/// Hands cached samples to a caller's sample buffers: earliest first, at most `maxSamples`, each
/// time as a float offset from `time` (0 for a sample of `time` itself when `sampleTimes` is
/// empty); each value receives a shared copy of its array. Returns the number written.
template <class Array>
std::size_t MavoTransferPrimvarSamples(const std::vector<Array>& samples,
                                       const std::vector<double>& sampleTimes, PXR_NS::UsdTimeCode time,
                                       std::size_t maxSamples, float* times, PXR_NS::VtValue* values) {
    if (maxSamples == 0 || samples.empty()) return 0;
    const std::size_t offered = sampleTimes.empty() ? 1 : std::min(maxSamples, sampleTimes.size());
    const std::size_t count = std::min(offered, samples.size());
    const double base = time.IsNumeric() ? time.GetValue() : 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        times[k] = sampleTimes.empty() ? 0.0f : static_cast<float>(sampleTimes[k] - base);
        values[k] = PXR_NS::VtValue(samples[k]);
    }
    return count;
}

#endif
