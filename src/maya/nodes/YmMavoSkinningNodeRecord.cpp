#include "YmMavoSkinningNodeRecord.h"

#include <algorithm>
#include <vector>

namespace {

// Records are made and dropped with their skinning nodes on Maya's main thread, the only thread that
// evaluates fur nodes, so the list needs no lock.
std::vector<const YmMavoSkinningNodeRecord*>& liveRecords() {
    static std::vector<const YmMavoSkinningNodeRecord*> records;
    return records;
}

}  // namespace

YmMavoSkinningNodeRecord::YmMavoSkinningNodeRecord() { liveRecords().push_back(this); }

YmMavoSkinningNodeRecord::~YmMavoSkinningNodeRecord() {
    auto& records = liveRecords();
    records.erase(std::remove(records.begin(), records.end(), this), records.end());
}

YmMavoSkinningNodeRecord* YmMavoSkinningNodeRecord::liveRecord(const void* address) {
    if (!address) return nullptr;
    for (const YmMavoSkinningNodeRecord* record : liveRecords())
        if (record == address) return const_cast<YmMavoSkinningNodeRecord*>(record);
    return nullptr;
}
