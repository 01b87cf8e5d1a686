#include "commands/MavoCmdFrame.h"

#include "utils/MavoUtils.h"

#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/schema.h>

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
    // A command writes each value it authors whole: one it wrote as a single default would read as
    // the target's older time samples of the same attribute (samples outweigh a default), so those
    // go. Samples the command wrote itself were merged in their place.
    std::vector<SdfPath> replaced;
    staged->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath& path) {
        if (path.IsPropertyPath() && staged->HasField(path, SdfFieldKeys->Default) &&
            !staged->HasField(path, SdfFieldKeys->TimeSamples) &&
            target->HasField(path, SdfFieldKeys->TimeSamples))
            replaced.push_back(path);
    });
    for (const SdfPath& path : replaced) target->EraseField(path, SdfFieldKeys->TimeSamples);
}

UsdPrim Resolve(const Stages& s, const UsdPrim& prim) {
    if (!s.staged) return prim;
    return s.target->GetPrimAtPath(prim.GetPath());
}

}  // namespace MavoUsdCmdFrame
