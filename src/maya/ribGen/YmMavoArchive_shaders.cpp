// The RenderMan shader, nugget and shader-object connections of a fur node, gathered by name
// into the render archive, and the node's shader attributes as text.
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MString.h>

#include <sstream>

#include "YMavoMsg.h"
#include "YmMavoArchive.h"
#include "ymsShaderAttrs.h"

namespace {

// The plug named `name` on `node`, null when the node has none.
MPlug namedPlug(const MObject& node, const char* name) {
    MStatus status;
    MPlug p = MFnDependencyNode(node).findPlug(MString(name), true, &status);
    return status ? p : MPlug();
}

MPlugArray connectionsOf(const MPlug& p) {
    MPlugArray connected;
    p.connectedTo(connected, true, true);
    return connected;
}

std::string nodeNameOf(const MPlug& p) { return MFnDependencyNode(p.node()).name().asChar(); }

// Appends the names of the nodes connected to the elements of array plug `name`, ";"-separated,
// or "none" when there is no such plug or it has no elements. Only logical indices below the
// element count are visited, so a sparse array's last elements may go unseen.
void appendConnectedNames(const MObject& node, const char* name, std::string& out) {
    const MPlug p = namedPlug(node, name);
    const unsigned n = p.isNull() || !p.isArray() ? 0u : p.numElements();
    if (n == 0) {
        out += "none";
        return;
    }
    for (unsigned i = 0; i < n; ++i) {
        const MPlugArray connected = connectionsOf(p.elementByLogicalIndex(i));
        if (connected.length() == 0) continue;
        out += nodeNameOf(connected[0]);
        if (i + 1 != n) out += ';';
    }
}

}  // namespace

void YmMavoArchive::gatherShaderConnections(const MObject& shape) {
    const std::string name = MFnDependencyNode(shape).name().asChar();
    std::string* const shaders[3] = {&furTarvoSurfaceShaderName, &furTarvoDisplacementShaderName,
                                     &furTarvoVolumeShaderName};
    const char* const types[3] = {"Srf", "Dsp", "Vol"};
    for (int k = 0; k < 3; ++k) {
        *shaders[k] = "none";
        const std::string plugName = std::string("ribShader") + types[k];
        const MPlug p = namedPlug(shape, plugName.c_str());
        if (p.isNull()) continue;
        const MPlugArray connected = connectionsOf(p);
        if (connected.length() == 0) {
            yMavoMsg << yMavoWarn << "YmMavoArchive::init() -" << " Fur node " << name << " - '" << plugName
                     << "' is not connected to a ymsShader node.. ignoring it" << std::endl;
        } else if (connected.length() > 1) {
            yMavoMsg << yMavoError << "YmMavoArchive::init() --" << " Fur node " << name << " - '" << plugName
                     << "' plug is connected to more than one ymsShader node" << std::endl;
        } else {
            *shaders[k] = nodeNameOf(connected[0]);
        }
    }
    appendConnectedNames(shape, "ribNuggets", furTarvoRibNuggetName);
    MDagPath transformPath(dagPath);
    const MObject transform = transformPath.transform();
    if (!transform.isNull()) appendConnectedNames(transform, "ribShaderObj", furTarvoShaderObjectName);

    ymsShaderAttrs attrs;
    attrs.FromMaya(dagPath, -1);
    std::ostringstream text;
    text.precision(9);
    attrs.ToStream(text);
    furTarvoShaderParameter = text.str().empty() ? "none" : text.str();
}

void YmMavoArchive::appendNuggetNames(const MObject& node, std::string& out) {
    appendConnectedNames(node, "ribNuggets", out);
}
