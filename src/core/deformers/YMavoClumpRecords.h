#pragma once
// Packed clump records, as a fur node's clump regions keep them in scenes: a member count, then that
// many member strand indices, record after record.

#include <cstddef>
#include <vector>

namespace YMavoClump {

/// Reads packed clump records. A count that is negative or runs past the end makes the whole array
/// damaged: false, no records, and the position of that count in damagedAt. A negative member reads
/// as an index no groom has, so that users pass it over.
bool ReadClumpRecords(const int* values, std::size_t count, std::vector<std::vector<unsigned long>>& records,
                      std::size_t& damagedAt);

}  // namespace YMavoClump
