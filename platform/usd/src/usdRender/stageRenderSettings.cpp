// The stage's render settings prim, named by layer metadata.
#include "pxr/usd/usdRender/settings.h"
#include "pxr/usd/usdRender/tokens.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/usd/stage.h"

PXR_NAMESPACE_OPEN_SCOPE

UsdRenderSettings UsdRenderSettings::GetStageRenderSettings(const UsdStageWeakPtr &stage) {
    if (!stage) {
        TF_CODING_ERROR("Invalid UsdStage");
        return UsdRenderSettings();
    }
    // The metadata composes like other layer metadata: the session layer's opinion is stronger.
    for (const SdfLayerHandle &layer : {stage->GetSessionLayer(), stage->GetRootLayer()}) {
        VtValue v;
        if (!layer || !layer->HasField(SdfPath::AbsoluteRootPath(), UsdRenderTokens->renderSettingsPrimPath, &v) ||
            !v.IsHolding<std::string>() || v.UncheckedGet<std::string>().empty())
            continue;
        const std::string &text = v.UncheckedGet<std::string>();
        if (!SdfPath::IsValidPathString(text) || !SdfPath(text).IsAbsolutePath() || !SdfPath(text).IsPrimPath())
            return UsdRenderSettings();
        return UsdRenderSettings(stage->GetPrimAtPath(SdfPath(text)));
    }
    return UsdRenderSettings();
}

PXR_NAMESPACE_CLOSE_SCOPE
