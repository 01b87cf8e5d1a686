#pragma once
// Node and data types known to the host: built-in ones and those plug-ins register.
#include <maya/MApiNamespace.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "detail/Attribute.h"

namespace MayaInternal {

class NodeImpl;

class NodeType {
public:
    std::string name;
    MTypeId id;
    // MPxNode::Type of a plug-in type, or -1 for a built-in one.
    int kind = -1;
    std::string classification;
    MCreatorFunction creator = nullptr;
    MInitializeFunction initialize = nullptr;
    std::shared_ptr<NodeType> parent;
    bool abstractType = false;
    MFn::Type apiType = MFn::kDependencyNode;
    std::vector<MFn::Type> fnChain;
    // Attributes this type adds, children after their parent.
    std::vector<AttrPtr> ownAttrs;
    // Declared dependencies: when the first changes, the second is dirty.
    std::vector<std::pair<const Attribute*, const Attribute*>> affects;
    // Built-in node objects of a richer class (the DAG tier's), and built-in evaluation.
    std::function<std::shared_ptr<NodeImpl>(const std::shared_ptr<NodeType>&)> factory;
    std::function<MStatus(NodeImpl&, const MPlug&, MDataBlock&)> builtinCompute;
    // Base of the names of new nodes ("polySurfaceShape" for meshes); the type name when empty.
    std::string defaultName;

    bool isPlugin() const { return kind >= 0; }
    // The node factory and the built-in evaluation of this type or the nearest base that has one.
    const std::function<std::shared_ptr<NodeImpl>(const std::shared_ptr<NodeType>&)>* factoryFn() const;
    const std::function<MStatus(NodeImpl&, const MPlug&, MDataBlock&)>* computeFn() const;
    // True when a built-in type of this type's chain declares the attribute (the host evaluates it).
    bool declaredByBuiltin(const Attribute* attr) const;
    std::vector<AttrPtr> allAttributes() const;
    // The attributes of allAttributes, kept until an attribute is added to any type; whether the list holds
    // `attr`.
    const std::vector<AttrPtr>& attributeList() const;
    bool hasAttribute(const Attribute* attr) const;
    // True when this type or one it derives from is called `typeName`.
    bool isA(const std::string& typeName) const;
    // Attributes dirtied when `attr` changes, by the declarations of this type and its bases.
    void affectedBy(const Attribute* attr, std::vector<const Attribute*>& out) const;
    bool isAffected(const Attribute* attr) const;
    void affecting(const Attribute* attr, std::vector<const Attribute*>& out) const;

private:
    struct AttributeCache {
        std::vector<AttrPtr> list;
        std::unordered_set<const Attribute*> members;
    };
    const AttributeCache& attributeCache() const;
    mutable AttributeCache fCache;
    // The count of attribute additions (over all types) the cache was built at; none while unset.
    mutable std::atomic<std::uint64_t> fCacheVersion{~std::uint64_t(0)};
    mutable std::mutex fCacheMutex;
};

using NodeTypePtr = std::shared_ptr<NodeType>;

// A registered plug-in data type.
struct DataType {
    std::string name;
    MTypeId id;
    MCreatorFunction creator = nullptr;
    MPxData::Type kind = MPxData::kData;
};

class NodeRegistry {
public:
    static NodeRegistry& instance();

    // Registers a plug-in node type and runs its initialize once; a name or id already taken is refused
    // with kFailure. An exception from initialize propagates, and the type is not registered.
    MStatus registerNode(const MString& name, const MTypeId& id, MCreatorFunction creator,
                         MInitializeFunction initialize, MPxNode::Type kind, const MString* classification);
    MStatus deregisterNode(const MTypeId& id);
    MStatus registerData(const MString& name, const MTypeId& id, MCreatorFunction creator,
                         MPxData::Type kind);
    MStatus deregisterData(const MTypeId& id);

    NodeTypePtr findType(const std::string& name) const;
    NodeTypePtr findType(const MTypeId& id) const;
    const DataType* findData(const MTypeId& id) const;
    const DataType* findData(const std::string& name) const;
    std::vector<NodeTypePtr> types() const { return fTypes; }

    // Adds a built-in type under `parentName` (empty for the root); built-in attributes are added with
    // addOwn.
    NodeTypePtr addBuiltinType(const std::string& name, unsigned int id, const std::string& parentName,
                               MFn::Type apiType, bool abstractType);
    // Appends an attribute (with its children) to a type's own list.
    MStatus addOwn(NodeType& type, const AttrPtr& attr);
    // Looks up an attribute a built-in type declares, by long name.
    AttrPtr builtinAttribute(const std::string& typeName, const std::string& longName) const;

    // The type whose initialize is running, or null.
    NodeType* initializing() const { return fInitializing; }

private:
    NodeRegistry();
    std::vector<NodeTypePtr> fTypes;
    std::vector<DataType> fData;
    NodeType* fInitializing = nullptr;
};

// Fills the built-in types: dependNode, the DAG bases, locator and time.
void registerBuiltinTypes(NodeRegistry& registry);
// The DAG and geometry types: world, transform, shapes, camera, lights and sets.
void registerDagTypes(NodeRegistry& registry);

}  // namespace MayaInternal
