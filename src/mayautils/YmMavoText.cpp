/*
 * Builds a JSON string literal in one pass over the bytes, using short escapes where JSON has them
 * and a numeric escape for other control characters.
 */
#include "YmMavoText.h"

#include <cstdio>

std::string yMavoJsonQuoted(const std::string& text) {
    std::string out = "\"";
    out.reserve(text.size() + 8);
    for (char c : text) {
        // Plain char may be signed; without the cast, UTF-8 bytes would compare below 0x20.
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", u);
                out += code;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}
