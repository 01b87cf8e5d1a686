// The braid link attributes, the registry of live braid-library node objects and the numeric
// attribute helper of the braid graph nodes.
#include "MayaBraidNodeAttrs.h"

#include <unordered_set>

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>

#include "../inc/DynamicAttrUtils.h"
#include "core/BraidNode.h"

namespace {

// Main thread only, as every node evaluation and construction is.
std::unordered_set<const orvo::trelix::BraidNode*>& LiveNodes() {
    // A function-local static is built on first use, so a registration made during static
    // initialisation still finds a constructed set. The set holds bare addresses and owns none of
    // the objects.
    static std::unordered_set<const orvo::trelix::BraidNode*> nodes;
    return nodes;
}

}  // namespace

void RegisterLiveBraidNode(const orvo::trelix::BraidNode* node) {
    // Registrations are not counted: entering the same object twice leaves one entry, and a single
    // deregistration removes it.
    if (node) LiveNodes().insert(node);
}

void DeregisterLiveBraidNode(const orvo::trelix::BraidNode* node) {
    LiveNodes().erase(node);
}

orvo::trelix::BraidNode* LiveBraidNodeFromLink(std::uint64_t value) {
    // 0 and 1 are both the null address, with the toggle bit clear or set.
    if (value < 2) return nullptr;
    // Bit 0 carries no address information, so 0x5001 and 0x5000 name the same object. The result
    // serves only as a lookup key here and is not dereferenced, since the value may be arbitrary.
    auto* node = reinterpret_cast<orvo::trelix::BraidNode*>(static_cast<std::uintptr_t>(value & ~std::uint64_t(1)));
    return LiveNodes().count(node) ? node : nullptr;
}

MStatus MayaBraidNodeAttrs::initialize(bool inputIsArray, bool outputHidden) {
    MStatus status;
    MFnNumericAttribute fn;
    m_outBraid = fn.create("outBraid", "ob", MFnNumericData::kInt64, 0.0, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNumericAttribute::create");
        return status;
    }
    // An address means nothing in another session, so it must not be saved with the scene.
    fn.setStorable(false);
    fn.setWritable(false);
    fn.setReadable(true);
    fn.setHidden(outputHidden);
    if (!(status = MPxNode::addAttribute(m_outBraid))) {
        TRELIX_REPORT(status, "MPxNode::addAttribute");
        return status;
    }
    m_inBraid = fn.create("inBraid", "ib", MFnNumericData::kInt64, 0.0, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNumericAttribute::create");
        return status;
    }
    fn.setStorable(false);
    fn.setWritable(true);
    fn.setReadable(false);
    fn.setHidden(false);
    fn.setArray(inputIsArray);
    fn.setIndexMatters(true);
    // Breaking a connection removes the array element altogether, while a single input falls back
    // to its default 0, which reads as no link.
    fn.setDisconnectBehavior(inputIsArray ? MFnAttribute::kDelete : MFnAttribute::kReset);
    if (!(status = MPxNode::addAttribute(m_inBraid))) {
        TRELIX_REPORT(status, "MPxNode::addAttribute");
        return status;
    }
    // Both attributes must already be added to the class when the dependency is declared.
    if (!(status = MPxNode::attributeAffects(m_inBraid, m_outBraid))) {
        TRELIX_REPORT(status, "MPxNode::attributeAffects");
        return status;
    }
    // Set last, so a failed initialisation leaves the mode at kUninitialised and `compute` refuses
    // to run.
    m_mode = inputIsArray ? kArray : kSingle;
    return MS::kSuccess;
}

MStatus MayaBraidNodeAttrs::setIsAffectedBy(MObject& attribute) {
    const MStatus status = MPxNode::attributeAffects(attribute, m_outBraid);
    if (!status) TRELIX_REPORT(status, "MPxNode::attributeAffects");
    return status;
}

MStatus MayaBraidNodeAttrs::setAffects(MObject& attribute) {
    const MStatus status = MPxNode::attributeAffects(m_inBraid, attribute);
    if (!status) TRELIX_REPORT(status, "MPxNode::attributeAffects");
    return status;
}

bool MayaBraidNodeAttrs::isClean(MDataBlock& data) {
    return data.isClean(m_inBraid);
}

MStatus MayaBraidNodeAttrs::compute(bool& handled, MDataBlock& data, const MPlug& plug,
                                    orvo::trelix::BraidNode* node) {
    handled = false;
    if (m_mode == kUninitialised) return MS::kFailure;
    // Success with `handled` still false tells the caller that the plug is not the braid link and
    // is left for it to compute.
    if (plug != m_outBraid) return MS::kSuccess;
    MStatus status;
    // With a null node the inputs are not read, and the value published below is 0 or 1, which
    // readers take as no link.
    if (node) {
        if (m_mode == kArray) {
            MArrayDataHandle inputs = data.inputArrayValue(m_inBraid, &status);
            if (!status) {
                TRELIX_REPORT(status, "MDataBlock::inputArrayValue");
                return status;
            }
            const unsigned count = inputs.elementCount(&status);
            if (!status) {
                TRELIX_REPORT(status, "MArrayDataHandle::elementCount");
                return status;
            }
            // Cleared only once the input handles have been obtained, so an early error return
            // keeps the previous children.
            node->children.clear();
            node->children.reserve(count);
            for (unsigned k = 0; k < count; ++k) {
                // `k` is a physical position, not the logical index. With elements 0 and 3
                // present, k runs over 0 and 1 and the children are stored under 0 and 3.
                if (!inputs.jumpToArrayElement(k)) break;
                const std::uint64_t value = static_cast<std::uint64_t>(inputs.inputValue().asInt64());
                // A value that names no live object is no link: the element keeps its index, null.
                node->children.emplace_back(inputs.elementIndex(), LiveBraidNodeFromLink(value));
            }
        } else {
            MDataHandle input = data.inputValue(m_inBraid, &status);
            if (!status) {
                TRELIX_REPORT(status, "MDataBlock::inputValue");
                return status;
            }
            orvo::trelix::BraidNode* child = LiveBraidNodeFromLink(static_cast<std::uint64_t>(input.asInt64()));
            node->children.clear();
            // Unlike the array case, a dead link leaves the list empty instead of adding a null
            // entry.
            if (child) node->children.emplace_back(0, child);
        }
    }
    MDataHandle output = data.outputValue(m_outBraid, &status);
    if (!status) {
        TRELIX_REPORT(status, "MDataBlock::outputValue");
        return status;
    }
    const std::uint64_t previous = static_cast<std::uint64_t>(output.asInt64());
    const std::uint64_t address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
    // The address stays the same between evaluations, so bit 0 is toggled to make the value differ
    // each time. For a node at 0x5000, a previous 0 gives 0x5001, then 0x5000, then 0x5001 again.
    output.setInt64(static_cast<std::int64_t>(address | (~previous & 1u)));
    data.setClean(plug);
    handled = true;
    return MS::kSuccess;
}

orvo::trelix::BraidNode* MayaBraidNodeAttrs::pullOutBraid(const MObject& node) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status) return nullptr;
    MPlug plug = fn.findPlug("outBraid", true, &status);
    if (!status) return nullptr;
    // Reading the plug evaluates it when dirty, so the node's `compute` rebuilds its children
    // before the address comes back.
    return LiveBraidNodeFromLink(static_cast<std::uint64_t>(plug.asInt64()));
}

MStatus AddNumericAttribute(MObject& attribute, MayaBraidNodeAttrs* attrs, const char* name, AttributeDataType type,
                            unsigned flags, double defaultValue, double min, double max) {
    // Indexed by AttributeDataType, so the order must match that enum's values.
    static const MFnNumericData::Type kTypes[] = {MFnNumericData::kBoolean, MFnNumericData::kInt,
                                                  MFnNumericData::kDouble};
    MStatus status;
    MFnNumericAttribute fn;
    attribute = fn.create(name, "", kTypes[type], defaultValue, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNumericAttribute::create");
        return status;
    }
    fn.setStorable(flags & kAttrStorable);
    fn.setWritable(flags & kAttrWritable);
    fn.setHidden(flags & kAttrHidden);
    if (min > -DBL_MAX) fn.setMin(min);
    if (max < DBL_MAX) fn.setMax(max);
    if (!(status = MPxNode::addAttribute(attribute))) {
        TRELIX_REPORT(status, "MPxNode::addAttribute");
        return status;
    }
    // Needs `attrs` to be initialised already, because the dependency is declared on its
    // `outBraid`.
    if (attrs) return attrs->setIsAffectedBy(attribute);
    return MS::kSuccess;
}
