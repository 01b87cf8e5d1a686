#include "detail/NodeImpl.h"

#include <maya/MPxNode.h>

#include <algorithm>
#include <limits>

#include "detail/Access.h"
#include "detail/NodeRegistry.h"
#include "detail/References.h"

namespace MayaInternal {

namespace {

std::vector<std::pair<const Attribute*, int>> lockKey(const PlugPath& path) {
    std::vector<std::pair<const Attribute*, int>> key;
    for (const PlugStep& s : path) key.emplace_back(s.attr.get(), s.index);
    return key;
}

bool isComponent(const Attribute* a) {
    return a->componentIndex >= 0 && a->parent && a->parent->isNumericCompound();
}

}  // namespace

MPlug makePlug(const std::shared_ptr<NodeImpl>& node, PlugPath path) {
    auto ref = std::make_shared<PlugRef>();
    ref->node = node;
    ref->path = std::move(path);
    return MayaInternal::ApiAccess::plug(ref);
}

bool pathWithin(const PlugPath& inner, const PlugPath& outer) {
    if (outer.size() > inner.size()) return false;
    for (size_t k = 0; k < outer.size(); ++k) {
        if (inner[k].attr != outer[k].attr) return false;
        if (outer[k].index >= 0 && outer[k].index != inner[k].index) return false;
    }
    return true;
}

NodeImpl::NodeImpl(std::shared_ptr<NodeType> t) : type(std::move(t)) {}

NodeImpl::~NodeImpl() {
    delete user;
}

MFn::Type NodeImpl::apiType() const {
    return type->apiType;
}

std::vector<MFn::Type> NodeImpl::fnChain() const {
    return type->fnChain;
}

std::vector<AttrPtr> NodeImpl::attributes() const {
    std::vector<AttrPtr> all = type->allAttributes();
    all.insert(all.end(), dynamicAttrs.begin(), dynamicAttrs.end());
    return all;
}

AttrPtr NodeImpl::findAttribute(const std::string& name) const {
    if (name.empty()) return nullptr;
    const std::vector<AttrPtr> all = attributes();
    for (const AttrPtr& a : all)
        if (a->longName == name) return a;
    for (const AttrPtr& a : all)
        if (a->shortName == name) return a;
    return nullptr;
}

bool NodeImpl::ownsAttribute(const Attribute* attr) const {
    for (const AttrPtr& a : attributes())
        if (a.get() == attr) return true;
    return false;
}

bool NodeImpl::isDynamic(const Attribute* attr) const {
    for (const AttrPtr& a : dynamicAttrs)
        if (a.get() == attr) return true;
    return false;
}

bool NodeImpl::isAffected(const Attribute* attr) const {
    for (const Attribute* a = attr; a; a = a->parent)
        if (type->isAffected(a)) return true;
    return false;
}

PlugPath NodeImpl::pathTo(const AttrPtr& attr) {
    PlugPath path;
    for (Attribute* a = attr.get(); a; a = a->parent)
        path.insert(path.begin(), PlugStep{a->shared_from_this(), -1});
    return path;
}

PlugData* NodeImpl::locate(const PlugPath& path, bool create) {
    if (path.empty() || state == State::Destroyed) return nullptr;
    const Attribute* top = path[0].attr.get();
    auto it = values.find(top);
    if (it == values.end()) {
        if (!create) return nullptr;
        it = values.emplace(top, PlugData{}).first;
        if (!top->array) top->initialise(it->second);
        it->second.dirty = isAffected(top);
    }
    PlugData* d = &it->second;
    for (size_t k = 0; k < path.size(); ++k) {
        const Attribute* a = path[k].attr.get();
        if (isComponent(a)) return k + 1 == path.size() ? d : nullptr;
        if (a->array) {
            if (path[k].index < 0) return k + 1 == path.size() ? d : nullptr;
            const unsigned int index = static_cast<unsigned int>(path[k].index);
            auto e = d->elements.find(index);
            if (e == d->elements.end()) {
                if (!create) return nullptr;
                e = d->elements.emplace(index, PlugData{}).first;
                a->initialise(e->second);
                e->second.dirty = d->dirty || isAffected(a);
            }
            d = &e->second;
        }
        if (k + 1 < path.size()) {
            const Attribute* next = path[k + 1].attr.get();
            if (isComponent(next)) continue;
            const int ci = a->childIndex(next);
            if (ci < 0) return nullptr;
            if (d->children.size() != a->children.size()) {
                if (!create) return nullptr;
                a->initialise(*d);
            }
            PlugData* child = &d->children[ci];
            if (!child->initialised && !next->array) {
                if (!create) return nullptr;
                next->initialise(*child);
                child->dirty = d->dirty || isAffected(next);
            }
            d = child;
        }
    }
    return d;
}

bool NodeImpl::isPlugLocked(const PlugPath& path) const {
    // Every plug of a locked reference's node is locked.
    if (References::instance().lockedMember(this)) return true;
    // A lock on the plug or on any plug above it holds.
    for (size_t n = 1; n <= path.size(); ++n) {
        PlugPath prefix(path.begin(), path.begin() + n);
        if (lockedPlugs.count(lockKey(prefix))) return true;
        if (prefix.back().index >= 0) {
            prefix.back().index = -1;
            if (n < path.size() && lockedPlugs.count(lockKey(prefix))) return true;
        }
    }
    return false;
}

void NodeImpl::setPlugLocked(const PlugPath& path, bool isLocked) {
    if (isLocked)
        lockedPlugs.insert(lockKey(path));
    else
        lockedPlugs.erase(lockKey(path));
}

bool NodeImpl::plugFlag(const PlugPath& path, PlugFlag flag) const {
    const auto& plugs = flag == PlugFlag::Keyable ? keyablePlugs : channelBoxPlugs;
    const auto it = plugs.find(lockKey(path));
    if (it != plugs.end()) return it->second;
    const Attribute& attr = *path.back().attr;
    return flag == PlugFlag::Keyable ? attr.keyable : attr.channelBox;
}

void NodeImpl::setPlugFlag(const PlugPath& path, PlugFlag flag, bool state) {
    auto& plugs = flag == PlugFlag::Keyable ? keyablePlugs : channelBoxPlugs;
    const Attribute& attr = *path.back().attr;
    if (state == (flag == PlugFlag::Keyable ? attr.keyable : attr.channelBox))
        plugs.erase(lockKey(path));
    else
        plugs[lockKey(path)] = state;
}

bool NodeImpl::plugFlagSet(const PlugPath& path, PlugFlag flag) const {
    return (flag == PlugFlag::Keyable ? keyablePlugs : channelBoxPlugs).count(lockKey(path)) > 0;
}

void NodeImpl::destroy() {
    if (state == State::Destroyed) return;
    state = State::Destroyed;
    MPxNode* u = user;
    user = nullptr;
    delete u;
    values.clear();
    inputs.clear();
    fInputIndex.clear();
    fInputIndexStale = false;
    outputs.clear();
}

void NodeImpl::addInput(Connection c) {
    if (!fInputIndexStale) fInputIndex.emplace(lockKey(c.local), inputs.size());
    inputs.push_back(std::move(c));
}

void NodeImpl::eraseInput(std::vector<Connection>::iterator at) {
    inputs.erase(at);
    fInputIndexStale = true;
}

const std::multimap<NodeImpl::InputKey, size_t>& NodeImpl::inputIndex() const {
    if (fInputIndexStale) {
        fInputIndex.clear();
        for (size_t i = 0; i < inputs.size(); ++i) fInputIndex.emplace(lockKey(inputs[i].local), i);
        fInputIndexStale = false;
    }
    return fInputIndex;
}

const Connection* NodeImpl::inputFeeding(const PlugPath& path) const {
    if (path.empty() || inputs.empty()) return nullptr;
    const auto& index = inputIndex();
    // A connection feeding the plug is into the plug itself or one of its ancestors, with that step's index
    // or, on an array step, without one (the whole array).
    size_t best = inputs.size();
    InputKey key;
    key.reserve(path.size());
    auto consider = [&](const InputKey& k) {
        auto range = index.equal_range(k);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second < best && pathWithin(path, inputs[it->second].local)) best = it->second;
    };
    for (const PlugStep& step : path) {
        key.emplace_back(step.attr.get(), step.index);
        consider(key);
        if (step.index >= 0) {
            key.back().second = -1;
            consider(key);
            key.back().second = step.index;
        }
    }
    return best < inputs.size() ? &inputs[best] : nullptr;
}

std::vector<Connection> NodeImpl::inputsBelow(const PlugPath& path) const {
    std::vector<Connection> below;
    if (path.empty() || inputs.empty()) return below;
    const auto& index = inputIndex();
    // Every plug below `path` has a key that starts with the path's steps, the last step's index free
    // when the path names a whole array: one run of the ordered index.
    const size_t n = path.size();
    InputKey start = lockKey(path);
    const Attribute* last = start.back().first;
    const bool anyIndex = start.back().second < 0;
    if (anyIndex) start.back().second = std::numeric_limits<int>::min();
    std::vector<size_t> found;
    for (auto it = index.lower_bound(start); it != index.end(); ++it) {
        const InputKey& k = it->first;
        if (k.size() < n || !std::equal(start.begin(), start.begin() + (n - 1), k.begin()) ||
            k[n - 1].first != last || (!anyIndex && k[n - 1].second != start.back().second))
            break;
        const Connection& c = inputs[it->second];
        if (c.local.size() >= n && !(c.local == path) && pathWithin(c.local, path))
            found.push_back(it->second);
    }
    std::sort(found.begin(), found.end());
    below.reserve(found.size());
    for (size_t i : found) below.push_back(inputs[i]);
    return below;
}

NodePtr nodeOf(const MObject& object) {
    if (object.isNull()) return nullptr;
    return std::dynamic_pointer_cast<NodeImpl>(MayaInternal::ApiAccess::impl(object));
}

const PlugRef* plugRef(const MPlug& plug) {
    return MayaInternal::ApiAccess::ref(plug).get();
}

NodeImpl* plugNode(const MPlug& plug) {
    const PlugRef* r = MayaInternal::ApiAccess::ref(plug).get();
    return r && r->node && r->node->exists() ? r->node.get() : nullptr;
}

}  // namespace MayaInternal
