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

// A node made or freed changes what an evaluation remembered by node may stand for.
NodeImpl::NodeImpl(std::shared_ptr<NodeType> t) : type(std::move(t)) {
    noteLevelChange();
}

NodeImpl::~NodeImpl() {
    noteLevelChange();
    delete user;
}

MFn::Type NodeImpl::apiType() const {
    return type->apiType;
}

std::vector<MFn::Type> NodeImpl::fnChain() const {
    return type->fnChain;
}

std::vector<AttrPtr> NodeImpl::attributes() const {
    const std::vector<AttrPtr>& fixed = type->attributeList();
    std::vector<AttrPtr> all;
    all.reserve(fixed.size() + dynamicAttrs.size());
    all.insert(all.end(), fixed.begin(), fixed.end());
    all.insert(all.end(), dynamicAttrs.begin(), dynamicAttrs.end());
    return all;
}

std::size_t NodeImpl::attributeCount() const {
    return type->attributeList().size() + dynamicAttrs.size();
}

AttrPtr NodeImpl::attributeAt(std::size_t i) const {
    const std::vector<AttrPtr>& fixed = type->attributeList();
    if (i < fixed.size()) return fixed[i];
    i -= fixed.size();
    return i < dynamicAttrs.size() ? dynamicAttrs[i] : nullptr;
}

AttrPtr NodeImpl::findAttribute(const std::string& name) const {
    if (name.empty()) return nullptr;
    const std::vector<AttrPtr>& fixed = type->attributeList();
    for (const std::vector<AttrPtr>* list : {&fixed, &dynamicAttrs})
        for (const AttrPtr& a : *list)
            if (a->longName == name) return a;
    for (const std::vector<AttrPtr>* list : {&fixed, &dynamicAttrs})
        for (const AttrPtr& a : *list)
            if (a->shortName == name) return a;
    return nullptr;
}

bool NodeImpl::ownsAttribute(const Attribute* attr) const {
    if (type->hasAttribute(attr)) return true;
    for (const AttrPtr& a : dynamicAttrs)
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
        noteLevelChange();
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
                noteLevelChange();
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
                noteLevelChange();
                a->initialise(*d);
            }
            PlugData* child = &d->children[ci];
            if (!child->initialised && !next->array) {
                if (!create) return nullptr;
                noteLevelChange();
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
    noteLevelChange();
    state = State::Destroyed;
    MPxNode* u = user;
    user = nullptr;
    delete u;
    values.clear();
    inputs.clear();
    fInputIndex.clear();
    fInputsByLastStep.clear();
    fInputIndexStale = false;
    outputs.clear();
}

void NodeImpl::addInput(Connection c) {
    noteLevelChange();
    inputs.push_back(std::move(c));
    if (!fInputIndexStale) indexInput(inputs.size() - 1);
}

void NodeImpl::eraseInput(std::vector<Connection>::iterator at) {
    noteLevelChange();
    inputs.erase(at);
    fInputIndexStale = true;
}

void NodeImpl::indexInput(size_t position) const {
    const PlugPath& local = inputs[position].local;
    fInputIndex.emplace(lockKey(local), position);
    if (!local.empty()) fInputsByLastStep[StepKey(local.back().attr.get(), local.back().index)].push_back(position);
}

const std::multimap<NodeImpl::InputKey, size_t>& NodeImpl::inputIndex() const {
    if (fInputIndexStale) {
        fInputIndex.clear();
        fInputsByLastStep.clear();
        for (size_t i = 0; i < inputs.size(); ++i) indexInput(i);
        fInputIndexStale = false;
    }
    return fInputIndex;
}

const Connection* NodeImpl::inputFeeding(const PlugPath& path) const {
    if (path.empty() || inputs.empty()) return nullptr;
    inputIndex();
    // A connection feeding the plug is into the plug itself or one of its ancestors, with that step's index
    // or, on an array step, without one (the whole array): its local plug ends in one of those steps, has
    // that step's depth and lies above the plug.
    size_t best = inputs.size();
    auto consider = [&](const StepKey& k, size_t depth) {
        const auto found = fInputsByLastStep.find(k);
        if (found == fInputsByLastStep.end()) return;
        for (size_t position : found->second) {
            const PlugPath& local = inputs[position].local;
            if (position < best && local.size() == depth && pathWithin(path, local)) best = position;
        }
    };
    for (size_t k = 0; k < path.size(); ++k) {
        const PlugStep& step = path[k];
        consider(StepKey(step.attr.get(), step.index), k + 1);
        if (step.index >= 0) consider(StepKey(step.attr.get(), -1), k + 1);
    }
    return best < inputs.size() ? &inputs[best] : nullptr;
}

void NodeImpl::inputsBelow(const PlugPath& path, std::vector<size_t>& found) const {
    found.clear();
    if (path.empty() || inputs.empty()) return;
    const auto& index = inputIndex();
    // Every plug below `path` has a key that starts with the path's steps, the last step's index free
    // when the path names a whole array: one run of the ordered index.
    const size_t n = path.size();
    InputKey start = lockKey(path);
    const Attribute* last = start.back().first;
    const bool anyIndex = start.back().second < 0;
    if (anyIndex) start.back().second = std::numeric_limits<int>::min();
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
}

std::vector<Connection> NodeImpl::inputsBelow(const PlugPath& path) const {
    std::vector<size_t> found;
    inputsBelow(path, found);
    std::vector<Connection> below;
    below.reserve(found.size());
    for (size_t i : found) below.push_back(inputs[i]);
    return below;
}

NodePtr nodeOf(const MObject& object) {
    // A destroyed node's object is not null, but the host holds nothing of it any more.
    auto impl = MayaInternal::ApiAccess::impl(object);
    if (!impl || !impl->exists()) return nullptr;
    return std::dynamic_pointer_cast<NodeImpl>(impl);
}

const PlugRef* plugRef(const MPlug& plug) {
    return MayaInternal::ApiAccess::ref(plug).get();
}

NodeImpl* plugNode(const MPlug& plug) {
    const PlugRef* r = MayaInternal::ApiAccess::ref(plug).get();
    return r && r->node && r->node->exists() ? r->node.get() : nullptr;
}

}  // namespace MayaInternal
