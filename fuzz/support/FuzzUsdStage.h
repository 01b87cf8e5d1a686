#pragma once
// For the fuzz targets that read prims of the USD library's schemas from usda text: the
// diagnostics are captured and dropped, the schemas registered once, and the text (a fuzzed input
// after its first byte, which the targets keep for their options, or a target's own) opened as a
// stage; with the checks that the targets running the authoring commands share.

#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <usdsim/DiagnosticCapture.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzusd {

/// The stage of the usda text `usda` (without its "#usda 1.0" line), or null when it does not parse.
inline PXR_NS::UsdStageRefPtr StageFromText(const std::string& usda, const char* schemaResources) {
    static usdsim::DiagnosticCapture* quiet = new usdsim::DiagnosticCapture(false);
    (void)quiet;
    static const bool registered = [schemaResources] {
        PXR_NS::PlugRegistry::GetInstance().RegisterPlugins(schemaResources);
        return true;
    }();
    (void)registered;
    PXR_NS::TfErrorMark mark;
    PXR_NS::SdfLayerRefPtr layer = PXR_NS::SdfLayer::CreateAnonymous("fuzz.usda");
    const bool parsed = layer->ImportFromString("#usda 1.0\n" + usda);
    mark.Clear();
    if (!parsed) return PXR_NS::UsdStageRefPtr();
    return PXR_NS::UsdStage::Open(layer);
}

/// The stage of the usda text data[1..size), or null when it does not parse.
inline PXR_NS::UsdStageRefPtr StageFromInput(const std::uint8_t* data, std::size_t size,
                                             const char* schemaResources) {
    if (size < 1) return PXR_NS::UsdStageRefPtr();
    return StageFromText(std::string(reinterpret_cast<const char*>(data + 1), size - 1), schemaResources);
}

/// The root layer as text: what a refused command must leave as it was.
inline std::string LayerText(const PXR_NS::UsdStageRefPtr& stage) {
    std::string s;
    stage->GetRootLayer()->ExportToString(&s);
    return s;
}

/// Traps unless the basis curves `prim` (when it is basis curves) hold as many points as their
/// vertex counts add up to, at the default time and at every time sample of either.
inline void CheckCurves(const PXR_NS::UsdPrim& prim) {
    const PXR_NS::UsdGeomBasisCurves curves(prim);
    if (!curves) return;
    std::vector<double> times, countTimes;
    curves.GetPointsAttr().GetTimeSamples(&times);
    curves.GetCurveVertexCountsAttr().GetTimeSamples(&countTimes);
    times.insert(times.end(), countTimes.begin(), countTimes.end());
    times.push_back(PXR_NS::UsdTimeCode::Default().GetValue());
    for (double t : times) {
        PXR_NS::VtArray<int> counts;
        curves.GetCurveVertexCountsAttr().Get(&counts, PXR_NS::UsdTimeCode(t));
        std::size_t total = 0;
        for (int c : counts) total += c < 0 ? 0 : std::size_t(c);
        PXR_NS::VtArray<PXR_NS::GfVec3f> points;
        curves.GetPointsAttr().Get(&points, PXR_NS::UsdTimeCode(t));
        if (!points.empty() && points.size() != total) __builtin_trap();
    }
}

}  // namespace fuzzusd
