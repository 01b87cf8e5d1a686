#ifndef MAVO_USD_SDF_TEXT_VALUE_H
#define MAVO_USD_SDF_TEXT_VALUE_H

// Values in usda text, both directions from one table of types so that what the writer prints the
// reader takes back exactly (numbers in their shortest round-trip form).

#include "pxr/pxr.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/valueTypeName.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// A bounded reading position in text, with its line and column for messages.
struct Sdf_TextCursor {
    const char *p = nullptr;
    const char *end = nullptr;
    int line = 1, column = 1;
    std::string error;  // the first fault, with its place

    Sdf_TextCursor(const char *b, const char *e) : p(b), end(e) {}
    bool AtEnd() const { return p >= end; }
    char Peek() const { return p < end ? *p : '\0'; }
    void Advance(size_t n = 1);
    /// Skips blanks, newlines and '#' comments.
    void SkipSpace();
    /// Records the first fault at the current place; always false.
    bool Fail(const std::string &why);
    bool Expect(char c);
    /// An identifier: letters, digits, '_' and (when namespaced) ':'.
    bool Identifier(std::string *out, bool namespaced = false);
    /// A quoted string in single or double quotes with backslash escapes.
    bool QuotedString(std::string *out);
};

/// Appends the value in usda form; false for a type the text format does not hold.
bool Sdf_FormatValue(const VtValue &value, std::string *out);
/// Reads a value of the type name (scalar or array) at the cursor.
bool Sdf_ParseValue(const SdfValueTypeName &type, Sdf_TextCursor &cur, VtValue *out);
/// A string in double quotes with the escapes the reader takes back.
std::string Sdf_QuoteString(const std::string &s);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
