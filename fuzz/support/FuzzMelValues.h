#pragma once
// Command-line values as a groomer types them in MEL, for the targets that run a command's flags:
// values at the ends of their types (negative, zero and huge integers, INT_MIN and INT_MAX, tiny and
// huge doubles, infinities and NaN), strings from the target's own list and short made-up ones; and
// the flag list of a command line, from the flags of the command's own syntax.

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzBytes.h"

namespace fuzzmel {

// Count: a number of passes a command makes as many times as asked (k-means refinement has no test
// of convergence), so that a huge one only asks for that much work, slowly; counts stay within a
// thousand either way, negative and zero included. Few: a number each unit of which multiplies work
// that already grows with the square of the scene (sub-samples of every strand, each one reached
// from every tip): few stay within four either way, zero included.
enum class Arg { Long, Double, String, Boolean, Count, Few };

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

/// The characters of a short made-up string, unless a target gives its own: letters, digits and the
/// punctuation of lists, paths, patterns and numbers, with MEL's quote and escape written out by
/// melQuoted().
inline constexpr const char* kMadeUpChars = "abcxyzAZ019 -.,:;_*?|/[]\"\\";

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

/// One of `strings`, or a short made-up string of the characters `chars`.
inline std::string stringValue(fuzzbytes::Bytes& in, const Strings& strings, const char* chars = kMadeUpChars) {
    const unsigned k = in.byte();
    if (k % 2 == 0 && !strings.empty()) return melQuoted(strings[(k / 2) % strings.size()]);
    const unsigned length = in.byte() % 9;
    const std::size_t choices = std::char_traits<char>::length(chars);
    std::string s;
    for (unsigned i = 0; i < length; ++i) s += chars[in.byte() % choices];
    return melQuoted(s);
}

inline std::string doubleValue(fuzzbytes::Bytes& in, const Strings& strings, const char* chars = kMadeUpChars) {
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
            return stringValue(in, strings, chars);
    }
}

inline std::string longValue(fuzzbytes::Bytes& in, const Strings& strings, const char* chars = kMadeUpChars) {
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
            return doubleValue(in, strings, chars);
        default:
            return stringValue(in, strings, chars);
    }
}

inline std::string countValue(fuzzbytes::Bytes& in, const Strings& strings, const char* chars = kMadeUpChars) {
    switch (in.byte() % 3) {
        case 0:
            return intText(std::int8_t(in.byte()));
        case 1:
            return intText(std::int8_t(in.byte()) * 8);
        default:
            return stringValue(in, strings, chars);
    }
}

inline std::string fewValue(fuzzbytes::Bytes& in, const Strings& strings, const char* chars = kMadeUpChars) {
    if (in.byte() % 3 == 2) return stringValue(in, strings, chars);
    return intText(std::int8_t(in.byte()) % 5);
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
inline std::string value(Arg a, fuzzbytes::Bytes& in, const Strings& strings, const char* chars = kMadeUpChars) {
    switch (a) {
        case Arg::Long:
            return longValue(in, strings, chars);
        case Arg::Double:
            return doubleValue(in, strings, chars);
        case Arg::String:
            return stringValue(in, strings, chars);
        case Arg::Boolean:
            return booleanValue(in);
        case Arg::Count:
            return countValue(in, strings, chars);
        case Arg::Few:
            return fewValue(in, strings, chars);
    }
    return {};
}

/// The nodes a command runs on, `choices[t]` for the input's byte t, and whether they are selected
/// first rather than named at the line's end.
struct Targets {
    std::string names;
    bool select = false;
};

inline Targets targets(fuzzbytes::Bytes& in, const Strings& choices) {
    const unsigned t = in.byte();
    return {choices[t % choices.size()], (t / choices.size()) % 2 == 1};
}

/// Appends a flag and its values to the command line `line`. A flag without a name is a run of bare
/// values (a tool command's stroke), which no flag follows them to be mistaken for: a negative number
/// goes in as its own word, and the first value after the command's name never opens with a
/// parenthesis (MEL would read the line as a call).
inline void addFlag(std::string& line, const char* name, const std::vector<std::string>& values) {
    if (*name != '\0') {
        line += ' ';
        line += name;
    }
    for (std::string v : values) {
        if (*name == '\0' && v.size() > 2 && v.front() == '(' && v.back() == ')' && v.find(' ') == std::string::npos)
            v = v.substr(1, v.size() - 2);
        if (*name == '\0' && v.front() == '(' && line.find(' ') == std::string::npos) v = "0";
        line += ' ' + v;
    }
}

/// Appends to `line` (the command's name and what follows it so far) the input's flag records for
/// command `c`, few enough that each line stays quick to run: a byte picking the flag, by its short or
/// its long name, with a value record for each value it takes; or, from 0xf0 up (and any byte for a
/// command without flags), one of `strangers`, flags the command lacks, now and then with a value, or a
/// real flag with its last value left out or with one value too many. Values are drawn from `strings`
/// and made-up strings of `chars`.
inline void appendFlags(std::string& line, const Command& c, fuzzbytes::Bytes& in, const Strings& strings,
                        const Strings& strangers, const char* chars = kMadeUpChars) {
    for (int count = 0; count < 8 && in.more(); ++count) {
        const unsigned f = in.byte();
        if (f < 0xf0 && !c.flags.empty()) {
            const Flag& flag = c.flags[f % c.flags.size()];
            std::vector<std::string> values;
            for (const Arg a : flag.args) values.push_back(value(a, in, strings, chars));
            addFlag(line, (f / c.flags.size()) % 2 ? flag.longName : flag.shortName, values);
            continue;
        }
        const unsigned k = f < 0xf0 ? f % 8 : f - 0xf0;
        if (k < 8 || c.flags.empty()) {
            line += ' ';
            line += strangers[k % strangers.size()];
            if (k % 2) line += ' ' + longValue(in, strings, chars);
            continue;
        }
        const Flag& flag = c.flags[in.byte() % c.flags.size()];
        const std::size_t given = k < 12 ? (flag.args.empty() ? 0 : flag.args.size() - 1) : flag.args.size() + 1;
        std::vector<std::string> values;
        for (std::size_t i = 0; i < given; ++i)
            values.push_back(value(i < flag.args.size() ? flag.args[i] : Arg::Double, in, strings, chars));
        addFlag(line, flag.shortName, values);
    }
}

}  // namespace fuzzmel
