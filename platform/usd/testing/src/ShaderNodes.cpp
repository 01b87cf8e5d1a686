#include "usdsim/ShaderNodes.h"

#include <pxr/base/plug/registry.h>

#include <cstdlib>

PXR_NAMESPACE_USING_DIRECTIVE

namespace usdsim {

void UseTestShaderNodes(const std::vector<std::string> &folders) {
    std::string path;
    for (const std::string &f : folders)
        path += (path.empty() ? "" : ":") + f;
    setenv("USDSIM_SHADER_NODE_PATH", path.c_str(), 1);
    PlugRegistry::GetInstance().RegisterPlugins(USDSIM_SHADER_NODES_PLUGINFO_DIR);
}

}  // namespace usdsim
