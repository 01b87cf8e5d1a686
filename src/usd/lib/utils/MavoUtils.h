#ifndef MAVOUSD_MAVOUTILS_H
#define MAVOUSD_MAVOUTILS_H

#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/quath.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/editTarget.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/timeCode.h>
#include <pxr/usd/usdGeom/mesh.h>

#include <type_traits>

#include <cstdint>
#include <vector>

class YMavoSubd;

/// Helpers the USD library's evaluation and commands share.
namespace MavoUtils {

/// Makes this library's groom code take its storage from the heap. A program that hands grooms
/// between this library and its own copy of the groom code (the Maya plug-in ymMavoUsd) calls it
/// once, so that either copy can free what the other allocated.
void UseHeapStorage();

/// The mesh's default-time topology as the surface takes it: false when either array does not
/// read at the Default time, a count or index is negative, or the counts' sum differs from the
/// number of indices.
bool ReadMeshTopology(const PXR_NS::UsdGeomMesh& mesh, std::vector<std::uint32_t>& counts,
                      std::vector<std::uint32_t>& indices);

/// Fills `subd` from a mesh prim: default-time topology, earliest-time points and the first indexed
/// UV set of "map1" and "st". False, with the surface untouched, when the prim is no mesh, its
/// topology does not read or is refused by the surface, or its points are fewer than the
/// topology's vertices; an unusable UV set is no failure.
bool UsdMeshToSubd(YMavoSubd& subd, const PXR_NS::UsdPrim& prim);

/// Merges the ascending `more` into the ascending `times`: a value of both lists occurs once, one
/// for one, so a value repeated within one list keeps its repeats.
void MergeTimeSamples(std::vector<double>& times, const std::vector<double>& more);

/// Sorts `times` ascending and drops repeated values. The default time code (NaN) is dropped
/// among other times; a list of nothing else becomes that one time.
void CleanUpTimeSamples(std::vector<double>& times);

/// Turns the wanted `times` (ascending, may be empty: then the input's `samples`) into the times a
/// command evaluates at: those inside the input's samples clamped into `interval`, with an end of
/// that range added where a wanted time lies beyond it. Finite bounds count as closed, infinite
/// ones as open. Without samples the one time is the interval's minimum (the earliest time code
/// when it is unbounded).
void ComputeRelevantEvaluationTimes(std::vector<double>& times, const std::vector<double>& samples,
                                    const PXR_NS::GfInterval& interval);

/// Writes `value` for the evaluation `time`, authoring time samples only where the value changes:
/// an unchanging value stays one default value; at the first change the default becomes a sample
/// at `previousTime` and the new value a sample at `time`. Int arrays, which USD holds rather than
/// interpolates between samples, write the value before a change only at the first change.
/// `previousTime` is the evaluation time handled before, the Default time at the first one.
/// Returns the success of the last write, true when nothing needed writing.
template <typename T>
bool PushAttrSample(PXR_NS::UsdAttribute attribute, const T& value, bool timeVarying,
                    const PXR_NS::UsdTimeCode& time, const PXR_NS::UsdTimeCode& previousTime) {
    using PXR_NS::UsdTimeCode;
    using PXR_NS::VtValue;
    if constexpr (std::is_same_v<T, VtValue>) {
        return attribute.Set(value, UsdTimeCode::Default());
    } else {
        if (!timeVarying || !attribute.HasAuthoredValue()) return attribute.Set(value, UsdTimeCode::Default());
        VtValue current;
        if (!attribute.Get(&current, time)) return attribute.Set(value, UsdTimeCode::Default());
        if (current.IsHolding<T>() && current.UncheckedGet<T>() == value) return true;
        if (previousTime.IsDefault()) return attribute.Set(value, UsdTimeCode::Default());
        attribute.ClearDefault();
        constexpr bool held = std::is_same_v<T, PXR_NS::VtArray<int>>;
        if (!held || !attribute.HasAuthoredValue()) attribute.Set(current, previousTime);
        return attribute.Set(value, time);
    }
}

/// Splits a debris instance matrix (row vectors) into the point instancer's position, per-axis
/// scale (the lengths of rows 0 to 2) and orientation (of the rows made unit). A row of zero
/// length scales its axis to 0; the orientation is then the identity, as no rotation can be read
/// from it.
void SplitInstanceXform(const PXR_NS::GfMatrix4d& x, PXR_NS::GfVec3f& position, PXR_NS::GfVec3f& scale,
                        PXR_NS::GfQuath& orientation);

/// Merges every spec of `stagedLayer` onto `targetLayer`: specs only the target has stay as they
/// are, specs only the staged layer has are created, and a spec both have ends with the fields of
/// both flattened together, the staged opinions stronger. Children lists of common specs are never
/// replaced, so children only the target has stay in place. Both layers must be live.
void MergePrimSpecsOntoLayer(const PXR_NS::SdfLayerHandle& stagedLayer, const PXR_NS::SdfLayerHandle& targetLayer);

/// The same merge through an edit target: each staged spec lands at the target's spec path for it
/// (inside a variant under a variant's edit target), and the opinions it flattens with are the
/// ones the target layer holds there. Prims missing at those paths are created first, the variant
/// and its set among them; paths inside values stay in the stage's namespace.
void MergePrimSpecsOntoLayer(const PXR_NS::SdfLayerHandle& stagedLayer, const PXR_NS::UsdEditTarget& target);

}  // namespace MavoUtils

#endif
