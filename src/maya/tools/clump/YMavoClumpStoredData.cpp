#include "YMavoClumpStoredData.h"

bool yClumpStoredDataFits(const YMavoClumpStoredCounts& counts, std::uint64_t vertexCount,
                          std::string& message) {
    message.clear();
    const std::string who = " YmMavoClumpToolNode: original data have ";
    if (counts.indices == 0) {
        message = who + "no strands";
        return false;
    }
    // The points per strand as the stored arrays give them (truncated, as they were always read).
    const std::uint64_t perStrand = counts.vectors / counts.indices;
    if (perStrand != vertexCount) {
        message = who + std::to_string(perStrand) + " number of CVs per strand while fur object has " +
                  std::to_string(vertexCount);
        return false;
    }
    if (counts.vectors != counts.indices * vertexCount || counts.clumpIds != counts.indices) {
        message = who + std::to_string(counts.indices) + " strand indices, " + std::to_string(counts.clumpIds) +
                  " clump ids and " + std::to_string(counts.vectors) + " shape points, which do not agree";
        return false;
    }
    return true;
}

bool yClumpStoredIndexFits(int index, std::uint64_t strandCount) {
    return index >= 0 && std::uint64_t(index) < strandCount;
}
