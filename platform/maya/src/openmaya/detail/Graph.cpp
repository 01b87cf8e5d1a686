#include "detail/Graph.h"

#include <maya/MAngle.h>
#include <maya/MDGContext.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDistance.h>
#include <maya/MEvaluationNode.h>
#include <maya/MFileIO.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MNodeMessage.h>
#include <maya/MPlugArray.h>
#include <maya/MRampAttribute.h>

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "detail/Access.h"
#include "detail/Callbacks.h"
#include "detail/Dag.h"
#include "detail/DataAccess.h"
#include "detail/DataObject.h"
#include "detail/EvaluationNode.h"
#include "detail/NodeAccess.h"
#include "detail/PlugValue.h"
#include "detail/Selection.h"

namespace MayaInternal {

namespace {

std::atomic<std::uint64_t> gLevelChanges{0};

}  // namespace

void noteLevelChange() {
    gLevelChanges.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t levelChanges() {
    return gLevelChanges.load(std::memory_order_relaxed);
}

namespace {

// Deepest compute nesting on one node before the host gives up (a cycle of pulls).
constexpr int kMaxComputeDepth = 64;

bool isComponent(const Attribute* a) {
    return a->componentIndex >= 0 && a->parent && a->parent->isNumericCompound();
}

void setDirtyTree(PlugData& d, bool dirty) {
    if (dirty) noteLevelChange();
    d.dirty = dirty;
    for (auto& e : d.elements) setDirtyTree(e.second, dirty);
    for (PlugData& c : d.children) setDirtyTree(c, dirty);
}

// A value level needs evaluation when a leaf below it is dirty; a container whose parts are all clean is
// clean.
bool needsEval(const PlugData& d) {
    if (d.elements.empty() && d.children.empty()) return d.dirty;
    for (const auto& e : d.elements)
        if (needsEval(e.second)) return true;
    for (const PlugData& c : d.children)
        if (needsEval(c)) return true;
    return false;
}

bool anyDirty(const PlugData& d) {
    if (d.dirty) return true;
    for (const auto& e : d.elements)
        if (anyDirty(e.second)) return true;
    for (const PlugData& c : d.children)
        if (anyDirty(c)) return true;
    return false;
}

bool allDirty(const PlugData& d) {
    if (!d.dirty) return false;
    for (const auto& e : d.elements)
        if (!allDirty(e.second)) return false;
    for (const PlugData& c : d.children)
        if (!allDirty(c)) return false;
    return true;
}

// Calls `fn` for every existing value level a path names; an array step without index in the middle
// of the path stands for all of its elements.
template <class Fn>
void forEachLevel(PlugData& d, const PlugPath& path, size_t k, Fn&& fn) {
    const Attribute* a = path[k].attr.get();
    if (isComponent(a)) {
        fn(d);
        return;
    }
    const bool last = k + 1 == path.size();
    if (a->array) {
        if (path[k].index < 0) {
            if (last) {
                fn(d);
                return;
            }
            for (auto& e : d.elements) {
                PlugData& el = e.second;
                const Attribute* next = path[k + 1].attr.get();
                if (isComponent(next)) {
                    fn(el);
                    continue;
                }
                const int ci = a->childIndex(next);
                if (ci >= 0 && ci < static_cast<int>(el.children.size()))
                    forEachLevel(el.children[ci], path, k + 1, fn);
            }
            return;
        }
        auto e = d.elements.find(static_cast<unsigned int>(path[k].index));
        if (e == d.elements.end()) return;
        if (last) {
            fn(e->second);
            return;
        }
        const Attribute* next = path[k + 1].attr.get();
        if (isComponent(next)) {
            fn(e->second);
            return;
        }
        const int ci = a->childIndex(next);
        if (ci >= 0 && ci < static_cast<int>(e->second.children.size()))
            forEachLevel(e->second.children[ci], path, k + 1, fn);
        return;
    }
    if (last) {
        fn(d);
        return;
    }
    const Attribute* next = path[k + 1].attr.get();
    if (isComponent(next)) {
        fn(d);
        return;
    }
    const int ci = a->childIndex(next);
    if (ci >= 0 && ci < static_cast<int>(d.children.size())) forEachLevel(d.children[ci], path, k + 1, fn);
}

bool hasWildcard(const PlugPath& path) {
    for (size_t k = 0; k + 1 < path.size(); ++k)
        if (path[k].attr->array && path[k].index < 0) return true;
    return false;
}

// Maps the part of `path` below `from` onto the plug `to` at the other end of a connection.
PlugPath mapSuffix(const PlugPath& path, const PlugPath& from, PlugPath to) {
    if (!to.empty() && to.back().attr->array && to.back().index < 0 && path.size() >= from.size() &&
        path[from.size() - 1].index >= 0)
        to.back().index = path[from.size() - 1].index;
    for (size_t k = from.size(); k < path.size(); ++k) {
        const Attribute* parentFrom = path[k - 1].attr.get();
        const int ci = parentFrom->childIndex(path[k].attr.get());
        const Attribute* parentTo = to.back().attr.get();
        if (ci < 0 || ci >= static_cast<int>(parentTo->children.size())) return to;
        to.push_back(PlugStep{parentTo->children[ci], path[k].index});
    }
    return to;
}

// A number crossing a connection between attributes of different units passes through the UI unit,
// as the host's unit conversion does (seconds to frames, radians to degrees).
double convertUnits(double x, const Attribute& from, const Attribute& to) {
    const int fromUnit = from.kind == AttrKind::Unit ? from.unitType : 0;
    const int toUnit = to.kind == AttrKind::Unit ? to.unitType : 0;
    if (fromUnit == toUnit) return x;
    switch (fromUnit) {
        case MFnUnitAttribute::kTime:
            x = storedToTime(x);
            break;
        case MFnUnitAttribute::kAngle:
            x = MAngle::internalToUI(x);
            break;
        case MFnUnitAttribute::kDistance:
            x = MDistance::internalToUI(x);
            break;
        default:
            break;
    }
    switch (toUnit) {
        case MFnUnitAttribute::kTime:
            return timeToStored(x);
        case MFnUnitAttribute::kAngle:
            return MAngle::uiToInternal(x);
        case MFnUnitAttribute::kDistance:
            return MDistance::uiToInternal(x);
        default:
            return x;
    }
}

// Copies a value level across a connection, converting numbers between the two attributes' stores.
// `elementLevel`: from and to are single elements of array plugs, whose attributes still say "array".
void copyLevel(const PlugData& from, const Attribute& fromAttr, int fromComp, PlugData& to,
               const Attribute& toAttr, int toComp, bool elementLevel = false) {
    const Attribute& fromStoreAttr = fromComp >= 0 ? *fromAttr.parent : fromAttr;
    const Attribute& toStoreAttr = toComp >= 0 ? *toAttr.parent : toAttr;
    const Store fs = effectiveStore(from.value, fromStoreAttr);
    const Store ts = toStoreAttr.store();
    if (!from.elements.empty() || (!elementLevel && fromAttr.array && toAttr.array)) {
        // Array handles find their place again by key while the levels stand: a copy that brings
        // other elements is a change of level.
        const bool sameKeys = from.elements.size() == to.elements.size() &&
                              std::equal(from.elements.begin(), from.elements.end(), to.elements.begin(),
                                         [](const auto& a, const auto& b) { return a.first == b.first; });
        if (!sameKeys) noteLevelChange();
        to.elements.clear();
        for (const auto& e : from.elements) {
            PlugData& el = to.elements[e.first];
            toAttr.initialise(el);
            copyLevel(e.second, fromAttr, -1, el, toAttr, -1, true);
        }
        return;
    }
    if (fromAttr.isTrueCompound() && toAttr.isTrueCompound()) {
        const size_t n = std::min(fromAttr.children.size(), toAttr.children.size());
        if (to.children.size() != toAttr.children.size()) toAttr.initialise(to);
        for (size_t i = 0; i < n && i < from.children.size(); ++i)
            copyLevel(from.children[i], *fromAttr.children[i], -1, to.children[i], *toAttr.children[i], -1);
        return;
    }
    if (fs == Store::Data || ts == Store::Data) {
        if (ts == Store::Data) {
            to.value.data = from.value.data ? from.value.data->clone() : nullptr;
            to.value.genericStore = from.value.genericStore;
            to.value.genericNumericType = from.value.genericNumericType;
            if (toAttr.kind == AttrKind::Generic && fs != Store::Data) {
                to.value = from.value;
                to.value.genericStore = fs;
            }
        }
        return;
    }
    if (fromComp >= 0 || toComp >= 0) {
        const int fc = fromComp >= 0 ? fromComp : 0;
        const int tc = toComp >= 0 ? toComp : 0;
        if (fs == Store::Int64 || ts == Store::Int64)
            writeInt64(to.value, ts, tc, readInt64(from.value, fs, fc));
        else
            writeNumber(to.value, ts, tc, convertUnits(readNumber(from.value, fs, fc), fromAttr, toAttr));
        return;
    }
    const int n = std::min(fromStoreAttr.componentCount(), toStoreAttr.componentCount());
    for (int c = 0; c < n; ++c) {
        if (fs == Store::Int64 || ts == Store::Int64)
            writeInt64(to.value, ts, c, readInt64(from.value, fs, c));
        else
            writeNumber(to.value, ts, c, convertUnits(readNumber(from.value, fs, c), fromAttr, toAttr));
    }
}

int componentOf(const PlugPath& path) {
    const Attribute* a = path.back().attr.get();
    return isComponent(a) ? a->componentIndex : -1;
}

}  // namespace

Graph& Graph::instance() {
    static Graph graph;
    // The default scene is made once the graph exists, since making it goes through instance().
    if (!graph.fDefaultsMade) {
        graph.fDefaultsMade = true;
        Dag::makeDefaultNodes();
    }
    return graph;
}

Graph::Graph() {
    fTime1 = createNode(NodeRegistry::instance().findType("time"), "time1", nullptr);
    addDefault(fTime1);
}

void Graph::addDefault(const NodePtr& node) {
    node->isDefault = true;
    fDefaults.emplace_back(node, node->name);
}

NodePtr Graph::findNode(const std::string& name) const {
    for (const NodePtr& n : fNodes)
        if (n->name == name) return n;
    return nullptr;
}

std::string Graph::uniqueName(const std::string& wanted, const NodeImpl* self) const {
    size_t digits = wanted.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(wanted[digits - 1]))) --digits;
    const std::string base = wanted.substr(0, digits);
    // One pass over the scene finds whether the name is taken and the numbers taken after its base, so
    // that a scene of many nodes named alike is not walked again for every number tried. A candidate is
    // the base and a number without leading zeros, as std::to_string writes it.
    bool wantedTaken = false;
    std::unordered_set<unsigned long long> numbers;
    for (const NodePtr& node : fNodes) {
        if (node.get() == self) continue;
        const std::string& n = node->name;
        if (n == wanted) wantedTaken = true;
        if (n.size() <= digits || n.size() - digits > 19 || n[digits] == '0' ||
            n.compare(0, digits, base) != 0)
            continue;
        if (std::all_of(n.begin() + std::ptrdiff_t(digits), n.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
            numbers.insert(std::stoull(n.substr(digits)));
    }
    if (!wantedTaken) return wanted;
    unsigned long long number = digits < wanted.size() ? std::stoull(wanted.substr(digits)) : 0;
    while (numbers.count(++number)) {
    }
    return base + std::to_string(number);
}

void Graph::addToScene(const NodePtr& node) {
    changed();
    node->state = NodeImpl::State::Alive;
    retain(node);
    auto pos = std::find_if(fNodes.begin(), fNodes.end(),
                            [&](const NodePtr& n) { return n->serial > node->serial; });
    fNodes.insert(pos, node);
}

NodePtr Graph::instantiate(const NodeTypePtr& type, MStatus* status) {
    auto fail = [&](MStatus s) {
        if (status) *status = s;
        return NodePtr();
    };
    if (!type || type->abstractType) return fail(MStatus::kInvalidParameter);
    const auto* factory = type->factoryFn();
    NodePtr node = factory ? (*factory)(type) : std::make_shared<NodeImpl>(type);
    node->serial = ++fSerial;
    node->state = NodeImpl::State::Removed;
    if (type->isPlugin()) {
        void* raw = type->creator();
        if (!raw) return fail(MStatus::kFailure);
        node->user = static_cast<MPxNode*>(raw);
        NodeAccess::attach(*node->user, node.get());
    }
    if (status) *status = MStatus::kSuccess;
    return node;
}

// A curve ramp holds one entry from the start, at position 0 with value 0 (MRampAttribute reference: "Ramp
// attributes created with the createCurveRamp and createColorRamp methods will automatically be given a
// default entry at position 0.0 with a value of 0.0"). A node a scene read makes gets the entries the
// scene wrote instead.
void Graph::giveRampsTheirDefaultEntry(const NodePtr& node) {
    if (MFileIO::isReadingFile()) return;
    const MObject object = node->object();
    if (object.isNull()) return;
    MFnDependencyNode fn(object);
    for (unsigned int i = 0; i < fn.attributeCount(); ++i) {
        const MObject attribute = fn.attribute(i);
        if (!MFnAttribute(attribute).parent().isNull()) continue;
        MStatus status;
        MPlug plug(object, attribute);
        MRampAttribute ramp(plug, &status);
        if (!status || !ramp.isCurveRamp() || plug.numElements() != 0) continue;
        MPlug entry = plug.elementByLogicalIndex(0);
        entry.child(0u).setValue(0.0f);
        entry.child(1u).setValue(0.0f);
    }
}

MStatus Graph::insert(const NodePtr& node, const std::string& name) {
    if (!node || node->state != NodeImpl::State::Removed || !node->name.empty())
        return MStatus::kInvalidParameter;
    node->name = uniqueName(name.empty() ? Dag::defaultNodeName(*node->type) : name, nullptr);
    addToScene(node);
    giveRampsTheirDefaultEntry(node);
    if (node->user) node->user->postConstructor();
    Callbacks::instance().nodeAdded(*node);
    return MStatus::kSuccess;
}

NodePtr Graph::createNode(const NodeTypePtr& type, const std::string& name, MStatus* status) {
    // A DAG node goes into the hierarchy: under the world, or a shape under a transform of its own.
    if (type && !type->abstractType && Dag::isDagType(*type)) return Dag::create(type, name, nullptr, status);
    NodePtr node = instantiate(type, status);
    if (!node) return node;
    insert(node, name);
    return node;
}

void Graph::breakConnections(NodeImpl& node, std::vector<ConnectionRecord>* broken) {
    std::vector<ConnectionRecord> records;
    for (const Connection& c : node.inputs)
        records.push_back({c.other->shared_from_this(), c.remote, node.shared_from_this(), c.local});
    for (const Connection& c : node.outputs)
        records.push_back({node.shared_from_this(), c.local, c.other->shared_from_this(), c.remote});
    for (const ConnectionRecord& r : records) {
        PlugRef src{r.src, r.srcPath, true}, dst{r.dst, r.dstPath, true};
        if (disconnect(src, dst, false) && broken) broken->push_back(r);
    }
}

MStatus Graph::removeNode(const NodePtr& node, MDGModifier* modifier, std::vector<ConnectionRecord>* broken) {
    if (!node || node->state != NodeImpl::State::Alive) return MStatus::kInvalidParameter;
    // Default and locked nodes cannot be deleted, nor a DAG node with a locked node below it.
    if (node->isDefault || node->locked) return MStatus::kFailure;
    DagPtr dag = dagOf(node);
    if (dag && (dag->isWorld() || Dag::subtreeLocked(*dag))) return MStatus::kFailure;
    retain(node);
    MDGModifier local;
    Callbacks::instance().aboutToDelete(*node, modifier ? *modifier : local);
    local.doIt();
    Callbacks::instance().preRemoval(*node);
    // Children leave first, each with its own callbacks; they stay linked to this node for undo.
    if (dag) Dag::removeChildren(*dag, modifier, broken);
    breakConnections(*node, broken);
    fNodes.erase(std::remove(fNodes.begin(), fNodes.end(), node), fNodes.end());
    changed();
    if (dag) Dag::unlinkRemoved(*dag);
    node->state = NodeImpl::State::Removed;
    Callbacks::instance().nodeRemoved(*node);
    Selection::nodeRemoved();
    release(node);  // the scene's hold
    release(node);  // this call's own
    return MStatus::kSuccess;
}

MStatus Graph::restoreNode(const NodePtr& node, const std::vector<ConnectionRecord>& connections) {
    if (!node || node->state != NodeImpl::State::Removed) return MStatus::kInvalidParameter;
    addToScene(node);
    if (DagPtr dag = dagOf(node)) Dag::relinkRestored(*dag);
    Callbacks::instance().nodeAdded(*node);
    for (const ConnectionRecord& r : connections) {
        if (r.src->state != NodeImpl::State::Alive || r.dst->state != NodeImpl::State::Alive) continue;
        connect(PlugRef{r.src, r.srcPath, true}, PlugRef{r.dst, r.dstPath, true});
    }
    return MStatus::kSuccess;
}

void Graph::release(const NodePtr& node) {
    if (--node->holders > 0 || node->state == NodeImpl::State::Alive) return;
    if (node->state == NodeImpl::State::Removed) {
        Callbacks::instance().destroyed(*node);
        if (DagPtr dag = dagOf(node)) Dag::releaseHeld(*dag);
        node->destroy();
    }
}

void Graph::destroyManipulator(const NodePtr& node) {
    if (!node || node->state != NodeImpl::State::Removed || !node->user) return;
    delete node->user;
    node->user = nullptr;
    breakConnections(*node, nullptr);
    node->destroy();
}

MStatus Graph::renameNode(NodeImpl& node, const std::string& wanted) {
    if (wanted.empty() || node.state == NodeImpl::State::Destroyed) return MStatus::kInvalidParameter;
    if (node.locked) return MStatus::kFailure;
    const std::string previous = node.name;
    changed();
    if (auto* dag = dynamic_cast<DagNodeImpl*>(&node)) {
        // A DAG name must differ from DG nodes' names and from its siblings' only.
        std::string candidate = wanted;
        if (Dag::nameTaken(*dag, candidate)) {
            size_t digits = wanted.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(wanted[digits - 1]))) --digits;
            unsigned long long number = digits < wanted.size() ? std::stoull(wanted.substr(digits)) : 0;
            do {
                candidate = wanted.substr(0, digits) + std::to_string(++number);
            } while (Dag::nameTaken(*dag, candidate));
        }
        node.name = candidate;
    } else {
        node.name = uniqueName(wanted, &node);
    }
    if (node.name != previous) Callbacks::instance().nameChanged(node, previous);
    return MStatus::kSuccess;
}

MStatus Graph::setValue(const PlugRef& plug, const LeafWriter& write) {
    if (!plug.node || !plug.node->exists() || plug.path.empty()) return MStatus::kInvalidParameter;
    NodeImpl& node = *plug.node;
    if (hasWildcard(plug.path)) return MStatus::kInvalidParameter;
    if (node.isPlugLocked(plug.path)) return MStatus::kFailure;
    const Attribute* attr = plug.attr();
    const int comp = componentOf(plug.path);
    const Attribute& storeAttr = comp >= 0 ? *attr->parent : *attr;
    if (attr->kind == AttrKind::Message || (attr->isTrueCompound() && comp < 0) || plug.isArray())
        return MStatus::kInvalidParameter;
    MPlug mplug = makePlug(plug.node, plug.path);
    if (attr->internal && node.user) {
        PlugData* current = node.locate(plug.path, true);
        PlugData temp = current ? deepCopy(*current) : PlugData();
        MStatus s = write(temp.value, storeAttr, comp);
        if (!s) return s;
        MDataHandle h = DataAccess::handle(&node, &temp, attr, comp);
        if (node.user->setInternalValue(mplug, h)) {
            markClean(node, plug.path);
            Callbacks::instance().attributeChanged(
                node, MNodeMessage::kAttributeSet | MNodeMessage::kIncomingDirection, mplug, MPlug());
            propagate(node, plug.path);
            return MStatus::kSuccess;
        }
    }
    const bool existed = node.locate(plug.path, false) != nullptr;
    PlugData* data = node.locate(plug.path, true);
    if (!data) return MStatus::kInvalidParameter;
    MStatus s = write(data->value, storeAttr, comp);
    if (!s) return s;
    markClean(node, plug.path);
    if (!existed && plug.path.size() && plug.path.back().index >= 0)
        Callbacks::instance().attributeChanged(node, MNodeMessage::kAttributeArrayAdded, mplug, MPlug());
    Callbacks::instance().attributeChanged(
        node, MNodeMessage::kAttributeSet | MNodeMessage::kIncomingDirection, mplug, MPlug());
    propagate(node, plug.path);
    return MStatus::kSuccess;
}

MStatus Graph::setData(const PlugRef& plug, const PlugData& value) {
    if (!plug.node || !plug.node->exists() || plug.path.empty() || hasWildcard(plug.path))
        return MStatus::kInvalidParameter;
    NodeImpl& node = *plug.node;
    if (node.isPlugLocked(plug.path)) return MStatus::kFailure;
    const int comp = componentOf(plug.path);
    PlugData* data = node.locate(plug.path, true);
    if (!data) return MStatus::kInvalidParameter;
    const Attribute* attr = plug.attr();
    if (comp >= 0) {
        const Store st = attr->parent->store();
        writeNumber(data->value, st, comp, readNumber(value.value, st, comp));
    } else {
        const bool keepInit = data->initialised;
        noteLevelChange();
        *data = deepCopy(value);
        data->initialised = keepInit || value.initialised;
    }
    markClean(node, plug.path);
    Callbacks::instance().attributeChanged(node,
                                           MNodeMessage::kAttributeSet | MNodeMessage::kIncomingDirection,
                                           makePlug(plug.node, plug.path), MPlug());
    propagate(node, plug.path);
    return MStatus::kSuccess;
}

MStatus Graph::removeElement(const PlugRef& arrayPlug, unsigned int index) {
    if (!arrayPlug.node || !arrayPlug.isArray() || hasWildcard(arrayPlug.path))
        return MStatus::kInvalidParameter;
    NodeImpl& node = *arrayPlug.node;
    PlugPath element = arrayPlug.path;
    element.back().index = static_cast<int>(index);
    PlugData* array = node.locate(arrayPlug.path, false);
    if (!array || !array->elements.count(index)) return MStatus::kInvalidParameter;
    if (node.isPlugLocked(element)) return MStatus::kFailure;
    std::vector<ConnectionRecord> records;
    for (const Connection& c : node.inputs)
        if (pathWithin(c.local, element))
            records.push_back({c.other->shared_from_this(), c.remote, node.shared_from_this(), c.local});
    for (const Connection& c : node.outputs)
        if (pathWithin(c.local, element))
            records.push_back({node.shared_from_this(), c.local, c.other->shared_from_this(), c.remote});
    for (const ConnectionRecord& r : records)
        disconnect(PlugRef{r.src, r.srcPath, true}, PlugRef{r.dst, r.dstPath, true}, false);
    if (elementDirtiedBeforeItsArray && node.locate(element, false)) propagate(node, element);
    noteLevelChange();
    if (PlugData* again = node.locate(arrayPlug.path, false)) again->elements.erase(index);
    Callbacks::instance().attributeChanged(node, MNodeMessage::kAttributeArrayRemoved,
                                           makePlug(arrayPlug.node, element), MPlug());
    propagate(node, arrayPlug.path);
    return MStatus::kSuccess;
}

bool Graph::source(const NodeImpl& node, const PlugPath& path, NodeImpl*& srcNode, PlugPath& srcPath) const {
    const Connection* c = node.inputFeeding(path);
    if (!c) return false;
    srcNode = c->other;
    srcPath = mapSuffix(path, c->local, c->remote);
    return true;
}

// True when evaluating the plug would call no compute and change no dirty state: no level of it is dirty,
// its source (when connected) is up to date as well, and so is every connected plug below it.
bool Graph::upToDate(NodeImpl& node, const PlugPath& path, int depth) {
    if (depth > kMaxComputeDepth || !node.exists() || path.empty() || hasWildcard(path)) return false;
    const PlugData* d = node.locate(path, false);
    if (!d || anyDirty(*d)) return false;
    NodeImpl* src = nullptr;
    PlugPath srcPath;
    if (source(node, path, src, srcPath)) return upToDate(*src, srcPath, depth + 1);
    // Looking up the plugs below changes no connection, so their positions stand during the walk.
    std::vector<size_t> below;
    node.inputsBelow(path, below);
    for (size_t position : below)
        if (!upToDate(node, node.inputs[position].local, depth + 1)) return false;
    return true;
}

bool Graph::pullConnected(NodeImpl& node, const PlugPath& path) {
    NodeImpl* src = nullptr;
    PlugPath srcPath;
    if (source(node, path, src, srcPath)) {
        // A clean input fed by a source that is clean too keeps the value the last pull stored: the source
        // is not evaluated again and its value not copied again. (The node exists and the path is whole, as
        // evaluate checked: upToDate of the path comes down to its own levels and its source.)
        const PlugData* current = node.locate(path, false);
        if (current && !anyDirty(*current) && upToDate(*src, srcPath, 1)) return true;
        evaluate(*src, srcPath);
        PlugData* from = src->locate(srcPath, true);
        PlugData* to = node.locate(path, true);
        if (from && to) {
            noteLevelChange();
            copyLevel(*from, *srcPath.back().attr, componentOf(srcPath), *to, *path.back().attr,
                      componentOf(path), srcPath.back().index >= 0 && path.back().index >= 0);
            markClean(node, path);
        }
        return false;
    }
    // An evaluation below may change the node's connections: the plugs are taken first.
    std::vector<size_t> positions;
    node.inputsBelow(path, positions);
    std::vector<PlugPath> below;
    below.reserve(positions.size());
    for (size_t position : positions) below.push_back(node.inputs[position].local);
    for (const PlugPath& p : below) evaluate(node, p);
    return false;
}

bool Graph::knownUpToDate(const NodeImpl& node, const PlugPath& path) {
    const std::uint64_t changes = levelChanges(), scene = generation();
    if (changes != fUpToDateChanges || scene != fUpToDateGeneration) {
        fUpToDate.clear();
        fUpToDateChanges = changes;
        fUpToDateGeneration = scene;
        return false;
    }
    return fUpToDate.count(std::make_pair(&node, path)) > 0;
}

size_t Graph::UpToDateHash::operator()(const std::pair<const NodeImpl*, PlugPath>& key) const {
    size_t h = std::hash<const void*>()(key.first);
    for (const PlugStep& step : key.second) {
        h = h * 1099511628211ull ^ std::hash<const void*>()(step.attr.get());
        h = h * 1099511628211ull ^ static_cast<size_t>(static_cast<unsigned int>(step.index));
    }
    return h;
}

void Graph::rememberUpToDate(const NodeImpl& node, const PlugPath& path) {
    if (levelChanges() != fUpToDateChanges || generation() != fUpToDateGeneration) return;
    // A bounded list: it is searched on each evaluation.
    if (fUpToDate.size() >= kMaxUpToDatePlugs) fUpToDate.clear();
    fUpToDate.emplace(&node, path);
}

MStatus Graph::evaluate(NodeImpl& node, const PlugPath& path) {
    if (!node.exists() || path.empty() || hasWildcard(path)) return MStatus::kFailure;
    // An evaluation that found nothing to do finds nothing again while no level, dirty state or connection
    // has changed since (no compute or copy ran either).
    if (knownUpToDate(node, path)) return MStatus::kSuccess;
    // An input found up to date has no dirty level: there is nothing to compute.
    if (pullConnected(node, path) || !isDirty(node, path)) {
        rememberUpToDate(node, path);
        return MStatus::kSuccess;
    }
    if (!node.user && !node.type->computeFn()) {
        noteLevelChange();
        markClean(node, path);
        return MStatus::kSuccess;
    }
    return callCompute(node, path);
}

MStatus Graph::callCompute(NodeImpl& node, const PlugPath& path) {
    static const AttrPtr nodeState = NodeRegistry::instance().builtinAttribute("dependNode", "nodeState");
    PlugPath statePath{PlugStep{nodeState, -1}};
    if (!(path == statePath)) {
        evaluate(node, statePath);
        PlugData* st = node.locate(statePath, true);
        // A blocking node (or one waiting to block) does not compute. HasNoEffect is the node's own to
        // honour: its compute runs and reads the state.
        const short state = st ? st->value.s[0] : 0;
        if (state == 2 || state == 5) {
            markClean(node, path);
            return MStatus::kSuccess;
        }
    }
    if (node.computeDepth >= kMaxComputeDepth) return MStatus::kFailure;
    ++node.computeDepth;
    // A compute may change any level; so may whatever it calls.
    noteLevelChange();
    struct Depth {
        NodeImpl& n;
        ~Depth() {
            --n.computeDepth;
            noteLevelChange();
        }
    } depth{node};
    NodePtr keep = node.shared_from_this();
    if (node.user && !node.evaluationDirty.empty()) {
        auto data = std::make_shared<EvaluationNodeData>();
        data->node = ApiAccess::object(keep);
        for (const PlugPath& p : node.evaluationDirty) data->dirty.push_back(makePlug(keep, p));
        node.evaluationDirty.clear();
        node.evaluationDirtyKeys.clear();
        node.user->preEvaluation(MDGContext::fsNormal, MEvaluationNode(data));
    }
    MDataBlock block(&node);
    PlugPath current = path;
    MStatus s = MStatus::kUnknownParameter;
    for (;;) {
        MPlug plug = makePlug(keep, current);
        // Attributes of built-in types are the host's to evaluate, also on plug-in nodes.
        const auto* builtin = node.type->computeFn();
        if (builtin && (!node.user || node.type->declaredByBuiltin(current.back().attr.get())))
            s = (*builtin)(node, plug, block);
        else if (node.user)
            s = node.user->compute(plug, block);
        if (s != MStatus::kUnknownParameter || current.size() == 0) break;
        // A plug compute does not know is offered as its array, then as its parent.
        if (current.back().index >= 0)
            current.back().index = -1;
        else if (current.size() > 1)
            current.pop_back();
        else
            break;
    }
    if (s == MStatus::kUnknownParameter) markClean(node, path);
    return s == MStatus::kUnknownParameter ? MStatus::kSuccess : s;
}

MStatus Graph::read(const PlugRef& plug, PlugData& out) {
    if (!plug.node || !plug.node->exists()) return MStatus::kFailure;
    NodeImpl& node = *plug.node;
    MStatus s = evaluate(node, plug.path);
    PlugData* data = node.locate(plug.path, true);
    if (!data) return MStatus::kInvalidParameter;
    out = deepCopy(*data);
    const Attribute* attr = plug.attr();
    if (attr->internal && node.user) {
        MDataHandle h = DataAccess::handle(&node, &out, attr, componentOf(plug.path));
        node.user->getInternalValue(makePlug(plug.node, plug.path), h);
    }
    return s;
}

MStatus Graph::connect(const PlugRef& src, const PlugRef& dst) {
    if (!src.node || !dst.node || src.path.empty() || dst.path.empty()) return MStatus::kInvalidParameter;
    // A manipulator container lives outside the scene, yet it is a node like any other: its plugs
    // connect to the nodes it edits.
    auto connectable = [](const NodeImpl& n) {
        return n.state == NodeImpl::State::Alive ||
               (n.state == NodeImpl::State::Removed && n.user && n.user->type() == MPxNode::kManipContainer);
    };
    if (!connectable(*src.node) || !connectable(*dst.node)) return MStatus::kInvalidParameter;
    if (hasWildcard(src.path) || hasWildcard(dst.path)) return MStatus::kInvalidParameter;
    const Attribute* sa = src.attr();
    const Attribute* da = dst.attr();
    if (!sa->connectable || !da->connectable || !sa->readable || !da->writable) return MStatus::kFailure;
    if (src.isArray() != dst.isArray()) return MStatus::kInvalidParameter;
    // A message destination takes any source (set membership); a message source feeds only messages.
    if (sa->kind == AttrKind::Message && da->kind != AttrKind::Message) return MStatus::kInvalidParameter;
    if (dst.node->isPlugLocked(dst.path)) return MStatus::kFailure;
    for (const Connection& c : dst.node->inputs)
        if (pathWithin(dst.path, c.local) || pathWithin(c.local, dst.path)) return MStatus::kFailure;
    MPlug sp = makePlug(src.node, src.path), dp = makePlug(dst.node, dst.path);
    bool legal = true;
    if (dst.node->user && dst.node->user->legalConnection(dp, sp, false, legal) == MStatus::kSuccess &&
        !legal)
        return MStatus::kFailure;
    legal = true;
    if (src.node->user && src.node->user->legalConnection(sp, dp, true, legal) == MStatus::kSuccess && !legal)
        return MStatus::kFailure;
    Callbacks::instance().connection(sp, dp, true, true);
    src.node->locate(src.path, true);
    dst.node->locate(dst.path, true);
    src.node->outputs.push_back(Connection{src.path, dst.node.get(), dst.path});
    dst.node->addInput(Connection{dst.path, src.node.get(), src.path});
    // connectionMade only hears of the connection: its answer can't take it back (legalConnection is the
    // veto).
    if (!destinationHearsFirst && src.node->user) src.node->user->connectionMade(sp, dp, true);
    if (dst.node->user) dst.node->user->connectionMade(dp, sp, false);
    if (destinationHearsFirst && src.node->user) src.node->user->connectionMade(sp, dp, true);
    Callbacks::instance().attributeChanged(*src.node, MNodeMessage::kConnectionMade, sp, dp);
    Callbacks::instance().attributeChanged(
        *dst.node, MNodeMessage::kConnectionMade | MNodeMessage::kIncomingDirection, dp, sp);
    Callbacks::instance().connection(sp, dp, true, false);
    changed();
    markDirty(*dst.node, dst.path);
    return MStatus::kSuccess;
}

MStatus Graph::disconnect(const PlugRef& src, const PlugRef& dst, bool mayRefuse) {
    if (!src.node || !dst.node) return MStatus::kInvalidParameter;
    changed();
    auto& outs = src.node->outputs;
    auto& ins = dst.node->inputs;
    auto out = std::find_if(outs.begin(), outs.end(), [&](const Connection& c) {
        return c.local == src.path && c.other == dst.node.get() && c.remote == dst.path;
    });
    auto in = std::find_if(ins.begin(), ins.end(), [&](const Connection& c) {
        return c.local == dst.path && c.other == src.node.get() && c.remote == src.path;
    });
    if (out == outs.end() || in == ins.end()) return MStatus::kFailure;
    MPlug sp = makePlug(src.node, src.path), dp = makePlug(dst.node, dst.path);
    // legalDisconnection can refuse an ordinary disconnection (not one forced by a deletion);
    // connectionBroken only hears of it afterwards.
    if (mayRefuse) {
        bool legal = true;
        if (dst.node->user && dst.node->user->legalDisconnection(dp, sp, false, legal) == MStatus::kSuccess &&
            !legal)
            return MStatus::kFailure;
        legal = true;
        if (src.node->user && src.node->user->legalDisconnection(sp, dp, true, legal) == MStatus::kSuccess &&
            !legal)
            return MStatus::kFailure;
    }
    Callbacks::instance().connection(sp, dp, false, true);
    outs.erase(out);
    dst.node->eraseInput(in);
    if (!destinationHearsFirst && src.node->user) src.node->user->connectionBroken(sp, dp, true);
    if (dst.node->user) dst.node->user->connectionBroken(dp, sp, false);
    if (destinationHearsFirst && src.node->user) src.node->user->connectionBroken(sp, dp, true);
    Callbacks::instance().attributeChanged(*src.node, MNodeMessage::kConnectionBroken, sp, dp);
    Callbacks::instance().attributeChanged(
        *dst.node, MNodeMessage::kConnectionBroken | MNodeMessage::kIncomingDirection, dp, sp);
    Callbacks::instance().connection(sp, dp, false, false);
    const Attribute* da = dst.attr();
    if (dst.node->state == NodeImpl::State::Alive) {
        if (da->disconnectBehavior == MFnAttribute::kDelete && dst.path.back().index >= 0) {
            PlugPath arrayPath = dst.path;
            arrayPath.back().index = -1;
            if (elementDirtiedBeforeItsArray) propagate(*dst.node, dst.path);
            PlugData* array = dst.node->locate(arrayPath, false);
            noteLevelChange();
            if (array) array->elements.erase(static_cast<unsigned int>(dst.path.back().index));
            Callbacks::instance().attributeChanged(*dst.node, MNodeMessage::kAttributeArrayRemoved, dp,
                                                   MPlug());
            propagate(*dst.node, arrayPath);
        } else if (da->disconnectBehavior == MFnAttribute::kReset) {
            if (PlugData* d = dst.node->locate(dst.path, false)) {
                noteLevelChange();
                const int comp = componentOf(dst.path);
                if (comp >= 0)
                    writeNumber(d->value, da->parent->store(), comp,
                                readNumber(da->parent->defaultValue, da->parent->store(), comp));
                else
                    da->initialise(*d);
            }
            propagate(*dst.node, dst.path);
        } else {
            // The input now holds its own last value instead of the source's: what depends on it is
            // dirtied, as a connection dirties it, so that it is computed again from that value.
            propagate(*dst.node, dst.path);
        }
    }
    return MStatus::kSuccess;
}

void Graph::markDirty(NodeImpl& node, const PlugPath& path) {
    if (path.empty() || !node.exists()) return;
    // Dirty already or not, the plug is one the next evaluation of the node computes.
    noteEvaluationDirty(node, path);
    bool changed = false;
    if (!hasWildcard(path)) node.locate(path, true);
    auto top = node.values.find(path[0].attr.get());
    if (top != node.values.end()) {
        forEachLevel(top->second, path, 0, [&](PlugData& level) {
            if (!allDirty(level)) {
                changed = true;
                setDirtyTree(level, true);
            }
        });
    }
    if (!changed) return;
    Callbacks::instance().dirtyPlug(node, makePlug(node.shared_from_this(), path));
    propagate(node, path);
}

void Graph::markClean(NodeImpl& node, const PlugPath& path) {
    if (path.empty()) return;
    auto top = node.values.find(path[0].attr.get());
    if (top == node.values.end()) return;
    forEachLevel(top->second, path, 0, [](PlugData& level) { setDirtyTree(level, false); });
}

bool Graph::isDirty(NodeImpl& node, const PlugPath& path) {
    PlugData* d = node.locate(path, false);
    if (!d) return node.isAffected(path.back().attr.get());
    return needsEval(*d);
}

// The evaluation manager hands a node the plugs dirtied on it before it evaluates it.
void Graph::noteEvaluationDirty(NodeImpl& node, const PlugPath& path) {
    if (!node.user || hasWildcard(path)) return;
    std::vector<std::pair<const Attribute*, int>> key;
    for (const PlugStep& step : path) key.emplace_back(step.attr.get(), step.index);
    if (node.evaluationDirtyKeys.insert(std::move(key)).second) node.evaluationDirty.push_back(path);
}

void Graph::propagate(NodeImpl& node, const PlugPath& path) {
    if (!node.exists()) return;
    changed();
    noteEvaluationDirty(node, path);
    std::vector<PlugPath> targets;
    // Declared dependencies of the attribute and of its parents: a child's change is its parent's change.
    for (size_t k = path.size(); k-- > 0;) {
        std::vector<const Attribute*> affected;
        node.type->affectedBy(path[k].attr.get(), affected);
        for (const Attribute* b : affected) {
            PlugPath target = NodeImpl::pathTo(const_cast<Attribute*>(b)->shared_from_this());
            // Inside the same array compound the dependency stays within the element.
            for (size_t j = 0; j < target.size() && j < path.size() && j <= k; ++j) {
                if (target[j].attr != path[j].attr) break;
                target[j].index = path[j].index;
            }
            targets.push_back(target);
        }
    }
    if (node.user) {
        MPlugArray extra;
        node.user->setDependentsDirty(makePlug(node.shared_from_this(), path), extra);
        for (const MPlug& p : extra) {
            const PlugRef* r = plugRef(p);
            if (r && r->node.get() == &node) targets.push_back(r->path);
        }
    }
    for (const PlugPath& t : targets) markDirty(node, t);
    std::vector<std::pair<NodeImpl*, PlugPath>> others;
    node.extraDependents(path, others);
    for (auto& o : others) markDirty(*o.first, o.second);
    const std::vector<Connection> outputs = node.outputs;
    for (const Connection& c : outputs) {
        if (pathWithin(c.local, path))
            markDirty(*c.other, c.remote);
        else if (pathWithin(path, c.local))
            markDirty(*c.other, mapSuffix(path, c.local, c.remote));
    }
}

void Graph::constructEvaluationGraph() {
    graphConstruction = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{graphConstruction};
    const std::vector<NodePtr> nodes = fNodes;
    for (const NodePtr& n : nodes) {
        if (!n->user || !n->exists()) continue;
        for (const AttrPtr& a : n->attributes()) {
            MPlugArray affected;
            n->user->setDependentsDirty(makePlug(n, NodeImpl::pathTo(a)), affected);
        }
    }
}

void Graph::reset(bool evenLocked) {
    changed();
    noteLevelChange();
    Selection::reset();
    const std::vector<NodePtr> nodes = fNodes;
    // A file new or open and the end of a session take locked nodes too; the test control's scene reset
    // keeps them.
    if (evenLocked)
        for (const NodePtr& n : nodes)
            if (!n->isDefault) n->locked = false;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if (!(*it)->isDefault) removeNode(*it, nullptr, nullptr);
    noteLevelChange();
    for (auto& d : fDefaults) {
        NodeImpl& n = *d.first;
        n.values.clear();
        n.lockedPlugs.clear();
        n.locked = false;
        n.name = d.second;
        for (const AttrPtr& a : n.dynamicAttrs) a->added = false;
        n.dynamicAttrs.clear();
    }
    Dag::restoreDefaultNodes();
}

void Graph::changedInPlace(NodeImpl& node, const PlugPath& path) {
    markClean(node, path);
    Callbacks::instance().attributeChanged(node,
                                           MNodeMessage::kAttributeSet | MNodeMessage::kIncomingDirection,
                                           makePlug(node.shared_from_this(), path), MPlug());
    propagate(node, path);
}

}  // namespace MayaInternal
