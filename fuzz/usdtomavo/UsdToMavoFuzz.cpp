// Feeds arbitrary usda text through MavoUsdToMavo's curve walk: every curves prim's vertex counts
// give the query answer and are added to a groom on a unit square. Counts that do not fit the
// points, negative counts and empty count arrays must never be read past or built from.
#include <FuzzQuiet.h>
#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/curves.h>
#include <usdsim/DiagnosticCapture.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MavoUsdToMavoCmd.h"
#include "YMavoFur.h"
#include "YMavoSubd.h"
#include "FuzzSeeds.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

std::unique_ptr<YMavoFur> squareFur(std::size_t vertices) {
    auto fur = std::make_unique<YMavoFur>(nullptr, vertices);
    const std::uint32_t counts[1] = {4};
    const std::uint32_t indices[4] = {0, 1, 3, 2};
    const float points[12] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    fur->subd().rebuildTopology(counts, indices, 1);
    fur->subd().updateVertices(points, 3, static_cast<const float*>(nullptr));
    fur->subd().updateLimitVertices();
    fur->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    return fur;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        fuzzquiet::once();
        return true;
    }();
    (void)ready;
    static usdsim::DiagnosticCapture* quiet = new usdsim::DiagnosticCapture(false);
    (void)quiet;
    TfErrorMark mark;
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous(".usda");
    if (!layer->ImportFromString(std::string(reinterpret_cast<const char*>(data), size))) {
        mark.Clear();
        return false;
    }
    UsdStageRefPtr stage = UsdStage::Open(layer);
    if (!stage) {
        mark.Clear();
        return false;
    }
    std::vector<UsdGeomCurves> prims;
    bool added = false;
    for (const UsdPrim& prim : stage->Traverse())
        if (prim.IsA<UsdGeomCurves>()) prims.emplace_back(prim);
    for (UsdGeomCurves& curves : prims) {
        VtArray<int> counts;
        if (!curves.GetCurveVertexCountsAttr().Get(&counts)) continue;
        const std::string answer = MavoUsdToMavoQueryText(counts, prims.size());
        if (counts.empty() != answer.empty()) __builtin_trap();
        // The groom takes the first curve's count, as the create command sizes it from the query.
        const int first = counts.empty() ? 0 : counts[0];
        if (first < 1 || first > 64) continue;
        std::unique_ptr<YMavoFur> fur = squareFur(std::size_t(first));
        AddCurvesFromNurbsCurveList(curves, GfMatrix4d(1.0), counts, *fur);
        if (fur->numStrands() > counts.size()) __builtin_trap();
        added = added || fur->numStrands() > 0;
    }
    mark.Clear();
    return added;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
