#ifndef PXR_USD_NDR_PARSER_PLUGIN_H
#define PXR_USD_NDR_PARSER_PLUGIN_H

#include "pxr/pxr.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/type.h"
#include "pxr/base/tf/weakBase.h"
#include "pxr/usd/ndr/api.h"
#include "pxr/usd/ndr/declare.h"
#include "pxr/usd/ndr/nodeDiscoveryResult.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Registers a parser plug-in type with its factory; the type is named in a plugInfo.json
/// ("bases": ["NdrParserPlugin"]) so that the registry finds and loads it.
#define NDR_REGISTER_PARSER_PLUGIN(ParserPluginClass)                                             \
    TF_REGISTRY_FUNCTION(TfType) {                                                                \
        TfType::Define<ParserPluginClass, TfType::Bases<NdrParserPlugin>>()                       \
            .SetFactory<NdrParserPluginFactory<ParserPluginClass>>();                             \
    }

/// Reads the definitions of the discovery types it names into nodes of one source type.
class NdrParserPlugin : public TfWeakBase {
public:
    NDR_API NdrParserPlugin();
    NDR_API virtual ~NdrParserPlugin();

    /// The node the result describes; an invalid node (GetInvalidNode) when it cannot be read.
    virtual NdrNodeUniquePtr Parse(const NdrNodeDiscoveryResult &discoveryResult) = 0;
    virtual const NdrTokenVec &GetDiscoveryTypes() const = 0;
    virtual const TfToken &GetSourceType() const = 0;

    /// A node that carries the result's identity and reports IsValid() false.
    NDR_API static NdrNodeUniquePtr GetInvalidNode(const NdrNodeDiscoveryResult &dr);
};

class NdrParserPluginFactoryBase : public TfType::FactoryBase {
public:
    virtual NdrParserPlugin *New() const = 0;
};

template <class T>
class NdrParserPluginFactory : public NdrParserPluginFactoryBase {
public:
    NdrParserPlugin *New() const override { return new T; }
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
