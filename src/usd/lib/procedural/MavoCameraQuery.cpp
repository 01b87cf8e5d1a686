#include "procedural/MavoCameraQuery.h"

#include "utils/MavoUtils.h"

#include <pxr/base/gf/camera.h>
#include <pxr/base/gf/frustum.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdRender/settings.h>
#include <pxr/usd/usdRender/settingsBase.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoCameraUtils {

UsdPrim GetRenderSettingsPrim(const UsdStageWeakPtr& stage) {
    if (!stage) return UsdPrim();
    const UsdRenderSettings own = UsdRenderSettings::GetStageRenderSettings(stage);
    if (own) return own.GetPrim();
    const UsdPrim render = stage->GetPrimAtPath(SdfPath("/Render"));
    if (!render.IsValid()) return UsdPrim();
    for (const TfToken& name : render.GetAllChildrenNames()) {
        const UsdPrim child = render.GetChild(name);
        // USD's default child predicate: active, loaded, defined, not abstract.
        if (!child.IsValid() || !child.IsActive() || !child.IsDefined() || child.IsAbstract()) continue;
        if (UsdRenderSettingsBase(child)) return child;
    }
    return UsdPrim();
}

UsdPrim GetCurrentCameraPrim(const UsdPrim& renderSettings) {
    const UsdRenderSettingsBase settings(renderSettings);
    if (!settings) return UsdPrim();
    SdfPathVector targets;
    const UsdRelationship rel = settings.GetCameraRel();
    if (!rel || !rel.GetTargets(&targets)) return UsdPrim();
    for (const SdfPath& path : targets) {
        const UsdPrim prim = renderSettings.GetStage()->GetPrimAtPath(path);
        if (prim.IsValid()) return prim;
    }
    return UsdPrim();
}

}  // namespace MavoCameraUtils

MavoCameraQuery::MavoCameraQuery(const UsdStageWeakPtr& stage)
    : renderSettingsPrim(MavoCameraUtils::GetRenderSettingsPrim(stage)),
      cameraPrim(MavoCameraUtils::GetCurrentCameraPrim(renderSettingsPrim)),
      cameraXform(cameraPrim) {}

bool MavoCameraQuery::cameraIsTimeVarying() const { return hasCamera() && cameraXform.mightBeTimeVarying(); }

bool MavoCameraQuery::getTimeSamples(std::vector<double>& samples, const GfInterval& interval) const {
    if (!hasCamera()) return false;
    samples.clear();
    const MavoXformQuery::Stack& stack = cameraXform.stack;
    const std::size_t walk = cameraXform.walkLength();
    std::vector<double> scratch;
    for (std::size_t k = 0; k < walk; ++k) {
        scratch.clear();
        if (!stack[stack.size() - 1 - k].GetTimeSamplesInInterval(interval, &scratch)) return false;
        MavoUtils::MergeTimeSamples(samples, scratch);
    }
    return true;
}

bool MavoCameraQuery::getViewProjMatrix(GfMatrix4d& view, GfMatrix4d& projection, UsdTimeCode time) const {
    if (!hasCamera()) return false;
    const GfFrustum frustum = UsdGeomCamera(cameraPrim).GetCamera(time).GetFrustum();
    view = frustum.ComputeViewMatrix();
    projection = frustum.ComputeProjectionMatrix();
    return true;
}

bool MavoCameraQuery::getShutterValues(double& open, double& close, UsdTimeCode time) const {
    if (!hasCamera()) return false;
    const UsdGeomCamera camera(cameraPrim);
    const UsdAttribute openAttr = camera.GetShutterOpenAttr(), closeAttr = camera.GetShutterCloseAttr();
    if (!openAttr || !openAttr.Get(&open, time)) return false;
    if (!closeAttr || !closeAttr.Get(&close, time)) return false;
    const UsdAttribute instant = UsdRenderSettingsBase(renderSettingsPrim).GetInstantaneousShutterAttr();
    bool instantaneous = false;
    if (instant && instant.Get(&instantaneous, UsdTimeCode::Default()) && instantaneous) close = open;
    return true;
}
