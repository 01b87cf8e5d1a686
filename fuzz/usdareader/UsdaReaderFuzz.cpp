// Feeds arbitrary text to the usda reader: it must refuse it (leaving the layer as it was) or
// read it into a layer whose written text reads back to the same text. No input may crash it or
// make it run away.
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/fileFormat.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/usdaFileFormat.h>

#include <usdsim/DiagnosticCapture.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSeeds.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// True when the text was read into a layer (which then round-trips); false when it was refused.
bool readsIn(const std::uint8_t *data, std::size_t size) {
    TfErrorMark mark;
    const std::string text(reinterpret_cast<const char *>(data), size);
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    if (!layer->ImportFromString(text)) {
        if (!layer->IsEmpty() || mark.IsClean())
            __builtin_trap();
        mark.Clear();
        return false;
    }
    std::string written;
    if (!layer->ExportToString(&written))
        __builtin_trap();
    SdfLayerRefPtr again = SdfLayer::CreateAnonymous();
    std::string rewritten;
    if (!again->ImportFromString(written) || !again->ExportToString(&rewritten) || rewritten != written)
        __builtin_trap();
    mark.Clear();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Refusals are expected; keep them out of the fuzzer's output.
    static usdsim::DiagnosticCapture *quiet = new usdsim::DiagnosticCapture(false);
    (void)quiet;
    // The text format must be there for anything to be parsed at all.
    if (!SdfFileFormat::FindById(UsdUsdaFileFormatTokens->Id)) {
        std::fprintf(stderr, "fuzz_usdareader: the usda file format is not registered\n");
        std::abort();
    }
    fuzzseeds::checkAccepted(&readsIn, MAVO_FUZZ_SEEDS_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    readsIn(data, size);
    return 0;
}
