#ifndef PXR_BASE_JS_JSON_H
#define PXR_BASE_JS_JSON_H

#include "pxr/pxr.h"
#include "pxr/base/js/api.h"
#include "pxr/base/js/value.h"

#include <iosfwd>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// Where and why parsing failed.
struct JsParseError {
    JsParseError() : line(0), column(0) {}
    unsigned int line;
    unsigned int column;
    std::string reason;
};

/// The value the text holds; a null value (and error filled in) when the text is not JSON.
JS_API JsValue JsParseStream(std::istream &istr, JsParseError *error = nullptr);
JS_API JsValue JsParseString(const std::string &data, JsParseError *error = nullptr);

/// Compact JSON text for the value.
JS_API std::string JsWriteToString(const JsValue &value);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
