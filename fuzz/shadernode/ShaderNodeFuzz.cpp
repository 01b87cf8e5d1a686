// Feeds arbitrary text to the test plug-in's reader of shader-node definitions: a definition it
// accepts must give a valid shader node whose inputs and outputs are named and whose primvar-naming
// properties are string inputs; one it refuses must say why. Neither may crash.
#include <TestShaderNodes.h>

#include <pxr/usd/sdr/shaderNode.h>
#include <pxr/usd/sdr/shaderProperty.h>

#include <usdsim/DiagnosticCapture.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSeeds.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static usdsim::DiagnosticCapture *quiet = new usdsim::DiagnosticCapture(false);
    (void)quiet;
    const std::string text(reinterpret_cast<const char *>(data), size);
    const NdrNodeDiscoveryResult dr(TfToken("FuzzNode"), NdrVersion(1).GetAsDefault(), "FuzzNode", TfToken(),
                                    TfToken("oslnode"), TfToken("OSL"), "fuzz.oslnode", "fuzz.oslnode");
    std::string error;
    NdrNodeUniquePtr node = usdsim::ParseTestShaderNode(text, dr, &error);
    if (!node) {
        if (error.empty())
            __builtin_trap();
        return false;
    }
    const SdrShaderNode *shader = dynamic_cast<const SdrShaderNode *>(node.get());
    if (!shader || !shader->IsValid() || shader->GetIdentifier() != dr.identifier)
        __builtin_trap();
    for (const TfToken &name : shader->GetInputNames())
        if (name.IsEmpty() || !shader->GetShaderInput(name) || shader->GetShaderInput(name)->IsOutput())
            __builtin_trap();
    for (const TfToken &name : shader->GetOutputNames())
        if (!shader->GetShaderOutput(name) || !shader->GetShaderOutput(name)->IsOutput())
            __builtin_trap();
    for (const TfToken &name : shader->GetAdditionalPrimvarProperties())
        if (!shader->GetShaderInput(name) || shader->GetShaderInput(name)->GetType() != SdrPropertyTypes->String)
            __builtin_trap();
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
