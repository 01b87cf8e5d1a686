#pragma once
// Command-line values as a groomer types them in MEL, for the targets that run a command's flags:
// values at the ends of their types (negative, zero and huge integers, INT_MIN and INT_MAX, tiny and
// huge doubles, infinities and NaN), strings from the target's own list and short made-up ones.

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzBytes.h"

namespace fuzzmel {

enum class Arg { Long, Double, String, Boolean };

/// A flag as a command's syntax declares it: its names and the types of the values it takes.
struct Flag {
    const char* shortName;
    const char* longName;
    std::vector<Arg> args;
};

/// A command and the flags of its syntax.
struct Command {
    const char* name;
    std::vector<Flag> flags;
};

/// The strings a value may be: the scene's node and attribute names, the command's own choices.
using Strings = std::vector<const char*>;

/// `s` as a MEL string literal.
inline std::string melQuoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

/// A double as MEL text: a literal where it has one, else an expression giving it.
inline std::string doubleText(double v) {
    if (std::isnan(v)) return "(1e309 - 1e309)";
    if (std::isinf(v)) return v > 0 ? "1e309" : "(-1e309)";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    // A negative value in parentheses, so it cannot read as a flag.
    return v < 0 || (v == 0 && std::signbit(v)) ? "(" + std::string(text) + ")" : std::string(text);
}

inline std::string intText(long long v) {
    return v < 0 ? "(" + std::to_string(v) + ")" : std::to_string(v);
}

/// One of `strings`, or a short made-up string of letters, digits and the punctuation of lists,
/// paths, patterns and numbers.
inline std::string stringValue(fuzzbytes::Bytes& in, const Strings& strings) {
    static const char kChars[] = "abcxyzAZ019 -.,:;_*?|/[]\"\\";
    const unsigned k = in.byte();
    if (k % 2 == 0 && !strings.empty()) return melQuoted(strings[(k / 2) % strings.size()]);
    const unsigned length = in.byte() % 9;
    std::string s;
    for (unsigned i = 0; i < length; ++i) s += kChars[in.byte() % (sizeof kChars - 1)];
    return melQuoted(s);
}

inline std::string doubleValue(fuzzbytes::Bytes& in, const Strings& strings) {
    switch (in.byte() % 12) {
        case 0:
            return intText(std::int8_t(in.byte()));
        case 1:
            return doubleText(std::int8_t(in.byte()) / 16.0);
        case 2:
            return doubleText(in.raw<double>());
        case 3:
            return doubleText(in.byte() % 2 ? -0.0 : 0.0);
        case 4:
            return doubleText(1e-300);
        case 5:
            return doubleText(4.9e-324);
        case 6:
            return doubleText(1e300);
        case 7:
            return doubleText(-1.7976931348623157e308);
        case 8:
            return doubleText(INFINITY);
        case 9:
            return doubleText(-INFINITY);
        case 10:
            return doubleText(NAN);
        default:
            return stringValue(in, strings);
    }
}

inline std::string longValue(fuzzbytes::Bytes& in, const Strings& strings) {
    switch (in.byte() % 8) {
        case 0:
            return intText(std::int8_t(in.byte()));
        case 1:
            return intText(in.raw<std::int32_t>());
        case 2:
            return intText(INT_MIN);
        case 3:
            return intText(INT_MAX);
        case 4:
            return intText(std::int8_t(in.byte()) * 1000000000000LL);
        case 5:
            return intText(std::int8_t(in.byte()) * 1000LL);
        case 6:
            return doubleValue(in, strings);
        default:
            return stringValue(in, strings);
    }
}

inline std::string booleanValue(fuzzbytes::Bytes& in) {
    switch (in.byte() % 5) {
        case 0:
            return "true";
        case 1:
            return "false";
        case 2:
            return "1";
        case 3:
            return "0";
        default:
            return intText(std::int8_t(in.byte()));
    }
}

/// A value of type `a` read from the input.
inline std::string value(Arg a, fuzzbytes::Bytes& in, const Strings& strings) {
    switch (a) {
        case Arg::Long:
            return longValue(in, strings);
        case Arg::Double:
            return doubleValue(in, strings);
        case Arg::String:
            return stringValue(in, strings);
        case Arg::Boolean:
            return booleanValue(in);
    }
    return {};
}

}  // namespace fuzzmel
