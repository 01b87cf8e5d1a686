/*
 * Holds one parsed shader-like node as a read-only record that owns its properties. A parser
 * plug-in passes everything in through the constructor, and callers then read it through const
 * getters. Inputs and outputs are each kept twice, as a map for lookup by name and as a name list
 * for order. Property pointers handed out are borrowed and last no longer than the node.
 */
#ifndef PXR_USD_NDR_NODE_H
#define PXR_USD_NDR_NODE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/usd/ndr/api.h"
#include "pxr/usd/ndr/declare.h"
#include "pxr/usd/ndr/property.h"

#include <unordered_map>

PXR_NAMESPACE_OPEN_SCOPE

/// A node a parser plug-in made from a discovery result: identity, source and properties.
class NdrNode {
public:
    // Takes the properties by rvalue reference because unique pointers cannot be copied; a caller
    // with a named vector has to pass it with std::move and should not rely on its contents
    // afterwards.
    NDR_API NdrNode(const NdrIdentifier &identifier, const NdrVersion &version, const std::string &name,
                    const TfToken &family, const TfToken &context, const TfToken &sourceType,
                    const std::string &definitionURI, const std::string &implementationURI,
                    NdrPropertyUniquePtrVec &&properties, const NdrTokenMap &metadata = NdrTokenMap(),
                    const std::string &sourceCode = std::string());
    // Virtual because a node is owned through NdrNodeUniquePtr, which deletes a derived node
    // through this base type.
    NDR_API virtual ~NdrNode();

    const NdrIdentifier &GetIdentifier() const { return _identifier; }
    NdrVersion GetVersion() const { return _version; }
    const std::string &GetName() const { return _name; }
    const TfToken &GetFamily() const { return _family; }
    const TfToken &GetContext() const { return _context; }
    const TfToken &GetSourceType() const { return _sourceType; }
    const std::string &GetResolvedDefinitionURI() const { return _definitionURI; }
    const std::string &GetResolvedImplementationURI() const { return _implementationURI; }
    const std::string &GetSourceCode() const { return _sourceCode; }
    /// False for the invalid node a parser returns when it cannot read a definition.
    virtual bool IsValid() const { return _isValid; }
    NDR_API std::string GetInfoString() const;

    /// Property names in the definition's order.
    const NdrTokenVec &GetInputNames() const { return _inputNames; }
    const NdrTokenVec &GetOutputNames() const { return _outputNames; }
    // The result is a raw pointer that the caller must not delete.
    NDR_API NdrPropertyConstPtr GetInput(const TfToken &inputName) const;
    NDR_API NdrPropertyConstPtr GetOutput(const TfToken &outputName) const;
    const NdrTokenMap &GetMetadata() const { return _metadata; }

protected:
    NdrNode &operator=(const NdrNode &) = delete;

    // Has no initializer, so a constructor has to set it before IsValid is called.
    bool _isValid;
    NdrIdentifier _identifier;
    NdrVersion _version;
    std::string _name;
    TfToken _family;
    TfToken _context;
    TfToken _sourceType;
    std::string _definitionURI;
    std::string _implementationURI;
    // Owns the property objects. It is declared before the lookup maps, so it is destroyed after
    // them.
    NdrPropertyUniquePtrVec _properties;
    NdrTokenMap _metadata;
    std::string _sourceCode;

    // The values are non-owning pointers. The map has no defined order, which is why the names are
    // also kept in a vector.
    std::unordered_map<TfToken, NdrPropertyConstPtr, TfToken::HashFunctor> _inputs;
    NdrTokenVec _inputNames;
    std::unordered_map<TfToken, NdrPropertyConstPtr, TfToken::HashFunctor> _outputs;
    NdrTokenVec _outputNames;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
