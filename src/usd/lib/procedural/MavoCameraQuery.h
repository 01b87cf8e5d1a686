#ifndef MAVOUSD_MAVOCAMERAQUERY_H
#define MAVOUSD_MAVOCAMERAQUERY_H

#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/matrix4d.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/timeCode.h>

#include <cstdint>
#include <vector>

#include "procedural/MavoXformQuery.h"

class YMavoStrand;

/// Finding the render camera of a stage through its render settings.
namespace MavoCameraUtils {

/// The stage's own render settings, else the first render-settings or render-product child of
/// "/Render" (default child predicate, namespace order), else an invalid prim.
PXR_NS::UsdPrim GetRenderSettingsPrim(const PXR_NS::UsdStageWeakPtr& stage);
/// The first valid prim among the authored targets of the settings' camera relationship.
PXR_NS::UsdPrim GetCurrentCameraPrim(const PXR_NS::UsdPrim& renderSettings);

}  // namespace MavoCameraUtils

/// The render camera as the evaluation of a fur node needs it: its transform variance and time
/// samples, its view and projection, and its shutter. Found once, when the query is built; every
/// operation returns false at once, touching nothing, when there is no camera.
class MavoCameraQuery {
public:
    explicit MavoCameraQuery(const PXR_NS::UsdStageWeakPtr& stage);

    bool hasCamera() const { return cameraPrim.IsValid(); }
    bool cameraIsTimeVarying() const;
    bool getTimeSamples(std::vector<double>& samples, const PXR_NS::GfInterval& interval) const;
    bool getViewProjMatrix(PXR_NS::GfMatrix4d& view, PXR_NS::GfMatrix4d& projection,
                           PXR_NS::UsdTimeCode time) const;
    /// Shutter open and close at `time`, as offsets from the frame; an instantaneous shutter of the
    /// render settings closes it at its opening.
    bool getShutterValues(double& open, double& close, PXR_NS::UsdTimeCode time) const;

    /// Marks in `bits` (bit i % 64 of word i / 64 for strands[i]) every strand without a vertex inside
    /// the view volume, its sides widened by `planeOffset`. `xform` takes the strands to world space.
    bool updateFrustumCulledStrands(std::vector<std::uint64_t>& bits, const YMavoStrand* const* strands,
                                    std::size_t count, const PXR_NS::GfMatrix4d& xform,
                                    PXR_NS::UsdTimeCode time, float planeOffset) const;
    /// Marks every strand whose root normal turns away from the camera by less than `minFaceAngle`
    /// degrees from the direction camera to root.
    bool updateBackfaceCulledStrands(std::vector<std::uint64_t>& bits, const YMavoStrand* const* strands,
                                     std::size_t count, const PXR_NS::GfMatrix4d& xform,
                                     PXR_NS::UsdTimeCode time, float minFaceAngle) const;

    PXR_NS::UsdPrim renderSettingsPrim;
    PXR_NS::UsdPrim cameraPrim;
    MavoXformQuery cameraXform;
};

#endif
