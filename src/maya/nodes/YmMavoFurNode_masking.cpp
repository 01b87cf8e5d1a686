// The strand lists kept on the fur node (mask, zapped, separated, non-deformable) and how they reach the
// groom's per-strand flags. Each list is applied only when its checksum differs from the one applied last,
// so evaluations with unchanged lists neither touch strands nor open edit batches.
#include "YmMavoFurNode.h"

#include "YCRC32C.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <set>

namespace {

// Stored while no mask is in force. Real checksums are 32 bits wide and kept in 64-bit variables,
// so their upper half is zero and none can equal this value, not even the checksum 0 of an empty
// list.
constexpr std::uint64_t kNothingApplied = ~std::uint64_t(0);

// Reports a failure and returns, so the caller decides whether to go on. The line is that of the
// call site, hence __LINE__ in the arguments.
void reportIfFailed(const MStatus& status, int line) {
    if (!status) status.pAPIerror("src/maya/nodes/YmMavoFurNode_masking", line);
}

// With 100 strands, 0 to 99 pass while -1 and 100 are dropped; with no strands every index is
// dropped.
bool isValidStrand(int index, std::size_t numStrands) {
    return index >= 0 && static_cast<std::size_t>(index) < numStrands;
}

// Feeds one strand index as four bytes, least significant first, whatever the host's byte order.
std::uint32_t feedIndex(std::uint32_t crc, int index) {
    // The unsigned copy keeps the shifts well defined for any int. Index 258, for example, is fed
    // as the bytes 2, 1, 0, 0.
    const auto v = static_cast<std::uint32_t>(index);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return YCRC32C::update(crc, bytes, sizeof bytes);
}

// The checksum of a list's valid entries in list order; 0 for a list without any.
std::uint32_t listChecksum(const MIntArray& list, std::size_t numStrands) {
    // Order and repeats count: {2, 5}, {5, 2} and {2, 5, 5} feed different bytes although they
    // name the same strands, which at worst applies a list once more than needed. Out-of-range
    // entries are not fed, so adding one changes nothing.
    std::uint32_t crc = YCRC32C::kStart;
    for (unsigned int i = 0; i < list.length(); ++i)
        if (isValidStrand(list[i], numStrands)) crc = feedIndex(crc, list[i]);
    return ~crc;
}

// An int array held by a data object; false when the object holds no data or is not an int array.
bool intArrayOf(const MObject& data, MIntArray& out) {
    // Cleared first, so a caller that ignores the result gets an empty list and not what the array
    // held before.
    out.clear();
    if (data.isNull()) return false;
    MStatus status;
    MFnIntArrayData fn(data, &status);
    if (!status) return false;
    out = fn.array(&status);
    return static_cast<bool>(status);
}

// The value of an int-array plug, empty when it holds no data.
MIntArray plugIntArray(const MObject& node, const MObject& attribute) {
    MStatus status;
    MPlug plug(node, attribute);
    MObject data;
    status = plug.getValue(data);
    reportIfFailed(status, __LINE__);
    MIntArray out;
    if (status) intArrayOf(data, out);
    return out;
}

}  // namespace

std::uint32_t YmMavoFurNode::strandListChecksum(const MIntArray& list, std::size_t numStrands) {
    return listChecksum(list, numStrands);
}

// Merges the strands named by the selection nodes and by the node's own mask list into one mark
// per strand, with one running checksum over them all. A changed mask is applied, an unchanged one
// is left alone, and once no source is left the mask is lifted a single time.
MStatus YmMavoFurNode::compute_update_masking(MDataBlock& block) {
    traceStage("compute_update_masking");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Masking and Persistence.." << std::endl;

    const std::size_t n = mFur.numStrands();
    std::vector<bool> marks(n, false);
    std::uint32_t crc = YCRC32C::kStart;
    // Tells a source with an empty list from no source at all: the first applies a mask with no
    // strand marked, the second leads to ApplyMaskEnableAll.
    bool sourceSeen = false;
    // The checksum runs on across calls while the marks form a union. Lists {3, 5} and {5} feed 3,
    // 5, 5 and mark strands 3 and 5.
    auto feed = [&](const MIntArray& list) {
        for (unsigned int i = 0; i < list.length(); ++i) {
            if (!isValidStrand(list[i], n)) continue;
            crc = feedIndex(crc, list[i]);
            marks[static_cast<std::size_t>(list[i])] = true;
        }
    };

    MStatus status;
    // The connected elements are read through the data block, which evaluates and cleans them: an element
    // left dirty would stop the next change of a selection node (its applySelection) from dirtying this
    // node again, and the masking would not run until some other input changed.
    block.inputArrayValue(ia_fromStrandSelectNodes, &status);
    reportIfFailed(status, __LINE__);
    const MPlug selectNodes(thisMObject(), ia_fromStrandSelectNodes);
    const unsigned int numElements = selectNodes.numElements(&status);
    reportIfFailed(status, __LINE__);
    if (numElements > 0) {
        yMavoMsg << yMavoDebug << prefix << "Masking and Persistence.. applying selection nodes" << std::endl;
        const unsigned int numConnected = selectNodes.numConnectedElements(&status);
        reportIfFailed(status, __LINE__);
        for (unsigned int k = 0; k < numConnected; ++k) {
            const MPlug element = selectNodes.connectionByPhysicalIndex(k, &status);
            if (!status) {
                reportIfFailed(status, __LINE__);
                continue;
            }
            MPlugArray sources;
            // Asks for the upstream side alone. An input has at most one source, so any length
            // other than one means there is nothing to read.
            element.connectedTo(sources, true, false, &status);
            reportIfFailed(status, __LINE__);
            if (sources.length() != 1) continue;
            const MFnDependencyNode selector(sources[0].node());
            const MPlug apply = selector.findPlug("applySelection", true, &status);
            // A selector that lacks the attribute or has it switched off is passed over without
            // setting sourceSeen, so it does not mask the groom by itself.
            if (!status || !apply.asBool()) continue;
            const MPlug selected = selector.findPlug("selectedStrands", true, &status);
            MIntArray list;
            if (status) {
                MObject data;
                if (selected.getValue(data)) intArrayOf(data, list);
            }
            // The list may be empty here, when selectedStrands is missing or holds no int array. A
            // selector that is switched on still counts as a source.
            feed(list);
            sourceSeen = true;
        }
    } else {
        yMavoMsg << yMavoDebug << prefix << "Masking and Persistence.. ignoring selection nodes" << std::endl;
    }

    if (block.inputValue(ia_useMaskStrands).asBool()) {
        yMavoMsg << yMavoDebug << prefix << "Masking and Persistence.. re-apply mask strands" << std::endl;
        MIntArray list;
        // A mask attribute without data is no source, whereas an int array of length zero is one.
        if (intArrayOf(block.inputValue(ia_maskStrands).data(), list)) {
            feed(list);
            sourceSeen = true;
        }
    } else {
        yMavoMsg << yMavoDebug << prefix << "Masking and Persistence.. no mask strands to re-apply" << std::endl;
    }

    if (sourceSeen) {
        // Inverted as 32 bits before it is widened, which is what keeps it apart from
        // kNothingApplied.
        const std::uint64_t checksum = ~crc;
        if (checksum != mMaskChecksum) {
            mFur.startUpdatingStrands();
            mFur.applyMaskStrands(&marks, YMavoFur::ApplyMaskOnly);
            mFur.stopUpdatingStrands(0x1);
            mMaskChecksum = checksum;
        }
    } else if (mMaskChecksum != kNothingApplied) {
        // A mask was applied earlier but its sources are gone. Storing kNothingApplied afterwards
        // keeps later evaluations out of this branch until a source masks the groom again.
        mFur.startUpdatingStrands();
        mFur.applyMaskStrands(nullptr, YMavoFur::ApplyMaskEnableAll);
        mFur.stopUpdatingStrands(0x1);
        mMaskChecksum = kNothingApplied;
    }
    return MStatus::kSuccess;
}

namespace {

enum class ListKind { Zapped, Separated, NonDeformable };

}  // namespace

// One application of a strand-state list; the three lists differ only in their attribute, their checksum
// member and the flag they set.
static MStatus applyStrandList(YMavoFur& fur, MDataBlock& block, const MObject& attribute, std::uint64_t& applied,
                               ListKind kind) {
    MIntArray list;
    // Without an int array both the strands and the stored checksum stay as they are.
    if (!intArrayOf(block.inputValue(attribute).data(), list)) return MStatus::kSuccess;
    const std::size_t n = fur.numStrands();
    const std::uint64_t checksum = listChecksum(list, n);
    if (checksum == applied) return MStatus::kSuccess;
    // Zapping is the one kind done inside an edit batch. The close after the loop tests the same
    // condition, so the two must stay paired.
    if (kind == ListKind::Zapped) fur.startUpdatingStrands();
    for (unsigned int i = 0; i < list.length(); ++i) {
        if (!isValidStrand(list[i], n)) continue;
        YMavoStrand* strand = fur.strand(static_cast<std::size_t>(list[i]));
        switch (kind) {
        case ListKind::Zapped:
            strand->isRootEnabled(false);
            break;
        case ListKind::Separated:
            strand->isSeparated(true);
            break;
        case ListKind::NonDeformable:
            strand->canDeform(false);
            break;
        }
    }
    if (kind == ListKind::Zapped) fur.stopUpdatingStrands(std::vector<YMavoStrand*>(), 0x1);
    applied = checksum;
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::applyZappedStrands(MDataBlock& block) {
    return applyStrandList(mFur, block, ia_zappedStrands, mZappedChecksum, ListKind::Zapped);
}

MStatus YmMavoFurNode::applySeparatedStrands(MDataBlock& block) {
    return applyStrandList(mFur, block, ia_separatedStrands, mSeparatedChecksum, ListKind::Separated);
}

MStatus YmMavoFurNode::applyNonDeformableStrands(MDataBlock& block) {
    return applyStrandList(mFur, block, ia_nonDeformableStrands, mNonDeformableChecksum, ListKind::NonDeformable);
}

// Play and record apply the three lists, groom only logs, and with none of these phases set
// nothing happens. Each list has its own checksum, so a change to one does not apply the others
// again.
MStatus YmMavoFurNode::compute_update_shotSculpt(MDataBlock& block) {
    traceStage("compute_update_shotSculpt");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Shot-Sculpt.." << std::endl;
    if (mPhaseIsPlay || mPhaseIsRecord) {
        yMavoMsg << yMavoDebug << prefix << "Shot-Sculpt.. applying" << std::endl;
        applyZappedStrands(block);
        applySeparatedStrands(block);
        applyNonDeformableStrands(block);
    } else if (mPhaseIsGroom) {
        yMavoMsg << yMavoDebug << prefix << "Shot-Sculpt.. ignoring" << std::endl;
    }
    return MStatus::kSuccess;
}

// Empty while ia_useMaskStrands is off, even if the list holds entries, which mirrors the switch
// in compute_update_masking. Strands masked through selection nodes are not included.
MIntArray YmMavoFurNode::maskStrands() const {
    MStatus status;
    const MPlug use(thisMObject(), ia_useMaskStrands);
    if (!use.asBool(&status)) return MIntArray();
    return plugIntArray(thisMObject(), ia_maskStrands);
}

MIntArray YmMavoFurNode::zappedStrands() const { return plugIntArray(thisMObject(), ia_zappedStrands); }
MIntArray YmMavoFurNode::separatedStrands() const { return plugIntArray(thisMObject(), ia_separatedStrands); }
MIntArray YmMavoFurNode::nonDeformableStrands() const {
    return plugIntArray(thisMObject(), ia_nonDeformableStrands);
}

// Extends the stored list and disables the roots at once, without waiting for an evaluation.
// mZappedChecksum is left alone, so applyZappedStrands still compares the longer list with the one
// it applied last.
MStatus YmMavoFurNode::addZappedStrands(const MIntArray& strandIds) {
    const MIntArray current = zappedStrands();
    // The set sorts and drops repeats: {7, 2} plus {2, 5} is stored as 2, 5, 7, whatever order the
    // strands were added in.
    std::set<int> merged;
    for (unsigned int i = 0; i < current.length(); ++i) merged.insert(current[i]);
    for (unsigned int i = 0; i < strandIds.length(); ++i) merged.insert(strandIds[i]);
    MIntArray list;
    for (int v : merged) list.append(v);

    MStatus status;
    MFnIntArrayData fn;
    MObject data = fn.create(list, &status);
    reportIfFailed(status, __LINE__);
    if (status) {
        MPlug plug(thisMObject(), ia_zappedStrands);
        status = plug.setValue(data);
        reportIfFailed(status, __LINE__);
    }
    const std::size_t n = mFur.numStrands();
    // Entries outside the current strand count stay in the stored list but are skipped here.
    for (int v : merged)
        if (isValidStrand(v, n)) mFur.strand(static_cast<std::size_t>(v))->isRootEnabled(false);
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::clearZappedStrands() {
    // Read before the attribute is emptied: this list is the record of which roots to enable
    // again, and applyStrandList can only disable them.
    const MIntArray current = zappedStrands();
    const std::size_t n = mFur.numStrands();
    for (unsigned int i = 0; i < current.length(); ++i)
        if (isValidStrand(current[i], n)) mFur.strand(static_cast<std::size_t>(current[i]))->isRootEnabled(true);
    MStatus status;
    MFnIntArrayData fn;
    // An array of length zero, not a null object, so applyStrandList gets past its data test and
    // compares the checksum 0.
    MObject data = fn.create(MIntArray(), &status);
    reportIfFailed(status, __LINE__);
    if (status) {
        MPlug plug(thisMObject(), ia_zappedStrands);
        status = plug.setValue(data);
        reportIfFailed(status, __LINE__);
    }
    return MStatus::kSuccess;
}
