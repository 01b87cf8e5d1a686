// Inputs, outputs and their connections: shading attributes are attributes in the "inputs:" and
// "outputs:" namespaces, and a connection is an attribute connection to another such attribute.
#include "pxr/usd/usdShade/connectableAPI.h"

#include "connectionUtils.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/usd/schemaRegistry.h"
#include "pxr/usd/usd/typed.h"
#include "pxr/usd/usdShade/nodeGraph.h"
#include "pxr/usd/usdShade/shader.h"

// Classifies shading attributes by name prefix, then authors, reads and follows the connections
// between them. UsdShade_Sources is the shared filter: it turns raw connection paths into existing
// inputs and outputs on node graphs and shaders, and the connected-source queries and the value
// walk are built on it. UsdShadeInput and UsdShadeOutput wrap an attribute of their own kind, or
// an invalid one, and forward connection work to the static methods of UsdShadeConnectableAPI.
// Connecting by name, path, input or output ends in a single overload, which creates the source
// attribute if needed and replaces the existing connections.
PXR_NAMESPACE_OPEN_SCOPE

TF_REGISTRY_FUNCTION(TfType) { TfType::Define<UsdShadeConnectableAPI, TfType::Bases<UsdAPISchemaBase>>(); }

// --- helpers shared by the schema classes ---

TfToken UsdShade_PrefixedName(const TfToken &prefix, const TfToken &name) {
    // Accepts both spellings, so callers may pass diffuse or inputs:diffuse and get inputs:diffuse
    // either way, without a doubled prefix.
    return TfStringStartsWith(name.GetString(), prefix.GetString()) ? name
                                                                     : TfToken(prefix.GetString() + name.GetString());
}

// Splits a full name into kind and base name: inputs:diffuse gives Input and diffuse. On Invalid,
// baseName is left as it was, so callers should start with an empty token; it may also be null.
UsdShadeAttributeType UsdShade_AttributeTypeOf(const TfToken &fullName, TfToken *baseName) {
    for (const auto &kv : {std::make_pair(UsdShadeTokens->inputs, UsdShadeAttributeType::Input),
                           std::make_pair(UsdShadeTokens->outputs, UsdShadeAttributeType::Output)}) {
        const std::string &p = kv.first.GetString();
        // The strict size comparison rejects a bare prefix: inputs: alone has 7 characters, no
        // more than the prefix, and would leave an empty base name.
        if (fullName.GetString().size() > p.size() && TfStringStartsWith(fullName.GetString(), p)) {
            if (baseName)
                *baseName = TfToken(fullName.GetString().substr(p.size()));
            return kv.second;
        }
    }
    return UsdShadeAttributeType::Invalid;
}

UsdAttribute UsdShade_CreateShadingAttr(const UsdPrim &prim, const TfToken &fullName,
                                        const SdfValueTypeName &typeName) {
    if (!prim) {
        TF_CODING_ERROR("Cannot create '%s' on an invalid prim", fullName.GetText());
        return UsdAttribute();
    }
    // An existing attribute is returned unchanged, and typeName is then ignored even if it differs
    // from the attribute's own type.
    if (UsdAttribute existing = prim.GetAttribute(fullName))
        return existing;
    return prim.CreateAttribute(fullName, typeName, /* custom = */ false);
}

// Relies on the constructor of T, which keeps an attribute of its own kind and turns invalid for
// others; the test on t therefore does the filtering by namespace.
template <class T>
static std::vector<T> shadingAttrsOf(const UsdPrim &prim, bool onlyAuthored) {
    std::vector<T> out;
    if (!prim)
        return out;
    for (const UsdAttribute &attr : onlyAuthored ? prim.GetAuthoredAttributes() : prim.GetAttributes()) {
        T t(attr);
        if (t)
            out.push_back(t);
    }
    return out;
}

std::vector<UsdShadeInput> UsdShade_Inputs(const UsdPrim &prim, bool onlyAuthored) {
    return shadingAttrsOf<UsdShadeInput>(prim, onlyAuthored);
}

std::vector<UsdShadeOutput> UsdShade_Outputs(const UsdPrim &prim, bool onlyAuthored) {
    return shadingAttrsOf<UsdShadeOutput>(prim, onlyAuthored);
}

// IsA also accepts derived schemas, so a material, being a node graph, counts as a container.
bool UsdShade_IsContainer(const UsdPrim &prim) { return prim && prim.IsA<UsdShadeNodeGraph>(); }

bool UsdShade_IsConnectable(const UsdPrim &prim) {
    return prim && (prim.IsA<UsdShadeNodeGraph>() || prim.IsA<UsdShadeShader>());
}

// Resolves connections in their composed order and drops those that lead nowhere usable: paths
// that are not prim properties, prims that are missing or not connectable, names outside both
// namespaces, and attributes that do not exist. Fewer sources than raw paths may therefore come
// back.
std::vector<UsdShade_Source> UsdShade_Sources(const UsdAttribute &attr) {
    std::vector<UsdShade_Source> out;
    SdfPathVector paths;
    if (!attr || !attr.GetConnections(&paths))
        return out;
    const UsdStageWeakPtr stage = attr.GetStage();
    for (const SdfPath &p : paths) {
        if (!p.IsPrimPropertyPath())
            continue;
        // The path may name a prim that is not on the stage; the connectable test rejects the
        // invalid prim that results.
        const UsdPrim prim = stage->GetPrimAtPath(p.GetPrimPath());
        if (!UsdShade_IsConnectable(prim))
            continue;
        UsdShade_Source s;
        // Type and base name come from the path, while attr is looked up on the prim by full name;
        // both must succeed for the source to count.
        s.type = UsdShade_AttributeTypeOf(p.GetNameToken(), &s.name);
        s.attr = prim.GetAttribute(p.GetNameToken());
        if (s.type != UsdShadeAttributeType::Invalid && s.attr)
            out.push_back(s);
    }
    return out;
}

// Walks the connections of attr; visited ends cycles (a network that leads back to an attribute
// already on the walk adds nothing more).
static void valueProducing(const UsdAttribute &attr, bool shaderOutputsOnly, SdfPathSet *visited,
                           std::vector<UsdShade_Source> *out) {
    // A failed insert means the attribute has been walked already, which ends the recursion on a
    // cycle.
    if (!visited->insert(attr.GetPath()).second)
        return;
    for (const UsdShade_Source &s : UsdShade_Sources(attr)) {
        // Skips a source that is already on the walk before its kind is looked at, so it can be
        // neither followed nor reported again.
        if (visited->count(s.attr.GetPath()))
            continue;
        if (s.type == UsdShadeAttributeType::Output) {
            // A container's output merely passes on what is connected inside it, so the walk goes
            // through it; if nothing is connected there, it adds nothing. An output of any other
            // connectable prim is a producer, whether or not it holds a value.
            if (UsdShade_IsContainer(s.attr.GetPrim()))
                valueProducing(s.attr, shaderOutputsOnly, visited, out);
            else
                out->push_back(s);
        } else if (UsdShadeConnectableAPI::HasConnectedSource(s.attr)) {
            // A connected input defers to its own source, so any value authored on it is not
            // reported.
            valueProducing(s.attr, shaderOutputsOnly, visited, out);
        } else if (!shaderOutputsOnly && s.attr.HasAuthoredValue()) {
            // An unconnected input ends the chain and supplies its authored value, unless the
            // caller asked for shader outputs alone.
            out->push_back(s);
        }
    }
}

// Collects the attributes a value finally comes from. If a shader input is connected to a
// material's inputs:tint, which is unconnected and has an authored value, the result is
// inputs:tint; with shaderOutputsOnly the result is empty.
std::vector<UsdShade_Source> UsdShade_ValueProducingAttributes(const UsdAttribute &attr, bool shaderOutputsOnly) {
    std::vector<UsdShade_Source> out;
    if (!attr)
        return out;
    SdfPathSet visited;
    valueProducing(attr, shaderOutputsOnly, &visited, &out);
    // An unconnected input with an authored value is its own producer. The connection test
    // matters: when an input has a source but the walk finds no producer, the result stays empty
    // and does not fall back to the input's value.
    if (out.empty() && !shaderOutputsOnly && !UsdShadeConnectableAPI::HasConnectedSource(attr) &&
        UsdShade_AttributeTypeOf(attr.GetName(), nullptr) == UsdShadeAttributeType::Input &&
        attr.HasAuthoredValue()) {
        UsdShade_Source self;
        self.attr = attr;
        self.type = UsdShadeAttributeType::Input;
        UsdShade_AttributeTypeOf(attr.GetName(), &self.name);
        out.push_back(self);
    }
    return out;
}

// --- UsdShadeConnectableAPI ---

UsdShadeConnectableAPI::~UsdShadeConnectableAPI() = default;

// A null stage is reported as a coding error, whereas a path without a prim quietly gives an
// invalid object.
UsdShadeConnectableAPI UsdShadeConnectableAPI::Get(const UsdStagePtr &stage, const SdfPath &path) {
    if (!stage) {
        TF_CODING_ERROR("Invalid stage");
        return UsdShadeConnectableAPI();
    }
    return UsdShadeConnectableAPI(stage->GetPrimAtPath(path));
}

UsdSchemaKind UsdShadeConnectableAPI::_GetSchemaKind() const { return schemaKind; }

// Schema validity follows the prim's type: wrapping anything but a node graph or shader gives an
// object that tests false.
bool UsdShadeConnectableAPI::_IsCompatible() const { return UsdShade_IsConnectable(GetPrim()); }

const TfType &UsdShadeConnectableAPI::_GetStaticTfType() {
    static TfType tfType = TfType::Find<UsdShadeConnectableAPI>();
    return tfType;
}

bool UsdShadeConnectableAPI::_IsTypedSchema() { return false; }

const TfType &UsdShadeConnectableAPI::_GetTfType() const { return _GetStaticTfType(); }

// The API declares no attributes of its own, so the list is empty unless inherited names are asked
// for.
const TfTokenVector &UsdShadeConnectableAPI::GetSchemaAttributeNames(bool includeInherited) {
    static const TfTokenVector none;
    return includeInherited ? UsdAPISchemaBase::GetSchemaAttributeNames(true) : none;
}

bool UsdShadeConnectableAPI::IsContainer() const { return UsdShade_IsContainer(GetPrim()); }

// The overload that does the work for the others. It checks its arguments, finds or creates the
// source attribute, then makes it the sole connection, replacing those already listed. A failed
// check posts a coding error and returns false before anything is authored.
bool UsdShadeConnectableAPI::ConnectToSource(UsdAttribute const &shadingAttr, UsdShadeConnectableAPI const &source,
                                             TfToken const &sourceName, UsdShadeAttributeType const sourceType,
                                             SdfValueTypeName typeName) {
    if (!shadingAttr) {
        TF_CODING_ERROR("Cannot connect an invalid attribute");
        return false;
    }
    if (!source.GetPrim()) {
        TF_CODING_ERROR("Cannot connect <%s> to an invalid source", shadingAttr.GetPath().GetText());
        return false;
    }
    if (sourceType == UsdShadeAttributeType::Invalid || sourceName.IsEmpty()) {
        TF_CODING_ERROR("Cannot connect <%s>: the source needs a name and the type input or output",
                        shadingAttr.GetPath().GetText());
        return false;
    }
    const TfToken full = UsdShade_PrefixedName(
        sourceType == UsdShadeAttributeType::Input ? UsdShadeTokens->inputs : UsdShadeTokens->outputs, sourceName);
    // A source attribute that has to be created takes the given type or, without one, the type of
    // the attribute being connected.
    const UsdAttribute sourceAttr =
        UsdShade_CreateShadingAttr(source.GetPrim(), full, typeName ? typeName : shadingAttr.GetTypeName());
    if (!sourceAttr)
        return false;
    return shadingAttr.SetConnections({sourceAttr.GetPath()});
}

// Derives prim, kind and base name from the path, so /Mat/Tex.outputs:rgb means output rgb of
// /Mat/Tex. The prim must exist, since the call this ends in rejects an invalid source; the
// attribute need not, as it is created on demand.
bool UsdShadeConnectableAPI::ConnectToSource(UsdAttribute const &shadingAttr, SdfPath const &sourcePath) {
    if (!sourcePath.IsPrimPropertyPath()) {
        TF_CODING_ERROR("Cannot connect <%s> to <%s>: not a property path", shadingAttr.GetPath().GetText(),
                        sourcePath.GetText());
        return false;
    }
    TfToken baseName;
    const UsdShadeAttributeType type = UsdShade_AttributeTypeOf(sourcePath.GetNameToken(), &baseName);
    if (type == UsdShadeAttributeType::Invalid) {
        TF_CODING_ERROR("Cannot connect <%s> to <%s>: the source is neither an input nor an output",
                        shadingAttr.GetPath().GetText(), sourcePath.GetText());
        return false;
    }
    if (!shadingAttr) {
        TF_CODING_ERROR("Cannot connect an invalid attribute");
        return false;
    }
    const UsdPrim prim = shadingAttr.GetStage()->GetPrimAtPath(sourcePath.GetPrimPath());
    return ConnectToSource(shadingAttr, UsdShadeConnectableAPI(prim), baseName, type);
}

// The source's type name is passed along, and an input that already exists on the prim is simply
// found again by its base name.
bool UsdShadeConnectableAPI::ConnectToSource(UsdAttribute const &shadingAttr, UsdShadeInput const &sourceInput) {
    return ConnectToSource(shadingAttr, UsdShadeConnectableAPI(sourceInput.GetPrim()), sourceInput.GetBaseName(),
                           UsdShadeAttributeType::Input, sourceInput.GetTypeName());
}

bool UsdShadeConnectableAPI::ConnectToSource(UsdAttribute const &shadingAttr, UsdShadeOutput const &sourceOutput) {
    return ConnectToSource(shadingAttr, UsdShadeConnectableAPI(sourceOutput.GetPrim()), sourceOutput.GetBaseName(),
                           UsdShadeAttributeType::Output, sourceOutput.GetTypeName());
}

// Reports the first usable source even when there are several. All three pointers are required.
// With no source, *source is reset but the name and type keep their old contents, so test the
// result before reading them.
bool UsdShadeConnectableAPI::GetConnectedSource(UsdAttribute const &shadingAttr, UsdShadeConnectableAPI *source,
                                                TfToken *sourceName, UsdShadeAttributeType *sourceType) {
    if (!source || !sourceName || !sourceType) {
        TF_CODING_ERROR("GetConnectedSource needs somewhere to put the source, its name and type");
        return false;
    }
    const std::vector<UsdShade_Source> sources = UsdShade_Sources(shadingAttr);
    if (sources.empty()) {
        *source = UsdShadeConnectableAPI();
        return false;
    }
    *source = UsdShadeConnectableAPI(sources.front().attr.GetPrim());
    *sourceName = sources.front().name;
    *sourceType = sources.front().type;
    return true;
}

// Returns the paths as composed, without the filtering of UsdShade_Sources, so a connection to a
// missing prim is listed here while HasConnectedSource is false. True means the attribute was
// valid, not that there are any paths.
bool UsdShadeConnectableAPI::GetRawConnectedSourcePaths(UsdAttribute const &shadingAttr, SdfPathVector *sourcePaths) {
    if (!sourcePaths)
        return false;
    sourcePaths->clear();
    if (!shadingAttr)
        return false;
    shadingAttr.GetConnections(sourcePaths);
    return true;
}

bool UsdShadeConnectableAPI::HasConnectedSource(const UsdAttribute &shadingAttr) {
    return !UsdShade_Sources(shadingAttr).empty();
}

// Removes one connection, or all of them when sourceAttr is invalid. That second case authors an
// explicit empty list, which also hides connections from weaker layers.
bool UsdShadeConnectableAPI::DisconnectSource(UsdAttribute const &shadingAttr, UsdAttribute const &sourceAttr) {
    if (!shadingAttr)
        return false;
    if (!sourceAttr)
        return shadingAttr.SetConnections({});
    return shadingAttr.RemoveConnection(sourceAttr.GetPath());
}

// Removes the connection opinions at the current edit target, so connections from other layers can
// show through again, unlike the empty list DisconnectSource writes.
bool UsdShadeConnectableAPI::ClearSources(UsdAttribute const &shadingAttr) {
    return shadingAttr && shadingAttr.ClearConnections();
}

// Takes the name with or without the prefix and returns an output that already exists as it is. On
// an invalid prim the helper posts a coding error and the output returned is invalid.
UsdShadeOutput UsdShadeConnectableAPI::CreateOutput(const TfToken &name, const SdfValueTypeName &typeName) const {
    return UsdShadeOutput(
        UsdShade_CreateShadingAttr(GetPrim(), UsdShade_PrefixedName(UsdShadeTokens->outputs, name), typeName));
}

// Looks up without creating. A missing attribute and an invalid prim both give an invalid output,
// with no error posted here.
UsdShadeOutput UsdShadeConnectableAPI::GetOutput(const TfToken &name) const {
    const UsdPrim prim = GetPrim();
    return prim ? UsdShadeOutput(prim.GetAttribute(UsdShade_PrefixedName(UsdShadeTokens->outputs, name)))
                : UsdShadeOutput();
}

std::vector<UsdShadeOutput> UsdShadeConnectableAPI::GetOutputs(bool onlyAuthored) const {
    return UsdShade_Outputs(GetPrim(), onlyAuthored);
}

// Same contract as CreateOutput, in the inputs: namespace: an existing input is returned and keeps
// its type.
UsdShadeInput UsdShadeConnectableAPI::CreateInput(const TfToken &name, const SdfValueTypeName &typeName) const {
    return UsdShadeInput(
        UsdShade_CreateShadingAttr(GetPrim(), UsdShade_PrefixedName(UsdShadeTokens->inputs, name), typeName));
}

UsdShadeInput UsdShadeConnectableAPI::GetInput(const TfToken &name) const {
    const UsdPrim prim = GetPrim();
    return prim ? UsdShadeInput(prim.GetAttribute(UsdShade_PrefixedName(UsdShadeTokens->inputs, name)))
                : UsdShadeInput();
}

// With onlyAuthored false, inputs that the prim's schema defines are included even if nothing is
// authored on them.
std::vector<UsdShadeInput> UsdShadeConnectableAPI::GetInputs(bool onlyAuthored) const {
    return UsdShade_Inputs(GetPrim(), onlyAuthored);
}

// --- UsdShadeInput and UsdShadeOutput ---

UsdShadeInput::UsdShadeInput(const UsdAttribute &attr) : _attr(IsInput(attr) ? attr : UsdAttribute()) {}

// Tests validity and the name prefix alone; the type of the owning prim is not considered.
bool UsdShadeInput::IsInput(const UsdAttribute &attr) {
    return attr && UsdShade_AttributeTypeOf(attr.GetName(), nullptr) == UsdShadeAttributeType::Input;
}

bool UsdShadeInput::IsInterfaceInputName(const std::string &name) {
    return UsdShade_AttributeTypeOf(TfToken(name), nullptr) == UsdShadeAttributeType::Input;
}

// Strips the namespace. The token stays empty when the full name is not an input name.
TfToken UsdShadeInput::GetBaseName() const {
    TfToken base;
    UsdShade_AttributeTypeOf(GetFullName(), &base);
    return base;
}

SdfValueTypeName UsdShadeInput::GetTypeName() const { return _attr.GetTypeName(); }
// Reads this attribute's own value and does not follow connections; GetValueProducingAttribute
// does that.
bool UsdShadeInput::Get(VtValue *value, UsdTimeCode time) const { return _attr && _attr.Get(value, time); }
bool UsdShadeInput::Set(const VtValue &value, UsdTimeCode time) const { return _attr && _attr.Set(value, time); }

bool UsdShadeInput::ConnectToSource(UsdShadeConnectableAPI const &source, TfToken const &sourceName,
                                    UsdShadeAttributeType const sourceType, SdfValueTypeName typeName) const {
    return UsdShadeConnectableAPI::ConnectToSource(_attr, source, sourceName, sourceType, typeName);
}
bool UsdShadeInput::ConnectToSource(SdfPath const &sourcePath) const {
    return UsdShadeConnectableAPI::ConnectToSource(_attr, sourcePath);
}
bool UsdShadeInput::ConnectToSource(UsdShadeInput const &sourceInput) const {
    return UsdShadeConnectableAPI::ConnectToSource(_attr, sourceInput);
}
bool UsdShadeInput::ConnectToSource(UsdShadeOutput const &sourceOutput) const {
    return UsdShadeConnectableAPI::ConnectToSource(_attr, sourceOutput);
}
bool UsdShadeInput::GetConnectedSource(UsdShadeConnectableAPI *source, TfToken *sourceName,
                                       UsdShadeAttributeType *sourceType) const {
    return UsdShadeConnectableAPI::GetConnectedSource(_attr, source, sourceName, sourceType);
}
bool UsdShadeInput::GetRawConnectedSourcePaths(SdfPathVector *sourcePaths) const {
    return UsdShadeConnectableAPI::GetRawConnectedSourcePaths(_attr, sourcePaths);
}
// True when at least one connection resolves to an existing input or output, not merely when a
// path is authored.
bool UsdShadeInput::HasConnectedSource() const { return UsdShadeConnectableAPI::HasConnectedSource(_attr); }
bool UsdShadeInput::DisconnectSource(UsdAttribute const &sourceAttr) const {
    return UsdShadeConnectableAPI::DisconnectSource(_attr, sourceAttr);
}
bool UsdShadeInput::ClearSources() const { return UsdShadeConnectableAPI::ClearSources(_attr); }

// Follows connections to where the value comes from and returns the first producer found, which
// may be a shader output, an input further up or this input itself. With none, the attribute is
// invalid and the type, if asked for, is Invalid.
UsdAttribute UsdShadeInput::GetValueProducingAttribute(UsdShadeAttributeType *attrType) const {
    const std::vector<UsdShade_Source> found = UsdShade_ValueProducingAttributes(_attr, false);
    if (found.empty()) {
        if (attrType)
            *attrType = UsdShadeAttributeType::Invalid;
        return UsdAttribute();
    }
    if (attrType)
        *attrType = found.front().type;
    return found.front().attr;
}

UsdShadeOutput::UsdShadeOutput(const UsdAttribute &attr) : _attr(IsOutput(attr) ? attr : UsdAttribute()) {}

// The counterpart of IsInput. No name can satisfy both, as the two prefixes differ.
bool UsdShadeOutput::IsOutput(const UsdAttribute &attr) {
    return attr && UsdShade_AttributeTypeOf(attr.GetName(), nullptr) == UsdShadeAttributeType::Output;
}

// Strips the outputs: prefix, so outputs:rgb gives rgb; any other name leaves the token empty.
TfToken UsdShadeOutput::GetBaseName() const {
    TfToken base;
    UsdShade_AttributeTypeOf(GetFullName(), &base);
    return base;
}

SdfValueTypeName UsdShadeOutput::GetTypeName() const { return _attr.GetTypeName(); }
// The value is written to the attribute itself. The producer walk reports a shader's output
// without looking at whether it has a value.
bool UsdShadeOutput::Set(const VtValue &value, UsdTimeCode time) const { return _attr && _attr.Set(value, time); }

bool UsdShadeOutput::ConnectToSource(UsdShadeConnectableAPI const &source, TfToken const &sourceName,
                                     UsdShadeAttributeType const sourceType, SdfValueTypeName typeName) const {
    return UsdShadeConnectableAPI::ConnectToSource(_attr, source, sourceName, sourceType, typeName);
}
bool UsdShadeOutput::ConnectToSource(SdfPath const &sourcePath) const {
    return UsdShadeConnectableAPI::ConnectToSource(_attr, sourcePath);
}
// An output may take its source from an input, which lets a node graph pass one of its inputs
// straight through.
bool UsdShadeOutput::ConnectToSource(UsdShadeInput const &sourceInput) const {
    return UsdShadeConnectableAPI::ConnectToSource(_attr, sourceInput);
}
// The usual link for a node graph: its output is connected to the output of a shader inside it,
// and the producer walk then passes through to that shader.
bool UsdShadeOutput::ConnectToSource(UsdShadeOutput const &sourceOutput) const {
    return UsdShadeConnectableAPI::ConnectToSource(_attr, sourceOutput);
}
bool UsdShadeOutput::GetConnectedSource(UsdShadeConnectableAPI *source, TfToken *sourceName,
                                        UsdShadeAttributeType *sourceType) const {
    return UsdShadeConnectableAPI::GetConnectedSource(_attr, source, sourceName, sourceType);
}
bool UsdShadeOutput::GetRawConnectedSourcePaths(SdfPathVector *sourcePaths) const {
    return UsdShadeConnectableAPI::GetRawConnectedSourcePaths(_attr, sourcePaths);
}
bool UsdShadeOutput::HasConnectedSource() const { return UsdShadeConnectableAPI::HasConnectedSource(_attr); }
bool UsdShadeOutput::DisconnectSource(UsdAttribute const &sourceAttr) const {
    return UsdShadeConnectableAPI::DisconnectSource(_attr, sourceAttr);
}
// Clears opinions at the edit target as for inputs, and returns false when the wrapped attribute
// is invalid.
bool UsdShadeOutput::ClearSources() const { return UsdShadeConnectableAPI::ClearSources(_attr); }

PXR_NAMESPACE_CLOSE_SCOPE
