// Outside words as the guide-curve deformer's flat lists, as the render archive hands them back:
// byte 0 picks the reader (even: clumps, odd: curves) and the clump format, the rest are 32-bit
// words (clump entries, or curve counts followed by point coordinates). Nothing may crash or read
// beyond the lists; a refused list changes nothing, an accepted one leaves consistent records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "YMavoGuideCurveDeformer.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return false;
    const std::uint8_t mode = data[0];
    std::vector<int> words((size - 1) / 4);
    if (!words.empty()) std::memcpy(words.data(), data + 1, words.size() * 4);

    YMavoGuideCurveDeformer deformer;
    for (int s : {0, 2, 5, 9}) {
        YMavoGCDStrand& strand = deformer.gcdStrands()[s];
        strand.index() = s;
        strand.principleClumpIndex(3);
    }
    YMavoGCDCurve& curve = deformer.gcdCurvesEdit()[0];
    curve.index() = 0;
    curve.numCVs(2);
    curve.cv(YMavoGCD::kPose_Current, 1) = Yvec3<float>(0, 1, 0);

    bool took = false;
    if ((mode & 1) == 0) {
        const auto format = static_cast<YMavoGuideCurveDeformer::ClumpListFormat>((mode >> 1) % 2);
        const bool accepted = deformer.clumpsFromFlatList(format, words);
        took = accepted;
        for (const auto& entry : deformer.gcdStrands()) {
            if (entry.second.clumpIndices().size() != 1) __builtin_trap();
            const int c = entry.second.principleClumpIndex();
            if (c < -1) __builtin_trap();
            if (!accepted && !words.empty() && c != 3 && c != -1) __builtin_trap();
        }
        if (accepted) deformer.clumpsToFlatList(format);
    } else {
        // Counts first (as many as the first word says, within the data), points after.
        const std::size_t numCounts = words.empty() ? 0 : static_cast<std::uint32_t>(words[0]) % 64;
        const std::size_t available = words.size() > 1 ? words.size() - 1 : 0;
        const std::size_t taken = numCounts < available ? numCounts : available;
        std::vector<int> counts(words.begin() + (words.empty() ? 0 : 1),
                                words.begin() + (words.empty() ? 0 : 1) + taken);
        std::vector<Yvec3<float>> points((available - taken) / 3);
        if (!points.empty())
            std::memcpy(points.data(), words.data() + 1 + taken, points.size() * sizeof(points[0]));
        const bool accepted = deformer.curvesFromFlatLists(YMavoGCD::kPose_Current, points, counts);
        took = accepted;
        if (accepted) {
            std::size_t total = 0;
            for (const auto& entry : deformer.gcdCurves()) total += entry.second.numCVs();
            // The curves take at most the points given (surplus points are left unused).
            if (total > points.size() && deformer.gcdCurves().size() == counts.size()) __builtin_trap();
            std::vector<Yvec3<float>> out;
            std::vector<int> outCounts, offsets;
            deformer.curvesToFlatLists(YMavoGCD::kPose_Current, out, outCounts, &offsets);
        } else if (!points.empty() && !counts.empty()) {
            if (deformer.gcdCurves().size() != 1 || deformer.gcdCurves().at(0).numCVs() != 2)
                __builtin_trap();
        }
    }
    return took;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
