#pragma once
// Maya ASCII text of the scene's nodes, as save and export write it.
#include <maya/MTime.h>

#include <string>
#include <utility>
#include <vector>

#include "detail/NodeImpl.h"

namespace MayaInternal {

class NodeImpl;

struct SceneText {
    std::string text;
    // Values the format has no form for here (left out of the file, named "node.attr").
    std::vector<std::string> skipped;
};

// The whole scene (the default nodes excepted), with `fileName` in the header comment. With
// `keepReferences` false, referenced nodes are written as the scene's own and no reference is written.
SceneText writeSceneText(const std::string& fileName, bool keepReferences = true);

// The time units a currentUnit line names, by their names in the file.
const std::vector<std::pair<std::string, MTime::Unit>>& sceneTimeUnits();
// The file name of a time unit; "film" for a unit the line has no name for (whose values are then written
// in film frames).
std::string sceneTimeUnitName(MTime::Unit unit);

// The addAttr and setAttr statements that give a node its dynamic attributes and values, as a save writes
// them (one tab before each, ";\n" after).
std::string nodeStatements(NodeImpl& node);
// The setAttr statement of one plug's value, written even at its default; "" for what has no statement.
std::string plugStatement(NodeImpl& node, const PlugPath& path);

// A string in the script's quoted form.
std::string quoteScriptString(const std::string& text);

}  // namespace MayaInternal
