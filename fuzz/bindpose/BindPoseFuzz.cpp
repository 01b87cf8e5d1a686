// Outside bytes as a bind-pose file of any format 04 to 06 (the version is in the bytes; plain
// bytes are read as zlib reads uncompressed files): nothing may crash, read out of bounds or
// allocate without bound; a refused file leaves the binding as it was, an accepted one is whole.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzBindPose.h"
#include "FuzzSeeds.h"

namespace {

// True when the file was read into the binding; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzgroom::writeInput(data, size, "bindpose-fuzz");
    if (path.empty()) return false;
    YMavoFur fur(nullptr, 12);
    fuzzgroom::makeGroom(fur);
    YMavoGuideCurveDeformer deformer;
    deformer.fur(fur);
    fuzzbindpose::makeCurves(deformer);
    YMavoGCDStrand kept;
    kept.index() = 1;
    kept.principleClumpIndex(2);
    kept.numVertices(12);
    deformer.gcdStrands()[1] = kept;
    const auto curvesBefore = deformer.gcdCurves().size();
    long version = 0;
    const bool read = deformer.readBindPoseFile(path, &version);
    if (deformer.gcdCurves().size() != curvesBefore) __builtin_trap();
    if (!read) {
        if (deformer.gcdStrands().size() != 1 || deformer.gcdStrands().begin()->second.numVertices() != 12)
            __builtin_trap();
        if (deformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseStrands)) __builtin_trap();
    } else {
        if (version < 4 || version > 6) __builtin_trap();
        for (const auto& entry : deformer.gcdStrands())
            if (entry.first != entry.second.index() || entry.second.numVertices() != 12) __builtin_trap();
        // Every curve's surface link is one a writer could have written.
        for (const auto& entry : deformer.gcdCurves()) {
            const YMavoGCDCurve& c = entry.second;
            for (float m : c.surfaceMatrix(YMavoGCD::kPose_Bind).m)
                if (!std::isfinite(m)) __builtin_trap();
            if (!std::isfinite(c.subdUVParameters()[0]) || !std::isfinite(c.subdUVParameters()[1]))
                __builtin_trap();
        }
        // A read binding deforms (or refuses) without fault.
        deformer.smoothingRadius() = 0.0f;
        if (version != 4) deformer.deform();
    }
    std::remove(path.c_str());
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
