// Clump-region arrays come from scenes: a fur node's packed member records and a mesh's painted
// densities. The first byte chooses the run (process, subset, subdividing), the second the strands
// disabled, the third the density count; the rest are the densities and then the records. Damaged
// records must be refused; accepted ones must run every stage without reading past an array.

#include <omp.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzQuiet.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertexBuffer.h"
#include "YmMavoDetectClumpsCmd_gloveTask.h"
#include "YmMavoDetectClumpsCmd_kMeans.h"
#include "detail/YMavoRand48.h"
#include "FuzzSeeds.h"

namespace {

constexpr std::size_t kStrands = 12;
constexpr std::size_t kVertices = 4;

std::unique_ptr<YMavoFur> makeGroom(unsigned disabledBits) {
    auto fur = std::make_unique<YMavoFur>(nullptr, kVertices);
    fur->resetNumStrands(kStrands);
    for (std::size_t k = 0; k < kStrands; ++k) {
        for (std::size_t v = 0; v < kVertices; ++v)
            fur->vertexBuffer().positions[k * kVertices + v] =
                Yvec3<float>(float(k % 4), float(v), float(k / 4) + 0.1f * float(v));
        const bool on = ((disabledBits >> (k % 8)) & 1u) == 0;
        fur->attributes().flagsAttr()->value(k) =
            static_cast<unsigned char>(on ? (YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled) : 0);
    }
    return fur;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = fuzzquiet::silence();
    (void)quiet;
    // One thread for the k-means: a team started per input would cost more than the input.
    static const bool single = (omp_set_num_threads(1), true);
    (void)single;
    if (size < 3) return false;
    const std::uint8_t mode = data[0];
    auto fur = makeGroom(data[1]);
    const std::size_t densityCount = data[2] % 32;
    std::size_t at = 3;
    std::vector<float> densities;
    for (std::size_t i = 0; i < densityCount && at + 4 <= size; ++i, at += 4) {
        float d;
        std::memcpy(&d, data + at, 4);
        densities.push_back(d);
    }
    std::vector<int> values((size - at) / 4);
    if (!values.empty()) std::memcpy(values.data(), data + at, values.size() * 4);

    using namespace YmMavoDetectClumps;
    ClumpRecords records;
    std::size_t damagedAt = 0;
    if (!ReadClumpRecords(values.data(), values.size(), records, damagedAt)) {
        if (damagedAt >= values.size()) __builtin_trap();
        return false;
    }
    Context context;
    context.process() = 1 + (mode & 3) % 3;
    context.strandVertexPositionSubset() = (mode >> 2) % 10;
    context.doSubdivideExistingClumps() = (mode & 0x40) != 0 && !records.empty();
    context.desiredStrandCount(1 + (mode >> 4));
    context.desiredStrandFraction(float(mode) / 255.0f);
    context.numIterations() = 3;
    context.gloveRadius() = 0.25f + float(mode & 7);
    context.seed() = mode;

    const std::vector<int> good = GoodStrands(*fur, context);
    if (good.empty()) return false;
    std::vector<YKMeanDomain> domains;
    if (context.doSubdivideExistingClumps()) domains.push_back(OriginalClumpsDomain(*fur, records, context));
    if (context.process() == 3) {
        BuildAllKMeansByGloveFit(good, *fur, context, domains, 1 + (mode & 1));
    } else {
        YMavoRand48 random;
        BuildInitialKMeansByProbability(good, *fur, densities, records, context, domains, random);
        for (YKMeanDomain& domain : domains)
            if (!domain.isLocked()) RefineDomain(domain, *fur, densities, context);
    }
    SortDomains(domains);
    ColourStrandsByClump(*fur, domains);
    ClumpRegionLayout layout;
    LayOutClumpRegion(*fur, domains, float(mode & 3) * 0.5f, layout);
    if (layout.names.size() != layout.members.size() || layout.curves.size() != layout.members.size())
        __builtin_trap();
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
