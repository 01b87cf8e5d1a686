/*
 * Builds the records that describe shader nodes: versions, properties and the nodes that own them.
 * A node takes over its property list and indexes it by name, with inputs and outputs apart, so
 * lookups return pointers into storage the node owns. A parser that cannot read a definition can
 * return the node from GetInvalidNode, which carries the discovery data but is marked not valid.
 */
#include "pxr/usd/ndr/node.h"

#include "pxr/base/tf/stringUtils.h"
#include "pxr/usd/ndr/discoveryPlugin.h"
#include "pxr/usd/ndr/parserPlugin.h"
#include "pxr/usd/ndr/property.h"

PXR_NAMESPACE_OPEN_SCOPE

NdrVersion::NdrVersion(int major, int minor) : _major(major), _minor(minor) {
    // Both numbers are cleared together, so 1.-2 becomes 0.0 and does not keep its major part.
    if (major < 0 || minor < 0 || (major == 0 && minor == 0)) {
        TF_CODING_ERROR("Invalid version %d.%d: both must be non-negative and not both zero", major, minor);
        _major = _minor = 0;
    }
}

std::string NdrVersion::GetString() const {
    if (!*this)
        return "<invalid version>";
    // A zero minor part is dropped: 2.0 prints as "2" and 2.1 as "2.1".
    return _minor ? TfStringPrintf("%d.%d", _major, _minor) : TfStringPrintf("%d", _major);
}

NdrProperty::NdrProperty(const TfToken &name, const TfToken &type, const VtValue &defaultValue, bool isOutput,
                         size_t arraySize, bool isDynamicArray, const NdrTokenMap &metadata)
    : _name(name), _type(type), _defaultValue(defaultValue), _isOutput(isOutput),
      _arraySize(static_cast<int>(arraySize)), _isDynamicArray(isDynamicArray), _metadata(metadata) {}

NdrProperty::~NdrProperty() = default;

std::string NdrProperty::GetInfoString() const {
    return TfStringPrintf("%s (type: '%s'); %s", _name.GetText(), _type.GetText(), _isOutput ? "output" : "input");
}

NdrNode::NdrNode(const NdrIdentifier &identifier, const NdrVersion &version, const std::string &name,
                 const TfToken &family, const TfToken &context, const TfToken &sourceType,
                 const std::string &definitionURI, const std::string &implementationURI,
                 NdrPropertyUniquePtrVec &&properties, const NdrTokenMap &metadata, const std::string &sourceCode)
    : _isValid(true), _identifier(identifier), _version(version), _name(name), _family(family), _context(context),
      _sourceType(sourceType), _definitionURI(definitionURI), _implementationURI(implementationURI),
      _properties(std::move(properties)), _metadata(metadata), _sourceCode(sourceCode) {
    // Walks the member, as the parameter has been moved from. The maps take raw pointers to the
    // properties, so _properties must keep its elements for as long as the node lives.
    for (const NdrPropertyUniquePtr &p : _properties) {
        if (!p)
            continue;
        // An input and an output may share a name. With input a, output a and a second input a,
        // the first two are indexed; the third stays in _properties but no lookup finds it. The
        // name lists grow only with the maps and keep the order of arrival.
        auto &byName = p->IsOutput() ? _outputs : _inputs;
        // A later property of a name already taken is left out: names key the lookups.
        if (byName.emplace(p->GetName(), p.get()).second)
            (p->IsOutput() ? _outputNames : _inputNames).push_back(p->GetName());
    }
}

NdrNode::~NdrNode() = default;

std::string NdrNode::GetInfoString() const {
    return TfStringPrintf("%s (context: '%s', version: '%s', family: '%s'); discovery and source type: '%s'",
                          _identifier.GetText(), _context.GetText(), _version.GetString().c_str(),
                          _family.GetText(), _sourceType.GetText());
}

// The node owns the result, which must not be used after the node is gone. An unknown name gives
// null.
NdrPropertyConstPtr NdrNode::GetInput(const TfToken &inputName) const {
    auto it = _inputs.find(inputName);
    return it == _inputs.end() ? nullptr : it->second;
}

NdrPropertyConstPtr NdrNode::GetOutput(const TfToken &outputName) const {
    auto it = _outputs.find(outputName);
    return it == _outputs.end() ? nullptr : it->second;
}

NdrDiscoveryPluginContext::~NdrDiscoveryPluginContext() = default;
NdrDiscoveryPlugin::NdrDiscoveryPlugin() = default;
NdrDiscoveryPlugin::~NdrDiscoveryPlugin() = default;
NdrParserPlugin::NdrParserPlugin() = default;
NdrParserPlugin::~NdrParserPlugin() = default;

namespace {

// A node with an empty context and no properties, filled from the discovery result alone. The base
// constructor sets _isValid to true, so the flag can be cleared only in this constructor's body.
class InvalidNode : public NdrNode {
public:
    explicit InvalidNode(const NdrNodeDiscoveryResult &dr)
        : NdrNode(dr.identifier, dr.version, dr.name, dr.family, TfToken(), dr.sourceType, dr.uri, dr.resolvedUri,
                  NdrPropertyUniquePtrVec()) {
        _isValid = false;
    }
};

}  // namespace

// NdrRegistry stores such a node but returns null for it, so the parser is not run again for that
// result.
NdrNodeUniquePtr NdrParserPlugin::GetInvalidNode(const NdrNodeDiscoveryResult &dr) {
    return NdrNodeUniquePtr(new InvalidNode(dr));
}

PXR_NAMESPACE_CLOSE_SCOPE
