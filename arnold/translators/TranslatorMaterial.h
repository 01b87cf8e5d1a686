#pragma once
// The shader of a translator's node: the shading node its arnoldMaterial input names, or a default
// hair shader filled from the node's melanin plugs; shared by the translators.
#include <translators/NodeTranslator.h>

#include <ai_nodes.h>

#include <maya/MPlugArray.h>

namespace mavo2arnold {

/// The Arnold node of the first shading node connected into the translator's `arnoldMaterial`
/// plug, or null when nothing is connected or the query fails.
inline AtNode* exportConnectedMaterial(CNodeTranslator& translator) {
    MStatus status;
    MPlugArray sources;
    const MPlug material = translator.FindMayaPlug(MString("arnoldMaterial"), &status);
    if (status && material.connectedTo(sources, true, false, &status) && status && sources.length() > 0)
        return translator.ExportConnectedNode(sources[0]);
    return nullptr;
}

/// Names the default hair shader `prefix` + the Maya node's name and sets its `melanin` from the
/// node's `melaninDensity` and its `melanin_redness` from the plug `rednessPlug`.
inline void fillDefaultHairShader(CNodeTranslator& translator, AtNode* shader, const char* prefix,
                                  const char* rednessPlug) {
    const MString name = MString(prefix) + translator.GetMayaNodeName();
    AiNodeSetStr(shader, AtString("name"), AtString(name.asChar()));
    AiNodeSetFlt(shader, AtString("melanin"), translator.FindMayaPlug(MString("melaninDensity")).asFloat());
    AiNodeSetFlt(shader, AtString("melanin_redness"), translator.FindMayaPlug(MString(rednessPlug)).asFloat());
}

}  // namespace mavo2arnold
