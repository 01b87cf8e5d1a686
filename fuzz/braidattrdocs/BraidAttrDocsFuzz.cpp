// Outside text as a braid curve's attribute document and then as its connection document, applied
// to a curve of a headless session that carries every braid attribute and attributes of each kind
// the documents know. Applying must end, never crash, and leave connections only on that curve.
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "MayaBraidUtils.h"
#include "SerializeBraidAttrCmd.h"
#include "FuzzSeeds.h"

namespace {

MObject MakeBraidCurve() {
    MPointArray points;
    MDoubleArray knots;
    for (int k = 0; k < 5; ++k) points.append(MPoint(k, 0.2 * (k % 2), 0));
    for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0}) knots.append(k);
    MFnNurbsCurve fn;
    fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false);
    MObject curve = fn.object();
    MPlug a, b, c, d, e, f;
    GetCurveBraidPropertiesPlug(a, curve, nullptr);
    GetCurveBraidNodeParametersPlug(a, curve, 0, nullptr);
    GetCurveBraidRenderModePlug(a, curve, nullptr);
    GetSampledRadiusPlugs(a, b, curve, nullptr);
    GetSampledNormalPlugs(a, b, curve, nullptr);
    GetRefCurveAttributePlugs(a, b, c, d, e, f, curve, nullptr);
    GetScalpMeshPathPlug(a, curve, nullptr);
    MFnDependencyNode node(curve);
    MFnTypedAttribute typed;
    node.addAttribute(typed.create("Strings", "", MFnData::kStringArray));
    node.addAttribute(typed.create("Points", "", MFnData::kPointArray));
    MFnNumericAttribute numeric;
    node.addAttribute(numeric.create("Single", "", MFnNumericData::kFloat, 0.0));
    return curve;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return false;
    static mayasim::Session* session = new mayasim::Session();
    static MObject curve = MakeBraidCurve();
    static MObject other = MakeBraidCurve();
    const std::string text(reinterpret_cast<const char*>(data), size);
    MFnDependencyNode node(curve);
    BraidAttrSerializer state;
    const bool applied = ApplyAttributeDocument(node, &state, text) != 0;
    const bool replayed = ReplayConnectionDocument(node, &state, text) != 0;
    // Whatever the text named, the other curve gained no connection.
    const unsigned count = MFnDependencyNode(other).attributeCount();
    for (unsigned k = 0; k < count; ++k) {
        MPlug plug(other, MFnDependencyNode(other).attribute(k));
        MPlugArray ends;
        if (plug.connectedTo(ends, true, true) && ends.length() > 0)
            for (unsigned j = 0; j < ends.length(); ++j)
                if (!(ends[j].node() == curve)) __builtin_trap();
    }
    // Back to the curves as they were, so inputs do not build on each other.
    state.modifier.undoIt();
    (void)session;
    return applied || replayed;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
