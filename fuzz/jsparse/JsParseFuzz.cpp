// Feeds arbitrary text to the JSON reader plugInfo.json files go through: it must refuse it with
// a reason, or give a value whose written text reads back to an equal value. No input may crash
// it or run it down the stack.
#include <pxr/base/js/json.h>
#include <pxr/base/tf/errorMark.h>

#include <usdsim/DiagnosticCapture.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSeeds.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Reals that are not finite cannot be written as JSON, so they are not expected to round-trip.
bool allFinite(const JsValue &v) {
    if (v.IsReal())
        return std::isfinite(v.GetReal());
    if (v.IsArray()) {
        for (const JsValue &e : v.GetJsArray())
            if (!allFinite(e))
                return false;
    }
    if (v.IsObject()) {
        for (const auto &kv : v.GetJsObject())
            if (!allFinite(kv.second))
                return false;
    }
    return true;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static usdsim::DiagnosticCapture *quiet = new usdsim::DiagnosticCapture(false);
    (void)quiet;
    TfErrorMark mark;
    const std::string text(reinterpret_cast<const char *>(data), size);
    JsParseError err;
    const JsValue v = JsParseString(text, &err);
    if (v.IsNull()) {
        // "null" itself is a valid document; anything else refused must say why.
        if (err.reason.empty() && text.find("null") == std::string::npos)
            __builtin_trap();
        mark.Clear();
        return false;
    }
    if (allFinite(v) && JsParseString(JsWriteToString(v)) != v)
        __builtin_trap();
    mark.Clear();
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
