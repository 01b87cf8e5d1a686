#ifndef USDSIM_SHADER_NODES_H
#define USDSIM_SHADER_NODES_H

// Test control: the shader nodes the Sdr registry finds come from the test plug-in
// (libusdsimShaderNodes), which reads "<identifier>.oslnode" and "<identifier>.glslfxnode"
// definitions (see testing/shaders/TestShaderNodes.h for the format) from the given folders.
#include <string>
#include <vector>

namespace usdsim {

/// Registers the test plug-in's plugInfo.json and points its discovery at the folders. Call it
/// before the first use of SdrRegistry in the process: the registry discovers nodes once, when
/// it is made, as USD's does.
void UseTestShaderNodes(const std::vector<std::string> &folders);

}  // namespace usdsim

#endif
