// Feeds arbitrary text to the import chaser's "curves2MavoInput" reading: only pairs of Maya node
// names or DAG paths may come out as names fit for the MEL it runs, so no text can carry a
// command separator, a quote, a space or a backquote into it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MavoImportChaser.h"
#include "FuzzSeeds.h"

namespace {

bool fitForMel(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (!(c == '_' || c == '|' || c == ':' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto pairs = MavoUsd::ParseCurves2MavoInput(text);
    for (const auto& [curves, mesh] : pairs) {
        for (const std::string* name : {&curves, &mesh})
            if (MavoUsd::IsMayaNodeName(*name) && !fitForMel(*name)) std::abort();
    }
    // A name on its own is judged the same way.
    if (MavoUsd::IsMayaNodeName(text) && !fitForMel(text)) std::abort();
    // Taken when it named at least one pair.
    return !pairs.empty();
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
