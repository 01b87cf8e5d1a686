// Edited shader-attribute text through the reader: nothing may crash or read past the text; what
// is read writes out as text that reads back to the same text, and both RenderMan forms keep
// their parallel lists in step. The first four bytes choose the primitive's counts.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "ymsRmanTokenStorage.h"
#include "ymsShaderAttrs.h"
#include "FuzzSeeds.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string text(const ymsShaderAttrs& a) {
    std::ostringstream out;
    out.precision(9);
    a.ToStream(out);
    return out.str();
}

ymsShaderAttrs read(const std::string& s) {
    ymsShaderAttrs a;
    const char* cursor = s.c_str();
    const char* next = cursor;
    a.FromASCII(cursor, next);
    // The reader leaves both pointers inside the text or null.
    const char* end = s.c_str() + s.size();
    check(cursor == nullptr || (cursor >= s.c_str() && cursor <= end));
    check(next == nullptr || (next >= s.c_str() && next <= end));
    return a;
}

void checkStorage(const ymsRmanTokenStorage& s) {
    check(s.tokens.size() == s.values.size() && s.values.size() == s.valueCounts.size());
    check(s.tokenTexts.size() == s.tokens.size());
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = fuzzquiet::silence();
    (void)quiet;
    if (size < 4) return false;
    const unsigned uniform = data[0] % 8, varying = data[1] % 8, vertex = data[2] % 8,
                   faceVarying = data[3] % 8;
    // The text stops at a NUL, as the reader's C string would.
    const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string line = input.substr(0, input.find('\0'));

    ymsShaderAttrs a = read(line);
    const std::string written = text(a);
    if (!written.empty()) {
        check(written[0] == ':');
        check(text(read(written.substr(1))) == written);
    }

    ymsRmanTokenStorage whole;
    a.ToRenderMan(uniform, varying, vertex, faceVarying, whole);
    checkStorage(whole);
    std::vector<unsigned> uniformIndices, vertexIndices;
    for (std::size_t i = 0; i < 4 && i < line.size(); ++i) {
        uniformIndices.push_back(static_cast<unsigned char>(line[i]) % 10);
        vertexIndices.push_back(static_cast<unsigned char>(line[line.size() - 1 - i]) % 10);
    }
    ymsRmanTokenStorage subset;
    a.ToRenderMan(uniform, vertex, varying, uniformIndices, vertexIndices, subset);
    checkStorage(subset);
    return !written.empty();
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
