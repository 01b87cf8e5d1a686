#include "YRampText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace YRampText {

YsplineAttr::Keys parse(const char* text, std::size_t length) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    while (begin <= length) {
        std::size_t end = begin;
        while (end < length && text[end] != ',') ++end;
        if (end > begin) pieces.emplace_back(text + begin, end - begin);
        begin = end + 1;
    }
    YsplineAttr::Keys keys;
    for (std::size_t i = 0; i + 2 < pieces.size(); i += 3) {
        const float value = static_cast<float>(std::strtod(pieces[i].c_str(), nullptr));
        const float position = static_cast<float>(std::strtod(pieces[i + 1].c_str(), nullptr));
        const int code = static_cast<int>(std::strtol(pieces[i + 2].c_str(), nullptr, 10));
        // "nan" or "inf" would leave the keys without an order: such a triple is no key.
        if (!std::isfinite(value) || !std::isfinite(position)) continue;
        keys[position] = {value, static_cast<YsplineAttr::interpType>(code)};
    }
    return keys;
}

void parse(const char* text, std::size_t length, YsplineAttr& spline, const char* emptyDefault) {
    if (length == 0 && emptyDefault) {
        spline.set(parse(emptyDefault, std::strlen(emptyDefault)));
        return;
    }
    spline.set(parse(text, length));
}

}  // namespace YRampText
