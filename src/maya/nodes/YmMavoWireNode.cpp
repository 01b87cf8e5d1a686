/*
 * Sets up a locator whose three inputs each dirty one output, and answers evaluation by reading
 * inputs and marking the requested output clean. Control starts in `draw`, which pulls
 * `updateNurbs`; if that is dirty, `compute` runs for it and pulls `sync` in turn, and computing
 * `sync` copies the colour input into `mDrawColour`. Apart from this, the connection callbacks
 * keep `mFur` pointing at the groom of the connected fur node. Accessors therefore return what the
 * last evaluation or connection left behind and trigger no evaluation themselves.
 */
#include "YmMavoWireNode.h"

#include "YmMavoFurNode.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>

namespace {

const char* const kThisFile = "src/maya/nodes/YmMavoWireNode";

// Prints a failure and lets the caller carry on, unlike the `failed` check in `initialize`, which
// ends the set-up.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// Whether the plug at the other end of a connection is a fur node's change signal.
bool isFurChanged(const MPlug& otherPlug) {
    // The match is by attribute name alone, so the node's type is not checked here; a plug whose
    // attribute cannot be read counts as no match.
    MStatus status;
    const MFnAttribute attribute(otherPlug.attribute(), &status);
    return status && attribute.name() == "furChanged";
}

}  // namespace

const MString YmMavoWireNode::typeName("ymMavoWireNode");
// The two arguments are a prefix and a low byte: 25 is 0x19, so 0x1157 and 25 combine to 0x115719.
const MTypeId YmMavoWireNode::id(0x1157, 25);

MObject YmMavoWireNode::ca_sync, YmMavoWireNode::ia_drawColour, YmMavoWireNode::ia_wireCurves,
    YmMavoWireNode::oa_modifiedFur, YmMavoWireNode::ia_furHasChanged, YmMavoWireNode::ca_updateNurbs;

void* YmMavoWireNode::creator() { return new YmMavoWireNode; }

MStatus YmMavoWireNode::initialize() {
    MStatus status;
    MFnNumericAttribute numeric;
    // Each step's failure is printed with what the step was and ends the initialisation.
    auto failed = [&](const char* step) {
        // Reads the shared `status` by reference, so each step must store its result there before
        // this is called.
        if (status) return false;
        status.perror(step);
        return true;
    };
    auto output = [&](MObject& attribute, const char* name, const char* shortName, MFnNumericData::Type type,
                      double value) {
        attribute = numeric.create(name, shortName, type, value, &status);
        if (!status) return;
        // The setters act on the attribute `numeric` created last, so they must run before the
        // next `create`. Not being writable keeps other plugs from driving an output.
        numeric.setWritable(false);
        numeric.setReadable(true);
        numeric.setConnectable(true);
        numeric.setKeyable(false);
    };
    auto input = [&](MObject& attribute, const char* name, const char* shortName, MFnNumericData::Type type,
                     double value, bool keyable) {
        attribute = numeric.create(name, shortName, type, value, &status);
        if (!status) return;
        numeric.setWritable(true);
        numeric.setReadable(false);
        numeric.setConnectable(true);
        numeric.setKeyable(keyable);
    };

    output(ca_sync, "sync", "snc", MFnNumericData::kDouble, 1.0);
    if (failed("create ca_sync attribute")) return status;
    status = addAttribute(ca_sync);
    if (failed("addAttribute")) return status;

    input(ia_drawColour, "drawColour", "dco", MFnNumericData::k3Double, 1.0, true);
    if (failed("create drawColour attribute")) return status;
    status = addAttribute(ia_drawColour);
    if (failed("addAttribute ia_drawColour")) return status;

    {
        // A separate status keeps curve failures out of `failed`: they are printed and the set-up
        // goes on.
        MStatus curves;
        MFnTypedAttribute typed;
        ia_wireCurves = typed.create("wireCurves", "wcs", MFnData::kNurbsCurve, MObject::kNullObj, &curves);
        report(curves, __LINE__);
        report(typed.setArray(true), __LINE__);
        report(typed.setWritable(true), __LINE__);
        report(typed.setConnectable(true), __LINE__);
        report(addAttribute(ia_wireCurves), __LINE__);
    }

    output(oa_modifiedFur, "modifiedFur", "mf", MFnNumericData::kBoolean, 0.0);
    if (failed("create oa_modifiedFur attribute")) return status;
    status = addAttribute(oa_modifiedFur);
    if (failed("addAttribute oa_modifiedFur")) return status;

    input(ia_furHasChanged, "furHasChanged", "fhc", MFnNumericData::kBoolean, 0.0, false);
    if (failed("create ia_furHasChanged attribute")) return status;
    status = addAttribute(ia_furHasChanged);
    if (failed("addAttribute ia_furHasChanged")) return status;

    output(ca_updateNurbs, "updateNurbs", "un", MFnNumericData::kBoolean, 0.0);
    if (failed("create ca_updateNurbs attribute")) return status;
    status = addAttribute(ca_updateNurbs);
    if (failed("addAttribute ia_updateNurbs")) return status;

    // Both attributes of a pair must already be added to the node, so this comes last. Inside the
    // loop `input` and `output` are the pair's pointers and hide the lambdas above.
    for (const auto& [input, output] : {std::pair{&ia_drawColour, &ca_sync}, std::pair{&ia_wireCurves, &oa_modifiedFur},
                                        std::pair{&ia_furHasChanged, &ca_updateNurbs}}) {
        status = attributeAffects(*input, *output);
        if (failed("attributeAffects")) return status;
    }
    return MStatus::kSuccess;
}

MStatus YmMavoWireNode::compute(const MPlug& plug, MDataBlock& block) {
    MStatus status;
    if (plug == ca_sync) {
        const MDataHandle colour = block.inputValue(ia_drawColour, &status);
        report(status, __LINE__);
        if (status) {
            // Copied only after a successful read; otherwise the previous colour stays.
            const double3& value = colour.asDouble3();
            for (int k = 0; k < 3; ++k) mDrawColour[k] = value[k];
        }
    } else if (plug == ca_updateNurbs) {
        // The value is unused: asking for `sync` makes Maya run the branch above first when it is
        // dirty.
        block.inputValue(ca_sync, &status);
        report(status, __LINE__);
        block.inputValue(ia_furHasChanged, &status);
        report(status, __LINE__);
    } else if (plug == oa_modifiedFur) {
        block.inputValue(ca_sync, &status);
        report(status, __LINE__);
    } else {
        return MStatus::kUnknownParameter;
    }
    // The outputs keep their defaults: only their being clean tells a reader the inputs were seen.
    status = block.setClean(plug);
    if (!status) status.perror("YmMavoWireNode::compute setClean on" + plug.name());
    return status;
}

MStatus YmMavoWireNode::connectionMade(const MPlug&, const MPlug& otherPlug, bool) {
    if (isFurChanged(otherPlug)) {
        YmMavoFurNode* furNode = YmMavoFurNode::furNode(otherPlug.node());
        // The pointer is borrowed and never deleted here; it is null when the other node yields no
        // fur node.
        mFur = furNode ? furNode->fur(false) : nullptr;
    }
    // This return value leaves the connection to Maya's default handling.
    return MStatus::kUnknownParameter;
}

MStatus YmMavoWireNode::connectionBroken(const MPlug&, const MPlug& otherPlug, bool) {
    // Dropping the pointer keeps `fur()` from handing out the groom of a node that is no longer
    // connected.
    if (isFurChanged(otherPlug)) mFur = nullptr;
    return MStatus::kUnknownParameter;
}

void YmMavoWireNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    MStatus status;
    // Nothing is painted; the read is made only to force evaluation, and its result is discarded.
    MPlug(thisMObject(), ca_updateNurbs).asBool(&status);
    if (!status) status.perror("YmMavoWireNode::draw getting ca_updateNURBS.");
}
