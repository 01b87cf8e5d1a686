#pragma once
// The braid link of the braid node graph: each graph node owns one braid-library node object and
// publishes its address on `outBraid`; downstream nodes read those addresses on `inBraid` and make
// the objects their children. An address is only ever taken from a live object of this process:
// every graph node's object is entered in a registry for its lifetime, and a value on `inBraid`
// that names no registered object (a `setAttr`, a value left from a deleted node) reads as no link.
#include <cfloat>
#include <cstdint>

#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

namespace orvo::trelix {
class BraidNode;
}

/// Enters a braid-library node object in the registry of live objects, and takes it out again.
void RegisterLiveBraidNode(const orvo::trelix::BraidNode* node);
void DeregisterLiveBraidNode(const orvo::trelix::BraidNode* node);
/// The object a link value names (bit 0 cleared), or null when it names no live object.
orvo::trelix::BraidNode* LiveBraidNodeFromLink(std::uint64_t value);

class MayaBraidNodeAttrs {
public:
    /// `mode()` before `initialize`, with a single `inBraid`, with an array of them.
    enum Mode { kUninitialised = 0, kSingle = 1, kArray = 2 };

    /// Creates and adds `outBraid` then `inBraid` to the node class being initialised; `inBraid`
    /// affects `outBraid`.
    MStatus initialize(bool inputIsArray, bool outputHidden);
    /// `attribute` affects `outBraid`.
    MStatus setIsAffectedBy(MObject& attribute);
    /// `inBraid` affects `attribute`.
    MStatus setAffects(MObject& attribute);
    bool isClean(MDataBlock& data);
    /// Handles `outBraid` only: rebuilds the node's children from `inBraid` (live objects only)
    /// and publishes the node's address with bit 0 flipped from the previous value.
    MStatus compute(bool& handled, MDataBlock& data, const MPlug& plug, orvo::trelix::BraidNode* node);
    /// The live object `node` publishes, or null.
    static orvo::trelix::BraidNode* pullOutBraid(const MObject& node);

    MObject& inBraid() { return m_inBraid; }
    MObject& outBraid() { return m_outBraid; }
    int mode() const { return m_mode; }

private:
    MObject m_inBraid;
    MObject m_outBraid;
    int m_mode = kUninitialised;
};

/// Value types of AddNumericAttribute.
enum AttributeDataType { kAttrBoolean = 0, kAttrInt = 1, kAttrDouble = 2 };
/// Flag bits of AddNumericAttribute.
enum AttributeFlags : unsigned { kAttrStorable = 0x1, kAttrWritable = 0x2, kAttrHidden = 0x4 };

/// Creates a numeric attribute with an empty short name; a minimum only above -DBL_MAX, a maximum
/// only below DBL_MAX; adds it to the node class and, with `attrs`, makes it affect `outBraid`.
MStatus AddNumericAttribute(MObject& attribute, MayaBraidNodeAttrs* attrs, const char* name, AttributeDataType type,
                            unsigned flags, double defaultValue, double min = -DBL_MAX, double max = DBL_MAX);
