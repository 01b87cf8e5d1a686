#ifndef PXR_BASE_TF_STRING_UTILS_H
#define PXR_BASE_TF_STRING_UTILS_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <cstdarg>
#include <set>
#include <sstream>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class TfToken;

/// printf into a std::string.
TF_API std::string TfStringPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
TF_API std::string TfVStringPrintf(const std::string &fmt, va_list ap);
TF_API std::string TfVStringPrintf(const char *fmt, va_list ap);

TF_API bool TfStringStartsWith(const std::string &s, const char *prefix);
TF_API bool TfStringStartsWith(const std::string &s, const std::string &prefix);
TF_API bool TfStringStartsWith(const std::string &s, const TfToken &prefix);
TF_API bool TfStringEndsWith(const std::string &s, const char *suffix);
TF_API bool TfStringEndsWith(const std::string &s, const std::string &suffix);
TF_API bool TfStringEndsWith(const std::string &s, const TfToken &suffix);
TF_API bool TfStringContains(const std::string &s, const char *substring);
TF_API bool TfStringContains(const std::string &s, const std::string &substring);

TF_API std::string TfStringToLower(const std::string &source);
TF_API std::string TfStringToUpper(const std::string &source);

/// Removes leading and trailing characters of trimChars (whitespace by default).
TF_API std::string TfStringTrim(const std::string &s, const char *trimChars = " \n\t\r");
TF_API std::string TfStringTrimLeft(const std::string &s, const char *trimChars = " \n\t\r");
TF_API std::string TfStringTrimRight(const std::string &s, const char *trimChars = " \n\t\r");

/// Replaces every occurrence of from with to; an empty from changes nothing.
TF_API std::string TfStringReplace(const std::string &source, const std::string &from, const std::string &to);

/// Joins strings with a separator.
TF_API std::string TfStringJoin(const std::vector<std::string> &strings, const char *separator = " ");
TF_API std::string TfStringJoin(const std::set<std::string> &strings, const char *separator = " ");

/// Splits at every occurrence of separator; the pieces between adjacent separators are empty
/// strings, and an empty source gives no piece.
TF_API std::vector<std::string> TfStringSplit(std::string const &src, std::string const &separator);

/// Splits at runs of any of the delimiter characters (whitespace by default), without empty pieces.
TF_API std::vector<std::string> TfStringTokenize(const std::string &source, const char *delimiters = " \t\n");

/// Whether the text is a C identifier: a letter or underscore, then letters, digits and underscores.
TF_API bool TfIsValidIdentifier(const std::string &identifier);
/// Replaces every character not allowed in an identifier with an underscore ("_" for empty text).
TF_API std::string TfMakeValidIdentifier(const std::string &in);

/// Text of any value that has an output operator.
template <typename T>
std::string TfStringify(const T &v) {
    std::ostringstream stream;
    stream << v;
    return stream.str();
}
TF_API std::string TfStringify(bool v);
TF_API std::string TfStringify(std::string const &s);
/// The shortest text that reads back to the same value.
TF_API std::string TfStringify(float);
TF_API std::string TfStringify(double);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
