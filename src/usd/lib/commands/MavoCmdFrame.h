#ifndef MAVOUSD_MAVOCMDFRAME_H
#define MAVOUSD_MAVOCMDFRAME_H

#include <pxr/base/tf/stringUtils.h>
#include <pxr/base/tf/token.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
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

/// A prim a command writes, at its path on the target stage, and the properties of it the command
/// can write: those its run did not write this time are removed from the edit-target layer's spec
/// of it, so that a run gives what a first run with the same options gives.
struct Output {
    PXR_NS::SdfPath path;
    bool (*owns)(const PXR_NS::TfToken& property) = nullptr;
    /// For a prim the command defines only with some options (the debris instancer): the type it
    /// defines it as. When this run did not write it, the properties it owns leave the edit-target
    /// layer's spec, and the spec goes too once it holds nothing but that definition, so that a run
    /// without it gives what a first run without it gives.
    PXR_NS::TfToken optionalType;
};
using Outputs = std::vector<Output>;

/// Whether `name` is a primvar or one of `names`: what an export owns on the prim it writes.
template <std::size_t N>
bool PrimvarOrOneOf(const PXR_NS::TfToken& name, const PXR_NS::TfToken (&names)[N]) {
    return PXR_NS::TfStringStartsWith(name.GetString(), "primvars:") ||
           std::find(std::begin(names), std::end(names), name) != std::end(names);
}

/// The properties an export can write on the debris point instancer below its output.
bool DebrisInstancerProperty(const PXR_NS::TfToken& name);

/// The debris point instancer an export writes below `output` when asked for debris, as an
/// optional output: appended to `outputs` unless they hold it already.
void AddDebrisInstancerOutput(Outputs& outputs, const PXR_NS::SdfPath& output);

/// After a successful command: merges a staged result onto the target's edit-target layer, where a
/// value the command wrote as a single default replaces that layer's time samples of it, and one it
/// wrote as time samples replaces that layer's default, and where the `outputs` lose the
/// properties they own and were not written. False, with a warning naming the prim, when a staged
/// prim cannot be written through the target's edit target (a variant that is not selected, a prim
/// that is gone or inactive): then nothing is merged. False too when a written prim does not
/// compose on the target after the merge, or not as the type it was written as: then the
/// edit-target layer is put back as it was before the merge. An optional output the staged layer
/// does not hold is taken off the edit-target layer as `Output::optionalType` says.
bool MergeStaged(const Stages& stages, const Outputs& outputs = Outputs());

/// Runs `run(workStage)` through a fresh in-memory stage and merges the result onto the target
/// only when it returns 0, so a failure leaves even a directly named target as it was. An exception
/// leaving `run` becomes `codeOnException`: no exception leaves a command. `outputs`, filled by
/// `run`, are MergeStaged's; a result the merge cannot write gives `codeOnUnwritten`.
template <class Run>
int RunThroughStaging(const Stages& stages, int codeOnException, int codeOnUnwritten, const Outputs& outputs,
                      Run run) {
    const Stages work = StageAlways(stages);
    int code;
    try {
        code = run(work.work);
    } catch (const std::exception&) {
        return codeOnException;
    }
    if (code == 0 && !MergeStaged(work, outputs)) code = codeOnUnwritten;
    return code;
}

/// The target stage's prim at the path of `prim` (which may belong to a dropped staging stage).
PXR_NS::UsdPrim Resolve(const Stages& stages, const PXR_NS::UsdPrim& prim);

/// Whether `value`, typed for the parameter `name` of `command` run on `prim`, is one the parameter
/// can take: a number from `least` to `most` (NaN never is; an infinite bound lets an infinity
/// through). Otherwise false, with a warning naming the command, the prim, the parameter and the
/// value and saying what `takes`, so that a caller sees which value its call was refused for.
bool ParamFits(const char* command, const PXR_NS::UsdPrim& prim, const char* name, double value, double least,
               double most, const char* takes);

/// Whether `path`, the output a call of `command` on `prim` asked for, names a prim USD can define:
/// a prim path, not the pseudo-root, a property or a variant selection. Otherwise false, with a
/// warning naming the command, the prim and the path, so that the call fails with its code
/// instead of USD's error leaving it as an exception.
bool OutputPathFits(const char* command, const PXR_NS::UsdPrim& prim, const PXR_NS::SdfPath& path);

/// The text of `code` in `table`, "" outside it.
template <std::size_t N>
const char* ResultText(const char* const (&table)[N], int code) {
    return code >= 0 && static_cast<std::size_t>(code) < N ? table[code] : "";
}

}  // namespace MavoUsdCmdFrame

#endif
