#pragma once
// The shading node a Maya node's arnoldMaterial input names, exported; shared by the translators.
#include <translators/NodeTranslator.h>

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

}  // namespace mavo2arnold
