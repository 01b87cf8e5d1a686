#include "commands/MavoCmdFrame.h"

#include "utils/MavoUtils.h"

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
    MavoUtils::MergePrimSpecsOntoLayer(s.work->GetRootLayer(), s.target->GetEditTarget().GetLayer());
}

UsdPrim Resolve(const Stages& s, const UsdPrim& prim) {
    if (!s.staged) return prim;
    return s.target->GetPrimAtPath(prim.GetPath());
}

}  // namespace MavoUsdCmdFrame
