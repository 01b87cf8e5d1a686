// Shader attributes: counting, the text form in both directions, and merging.
#include "ymsShaderAttrs.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Turns the eight attribute maps into colon-separated text and back, and merges two sets of
// attributes. Writing goes from ToStream() through one p_ToStream() per value type into
// writeList(); reading goes from FromASCII(), which cuts the text at colons and picks a map by the
// kind letter, into the p_FromASCII() overloads. The letters used on both sides must agree, since
// the text carries no other type information. Vectors are written as flat runs of numbers, so the
// reader regroups them by component count.
template <typename T>
void writeList(std::ostream& out, const char* prefix, const std::map<std::string, std::vector<T>>& attrs,
               void (*item)(std::ostream&, const T&)) {
    for (const auto& kv : attrs) {
        // An empty list would give "name=" with no value, which split() rejects on reading.
        if (kv.second.empty()) continue;
        out << prefix << kv.first << "=";
        for (std::size_t i = 0; i < kv.second.size(); ++i) {
            if (i) out << ",";
            item(out, kv.second[i]);
        }
    }
}

// The name and the value text of an entry "rman<kind><name>=<values>"; false when the entry
// lacks "=", a name or a value.
bool split(const std::string& entry, std::string& name, std::string& values) {
    // The first "=" cuts, after five characters of prefix and kind. In "rmanFKd=0.5" it stands at
    // 7, giving the name "Kd" and the values "0.5"; at 5 the name would be empty.
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos || eq + 1 >= entry.size() || eq <= 5) return false;
    name = entry.substr(5, eq - 5);
    values = entry.substr(eq + 1);
    return true;
}

// Items of a numeric value text: runs of commas cut once, so empty items only stand at the ends.
std::vector<std::string> numericItems(const std::string& text) {
    // "1,,2" gives two items, while ",1," gives three, the outer two empty; the number parsers
    // read an empty item as 0.
    std::vector<std::string> items;
    std::size_t i = 0;
    if (!text.empty() && text[0] == ',') items.emplace_back();
    while (i < text.size()) {
        while (i < text.size() && text[i] == ',') ++i;
        if (i >= text.size()) break;
        const std::size_t end = text.find(',', i);
        items.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end == std::string::npos ? text.size() : end;
    }
    if (!text.empty() && text.back() == ',') items.emplace_back();
    return items;
}

// Text after the leading number is ignored, and an item with no number at its start becomes 0.
float toFloat(const std::string& s) { return static_cast<float>(std::strtod(s.c_str(), nullptr)); }

// Groups a flat item list into N-component values. Components the last group lacks keep those of
// `start`: five items with N = 3 give two values, the second ending in start's z.
template <typename V, int N>
std::vector<V> elements(const std::vector<std::string>& items, V start) {
    std::vector<V> out;
    for (std::size_t i = 0; i < items.size(); i += N) {
        V v = start;
        // Filling through a pointer to x relies on the components lying one after another as
        // floats.
        float* c = &v.x;
        for (int k = 0; k < N && i + static_cast<std::size_t>(k) < items.size(); ++k) c[k] = toFloat(items[i + static_cast<std::size_t>(k)]);
        out.push_back(v);
    }
    return out;
}

// A name that is present with an empty list counts as present too, so it is not filled from
// `from`.
template <typename Map>
void mergeInto(Map& into, const Map& from) {
    for (const auto& kv : from) into.emplace(kv.first, kv.second);  // present names keep their lists
}

}  // namespace

// A name used in two maps counts twice, as each kind has its own names.
int ymsShaderAttrs::NumAttrs() const {
    return static_cast<int>(floatAttrs.size() + intAttrs.size() + colorAttrs.size() + normalAttrs.size() +
                            vectorAttrs.size() + pointAttrs.size() + hpointAttrs.size() + stringAttrs.size());
}

void ymsShaderAttrs::p_ToStream(std::ostream& out, const std::map<std::string, std::vector<float>>& attrs) const {
    // The type is given explicitly because T cannot be deduced from a lambda that still has to
    // convert to a function pointer; for the same reason the lambda may capture nothing.
    writeList<float>(out, ":rmanF", attrs, [](std::ostream& o, const float& v) { o << static_cast<double>(v); });
}
void ymsShaderAttrs::p_ToStream(std::ostream& out, const std::map<std::string, std::vector<int>>& attrs) const {
    writeList<int>(out, ":rmanI", attrs, [](std::ostream& o, const int& v) { o << v; });
}
// Four maps share this value type, so `kind` is all that tells them apart in the text.
void ymsShaderAttrs::p_ToStream(std::ostream& out, const std::map<std::string, std::vector<Yvec3<float>>>& attrs,
                                char kind) const {
    const std::string prefix = std::string(":rman") + kind;
    writeList<Yvec3<float>>(out, prefix.c_str(), attrs, [](std::ostream& o, const Yvec3<float>& v) {
        o << static_cast<double>(v.x) << "," << static_cast<double>(v.y) << "," << static_cast<double>(v.z);
    });
}
void ymsShaderAttrs::p_ToStream(std::ostream& out, const std::map<std::string, std::vector<Yhvec3<float>>>& attrs) const {
    // Capital "P" marks four-component points, against the small "p" of three-component ones.
    writeList<Yhvec3<float>>(out, ":rmanP", attrs, [](std::ostream& o, const Yhvec3<float>& v) {
        o << static_cast<double>(v.x) << "," << static_cast<double>(v.y) << "," << static_cast<double>(v.z) << ","
          << static_cast<double>(v.w);
    });
}
void ymsShaderAttrs::p_ToStream(std::ostream& out, const std::map<std::string, std::vector<std::string>>& attrs) const {
    writeList<std::string>(out, ":rmanS", attrs, [](std::ostream& o, const std::string& v) { o << v; });
}

// Each entry starts with its own colon, so the text can be appended to other entries directly.
void ymsShaderAttrs::ToStream(std::ostream& out) const {
    p_ToStream(out, floatAttrs);
    p_ToStream(out, intAttrs);
    p_ToStream(out, colorAttrs, 'C');
    p_ToStream(out, normalAttrs, 'N');
    p_ToStream(out, vectorAttrs, 'V');
    p_ToStream(out, pointAttrs, 'p');
    p_ToStream(out, hpointAttrs);
    p_ToStream(out, stringAttrs);
}

// A malformed entry leaves the map as it was; a repeated name replaces the earlier list, so the
// last entry wins.
void ymsShaderAttrs::p_FromASCII(const std::string& entry, std::map<std::string, std::vector<float>>& attrs) {
    std::string name, values;
    if (!split(entry, name, values)) return;
    std::vector<float>& list = attrs[name];
    list.clear();
    for (const std::string& item : numericItems(values)) list.push_back(toFloat(item));
}

void ymsShaderAttrs::p_FromASCII(const std::string& entry, std::map<std::string, std::vector<int>>& attrs) {
    std::string name, values;
    if (!split(entry, name, values)) return;
    std::vector<int>& list = attrs[name];
    list.clear();
    for (const std::string& item : numericItems(values)) {
        // Parsing stops at the first non-digit, so "2.7" is read as 2.
        const long long v = std::strtoll(item.c_str(), nullptr, 10);
        // Keeps the low 32 bits instead of clamping: 4294967295 becomes -1 and 4294967297 becomes
        // 1.
        list.push_back(static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v))));
    }
}

void ymsShaderAttrs::p_FromASCII(const std::string& entry, std::map<std::string, std::vector<Yvec3<float>>>& attrs) {
    std::string name, values;
    if (!split(entry, name, values)) return;
    // "1,2,3,4" gives (1,2,3) and (4,0,0).
    attrs[name] = elements<Yvec3<float>, 3>(numericItems(values), Yvec3<float>(0.0f, 0.0f, 0.0f));
}

void ymsShaderAttrs::p_FromASCII(const std::string& entry, std::map<std::string, std::vector<Yhvec3<float>>>& attrs) {
    std::string name, values;
    if (!split(entry, name, values)) return;
    // The start value has w = 1, so a short last point such as the 5 in "1,2,3,4,5" becomes
    // (5,0,0,1).
    attrs[name] = elements<Yhvec3<float>, 4>(numericItems(values), Yhvec3<float>(0.0f, 0.0f, 0.0f, 1.0f));
}

void ymsShaderAttrs::p_FromASCII(const std::string& entry, std::map<std::string, std::vector<std::string>>& attrs) {
    std::string name, values;
    if (!split(entry, name, values)) return;
    std::vector<std::string>& list = attrs[name];
    list.clear();
    std::size_t start = 0;
    // Unlike in the numeric lists, empty items are kept in place: "a,,b" gives three strings, the
    // middle one empty.
    for (;;) {  // every single comma cuts
        const std::size_t comma = values.find(',', start);
        list.push_back(values.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// The cursor must stand on the first character of an entry, since a leading colon makes an empty
// entry and ends the reading. Both pointers are null when the last entry was consumed without a
// colon after it.
void ymsShaderAttrs::FromASCII(const char*& cursor, const char*& next) {
    if (cursor == nullptr) return;
    // This leading entry is skipped by jumping to `next`, so the caller must have set `next` to
    // the colon that ends it, or to null.
    if (::strncasecmp(cursor, "shaderSample=", 13) == 0) {
        cursor = next;
        if (cursor == nullptr) return;
        while (*cursor == ':') ++cursor;
    }
    for (;;) {
        const char* colon = std::strchr(cursor, ':');
        next = colon;
        const std::string entry = colon ? std::string(cursor, colon) : std::string(cursor);
        // The length test comes first and also guarantees that entry[4] exists for the switch
        // below.
        if (entry.size() <= 5 || ::strncasecmp(entry.c_str(), "rman", 4) != 0) {
            // For unread text at the very end there is no colon to point at; `next` is set to the
            // entry so that null keeps meaning nothing is left.
            if (next == nullptr && !entry.empty()) next = cursor;
            return;
        }
        // The kind letter is case-sensitive, although the "rman" before it is not.
        switch (entry[4]) {
            case 'F': p_FromASCII(entry, floatAttrs); break;
            case 'I': p_FromASCII(entry, intAttrs); break;
            case 'C': p_FromASCII(entry, colorAttrs); break;
            case 'N': p_FromASCII(entry, normalAttrs); break;
            case 'V': p_FromASCII(entry, vectorAttrs); break;
            case 'p': p_FromASCII(entry, pointAttrs); break;
            case 'P': p_FromASCII(entry, hpointAttrs); break;
            case 'S': p_FromASCII(entry, stringAttrs); break;
            // An unknown kind is reported and skipped, and reading goes on with the next entry.
            default: std::cerr << " * Unhandled rman Attribute type " << entry << "\n";
        }
        cursor = next;
        if (next == nullptr) return;
        while (*cursor == ':') ++cursor;
    }
}

void ymsShaderAttrs::FromStream(std::istream& in) {
    std::string line;
    std::getline(in, line, in.widen('\n'));
    // Both pointers look into the local line, so whatever FromASCII() leaves unread is dropped on
    // return.
    const char* cursor = line.c_str();
    const char* next = cursor;
    FromASCII(cursor, next);
}

// Names are compared within one kind only: a float and an int attribute of the same name both
// survive.
void ymsShaderAttrs::merge(const ymsShaderAttrs& other) {
    mergeInto(floatAttrs, other.floatAttrs);
    mergeInto(intAttrs, other.intAttrs);
    mergeInto(colorAttrs, other.colorAttrs);
    mergeInto(normalAttrs, other.normalAttrs);
    mergeInto(vectorAttrs, other.vectorAttrs);
    mergeInto(pointAttrs, other.pointAttrs);
    mergeInto(hpointAttrs, other.hpointAttrs);
    mergeInto(stringAttrs, other.stringAttrs);
}
