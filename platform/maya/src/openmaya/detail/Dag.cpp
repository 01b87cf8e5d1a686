#include "detail/Dag.h"

#include <maya/MFn.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "detail/Access.h"
#include "detail/Graph.h"
#include "detail/HostPlugs.h"

namespace MayaInternal {

namespace {

const PlugPath& parentMatrixPath() {
    static const PlugPath path = builtinPath("dagNode", "parentMatrix");
    return path;
}

const Attribute* worldMatrixAttr() {
    static const AttrPtr a = NodeRegistry::instance().builtinAttribute("dagNode", "worldMatrix");
    return a.get();
}

bool alive(const NodeImpl& n) {
    return n.state == NodeImpl::State::Alive;
}

void splitDigits(const std::string& name, std::string& base, std::string& digits) {
    size_t d = name.size();
    while (d > 0 && std::isdigit(static_cast<unsigned char>(name[d - 1]))) --d;
    base = name.substr(0, d);
    digits = name.substr(d);
}

// '*' matches any run of characters, '?' any one. Only the last star is ever returned to: a later
// star matches whatever an earlier one would have, so the match takes time linear in the pattern
// times the text, and no depth of calls, whatever the number of stars.
bool globMatch(const char* pattern, const char* text) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *text)) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

std::vector<std::string> splitPath(const std::string& s) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= s.size()) {
        const size_t bar = s.find('|', pos);
        const size_t end = bar == std::string::npos ? s.size() : bar;
        parts.push_back(s.substr(pos, end - pos));
        if (bar == std::string::npos) break;
        pos = bar + 1;
    }
    return parts;
}

std::vector<DagPtr> sceneDagNodes() {
    std::vector<DagPtr> out;
    for (const NodePtr& n : Graph::instance().nodes())
        if (DagPtr d = dagOf(n)) out.push_back(d);
    return out;
}

// The default nodes made with every scene.
struct Defaults {
    NodePtr partition, shadingGroup;
    struct Camera {
        DagPtr transform, shape;
        double t[3], r[3];
        bool ortho;
        double coi;
    };
    std::vector<Camera> cameras;
};

Defaults& defaults() {
    static Defaults d;
    return d;
}

}  // namespace

DagPtr dagOf(const MObject& object) {
    // As nodeOf: a destroyed node's object is not null, yet nothing of it is held.
    const auto& impl = MayaInternal::ApiAccess::impl(object);
    if (!impl || !impl->exists()) return nullptr;
    return std::dynamic_pointer_cast<DagNodeImpl>(impl);
}

DagPtr dagOf(const NodePtr& node) {
    return std::dynamic_pointer_cast<DagNodeImpl>(node);
}

bool DagNodeImpl::isWorld() const {
    return type->apiType == MFn::kWorld;
}

bool DagNodeImpl::isTransform() const {
    return type->isA("transform");
}

bool DagNodeImpl::isShape() const {
    return type->isA("shape");
}

std::vector<DagPtr> DagNodeImpl::parentNodes() const {
    std::vector<DagPtr> out;
    for (const auto& w : parents)
        if (DagPtr p = w.lock()) out.push_back(p);
    return out;
}

void DagNodeImpl::extraDependents(const PlugPath& path, std::vector<std::pair<NodeImpl*, PlugPath>>& out) {
    if (path.empty() || path[0].attr.get() != worldMatrixAttr()) return;
    for (const DagPtr& c : children)
        if (alive(*c)) out.emplace_back(c.get(), parentMatrixPath());
}

namespace Dag {

DagPtr world() {
    static DagPtr w = [] {
        auto node = std::make_shared<DagNodeImpl>(NodeRegistry::instance().findType("world"));
        node->name = "world";
        node->state = NodeImpl::State::Alive;
        node->holders = 1;
        node->isDefault = true;
        return node;
    }();
    return w;
}

bool isDagType(const NodeType& type) {
    return type.isA("dagNode");
}

bool isShapeType(const NodeType& type) {
    return type.isA("shape");
}

bool isBelow(const DagNodeImpl& node, const DagNodeImpl& ancestor) {
    if (&node == &ancestor) return true;
    for (const DagPtr& p : node.parentNodes())
        if (isBelow(*p, ancestor)) return true;
    return false;
}

MStatus link(const DagPtr& parent, const DagPtr& child, size_t index) {
    if (!parent || !child || child->isWorld()) return MStatus::kInvalidParameter;
    // Only transforms (and the world) have children, and shapes live under transforms.
    if (!(parent->isWorld() || parent->isTransform())) return MStatus::kInvalidParameter;
    if (parent->isWorld() && child->isShape()) return MStatus::kInvalidParameter;
    if (isBelow(*parent, *child)) return MStatus::kInvalidParameter;
    for (const DagPtr& c : parent->children)
        if (c == child) return MStatus::kInvalidParameter;
    if (index > parent->children.size()) index = parent->children.size();
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->parents.push_back(parent);
    Graph::instance().changed();
    if (child->exists()) Graph::instance().markDirty(*child, parentMatrixPath());
    return MStatus::kSuccess;
}

MStatus unlink(const DagPtr& parent, const DagPtr& child) {
    if (!parent || !child) return MStatus::kInvalidParameter;
    auto it = std::find(parent->children.begin(), parent->children.end(), child);
    if (it == parent->children.end()) return MStatus::kInvalidParameter;
    parent->children.erase(it);
    child->parents.erase(
        std::remove_if(child->parents.begin(), child->parents.end(),
                       [&](const std::weak_ptr<DagNodeImpl>& w) { return w.lock() == parent; }),
        child->parents.end());
    Graph::instance().changed();
    if (child->exists()) Graph::instance().markDirty(*child, parentMatrixPath());
    return MStatus::kSuccess;
}

std::vector<DagNodes> allPaths(const DagPtr& node) {
    if (!node || node->isWorld()) return {DagNodes()};
    // A manipulator container outside the scene is the root of its manipulators' hierarchy.
    if (node->parents.empty() && node->type->isA("manip3D")) return {DagNodes{node}};
    std::vector<DagNodes> out;
    for (const DagPtr& p : node->parentNodes()) {
        // A parent that does not list the node (a removed node's remembered parent) gives no path.
        if (std::find(p->children.begin(), p->children.end(), node) == p->children.end()) continue;
        if (p->isWorld()) {
            out.push_back(DagNodes{node});
            continue;
        }
        for (DagNodes path : allPaths(p)) {
            path.push_back(node);
            out.push_back(std::move(path));
        }
    }
    return out;
}

bool pathValid(const DagNodes& path) {
    // A manipulator container heads a hierarchy of its own, outside the scene, for as long as it is held. Its
    // base manipulators' paths start at themselves (a path holding the container would keep it alive through
    // the container's own members), and their parent links still reach it.
    const auto headsManipulators = [](const DagPtr& n) {
        if (!n || !n->type->isA("manip3D")) return false;
        if (n->parents.empty()) return true;
        const DagPtr container = n->parents.front().lock();
        return container && container->parents.empty() && container->type->isA("manip3D") &&
               container->exists();
    };
    if (!path.empty() && headsManipulators(path.front())) {
        for (size_t i = 0; i < path.size(); ++i) {
            if (!path[i] || !path[i]->exists()) return false;
            if (i > 0 && std::find(path[i - 1]->children.begin(), path[i - 1]->children.end(), path[i]) ==
                             path[i - 1]->children.end())
                return false;
        }
        return true;
    }
    DagPtr parent = world();
    for (const DagPtr& n : path) {
        if (!n || !alive(*n)) return false;
        if (std::find(parent->children.begin(), parent->children.end(), n) == parent->children.end())
            return false;
        parent = n;
    }
    return true;
}

unsigned int instanceNumber(const DagNodes& path) {
    if (path.empty()) return 0;
    const std::vector<DagNodes> all = allPaths(path.back());
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == path) return static_cast<unsigned int>(i);
    return 0;
}

std::string fullPathName(const DagNodes& path) {
    std::string s;
    for (const DagPtr& n : path) s += "|" + n->name;
    return s;
}

std::string partialPathName(const DagNodes& path) {
    if (path.empty()) return std::string();
    const std::string& last = path.back()->name;
    for (size_t k = 1; k <= path.size(); ++k) {
        int matches = 0;
        for (const DagPtr& n : sceneDagNodes()) {
            if (n->name != last) continue;
            for (const DagNodes& q : allPaths(n)) {
                if (q.size() < k) continue;
                bool same = true;
                for (size_t j = 1; j <= k && same; ++j)
                    same = q[q.size() - j]->name == path[path.size() - j]->name;
                if (same) ++matches;
            }
        }
        if (matches <= 1) {
            std::string s;
            for (size_t j = path.size() - k; j < path.size(); ++j)
                s += (s.empty() ? "" : "|") + path[j]->name;
            return s;
        }
    }
    return fullPathName(path);
}

bool nameMatches(const std::string& pattern, const std::string& name) {
    return globMatch(pattern.c_str(), name.c_str());
}

std::vector<DagNodes> matchPaths(const std::string& pattern) {
    std::vector<DagNodes> out;
    if (pattern.empty()) return out;
    const bool anchored = pattern[0] == '|';
    std::vector<std::string> parts = splitPath(anchored ? pattern.substr(1) : pattern);
    for (const std::string& p : parts)
        if (p.empty()) return out;
    // The name is matched before the node is taken as a DAG node: a lookup in a scene of many nodes
    // makes nothing for the nodes it passes over.
    for (const NodePtr& node : Graph::instance().nodes()) {
        if (!globMatch(parts.back().c_str(), node->name.c_str())) continue;
        const DagPtr n = dagOf(node);
        if (!n) continue;
        for (const DagNodes& q : allPaths(n)) {
            if (q.size() < parts.size() || (anchored && q.size() != parts.size())) continue;
            bool ok = true;
            for (size_t j = 1; j <= parts.size() && ok; ++j)
                ok = globMatch(parts[parts.size() - j].c_str(), q[q.size() - j]->name.c_str());
            if (ok) out.push_back(q);
        }
    }
    return out;
}

MMatrix localMatrix(DagNodeImpl& node) {
    if (!node.isTransform()) return MMatrix();
    static const PlugPath path = builtinPath("dagNode", "matrix");
    return plugMatrix(node, path);
}

bool inheritsTransform(DagNodeImpl& node) {
    if (!node.isTransform()) return true;
    static const PlugPath path = builtinPath("transform", "inheritsTransform");
    return plugNumber(node, path) != 0;
}

MMatrix inclusiveMatrix(const DagNodes& path) {
    if (path.empty()) return MMatrix();
    const int instance = static_cast<int>(instanceNumber(path));
    return plugMatrix(*path.back(), builtinPath("dagNode", "worldMatrix", instance));
}

MMatrix exclusiveMatrix(const DagNodes& path) {
    if (path.size() <= 1) return MMatrix();
    return inclusiveMatrix(DagNodes(path.begin(), path.end() - 1));
}

std::string defaultNodeName(const NodeType& type) {
    return (type.defaultName.empty() ? type.name : type.defaultName) + "1";
}

std::string transformNameFor(const std::string& shapeName) {
    std::string base, digits;
    splitDigits(shapeName, base, digits);
    const size_t at = base.rfind("Shape");
    if (at == std::string::npos || base.size() == 5) return "transform" + (digits.empty() ? "1" : digits);
    return base.erase(at, 5) + digits;
}

bool nameTaken(const DagNodeImpl& node, const std::string& name) {
    for (const NodePtr& n : Graph::instance().nodes())
        if (n.get() != &node && n->name == name && !dagOf(n)) return true;
    for (const DagPtr& p : node.parentNodes())
        for (const DagPtr& sibling : p->children)
            if (sibling.get() != &node && sibling->name == name) return true;
    return false;
}

DagPtr create(const NodeTypePtr& type, const std::string& name, const DagPtr& parent, MStatus* status,
              DagPtr* madeTransform) {
    auto fail = [&](MStatus s) {
        if (status) *status = s;
        return DagPtr();
    };
    if (!type || type->abstractType || !isDagType(*type) || type->isA("world"))
        return fail(MStatus::kInvalidParameter);
    Graph& g = Graph::instance();
    DagPtr target = parent && !parent->isWorld() ? parent : nullptr;
    if (target && (!alive(*target) || !target->isTransform())) return fail(MStatus::kInvalidParameter);
    MStatus s;
    DagPtr node = dagOf(g.instantiate(type, &s));
    if (!node) return fail(s ? MStatus(MStatus::kFailure) : s);
    DagPtr xform;
    if (!target && isShapeType(*type)) {
        xform = dagOf(g.instantiate(NodeRegistry::instance().findType("transform"), nullptr));
        if (madeTransform) *madeTransform = xform;
    }
    enter(node, name, target, xform);
    if (status) *status = MStatus::kSuccess;
    return node;
}

void enter(const DagPtr& node, const std::string& name, const DagPtr& parent, const DagPtr& transform) {
    Graph& g = Graph::instance();
    if (transform) {
        // A shape made without a parent gets a transform named after it.
        const std::string shapeName =
            g.uniqueName(name.empty() ? defaultNodeName(*node->type) : name, nullptr);
        g.insert(transform, transformNameFor(shapeName));
        link(world(), transform);
        link(transform, node);
        g.insert(node, shapeName);
        return;
    }
    link(parent ? parent : world(), node);
    g.insert(node, name);
}

bool subtreeLocked(const DagNodeImpl& node) {
    if (node.locked) return true;
    for (const DagPtr& c : node.children)
        if (alive(*c) && c->parentNodes().size() == 1 && subtreeLocked(*c)) return true;
    return false;
}

void removeChildren(DagNodeImpl& node, MDGModifier* modifier, std::vector<ConnectionRecord>* broken) {
    Graph& g = Graph::instance();
    DagPtr self = std::static_pointer_cast<DagNodeImpl>(node.shared_from_this());
    const std::vector<DagPtr> kids = node.children;
    for (size_t i = 0; i < kids.size(); ++i) {
        const DagPtr& child = kids[i];
        if (!alive(*child)) continue;
        if (child->parentNodes().size() > 1) {
            // Another instance stays: only this link goes.
            const size_t at = static_cast<size_t>(
                std::find(node.children.begin(), node.children.end(), child) - node.children.begin());
            unlink(self, child);
            node.detachedInstances.emplace_back(child, at);
            continue;
        }
        child->removedWithParent = true;
        g.retain(child);
        if (!g.removeNode(child, modifier, broken)) {
            // A default node below stays in the scene, moved under the world.
            child->removedWithParent = false;
            unlink(self, child);
            link(world(), child);
            g.release(child);
        }
    }
}

void unlinkRemoved(DagNodeImpl& node) {
    if (node.removedWithParent) return;
    DagPtr self = std::static_pointer_cast<DagNodeImpl>(node.shared_from_this());
    node.formerIndices.clear();
    for (const DagPtr& p : node.parentNodes()) {
        auto it = std::find(p->children.begin(), p->children.end(), self);
        node.formerIndices.push_back(static_cast<size_t>(it - p->children.begin()));
        if (it != p->children.end()) p->children.erase(it);
    }
}

void relinkRestored(DagNodeImpl& node) {
    Graph& g = Graph::instance();
    DagPtr self = std::static_pointer_cast<DagNodeImpl>(node.shared_from_this());
    if (!node.removedWithParent) {
        const std::vector<DagPtr> ps = node.parentNodes();
        for (size_t i = 0; i < ps.size(); ++i) {
            auto& list = ps[i]->children;
            if (std::find(list.begin(), list.end(), self) != list.end()) continue;
            const size_t at =
                i < node.formerIndices.size() ? std::min(node.formerIndices[i], list.size()) : list.size();
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), self);
        }
    }
    const bool top = !node.removedWithParent;
    node.removedWithParent = false;
    const std::vector<DagPtr> kids = node.children;
    for (const DagPtr& child : kids) {
        if (!child->removedWithParent || child->state != NodeImpl::State::Removed) continue;
        g.restoreNode(child, {});
        g.release(child);
    }
    for (auto& d : node.detachedInstances)
        if (alive(*d.first)) link(self, d.first, d.second);
    node.detachedInstances.clear();
    // Dirtied once the whole subtree is back: a child still out of the scene is passed over by the
    // propagation, and would keep a clean world matrix below a dirty one, which no later move of an
    // ancestor then reaches (a dirty plug propagates no further).
    if (top) g.markDirty(node, parentMatrixPath());
}

void releaseHeld(DagNodeImpl& node) {
    const std::vector<DagPtr> kids = node.children;
    node.children.clear();
    for (const DagPtr& child : kids) {
        if (!child->removedWithParent || child->state != NodeImpl::State::Removed) continue;
        child->removedWithParent = false;
        Graph::instance().release(child);
    }
    node.detachedInstances.clear();
}

void makeDefaultNodes() {
    Graph& g = Graph::instance();
    NodeRegistry& r = NodeRegistry::instance();
    Defaults& d = defaults();
    d.partition = g.createNode(r.findType("partition"), "renderPartition", nullptr);
    d.shadingGroup = g.createNode(r.findType("shadingEngine"), "initialShadingGroup", nullptr);
    g.addDefault(d.partition);
    g.addDefault(d.shadingGroup);
    const double deg = M_PI / 180.0;
    const Defaults::Camera cams[] = {
        {nullptr, nullptr, {28, 21, 28}, {-27.938 * deg, 45 * deg, 0}, false, 44.82186966},
        {nullptr, nullptr, {0, 1000.1, 0}, {-90 * deg, 0, 0}, true, 1000.1},
        {nullptr, nullptr, {0, 0, 1000.1}, {0, 0, 0}, true, 1000.1},
        {nullptr, nullptr, {1000.1, 0, 0}, {0, 90 * deg, 0}, true, 1000.1}};
    const char* names[] = {"perspShape", "topShape", "frontShape", "sideShape"};
    for (int i = 0; i < 4; ++i) {
        Defaults::Camera c = cams[i];
        c.shape = create(r.findType("camera"), names[i], nullptr, nullptr, &c.transform);
        g.addDefault(c.transform);
        g.addDefault(c.shape);
        d.cameras.push_back(c);
    }
    restoreDefaultNodes();
}

void restoreDefaultNodes() {
    Defaults& d = defaults();
    for (const Defaults::Camera& c : d.cameras) {
        for (const DagPtr& p : c.transform->parentNodes()) unlink(p, c.transform);
        for (const DagPtr& p : c.shape->parentNodes()) unlink(p, c.shape);
        link(world(), c.transform);
        link(c.transform, c.shape);
        for (int k = 0; k < 3; ++k) {
            setPlugNumber(*c.transform, attrPath(*c.transform, "translate"), c.t[k], k);
            setPlugNumber(*c.transform, attrPath(*c.transform, "rotate"), c.r[k], k);
        }
        // Maya's startup cameras are hidden: views look through them, clicks and marquees never pick them.
        setPlugNumber(*c.transform, attrPath(*c.transform, "visibility"), 0);
        setPlugNumber(*c.shape, attrPath(*c.shape, "orthographic"), c.ortho ? 1 : 0);
        setPlugNumber(*c.shape, attrPath(*c.shape, "centerOfInterest"), c.coi);
    }
    if (d.partition && d.shadingGroup) {
        PlugRef src{d.shadingGroup, attrPath(*d.shadingGroup, "partition"), true};
        PlugRef dst{d.partition, attrPath(*d.partition, "sets", 0), true};
        bool connected = false;
        for (const Connection& c : d.partition->inputs) connected = connected || c.local == dst.path;
        if (!connected) Graph::instance().connect(src, dst);
    }
}

}  // namespace Dag
}  // namespace MayaInternal
