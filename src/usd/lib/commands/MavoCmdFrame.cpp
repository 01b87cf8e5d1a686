#include "commands/MavoCmdFrame.h"

#include "utils/MavoUtils.h"

#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/schema.h>

#include <utility>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUsdCmdFrame {

Stages ChooseStages(const UsdStagePtr& requested, const UsdPrim& inputPrim) {
    Stages s;
    const UsdStageRefPtr own = inputPrim.GetStage();
    s.target = requested ? UsdStageRefPtr(requested) : own;
    s.staged = s.target == own;
    s.work = s.staged ? UsdStage::CreateInMemory(UsdStage::LoadAll) : s.target;
    return s;
}

Stages StageAlways(const Stages& stages) {
    if (stages.staged) return stages;
    Stages s = stages;
    s.staged = true;
    s.work = UsdStage::CreateInMemory(UsdStage::LoadAll);
    return s;
}

void MergeStaged(const Stages& s) {
    if (!s.staged) return;
    const SdfLayerHandle staged = s.work->GetRootLayer(), target = s.target->GetEditTarget().GetLayer();
    MavoUtils::MergePrimSpecsOntoLayer(staged, target);
    // A command writes each value it authors whole, as a single default or as time samples, and the
    // target's older opinion of the other kind would outlive it: samples outweigh a default at every
    // time, and an old default still answers reads at the default time. So that kind goes.
    std::vector<std::pair<SdfPath, TfToken>> stale;
    staged->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath& path) {
        if (!path.IsPropertyPath()) return;
        const bool value = staged->HasField(path, SdfFieldKeys->Default),
                   samples = staged->HasField(path, SdfFieldKeys->TimeSamples);
        if (value && !samples && target->HasField(path, SdfFieldKeys->TimeSamples))
            stale.emplace_back(path, SdfFieldKeys->TimeSamples);
        if (samples && !value && target->HasField(path, SdfFieldKeys->Default))
            stale.emplace_back(path, SdfFieldKeys->Default);
    });
    for (const auto& [path, field] : stale) target->EraseField(path, field);
}

UsdPrim Resolve(const Stages& s, const UsdPrim& prim) {
    if (!s.staged) return prim;
    return s.target->GetPrimAtPath(prim.GetPath());
}

}  // namespace MavoUsdCmdFrame
