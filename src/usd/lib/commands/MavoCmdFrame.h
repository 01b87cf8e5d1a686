#ifndef MAVOUSD_MAVOCMDFRAME_H
#define MAVOUSD_MAVOCMDFRAME_H

#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <cstddef>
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

/// After a successful command: merges a staged result onto the target's edit-target layer.
void MergeStaged(const Stages& stages);

/// The target stage's prim at the path of `prim` (which may belong to a dropped staging stage).
PXR_NS::UsdPrim Resolve(const Stages& stages, const PXR_NS::UsdPrim& prim);

/// The text of `code` in `table`, "" outside it.
template <std::size_t N>
const char* ResultText(const char* const (&table)[N], int code) {
    return code >= 0 && static_cast<std::size_t>(code) < N ? table[code] : "";
}

}  // namespace MavoUsdCmdFrame

#endif
