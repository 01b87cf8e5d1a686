/*
 * Splits a flat integer array into clump records, checking each count against what is left before
 * any member is read.
 */
#include "YMavoClumpRecords.h"

#include <cstdint>

namespace YMavoClump {

bool ReadClumpRecords(const int* values, std::size_t count, std::vector<std::vector<unsigned long>>& records,
                      std::size_t& damagedAt) {
    records.clear();
    for (std::size_t i = 0; i < count;) {
        const int c = values[i];
        // i is below count here, so the subtraction cannot wrap; {2, 5, 7, 0} gives {5, 7} and an
        // empty record.
        if (c < 0 || static_cast<std::size_t>(c) > count - i - 1) {
            records.clear();
            damagedAt = i;
            return false;
        }
        ++i;
        std::vector<unsigned long> record(static_cast<std::size_t>(c));
        for (auto& member : record) member = static_cast<unsigned long>(static_cast<std::int64_t>(values[i++]));
        records.push_back(std::move(record));
    }
    return true;
}

}  // namespace YMavoClump
