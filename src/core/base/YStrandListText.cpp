#include "YStrandListText.h"

#include <climits>

namespace YStrandListText {

bool parseIndex(const char* text, std::size_t length, int& index) {
    std::size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == length) return false;
    // Accumulated as a negative number so that INT_MIN reads without overflow.
    long long value = 0;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 - (c - '0');
        if (value < static_cast<long long>(INT_MIN)) return false;
    }
    if (!negative) {
        if (-value > static_cast<long long>(INT_MAX)) return false;
        value = -value;
    }
    index = static_cast<int>(value);
    return true;
}

std::vector<int> indicesOfWords(const std::vector<std::string>& words) {
    std::vector<int> out;
    out.reserve(words.size());
    for (const std::string& w : words) {
        int index = 0;
        if (parseIndex(w.data(), w.size(), index)) out.push_back(index);
    }
    return out;
}

std::vector<int> indicesOfText(const char* text, std::size_t length) {
    std::vector<int> out;
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t i = 0;
    while (i < length) {
        while (i < length && isSpace(text[i])) ++i;
        const std::size_t begin = i;
        while (i < length && !isSpace(text[i])) ++i;
        int index = 0;
        if (i > begin && parseIndex(text + begin, i - begin, index)) out.push_back(index);
    }
    return out;
}

}  // namespace YStrandListText
