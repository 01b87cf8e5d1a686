#ifndef PXR_USD_SDR_SHADER_NODE_H
#define PXR_USD_SDR_SHADER_NODE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/base/tf/token.h"
#include "pxr/usd/ndr/node.h"
#include "pxr/usd/sdr/api.h"
#include "pxr/usd/sdr/declare.h"
#include "pxr/usd/sdr/shaderProperty.h"

PXR_NAMESPACE_OPEN_SCOPE

#define SDR_NODE_METADATA_TOKENS                                                                  \
    ((Category, "category"))((Role, "role"))((Departments, "departments"))((Help, "help"))         \
    ((Label, "label"))((Pages, "pages"))((Primvars, "primvars"))

TF_DECLARE_PUBLIC_TOKENS(SdrNodeMetadata, SDR_API, SDR_NODE_METADATA_TOKENS);

/// A node that holds shading information: its shader properties and the primvars it reads.
class SdrShaderNode : public NdrNode {
public:
    /// The "primvars" metadata lists the primvars the node reads, separated by "|"; an entry
    /// "$name" instead names a string input whose value names one more primvar.
    SDR_API SdrShaderNode(const NdrIdentifier &identifier, const NdrVersion &version, const std::string &name,
                          const TfToken &family, const TfToken &context, const TfToken &sourceType,
                          const std::string &definitionURI, const std::string &implementationURI,
                          NdrPropertyUniquePtrVec &&properties, const NdrTokenMap &metadata = NdrTokenMap(),
                          const std::string &sourceCode = std::string());
    SDR_API ~SdrShaderNode() override;

    SDR_API SdrShaderPropertyConstPtr GetShaderInput(const TfToken &inputName) const;
    SDR_API SdrShaderPropertyConstPtr GetShaderOutput(const TfToken &outputName) const;

    const TfToken &GetLabel() const { return _label; }
    const TfToken &GetCategory() const { return _category; }
    /// The primvars the node reads, from its metadata.
    const NdrTokenVec &GetPrimvars() const { return _primvars; }
    /// The string inputs whose values name further primvars the node reads.
    const NdrTokenVec &GetAdditionalPrimvarProperties() const { return _primvarNamingProperties; }

protected:
    TfToken _label;
    TfToken _category;
    NdrTokenVec _primvars;
    NdrTokenVec _primvarNamingProperties;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
