#ifndef PXR_USD_NDR_REGISTRY_H
#define PXR_USD_NDR_REGISTRY_H

#include "pxr/pxr.h"
#include "pxr/base/tf/type.h"
#include "pxr/base/tf/weakBase.h"
#include "pxr/usd/ndr/api.h"
#include "pxr/usd/ndr/declare.h"
#include "pxr/usd/ndr/discoveryPlugin.h"
#include "pxr/usd/ndr/node.h"
#include "pxr/usd/ndr/nodeDiscoveryResult.h"
#include "pxr/usd/ndr/parserPlugin.h"

#include <map>
#include <memory>
#include <mutex>

PXR_NAMESPACE_OPEN_SCOPE

/// Finds nodes through the discovery plug-ins plugInfo declares and has the parser plug-in of
/// each node's discovery type read it on first request.
class NdrRegistry : public TfWeakBase {
public:
    using DiscoveryPluginRefPtrVec = NdrDiscoveryPluginRefPtrVector;

    NdrRegistry(const NdrRegistry &) = delete;
    NdrRegistry &operator=(const NdrRegistry &) = delete;

    /// Runs these discovery plug-ins too and adds what they find.
    NDR_API void SetExtraDiscoveryPlugins(DiscoveryPluginRefPtrVec plugins);
    NDR_API void SetExtraDiscoveryPlugins(const std::vector<TfType> &pluginTypes);
    /// Adds parser plug-ins of these types (derived from NdrParserPlugin).
    NDR_API void SetExtraParserPlugins(const std::vector<TfType> &pluginTypes);

    /// The search URIs of every discovery plug-in.
    NDR_API NdrStringVec GetSearchURIs() const;
    /// The identifiers of the nodes found, of one family or all; in discovery order, each once.
    NDR_API NdrIdentifierVec GetNodeIdentifiers(const TfToken &family = TfToken(),
                                                NdrVersionFilter filter = NdrVersionFilterDefaultOnly) const;
    /// With an empty priority list the first node found with the identifier; otherwise the first
    /// source type of the list that has one. Null when none does or its definition cannot be read.
    NDR_API NdrNodeConstPtr GetNodeByIdentifier(const NdrIdentifier &identifier,
                                                const NdrTokenVec &typePriority = NdrTokenVec());
    NDR_API NdrNodeConstPtr GetNodeByIdentifierAndType(const NdrIdentifier &identifier, const TfToken &nodeType);
    /// The source types of the parser plug-ins, sorted.
    NDR_API NdrTokenVec GetAllNodeSourceTypes() const;

protected:
    NDR_API NdrRegistry();
    NDR_API virtual ~NdrRegistry();

private:
    class _DiscoveryContext;
    void _RunDiscoveryPlugins(const DiscoveryPluginRefPtrVec &plugins);
    void _AddParserPlugins(const std::vector<TfType> &types);
    NdrNodeConstPtr _ParseNode(size_t resultIndex);

    mutable std::mutex _mutex;
    DiscoveryPluginRefPtrVec _discoveryPlugins;
    std::vector<std::unique_ptr<NdrParserPlugin>> _parserPlugins;
    std::map<TfToken, NdrParserPlugin *> _parserForDiscoveryType;
    NdrNodeDiscoveryResultVec _discoveryResults;
    // Parsed nodes by discovery result; an invalid node stays to answer later requests.
    std::map<size_t, NdrNodeUniquePtr> _nodes;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
