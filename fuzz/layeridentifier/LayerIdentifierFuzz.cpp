// Feeds arbitrary text to the parser of layer identifiers with file-format arguments: an
// identifier it accepts must give a path and arguments that build an identifier splitting back
// to the same; one it refuses must leave the outputs alone. Neither may crash or run away.
#include <pxr/usd/sdf/layer.h>

#include <usdsim/DiagnosticCapture.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSeeds.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    // Refusals are expected; keep them out of the fuzzer's output.
    static usdsim::DiagnosticCapture *quiet = new usdsim::DiagnosticCapture(false);
    (void)quiet;
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string path = "\x01";
    SdfLayer::FileFormatArguments args{{"\x01", "\x01"}};
    if (!SdfLayer::SplitIdentifier(text, &path, &args)) {
        if (path != "\x01" || args.size() != 1 || args.begin()->first != "\x01")
            __builtin_trap();
        return false;
    }
    if (path.size() > text.size())
        __builtin_trap();
    // Keys and values that hold the delimiters cannot come out of a split.
    for (const auto &kv : args)
        if (kv.first.empty() || kv.first.find_first_of("&=") != std::string::npos ||
            kv.second.find('&') != std::string::npos)
            __builtin_trap();
    const std::string again = SdfLayer::CreateIdentifier(path, args);
    std::string path2;
    SdfLayer::FileFormatArguments args2;
    if (path.find(":SDF_FORMAT_ARGS:") == std::string::npos &&
        (!SdfLayer::SplitIdentifier(again, &path2, &args2) || path2 != path || args2 != args))
        __builtin_trap();
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
