#ifndef MAVOUSD_MAVOCMDFRAME_H
#define MAVOUSD_MAVOCMDFRAME_H

#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <cstddef>
#include <exception>
#include <vector>

/// What the four authoring commands share: where their output goes and how a staged result
/// reaches its target.
namespace MavoUsdCmdFrame {

struct Stages {
    /// The stage that receives the output.
    PXR_NS::UsdStageRefPtr target;
    /// The stage the command authors on: a fresh in-memory stage when the target holds the input
    /// prim, so a failure can be dropped whole; the target itself otherwise.
    PXR_NS::UsdStageRefPtr work;
    bool staged = false;
};

/// The requested stage when it is live, else the input prim's stage; staged when that is the
/// input prim's own stage.
Stages ChooseStages(const PXR_NS::UsdStagePtr& requested, const PXR_NS::UsdPrim& inputPrim);

/// The same target, always worked on through a fresh in-memory stage: for commands whose failure
/// part way must leave even a directly named target as it was.
Stages StageAlways(const Stages& stages);

/// After a successful command: merges a staged result onto the target's edit-target layer, where a
/// value the command wrote as a single default replaces that layer's time samples of it, and one it
/// wrote as time samples replaces that layer's default.
void MergeStaged(const Stages& stages);

/// Runs `run(workStage)` through a fresh in-memory stage and merges the result onto the target
/// only when it returns 0, so a failure leaves even a directly named target as it was. An exception
/// leaving `run` becomes `codeOnException`: no exception leaves a command.
template <class Run>
int RunThroughStaging(const Stages& stages, int codeOnException, Run run) {
    const Stages work = StageAlways(stages);
    int code;
    try {
        code = run(work.work);
    } catch (const std::exception&) {
        return codeOnException;
    }
    if (code == 0) MergeStaged(work);
    return code;
}

/// The target stage's prim at the path of `prim` (which may belong to a dropped staging stage).
PXR_NS::UsdPrim Resolve(const Stages& stages, const PXR_NS::UsdPrim& prim);

/// The text of `code` in `table`, "" outside it.
template <std::size_t N>
const char* ResultText(const char* const (&table)[N], int code) {
    return code >= 0 && static_cast<std::size_t>(code) < N ? table[code] : "";
}

}  // namespace MavoUsdCmdFrame

#endif
