#pragma once
// Curve and surface geometry in a scene file: setAttr -type "nurbsCurve" / "nurbsSurface".
#include <string>
#include <vector>

#include "MelInterpreter.h"

namespace MayaInternal {
namespace mel {

// Sets the named plug to the curve or surface the words give. A shape's "cached" value (what Maya writes
// for a shape without history) becomes its "create" input, where this host keeps a shape's own geometry.
void setNurbsData(const std::string& name, const std::string& type, const std::vector<ScriptValue>& values,
                  size_t first, Position pos);

}  // namespace mel
}  // namespace MayaInternal
