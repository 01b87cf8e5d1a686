// Edited archive strings (the procedural's `args`) through the map parser and the archive
// reader: nothing may crash, read out of bounds or allocate what a count merely announces; what
// the reader accepts is consistent and writes back out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzQuiet.h"
#include "YNameValueMap.h"
#include "YxMavoArchive.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void checkConsistent(const YxMavoArchive& a) {
    check(a.numMotionSamples >= 0 && a.numMotionSamples <= YxMavoArchive::kMaxMotionSamples);
    check(a.debrisData.size() <= static_cast<std::size_t>(YxMavoArchive::kMaxNodesPerFamily));
    check(a.deformerData.size() <= static_cast<std::size_t>(YxMavoArchive::kMaxNodesPerFamily));
    check(a.skinningData.size() <= static_cast<std::size_t>(YxMavoArchive::kMaxNodesPerFamily));
    const std::size_t s = static_cast<std::size_t>(a.numMotionSamples);
    for (const auto& d : a.deformerData) {
        check(d.nurbsCVs.size() <= s);
        check(d.envelope.size() <= s);
    }
    for (const auto& r : a.skinningData) {
        check(r.controlCVs.size() <= s);
        check(r.worldXform.size() <= s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = fuzzquiet::silence();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    YNameValueMap map(text);
    YxMavoArchive archive;
    const bool inBounds = archive.deserialize(map, false);
    checkConsistent(archive);
    if (!inBounds) return 0;
    // What was accepted writes out again and reads back just as consistently.
    archive.setMotionModeToUseSamples();
    YNameValueMap again;
    check(archive.serialize(again));
    YNameValueMap reread(again.flatString());
    YxMavoArchive second;
    second.deserialize(reread, false);
    checkConsistent(second);
    return 0;
}
