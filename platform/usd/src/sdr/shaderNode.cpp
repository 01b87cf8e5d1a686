/*
 * Builds shader nodes and their properties on top of the generic Ndr classes, and gives typed
 * access to them. A node's constructor hands the properties and metadata to the base class, then
 * reads the label, category and primvar list out of the metadata text. The typed lookups on node
 * and registry delegate to the untyped Ndr lookups and narrow the result with dynamic_cast, so
 * callers must be ready for null.
 */
#include "pxr/usd/sdr/shaderNode.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/usd/sdr/registry.h"
#include "pxr/usd/sdr/shaderProperty.h"

PXR_NAMESPACE_OPEN_SCOPE

TF_DEFINE_PUBLIC_TOKENS(SdrPropertyTypes, SDR_PROPERTY_TYPE_TOKENS);
TF_DEFINE_PUBLIC_TOKENS(SdrNodeMetadata, SDR_NODE_METADATA_TOKENS);

namespace {

// A flag counts as set unless it is absent, empty or exactly "0". The test is textual, so "1" and
// even "false" both give true.
bool truthy(const NdrTokenMap &metadata, const char *key) {
    auto it = metadata.find(TfToken(key));
    return it != metadata.end() && !it->second.empty() && it->second != "0";
}

// An absent key and a key with empty text give the same result, so callers cannot tell them apart.
std::string metadataText(const NdrTokenMap &metadata, const TfToken &key) {
    auto it = metadata.find(key);
    return it == metadata.end() ? std::string() : it->second;
}

}  // namespace

// The dynamic array flag has no parameter of its own: it is derived from the "isDynamicArray"
// metadata entry while the base is constructed.
SdrShaderProperty::SdrShaderProperty(const TfToken &name, const TfToken &type, const VtValue &defaultValue,
                                     bool isOutput, size_t arraySize, const NdrTokenMap &metadata,
                                     const NdrTokenMap &hints, const NdrOptionVec &options)
    : NdrProperty(name, type, defaultValue, isOutput, arraySize, truthy(metadata, "isDynamicArray"), metadata),
      _hints(hints), _options(options) {}

SdrShaderProperty::~SdrShaderProperty() = default;

SdrShaderNode::SdrShaderNode(const NdrIdentifier &identifier, const NdrVersion &version, const std::string &name,
                             const TfToken &family, const TfToken &context, const TfToken &sourceType,
                             const std::string &definitionURI, const std::string &implementationURI,
                             NdrPropertyUniquePtrVec &&properties, const NdrTokenMap &metadata,
                             const std::string &sourceCode)
    : NdrNode(identifier, version, name, family, context, sourceType, definitionURI, implementationURI,
              std::move(properties), metadata, sourceCode),
      _label(metadataText(metadata, SdrNodeMetadata->Label)),
      _category(metadataText(metadata, SdrNodeMetadata->Category)) {
    // Entries are separated by "|", and a leading "$" marks an input whose value names the
    // primvar. For example, "st||$uvName" puts "st" in _primvars, skips the empty middle entry and
    // looks up the input "uvName".
    for (const std::string &entry : TfStringSplit(metadataText(metadata, SdrNodeMetadata->Primvars), "|")) {
        // This check must come before entry[0] is examined, since an empty entry has no first
        // character to classify.
        if (entry.empty())
            continue;
        if (entry[0] != '$') {
            _primvars.emplace_back(entry);
            continue;
        }
        // Only a string input can carry a primvar's name; anything else is a fault of the
        // definition, reported and left out.
        const TfToken property(entry.substr(1));
        // The lookup works inside the constructor because the base class, which took over the
        // properties, is already fully built. The properties argument itself has been moved from
        // and must not be read here.
        const SdrShaderPropertyConstPtr input = GetShaderInput(property);
        if (input && input->GetType() == SdrPropertyTypes->String)
            _primvarNamingProperties.push_back(property);
        else
            TF_WARN("Node '%s' names primvars by property '%s', which is no string input", identifier.GetText(),
                    property.GetText());
    }
}

SdrShaderNode::~SdrShaderNode() = default;

// Null means either that no such input was found or that the property found is not an
// SdrShaderProperty.
SdrShaderPropertyConstPtr SdrShaderNode::GetShaderInput(const TfToken &inputName) const {
    return dynamic_cast<SdrShaderPropertyConstPtr>(GetInput(inputName));
}

SdrShaderPropertyConstPtr SdrShaderNode::GetShaderOutput(const TfToken &outputName) const {
    return dynamic_cast<SdrShaderPropertyConstPtr>(GetOutput(outputName));
}

SdrRegistry::SdrRegistry() = default;
SdrRegistry::~SdrRegistry() = default;

SdrRegistry &SdrRegistry::GetInstance() {
    // Never destroyed: nodes handed out stay valid to the end of the process, as USD's do.
    static SdrRegistry *registry = new SdrRegistry;
    return *registry;
}

// A node that is found but is not an SdrShaderNode also comes back as null, just like a failed
// lookup.
SdrShaderNodeConstPtr SdrRegistry::GetShaderNodeByIdentifier(const NdrIdentifier &identifier,
                                                             const NdrTokenVec &typePriority) {
    return dynamic_cast<SdrShaderNodeConstPtr>(GetNodeByIdentifier(identifier, typePriority));
}

SdrShaderNodeConstPtr SdrRegistry::GetShaderNodeByIdentifierAndType(const NdrIdentifier &identifier,
                                                                    const TfToken &nodeType) {
    return dynamic_cast<SdrShaderNodeConstPtr>(GetNodeByIdentifierAndType(identifier, nodeType));
}

PXR_NAMESPACE_CLOSE_SCOPE
