#ifndef PXR_USD_NDR_DISCOVERY_PLUGIN_H
#define PXR_USD_NDR_DISCOVERY_PLUGIN_H

#include "pxr/pxr.h"
#include "pxr/base/tf/declarePtrs.h"
#include "pxr/base/tf/refBase.h"
#include "pxr/base/tf/refPtr.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/type.h"
#include "pxr/base/tf/weakBase.h"
#include "pxr/usd/ndr/api.h"
#include "pxr/usd/ndr/declare.h"
#include "pxr/usd/ndr/nodeDiscoveryResult.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Registers a discovery plug-in type with its factory; the type is named in a plugInfo.json
/// ("bases": ["NdrDiscoveryPlugin"]) so that the registry finds and loads it.
#define NDR_REGISTER_DISCOVERY_PLUGIN(DiscoveryPluginClass)                                       \
    TF_REGISTRY_FUNCTION(TfType) {                                                                \
        TfType::Define<DiscoveryPluginClass, TfType::Bases<NdrDiscoveryPlugin>>()                 \
            .SetFactory<NdrDiscoveryPluginFactory<DiscoveryPluginClass>>();                       \
    }

TF_DECLARE_WEAK_AND_REF_PTRS(NdrDiscoveryPluginContext);

/// What the registry tells discovery plug-ins: the source type of a discovery type.
class NdrDiscoveryPluginContext : public TfRefBase, public TfWeakBase {
public:
    NDR_API virtual ~NdrDiscoveryPluginContext();
    /// The source type of the parser plug-in that reads discoveryType; empty when none does.
    virtual TfToken GetSourceType(const TfToken &discoveryType) const = 0;
};

TF_DECLARE_WEAK_AND_REF_PTRS(NdrDiscoveryPlugin);

/// Finds node definitions and describes them without reading them.
class NdrDiscoveryPlugin : public TfRefBase, public TfWeakBase {
public:
    using Context = NdrDiscoveryPluginContext;

    NDR_API NdrDiscoveryPlugin();
    NDR_API virtual ~NdrDiscoveryPlugin();

    virtual NdrNodeDiscoveryResultVec DiscoverNodes(const Context &context) = 0;
    /// Where the plug-in looks.
    virtual const NdrStringVec &GetSearchURIs() const = 0;
};

typedef std::vector<NdrDiscoveryPluginRefPtr> NdrDiscoveryPluginRefPtrVector;

class NdrDiscoveryPluginFactoryBase : public TfType::FactoryBase {
public:
    virtual NdrDiscoveryPluginRefPtr New() const = 0;
};

template <class T>
class NdrDiscoveryPluginFactory : public NdrDiscoveryPluginFactoryBase {
public:
    NdrDiscoveryPluginRefPtr New() const override { return TfCreateRefPtr(new T); }
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
