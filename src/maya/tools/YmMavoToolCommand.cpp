#include "YmMavoToolCommand.h"

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"

#include <algorithm>
#include <cstring>

YmMavoToolCommand::~YmMavoToolCommand() = default;

void YmMavoToolCommand::furNodeObj(MObject node) {
    m_furNodeObj = node;
    m_furNodeHandle = MObjectHandle(node);
    m_hasFurNode = !node.isNull();
}

MObject YmMavoToolCommand::furNodeObj() const {
    return m_furNodeHandle.isValid() ? m_furNodeObj : MObject::kNullObj;
}

YmMavoFurNode* YmMavoToolCommand::furNode() const {
    if (m_furNodeObj.isNull() || !m_furNodeHandle.isValid()) return nullptr;
    return YmMavoFurNode::furNode(m_furNodeObj);
}

YMavoFur* YmMavoToolCommand::fur() const {
    YmMavoFurNode* node = furNode();
    return node ? node->fur(false) : nullptr;
}

YMavoFur* YmMavoToolCommand::furForUse(const char* who) const {
    if (m_hasFurNode && !m_furNodeHandle.isValid()) {
        yMavoMsg << yMavoError << "YmMavoToolCommand::" << who << "() - the fur node of this stroke no longer exists"
                 << std::endl;
        return nullptr;
    }
    return fur();
}

void YmMavoToolCommand::storeStrandPose(const YMavoFur& fur, const std::vector<YMavoStrand*>& strands,
                                        PoseMap& poses, bool overwrite) {
    const std::size_t n = fur.numVerticesPerStrand();
    // In index order the map grows at its end without a search; searches hand strands over in their own
    // order, and a flood hands over every strand.
    std::vector<const YMavoStrand*> sorted;
    sorted.reserve(strands.size());
    for (const YMavoStrand* strand : strands)
        if (strand) sorted.push_back(strand);
    auto byIndex = [](const YMavoStrand* a, const YMavoStrand* b) { return a->index() < b->index(); };
    if (!std::is_sorted(sorted.begin(), sorted.end(), byIndex)) std::sort(sorted.begin(), sorted.end(), byIndex);
    for (const YMavoStrand* strand : sorted) {
        const std::uint64_t index = strand->index();
        auto at = !poses.empty() && poses.rbegin()->first < index ? poses.end() : poses.lower_bound(index);
        if (at != poses.end() && at->first == index) {
            if (!overwrite) continue;
        } else {
            at = poses.emplace_hint(at, index, YMavoVertexBuffer());
        }
        YMavoVertexBuffer& record = at->second;
        record.resize(n);
        std::copy_n(strand->vertices(), n, record.positions.begin());
        std::copy_n(strand->colours(), n, record.colours.begin());
    }
}

void YmMavoToolCommand::applyStrandPose(YMavoFur& fur, const PoseMap& poses, bool withColours) {
    std::vector<YMavoStrand*> applied;
    applied.reserve(poses.size());
    fur.startUpdatingStrands();
    const std::size_t n = fur.numVerticesPerStrand();
    for (const auto& [index, record] : poses) {
        if (index >= fur.numStrands()) continue;
        YMavoStrand* strand = fur.strand(index);
        if (!strand) continue;
        applied.push_back(strand);
        std::copy_n(record.positions.begin(), std::min(n, record.positions.size()), strand->vertices());
        if (withColours) std::copy_n(record.colours.begin(), std::min(n, record.colours.size()), strand->colours());
    }
    fur.stopUpdatingStrands(applied, YMavoFur::PositionsChanged);
}

void YmMavoToolCommand::storeUndoStrandPose(const std::vector<YMavoStrand*>& strands) {
    if (const YMavoFur* f = furForUse("storeUndoStrandPose")) storeStrandPose(*f, strands, m_undoPoses, false);
}

void YmMavoToolCommand::storeRedoStrandPose(const std::vector<YMavoStrand*>& strands) {
    if (strands.empty()) return;
    if (const YMavoFur* f = furForUse("storeRedoStrandPose")) storeStrandPose(*f, strands, m_redoPoses, true);
}

void YmMavoToolCommand::applyUndoStrandPose() {
    if (YMavoFur* f = furForUse("applyUndoStrandPose")) applyStrandPose(*f, m_undoPoses);
}

void YmMavoToolCommand::applyRedoStrandPose() {
    if (YMavoFur* f = furForUse("applyRedoStrandPose")) applyStrandPose(*f, m_redoPoses);
}
