/*
 * Writes a RenderMan token storage as RIB parameter text, checking the count each parameter holds
 * against its declaration before any value is read. The declaration's class is looked up in the
 * primitive's counts and its type in a small table, and with the array size they give the number
 * of values needed. The text gathers in a local stream and reaches the caller's string only after
 * the last parameter passes.
 */
#include "RibParameterList.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "ymsRmanTokenStorage.h"

namespace ribhost {
namespace {

// Selects the pointer type through which a parameter's stored values are read, so a wrong entry in
// the type table would misread memory.
enum class Scalar { Float, Int, String };

struct Parsed {
    std::uint64_t perElement = 0;  // class count
    std::uint64_t arraySize = 1;
    std::uint64_t components = 1;
    Scalar scalar = Scalar::Float;
};

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool classCount(const std::string& word, const PrimitiveCounts& c, std::uint64_t& count) {
    if (word == "constant")
        count = 1;
    else if (word == "uniform")
        count = c.uniform;
    else if (word == "varying")
        count = c.varying;
    else if (word == "vertex")
        count = c.vertex;
    else if (word == "facevarying")
        count = c.faceVarying;
    else
        return false;
    return true;
}

// On an unknown word `p` keeps its scalar and component defaults, and the declaration is refused.
bool typeOf(const std::string& word, Parsed& p) {
    const struct {
        const char* name;
        Scalar scalar;
        std::uint64_t components;
    } types[] = {{"float", Scalar::Float, 1},   {"int", Scalar::Int, 1},      {"integer", Scalar::Int, 1},
                 {"string", Scalar::String, 1}, {"color", Scalar::Float, 3},  {"point", Scalar::Float, 3},
                 {"vector", Scalar::Float, 3},  {"normal", Scalar::Float, 3}, {"hpoint", Scalar::Float, 4},
                 {"matrix", Scalar::Float, 16}};
    for (const auto& t : types) {
        if (word != t.name) continue;
        p.scalar = t.scalar;
        p.components = t.components;
        return true;
    }
    return false;
}

// "[class] type[[n]] name"; false for anything else.
bool parseDeclaration(const std::string& declaration, const PrimitiveCounts& counts, Parsed& p) {
    const std::vector<std::string> w = words(declaration);
    if (w.size() != 2 && w.size() != 3) return false;
    // Both branches yield a temporary string, which the const reference keeps alive to the end of
    // the function.
    const std::string& cls = w.size() == 3 ? w[0] : std::string("uniform");
    if (!classCount(cls, counts, p.perElement)) return false;
    std::string type = w[w.size() - 2];
    const std::size_t bracket = type.find('[');
    if (bracket != std::string::npos) {
        const std::string size = type.substr(bracket + 1);
        // `size` still carries the closing bracket: "3]" passes, while "]", "3]x" and "3][2]" do
        // not. Ten characters leave nine digits at most, so the array size stays below 2^32.
        if (size.size() < 2 || size.back() != ']' ||
            size.find_first_not_of("0123456789") != size.size() - 1 || size.size() > 10)
            return false;
        p.arraySize = std::strtoull(size.c_str(), nullptr, 10);
        if (p.arraySize == 0) return false;
        type.erase(bracket);
    }
    return typeOf(type, p);
}

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

}  // namespace

bool writeParameterList(const ymsRmanTokenStorage& s, const PrimitiveCounts& counts, std::string& rib,
                        std::string& error) {
    std::ostringstream out;
    out.precision(9);
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
        const std::string declaration = s.tokens[i] != nullptr ? s.tokens[i] : "";
        Parsed p;
        if (!parseDeclaration(declaration, counts, p)) {
            error = "parameter \"" + declaration + "\" is not an inline declaration";
            return false;
        }
        // Each factor is below 2^32, so the product of class count and array size fits; the
        // component count is at most 16.
        const std::uint64_t needed = p.perElement * p.arraySize * p.components;
        // `valueCounts` may be shorter than `tokens`; a parameter past its end counts as unknown
        // and is refused.
        const std::size_t held =
            i < s.valueCounts.size() ? s.valueCounts[i] : ymsRmanTokenStorage::kUnknownCount;
        if (held == ymsRmanTokenStorage::kUnknownCount) {
            error = "parameter \"" + declaration + "\" does not say how many values it holds";
            return false;
        }
        // With 10 vertices, "vertex color[2] Cs" needs 10 * 2 * 3 = 60 values, and 59 or 61 are
        // refused. The loop below relies on this test, as it reads `needed` values with no other
        // bound. When nothing is needed a null pointer is accepted and the brackets stay empty.
        if (held != needed || (needed > 0 && s.values[i] == nullptr)) {
            error = "parameter \"" + declaration + "\" holds " + std::to_string(held) +
                    " values, its declaration needs " + std::to_string(needed);
            return false;
        }
        out << (i ? " " : "") << quoted(declaration.c_str()) << " [";
        for (std::uint64_t k = 0; k < needed; ++k) {
            out << (k ? " " : "");
            if (p.scalar == Scalar::Float)
                out << static_cast<double>(static_cast<const float*>(s.values[i])[k]);
            else if (p.scalar == Scalar::Int)
                out << static_cast<const int*>(s.values[i])[k];
            else
                out << quoted(static_cast<const char* const*>(s.values[i])[k]);
        }
        out << "]";
    }
    // Appended in one step, so an earlier return leaves `rib` without a partial list.
    rib += out.str();
    return true;
}

}  // namespace ribhost
