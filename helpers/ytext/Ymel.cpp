#include "ytext/Ymel.h"

std::string yMavoMelStringBody(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string yMavoMelQuoted(const std::string& text) { return "\"" + yMavoMelStringBody(text) + "\""; }
