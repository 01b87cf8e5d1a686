// The braid layout node: the standard layout parameters as attributes.
#include "MayaBraidLayoutNode.h"

#include <iostream>

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MPlug.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidNodeAttrs.h"

// Offers the parameters of a standard braid layout as Maya attributes and applies them to the
// layout object the node owns. compute() lets s_braidAttrs serve the plug first, then reads the
// parameters one by one into the setters of that same object. The Parameter enum indexes both the
// attribute table and s_parameters, so its order must match the rows.
MayaBraidNodeAttrs MayaBraidLayoutNode::s_braidAttrs;

namespace {

enum Parameter {
    kUnusedNumStrands,
    kNumStrands,
    kKnotSize,
    kKnotOffset,
    kKnotHeterogeneity,
    kBraidRadius,
    kBraidThickness,
    kStrandsRadius,
    kStrandsThickness,
    kStrandsHeterogeneityFreq,
    kStrandsHeterogeneityRange,
    kParameterCount
};

struct ParameterRow {
    const char* name;
    AttributeDataType type;
    double defaultValue, min, max;
};

// The array size is fixed by the enum: a surplus row fails to compile, but a forgotten one
// compiles as a zeroed row with a null name.
const ParameterRow kParameters[kParameterCount] = {
    {"numStrands", kAttrInt, 3, 3, 20},
    {"NumStrands", kAttrInt, 3, 3, 10},
    {"KnotSize", kAttrDouble, 1, 0.1, 10},
    {"KnotOffset", kAttrDouble, 0, 0, 1},
    {"KnotHeterogeneity", kAttrDouble, 0, 0, 5},
    {"BraidRadius", kAttrDouble, 1, 0, DBL_MAX},
    {"BraidThickness", kAttrDouble, 0.6, -DBL_MAX, DBL_MAX},
    {"StrandsRadius", kAttrDouble, 2, 0, DBL_MAX},
    {"StrandsThickness", kAttrDouble, 1, 0.01, 1},
    {"StrandsHeterogeneityFreq", kAttrDouble, 0, 0, 1},
    {"StrandsHeterogeneityRange", kAttrDouble, 0, 0, 1},
};

MObject s_parameters[kParameterCount];

}  // namespace

// The back pointer does not own the node. It is passed in while the node is still being
// constructed, so it is only stored here and not used.
MayaBraidLayoutNode::Internals::Internals(MayaBraidLayoutNode* node) : owner(node) {
    RegisterLiveBraidNode(this);
}

// Without this the registry would keep a pointer to a destroyed object.
MayaBraidLayoutNode::Internals::~Internals() {
    DeregisterLiveBraidNode(this);
}

MayaBraidLayoutNode::MayaBraidLayoutNode() : m_internals(std::make_unique<Internals>(this)) {}

MayaBraidLayoutNode::~MayaBraidLayoutNode() = default;

void* MayaBraidLayoutNode::creator() {
    return new MayaBraidLayoutNode;
}

MTypeId MayaBraidLayoutNode::getTypeId() {
    return MTypeId(0x11B2, 0xFD);
}

MStatus MayaBraidLayoutNode::initialize() {
    MStatus status = s_braidAttrs.initialize(true, false);
    if (!status) return status;
    for (int k = 0; k < kParameterCount; ++k) {
        const ParameterRow& row = kParameters[k];
        status = AddNumericAttribute(s_parameters[k], &s_braidAttrs, row.name, row.type, kAttrStorable | kAttrWritable,
                                     row.defaultValue, row.min, row.max);
        if (!status) return status;
    }
    return MS::kSuccess;
}

MStatus MayaBraidLayoutNode::compute(const MPlug& plug, MDataBlock& data) {
    bool handled = false;
    // The object passed here is the one the setters below change, so the parameters still reach it
    // after the plug has been served.
    MStatus status = s_braidAttrs.compute(handled, data, plug, m_internals.get());
    if (!status) {
        TRELIX_REPORT(status, "MayaBraidNodeAttrs::compute");
        return status;
    }
    if (!handled) {
        std::cerr << "[ymTressik] ERROR: MayaBraidLayoutNode::compute() - unrecognised plug:" << plug.name().asChar()
                  << std::endl;
        return MS::kUnknownParameter;
    }
    Internals& layout = *m_internals;
    // Starts at 1, past the numStrands row, so the strand count comes from NumStrands, whose row
    // allows 3 to 10.
    for (int k = kNumStrands; k < kParameterCount; ++k) {
        MDataHandle h = data.inputValue(s_parameters[k], &status);
        if (!status) {
            TRELIX_REPORT(status, "MDataBlock::inputValue");
            // Parameters set before a failed read keep their new values.
            return status;
        }
        // A new parameter needs an enumerator, a table row and a case here; without the case its
        // value is read and silently dropped.
        switch (k) {
            case kNumStrands: layout.setNumStrands(h.asInt()); break;
            case kKnotSize: layout.setKnotSize(h.asDouble()); break;
            case kKnotOffset: layout.setKnotOffset(h.asDouble()); break;
            case kKnotHeterogeneity: layout.setKnotHeterogeneity(h.asDouble()); break;
            case kBraidRadius: layout.setBraidRadius(h.asDouble()); break;
            case kBraidThickness: layout.setBraidThickness(h.asDouble()); break;
            case kStrandsRadius: layout.setStrandsRadius(h.asDouble()); break;
            case kStrandsThickness: layout.setStrandsThickness(h.asDouble()); break;
            case kStrandsHeterogeneityFreq: layout.setStrandsHeterogeneityFreq(h.asDouble()); break;
            case kStrandsHeterogeneityRange: layout.setStrandsHeterogeneityRange(h.asDouble()); break;
            default: break;
        }
    }
    return MS::kSuccess;
}
