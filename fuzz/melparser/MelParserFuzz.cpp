// Feeds arbitrary text to the script parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MelParser.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MayaInternal::mel::Script script;
    MayaInternal::mel::ParseError error;
    if (!MayaInternal::mel::parseScript(text, script, error)) {
        // A refusal names a place inside the text.
        if (error.pos.line < 1 || error.pos.column < 1 || error.message.empty()) std::abort();
        return false;
    }
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
