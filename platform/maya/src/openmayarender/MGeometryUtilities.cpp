// Wireframe colours follow the object's display state; a dormant object takes the colour its nearest enabled
// drawing override names, then its own wire colour, then the default dormant wire.
#include <maya/MFnDependencyNode.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MPlug.h>

#include "detail/Dag.h"
#include "vp2/ColorPalette.h"

using MayaInternal::ColorPalette;
using MayaInternal::ColorTableKind;

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

namespace {

MPlug plugOf(const MFnDependencyNode& fn, const char* name) {
    return fn.findPlug(name, true);
}

MColor rgbOf(const MPlug& plug) {
    if (plug.isNull() || plug.numChildren() != 3) return MColor();
    return MColor(static_cast<float>(plug.child(0).asDouble()), static_cast<float>(plug.child(1).asDouble()),
                  static_cast<float>(plug.child(2).asDouble()), 1.0f);
}

// The colour the path's drawing overrides or wire colour give, if any.
bool dormantColor(MDagPath path, MColor& out) {
    bool overrideSeen = false;
    for (MDagPath p = path; p.length() > 0; p.pop()) {
        MFnDependencyNode fn(p.node());
        const MPlug enabled = plugOf(fn, "overrideEnabled");
        if (overrideSeen || enabled.isNull() || !enabled.asBool()) continue;
        // The nearest enabled override decides, whatever the nodes above it say.
        overrideSeen = true;
        if (plugOf(fn, "overrideRGBColors").asInt() == 1) {
            out = rgbOf(plugOf(fn, "overrideColorRGB"));
            return true;
        }
        const int index = plugOf(fn, "overrideColor").asInt();
        if (index > 0 && ColorPalette::color(ColorTableKind::Dormant, static_cast<unsigned int>(index), out))
            return true;
    }
    MFnDependencyNode own(path.node());
    if (plugOf(own, "useObjectColor").asInt() == 2) {
        out = rgbOf(plugOf(own, "wireColorRGB"));
        return true;
    }
    return false;
}

}  // namespace

MColor MGeometryUtilities::wireframeColor(const MDagPath& path) {
    MStatus s;
    const ::MHWRender::DisplayStatus status = displayStatus(path, &s);
    if (!s) return ColorPalette::dormantWire();
    switch (status) {
    case ::MHWRender::kLead: return ColorPalette::lead();
    case ::MHWRender::kActive: return ColorPalette::active();
    case ::MHWRender::kActiveTemplate: return ColorPalette::activeTemplate();
    case ::MHWRender::kTemplate: return ColorPalette::templated();
    case ::MHWRender::kActiveAffected: return ColorPalette::activeAffected();
    case ::MHWRender::kHilite: return ColorPalette::hilite();
    default: break;
    }
    MColor color;
    return dormantColor(path, color) ? color : ColorPalette::dormantWire();
}

::MHWRender::DisplayStatus MGeometryUtilities::displayStatus(const MDagPath& path, MStatus* returnStatus) {
    return MayaInternal::pathDisplayStatus(path, returnStatus);
}

const char* MGeometryUtilities::className() {
    return "MGeometryUtilities";
}

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
