// The braid attribute vocabulary in its two forms, the curve get-or-create operations and the
// attribute set of braid node classes.
#include "MayaBraidUtils.h"

#include <x86intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include <maya/MArrayDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>
#include <maya/MVectorArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidWindMotionNode.h"
#include "core/BraidSet.h"
#include "core/BraidSettings.h"

using orvo::trelix::CurveData;
using orvo::trelix::CurveProperties;
using orvo::trelix::FiberProperties;
using orvo::trelix::HullProperties;
using orvo::trelix::InputBraidData;
using orvo::trelix::ScalpProperties;
using orvo::trelix::StandardBraidLayoutParameters;
using orvo::trelix::TuftProperties;

namespace {

// Sentinels for an open end. SetNumericAttributeLimits compares strictly against them, so passing
// one leaves that limit unset.
constexpr double kNoMin = kTrelixNoMinimum;
constexpr double kNoMax = kTrelixNoMaximum;

using orvo::trelix::BraidSettingRow;
using orvo::trelix::kBraidLayoutRows;
using orvo::trelix::kBraidPropertyRows;

// The one child without a table row is Topology at index 0, hence the subtraction: child k is
// described by row k - 1. A row added without raising the count stops the build here and does not
// shift values at run time.
static_assert(orvo::trelix::kBraidPropertyRowCount == kBraidPropertiesChildCount - 1,
              "children 2 to 33 of BraidProperties are the braid property settings");
// Layout layers have no such extra child, so child k and row k match directly.
static_assert(orvo::trelix::kBraidLayoutRowCount == kBraidLayoutChildCount,
              "the children of a layout layer are the layout settings");
static_assert(kNoMin == orvo::trelix::kBraidSettingNoMinimum && kNoMax == orvo::trelix::kBraidSettingNoMaximum,
              "the settings' open ends are the limit setter's sentinels");

/// The node form is selected by a node-class pointer, the curve form by the curve's object.
template <typename Target>
constexpr bool kCurveForm = std::is_same_v<Target, MObject>;

// The pointer just selects this overload and is not read; initialize() passes null. The attribute
// joins the node class being initialized, so this form is for use during class initialization.
MStatus AddTo(MPxNode*, MDGModifier*, const MObject& attribute, const char* /*what*/) {
    const MStatus status = MPxNode::addAttribute(attribute);
    if (!status) TRELIX_REPORT(status, "MPxNode::addAttribute");
    return status;
}

/// Without a modifier the attribute goes straight onto the curve; with one it is queued and the
/// modifier run at once (not run when queueing fails).
MStatus AddTo(MObject node, MDGModifier* modifier, const MObject& attribute, const char* what) {
    MStatus status;
    if (modifier) {
        status = modifier->addAttribute(node, attribute);
        if (!status) {
            TRELIX_REPORT(status, "MDGModifier::addAttribute");
            return status;
        }
        // Run now because callers look the attribute up by name straight afterwards, and a queued
        // attribute would not be found. The modifier keeps the step for undo.
        status = modifier->doIt();
        if (!status) TRELIX_REPORT(status, "MDGModifier::doIt");
        return status;
    }
    MFnDependencyNode fnNode(node, &status);
    if (status) status = fnNode.addAttribute(attribute);
    // `what` names the failing call in the report for this direct path; the modifier path reports
    // its own two calls.
    if (!status) TRELIX_REPORT(status, what);
    return status;
}

// Both a null table and a null slot mean that the object is not wanted. The curve functions below
// pass a null table, as they find their plugs by name.
void Keep(MObject* const* outputs, unsigned k, const MObject& attribute) {
    if (outputs && outputs[k]) *outputs[k] = attribute;
}

/// One numeric child's value as its record field holds it.
template <typename Field>
Field ReadChild(MDataHandle& element, const MObject& child) {
    // The branch is taken at compile time from the record field's type. It must agree with the
    // row's `integral` flag, by which CreateNumericChild made the attribute an int or a double.
    if constexpr (std::is_integral_v<Field>)
        return static_cast<Field>(element.child(child).asInt());
    else
        return element.child(child).asDouble();
}

/// Creates one numeric child with the flags of its form and its limits.
template <typename Target>
MObject CreateNumericChild(const BraidSettingRow& row, const char* name) {
    MFnNumericAttribute fnAttr;
    const MFnNumericData::Type type = row.integral ? MFnNumericData::kInt : MFnNumericData::kDouble;
    MObject attribute = fnAttr.create(name, "", type, row.defaultValue);
    // The values are saved on the curve, which owns them. The node receives them through
    // connections, so storing them there as well would keep a second copy.
    fnAttr.setStorable(kCurveForm<Target>);
    fnAttr.setWritable(true);
    // Rows have no soft minimum, so the sentinel is passed in its place. The hard limits and soft
    // maximum come from the row, and sentinels among them are skipped too.
    SetNumericAttributeLimits(fnAttr, row.min, row.max, kNoMin, row.softMax);
    // Just the curve's attributes are edited and animated by the user; those of the node are
    // hidden inputs.
    if (kCurveForm<Target>) fnAttr.setKeyable(true);
    return attribute;
}

/// Storable, writable, and in the node form an array element per input, hidden, deleted with its connection.
template <typename Target>
void SetInputCompoundFlags(MFnAttribute& fnAttr) {
    fnAttr.setStorable(kCurveForm<Target>);
    fnAttr.setWritable(true);
    // One element per connected curve. With kDelete the element goes away with its connection, and
    // the getters below depend on that: a missing element is how they recognise an input that is
    // gone.
    if (!kCurveForm<Target>) {
        fnAttr.setArray(true);
        fnAttr.setHidden(true);
        fnAttr.setDisconnectBehavior(MFnAttribute::kDelete);
    }
}

/// Groups the children in a compound with the flags of its form and adds it; on success hands out
/// the children and then the compound through `outputs`.
template <typename Target>
MStatus AddInputCompound(Target target, MDGModifier* modifier, const MString& name, const MObject* children,
                         unsigned count, MObject* const* outputs) {
    // `outputs`, when given, needs count + 1 slots: the children at 0 to count - 1 and the
    // compound at `count`. Nothing is written to it on failure.
    MStatus status;
    MFnCompoundAttribute fnCompound;
    MObject compound = fnCompound.create(name, "", &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnCompoundAttribute::create");
        return status;
    }
    SetInputCompoundFlags<Target>(fnCompound);
    // The children go in before the compound is added to its target, as adding the compound brings
    // them along with it.
    for (unsigned k = 0; k < count; ++k) fnCompound.addChild(children[k]);
    status = AddTo(target, modifier, compound, "MFnDependencyNode::addAttribute");
    if (!status) return status;
    for (unsigned k = 0; k < count; ++k) Keep(outputs, k, children[k]);
    Keep(outputs, count, compound);
    return MS::kSuccess;
}

// `format` must hold exactly one %u; layer 0 with "BraidLayoutParams%u" gives
// "BraidLayoutParams0". snprintf cuts a longer text at 63 characters.
MString LayerName(const char* format, unsigned layer) {
    char text[64];
    std::snprintf(text, sizeof text, format, layer);
    return MString(text);
}

/// The name of a layout setting's child in one layer: the setting's name and the layer number.
MString LayerChildName(const BraidSettingRow& row, unsigned layer) {
    char text[64];
    // The number keeps names apart between layers: attribute names are unique on a node even when
    // the attributes sit in different compounds. A row named X becomes X0 in layer 0 and X1 in
    // layer 1.
    std::snprintf(text, sizeof text, "%s%u", row.name, layer);
    return MString(text);
}

/// A fresh seed: the time-stamp counter through one multiplicative congruential step, top 31 bits.
int FreshRandomSeed() {
    // The unsigned product wraps modulo 2^64, which is well defined. The low bits are poor: with
    // an odd multiplier the lowest one equals that of the counter. Shifting by 33 keeps the upper
    // 31, so the seed lies between 0 and 2147483647 and is never negative.
    const std::uint64_t product = static_cast<std::uint64_t>(__rdtsc()) * 6364136223846793005ull;
    return static_cast<int>(product >> 33);
}

}  // namespace

// Sets the limits in the order min, max, soft min, soft max and stops at the first failure, so the
// limits before it stay set and those after it do not. A minimum of 0 with the other three at
// their sentinels makes one call, setMin(0).
MStatus SetNumericAttributeLimits(MFnNumericAttribute& attr, double min, double max, double softMin,
                                  double softMax) {
    MStatus status;
    if (min > kNoMin) {
        status = attr.setMin(min);
        if (!status) {
            TRELIX_REPORT(status, "MFnNumericAttribute::setMin");
            return status;
        }
    }
    if (max < kNoMax) {
        status = attr.setMax(max);
        if (!status) {
            TRELIX_REPORT(status, "MFnNumericAttribute::setMax");
            return status;
        }
    }
    if (softMin > kNoMin) {
        status = attr.setSoftMin(softMin);
        if (!status) {
            TRELIX_REPORT(status, "MFnNumericAttribute::setSoftMin");
            return status;
        }
    }
    if (softMax < kNoMax) {
        status = attr.setSoftMax(softMax);
        if (!status) {
            TRELIX_REPORT(status, "MFnNumericAttribute::setSoftMax");
            return status;
        }
    }
    return MS::kSuccess;
}

// Builds the BraidProperties compound for either form: child 0 is the Topology string, and the
// numeric settings follow in row order. getBraidProperties() reads the children back by position,
// so this order must not change without it.
template <typename Target>
MStatus AddBraidPropertiesAttributes(Target target, MDGModifier* modifier, MObject* const* outputs) {
    MStatus status;
    MFnStringData fnString;
    MObject topologyDefault = fnString.create("Standard", &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnStringData::create");
        return status;
    }
    MObject children[kBraidPropertiesChildCount];
    {
        // The layout type name is stored with the other properties but read by no record.
        MFnTypedAttribute fnTyped;
        MStatus created;
        children[0] = fnTyped.create("Topology", "", MFnData::kString, topologyDefault, &created);
        if (created) {
            // The same form rules as for the numeric children: stored and keyable on a curve, a
            // plain input on a node.
            fnTyped.setStorable(kCurveForm<Target>);
            fnTyped.setWritable(true);
            if (kCurveForm<Target>) fnTyped.setKeyable(true);
        }
    }
    // Starts at 1 because Topology has taken slot 0; the row index is therefore one less than the
    // child index.
    for (unsigned k = 1; k < kBraidPropertiesChildCount; ++k)
        children[k] = CreateNumericChild<Target>(kBraidPropertyRows[k - 1], kBraidPropertyRows[k - 1].name);

    return AddInputCompound(target, modifier, "BraidProperties", children, kBraidPropertiesChildCount, outputs);
}

// Builds the layout compound of one layer. Child and compound names both carry the layer number,
// so several layers can live on the same node.
template <typename Target>
MStatus AddBraidNodeAttributes(Target target, unsigned layer, MDGModifier* modifier,
                               MObject* const* outputs) {
    MObject children[kBraidLayoutChildCount];
    for (unsigned k = 0; k < kBraidLayoutChildCount; ++k)
        children[k] = CreateNumericChild<Target>(kBraidLayoutRows[k], LayerChildName(kBraidLayoutRows[k], layer).asChar());
    return AddInputCompound(target, modifier, LayerName("BraidLayoutParams%u", layer), children,
                            kBraidLayoutChildCount, outputs);
}

// Adds the render mode as an attribute of its own, outside the compounds. A curve has a single
// value, while a node has an array with one element per curve.
template <typename Target>
MStatus AddBraidRenderModeAttribute(Target target, MDGModifier* modifier, MObject* output) {
    MFnEnumAttribute fnEnum;
    // The default 1 is "Strands", so a curve that has just received the attribute is drawn and not
    // disabled.
    MObject attribute = fnEnum.create("RenderMode", "", 1);
    fnEnum.addField("Disabled", 0);
    fnEnum.addField("Strands", 1);
    fnEnum.addField("Fibers", 2);
    if (kCurveForm<Target>) {
        fnEnum.setStorable(true);
        fnEnum.setWritable(true);
        fnEnum.setKeyable(true);
    } else {
        // The same flags as the node's compounds, set here by hand because this attribute does not
        // pass through AddInputCompound.
        fnEnum.setArray(true);
        fnEnum.setHidden(true);
        fnEnum.setStorable(false);
        fnEnum.setWritable(true);
        fnEnum.setDisconnectBehavior(MFnAttribute::kDelete);
    }
    const MStatus status = AddTo(target, modifier, attribute, "MFnDependencyNode::addAttribute");
    if (status && output) *output = attribute;
    return status;
}

// The templates are defined in this source file, so other source files can link only against the
// instantiations listed here. A new target type needs its own lines, or its callers fail to link.
template MStatus AddBraidPropertiesAttributes<MPxNode*>(MPxNode*, MDGModifier*, MObject* const*);
template MStatus AddBraidPropertiesAttributes<MObject>(MObject, MDGModifier*, MObject* const*);
template MStatus AddBraidNodeAttributes<MPxNode*>(MPxNode*, unsigned, MDGModifier*, MObject* const*);
template MStatus AddBraidNodeAttributes<MObject>(MObject, unsigned, MDGModifier*, MObject* const*);
template MStatus AddBraidRenderModeAttribute<MPxNode*>(MPxNode*, MDGModifier*, MObject*);
template MStatus AddBraidRenderModeAttribute<MObject>(MObject, MDGModifier*, MObject*);

// Gets the compound's plug and creates the whole group on first use. The seed and the layout name
// are written just in that case, so a curve that already has the compound keeps its values.
MStatus GetCurveBraidPropertiesPlug(MPlug& plug, MObject& curve, MDGModifier* modifier) {
    MStatus status;
    MFnNurbsCurve fnCurve(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNurbsCurve::MFnNurbsCurve");
        return status;
    }
    if (!fnCurve.hasAttribute("BraidProperties")) {
        status = AddBraidPropertiesAttributes(curve, modifier, nullptr);
        if (!status) return status;
        // Each new braid gets its own seed; failing to seed it leaves the default and is no failure.
        MStatus found;
        MPlug seed = fnCurve.findPlug("RandomSeed", true, &found);
        if (found) {
            // Drawn once and stored as a value. With a modifier it is written through it, so undo
            // and redo give back the same seed and not a new one.
            const int value = FreshRandomSeed();
            if (modifier) {
                if (modifier->newPlugValueInt(seed, value)) modifier->doIt();
            } else {
                seed.setInt(value);
            }
        }
        // A scene file keeps a dynamic string's value, not its default data: the layout name is
        // written as a value so that it survives a save and open.
        MPlug topology = fnCurve.findPlug("Topology", true, &found);
        if (found) {
            if (modifier) {
                if (modifier->newPlugValueString(topology, "Standard")) modifier->doIt();
            } else {
                topology.setString("Standard");
            }
        }
    }
    // Looked up by name whether the compound was just created or was there before, so both cases
    // return the same kind of plug.
    plug = fnCurve.findPlug("BraidProperties", true, &status);
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
    return status;
}

// Gets the layout plug of one layer, creating that layer's compound when the curve lacks it. Other
// layers are not touched.
MStatus GetCurveBraidNodeParametersPlug(MPlug& plug, MObject& curve, unsigned layer, MDGModifier* modifier) {
    MStatus status;
    MFnNurbsCurve fnCurve(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNurbsCurve::MFnNurbsCurve");
        return status;
    }
    const MString name = LayerName("BraidLayoutParams%u", layer);
    // A failed declaration was reported where it failed; the lookup below then fails too.
    if (!fnCurve.hasAttribute(name)) AddBraidNodeAttributes(curve, layer, modifier, nullptr);
    plug = fnCurve.findPlug(name, false, &status);
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
    return status;
}

// Finds the radius among a layer's children by name, so it does not depend on the child's position
// in the table. The layer is created first if it is absent.
MStatus GetCurveBraidNodeRadiusPlug(MPlug& plug, MObject& curve, unsigned layer, MDGModifier* modifier) {
    MPlug compound;
    const MStatus status = GetCurveBraidNodeParametersPlug(compound, curve, layer, modifier);
    if (!status) return status;
    const unsigned count = compound.numChildren();
    for (unsigned k = 0; k < count; ++k) {
        // `plug` is also the loop's working variable: after a failure it holds the last child
        // looked at, so use it only on success.
        plug = compound.child(k);
        // A substring test, because the child's name ends in the layer number: "BraidRadius0"
        // contains "BraidRadius". indexW() gives -1 when there is no match.
        if (plug.partialName().indexW("BraidRadius") >= 0) return MS::kSuccess;
    }
    return MS::kFailure;
}

MStatus GetCurveBraidRenderModePlug(MPlug& plug, MObject& curve, MDGModifier* modifier) {
    MStatus status;
    MFnNurbsCurve fnCurve(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNurbsCurve::MFnNurbsCurve");
        return status;
    }
    // Created on demand like the compounds; an existing attribute and its value are left as they
    // are.
    if (!fnCurve.hasAttribute("RenderMode")) {
        status = AddBraidRenderModeAttribute(curve, modifier, nullptr);
        if (!status) return status;
    }
    plug = fnCurve.findPlug("RenderMode", true, &status);
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
    return status;
}

// ---------------------------------------------------------------------------------------------
// MayaBraidPropertiesAttr

/// The 84 attribute objects of the set, in declaration-record order.
struct MayaBraidPropertiesAttr::Attributes {
    // The children come first and the compound itself last, at index kBraidPropertiesChildCount,
    // as AddInputCompound hands them out. The layers follow the same pattern.
    MObject properties[kBraidPropertiesAttrCount];
    BraidNodeAttributes layers[kBraidLayoutLayerCount];
    // Indexed by the InputArray enumerators, such as kInCurve.
    MObject inputs[kInputArrayCount];
    MObject renderMode;
};

MayaBraidPropertiesAttr::MayaBraidPropertiesAttr() : m_attrs(new Attributes) {}

MayaBraidPropertiesAttr::~MayaBraidPropertiesAttr() {
    // The set owns its attribute table: allocated in the constructor and freed here.
    delete m_attrs;
}

// Creates the node class's attributes in the order layers, properties, render mode, curve inputs.
// A failure skips the remaining steps, so after one the set is incomplete and its getters may
// return null objects.
MStatus MayaBraidPropertiesAttr::initialize() {
    MStatus status;
    for (unsigned layer = 0; layer < kBraidLayoutLayerCount && status; ++layer) {
        MObject* outputs[kBraidLayoutAttrCount];
        // The slots point into m_attrs, so the creation function fills the table directly. The
        // last slot receives the compound.
        for (unsigned k = 0; k < kBraidLayoutAttrCount; ++k) outputs[k] = &m_attrs->layers[layer].attrs[k];
        // The typed null pointer chooses the node form of the template; nothing dereferences it.
        status = AddBraidNodeAttributes(static_cast<MPxNode*>(nullptr), layer, nullptr, outputs);
    }
    if (status) {
        MObject* outputs[kBraidPropertiesAttrCount];
        for (unsigned k = 0; k < kBraidPropertiesAttrCount; ++k) outputs[k] = &m_attrs->properties[k];
        status = AddBraidPropertiesAttributes(static_cast<MPxNode*>(nullptr), nullptr, outputs);
    }
    if (status) status = AddBraidRenderModeAttribute(static_cast<MPxNode*>(nullptr), nullptr, &m_attrs->renderMode);
    if (status) status = addCurveAttributes();
    if (!status) TRELIX_REPORT(status, "MayaBraidPropertiesAttr::initialize");
    return status;
}

MStatus MayaBraidPropertiesAttr::addCurveAttributes() {
    // The order of the rows must match the InputArray enumerators. Row k is stored in inputs[k]
    // and read back as inputs[kInNormalValues] and the like, so swapping two rows would make the
    // readers take the wrong array.
    static const struct {
        const char* name;
        MFnData::Type type;
    } kInputs[kInputArrayCount] = {
        {"inCurve", MFnData::kNurbsCurve},
        {"inNormalValues", MFnData::kVectorArray},
        {"inNormalParams", MFnData::kDoubleArray},
        {"inRadiusValues", MFnData::kDoubleArray},
        {"inRadiusParams", MFnData::kDoubleArray},
    };
    for (unsigned k = 0; k < kInputArrayCount; ++k) {
        MStatus status;
        MFnTypedAttribute fnAttr;
        m_attrs->inputs[k] = fnAttr.create(kInputs[k].name, "", kInputs[k].type, MObject::kNullObj, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnTypedAttribute::create");
            return status;
        }
        // Curve and samples arrive through connections and are not saved with the node; their
        // lasting copy is on the curve.
        fnAttr.setStorable(false);
        fnAttr.setWritable(true);
        fnAttr.setArray(true);
        fnAttr.setHidden(true);
        // Disconnecting deletes the element, which getBraidCurveData() then reports as a missing
        // input.
        fnAttr.setDisconnectBehavior(MFnAttribute::kDelete);
        status = MPxNode::addAttribute(m_attrs->inputs[k]);
        if (!status) {
            TRELIX_REPORT(status, "MPxNode::addAttribute");
            return status;
        }
    }
    return MS::kSuccess;
}

MStatus MayaBraidPropertiesAttr::setAffects(MObject&) {
    return MS::kSuccess;
}

MObject& MayaBraidPropertiesAttr::getInputCurvesAttr() {
    return m_attrs->inputs[kInCurve];
}

MObject& MayaBraidPropertiesAttr::getBraidPropertiesAttr() {
    // The index one past the last child is the compound's slot.
    return m_attrs->properties[kBraidPropertiesChildCount];
}

MObject& MayaBraidPropertiesAttr::getBraidLayoutAttr(unsigned layer) {
    // `layer` is not checked; it must be below kBraidLayoutLayerCount.
    return m_attrs->layers[layer].compound();
}

MObject& MayaBraidPropertiesAttr::getBraidRenderModeAttr() {
    return m_attrs->renderMode;
}

// Turns a position among the existing elements into the logical index the other getters take. With
// elements 0 and 3 present, k = 1 gives 3. Returns -1 when there is no k-th element, which ends a
// loop over k.
int MayaBraidPropertiesAttr::getBraidPlugIdx(MDataBlock& block, unsigned k) const {
    MArrayDataHandle curves = block.inputArrayValue(m_attrs->inputs[kInCurve]);
    if (!curves.jumpToArrayElement(k)) return -1;
    return static_cast<int>(curves.elementIndex());
}

bool MayaBraidPropertiesAttr::getBraidProperties(CurveProperties& curve, HullProperties& hull,
                                                 FiberProperties& fiber, TuftProperties& tuft,
                                                 ScalpProperties& scalp, MDataBlock& block, unsigned i) {
    MArrayDataHandle elements = block.inputArrayValue(getBraidPropertiesAttr());
    // `i` is a logical index. When the element is absent the records are left as the caller passed
    // them.
    if (!elements.jumpToElement(i)) return false;
    MDataHandle element = elements.inputValue();
    // Children 2 to 33 in order; the record fields follow the same order.
    unsigned n = 1;
    // The visitor names no attribute, so field and child are matched by counting alone: `n` starts
    // at 1 to pass over Topology and moves on once per field. The order of visiting must stay that
    // of the rows, or values land in the wrong fields without an error.
    orvo::trelix::VisitBraidProperties(curve, hull, fiber, tuft, scalp, [&](const BraidSettingRow&, auto& field) {
        field = ReadChild<std::decay_t<decltype(field)>>(element, m_attrs->properties[n++]);
    });
    // Runs after the last field is filled, so it sees the complete records and not a mix of old
    // and new values.
    orvo::trelix::AdmitBraidSettings(curve, hull, fiber, tuft, scalp);
    return true;
}

bool MayaBraidPropertiesAttr::getBraidLayoutParams(StandardBraidLayoutParameters& params, MDataBlock& block,
                                                   unsigned layer, unsigned i) {
    BraidNodeAttributes& attrs = m_attrs->layers[layer];
    MArrayDataHandle elements = block.inputArrayValue(attrs.compound());
    if (!elements.jumpToElement(i)) return false;
    MDataHandle element = elements.inputValue();
    // Starts at 0, unlike the properties above, because a layout compound has no string child in
    // front of its settings.
    unsigned n = 0;
    orvo::trelix::VisitBraidLayout(params, [&](const BraidSettingRow&, auto& field) {
        field = ReadChild<std::decay_t<decltype(field)>>(element, attrs.attrs[n++]);
    });
    orvo::trelix::AdmitBraidSettings(params);
    return true;
}

bool MayaBraidPropertiesAttr::getBraidRenderMode(int& mode, MDataBlock& block, unsigned i) {
    MArrayDataHandle elements = block.inputArrayValue(m_attrs->renderMode);
    if (!elements.jumpToElement(i)) return false;
    // Maya keeps an enum's value as a short, so it is read as one and widened. `mode` is not
    // changed when the element is absent.
    mode = elements.inputValue().asShort();
    return true;
}

// Gathers the settings of one braid from its three inputs at the same logical index. The curve and
// its samples are read separately by getBraidCurveData().
bool MayaBraidPropertiesAttr::getInputBraidProperties(InputBraidData& data, MDataBlock& block, unsigned i) {
    if (!getBraidProperties(data.curveProperties, data.hullProperties, data.fiberProperties,
                            data.tuftProperties, data.scalpProperties, block, i))
        return false;
    int mode = 0;
    if (!getBraidRenderMode(mode, block, i)) return false;
    // Just layer 0 is read. When it is missing the result is false although the properties and the
    // mode have already been stored, so `data` is complete only on true.
    const bool layout = getBraidLayoutParams(data.layoutParameters, block, 0, i);
    data.renderMode = mode;
    return layout;
}

namespace {

/// Element i of a double-array input, copied into `out`; false when the element is absent.
bool ReadDoubleArrayElement(std::vector<double>& out, MDataBlock& block, const MObject& attribute, unsigned i) {
    MArrayDataHandle elements = block.inputArrayValue(attribute);
    // A logical index, as in the getters above, so that settings and samples of one braid come
    // from the same element number.
    if (!elements.jumpToElement(i)) return false;
    MFnDoubleArrayData fnData(elements.inputValue().data());
    const MDoubleArray values = fnData.array();
    out.assign(values.length(), 0.0);
    for (unsigned k = 0; k < values.length(); ++k) out[k] = values[k];
    return true;
}

}  // namespace

// Copies the curve and its samples from the inputs into plain arrays. On false, `why` (which may
// be null) gets the reason and `data` may be partly filled. Control points and knots are both
// checked before either is stored, so a curve rejected for them leaves the earlier arrays of
// `data` in place.
bool MayaBraidPropertiesAttr::getBraidCurveData(CurveData& data, double (*matrix)[4], MDataBlock& block, unsigned i,
                                                std::string* why) {
    const auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // An element that is gone broke its connection (the inputs are deleted with it).
    const auto missing = [&](InputArray input) {
        // Builds the text from the attribute's own name: for braid 2 without a curve it reads "its
        // input inCurve[2] is not connected".
        return fail("its input " + std::string(MFnAttribute(m_attrs->inputs[input]).name().asChar()) + "[" +
                    std::to_string(i) + "] is not connected");
    };
    MArrayDataHandle curves = block.inputArrayValue(m_attrs->inputs[kInCurve]);
    if (!curves.jumpToElement(i)) return missing(kInCurve);
    MDataHandle element = curves.inputValue();
    // A null `matrix` means the caller does not need it, and the check for finite values is then
    // skipped as well.
    if (matrix) {
        // The transform is handed out separately because the control points below are taken in
        // object space. Baking it into the points too would apply it twice.
        const MMatrix& world = element.geometryTransformMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                if (!std::isfinite(world(r, c))) return fail("the world matrix of its curve is not finite");
                // Written entry by entry, so a bad entry leaves the ones before it already
                // overwritten; use the matrix only on success.
                matrix[r][c] = world(r, c);
            }
    }
    MFnNurbsCurve fnCurve(element.asNurbsCurve());
    MPointArray cvs;
    fnCurve.getCVs(cvs, MSpace::kObject);
    // A point that is no number makes every strand, hull and fiber of the braid NaN.
    for (unsigned k = 0; k < cvs.length(); ++k)
        if (!std::isfinite(cvs[k].x) || !std::isfinite(cvs[k].y) || !std::isfinite(cvs[k].z) ||
            !std::isfinite(cvs[k].w))
            return fail("control point " + std::to_string(k) + " of its curve is not finite");
    MDoubleArray knots;
    fnCurve.getKnots(knots);
    for (unsigned k = 0; k < knots.length(); ++k)
        if (!std::isfinite(knots[k])) return fail("knot " + std::to_string(k) + " of its curve is not finite");
    // Four doubles per point, weight last: point 2 occupies indices 8 to 11. The size is computed
    // as size_t so that a large count does not overflow unsigned.
    data.cvs.assign(static_cast<std::size_t>(cvs.length()) * 4, 0.0);
    for (unsigned k = 0; k < cvs.length(); ++k) {
        data.cvs[4 * k + 0] = cvs[k].x;
        data.cvs[4 * k + 1] = cvs[k].y;
        data.cvs[4 * k + 2] = cvs[k].z;
        data.cvs[4 * k + 3] = cvs[k].w;
    }
    data.knots.assign(knots.length(), 0.0);
    for (unsigned k = 0; k < knots.length(); ++k) data.knots[k] = knots[k];

    MArrayDataHandle normals = block.inputArrayValue(m_attrs->inputs[kInNormalValues]);
    if (!normals.jumpToElement(i)) return missing(kInNormalValues);
    MFnVectorArrayData fnNormals(normals.inputValue().data());
    const MVectorArray values = fnNormals.array();
    // Three doubles per normal, so normal k starts at 3 * k, and its parameter is entry k of
    // normalParams.
    data.normalValues.assign(static_cast<std::size_t>(values.length()) * 3, 0.0);
    for (unsigned k = 0; k < values.length(); ++k) {
        data.normalValues[3 * k + 0] = values[k].x;
        data.normalValues[3 * k + 1] = values[k].y;
        data.normalValues[3 * k + 2] = values[k].z;
    }
    if (!ReadDoubleArrayElement(data.normalParams, block, m_attrs->inputs[kInNormalParams], i))
        return missing(kInNormalParams);
    if (!ReadDoubleArrayElement(data.radiusValues, block, m_attrs->inputs[kInRadiusValues], i))
        return missing(kInRadiusValues);
    if (!ReadDoubleArrayElement(data.radiusParams, block, m_attrs->inputs[kInRadiusParams], i))
        return missing(kInRadiusParams);
    return true;
}

// Finds the next unconnected curve element after `start`, which is itself tried last. With
// elements 1 and 2 connected, start 0 gives 3. To begin the search at element 0, pass 4294967295,
// which the first increment wraps to 0.
unsigned MayaBraidPropertiesAttr::getNextFreePlugIdx(MObject node, unsigned start) const {
    MPlug curves(node, m_attrs->inputs[kInCurve]);
    unsigned index = start;
    do {
        ++index;  // wraps past 4294967295 to 0
    } while (curves.elementByLogicalIndex(index).isConnected());
    return index;
}

// Sorts a dirty plug into the kind of input it belongs to and gives the logical index of the braid
// concerned, so that a caller can tell which braid changed and in what respect.
int MayaBraidPropertiesAttr::checkDirtyPlug(unsigned& index, const MPlug& plug) const {
    // A child is raised to its compound first, then the element to its array. For a setting inside
    // BraidLayoutParams0[2] this gives the element, index 2 and finally the array's attribute.
    MPlug taken = plug.isChild() ? plug.parent() : plug;
    // Stays so when the plug is not an array element, for example when it is the whole array; no
    // single braid can be named then.
    index = kNoElement;
    if (taken.isElement()) {
        index = taken.logicalIndex();
        taken = taken.array();
    }
    const MObject attribute = taken.attribute();
    for (const MObject& input : m_attrs->inputs)
        if (attribute == input) return kCurveOrSamples;
    // Comparing with the compound is enough, as a child plug was replaced by its parent above.
    if (attribute == m_attrs->properties[kBraidPropertiesChildCount]) return kPropertiesOrLayout;
    for (const BraidNodeAttributes& layer : m_attrs->layers)
        if (attribute == layer.attrs[kBraidLayoutChildCount]) return kPropertiesOrLayout;
    if (attribute == m_attrs->renderMode) return kRenderMode;
    return kNotInput;
}

// ---------------------------------------------------------------------------------------------
// Curve-side braid data

namespace {

/// Finds or creates an int attribute (default 0), as the typed routine does for data attributes.
MStatus GetOrCreateIntPlug(MPlug& plug, MObject& curve, const char* name, MDGModifier* modifier) {
    return GetOrCreateDynamicPlug(plug, curve, name, modifier, [&] {
        MFnNumericAttribute fnAttr;
        return fnAttr.create(name, "", MFnNumericData::kInt, 0);
    });
}

// Creates the attribute when needed, then sets it. Without a modifier the value is written
// directly and the caller has no undo for it; with one it is queued and run at once.
MStatus SetIntValue(MObject& curve, const char* name, int value, MDGModifier* modifier) {
    MPlug plug;
    MStatus status = GetOrCreateIntPlug(plug, curve, name, modifier);
    if (!status) return status;
    if (!modifier) return plug.setInt(value);
    status = modifier->newPlugValueInt(plug, value);
    if (status) status = modifier->doIt();
    return status;
}

/// The double-array data of a plug, or false when the plug holds none; `failed` is set (and the
/// failure reported) when the data is of another kind.
template <typename Fn, typename Out>
bool ReadArrayPlug(const MPlug& plug, Out& out, MStatus& failed) {
    MStatus status;
    MObject data = plug.asMObject(&status);
    // An empty plug is not an error: the result is false while `failed` keeps its initial success.
    // Callers have to look at both to tell "nothing stored" from "wrong kind of data".
    if (!status || data.isNull()) return false;
    Fn fnData(data, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnArrayData::MFnArrayData");
        failed = status;
        return false;
    }
    out = fnData.array();
    return true;
}

// A plug without data leaves `out` as it was and still returns success. Callers that must not keep
// old values clear the array first, as GetCurveAttributes and GetRefCurveAttributes do.
MStatus ReadDoublesInto(std::vector<double>& out, const MPlug& plug) {
    MDoubleArray values;
    MStatus failed;
    if (ReadArrayPlug<MFnDoubleArrayData>(plug, values, failed)) {
        out.resize(values.length());
        for (unsigned k = 0; k < values.length(); ++k) out[k] = values[k];
    }
    return failed;
}

// As ReadDoublesInto, with x, y, z of each vector side by side: n vectors give 3n doubles.
MStatus ReadVectorsInto(std::vector<double>& out, const MPlug& plug) {
    MVectorArray values;
    MStatus failed;
    if (ReadArrayPlug<MFnVectorArrayData>(plug, values, failed)) {
        out.resize(static_cast<std::size_t>(values.length()) * 3);
        for (unsigned k = 0; k < values.length(); ++k) {
            out[3 * k + 0] = values[k].x;
            out[3 * k + 1] = values[k].y;
            out[3 * k + 2] = values[k].z;
        }
    }
    return failed;
}

// Writes straight to the plug with no modifier, so the change is not part of any modifier's undo.
// An empty vector is stored as an empty array and not as missing data.
MStatus WriteDoubles(MPlug& plug, const std::vector<double>& values) {
    MDoubleArray array;
    for (double v : values) array.append(v);
    MStatus status;
    MObject data = MFnDoubleArrayData().create(array, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDoubleArrayData::create");
        return status;
    }
    status = plug.setValue(data);
    if (!status) TRELIX_REPORT(status, "MPlug::setValue");
    return status;
}

MStatus WriteVectors(MPlug& plug, const std::vector<double>& values) {
    MVectorArray array;
    // Takes whole triples and ignores one or two values left over at the end.
    for (std::size_t k = 0; k + 2 < values.size(); k += 3) array.append(MVector(values[k], values[k + 1], values[k + 2]));
    MStatus status;
    MObject data = MFnVectorArrayData().create(array, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnVectorArrayData::create");
        return status;
    }
    status = plug.setValue(data);
    if (!status) TRELIX_REPORT(status, "MPlug::setValue");
    return status;
}

}  // namespace

MStatus GetTrelixEnablePlug(MPlug& plug, MObject& curve, MDGModifier* modifier) {
    return GetOrCreateIntPlug(plug, curve, "TrelixEnable", modifier);
}

MStatus GetBraidAttrVersionPlug(MPlug& plug, MObject& curve, MDGModifier* modifier) {
    return GetOrCreateIntPlug(plug, curve, "BraidAttribVersion", modifier);
}

// Creates the attribute through the general typed routine; SetScalpMeshPath below makes its own,
// with the storable, writable and keyable flags set explicitly. Whichever runs first on a curve
// decides which attribute it gets.
MStatus GetScalpMeshPathPlug(MPlug& plug, MObject& curve, MDGModifier* modifier) {
    return GetOrCreateDynamicAttrPlug(plug, curve, "ScalpMeshPath", MFnData::kString, modifier);
}

MStatus GetRefScalpTopologyPlug(MPlug& plug, MObject& curve, MDGModifier* modifier) {
    return GetOrCreateDynamicAttrPlug(plug, curve, "RefScalpTopology", MFnData::kDoubleArray, modifier);
}

// The values come first and then the parameters. connectCurve() and disconnectCurve() rely on this
// argument order when they fill samples[2] and samples[3].
MStatus GetSampledRadiusPlugs(MPlug& valuesPlug, MPlug& paramsPlug, MObject& curve, MDGModifier* modifier) {
    MStatus status = GetOrCreateDynamicAttrPlug(valuesPlug, curve, "RadiusValues", MFnData::kDoubleArray, modifier);
    if (!status) return status;
    return GetOrCreateDynamicAttrPlug(paramsPlug, curve, "RadiusParams", MFnData::kDoubleArray, modifier);
}

// The same order as for the radius; these fill samples[0] and samples[1] when a curve is wired.
// Normals are vectors, so the values plug is of another type than its parameters.
MStatus GetSampledNormalPlugs(MPlug& valuesPlug, MPlug& paramsPlug, MObject& curve, MDGModifier* modifier) {
    MStatus status = GetOrCreateDynamicAttrPlug(valuesPlug, curve, "NormalValues", MFnData::kVectorArray, modifier);
    if (!status) return status;
    return GetOrCreateDynamicAttrPlug(paramsPlug, curve, "NormalParams", MFnData::kDoubleArray, modifier);
}

MStatus GetRefCurveAttributePlugs(MPlug& refNormalValues, MPlug& refNormalParams, MPlug& refRadiusValues,
                                  MPlug& refRadiusParams, MPlug& refCurveCVs, MPlug& refCurveKnots,
                                  MObject& curve, MDGModifier* modifier) {
    // Each step depends on the one before, so a failure leaves the later plugs unset and the
    // status tells of the first problem. Attributes created up to then stay on the curve.
    MStatus status =
        GetOrCreateDynamicAttrPlug(refNormalValues, curve, "RefNormalValues", MFnData::kVectorArray, modifier);
    if (status) status = GetOrCreateDynamicAttrPlug(refNormalParams, curve, "RefNormalParams", MFnData::kDoubleArray, modifier);
    if (status) status = GetOrCreateDynamicAttrPlug(refRadiusValues, curve, "RefRadiusValues", MFnData::kDoubleArray, modifier);
    if (status) status = GetOrCreateDynamicAttrPlug(refRadiusParams, curve, "RefRadiusParams", MFnData::kDoubleArray, modifier);
    if (status) status = GetOrCreateDynamicAttrPlug(refCurveCVs, curve, "RefCurveCVs", MFnData::kDoubleArray, modifier);
    if (status) status = GetOrCreateDynamicAttrPlug(refCurveKnots, curve, "RefCurveKnots", MFnData::kDoubleArray, modifier);
    return status;
}

MStatus SetTrelixEnable(MObject& curve, int value, MDGModifier* modifier) {
    return SetIntValue(curve, "TrelixEnable", value, modifier);
}

// Stamps the curve with the current kBraidAttribVersion, creating the attribute if the curve has
// none.
MStatus UpdateBraidAttrVersion(MObject& curve, MDGModifier* modifier) {
    return SetIntValue(curve, "BraidAttribVersion", kBraidAttribVersion, modifier);
}

namespace {

// Reads a pair of sample arrays without creating anything, unlike the plug functions above. Either
// output may be null when it is not wanted. Both attributes must exist all the same, and a missing
// one fails without a report.
template <typename Values>
MStatus GetSampled(Values* values, MDoubleArray* params, MObject& curve, const char* valuesName,
                   const char* paramsName) {
    using ValuesFn = std::conditional_t<std::is_same_v<Values, MVectorArray>, MFnVectorArrayData, MFnDoubleArrayData>;
    // Cleared before the lookups, so a failure or a plug without data leaves empty arrays and no
    // old samples.
    if (values) values->clear();
    if (params) params->clear();
    MStatus status;
    MFnDependencyNode fnNode(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
        return status;
    }
    MObject valuesAttr = fnNode.attribute(valuesName, &status);
    if (!status) return status;
    MObject paramsAttr = fnNode.attribute(paramsName, &status);
    if (!status) return status;
    MStatus failed;
    if (values) {
        Values read;
        // Read into a local first and copied over on success, so the caller's array stays empty
        // when the data is of the wrong kind.
        if (ReadArrayPlug<ValuesFn>(MPlug(curve, valuesAttr), read, failed)) *values = read;
        if (!failed) return failed;
    }
    if (params) {
        MDoubleArray read;
        if (ReadArrayPlug<MFnDoubleArrayData>(MPlug(curve, paramsAttr), read, failed)) *params = read;
        if (!failed) return failed;
    }
    return MS::kSuccess;
}

}  // namespace

MStatus GetSampledRadius(MDoubleArray* values, MDoubleArray* params, MObject& curve) {
    return GetSampled(values, params, curve, "RadiusValues", "RadiusParams");
}

MStatus GetSampledNormal(MVectorArray* values, MDoubleArray* params, MObject& curve) {
    return GetSampled(values, params, curve, "NormalValues", "NormalParams");
}

MStatus GetRefScalpTopology(std::vector<double>& topology, MObject& curve) {
    MPlug plug;
    // With a null modifier a missing attribute is created directly on the curve. Its plug then
    // holds no stored topology and the call succeeds with `topology` unchanged.
    MStatus status = GetRefScalpTopologyPlug(plug, curve, nullptr);
    if (!status) return status;
    return ReadDoublesInto(topology, plug);
}

MStatus SetRefScalpTopology(const std::vector<double>& topology, MObject& curve) {
    MPlug plug;
    MStatus status = GetRefScalpTopologyPlug(plug, curve, nullptr);
    if (!status) return status;
    return WriteDoubles(plug, topology);
}

MStatus GetRefCurveAttributes(CurveData& record, MObject& curve) {
    // All six arrays are emptied first because ReadDoublesInto and ReadVectorsInto leave their
    // output alone when a plug has no data; without this an earlier pose could survive in part.
    record.cvs.clear();
    record.knots.clear();
    record.normalValues.clear();
    record.normalParams.clear();
    record.radiusValues.clear();
    record.radiusParams.clear();
    MPlug normalValues, normalParams, radiusValues, radiusParams, cvs, knots;
    MStatus status =
        GetRefCurveAttributePlugs(normalValues, normalParams, radiusValues, radiusParams, cvs, knots, curve, nullptr);
    if (!status) return status;
    // The first plug with the wrong kind of data ends the reading, and the arrays after it stay
    // empty.
    if (!(status = ReadDoublesInto(record.cvs, cvs))) return status;
    if (!(status = ReadDoublesInto(record.knots, knots))) return status;
    if (!(status = ReadVectorsInto(record.normalValues, normalValues))) return status;
    if (!(status = ReadDoublesInto(record.normalParams, normalParams))) return status;
    if (!(status = ReadDoublesInto(record.radiusValues, radiusValues))) return status;
    return ReadDoublesInto(record.radiusParams, radiusParams);
}

// The counterpart of GetRefCurveAttributes, with the same arrays in the same order. There is no
// rollback: if a write fails, the arrays before it have already been replaced.
MStatus SetRefCurveAttributes(const CurveData& record, MObject& curve) {
    MPlug normalValues, normalParams, radiusValues, radiusParams, cvs, knots;
    MStatus status =
        GetRefCurveAttributePlugs(normalValues, normalParams, radiusValues, radiusParams, cvs, knots, curve, nullptr);
    if (!status) return status;
    if (!(status = WriteDoubles(cvs, record.cvs))) return status;
    if (!(status = WriteDoubles(knots, record.knots))) return status;
    if (!(status = WriteVectors(normalValues, record.normalValues))) return status;
    if (!(status = WriteDoubles(normalParams, record.normalParams))) return status;
    if (!(status = WriteDoubles(radiusValues, record.radiusValues))) return status;
    return WriteDoubles(radiusParams, record.radiusParams);
}

namespace {

/// The braid attributes a curve may carry, top-level or children: older layouts' names first, then
/// today's in declaration order (the order they are removed in; a compound takes its children).
std::vector<std::string> RemovableBraidAttributeNames() {
    // Compounds stand before their children. When a compound goes its children go with it, and
    // their names are then no longer found; a name that exists on its own is still caught.
    std::vector<std::string> names = {"Normals",         "Radius",          "Samples",         "NormalValues",
                                      "NormalParams",    "RadiusValues",    "RadiusParams",    "RefNormalValues",
                                      "RefNormalParams", "RefRadiusValues", "RefRadiusParams", "RefCurveCVs",
                                      "RefCurveKnots",   "BraidProperties", "Topology"};
    for (const BraidSettingRow& row : kBraidPropertyRows) names.push_back(row.name);
    for (unsigned layer = 0; layer < kBraidLayoutLayerCount; ++layer) {
        names.push_back(LayerName("BraidLayoutParams%u", layer).asChar());
        for (const BraidSettingRow& row : kBraidLayoutRows) names.push_back(LayerChildName(row, layer).asChar());
    }
    // TrelixEnable, ScalpMeshPath and RefScalpTopology are not in this list, so they outlive a
    // removal. IsCurveBraidAttribute adds them for its own test.
    for (const char* name : {"LockedParam", "RenderMode", "BraidAttribVersion"}) names.push_back(name);
    return names;
}

}  // namespace

bool IsCurveBraidAttribute(const MObject& attribute) {
    // Built once, on the first call, and then shared. It has to be sorted because the lookup below
    // is a binary search.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = RemovableBraidAttributeNames();
        for (const char* name : {"TrelixEnable", "ScalpMeshPath", "RefScalpTopology"}) all.push_back(name);
        std::sort(all.begin(), all.end());
        return all;
    }();
    MStatus status;
    // Starts at the attribute itself and climbs through its parents until a name matches or there
    // is no parent left. The limit of eight levels bounds the loop.
    MObject at = attribute;
    // A child of a braid compound (a layout layer's values) is the braid's too.
    for (int depth = 0; depth < 8 && !at.isNull(); ++depth) {
        MFnAttribute fn(at, &status);
        if (!status) return false;
        if (std::binary_search(names.begin(), names.end(), std::string(fn.name().asChar()))) return true;
        at = fn.parent(&status);
        if (!status) return false;
    }
    return false;
}

// Takes the braid attributes off a curve, through the modifier when one is given and directly
// otherwise. A failure ends the work with the earlier removals in effect; those made through the
// modifier can still be undone with it.
MStatus RemoveCurveBraidAttributes(MObject& curve, MDGModifier* modifier) {
    MStatus status;
    MFnNurbsCurve fnCurve(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNurbsCurve::MFnNurbsCurve");
        return status;
    }
    for (const std::string& name : RemovableBraidAttributeNames()) {
        // Asked again for every name, because removing a compound has also removed its children. A
        // list of attributes collected beforehand would hold objects that no longer exist.
        if (!fnCurve.hasAttribute(name.c_str())) continue;
        MObject attribute = fnCurve.attribute(name.c_str());
        if (modifier) {
            // Run after each removal so that the next hasAttribute() sees its effect.
            if (!modifier->removeAttribute(curve, attribute) || !modifier->doIt()) return MS::kFailure;
        } else {
            status = fnCurve.removeAttribute(attribute);
            if (!status) {
                TRELIX_REPORT(status, "MFnDependencyNode::removeAttribute");
                return status;
            }
        }
    }
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------------
// Wiring curves to braid nodes

namespace {

/// Element `index` of the node's array attribute `name`; failures are reported.
MStatus NodeElement(MPlug& element, MFnDependencyNode& fnNode, const char* name, unsigned index) {
    MStatus status;
    MPlug array = fnNode.findPlug(name, true, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    // Takes a logical index and gives a plug even for an element not yet in use, which is what
    // lets connectCurve() wire a new braid to a free index.
    element = array.elementByLogicalIndex(index, &status);
    if (!status) TRELIX_REPORT(status, "MPlug::elementByLogicalIndex");
    return status;
}

// In the order of samples[4] in connectCurve() and disconnectCurve(): normal values, normal
// parameters, radius values, radius parameters. Changing one order without the other would cross
// the connections.
const char* const kSampleInputs[4] = {"inNormalValues", "inNormalParams", "inRadiusValues", "inRadiusParams"};

}  // namespace

// worldSpace is an array with one element per instance of the shape; element 0, the first
// instance, is used. `plug` is assigned only on success.
MStatus GetCurveWorldSpacePlug(MPlug& plug, MObject curve) {
    MStatus status;
    MFnDependencyNode fnCurve(curve, &status);
    if (!status) return status;
    MPlug world = fnCurve.findPlug("worldSpace", true, &status);
    if (!status || !world.isArray()) return MS::kFailure;
    world = world.elementByLogicalIndex(0, &status);
    if (status) plug = world;
    return status;
}

// Queues the connections from a curve to element `index` of a braid node: world-space curve, four
// sample arrays, layout layer 0, properties and render mode. The function does not run the
// modifier, so nothing is connected until the caller does. After a failure part of the connections
// may already be queued.
MStatus MayaBraidPropertiesAttr::connectCurve(MObject curve, MObject braidNode, unsigned index, MDGModifier& modifier) {
    MStatus status;
    MFnDependencyNode fnNode(braidNode, &status);
    if (!status) return status;
    // A curve whose world-space output already feeds anything is not connected, except a wind
    // motion node: it reads the same plug, and a wind-driven curve must be able to rejoin a braid
    // core node (reconstruction, a deformer's rebind) after its first one was deleted.
    MPlug world;
    if (!(status = GetCurveWorldSpacePlug(world, curve))) return status;
    MPlugArray fed;
    // With these arguments the call lists the plugs that `world` feeds, not its source.
    world.connectedTo(fed, false, true);
    for (unsigned k = 0; k < fed.length(); ++k)
        if (MFnDependencyNode(fed[k].node()).typeId() != MayaBraidWindMotionNode::getTypeId()) return MS::kFailure;
    MPlug samples[4];
    // The null modifier creates missing sample attributes on the curve at once. They have to exist
    // before they can be connected, and undoing `modifier` does not remove them.
    status = GetSampledNormalPlugs(samples[0], samples[1], curve, nullptr);
    if (!status) return status;
    status = GetSampledRadiusPlugs(samples[2], samples[3], curve, nullptr);
    if (!status) return status;
    MPlug inputs[5];
    if (!(status = NodeElement(inputs[0], fnNode, "inCurve", index))) return status;
    for (int k = 0; k < 4; ++k)
        if (!(status = NodeElement(inputs[k + 1], fnNode, kSampleInputs[k], index))) return status;
    // sources[k] pairs with inputs[k]; the shift by one makes room for the curve at index 0.
    const MPlug sources[5] = {world, samples[0], samples[1], samples[2], samples[3]};
    for (int k = 0; k < 5; ++k) {
        status = modifier.connect(sources[k], inputs[k]);
        if (!status) {
            TRELIX_REPORT(status, "MDGModifier::connect");
            return status;
        }
    }
    // The property groups' connections are queued unchecked: a refused one shows when the modifier runs.
    MPlug plug, element;
    // Creates the layer's compound if the curve lacks it, so even a curve without braid settings
    // can be wired; it then starts from the defaults. The two groups below work the same way.
    if (!(status = GetCurveBraidNodeParametersPlug(plug, curve, 0, nullptr))) return status;
    if (!(status = NodeElement(element, fnNode, "BraidLayoutParams0", index))) return status;
    modifier.connect(plug, element);
    if (!(status = GetCurveBraidPropertiesPlug(plug, curve, nullptr))) return status;
    if (!(status = NodeElement(element, fnNode, "BraidProperties", index))) return status;
    modifier.connect(plug, element);
    if (!(status = GetCurveBraidRenderModePlug(plug, curve, nullptr))) return status;
    if (!(status = NodeElement(element, fnNode, "RenderMode", index))) return status;
    modifier.connect(plug, element);
    return MS::kSuccess;
}

// Undoes connectCurve() for the same curve, node and index, taking the settings groups first and
// the curve with its samples last. As there, the steps are just queued and the caller runs the
// modifier.
MStatus MayaBraidPropertiesAttr::disconnectCurve(MObject curve, MObject braidNode, unsigned index,
                                                 MDGModifier& modifier) {
    MStatus status;
    MFnDependencyNode fnNode(braidNode, &status);
    if (!status) return status;
    MPlug plug, element;
    if (!(status = GetCurveBraidRenderModePlug(plug, curve, nullptr))) return status;
    if (!(status = NodeElement(element, fnNode, "RenderMode", index))) return status;
    modifier.disconnect(plug, element);
    if (!(status = GetCurveBraidPropertiesPlug(plug, curve, nullptr))) return status;
    if (!(status = NodeElement(element, fnNode, "BraidProperties", index))) return status;
    modifier.disconnect(plug, element);
    if (!(status = GetCurveBraidNodeParametersPlug(plug, curve, 0, nullptr))) return status;
    if (!(status = NodeElement(element, fnNode, "BraidLayoutParams0", index))) return status;
    modifier.disconnect(plug, element);

    MPlug world;
    if (!(status = GetCurveWorldSpacePlug(world, curve))) return status;
    MPlug samples[4];
    if (!(status = GetSampledNormalPlugs(samples[0], samples[1], curve, nullptr))) return status;
    if (!(status = GetSampledRadiusPlugs(samples[2], samples[3], curve, nullptr))) return status;
    MPlug inputs[5];
    if (!(status = NodeElement(inputs[0], fnNode, "inCurve", index))) return status;
    for (int k = 0; k < 4; ++k)
        if (!(status = NodeElement(inputs[k + 1], fnNode, kSampleInputs[k], index))) return status;
    // The same pairing as in connectCurve(); both tables must list the plugs in the same order.
    const MPlug sources[5] = {world, samples[0], samples[1], samples[2], samples[3]};
    for (int k = 0; k < 5; ++k) {
        // Unlike the settings groups above, these five are checked, and a refusal ends the
        // function with the earlier steps still in the queue.
        status = modifier.disconnect(sources[k], inputs[k]);
        if (!status) {
            TRELIX_REPORT(status, "MDGModifier::disconnect");
            return status;
        }
    }
    return MS::kSuccess;
}

// Writes the path on every curve wired to the node and returns the number of connected elements.
std::uint64_t MayaBraidPropertiesAttr::writeScalpMeshPathToCurves(const char* path, MObject braidNode) {
    MPlug curves(braidNode, m_attrs->inputs[kInCurve]);
    std::uint64_t count = 0;
    const unsigned elements = curves.numElements();
    // Goes by physical position, so gaps in the logical indices do not matter: with elements 0 and
    // 3 it makes two rounds.
    for (unsigned k = 0; k < elements; ++k) {
        MPlugArray sources;
        curves.elementByPhysicalIndex(k).connectedTo(sources, true, false);
        // An element without a source has no curve to write to and is not counted.
        if (sources.length() == 0) continue;
        ++count;
        MObject curve = sources[0].node();
        SetScalpMeshPath(curve, path, nullptr);
    }
    return count;
}

namespace {

/// The curve feeding element `index` of `curves`, or the null object.
MObject SourceCurve(const MPlug& curves, unsigned index) {
    MPlugArray sources;
    // Lists what feeds the element. An input has at most one source, so the first entry is the
    // curve.
    curves.elementByLogicalIndex(index).connectedTo(sources, true, false);
    return sources.length() == 0 ? MObject() : sources[0].node();
}

}  // namespace

// Brings the reference pose and scalp topology stored on the curves back into the braid set. The
// logical index of a curve input is also the index of its braid, which is how the two are matched.
void MayaBraidPropertiesAttr::readRefDataFromCurves(orvo::trelix::BraidSet& braids, MObject braidNode) {
    MPlug curves(braidNode, m_attrs->inputs[kInCurve]);
    MIntArray indices;
    // Yields the logical indices in use, which may have gaps, such as 0 and 3. Counting up to the
    // number of elements would miss the 3.
    curves.getExistingArrayAttributeIndices(indices);
    for (unsigned k = 0; k < indices.length(); ++k) {
        // The array holds signed ints; a negative one would become a huge index in the cast below.
        if (indices[k] < 0) continue;
        const unsigned index = static_cast<unsigned>(indices[k]);
        // Only entries the set has: reading the reference pose must not make braids of its own.
        if (index >= braids.getNumBraids() || !braids.getBraid(index)) continue;
        MObject curve = SourceCurve(curves, index);
        if (curve.isNull()) continue;
        InputBraidData* data = braids.editBraidData(index);
        if (!data) continue;
        GetRefCurveAttributes(data->refCurve, curve);
        GetRefScalpTopology(data->refScalpConnections, curve);
    }
}

// The reverse direction: walks the set and writes each braid's reference data to the curve at the
// same index. Empty entries and braids without a connected curve are passed over.
std::uint64_t MayaBraidPropertiesAttr::writeRefDataToCurves(const orvo::trelix::BraidSet& braids, MObject braidNode) {
    MPlug curves(braidNode, m_attrs->inputs[kInCurve]);
    std::uint64_t written = 0;
    for (std::size_t index = 0; index < braids.getNumBraids(); ++index) {
        const orvo::trelix::SingleBraidData* braid = braids.getBraid(index);
        // Plug indices are 32-bit. A larger index would be cut by the cast and address another
        // braid's curve.
        if (!braid || index > 0xFFFFFFFFu) continue;
        MObject curve = SourceCurve(curves, static_cast<unsigned>(index));
        if (curve.isNull()) continue;
        if (!SetRefCurveAttributes(braid->refCurve, curve)) continue;
        if (!SetRefScalpTopology(braid->refScalpConnections, curve)) continue;
        // Counts a curve only when both the pose and the topology were written; one that failed
        // between the two has its new pose but is left out.
        ++written;
    }
    return written;
}

// Reads a curve and its samples from the curve object itself and not from a node's inputs. The
// arrays have the same layout as in getBraidCurveData(), but values are not checked for being
// finite.
MStatus GetCurveAttributes(CurveData& data, MObject& curve) {
    data.cvs.clear();
    data.knots.clear();
    data.normalValues.clear();
    data.normalParams.clear();
    data.radiusValues.clear();
    data.radiusParams.clear();
    MStatus status;
    MFnNurbsCurve fnCurve(curve, &status);
    if (!status) return status;
    MPointArray cvs;
    fnCurve.getCVs(cvs, MSpace::kObject);
    data.cvs.resize(static_cast<std::size_t>(cvs.length()) * 4);
    for (unsigned k = 0; k < cvs.length(); ++k) {
        data.cvs[4 * k + 0] = cvs[k].x;
        data.cvs[4 * k + 1] = cvs[k].y;
        data.cvs[4 * k + 2] = cvs[k].z;
        data.cvs[4 * k + 3] = cvs[k].w;
    }
    MDoubleArray knots;
    fnCurve.getKnots(knots);
    data.knots.assign(knots.length(), 0.0);
    for (unsigned k = 0; k < knots.length(); ++k) data.knots[k] = knots[k];
    MPlug values, params;
    // Samples are optional: when their plugs cannot be had, the arrays stay empty and the curve
    // still counts as read. Data of the wrong kind in an existing plug is a failure.
    if (GetSampledNormalPlugs(values, params, curve, nullptr)) {
        if (!(status = ReadVectorsInto(data.normalValues, values))) return status;
        if (!(status = ReadDoublesInto(data.normalParams, params))) return status;
    }
    if (!GetSampledRadiusPlugs(values, params, curve, nullptr)) return MS::kSuccess;
    if (!(status = ReadDoublesInto(data.radiusValues, values))) return status;
    return ReadDoublesInto(data.radiusParams, params);
}

// Sets the path, creating the attribute on first use. With a modifier both the creation and the
// value go through it; without one they are written directly.
MStatus SetScalpMeshPath(MObject& curve, const char* path, MDGModifier* modifier) {
    MStatus status;
    MFnNurbsCurve fnCurve(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNurbsCurve::MFnNurbsCurve");
        return status;
    }
    if (!fnCurve.hasAttribute("ScalpMeshPath")) {
        MFnTypedAttribute fnAttr;
        MObject attribute = fnAttr.create("ScalpMeshPath", "", MFnData::kString);
        fnAttr.setStorable(true);
        fnAttr.setWritable(true);
        fnAttr.setKeyable(true);
        if (modifier) {
            if (!(status = modifier->addAttribute(curve, attribute))) return status;
            // The attribute must be on the curve before findPlug() below looks for it, so the
            // modifier runs here and again after the value is queued.
            status = modifier->doIt();
        } else {
            status = fnCurve.addAttribute(attribute);
        }
        if (!status) return status;
    }
    MPlug plug = fnCurve.findPlug("ScalpMeshPath", false, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    if (!modifier) return plug.setString(path);
    if (!(status = modifier->newPlugValueString(plug, path))) return status;
    return modifier->doIt();
}

// Removes from other nodes the attributes that `output` drives, and not just the connections. An
// output that feeds nothing is success. With `run` false the removals stay queued for the caller
// to execute.
MStatus RemoveDrivenAttributes(const MPlug& output, MDGModifier& modifier, bool run) {
    MStatus status;
    MPlugArray destinations;
    // The arguments ask for destinations. They are collected before the first removal, so the list
    // does not change while it is walked.
    output.connectedTo(destinations, false, true, &status);
    if (!status) {
        TRELIX_REPORT(status, "MPlug::connectedTo");
        return status;
    }
    for (unsigned k = 0; k < destinations.length(); ++k) {
        if (!(status = modifier.removeAttribute(destinations[k].node(), destinations[k].attribute()))) {
            TRELIX_REPORT(status, "MDGModifier::removeAttribute");
            return status;
        }
        // Runs after each removal, so on a failure the earlier ones have taken effect and can be
        // undone through `modifier`.
        if (run && !(status = modifier.doIt())) {
            TRELIX_REPORT(status, "MDGModifier::doIt");
            return status;
        }
    }
    return MS::kSuccess;
}
