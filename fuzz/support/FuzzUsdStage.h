#pragma once
// For the fuzz targets that read prims of the USD library's schemas from fuzzed usda text: the
// diagnostics are captured and dropped, the schemas registered once, and the text after the
// input's first byte (which the targets keep for their options) opened as a stage.

#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <usdsim/DiagnosticCapture.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzusd {

/// The stage of the usda text data[1..size), or null when it does not parse.
inline PXR_NS::UsdStageRefPtr StageFromInput(const std::uint8_t* data, std::size_t size,
                                             const char* schemaResources) {
    static usdsim::DiagnosticCapture* quiet = new usdsim::DiagnosticCapture(false);
    (void)quiet;
    static const bool registered = [schemaResources] {
        PXR_NS::PlugRegistry::GetInstance().RegisterPlugins(schemaResources);
        return true;
    }();
    (void)registered;
    if (size < 1) return PXR_NS::UsdStageRefPtr();
    PXR_NS::TfErrorMark mark;
    PXR_NS::SdfLayerRefPtr layer = PXR_NS::SdfLayer::CreateAnonymous("fuzz.usda");
    const bool parsed =
        layer->ImportFromString("#usda 1.0\n" + std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    mark.Clear();
    if (!parsed) return PXR_NS::UsdStageRefPtr();
    return PXR_NS::UsdStage::Open(layer);
}

}  // namespace fuzzusd
