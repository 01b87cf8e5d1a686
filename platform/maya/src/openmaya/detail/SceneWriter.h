#pragma once
// Maya ASCII text of the scene's nodes, as save and export write it.
#include <string>
#include <vector>

namespace MayaInternal {

struct SceneText {
    std::string text;
    // Values the format has no form for here (left out of the file, named "node.attr").
    std::vector<std::string> skipped;
};

// The whole scene (the default nodes excepted), with `fileName` in the header comment.
SceneText writeSceneText(const std::string& fileName);

// A string in the script's quoted form.
std::string quoteScriptString(const std::string& text);

}  // namespace MayaInternal
