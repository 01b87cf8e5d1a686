// Whether scene nodes take part in rendering, from their node state and the render pipeline's attributes.
#include "YmMavoHelpers.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>

namespace {

// The plug of an attribute of the node, or a null plug when the node has no such attribute.
MPlug plugOf(const MFnDependencyNode& fn, const char* name) {
    MStatus status;
    MPlug plug = fn.findPlug(name, true, &status);
    return status ? plug : MPlug();
}

bool isOn(const MFnDependencyNode& fn, const char* name) {
    const MPlug plug = plugOf(fn, name);
    return !plug.isNull() && plug.asBool();
}

// The template test of one node.
bool passesTemplate(const MObject& node, bool checkTemplate) {
    MStatus status;
    MFnDagNode dag(node, &status);
    if (status && dag.isIntermediateObject()) return false;
    MFnDependencyNode fn(node);
    if (isOn(fn, "overrideEnabled")) {
        const MPlug type = plugOf(fn, "overrideDisplayType");
        return !(checkTemplate && !type.isNull() && type.asInt() == 1);
    }
    return !(checkTemplate && isOn(fn, "template"));
}

// Seen by the renderer unless both visibility values are off and neither can change.
bool passesVisibility(const MObject& node) {
    MFnDependencyNode fn(node);
    const MPlug primary = plugOf(fn, "primaryVisibility"), shadows = plugOf(fn, "castsShadows");
    if (primary.isNull() || shadows.isNull()) return true;
    if (primary.asBool() || shadows.asBool()) return true;
    return primary.isFreeToChange(true, true) == MPlug::kFreeToChange ||
           shadows.isFreeToChange(true, true) == MPlug::kFreeToChange;
}

}  // namespace

namespace YmMavoHelpers {

bool shouldRibGen(const MDagPath& path, bool checkTemplate, bool /*spare*/) {
    return passesTemplate(path.node(), checkTemplate);
}

bool shouldRibGenPath(const MDagPath& path, bool checkTemplate, bool spare) {
    MDagPath walk(path);
    // The world (length 0) has nothing above it to test.
    while (walk.length() > 0) {
        if (!shouldRibGen(walk, checkTemplate, spare)) return false;
        if (walk.length() == 1) return true;
        if (!walk.pop()) return true;
    }
    return true;
}

bool isGeometry(const MDagPath& path) {
    const MObject node = path.node();
    if (path.hasFn(MFn::kNurbsSurface) || path.hasFn(MFn::kMesh)) return passesVisibility(node);
    MFnDependencyNode fn(node);
    if (path.hasFn(MFn::kNurbsCurve)) return isOn(fn, "ribRenderable") && passesVisibility(node);
    if (path.hasFn(MFn::kLocator) || path.hasFn(MFn::kPluginLocatorNode) || path.hasFn(MFn::kPluginShape)) {
        bool rib = false;
        for (const char* name : {"ribBox", "ribGenFunc", "ribGenDSO", "ribNuggets"}) rib = rib || fn.hasAttribute(name);
        if (rib || fn.typeName() == "ymsClippingPlane") return passesVisibility(node);
        return false;
    }
    if (path.hasFn(MFn::kParticle)) {
        MStatus status;
        const MObject transform = path.transform(&status);
        if (status && !transform.isNull() && MFnDependencyNode(transform).hasAttribute("masterCallSheet"))
            return passesVisibility(node);
        return false;
    }
    return false;
}

bool isLight(const MDagPath& path) {
    const MPlug plug = plugOf(MFnDependencyNode(path.node()), "ribShaderLgt");
    return !plug.isNull() && plug.isConnected();
}

}  // namespace YmMavoHelpers
