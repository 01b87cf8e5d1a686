/*
 * Represents a plug as a shared reference to a node plus a path of steps, each an attribute with
 * an element index, where a negative index means no element is chosen. Queries such as attribute()
 * and isArray() go through validRef(), which fills the status and turns away a plug whose node is
 * gone, then look at the last step or compare paths with the node's connection lists. Navigation
 * copies the path, edits the copy and wraps it with withPath(). Values are read through readPlug()
 * and written through Graph.
 */
#include <maya/MDataHandle.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MNodeMessage.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <iterator>
#include <set>

#include "detail/Access.h"
#include "detail/Callbacks.h"
#include "detail/DataAccess.h"
#include "detail/DataObject.h"
#include "detail/Graph.h"
#include "detail/PlugValue.h"

using namespace MayaInternal;

namespace {

bool setStatus(MStatus* status, MStatus value) {
    if (status) *status = value;
    return value == MStatus::kSuccess;
}

// The pointer borrows from the plug's own reference, so it is good only while the plug keeps that
// reference. On a null result the status already holds kInvalidParameter, which some callers then
// replace with kFailure.
const PlugRef* validRef(const MPlug& plug, MStatus* status) {
    const PlugRef* r = MayaInternal::ApiAccess::ref(plug).get();
    if (!r || !r->node || !r->node->exists() || r->path.empty()) {
        setStatus(status, MStatus::kInvalidParameter);
        return nullptr;
    }
    setStatus(status, MStatus::kSuccess);
    return r;
}

// References are shared pointers that other plugs may hold too, so a path is changed by building a
// new reference, not by editing the existing one.
MPlug withPath(const PlugRef& r, PlugPath path) {
    auto ref = std::make_shared<PlugRef>();
    ref->node = r.node;
    ref->path = std::move(path);
    ref->networked = r.networked;
    return MayaInternal::ApiAccess::plug(ref);
}

std::string stepName(const PlugStep& s, bool longNames, bool indices) {
    const Attribute* a = s.attr.get();
    // The condition groups as (longNames or no short name), so an attribute without a short name
    // shows its long one even when short names were asked for.
    std::string n = longNames || a->shortName.empty() ? a->longName : a->shortName;
    // The index appears only for a chosen element; the array as a whole is written without
    // brackets.
    if (indices && a->array && s.index >= 0) n += "[" + std::to_string(s.index) + "]";
    return n;
}

}  // namespace

// Leaves the plug null when the node or attribute is missing or the node does not own the
// attribute. There is no status to check here, so callers learn of it through isNull().
MPlug::MPlug(const MObject& node, const MObject& attribute) {
    auto n = nodeOf(node);
    auto a = attributeOf(attribute);
    if (!n || !a || !n->ownsAttribute(a.get())) return;
    fRef = std::make_shared<PlugRef>();
    fRef->node = n;
    fRef->path = NodeImpl::pathTo(a);
}

// The replacement plug is built before the assignment lets go of the reference that r points into,
// so r must not be read after that assignment.
MStatus MPlug::setAttribute(MObject& attribute) {
    const PlugRef* r = fRef.get();
    auto a = attributeOf(attribute);
    if (!r || !r->node || !a || !r->node->ownsAttribute(a.get())) return MStatus::kInvalidParameter;
    *this = withPath(*r, NodeImpl::pathTo(a));
    return MStatus::kSuccess;
}

MObject MPlug::attribute(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r ? MayaInternal::ApiAccess::object(r->path.back().attr) : MObject();
}

MObject MPlug::node(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r ? MayaInternal::ApiAccess::object(r->node) : MObject();
}

MString MPlug::name(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r) return MString();
    // The node name is put in front here, so partialName() is asked to leave it out and to use
    // long names. The path is still shortened by its rules.
    return MString((r->node->name + ".").c_str()) + partialName(false, false, false, false, false, true);
}

MString MPlug::partialName(bool includeNodeName, bool includeNonMandatoryIndices,
                           bool includeInstancedIndices, bool useAlias, bool useFullAttributePath,
                           bool useLongNames, MStatus* status) const {
    (void)includeNonMandatoryIndices, (void)includeInstancedIndices, (void)useAlias;
    const PlugRef* r = validRef(*this, status);
    if (!r) return MString();
    // Without the full path the name starts at the first element step (whose index is needed) or the leaf.
    size_t start = r->path.size() - 1;
    if (!useFullAttributePath) {
        // For steps a, b[2], c the loop stops at b and the name is b[2].c; for a, b, c without
        // arrays the start stays on the leaf and the name is c. The last step is not searched
        // because it is already the default start.
        for (size_t k = 0; k + 1 < r->path.size(); ++k)
            if (r->path[k].attr->array) {
                start = k;
                break;
            }
    } else {
        start = 0;
    }
    std::string text;
    for (size_t k = start; k < r->path.size(); ++k) {
        if (!text.empty()) text += ".";
        text += stepName(r->path[k], useLongNames, true);
    }
    if (includeNodeName) text = r->node->name + "." + text;
    return MString(text.c_str());
}

MString MPlug::info(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r) return MString();
    std::string text = r->node->name;
    for (size_t k = 0; k < r->path.size(); ++k) text += "." + stepName(r->path[k], true, true);
    return MString(text.c_str());
}

// Being null is an answer here and not an error, so the status is success and the test is made
// without validRef().
bool MPlug::isNull(MStatus* status) const {
    setStatus(status, MStatus::kSuccess);
    return !fRef || !fRef->node || !fRef->node->exists() || fRef->path.empty();
}

bool MPlug::isNetworked(MStatus* status) const {
    return isConnected(status);
}

bool MPlug::isArray(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r && r->isArray();
}

bool MPlug::isElement(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    // A step on an array attribute with a negative index is the array itself; from 0 up it is one
    // element. Both the attribute and the index must therefore be looked at.
    return r && r->path.back().attr->array && r->path.back().index >= 0;
}

bool MPlug::isCompound(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r && !r->path.back().attr->children.empty();
}

bool MPlug::isChild(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r && r->path.back().attr->parent != nullptr;
}

bool MPlug::isDynamic(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r && r->path.back().attr->dynamic;
}

bool MPlug::isKeyable(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r && r->node->plugFlag(r->path, NodeImpl::PlugFlag::Keyable);
}

bool MPlug::isChannelBoxFlagSet(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r && r->node->plugFlag(r->path, NodeImpl::PlugFlag::ChannelBox);
}

bool MPlug::isCachingFlagSet(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r && r->path.back().attr->cached;
}

bool MPlug::isLocked(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r && r->node->isPlugLocked(r->path);
}

bool MPlug::isConnected(MStatus* status) const {
    return isSource(status) || isDestination(status);
}

bool MPlug::isSource(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r) return false;
    // The whole path must be equal, so a connection on a child or an element does not make the
    // compound or array above it a source. isDestination() matches the same way.
    for (const Connection& c : r->node->outputs)
        if (c.local == r->path) return true;
    return false;
}

bool MPlug::isDestination(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r) return false;
    for (const Connection& c : r->node->inputs)
        if (c.local == r->path) return true;
    return false;
}

bool MPlug::isDefaultValue(bool forceEval, MStatus* status) const {
    (void)forceEval;
    PlugReading reading = readPlug(*this);
    setStatus(status, reading.status);
    if (!reading.status || !reading.storeAttr) return false;
    // A value held as a data object counts as default when there is no object at all; its contents
    // are not compared.
    if (reading.store() == Store::Data) return !reading.data.value.data;
    const LeafValue& def = reading.storeAttr->defaultValue;
    // A component of 0 or more means the plug reads one part of a larger value, so the loop runs
    // once, on that part. Otherwise the parts from 0 to componentCount() - 1 are compared until
    // one differs.
    const int n = reading.component >= 0 ? 1 : reading.storeAttr->componentCount();
    for (int c = 0; c < n; ++c) {
        const int cc = reading.component >= 0 ? reading.component : c;
        if (readNumber(reading.data.value, reading.store(), cc) !=
            readNumber(def, reading.storeAttr->store(), cc))
            return false;
    }
    return true;
}

bool MPlug::isFromReferencedFile(MStatus* status) const {
    setStatus(status, MStatus::kSuccess);
    return false;
}

bool MPlug::isProcedural(MStatus* status) const {
    setStatus(status, MStatus::kSuccess);
    return false;
}

// Checks the plug itself first, then the steps above it, then what lies below, and the first
// obstacle decides the answer. A locked or fed parent gives kNotFreeToChange, while one below
// gives kChildrenNotFreeToChange. An invalid plug is reported as not free.
MPlug::FreeToChangeState MPlug::isFreeToChange(bool checkParents, bool checkChildren, MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r) return kNotFreeToChange;
    NodeImpl& n = *r->node;
    // A locked node still takes new values on its unlocked attributes (lockNode's reference says so);
    // only plug locks and incoming connections hold a value.
    auto lockedOrFed = [&](const PlugPath& p) {
        // lockedPlugs is keyed by pairs of attribute pointer and index, so the path is rewritten
        // in that form before the lookup.
        if (n.lockedPlugs.count([&] {
                std::vector<std::pair<const Attribute*, int>> key;
                for (const PlugStep& s : p) key.emplace_back(s.attr.get(), s.index);
                return key;
            }()))
            return true;
        for (const Connection& c : n.inputs)
            if (c.local == p) return true;
        return false;
    };
    if (lockedOrFed(r->path)) return kNotFreeToChange;
    // The prefixes stop one short of the full path, which was tested above: for a.b.c these are a
    // and a.b.
    if (checkParents)
        for (size_t k = 1; k < r->path.size(); ++k)
            if (lockedOrFed(PlugPath(r->path.begin(), r->path.begin() + k))) return kNotFreeToChange;
    if (checkChildren) {
        for (const Connection& c : n.inputs)
            if (c.local.size() > r->path.size() && pathWithin(c.local, r->path))
                return kChildrenNotFreeToChange;
        // A longer key lies below this plug when each shared step has the same attribute and a
        // fitting index. A negative index in the plug accepts any element, so a lock on b[3].c is
        // found from the array b.
        for (const auto& key : n.lockedPlugs) {
            if (key.size() <= r->path.size()) continue;
            bool within = true;
            for (size_t k = 0; k < r->path.size() && within; ++k)
                within = key[k].first == r->path[k].attr.get() &&
                         (r->path[k].index < 0 || key[k].second == r->path[k].index);
            if (within) return kChildrenNotFreeToChange;
        }
    }
    return kFreeToChange;
}

MStatus MPlug::setLocked(bool locked) {
    const PlugRef* r = validRef(*this, nullptr);
    if (!r) return MStatus::kInvalidParameter;
    if (r->node->isPlugLocked(r->path) == locked && !locked) return MStatus::kSuccess;
    r->node->setPlugLocked(r->path, locked);
    // The lock is stored before the callbacks run, so a listener that asks the plug sees the new
    // state.
    Callbacks::instance().attributeChanged(
        *r->node,
        (locked ? MNodeMessage::kAttributeLocked : MNodeMessage::kAttributeUnlocked) |
            MNodeMessage::kIncomingDirection,
        *this, MPlug());
    return MStatus::kSuccess;
}

MStatus MPlug::setKeyable(bool keyable) {
    const PlugRef* r = validRef(*this, nullptr);
    if (!r) return MStatus::kInvalidParameter;
    // The plug's own state: the attribute, and so every other node of the type, keeps its own.
    r->node->setPlugFlag(r->path, NodeImpl::PlugFlag::Keyable, keyable);
    Callbacks::instance().attributeChanged(
        *r->node, keyable ? MNodeMessage::kAttributeKeyable : MNodeMessage::kAttributeUnkeyable, *this,
        MPlug());
    return MStatus::kSuccess;
}

MStatus MPlug::setChannelBox(bool channelBox) {
    const PlugRef* r = validRef(*this, nullptr);
    if (!r) return MStatus::kInvalidParameter;
    r->node->setPlugFlag(r->path, NodeImpl::PlugFlag::ChannelBox, channelBox);
    return MStatus::kSuccess;
}

MStatus MPlug::setCaching(bool caching) {
    const PlugRef* r = validRef(*this, nullptr);
    if (!r) return MStatus::kInvalidParameter;
    // This flag sits on the attribute, unlike keyable and channel box, which are set on the node
    // for one path. It therefore shows on every plug that uses this attribute.
    r->path.back().attr->cached = caching;
    return MStatus::kSuccess;
}

unsigned int MPlug::logicalIndex(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r || !(r->path.back().attr->array && r->path.back().index >= 0)) {
        setStatus(status, MStatus::kFailure);
        // The cast makes this the largest unsigned value, which stands for "not an element"; the
        // status is kFailure alongside it.
        return static_cast<unsigned int>(-1);
    }
    return static_cast<unsigned int>(r->path.back().index);
}

unsigned int MPlug::numElements(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r || !r->isArray()) {
        setStatus(status, MStatus::kFailure);
        return 0;
    }
    // Passing false looks without creating, so an array with no stored data counts 0. What is
    // counted is stored elements, not the highest index plus one: elements 0 and 5 alone give 2.
    const PlugData* d = r->node->locate(r->path, false);
    return d ? static_cast<unsigned int>(d->elements.size()) : 0;
}

unsigned int MPlug::evaluateNumElements(MStatus* status) {
    const PlugRef* r = validRef(*this, status);
    if (!r || !r->isArray()) {
        setStatus(status, MStatus::kFailure);
        return 0;
    }
    // Evaluation comes first because it may change which elements are stored, and numElements()
    // reports only what is stored.
    Graph::instance().evaluate(*r->node, r->path);
    return numElements(status);
}

unsigned int MPlug::numChildren(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    return r ? static_cast<unsigned int>(r->path.back().attr->children.size()) : 0;
}

unsigned int MPlug::numConnectedElements(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r || !r->isArray()) return 0;
    // The set counts an element once however many connections reach it: inputs on b[3].x and
    // b[3].y and an output on b[7] give 2. Connections to the array as a whole have a negative
    // index at this step and are left out.
    std::set<int> indices;
    for (const auto* list : {&r->node->inputs, &r->node->outputs})
        for (const Connection& c : *list)
            if (c.local.size() > r->path.size() - 1 && pathWithin(c.local, r->path) &&
                c.local[r->path.size() - 1].index >= 0)
                indices.insert(c.local[r->path.size() - 1].index);
    return static_cast<unsigned int>(indices.size());
}

unsigned int MPlug::numConnectedChildren(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r) return 0;
    unsigned int n = 0;
    for (const AttrPtr& child : r->path.back().attr->children) {
        // Each child gets its own path to test against, and a connection below the child counts
        // too. The flag makes several connections on one child add 1 in total.
        PlugPath p = r->path;
        p.push_back(PlugStep{child, -1});
        bool connected = false;
        for (const auto* list : {&r->node->inputs, &r->node->outputs})
            for (const Connection& c : *list) connected = connected || pathWithin(c.local, p);
        n += connected ? 1 : 0;
    }
    return n;
}

unsigned int MPlug::getExistingArrayAttributeIndices(MIntArray& indices, MStatus* status) {
    indices.clear();
    const PlugRef* r = validRef(*this, status);
    if (!r || !r->isArray()) {
        setStatus(status, MStatus::kFailure);
        return 0;
    }
    // Walks the stored elements from the start, the same order elementByPhysicalIndex() uses, so
    // entry n here is the logical index of physical element n.
    if (const PlugData* d = r->node->locate(r->path, false))
        for (const auto& e : d->elements) indices.append(static_cast<int>(e.first));
    return static_cast<int>(indices.length());
}

MPlug MPlug::elementByLogicalIndex(unsigned int logicalIndex, MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    // The step keeps its index as an int in which negatives mean no element. Without this limit
    // 4294967295 would turn into -1 and name the whole array instead of an element.
    if (!r || !r->isArray() || logicalIndex > static_cast<unsigned int>(INT32_MAX)) {
        setStatus(status, MStatus::kFailure);
        return MPlug();
    }
    PlugPath p = r->path;
    p.back().index = static_cast<int>(logicalIndex);
    // The element is created when missing.
    r->node->locate(p, true);
    return withPath(*r, p);
}

// Takes a position among the stored elements, not an index, and creates nothing: a position past
// the end fails, where elementByLogicalIndex() would add the element.
MPlug MPlug::elementByPhysicalIndex(unsigned int physicalIndex, MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    const PlugData* d = r && r->isArray() ? r->node->locate(r->path, false) : nullptr;
    if (!d || physicalIndex >= d->elements.size()) {
        setStatus(status, MStatus::kFailure);
        return MPlug();
    }
    auto it = d->elements.begin();
    std::advance(it, physicalIndex);
    PlugPath p = r->path;
    p.back().index = static_cast<int>(it->first);
    return withPath(*r, p);
}

MPlug MPlug::connectionByPhysicalIndex(unsigned int physicalIndex, MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r || !r->isArray()) {
        setStatus(status, MStatus::kFailure);
        return MPlug();
    }
    // The set both removes duplicates and sorts, so the physical index counts connected elements
    // by rising logical index. With connections on elements 7 and 2, physical index 1 gives
    // element 7.
    std::set<int> indices;
    for (const auto* list : {&r->node->inputs, &r->node->outputs})
        for (const Connection& c : *list)
            if (pathWithin(c.local, r->path) && c.local.size() >= r->path.size() &&
                c.local[r->path.size() - 1].index >= 0)
                indices.insert(c.local[r->path.size() - 1].index);
    if (physicalIndex >= indices.size()) {
        setStatus(status, MStatus::kFailure);
        return MPlug();
    }
    auto it = indices.begin();
    std::advance(it, physicalIndex);
    PlugPath p = r->path;
    p.back().index = *it;
    return withPath(*r, p);
}

MPlug MPlug::child(MObject& attribute, MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    auto a = attributeOf(attribute);
    // The parent pointer must be this plug's own attribute, so a grandchild is refused and has to
    // be reached one level at a time.
    if (!r || !a || a->parent != r->path.back().attr.get()) {
        setStatus(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    PlugPath p = r->path;
    p.push_back(PlugStep{a, -1});
    return withPath(*r, p);
}

MPlug MPlug::child(unsigned int index, MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r || index >= r->path.back().attr->children.size()) {
        setStatus(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    PlugPath p = r->path;
    // The new step starts with no element chosen, so a child that is an array comes back as the
    // whole array.
    p.push_back(PlugStep{r->path.back().attr->children[index], -1});
    return withPath(*r, p);
}

MPlug MPlug::parent(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r || r->path.size() < 2) {
        setStatus(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    // Dropping the last step takes its element index along with it, so the parent of a.b[2] is a.
    // Use array() to get from b[2] to b. A plug with a single step has no parent and fails above.
    return withPath(*r, PlugPath(r->path.begin(), r->path.end() - 1));
}

MPlug MPlug::array(MStatus* status) const {
    const PlugRef* r = validRef(*this, status);
    if (!r || !(r->path.back().attr->array && r->path.back().index >= 0)) {
        setStatus(status, MStatus::kInvalidParameter);
        return MPlug();
    }
    PlugPath p = r->path;
    p.back().index = -1;
    return withPath(*r, p);
}

MStatus MPlug::selectAncestorLogicalIndex(unsigned int index, const MObject& attribute) {
    const PlugRef* r = validRef(*this, nullptr);
    if (!r) return MStatus::kInvalidParameter;
    auto a = attributeOf(attribute);
    PlugPath p = r->path;
    // Searches from the leaf upward; testing k before it is decremented visits the last step down
    // to step 0 without the unsigned counter wrapping.
    for (size_t k = p.size(); k-- > 0;) {
        // With an attribute given, its step is the one changed, and it must be an array. Without
        // one, the nearest array above the leaf is taken, the leaf itself being excluded:
        // a[0].b[1].c with index 4 becomes a[0].b[4].c.
        const bool match = a ? p[k].attr == a : (p[k].attr->array && k + 1 < p.size());
        if (match) {
            if (!p[k].attr->array) return MStatus::kInvalidParameter;
            p[k].index = static_cast<int>(index);
            *this = withPath(*r, p);
            return MStatus::kSuccess;
        }
    }
    return MStatus::kInvalidParameter;
}

bool MPlug::connectedTo(MPlugArray& array, bool asDst, bool asSrc, MStatus* status) const {
    array.clear();
    const PlugRef* r = validRef(*this, status);
    if (!r) return false;
    // In the node's inputs this plug is the destination, so the remote end is its source; in the
    // outputs it is the reverse. With both asked for, sources come first in the array.
    if (asDst)
        for (const Connection& c : r->node->inputs)
            if (c.local == r->path) array.append(makePlug(c.other->shared_from_this(), c.remote));
    if (asSrc)
        for (const Connection& c : r->node->outputs)
            if (c.local == r->path) array.append(makePlug(c.other->shared_from_this(), c.remote));
    return array.length() > 0;
}

MPlug MPlug::source(MStatus* status) const {
    MPlugArray sources;
    connectedTo(sources, true, false, status);
    // connectedTo() clears the array before it checks the plug, so an invalid or unconnected plug
    // gives a null plug here.
    return sources.length() ? sources[0] : MPlug();
}

bool MPlug::destinations(MPlugArray& array, MStatus* status) const {
    return connectedTo(array, false, true, status);
}

bool MPlug::operator==(const MPlug& other) const {
    const PlugRef* a = fRef.get();
    const PlugRef* b = other.fRef.get();
    // Two plugs without a reference are equal, and one with a reference never equals one without.
    // Otherwise node and path decide, so plugs built separately for the same element match.
    if (!a || !b) return a == b;
    return a->node == b->node && a->path == b->path;
}

bool MPlug::operator==(const MObject& attribute) const {
    const PlugRef* r = fRef.get();
    return r && !r->path.empty() && MayaInternal::ApiAccess::object(r->path.back().attr) == attribute;
}

MDataHandle MPlug::asMDataHandle(MStatus* status) const {
    PlugReading reading = readPlug(*this);
    setStatus(status, reading.status);
    if (!reading.attr) return MDataHandle();
    // The reading is a local, so its data is moved to the heap to outlive this call. The handle
    // does not come with an owner that frees it: the caller must hand it to destructHandle().
    auto* owned = new PlugData(std::move(reading.data));
    return DataAccess::handle(plugRef(*this)->node.get(), owned, reading.attr, reading.component);
}

// Meant for handles from asMDataHandle(), whose data was allocated with new; a handle on data
// owned elsewhere must not be passed. Resetting the handle keeps the caller from reaching the
// deleted data through it.
void MPlug::destructHandle(MDataHandle& handle) const {
    delete DataAccess::data(handle);
    handle = MDataHandle();
}

MStatus MPlug::setValue(const MDataHandle& handle) {
    const PlugRef* r = validRef(*this, nullptr);
    PlugData* d = DataAccess::data(handle);
    if (!r || !d) return MStatus::kInvalidParameter;
    // The write goes through the graph and not straight into the node's stored data, and the
    // graph's status is what the caller gets.
    return Graph::instance().setData(*r, *d);
}
