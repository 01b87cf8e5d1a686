/*
 * Finds shader nodes through discovery plug-ins and parses each one when it is first asked for.
 * Parser plug-ins are set up first and indexed by discovery type, then discovery plug-ins append
 * their results to one list. A lookup scans that list and hands the position of a match to
 * _ParseNode, which caches the parsed node under it. One mutex guards all of this state; the
 * underscore methods expect it to be held, and the public ones take it.
 */
#include "pxr/usd/ndr/registry.h"

#include "pxr/base/plug/plugin.h"
#include "pxr/base/plug/registry.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"

#include <algorithm>
#include <set>

PXR_NAMESPACE_OPEN_SCOPE

TF_REGISTRY_FUNCTION(TfType) {
    // The constructor finds plug-ins as types derived from these two, so both must be known to
    // TfType before the registry is built.
    TfType::Define<NdrDiscoveryPlugin>();
    TfType::Define<NdrParserPlugin>();
}

namespace {

// The factory of a plug-in type, loading the plug-in that declares it when the type's code is
// not in the process yet (as USD loads plug-ins on demand).
template <class Factory>
Factory *factoryOf(const TfType &type) {
    // The first lookup succeeds when the type's library is already in the process. Otherwise its
    // plug-in is loaded, which lets the library register its factory, and the lookup is repeated.
    // Callers must handle null, which comes back after the error is reported.
    Factory *factory = type.GetFactory<Factory>();
    if (!factory) {
        if (PlugPluginPtr plugin = PlugRegistry::GetInstance().GetPluginForType(type))
            plugin->Load();
        factory = type.GetFactory<Factory>();
    }
    if (!factory)
        TF_CODING_ERROR("Plug-in type '%s' has no factory", type.GetTypeName().c_str());
    return factory;
}

}  // namespace

// Lets a discovery plug-in ask which source type the parser for a discovery type produces. It
// reads the registry without locking because it is used only while _RunDiscoveryPlugins runs under
// the lock; locking the same std::mutex again on that thread would be undefined.
class NdrRegistry::_DiscoveryContext : public NdrDiscoveryPluginContext {
public:
    explicit _DiscoveryContext(const NdrRegistry &registry) : _registry(registry) {}
    TfToken GetSourceType(const TfToken &discoveryType) const override {
        // An empty token means that no parser has claimed the discovery type so far.
        auto it = _registry._parserForDiscoveryType.find(discoveryType);
        return it == _registry._parserForDiscoveryType.end() ? TfToken() : it->second->GetSourceType();
    }

private:
    const NdrRegistry &_registry;
};

NdrRegistry::NdrRegistry() {
    std::set<TfType> parserTypes, discoveryTypes;
    PlugRegistry::GetAllDerivedTypes(TfType::Find<NdrParserPlugin>(), &parserTypes);
    PlugRegistry::GetAllDerivedTypes(TfType::Find<NdrDiscoveryPlugin>(), &discoveryTypes);
    // The two helpers below need the lock. Parsers go in first, because discovery plug-ins may
    // call GetSourceType on the context, which reads the parser map.
    std::lock_guard<std::mutex> lock(_mutex);
    _AddParserPlugins(std::vector<TfType>(parserTypes.begin(), parserTypes.end()));
    DiscoveryPluginRefPtrVec plugins;
    // A type without a factory, or whose factory makes nothing, is left out and the others still
    // run.
    for (const TfType &t : discoveryTypes)
        if (NdrDiscoveryPluginFactoryBase *factory = factoryOf<NdrDiscoveryPluginFactoryBase>(t))
            if (NdrDiscoveryPluginRefPtr plugin = factory->New())
                plugins.push_back(plugin);
    _RunDiscoveryPlugins(plugins);
}

NdrRegistry::~NdrRegistry() = default;

// Called with the lock held. A type that is not a parser, has no factory or yields no parser is
// skipped, and the rest are still added.
void NdrRegistry::_AddParserPlugins(const std::vector<TfType> &types) {
    for (const TfType &t : types) {
        if (!t.IsA<NdrParserPlugin>()) {
            TF_CODING_ERROR("Type '%s' is no NdrParserPlugin", t.GetTypeName().c_str());
            continue;
        }
        NdrParserPluginFactoryBase *factory = factoryOf<NdrParserPluginFactoryBase>(t);
        if (!factory)
            continue;
        std::unique_ptr<NdrParserPlugin> parser(factory->New());
        if (!parser)
            continue;
        for (const TfToken &d : parser->GetDiscoveryTypes()) {
            // Two parsers for one discovery type: the first keeps it, as the node it reads must
            // not depend on which one happened to be asked.
            if (!_parserForDiscoveryType.emplace(d, parser.get()).second)
                TF_WARN("Discovery type '%s' already has a parser; '%s' is not used for it", d.GetText(),
                        t.GetTypeName().c_str());
        }
        // The map holds raw pointers to the parser, and moving the unique_ptr does not move the
        // parser itself. A parser that won no discovery type is kept too, so GetAllNodeSourceTypes
        // still lists its source type.
        _parserPlugins.push_back(std::move(parser));
    }
}

// Called with the lock held. Results are only appended, since their positions are the keys of
// _nodes: removing or reordering entries would pair cached nodes with the wrong results.
void NdrRegistry::_RunDiscoveryPlugins(const DiscoveryPluginRefPtrVec &plugins) {
    const _DiscoveryContext context(*this);
    for (const NdrDiscoveryPluginRefPtr &plugin : plugins) {
        if (!plugin)
            continue;
        for (NdrNodeDiscoveryResult &r : plugin->DiscoverNodes(context))
            _discoveryResults.push_back(std::move(r));
        // Kept after the run because GetSearchURIs asks the plug-ins again later.
        _discoveryPlugins.push_back(plugin);
    }
}

void NdrRegistry::SetExtraDiscoveryPlugins(DiscoveryPluginRefPtrVec plugins) {
    // Adds to what earlier plug-ins found and does not run those again. Parsers whose source types
    // the new plug-ins ask for have to be added before this call.
    std::lock_guard<std::mutex> lock(_mutex);
    _RunDiscoveryPlugins(plugins);
}

void NdrRegistry::SetExtraDiscoveryPlugins(const std::vector<TfType> &pluginTypes) {
    DiscoveryPluginRefPtrVec plugins;
    for (const TfType &t : pluginTypes) {
        if (!t.IsA<NdrDiscoveryPlugin>()) {
            TF_CODING_ERROR("Type '%s' is no NdrDiscoveryPlugin", t.GetTypeName().c_str());
            continue;
        }
        if (NdrDiscoveryPluginFactoryBase *factory = factoryOf<NdrDiscoveryPluginFactoryBase>(t))
            if (NdrDiscoveryPluginRefPtr plugin = factory->New())
                plugins.push_back(plugin);
    }
    // The lock is taken inside this overload, so it must not be held here. Loading libraries and
    // making the plug-ins is done before it is taken.
    SetExtraDiscoveryPlugins(plugins);
}

// Call this before looking up nodes that need the new parsers: a result already asked for keeps
// its cached outcome, even if that was null.
void NdrRegistry::SetExtraParserPlugins(const std::vector<TfType> &pluginTypes) {
    std::lock_guard<std::mutex> lock(_mutex);
    _AddParserPlugins(pluginTypes);
}

// URIs come in plug-in order, and one that two plug-ins share appears twice.
NdrStringVec NdrRegistry::GetSearchURIs() const {
    std::lock_guard<std::mutex> lock(_mutex);
    NdrStringVec uris;
    for (const NdrDiscoveryPluginRefPtr &p : _discoveryPlugins)
        for (const std::string &u : p->GetSearchURIs())
            uris.push_back(u);
    return uris;
}

NdrIdentifierVec NdrRegistry::GetNodeIdentifiers(const TfToken &family, NdrVersionFilter filter) const {
    std::lock_guard<std::mutex> lock(_mutex);
    NdrIdentifierVec ids;
    for (const NdrNodeDiscoveryResult &r : _discoveryResults) {
        // An empty family matches every node.
        if (!family.IsEmpty() && r.family != family)
            continue;
        if (filter == NdrVersionFilterDefaultOnly && !r.version.IsDefault())
            continue;
        // Several versions of a node share an identifier: results A, B, A give A, B, in the order
        // first found.
        if (std::find(ids.begin(), ids.end(), r.identifier) == ids.end())
            ids.push_back(r.identifier);
    }
    return ids;
}

NdrTokenVec NdrRegistry::GetAllNodeSourceTypes() const {
    std::lock_guard<std::mutex> lock(_mutex);
    // The set merges parsers that share a source type and gives the result a sorted order.
    std::set<TfToken> types;
    for (const auto &p : _parserPlugins)
        types.insert(p->GetSourceType());
    return NdrTokenVec(types.begin(), types.end());
}

// Called with the lock held. The parsed node is kept, valid or not, so that a definition is read
// once however often it is asked for.
NdrNodeConstPtr NdrRegistry::_ParseNode(size_t index) {
    auto found = _nodes.find(index);
    if (found == _nodes.end()) {
        // The index must be a valid position in _discoveryResults, as it is not checked here.
        const NdrNodeDiscoveryResult &r = _discoveryResults[index];
        auto parser = _parserForDiscoveryType.find(r.discoveryType);
        NdrNodeUniquePtr node;
        if (parser == _parserForDiscoveryType.end())
            TF_WARN("No parser plug-in reads discovery type '%s' of node '%s'", r.discoveryType.GetText(),
                    r.identifier.GetText());
        else
            node = parser->second->Parse(r);
        // A null node is stored as well, so the warning about a missing parser comes once per
        // result and not on each lookup.
        found = _nodes.emplace(index, std::move(node)).first;
    }
    const NdrNodeUniquePtr &node = found->second;
    // The pointer belongs to _nodes and stays valid when more nodes are added, since the map owns
    // each node through its own unique_ptr.
    return node && node->IsValid() ? node.get() : nullptr;
}

NdrNodeConstPtr NdrRegistry::GetNodeByIdentifierAndType(const NdrIdentifier &identifier, const TfToken &nodeType) {
    std::lock_guard<std::mutex> lock(_mutex);
    for (size_t i = 0; i < _discoveryResults.size(); ++i) {
        const NdrNodeDiscoveryResult &r = _discoveryResults[i];
        // The type tested is the one found at discovery, so results that do not match are never
        // parsed. If a match does not parse to a valid node, the search goes on to the next one.
        if (r.identifier == identifier && r.sourceType == nodeType)
            if (NdrNodeConstPtr node = _ParseNode(i))
                return node;
    }
    return nullptr;
}

NdrNodeConstPtr NdrRegistry::GetNodeByIdentifier(const NdrIdentifier &identifier, const NdrTokenVec &typePriority) {
    // The order of the types outranks the order of discovery: with results X of type a, then X of
    // type b, the priority b, a picks the second. A list that is not empty is also a limit, as
    // types outside it are not tried. The lock is taken in each GetNodeByIdentifierAndType call,
    // so it must not be held yet.
    if (!typePriority.empty()) {
        for (const TfToken &type : typePriority)
            if (NdrNodeConstPtr node = GetNodeByIdentifierAndType(identifier, type))
                return node;
        return nullptr;
    }
    // With no priority, the first result in discovery order that gives a valid node wins.
    std::lock_guard<std::mutex> lock(_mutex);
    for (size_t i = 0; i < _discoveryResults.size(); ++i)
        if (_discoveryResults[i].identifier == identifier)
            if (NdrNodeConstPtr node = _ParseNode(i))
                return node;
    return nullptr;
}

PXR_NAMESPACE_CLOSE_SCOPE
