#ifndef USDSIM_TEST_SHADER_NODES_H
#define USDSIM_TEST_SHADER_NODES_H

// The test plug-in's reader of shader-node definitions (JSON, one node a file), open to the fuzz
// target. Tests reach the nodes through the Sdr registry only.
#include <pxr/usd/ndr/declare.h>
#include <pxr/usd/ndr/nodeDiscoveryResult.h>

#include <string>

namespace usdsim {

/// The largest definition read, in bytes.
constexpr size_t kMaxShaderNodeDefinitionBytes = 1 << 20;

/// A shader node from a definition:
///   {"family": "...", "metadata": {"primvars": "st|$varname", ...},
///    "properties": [{"name": "varname", "type": "string", "default": "st", "output": false,
///                    "arraySize": 0, "metadata": {...}}, ...]}
/// Types are Sdr's ("int", "float", "string", "color", "point", "normal", "vector"); a default
/// must suit the type (a number, a string, or three numbers). Null, with the reason in *error,
/// for a definition that breaks any of this.
PXR_NS::NdrNodeUniquePtr ParseTestShaderNode(const std::string &definition,
                                             const PXR_NS::NdrNodeDiscoveryResult &discovery, std::string *error);

}  // namespace usdsim

#endif
