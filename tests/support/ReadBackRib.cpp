// The RIB side of the read-back check: RIB text read request by request, with the procedural calls'
// render archives read back through the archive side (ReadBackArchive.cpp).
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mavotest/ReadBackArchive.h"

namespace mavotest {

namespace {

// One parameter of a request: a single token or a bracketed array; strings keep their text unescaped.
struct Value {
    // Where `strings` is true there is at least one item, because parse() clears the flag for an
    // empty array. The checks below take items.at(0) on the strength of that flag alone, so
    // parse() has to keep it so.
    std::vector<std::string> items;
    bool array = false;
    bool strings = false;  ///< every item was quoted
};
// `offset` is the position of the request's name in the text and goes into its faults, so that
// they can be found in a file without line counts.
struct Request {
    std::string name;
    std::vector<Value> values;
    std::size_t offset = 0;
};

// Reads `text` into requests; false with `error` where the text is not well formed or stops short.
bool parse(const std::string& text, std::vector<Request>& out, std::string& error) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Skips white space and comments, which run from '#' to the end of the line. A '#' inside a
    // quoted string is not affected, because quoted() consumes the string whole.
    const auto blanks = [&] {
        while (i < n && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '#'))
            if (text[i] == '#')
                while (i < n && text[i] != '\n') ++i;
            else
                ++i;
    };
    // Starts on the opening quote and ends just past the closing one. A backslash is dropped and
    // the character after it kept, so an escaped quote does not end the string.
    const auto quoted = [&](std::string& s) {
        const std::size_t from = i++;
        s.clear();
        for (; i < n && text[i] != '"'; ++i) {
            // A text that ends right after a backslash leaves the loop with i at n, and is then
            // reported as an unterminated string.
            if (text[i] == '\\' && ++i >= n) break;
            s += text[i];
        }
        if (i >= n) {
            error = "the string that opens at offset " + std::to_string(from) + " is not terminated";
            return false;
        }
        ++i;
        return true;
    };
    // Reads up to a blank, bracket, quote or '#'. Its callers have ruled those out for the first
    // character, so it takes at least one and the loops around it move on.
    const auto bare = [&](std::string& s) {
        const std::size_t from = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '[' &&
               text[i] != ']' && text[i] != '"' && text[i] != '#')
            ++i;
        s.assign(text, from, i - from);
    };
    // A request is a name that starts with a letter, followed by values up to the next bare word
    // that starts with a letter. In `Basis "bezier" 3 "bezier" 3 Points` the word Points opens the
    // second request. Nothing marks the end of a request, so unquoted text among the values would
    // be taken for a new one.
    for (blanks(); i < n; blanks()) {
        if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
            error = "a value with no request before it at offset " + std::to_string(i);
            return false;
        }
        Request r;
        r.offset = i;
        bare(r.name);
        for (blanks(); i < n && !std::isalpha(static_cast<unsigned char>(text[i])); blanks()) {
            Value v;
            std::string item;
            if (text[i] == ']') {
                error = "a ']' that closes no array in " + r.name + " at offset " + std::to_string(i);
                return false;
            }
            if (text[i] == '[') {
                const std::size_t from = i++;
                v.array = true;
                // Assumed true until a bare item is met, so an array that mixes strings and
                // numbers does not count as strings.
                v.strings = true;
                for (blanks(); i < n && text[i] != ']'; blanks()) {
                    if (text[i] == '[') {
                        error = "an array inside an array in " + r.name + " at offset " + std::to_string(i);
                        return false;
                    }
                    if (text[i] == '"') {
                        if (!quoted(item)) return false;
                    } else {
                        bare(item);
                        v.strings = false;
                    }
                    v.items.push_back(item);
                }
                if (i >= n) {
                    error = "the array of " + r.name + " that opens at offset " + std::to_string(from) +
                            " is not closed";
                    return false;
                }
                ++i;
                // An empty array has met no bare item and would still count as strings; clearing
                // the flag here keeps items.at(0) valid wherever the flag is set.
                if (v.items.empty()) v.strings = false;
            } else if (text[i] == '"') {
                if (!quoted(item)) return false;
                v.items.push_back(item);
                v.strings = true;
            } else {
                bare(item);
                v.items.push_back(item);
            }
            r.values.push_back(std::move(v));
        }
        out.push_back(std::move(r));
    }
    return true;
}

// A number item: false where it is no number or not finite.
bool number(const std::string& item, double& value) {
    // Needed because strtod consumes nothing of an empty string, and the end test below would then
    // hold and pass it as 0.
    if (item.empty()) return false;
    char* end = nullptr;
    value = std::strtod(item.c_str(), &end);
    // The whole item has to be consumed, so "1.5x" is no number. An overflowing one such as
    // "1e999" becomes infinity and is refused by the second test. `value` is written even where
    // the result is false.
    return end == item.c_str() + item.size() && std::isfinite(value);
}

// A parameter's declaration: its class and how many numbers (or strings) one element takes.
struct Declaration {
    std::string storage;  ///< constant, uniform, varying, vertex, facevarying
    std::size_t size = 0;
    bool text = false;
};

// Takes a declaration with the parameter's name as its last word, as in "vertex point P". With two
// words the class is left out and counts as uniform: "float x" is a uniform float. `out` is
// complete only where the result is true.
bool declare(const std::string& d, Declaration& out) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < d.size();) {
        while (i < d.size() && std::isspace(static_cast<unsigned char>(d[i]))) ++i;
        const std::size_t from = i;
        while (i < d.size() && !std::isspace(static_cast<unsigned char>(d[i]))) ++i;
        if (i > from) words.push_back(d.substr(from, i - from));
    }
    if (words.size() < 2 || words.size() > 3) return false;
    out.storage = words.size() == 3 ? words[0] : "uniform";
    if (out.storage != "constant" && out.storage != "uniform" && out.storage != "varying" &&
        out.storage != "vertex" && out.storage != "facevarying")
        return false;
    std::string type = words[words.size() - 2];
    std::size_t length = 1;
    const std::size_t open = type.find('[');
    if (open != std::string::npos) {
        if (type.back() != ']') return false;
        // The conversion stops at the closing bracket and gives 0 for a length that is not a
        // number, which is refused below. "varying float[2] st" ends up with a size of 2, and
        // "point[2]" would have 6.
        length = std::strtoul(type.substr(open + 1).c_str(), nullptr, 10);
        if (length == 0) return false;
        type.erase(open);
    }
    static const std::map<std::string, std::size_t> kSizes = {
        {"float", 1}, {"integer", 1}, {"int", 1},     {"point", 3},  {"vector", 3}, {"normal", 3},
        {"color", 3}, {"hpoint", 4},  {"matrix", 16}, {"string", 1}, {"bool", 1}};
    const auto size = kSizes.find(type);
    if (size == kSizes.end()) return false;
    out.size = size->second * length;
    out.text = type == "string";
    return true;
}

// The standard variables a renderer declares itself.
const std::map<std::string, std::string>& standardDeclarations() {
    static const std::map<std::string, std::string> kStandard = {{"P", "vertex point"},
                                                                 {"Pw", "vertex hpoint"},
                                                                 {"N", "varying normal"},
                                                                 {"Cs", "varying color"},
                                                                 {"Os", "varying color"},
                                                                 {"width", "varying float"},
                                                                 {"constantwidth", "constant float"},
                                                                 {"s", "varying float"},
                                                                 {"t", "varying float"},
                                                                 {"st", "varying float[2]"}};
    return kStandard;
}

// The element counts of each class on one primitive.
struct Counts {
    // One element per class is the default, for a primitive that does not set the class. Constant
    // has no field, as it takes one element on any primitive, and of() gives 1 for it.
    std::size_t uniform = 1, varying = 1, vertex = 1, faceVarying = 1;
    std::size_t of(const std::string& storage) const {
        if (storage == "uniform") return uniform;
        if (storage == "varying") return varying;
        if (storage == "vertex") return vertex;
        if (storage == "facevarying") return faceVarying;
        return 1;
    }
};

// Walks the requests in order and keeps what earlier ones set for later ones: the open blocks with
// their names, the declarations and the v step. The checks of the primitives depend on that state,
// so requests cannot be checked on their own or out of order.
class RibCheck {
public:
    RibCheck(const std::string& source, ReadBack& out) : m_source(source), m_out(out) {}

    void run(const std::vector<Request>& requests) {
        for (const Request& r : requests) {
            // Set before any check, because fault() puts it in front of its text.
            m_at = m_source + ": " + r.name + " at offset " + std::to_string(r.offset) + ": ";
            if (r.name == "AttributeBegin" || r.name == "TransformBegin") {
                // Removes the ending: "AttributeBegin" less 5 letters and "AttributeEnd" less 3
                // both give "Attribute", so an end can be compared with the kind of the block it
                // closes.
                m_blocks.push_back({r.name.substr(0, r.name.size() - 5), std::string()});
            } else if (r.name == "AttributeEnd" || r.name == "TransformEnd") {
                const std::string kind = r.name.substr(0, r.name.size() - 3);
                // An end that does not match leaves the open block in place, so that block can be
                // reported again as unclosed at the end of the text.
                if (m_blocks.empty() || m_blocks.back().kind != kind)
                    fault("closes no " + kind + " block");
                else
                    m_blocks.pop_back();
            } else if (r.name == "Attribute") {
                attribute(r);
            } else if (r.name == "Declare") {
                if (r.values.size() == 2 && r.values[0].strings && r.values[1].strings)
                    m_declared[r.values[0].items.at(0)] = r.values[1].items.at(0);
                else
                    fault("is not a name and a declaration");
            } else if (r.name == "Basis") {
                basis(r);
            } else if (r.name == "Procedural") {
                procedural(r);
            } else if (r.name == "Curves") {
                curves(r);
            } else if (r.name == "Points") {
                points(r);
            }
        }
        // Uses m_source and not fault(), whose prefix would name the last request of the text,
        // which need not have to do with the open block.
        for (const Block& b : m_blocks)
            m_out.faults.push_back(m_source + ": a " + b.kind +
                                   " block is not closed: the text is cut short");
    }

private:
    struct Block {
        std::string kind;
        std::string name;
    };

    void fault(const std::string& what) { m_out.faults.push_back(m_at + what); }

    // Searches from the innermost block outwards and skips those without a name, so a procedural
    // in a plain Transform block takes the name of the Attribute block around it.
    std::string blockName() const {
        for (auto b = m_blocks.rbegin(); b != m_blocks.rend(); ++b)
            if (!b->name.empty()) return b->name;
        return std::string();
    }

    void attribute(const Request& r) {
        if (r.values.empty() || !r.values[0].strings) return fault("names no attribute");
        if (r.values[0].items.at(0) != "identifier") return;
        // Token and value come in pairs after the attribute's name; a last token without a value
        // is passed over.
        for (std::size_t k = 1; k + 1 < r.values.size(); k += 2) {
            const std::string& token = r.values[k].items.empty() ? std::string() : r.values[k].items[0];
            if ((token == "name" || token == "string name") && r.values[k + 1].items.size() == 1 &&
                !m_blocks.empty()) {
                // The name belongs to the innermost open block and is dropped with it. It is added
                // to the objects here, whether or not the block goes on to hold a primitive, and a
                // name given twice is listed twice.
                m_blocks.back().name = r.values[k + 1].items[0];
                m_out.objects.push_back(m_blocks.back().name);
            }
        }
    }

    void basis(const Request& r) {
        // Basis ubasis ustep vbasis vstep: the curves take the v basis and step.
        if (r.values.size() != 4) return fault("holds " + std::to_string(r.values.size()) + " values, not 4");
        double step = 0;
        // `Basis "bezier" 3 "b-spline" 1` leaves a v step of 1. A step of at least 1 is required
        // because curves() divides by it.
        if (r.values[3].items.size() != 1 || !number(r.values[3].items[0], step) || step < 1 ||
            step != std::floor(step))
            return fault("its v step is no whole number of at least 1");
        m_vstep = std::size_t(step);
    }

    void procedural(const Request& r) {
        const std::string name = blockName();
        if (r.values.size() != 3 || !r.values[0].strings || !r.values[1].array || !r.values[2].array)
            return fault("is not a kind, an argument array and a bound");
        const Value& args = r.values[1];
        // Recorded without returning, so the bound and the arguments are still checked in the same
        // pass.
        if (!args.strings && !args.items.empty()) fault("an argument is not a string");
        const std::vector<std::string>& bound = r.values[2].items;
        double b[6];
        if (bound.size() != 6) {
            fault("its bound holds " + std::to_string(bound.size()) + " values, not 6");
        } else {
            // Fills all of `b` or returns, so the comparison below does not read an unset value.
            // The bound runs minimum, maximum for each axis in turn; equal values pass, as a flat
            // bound is not empty.
            for (int k = 0; k < 6; ++k)
                if (!number(bound[std::size_t(k)], b[k]))
                    return fault("its bound value " + std::to_string(k) + " (" + bound[std::size_t(k)] +
                                 ") is not a finite number");
            if (b[0] > b[1] || b[2] > b[3] || b[4] > b[5])
                fault("its bound is empty (a minimum above its maximum)");
        }
        const std::string& kind = r.values[0].items.at(0);
        if (kind == "DynamicLoad") {
            if (args.items.size() != 2)
                return fault("a DynamicLoad call holds " + std::to_string(args.items.size()) +
                             " arguments, not a library and its data");
            const std::string& library = args.items[0];
            const std::size_t slash = library.find_last_of('/');
            const std::string base = library.substr(slash == std::string::npos ? 0 : slash + 1);
            // Tests for a prefix, so the library's ending may differ by platform. For such a
            // library the second argument is the archive's own text and is read back in full; for
            // others it just has to hold something.
            if (base.rfind("yrMavo.", 0) == 0) {
                const ReadBack archive = readBackArchiveText(
                    args.items[1],
                    m_source + ": the archive of " + (name.empty() ? std::string("a procedural") : name));
                // The archive's findings join those of the RIB, and its samples are added up over
                // the calls. Its faults are copied unchanged, since the source text passed in
                // already says which procedural they come from.
                m_out.faults.insert(m_out.faults.end(), archive.faults.begin(), archive.faults.end());
                m_out.objects.insert(m_out.objects.end(), archive.objects.begin(), archive.objects.end());
                m_out.samples += archive.samples;
            } else if (args.items[1].empty()) {
                fault("the data of " + library + " is empty");
            }
        } else if (kind == "DelayedReadArchive") {
            if (args.items.size() != 1) return fault("a DelayedReadArchive call names no one file");
            // Tries to open the file by the name as written, so a relative path is looked up from
            // the working directory of the running process.
            if (!std::ifstream(args.items[0]).good())
                fault("the archive " + args.items[0] + " it names does not open");
        } else if (kind != "RunProgram") {
            fault("of an unknown kind " + kind);
        }
    }

    // The parameter list from value `first` on, checked against `counts`.
    void parameters(const Request& r, std::size_t first, const Counts& counts) {
        for (std::size_t k = first; k < r.values.size(); k += 2) {
            // Returns here, as the pairs of token and values can no longer be told apart after a
            // missing name. An undeclared token further down merely moves on to the next pair.
            if (!r.values[k].strings || r.values[k].items.size() != 1)
                return fault("parameter " + std::to_string((k - first) / 2) + " has no name");
            const std::string& token = r.values[k].items[0];
            if (k + 1 >= r.values.size()) return fault(token + " has no values");
            Declaration d;
            std::string text = token;
            const std::size_t space = token.find_last_of(' ');
            const std::string bare = space == std::string::npos ? token : token.substr(space + 1);
            // A token with a space carries its declaration inline. A bare one is looked up, first
            // in the text's own Declare requests and then among the standard variables, so a
            // Declare takes precedence; the name is appended because declare() expects it as the
            // last word.
            if (space == std::string::npos) {
                const auto declared = m_declared.find(token);
                const auto standard = standardDeclarations().find(token);
                text = declared != m_declared.end()               ? declared->second + " " + token
                       : standard != standardDeclarations().end() ? standard->second + " " + token
                                                                  : std::string();
            }
            if (text.empty() || !declare(text, d)) {
                fault(token + " is not declared");
                continue;
            }
            const Value& v = r.values[k + 1];
            // For two curves a "uniform color" parameter asks for 2 * 3 = 6 values, and a constant
            // one for 3.
            const std::size_t want = counts.of(d.storage) * d.size;
            if (v.items.size() != want)
                fault(bare + " holds " + std::to_string(v.items.size()) + " values where its class (" +
                      d.storage + ") asks for " + std::to_string(want));
            if (!d.text)
                for (std::size_t e = 0; e < v.items.size(); ++e) {
                    double x = 0;
                    if (!number(v.items[e], x)) {
                        fault(bare + " value " + std::to_string(e) + " (" + v.items[e] +
                              ") is not a finite number");
                        break;
                    }
                }
        }
    }

    // The point count "P" gives, where the list has one.
    std::size_t pointValues(const Request& r, std::size_t first) const {
        for (std::size_t k = first; k + 1 < r.values.size(); k += 2)
            if (!r.values[k].items.empty()) {
                const std::string& token = r.values[k].items[0];
                // Accepts both "P" and an inline form such as "vertex point P". The length test
                // comes first, because the start position of the comparison would wrap around for
                // a shorter token.
                if (token == "P" || (token.size() > 2 && token.compare(token.size() - 2, 2, " P") == 0))
                    return r.values[k + 1].items.size();
            }
        // A value of its own for "no P", since 0 is a possible answer for an empty array.
        return std::size_t(-1);
    }

    void curves(const Request& r) {
        if (r.values.size() < 3 || !r.values[0].strings || !r.values[1].array || !r.values[2].strings)
            return fault("is not a type, vertex counts and a wrap");
        const std::string& type = r.values[0].items.at(0);
        const std::string& wrap = r.values[2].items.at(0);
        const bool cubic = type == "cubic", periodic = wrap == "periodic";
        if (!cubic && type != "linear") return fault("of an unknown type " + type);
        if (!periodic && wrap != "nonperiodic") return fault("of an unknown wrap " + wrap);
        Counts counts;
        counts.uniform = r.values[1].items.size();
        // Cleared because the loop below sums them over the curves; their default of 1 would be
        // counted on top.
        counts.vertex = counts.varying = 0;
        for (std::size_t c = 0; c < r.values[1].items.size(); ++c) {
            double nv = 0;
            if (!number(r.values[1].items[c], nv) || nv < 1 || nv != std::floor(nv))
                return fault("curve " + std::to_string(c) + " counts " + r.values[1].items[c] + " vertices");
            const std::size_t v = std::size_t(nv);
            // Despite the name this is the curve's number of varying values. A linear curve has
            // one per vertex, so it starts at v.
            std::size_t segments = v;
            if (cubic) {
                // The test for 4 vertices comes before the subtraction, which would wrap around in
                // unsigned arithmetic. With a step of 3, counts of 4, 7 and 10 fit a nonperiodic
                // curve and 8 does not.
                const bool fits = periodic ? v % m_vstep == 0 : v >= 4 && (v - 4) % m_vstep == 0;
                if (!fits)
                    return fault("curve " + std::to_string(c) + " of " + std::to_string(v) +
                                 " vertices fits no cubic curve of step " + std::to_string(m_vstep));
                // A nonperiodic curve has a varying value at both ends of each segment, shared
                // between neighbours: 7 vertices at step 3 make 2 segments and 3 values. A
                // periodic one closes on itself and has as many values as segments, so 12 vertices
                // give 4.
                segments = periodic ? v / m_vstep : (v - 4) / m_vstep + 2;
            } else if (!periodic) {
                if (v < 2) return fault("curve " + std::to_string(c) + " of 1 vertex is no linear curve");
            }
            counts.vertex += v;
            counts.varying += segments;
        }
        counts.faceVarying = counts.varying;
        const std::size_t p = pointValues(r, 3);
        if (p == std::size_t(-1)) return fault("holds no P");
        // Checked before the other parameters, as their expected lengths come from the same vertex
        // counts.
        if (p != 3 * counts.vertex)
            return fault("the vertex counts sum to " + std::to_string(counts.vertex) + " but P holds " +
                         std::to_string(p) + " values");
        parameters(r, 3, counts);
    }

    void points(const Request& r) {
        const std::size_t p = pointValues(r, 0);
        if (p == std::size_t(-1)) return fault("holds no P");
        if (p % 3 != 0) return fault("P holds " + std::to_string(p) + " values, no whole number of points");
        Counts counts;
        // 12 values of P make 4 points, and a varying width then asks for 4 values. Uniform stays
        // at 1, since the whole set of points is one primitive.
        counts.vertex = counts.varying = counts.faceVarying = p / 3;
        parameters(r, 0, counts);
    }

    // m_at is the prefix of the current request's faults, rewritten by run() for each one.
    std::string m_source, m_at;
    ReadBack& m_out;
    std::vector<Block> m_blocks;
    std::map<std::string, std::string> m_declared;
    std::size_t m_vstep = 3;  // the default basis is Bezier
};

}  // namespace

// A text that does not parse gives that one fault and no objects: the requests read before the
// error are not checked.
ReadBack readBackRibText(const std::string& text, const std::string& source) {
    ReadBack out;
    std::vector<Request> requests;
    std::string error;
    if (!parse(text, requests, error)) {
        out.faults.push_back(source + ": does not parse as RIB: " + error);
        return out;
    }
    RibCheck(source, out).run(requests);
    return out;
}

}  // namespace mavotest
