// Clump curves and clump guides for the groom curves export.
#include "YMavoClumpAlembicCurves.h"

#include <cmath>

#include "YMavoClump.h"
#include "YMavoFur.h"

namespace YMavoClump {

namespace {
// The guide thinning clusters on roots, middles and tips with a fixed number of iterations, so
// that an export of the same groom always tags the same strands.
constexpr unsigned long kGuideIterations = 20;
constexpr unsigned int kGuideMask = 0x7;
}  // namespace

unsigned long GuideCount(unsigned long numRepresentatives, float guideRatio) {
    const float q = guideRatio > 0.0f ? (guideRatio < 1.0f ? guideRatio : 1.0f) : 0.0f;
    const float x = float(numRepresentatives) * q;
    return static_cast<unsigned long>(std::trunc(double(x) + 0.5));
}

std::vector<const YMavoStrand*> AlembicClumpStrands::representatives(const YMavoFur& fur,
                                                                     const char* attrName) const {
    return ExtractRepresentativeStrands(fur, 0.0f, true, attrName);
}

std::vector<const YMavoStrand*> AlembicClumpStrands::guides(const YMavoFur& fur, const char* attrName,
                                                            const float* guideRatio) const {
    std::vector<const YMavoStrand*> R = representatives(fur, attrName);
    if (!guideRatio || R.empty()) return R;
    const unsigned long k = GuideCount(R.size(), *guideRatio);
    if (k == R.size()) return R;
    if (k == 0) return {};
    std::vector<unsigned int> ids(R.size(), 0xFFFFFFFFu);
    ComputeClumpsKMeans(ids.data(), R.data(), R.size(), R.data(), k, kGuideIterations, kGuideMask, nullptr,
                        false);
    return ExtractRepresentativeStrands(R.data(), R.size(), ids.data(), 0.0f, true);
}

}  // namespace YMavoClump
