#pragma once
// A mesh's geometry in a scene file: its faces (polyFaces, with their UVs) and its crease lists
// (dataPolyComponent).
#include <string>
#include <vector>

#include "MelInterpreter.h"

namespace MayaInternal {
namespace mel {

// ".fc[0:N]" -type "polyFaces": makes the mesh's geometry from its .vt points, .ed edges and .uvst UV sets.
void setPolyFaces(const std::string& name, const std::vector<ScriptValue>& values, size_t first, Position pos);
// ".cd"/".cvd"/".hfd" -type "dataPolyComponent" Index_Data KIND COUNT (ID VALUE)...: creases of the mesh made
// by its faces line.
void setPolyComponent(const std::string& name, const std::vector<ScriptValue>& values, size_t first,
                      Position pos);

}  // namespace mel
}  // namespace MayaInternal
