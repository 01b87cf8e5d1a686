/*
 * String helpers that return new strings or lists and leave their arguments as they are. They work
 * byte by byte, so case changes and identifier checks do not understand multi-byte characters. The
 * printf-style functions all go through one formatter that measures the result before writing it.
 */
#include "pxr/base/tf/stringUtils.h"
#include "pxr/base/tf/token.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

PXR_NAMESPACE_OPEN_SCOPE

std::string TfVStringPrintf(const char *fmt, va_list ap) {
    va_list copy;
    // Measuring uses up an argument list, so it runs on a copy and leaves ap for the real write.
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // A formatting error gives a negative length and is returned as an empty string, just like an
    // empty result.
    if (n <= 0)
        return std::string();
    // One extra byte for the terminating null that vsnprintf writes; the resize below removes it
    // again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), fmt, ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string TfVStringPrintf(const std::string &fmt, va_list ap) { return TfVStringPrintf(fmt.c_str(), ap); }

std::string TfStringPrintf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string out = TfVStringPrintf(fmt, ap);
    va_end(ap);
    return out;
}

bool TfStringStartsWith(const std::string &s, const std::string &prefix) {
    // The size test comes first so that a short string cannot match. An empty prefix matches every
    // string.
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
bool TfStringStartsWith(const std::string &s, const char *prefix) { return TfStringStartsWith(s, std::string(prefix)); }
bool TfStringStartsWith(const std::string &s, const TfToken &prefix) { return TfStringStartsWith(s, prefix.GetString()); }

bool TfStringEndsWith(const std::string &s, const std::string &suffix) {
    // Without the size test the subtraction would wrap around for a suffix longer than the string.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool TfStringEndsWith(const std::string &s, const char *suffix) { return TfStringEndsWith(s, std::string(suffix)); }
bool TfStringEndsWith(const std::string &s, const TfToken &suffix) { return TfStringEndsWith(s, suffix.GetString()); }

bool TfStringContains(const std::string &s, const std::string &substring) { return s.find(substring) != std::string::npos; }
bool TfStringContains(const std::string &s, const char *substring) { return s.find(substring) != std::string::npos; }

std::string TfStringToLower(const std::string &source) {
    std::string out = source;
    // The cast matters: tolower is undefined for negative values other than EOF, and a plain char
    // above 127 may be negative.
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string TfStringToUpper(const std::string &source) {
    std::string out = source;
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string TfStringTrimLeft(const std::string &s, const char *trimChars) {
    const size_t b = s.find_first_not_of(trimChars);
    // A string made up only of trim characters has no first kept position and becomes empty.
    return b == std::string::npos ? std::string() : s.substr(b);
}

std::string TfStringTrimRight(const std::string &s, const char *trimChars) {
    const size_t e = s.find_last_not_of(trimChars);
    // The position is that of the last kept character, hence the one added to get a length.
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string TfStringTrim(const std::string &s, const char *trimChars) {
    return TfStringTrimRight(TfStringTrimLeft(s, trimChars), trimChars);
}

std::string TfStringReplace(const std::string &source, const std::string &from, const std::string &to) {
    // An empty pattern is found at every position without moving forward, so the loop below would
    // never end.
    if (from.empty())
        return source;
    std::string out;
    size_t pos = 0;
    // Searches the source and not the output, so inserted text is never replaced again. Replacing
    // "aa" by "b" in "aaa" gives "ba".
    for (size_t hit; (hit = source.find(from, pos)) != std::string::npos; pos = hit + from.size())
        out.append(source, pos, hit - pos).append(to);
    out.append(source, pos, std::string::npos);
    return out;
}

namespace {
template <class Container>
std::string JoinAll(const Container &strings, const char *separator) {
    std::string out;
    bool first = true;
    for (const std::string &s : strings) {
        // The separator goes before every element but the first, which leaves none at the end;
        // empty elements still get theirs.
        if (!first)
            out += separator;
        out += s;
        first = false;
    }
    return out;
}
}  // namespace

std::string TfStringJoin(const std::vector<std::string> &strings, const char *separator) { return JoinAll(strings, separator); }
std::string TfStringJoin(const std::set<std::string> &strings, const char *separator) { return JoinAll(strings, separator); }

// Keeps empty pieces: "a,,b" split at "," gives "a", "" and "b", and a trailing separator adds a
// last empty piece. An empty source gives no pieces at all.
std::vector<std::string> TfStringSplit(std::string const &src, std::string const &separator) {
    std::vector<std::string> out;
    if (src.empty())
        return out;
    // An empty separator cannot divide anything, so the whole source is the only piece.
    if (separator.empty()) {
        out.push_back(src);
        return out;
    }
    size_t pos = 0;
    for (size_t hit; (hit = src.find(separator, pos)) != std::string::npos; pos = hit + separator.size())
        out.push_back(src.substr(pos, hit - pos));
    out.push_back(src.substr(pos));
    return out;
}

// Each character of delimiters separates on its own, and runs of them count as one. With "," the
// source ",a,,b" gives "a" and "b", with no empty tokens.
std::vector<std::string> TfStringTokenize(const std::string &source, const char *delimiters) {
    std::vector<std::string> out;
    size_t pos = source.find_first_not_of(delimiters);
    while (pos != std::string::npos) {
        const size_t end = source.find_first_of(delimiters, pos);
        out.push_back(source.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? end : source.find_first_not_of(delimiters, end);
    }
    return out;
}

bool TfIsValidIdentifier(const std::string &identifier) {
    if (identifier.empty())
        return false;
    // The first character may not be a digit; the loop below allows digits and so would let one
    // through.
    const unsigned char c0 = static_cast<unsigned char>(identifier[0]);
    if (!(std::isalpha(c0) || c0 == '_'))
        return false;
    for (char ch : identifier) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!(std::isalnum(c) || c == '_'))
            return false;
    }
    return true;
}

// Replaces each unsuitable byte by an underscore, so the length stays the same: "1a-b" becomes
// "_a_b". Different inputs can give the same identifier.
std::string TfMakeValidIdentifier(const std::string &in) {
    if (in.empty())
        return "_";
    std::string out = in;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        const bool ok = std::isalpha(c) || c == '_' || (i > 0 && std::isdigit(c));
        if (!ok)
            out[i] = '_';
    }
    return out;
}

std::string TfStringify(bool v) { return v ? "true" : "false"; }
std::string TfStringify(std::string const &s) { return s; }

namespace {
template <class F>
std::string Shortest(F v) {
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same value of
    // that type, so the float 0.1f gives "0.1". It adds no terminating null, so the end comes from
    // r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof(buf), v);
    return std::string(buf, r.ptr);
}
}  // namespace

// Stays a float here; widened to double, 0.1f would need many more digits.
std::string TfStringify(float v) { return Shortest(v); }
std::string TfStringify(double v) { return Shortest(v); }

PXR_NAMESPACE_CLOSE_SCOPE
