#pragma once
// Scene set-up shared by the shader-attribute tests.
#include <string>
#include <utility>
#include <vector>

namespace shadertest {

/// MEL that gives `node` an "extraShader" list of (name, type) entries, as nugget and variant
/// nodes list their parameters.
inline std::string extraShader(const std::string& node,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string mel = "addAttr -ln extraShader -at compound -nc 2 -m " + node + ";" +
                      " addAttr -ln paramName -dt \"string\" -p extraShader " + node + ";" +
                      " addAttr -ln paramType -dt \"string\" -p extraShader " + node + ";";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string e = node + ".extraShader[" + std::to_string(i) + "]";
        mel += " setAttr " + e + ".paramName -type \"string\" \"" + entries[i].first + "\";";
        mel += " setAttr " + e + ".paramType -type \"string\" \"" + entries[i].second + "\";";
    }
    return mel;
}

}  // namespace shadertest
