#include "YmMavoToolCommand.h"

#include "YMavoFur.h"
#include "YMavoMsg.h"

#include <algorithm>
#include <cmath>
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"
#include "YmMavoKeptStorage.h"

#include <algorithm>
#include <cstring>

YmMavoToolCommand::~YmMavoToolCommand() = default;

void YmMavoToolCommand::takeKeptPoses() {
    m_undoPoses = YmMavoKeptStorage::takePoses(0);
    m_redoPoses = YmMavoKeptStorage::takePoses(1);
}

void YmMavoToolCommand::keepPoses() {
    YmMavoKeptStorage::givePoses(0, m_undoPoses);
    YmMavoKeptStorage::givePoses(1, m_redoPoses);
}

void YmMavoToolCommand::furNodeObj(MObject node) {
    m_furNodeObj = node;
    m_furNodeHandle = MObjectHandle(node);
    m_hasFurNode = !node.isNull();
    settleFur();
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

void YmMavoToolCommand::applyStrandPose(YMavoFur& fur, const PoseMap& poses, bool withColours) {
    auto entry = poses.begin();
    YmMavoStrandPoses::applyRecords(
        fur, poses.size(),
        [&entry](std::size_t, std::uint64_t& index) {
            index = entry->first;
            const YMavoVertexBuffer& record = entry->second;
            ++entry;
            return YmMavoStrandPoses::Record{record.positions.data(), record.colours.data(), record.positions.size(),
                                             record.colours.size()};
        },
        withColours);
}

void YmMavoToolCommand::applyStrandPose(YMavoFur& fur, const YmMavoStrandPoses& poses, bool withColours) {
    poses.apply(fur, withColours);
}

void YmMavoToolCommand::storeUndoStrandPose(const std::vector<YMavoStrand*>& strands) {
    if (const YMavoFur* f = furForUse("storeUndoStrandPose")) m_undoPoses.store(*f, strands, false);
}

void YmMavoToolCommand::retakeUndoStrandPose(const std::vector<YMavoStrand*>& strands) {
    std::vector<YMavoStrand*> held;
    for (YMavoStrand* s : strands)
        if (s && m_undoPoses.contains(s->index())) held.push_back(s);
    if (held.empty()) return;
    if (const YMavoFur* f = furForUse("retakeUndoStrandPose")) m_undoPoses.store(*f, held, true);
}

void YmMavoToolCommand::storeRedoStrandPose(const std::vector<YMavoStrand*>& strands) {
    if (strands.empty()) return;
    if (const YMavoFur* f = furForUse("storeRedoStrandPose")) m_redoPoses.store(*f, strands, true);
}

void YmMavoToolCommand::applyUndoStrandPose() {
    if (YMavoFur* f = furForUse("applyUndoStrandPose")) applyStrandPose(*f, m_undoPoses);
}

void YmMavoToolCommand::applyRedoStrandPose() {
    if (YMavoFur* f = furForUse("applyRedoStrandPose")) applyStrandPose(*f, m_redoPoses);
}

void YmMavoToolCommand::settleFur() const {
    if (YmMavoFurNode* node = furNode()) node->fur(true);
}

void YmMavoToolCommand::settleFur(YMavoFur* groom) {
    if (auto* node = groom ? dynamic_cast<YmMavoFurNode*>(groom->owner()) : nullptr) node->fur(true);
}

bool YmMavoToolCommand::numbersBut(const MArgList& args, std::initializer_list<unsigned> texts, const char* who) {
    for (unsigned i = 0; i < args.length(); ++i) {
        if (std::find(texts.begin(), texts.end(), i) != texts.end()) continue;
        MStatus number, truth;
        const double v = args.asDouble(i, &number);
        if (number ? std::isfinite(v) : (args.asBool(i, &truth), bool(truth))) continue;
        yMavoMsg << yMavoError << who << " - argument " << i << " is not a number: " << args.asString(i).asChar()
                 << std::endl;
        return false;
    }
    return true;
}

namespace {

// Whether the numbers at the positions `at` lie in [lowest, end); otherwise writes "<who> - argument N is not
// a pixel position: <text>" and answers false.
bool positionsWithin(const MArgList& args, std::initializer_list<unsigned> at, const char* who, double lowest,
                     double end) {
    for (const unsigned i : at) {
        const double v = args.asDouble(i);
        if (v >= lowest && v < end) continue;
        yMavoMsg << yMavoError << who << " - argument " << i << " is not a pixel position: " << args.asString(i).asChar()
                 << std::endl;
        return false;
    }
    return true;
}

}  // namespace

bool YmMavoToolCommand::pixelsAt(const MArgList& args, std::initializer_list<unsigned> at, const char* who) {
    return positionsWithin(args, at, who, -2147483648.0, 2147483648.0);
}

bool YmMavoToolCommand::viewPixelsAt(const MArgList& args, std::initializer_list<unsigned> at,
                                     const char* who) {
    return positionsWithin(args, at, who, -32768.0, 32768.0);
}
