#include "detail/NodeRegistry.h"

#include <algorithm>

#include "detail/Graph.h"

namespace MayaInternal {

namespace {

// The built-in type a plug-in type of `kind` derives from, with its plug-in kind.
std::pair<std::vector<const char*>, MFn::Type> baseOfKind(int kind) {
    switch (kind) {
        case MPxNode::kLocatorNode:
            return {{"locator"}, MFn::kPluginLocatorNode};
        case MPxNode::kManipContainer:
            return {{"manipContainer", "transform", "dagNode"}, MFn::kPluginManipContainer};
        case MPxNode::kManipulatorNode:
            return {{"manip3D", "dagNode"}, MFn::kPluginManipulatorNode};
        case MPxNode::kTransformNode:
            return {{"transform", "dagNode"}, MFn::kPluginTransformNode};
        case MPxNode::kSurfaceShape:
            return {{"surfaceShape", "shape"}, MFn::kPluginShape};
        default:
            return {{"dependNode"}, MFn::kPluginDependNode};
    }
}

void collectTree(const AttrPtr& attr, std::vector<AttrPtr>& out) {
    out.push_back(attr);
    for (const AttrPtr& c : attr->children) collectTree(c, out);
}

}  // namespace

namespace {

// Counts the attributes added to any type: a type's list includes its bases', so each addition makes
// every kept list old.
std::atomic<std::uint64_t> gAttributeAdditions{0};

}  // namespace

const NodeType::AttributeCache& NodeType::attributeCache() const {
    const std::uint64_t version = gAttributeAdditions.load(std::memory_order_acquire);
    if (fCacheVersion.load(std::memory_order_acquire) == version) return fCache;
    std::lock_guard<std::mutex> lock(fCacheMutex);
    if (fCacheVersion.load(std::memory_order_relaxed) == version) return fCache;
    AttributeCache built;
    std::vector<const NodeType*> chain;
    for (const NodeType* t = this; t; t = t->parent.get()) chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        built.list.insert(built.list.end(), (*it)->ownAttrs.begin(), (*it)->ownAttrs.end());
    for (const AttrPtr& a : built.list) built.members.insert(a.get());
    fCache = std::move(built);
    fCacheVersion.store(version, std::memory_order_release);
    return fCache;
}

std::vector<AttrPtr> NodeType::allAttributes() const {
    return attributeList();
}

const std::vector<AttrPtr>& NodeType::attributeList() const {
    return attributeCache().list;
}

bool NodeType::hasAttribute(const Attribute* attr) const {
    return attributeCache().members.count(attr) > 0;
}

const std::function<std::shared_ptr<NodeImpl>(const std::shared_ptr<NodeType>&)>* NodeType::factoryFn()
    const {
    for (const NodeType* t = this; t; t = t->parent.get())
        if (t->factory) return &t->factory;
    return nullptr;
}

const std::function<MStatus(NodeImpl&, const MPlug&, MDataBlock&)>* NodeType::computeFn() const {
    for (const NodeType* t = this; t; t = t->parent.get())
        if (t->builtinCompute) return &t->builtinCompute;
    return nullptr;
}

bool NodeType::declaredByBuiltin(const Attribute* attr) const {
    const Attribute* top = attr ? attr->topLevel() : nullptr;
    for (const NodeType* t = this; t; t = t->parent.get()) {
        if (t->isPlugin()) continue;
        for (const AttrPtr& a : t->ownAttrs)
            if (a.get() == top) return true;
    }
    return false;
}

bool NodeType::isA(const std::string& typeName) const {
    for (const NodeType* t = this; t; t = t->parent.get())
        if (t->name == typeName) return true;
    return false;
}

void NodeType::affectedBy(const Attribute* attr, std::vector<const Attribute*>& out) const {
    for (const NodeType* t = this; t; t = t->parent.get())
        for (const auto& pair : t->affects)
            if (pair.first == attr) out.push_back(pair.second);
}

void NodeType::affecting(const Attribute* attr, std::vector<const Attribute*>& out) const {
    for (const NodeType* t = this; t; t = t->parent.get())
        for (const auto& pair : t->affects)
            if (pair.second == attr) out.push_back(pair.first);
}

bool NodeType::isAffected(const Attribute* attr) const {
    for (const NodeType* t = this; t; t = t->parent.get())
        for (const auto& pair : t->affects)
            if (pair.second == attr) return true;
    return false;
}

NodeRegistry& NodeRegistry::instance() {
    static NodeRegistry registry;
    return registry;
}

NodeRegistry::NodeRegistry() {
    registerBuiltinTypes(*this);
}

NodeTypePtr NodeRegistry::findType(const std::string& name) const {
    for (const NodeTypePtr& t : fTypes)
        if (t->name == name) return t;
    return nullptr;
}

NodeTypePtr NodeRegistry::findType(const MTypeId& id) const {
    for (const NodeTypePtr& t : fTypes)
        if (t->id == id && !t->abstractType) return t;
    return nullptr;
}

NodeTypePtr NodeRegistry::addBuiltinType(const std::string& name, unsigned int id,
                                         const std::string& parentName, MFn::Type apiType,
                                         bool abstractType) {
    auto type = std::make_shared<NodeType>();
    type->name = name;
    type->id = MTypeId(id);
    type->parent = parentName.empty() ? nullptr : findType(parentName);
    type->abstractType = abstractType;
    type->apiType = apiType;
    type->fnChain =
        type->parent ? type->parent->fnChain : std::vector<MFn::Type>{MFn::kBase, MFn::kNamedObject};
    if (type->fnChain.empty() || type->fnChain.back() != apiType) type->fnChain.push_back(apiType);
    fTypes.push_back(type);
    return type;
}

MStatus NodeRegistry::addOwn(NodeType& type, const AttrPtr& attr) {
    if (!attr || attr->added || attr->parent) return MStatus::kInvalidParameter;
    for (const AttrPtr& existing : type.attributeList()) {
        if (existing->longName == attr->longName) return MStatus::kFailure;
        if (!attr->shortName.empty() && existing->shortName == attr->shortName) return MStatus::kFailure;
    }
    std::vector<AttrPtr> tree;
    collectTree(attr, tree);
    for (const AttrPtr& a : tree) a->added = true;
    type.ownAttrs.insert(type.ownAttrs.end(), tree.begin(), tree.end());
    gAttributeAdditions.fetch_add(1, std::memory_order_acq_rel);
    return MStatus::kSuccess;
}

AttrPtr NodeRegistry::builtinAttribute(const std::string& typeName, const std::string& longName) const {
    NodeTypePtr type = findType(typeName);
    if (!type) return nullptr;
    for (const AttrPtr& a : type->attributeList())
        if (a->longName == longName) return a;
    return nullptr;
}

MStatus NodeRegistry::registerNode(const MString& name, const MTypeId& id, MCreatorFunction creator,
                                   MInitializeFunction initialize, MPxNode::Type kind,
                                   const MString* classification) {
    if (name.length() == 0 || !creator) return MStatus::kInvalidParameter;
    if (findType(std::string(name.asChar())) || findType(id)) return MStatus::kFailure;
    auto type = std::make_shared<NodeType>();
    type->name = name.asChar();
    type->id = id;
    type->kind = kind;
    type->classification = classification ? classification->asChar() : "";
    type->creator = creator;
    type->initialize = initialize;
    const auto base = baseOfKind(kind);
    for (const char* candidate : base.first) {
        type->parent = findType(candidate);
        if (type->parent) break;
    }
    type->apiType = base.second;
    type->fnChain =
        type->parent ? type->parent->fnChain : std::vector<MFn::Type>{MFn::kBase, MFn::kNamedObject};
    type->fnChain.push_back(base.second);
    fTypes.push_back(type);

    // initialize runs once, now; its exceptions reach the registering plug-in.
    struct Scope {
        NodeRegistry& r;
        NodeType* previous;
        ~Scope() { r.fInitializing = previous; }
    } scope{*this, fInitializing};
    fInitializing = type.get();
    MStatus status = MStatus::kSuccess;
    try {
        if (initialize) status = initialize();
    } catch (...) {
        fTypes.erase(std::find(fTypes.begin(), fTypes.end(), type));
        throw;
    }
    if (!status) {
        fTypes.erase(std::find(fTypes.begin(), fTypes.end(), type));
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}

MStatus NodeRegistry::deregisterNode(const MTypeId& id) {
    for (auto it = fTypes.begin(); it != fTypes.end(); ++it) {
        if ((*it)->id == id && (*it)->isPlugin()) {
            // A type still used by a node of the scene stays.
            for (const NodePtr& node : Graph::instance().nodes())
                if (node->type == *it) return MStatus::kFailure;
            fTypes.erase(it);
            return MStatus::kSuccess;
        }
    }
    return MStatus::kFailure;
}

MStatus NodeRegistry::registerData(const MString& name, const MTypeId& id, MCreatorFunction creator,
                                   MPxData::Type kind) {
    if (name.length() == 0 || !creator) return MStatus::kInvalidParameter;
    if (findData(id) || findData(std::string(name.asChar()))) return MStatus::kFailure;
    fData.push_back(DataType{name.asChar(), id, creator, kind});
    return MStatus::kSuccess;
}

MStatus NodeRegistry::deregisterData(const MTypeId& id) {
    for (auto it = fData.begin(); it != fData.end(); ++it) {
        if (it->id == id) {
            fData.erase(it);
            return MStatus::kSuccess;
        }
    }
    return MStatus::kFailure;
}

const DataType* NodeRegistry::findData(const MTypeId& id) const {
    for (const DataType& d : fData)
        if (d.id == id) return &d;
    return nullptr;
}

const DataType* NodeRegistry::findData(const std::string& name) const {
    for (const DataType& d : fData)
        if (d.name == name) return &d;
    return nullptr;
}

}  // namespace MayaInternal
