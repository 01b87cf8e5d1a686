#pragma once
// The DAG: nodes with parents and children under the world, instance paths, and the host's naming and
// creation rules for DAG nodes (a shape made without a parent gets a transform of its own).
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <memory>
#include <string>
#include <vector>

#include "detail/NodeImpl.h"
#include "detail/NodeRegistry.h"

namespace MayaInternal {

// What Viewport 2.0 reports for a path: intermediate, invisible, lead or active (a selected ancestor counts),
// templated, or dormant. MHWRender::MGeometryUtilities::displayStatus answers with it.
::MHWRender::DisplayStatus pathDisplayStatus(const MDagPath& path, MStatus* status);

struct ConnectionRecord;
class DagNodeImpl;
using DagPtr = std::shared_ptr<DagNodeImpl>;
// The nodes of one instance path, from a child of the world down to the node; empty for the world.
using DagNodes = std::vector<DagPtr>;

class DagNodeImpl : public NodeImpl {
public:
    using NodeImpl::NodeImpl;

    // Plugs of other nodes a change of `path` dirties through the hierarchy (children's parent matrices).
    void extraDependents(const PlugPath& path, std::vector<std::pair<NodeImpl*, PlugPath>>& out) override;

    bool isWorld() const;
    bool isTransform() const;
    bool isShape() const;
    std::vector<DagPtr> parentNodes() const;

    // Parents in instance order (weak: a parent owns its children).
    std::vector<std::weak_ptr<DagNodeImpl>> parents;
    std::vector<DagPtr> children;
    // Taken out of the scene together with an ancestor: it keeps its links, and the ancestor holds it.
    bool removedWithParent = false;
    // Instanced children unlinked when this node was removed, with their former index, for undo.
    std::vector<std::pair<DagPtr, size_t>> detachedInstances;
    // Former positions in the parents' child lists, for undo of a removal.
    std::vector<size_t> formerIndices;
};

DagPtr dagOf(const MObject& object);
DagPtr dagOf(const NodePtr& node);

namespace Dag {

// The world node, root of every path.
DagPtr world();
bool isDagType(const NodeType& type);
bool isShapeType(const NodeType& type);

// Links `child` under `parent` at `index` (appended when out of range); a node already under the parent
// is refused. Dirties the child's parent matrices.
MStatus link(const DagPtr& parent, const DagPtr& child, size_t index = size_t(-1));
MStatus unlink(const DagPtr& parent, const DagPtr& child);
// True when `node` is `ancestor` or lies below it.
bool isBelow(const DagNodeImpl& node, const DagNodeImpl& ancestor);

// Every instance path of a node, parents taken in order; the instance number is the index.
std::vector<DagNodes> allPaths(const DagPtr& node);
// Whether each step of the path is still a parent-child link of live nodes.
bool pathValid(const DagNodes& path);
unsigned int instanceNumber(const DagNodes& path);
std::string fullPathName(const DagNodes& path);
// The shortest tail of the full path that names only this path.
std::string partialPathName(const DagNodes& path);
// Whether a name matches a pattern where * stands for any text and ? for one character.
bool nameMatches(const std::string& pattern, const std::string& name);
// The paths whose tail matches "a|b|c" ("|a|b" from the world); names may hold * and ? wildcards.
std::vector<DagNodes> matchPaths(const std::string& pattern);

// The local matrix of a node (identity for anything but transforms) and whether it inherits its
// parent's transformation.
MMatrix localMatrix(DagNodeImpl& node);
bool inheritsTransform(DagNodeImpl& node);
// Product of the local matrices along the path (with the node / without it).
MMatrix inclusiveMatrix(const DagNodes& path);
MMatrix exclusiveMatrix(const DagNodes& path);

// The name a new node of this type starts from ("polySurfaceShape1" for a mesh shape).
std::string defaultNodeName(const NodeType& type);
// The transform name that goes with a shape's name: "Shape" taken out, or "transform" when it has none.
std::string transformNameFor(const std::string& shapeName);
// True when a DAG node may not take the name: a DG node has it, or a sibling does.
bool nameTaken(const DagNodeImpl& node, const std::string& name);

// Creates a DAG node now: under `parent` when given, else a transform goes under the world and a shape
// gets a new transform. Returns the node made for `type`; `madeTransform` receives the added transform.
DagPtr create(const NodeTypePtr& type, const std::string& name, const DagPtr& parent, MStatus* status,
              DagPtr* madeTransform = nullptr);
// Brings an instantiated node into the scene: under `parent` (the world when null), or, with `transform`,
// a shape under that new transform, which is named after the shape.
void enter(const DagPtr& node, const std::string& name, const DagPtr& parent, const DagPtr& transform);

// Removal support for the graph: children leave with their parent, and come back with it.
bool subtreeLocked(const DagNodeImpl& node);
void removeChildren(DagNodeImpl& node, MDGModifier* modifier, std::vector<ConnectionRecord>* broken);
void unlinkRemoved(DagNodeImpl& node);
void relinkRestored(DagNodeImpl& node);
void releaseHeld(DagNodeImpl& node);

// The default nodes of a new scene, and their state after a reset.
void makeDefaultNodes();
void restoreDefaultNodes();

}  // namespace Dag
}  // namespace MayaInternal
