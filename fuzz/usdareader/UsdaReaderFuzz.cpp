// Feeds arbitrary text to the usda reader: it must refuse it (leaving the layer as it was) or
// read it into a layer whose written text reads back to the same text. No input may crash it or
// make it run away.
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>

#include <usdsim/DiagnosticCapture.h>

#include <cstddef>
#include <cstdint>
#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Refusals are expected; keep them out of the fuzzer's output.
    static usdsim::DiagnosticCapture *quiet = new usdsim::DiagnosticCapture(false);
    (void)quiet;
    TfErrorMark mark;
    const std::string text(reinterpret_cast<const char *>(data), size);
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    if (!layer->ImportFromString(text)) {
        if (!layer->IsEmpty() || mark.IsClean())
            __builtin_trap();
        mark.Clear();
        return 0;
    }
    std::string written;
    if (!layer->ExportToString(&written))
        __builtin_trap();
    SdfLayerRefPtr again = SdfLayer::CreateAnonymous();
    std::string rewritten;
    if (!again->ImportFromString(written) || !again->ExportToString(&rewritten) || rewritten != written)
        __builtin_trap();
    mark.Clear();
    return 0;
}
