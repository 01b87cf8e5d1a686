// Strand lists come from scripts and users: the input is read as one text of white-space-separated
// words and, split at NUL bytes, as the words of an argument list. Every index read must be the value of
// a word that is a whole decimal integer, and both readings must agree.
#include "YStrandListText.h"
#include "FuzzSeeds.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// An independent reading of one word: digits with an optional sign, its value through strtoll.
bool reference(const std::string& w, int& out) {
    if (w.empty()) return false;
    std::size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
    if (i == w.size()) return false;
    for (std::size_t k = i; k < w.size(); ++k)
        if (w[k] < '0' || w[k] > '9') return false;
    errno = 0;
    const long long v = std::strtoll(w.c_str(), nullptr, 10);
    if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = int(v);
    return true;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const std::vector<int> fromText = YStrandListText::indicesOfText(text, size);

    std::vector<std::string> words(1);
    for (size_t k = 0; k < size; ++k) {
        if (data[k] == 0)
            words.emplace_back();
        else
            words.back() += text[k];
    }
    const std::vector<int> fromWords = YStrandListText::indicesOfWords(words);
    std::vector<int> expectedWords;
    for (const std::string& w : words) {
        int v = 0;
        if (reference(w, v)) expectedWords.push_back(v);
    }
    if (fromWords != expectedWords) std::abort();

    // The text reading splits at white space only; a NUL is part of a word (which then is no integer).
    std::vector<int> expectedText;
    std::string word;
    for (size_t k = 0; k <= size; ++k) {
        if (k == size || isSpace(text[k])) {
            int v = 0;
            if (reference(word, v)) expectedText.push_back(v);
            word.clear();
        } else {
            word += text[k];
        }
    }
    if (fromText != expectedText) std::abort();
    return !fromText.empty() || !fromWords.empty();
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
