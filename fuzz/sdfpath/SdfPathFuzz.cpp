// Feeds arbitrary text to the SdfPath parser: text it accepts must give a path that prints back
// to text naming the same path, whose prefixes are its prefixes; text it refuses must give the
// empty path. Neither may crash or run away.
#include <pxr/usd/sdf/path.h>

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
    std::string err;
    const bool valid = SdfPath::IsValidPathString(text, &err);
    const SdfPath path(text);
    if (!valid) {
        if (!path.IsEmpty() || err.empty())
            __builtin_trap();
        return false;
    }
    if (path.IsEmpty() || SdfPath(path.GetString()) != path)
        __builtin_trap();
    for (const SdfPath &prefix : path.GetPrefixes())
        if (!path.HasPrefix(prefix) || prefix.GetPathElementCount() > path.GetPathElementCount())
            __builtin_trap();
    const SdfPath parent = path.GetParentPath();
    if (!parent.IsEmpty() && path.IsAbsolutePath() && !path.HasPrefix(parent))
        __builtin_trap();
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
