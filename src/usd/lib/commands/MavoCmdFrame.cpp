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
    const UsdEditTarget& editTarget = s.target->GetEditTarget();
    const SdfLayerHandle staged = s.work->GetRootLayer(), target = editTarget.GetLayer();
    MavoUtils::MergePrimSpecsOntoLayer(staged, editTarget);
    // A command writes each value it authors whole, as a single default or as time samples, and the
    // target's older opinion of the other kind would outlive it: samples outweigh a default at every
    // time, and an old default still answers reads at the default time. So that kind goes.
    std::vector<std::pair<SdfPath, TfToken>> stale;
    staged->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath& path) {
        if (!path.IsPropertyPath()) return;
        const SdfPath spec = editTarget.MapToSpecPath(path);
        const bool value = staged->HasField(path, SdfFieldKeys->Default),
                   samples = staged->HasField(path, SdfFieldKeys->TimeSamples);
        if (value && !samples && target->HasField(spec, SdfFieldKeys->TimeSamples))
            stale.emplace_back(spec, SdfFieldKeys->TimeSamples);
        if (samples && !value && target->HasField(spec, SdfFieldKeys->Default))
            stale.emplace_back(spec, SdfFieldKeys->Default);
    });
    for (const auto& [path, field] : stale) target->EraseField(path, field);
}

UsdPrim Resolve(const Stages& s, const UsdPrim& prim) {
    if (!s.staged) return prim;
    return s.target->GetPrimAtPath(prim.GetPath());
}

}  // namespace MavoUsdCmdFrame
