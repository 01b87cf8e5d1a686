#pragma once
// Outside edits to a saved Maya ASCII scene, for the targets that build a scene once and open an
// edited copy of it per input: the lines an edit may land on are the scene's own nodes' attribute
// and creation lines and its connections (not the default nodes' values), and each record of the
// input edits one of them.
//
// A record: two bytes naming the line, an edit byte, a byte picking the number or index on the
// line, and the edit's value: a number of the line replaced by a double or a 32-bit integer, an
// index in brackets replaced by a 32-bit value, the line dropped, doubled or cut short.

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FuzzBytes.h"

namespace fuzzscenelines {

struct SceneLines {
    std::vector<std::string> lines;
    // The lines an edit may land on: those that set values, add attributes or connect plugs.
    std::vector<std::size_t> editable;
};

/// The scene's lines with those an edit may name; with MAVO_FUZZ_LINES set they are listed,
/// numbered as the records name them, for writing seeds. False when no line may be edited.
inline bool findEditable(SceneLines& s) {
    bool ownNode = false;
    for (std::size_t k = 0; k < s.lines.size(); ++k) {
        const std::string& l = s.lines[k];
        if (l.rfind("createNode ", 0) == 0)
            ownNode = true;
        else if (l.rfind("\t", 0) != 0)
            ownNode = false;
        if (l.rfind("connectAttr ", 0) == 0 ||
            (ownNode && (l.find("setAttr") != std::string::npos || l.find("addAttr") != std::string::npos ||
                         l.rfind("createNode ", 0) == 0)))
            s.editable.push_back(k);
    }
    if (std::getenv("MAVO_FUZZ_LINES"))
        for (std::size_t k = 0; k < s.editable.size(); ++k)
            std::fprintf(stderr, "%zu: %s\n", k, s.lines[s.editable[k]].c_str());
    return !s.editable.empty();
}

/// The spans of the line's numbers (outside quotes) and of its bracketed indices.
inline void findTokens(const std::string& l, std::vector<std::pair<std::size_t, std::size_t>>& numbers,
                       std::vector<std::pair<std::size_t, std::size_t>>& indices) {
    bool quoted = false;
    for (std::size_t k = 0; k < l.size();) {
        const char c = l[k];
        if (c == '"') {
            quoted = !quoted;
            ++k;
        } else if (c == '[') {
            std::size_t e = k + 1;
            while (e < l.size() && (std::isdigit(static_cast<unsigned char>(l[e])) || l[e] == ':')) ++e;
            if (e > k + 1 && e < l.size() && l[e] == ']') indices.emplace_back(k + 1, e - k - 1);
            k = e;
        } else if (!quoted && (std::isdigit(static_cast<unsigned char>(c)) || c == '-') &&
                   (k == 0 || l[k - 1] == ' ' || l[k - 1] == '\t')) {
            std::size_t e = k + 1;
            while (e < l.size() && (std::isalnum(static_cast<unsigned char>(l[e])) || l[e] == '.' ||
                                    l[e] == '-' || l[e] == '+'))
                ++e;
            numbers.emplace_back(k, e - k);
            k = e;
        } else {
            ++k;
        }
    }
}

/// The scene's lines with the input's records applied.
inline std::vector<std::string> edited(const SceneLines& s, const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines = s.lines;
    std::vector<bool> dropped(lines.size(), false);
    std::vector<std::pair<std::size_t, std::string>> extra;
    fuzzbytes::Bytes in(data, size);
    while (in.more()) {
        const std::size_t at = s.editable[in.raw<std::uint16_t>() % s.editable.size()];
        std::string& l = lines[at];
        const unsigned kind = in.byte();
        const unsigned which = in.byte();
        std::vector<std::pair<std::size_t, std::size_t>> numbers, indices;
        findTokens(l, numbers, indices);
        char text[64];
        switch (kind % 6) {
            case 0: {  // a number as a double
                const double v = in.raw<double>();
                if (numbers.empty()) break;
                std::snprintf(text, sizeof text, "%.17g", std::isfinite(v) ? v : 1e308);
                const auto& n = numbers[which % numbers.size()];
                l.replace(n.first, n.second, text);
                break;
            }
            case 1: {  // a number as an integer
                const std::int32_t v = in.raw<std::int32_t>();
                if (numbers.empty()) break;
                const auto& n = numbers[which % numbers.size()];
                l.replace(n.first, n.second, std::to_string(v));
                break;
            }
            case 2: {  // an index in brackets
                const std::uint32_t v = in.raw<std::uint32_t>();
                if (indices.empty()) break;
                const auto& n = indices[which % indices.size()];
                l.replace(n.first, n.second, std::to_string(v));
                break;
            }
            case 3:
                dropped[at] = true;
                break;
            case 4:
                extra.emplace_back(at, l);
                break;
            default: {  // cut short after a number, as a truncated value list
                if (numbers.empty()) break;
                const auto& n = numbers[which % numbers.size()];
                l = l.substr(0, n.first + n.second) + ";";
                break;
            }
        }
    }
    std::vector<std::string> out;
    out.reserve(lines.size() + extra.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!dropped[k]) out.push_back(lines[k]);
        for (const auto& e : extra)
            if (e.first == k) out.push_back(e.second);
    }
    return out;
}

}  // namespace fuzzscenelines
