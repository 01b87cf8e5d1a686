#ifndef PXR_USD_SDR_REGISTRY_H
#define PXR_USD_SDR_REGISTRY_H

#include "pxr/pxr.h"
#include "pxr/usd/ndr/registry.h"
#include "pxr/usd/sdr/api.h"
#include "pxr/usd/sdr/declare.h"
#include "pxr/usd/sdr/shaderNode.h"

PXR_NAMESPACE_OPEN_SCOPE

/// The process's registry of shader nodes: the Ndr registry, answering with shader nodes.
class SdrRegistry : public NdrRegistry {
public:
    SDR_API static SdrRegistry &GetInstance();

    /// As NdrRegistry::GetNodeByIdentifier; null as well when the node is no shader node.
    SDR_API SdrShaderNodeConstPtr GetShaderNodeByIdentifier(const NdrIdentifier &identifier,
                                                            const NdrTokenVec &typePriority = NdrTokenVec());
    SDR_API SdrShaderNodeConstPtr GetShaderNodeByIdentifierAndType(const NdrIdentifier &identifier,
                                                                   const TfToken &nodeType);

protected:
    SdrRegistry();
    ~SdrRegistry() override;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
