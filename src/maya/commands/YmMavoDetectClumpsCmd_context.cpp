/*
 * Turns comparison-method keywords into vertex-subset numbers and guards reads of the two clump
 * limits by process number.
 */
#include "YmMavoDetectClumpsCmd_context.h"

#include <cstdio>

namespace YmMavoDetectClumps {

bool PositionSubsetFromKeyword(const std::string& keyword, int& subset) {
    // Order must match VertexPositionSubset, because the index is the result: "lowerthird" at
    // index 4 gives kLowerThird.
    static const char* const kKeywords[] = {"roots",      "tips",      "both", "triple", "lowerthird",
                                            "upperthird", "lowerhalf", "upperhalf", "all", "none"};
    for (int i = 0; i < int(sizeof(kKeywords) / sizeof(kKeywords[0])); ++i) {
        if (keyword == kKeywords[i]) {
            subset = i;
            return true;
        }
    }
    // An unknown keyword leaves subset unchanged.
    return false;
}

std::uint64_t Context::desiredStrandCount() const {
    // A mismatch is only reported; the stored count is still returned, all bits set if never
    // assigned.
    if (m_process != 1)
        std::fprintf(stderr, "ERROR: YmMavoDetectClumps::Context::desiredStrandCount() -- not valid for process (%d)\n",
                     m_process);
    return m_desiredCount;
}

float Context::desiredStrandFraction() const {
    // Likewise not fatal: an unassigned fraction comes back as -1.
    if (m_process != 2)
        std::fprintf(stderr,
                     "ERROR: YmMavoDetectClumps::Context::desiredStrandFraction() -- not valid for process (%d)\n",
                     m_process);
    return m_desiredFraction;
}

}  // namespace YmMavoDetectClumps
