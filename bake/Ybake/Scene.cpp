/*
 * Implements the scene of a bake: nodes, their attributes, the takes and the frames of attribute
 * data. Attributes register themselves with their node and the Scene as they are constructed, and
 * the Scene deletes them in clear(). endDataDescription() must follow the last attribute: it
 * assigns the offsets of fixed-size data, finalises the nodes and fills the path lookup. A Frame
 * then takes its size from the scene, has variable-size attributes appended one by one, and is
 * read and written through the attributes, which turn offset, count and stride into an address.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <cstring>
#include <fnmatch.h>
#include <iostream>

#include "ItNode.h"
#include "YbakeDiag.h"

namespace Ybake {

const std::string UserTags::EmptyValue;

// The result is a reference, so a missing tag needs the static EmptyValue. A tag set to the empty
// string looks the same to the caller.
const std::string& UserTags::getTag(const std::string& name) const {
    const auto it = m_tags.find(name);
    return it == m_tags.end() ? EmptyValue : it->second;
}

bool UserTags::getTagValue(const const_iterator& it, std::string& name, std::string& value) const {
    if (it == m_tags.end()) {
        name = value = EmptyValue;
        return false;
    }
    name = it->first;
    value = it->second;
    return true;
}

// ---- Attr ----

namespace {
bool hasPattern(const std::string& s) { return s.find_first_of("*?[]") != std::string::npos; }
// Case is ignored. Without FNM_PATHNAME a star crosses any character, so "*shape" also matches the
// path "|body|shape".
bool globMatch(const std::string& pattern, const std::string& s) {
    return fnmatch(pattern.c_str(), s.c_str(), FNM_CASEFOLD) == 0;
}
}  // namespace

// The parent must not be null, as the first initialisers read it; the create() functions check
// that. The three flags that tell an attribute's place are stripped from the argument and set
// again from the actual parent, because duplicate() passes on the flags of an attribute that may
// sit elsewhere.
Attr::Attr(AttrParent* parent, const std::string& longName, const std::string& shortName, std::uint32_t flags,
           UserData* userData, AttrType type)
    : m_node(parent->getNode()),
      m_parentAttr(parent->getAttr()),
      m_id(m_node->getScene().p_nextAttrID()),
      m_longName(longName),
      m_shortName(shortName),
      m_flags(flags & ~(AttrFlags::ArrayElement | AttrFlags::CompoundChild | AttrFlags::PackedChild)),
      m_userData(userData) {
    if (m_parentAttr && m_parentAttr->isArray()) {
        // The slot is claimed before the names, which carry it.
        auto* array = static_cast<ArrayAttr*>(m_parentAttr);
        m_elementIndex = array->claimSlot(this);
        m_longName = array->p_getLongElementName(m_elementIndex);
        m_shortName = array->p_getShortElementName(m_elementIndex);
        m_flags |= AttrFlags::ArrayElement;
    }
    if (m_parentAttr && m_parentAttr->isCompound()) {
        m_flags |= AttrFlags::CompoundChild;
        if (m_parentAttr->getType() == PackedCompound) m_flags |= AttrFlags::PackedChild;
    }
    // Only the direct parent is compared. When it has the same pointer, deleting is left to the
    // parent.
    m_sharedUserData = userData && m_parentAttr && m_parentAttr->getUserData() == userData;
    // Data attributes are left to the DataAttr constructor, which registers them through
    // p_addNextDataAttr(). Adding them here too would list them twice and have them deleted twice.
    if (type != Data) m_node->p_addAttr(this);
    if (m_parentAttr && m_parentAttr->isCompound()) m_parentAttr->p_addAttr(this);
}

Attr::~Attr() {
    if (!m_sharedUserData) delete m_userData;
}

int Attr::p_addAttr(Attr*) {
    YBAKE_DEBUG_IN("bake/Ybake/Attr", "p_addAttr", "WUZZA?!?!?");
    return 0;
}

void Attr::setUserData(UserData* d) {
    // Setting the same pointer again must stop here, or the next line could delete the object
    // about to be stored.
    if (d == m_userData) return;
    if (!m_sharedUserData) delete m_userData;
    m_userData = d;
    m_sharedUserData = d && m_parentAttr && m_parentAttr->getUserData() == d;
}

Scene& Attr::getScene() const { return m_node->getScene(); }

const char* Attr::getTypeName(AttrType t) {
    static const char* const names[] = {"Data",         "Array",        "Compound",     "String",
                                        "Mesh",         "NurbsCurve",   "NurbsSurface", "EdgeCrease",
                                        "VertexCrease", "PackedCompound", "BasisCurves"};
    return t <= BasisCurves ? names[t] : "Unknown";
}

std::string Attr::getPathName(bool useShortName) const {
    return m_node->getFullPath() + "." + (useShortName ? m_shortName : m_longName);
}

bool Attr::arrayIsFull(AttrParent* parent) {
    // A null parent or one that is not an array counts as not full; create() deals with null
    // itself.
    const Attr* a = parent ? parent->getAttr() : nullptr;
    return a && a->isArray() && !static_cast<const ArrayAttr*>(a)->hasNullElements();
}

// The nullptr_t result lets a create() function of whatever attribute class return this call
// directly.
std::nullptr_t Attr::cantCreate(AttrType t, const std::string& name) {
    // A plain line, not a coloured diagnostic: readers print one per attribute of a dropped subtree.
    yberr << "Can't Create " << getTypeName(t) << " Attribute " << name << ", Parent Attr Is Null" << std::endl;
    return nullptr;
}

CompoundAttr::CompoundAttr(AttrParent* parent, const std::string& longName, const std::string& shortName,
                           std::uint32_t flags, UserData* userData, AttrType type)
    : Attr(parent, longName, shortName, flags, userData, type), m_type(type) {}

CompoundAttr* CompoundAttr::create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                                   std::uint32_t flags, UserData* userData) {
    if (!parent) return cantCreate(Compound, longName);
    if (arrayIsFull(parent)) return nullptr;
    return new CompoundAttr(parent, longName, shortName, flags, userData);
}

int CompoundAttr::p_addAttr(Attr* attr) {
    m_children.push_back(attr);
    return 0;
}

Attr* CompoundAttr::duplicate(AttrParent* newParent) const {
    CompoundAttr* c = create(newParent, getLongName(), getShortName(), getFlags(), getUserData());
    if (c) duplicateChildren(c);
    return c;
}

void CompoundAttr::duplicateChildren(AttrParent* newParent) const {
    // duplicate() attaches the copy to newParent in the Attr constructor, so its result can be
    // dropped. A compound child copies its own children the same way.
    for (Attr* child : m_children) child->duplicate(newParent);
}

// Long and short names count alike, and the earliest child wins when two match.
Attr* CompoundAttr::findAttributeByName(const std::string& name) const {
    for (Attr* c : m_children)
        if (c->getLongName() == name || c->getShortName() == name) return c;
    return nullptr;
}

StringAttr::StringAttr(AttrParent* parent, const std::string& longName, const std::string& shortName,
                       const std::string& value, std::uint32_t flags, UserData* userData)
    : Attr(parent, longName, shortName, flags, userData, String), m_values{value} {}

StringAttr* StringAttr::create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                               const std::string& value, std::uint32_t flags, UserData* userData) {
    if (!parent) return cantCreate(String, longName);
    if (arrayIsFull(parent)) return nullptr;
    return new StringAttr(parent, longName, shortName, value, flags, userData);
}

Attr* StringAttr::duplicate(AttrParent* newParent) const {
    StringAttr* s = create(newParent, getLongName(), getShortName(), m_values.empty() ? std::string() : m_values[0],
                           getFlags(), getUserData());
    // create() takes one string, so the others are copied afterwards, and only under the
    // MultiString flag: of three strings, an attribute without it passes on just the first.
    if (s && (getFlags() & AttrFlags::MultiString) && m_values.size() > 1)
        s->m_values.assign(m_values.begin(), m_values.end());
    return s;
}

// ---- DataAttr ----

DataAttr::DataAttr(AttrParent* parent, const std::string& longName, const std::string& shortName,
                   std::uint32_t count, std::uint32_t flags, UserData* userData)
    : Attr(parent, longName, shortName, flags, userData, Data), m_count(count) {
    // The scene wraps this pointer in a shared_ptr, so a DataAttr must come from new and must not
    // be deleted by its creator.
    getNode()->p_addNextDataAttr(this);
}

const char* DataAttr::dataTypeName(DataType t) {
    static const char* const names[] = {"Int",          "Float",       "Double",       "IntVecTwo",   "VecTwo",
                                        "DoubleVecTwo", "IntVector",   "Vector",       "DoubleVector", "Point",
                                        "DoublePoint",  "Matrix",      "DoubleMatrix", "Quaternion",
                                        "DoubleQuaternion", "Unknown"};
    return t <= Unknown ? names[t] : "Unknown";
}

std::uint32_t DataAttr::bytesPerElement(DataType t) {
    // In the order of the names above: Vector is three 4-byte floats, 12 bytes, and Matrix
    // sixteen, 64. Unknown and values past it have size 0.
    static const std::uint32_t sizes[] = {4, 4, 8, 8, 8, 16, 12, 12, 24, 16, 32, 64, 128, 16, 32, 0};
    return t <= Unknown ? sizes[t] : 0;
}

std::uint32_t DataAttr::getSize(const Frame& frame) const {
    return isVariable() ? frame.getVariableAttrSize(this) : m_count;
}

std::uint32_t DataAttr::getOffset(const Frame& frame) const {
    return isVariable() ? frame.getVariableAttrOffset(this) : m_offset;
}

// Members of a packed record lie a whole record apart: a 12-byte Vector in a 20-byte record has
// elements at 0, 20 and 40 from its start. A record stride of 0 falls back to the element size.
std::uint32_t DataAttr::getStride() const {
    if (getFlags() & AttrFlags::PackedChild)
        if (auto* p = dynamic_cast<const PackedAttr*>(getParentAttr()))
            if (p->getStride()) return p->getStride();
    return getBytesPerElement();
}

const unsigned char* DataAttr::address(const Frame& frame) const {
    // Sums are made in 64 bits, so a large count cannot wrap below the buffer size. With offset 8,
    // 3 elements of 12 bytes and stride 20, the data end at 8 + 40 + 12 = 60, and a buffer of 60
    // bytes is enough.
    const std::uint64_t off = getOffset(frame);
    const std::uint64_t n = getSize(frame);
    // No elements in this frame: no address, whatever offset the frame recorded.
    if (n == 0 || off == NoOffset || !frame.getData()) return nullptr;
    // The last element ends one element (not one record) after its start.
    if (off + (n - 1) * getStride() + getBytesPerElement() > frame.getBufferSize()) return nullptr;
    return frame.getData() + off;
}

unsigned char* DataAttr::address(Frame& frame) const {
    return const_cast<unsigned char*>(address(static_cast<const Frame&>(frame)));
}

template <typename T>
TypedDataAttr<T>* TypedDataAttr<T>::create(AttrParent* parent, const std::string& longName,
                                           const std::string& shortName, std::uint32_t count, std::uint32_t flags,
                                           UserData* userData) {
    if (!parent) return cantCreate(Data, longName);
    if (arrayIsFull(parent)) return nullptr;
    return new TypedDataAttr<T>(parent, longName, shortName, count, flags, userData);
}

template <typename T>
T TypedDataAttr<T>::get(const Frame& frame, std::uint32_t i) const {
    T v{};
    const unsigned char* a = address(frame);
    if (!a || i >= getSize(frame))
        throw InternalException("element %u of '%s' lies outside the frame", i, getPathName(false).c_str());
    // Copying bytes avoids reading a T in place, as offsets are packed without padding and may not
    // suit its alignment.
    std::memcpy(static_cast<void*>(&v), a + static_cast<std::size_t>(i) * getStride(), sizeof(T));
    return v;
}

template <typename T>
void TypedDataAttr<T>::set(Frame& frame, std::uint32_t i, const T& v) const {
    unsigned char* a = address(frame);
    if (!a || i >= getSize(frame))
        throw InternalException("element %u of '%s' lies outside the frame", i, getPathName(false).c_str());
    std::memcpy(a + static_cast<std::size_t>(i) * getStride(), static_cast<const void*>(&v), sizeof(T));
}

#define YBAKE_INSTANTIATE(T, code) \
    template class TypedDataAttr<T>;   \
    static_assert(std::is_trivially_copyable<T>::value, "frame data are copied byte for byte");
// The template bodies live in this file, so a data type must be in this list to be usable
// elsewhere. The same list makes the cases in createOfType().
YBAKE_DATA_TYPES(YBAKE_INSTANTIATE)
#undef YBAKE_INSTANTIATE

DataAttr* DataAttr::createOfType(DataType t, AttrParent* parent, const std::string& longName,
                                 const std::string& shortName, std::uint32_t count, std::uint32_t flags,
                                 UserData* userData) {
    switch (t) {
#define YBAKE_CASE(T, code) \
    case code: return TypedDataAttr<T>::create(parent, longName, shortName, count, flags, userData);
        YBAKE_DATA_TYPES(YBAKE_CASE)
#undef YBAKE_CASE
    default: return nullptr;
    }
}

// ---- Node ----

Node::Node(Scene& scene, Node* parent, const std::string& type, const std::string& name, std::uint32_t flags,
           UserData* userData)
    : m_scene(&scene), m_parent(parent), m_id(scene.p_nextNodeID()), m_type(type), m_name(name), m_flags(flags),
      m_userData(userData) {
    // From here on the parent's child list, or the scene's root list, holds the node and deletes
    // it.
    scene.p_addNode(this, parent);
}

// A node made this way takes an ID but is not entered in a child or root list, so Scene::clear()
// does not delete it.
Node::Node(Scene& scene, const std::string& type, const std::string& name)
    : m_scene(&scene), m_parent(nullptr), m_id(scene.p_nextNodeID()), m_type(type), m_name(name), m_flags(0),
      m_userData(nullptr) {}

Node::~Node() {
    // Children go first, because their destructors read this node's m_userData to see whether they
    // share it. A shared object is deleted once, by the topmost of the nodes that share it.
    for (Node* c : m_children) delete c;
    if (!(m_parent && m_parent->m_userData == m_userData)) delete m_userData;
}

int Node::p_addAttr(Attr* attr) {
    m_attrs.push_back(attr);
    m_scene->p_addAttr(attr);
    return 0;
}

void Node::p_addNextDataAttr(DataAttr* attr) {
    m_attrs.push_back(attr);
    m_scene->p_addNextDataAttr(attr);
}

void Node::p_finalize() {
    for (Attr* a : m_attrs) a->p_finalize(*m_scene);
    // The parent's path must be ready by now. Under a root "body" a node "shape" gets
    // "|body|shape".
    m_fullPath = (m_parent ? m_parent->m_fullPath : std::string()) + "|" + m_name;
    m_attrsByName.clear();
    for (Attr* a : m_attrs) {
        // Both names lead to the attribute. If two attributes claim a name, the later one replaces
        // the earlier.
        m_attrsByName[a->getLongName()] = a;
        if (a->getShortName() != a->getLongName()) m_attrsByName[a->getShortName()] = a;
    }
}

Node* Node::findChildByName(const std::string& name) const {
    for (Node* c : m_children)
        if (c->m_name == name) return c;
    return nullptr;
}

// The map is filled by p_finalize(), so nothing is found before that, and short names are found as
// well.
Attr* Node::findAttributeByLongName(const std::string& name) const {
    const auto it = m_attrsByName.find(name);
    return it == m_attrsByName.end() ? nullptr : it->second;
}

Attr* Node::findAttributeByName(const std::string& pattern, bool) const {
    // An exact name missing from the map falls through to the scan, which ignores case: "p" can
    // still find "P".
    if (!hasPattern(pattern))
        if (Attr* a = findAttributeByLongName(pattern)) return a;
    for (Attr* a : m_attrs)
        if (globMatch(pattern, a->getLongName()) || globMatch(pattern, a->getShortName())) return a;
    return nullptr;
}

// ---- Takes ----

double Take::frameCountFor(const MayaTime& start, const MayaTime& end, const MayaTime& step) {
    // Both ends count: frames 1 to 10 with step 1 give 1 + 9 / 1 = 10. A step of zero gives
    // infinity or NaN, which the callers' range tests turn away.
    return std::round(1.0 + (end.as(step.unit()) - start.as(step.unit())) / step.value());
}

void Take::resizeFrames(std::uint32_t n) {
    frameCount = n;
    Ybbox3<float> empty;
    empty.setempty();
    frameBoxes.assign(n, empty);
    frameOffsets.assign(n, 0);
}

Take* Take::createStaticTake(Scene& scene) {
    if (scene.m_staticTake)
        throw InternalException("can't create static take - already exists in scene %s", scene.getName().c_str());
    auto t = std::make_unique<Take>();
    t->id = 0;
    t->type = Static;
    // The static take is one frame at time zero, kept apart from the numbered takes, so its ID 0
    // does not clash with theirs.
    t->start = t->end = t->step = MayaTime(0, MayaTime::FPS24);
    t->resizeFrames(1);
    scene.m_staticTake = std::move(t);
    return scene.m_staticTake.get();
}

Take* Take::createAnimTake(Scene& scene, unsigned int id, const MayaTime& start, const MayaTime& end,
                           const MayaTime& step) {
    // IDs are stored in 8 bits, so the test uses the low byte too: 257 would be stored as 1 and
    // clashes with take 1.
    if (scene.m_takes.has(id & 0xFFu))
        throw InternalException("can't create anim take %ud - already exists in scene %s", id,
                                scene.getName().c_str());
    const double n = frameCountFor(start, end, step);
    // Written as a negated range so that NaN, for which both comparisons are false, is rejected
    // too.
    if (!(n >= 0.0 && n <= 4294967295.0))
        throw InternalException("can't create anim take %ud - frame count out of range", id);
    auto t = std::make_shared<Take>();
    t->id = static_cast<std::uint8_t>(id);
    t->type = Absolute;
    t->start = start;
    t->end = end;
    t->step = step;
    t->resizeFrames(static_cast<std::uint32_t>(n));
    scene.m_takes.push_back(t);
    return t.get();
}

void Take::extendTimeEnd(const MayaTime& newEnd) {
    end = newEnd;
    const double n = frameCountFor(start, end, step);
    if (!(n >= 0.0 && n <= 4294967295.0))
        throw InternalException("can't extend take %u - frame count out of range", static_cast<unsigned>(id));
    frameCount = static_cast<std::uint32_t>(n);
    Ybbox3<float> empty;
    empty.setempty();
    // Unlike resizeFrames(), this keeps the boxes of the frames that remain; added frames start
    // with an empty box and offset 0.
    frameBoxes.resize(frameCount, empty);
    frameOffsets.resize(frameCount, 0);
}

Ybbox3<float> Take::boxAt(const std::vector<Ybbox3<float>>& boxes, const MayaTime& start, const MayaTime& step,
                          const MayaTime& t) {
    Ybbox3<float> out;
    out.setempty();
    if (boxes.empty()) return out;
    // p is a fractional frame index. With start 1 and step 1, time 3.5 gives 2.5, and boxes 2 and
    // 3 are merged so that the result covers both neighbours.
    const double p = (t.as(step.unit()) - start.as(step.unit())) / step.value();
    const double last = static_cast<double>(boxes.size() - 1);
    // A zero step or an unknown time lands on the first box.
    const auto clampIndex = [last](double x) {
        return static_cast<std::size_t>(x >= 0.0 ? std::min(x, last) : 0.0);
    };
    const std::size_t lo = clampIndex(std::trunc(p)), hi = clampIndex(std::ceil(p));
    out = boxes[lo];
    if (hi != lo) out.add(boxes[hi]);
    return out;
}

Ybbox3<float> Take::getTimeBBox(const MayaTime& t) const { return boxAt(frameBoxes, start, step, t); }

const Take* Takes::find(std::uint32_t id) const {
    const auto it = m_takes.find(id);
    return it == m_takes.end() ? nullptr : it->second.get();
}

void Takes::push_back(const std::shared_ptr<Take>& t) {
    if (m_takes.count(t->id))
        throw InternalException("Cannot insert take with ID %d - already exists", static_cast<int>(t->id));
    m_takes[t->id] = t;
    // erase() leaves the time range behind, so a take added again under an old ID widens that
    // range rather than starting a new one.
    const auto r = m_ranges.find(t->id);
    if (r != m_ranges.end()) {
        if (t->start < r->second.start) r->second.start = t->start;
        if (t->end > r->second.end) r->second.end = t->end;
    } else {
        // The first range sets the overall bounds outright; comparing with their earlier values
        // could keep a start or end that belongs to no take.
        if (m_ranges.empty()) {
            startTime = t->start;
            endTime = t->end;
        }
        m_ranges[t->id] = TimeRange{t->start, t->end};
    }
    updateTimeBounds(*t);
}

void Takes::updateTimeBounds(const Take& t) {
    if (t.start < startTime) startTime = t.start;
    if (t.end > endTime) endTime = t.end;
}

std::size_t Takes::erase(std::uint32_t id) { return m_takes.erase(id); }

Takes::Map::const_iterator Takes::erase(Map::const_iterator it) { return m_takes.erase(it); }

const Takes::TimeRange* Takes::getTimeRange(std::uint32_t id) const {
    const auto it = m_ranges.find(id);
    return it == m_ranges.end() ? nullptr : &it->second;
}

void Takes::clear() {
    m_takes.clear();
    // Emptying the ranges also makes the next push_back() set startTime and endTime afresh.
    m_ranges.clear();
    // The boxes describe the takes just dropped: a scene cleared for reuse must not report them.
    box.setempty();
    frameBoxes.clear();
}

Ybbox3<float> Takes::getTimeBBox(const MayaTime& t) const {
    Ybbox3<float> out;
    out.setempty();
    if (frameBoxes.empty() || m_takes.empty()) return out;
    // startTime and the first take's step must be the ones buildBBox() sampled with, or the index
    // would point at another time.
    return Take::boxAt(frameBoxes, startTime, m_takes.begin()->second->step, t);
}

std::uint32_t Takes::getBBoxFrameCount() const {
    if (m_takes.empty()) return 0;
    const MayaTime& step = m_takes.begin()->second->step;
    if (step.totalTicks() == 0.0) return 1;
    // Rounds up so that the last sample reaches the end: a span of 2.5 steps gives ceil(3.5) = 4
    // samples, at 0, 1, 2 and 3 steps.
    const double n = std::ceil(1.0 + (endTime.totalTicks() - startTime.totalTicks()) / step.totalTicks());
    return n > 0.0 && n < 4294967295.0 ? static_cast<std::uint32_t>(n) : 0;
}

void Takes::buildBBox(const Ybbox3<float>& base) {
    const std::uint32_t n = getBBoxFrameCount();
    frameBoxes.assign(n, base);
    box.setempty();
    if (m_takes.empty()) return;
    const MayaTime step = m_takes.begin()->second->step;
    for (std::uint32_t i = 0; i < n; ++i) {
        // The time is computed from i rather than summed up step by step, so rounding does not
        // build up.
        const MayaTime t = startTime + step * static_cast<double>(i);
        for (const auto& kv : m_takes) frameBoxes[i].add(kv.second->getTimeBBox(t));
        box.add(frameBoxes[i]);
    }
}

// ---- Scene ----

Scene::Scene(const std::string& name) {
    m_takes.box.setempty();
    setName(name);
}

Scene::~Scene() { clear(); }

void Scene::clear() {
    m_userTags.clear();
    toolVersion = getDefaultToolVersion();
    formatVersion = getDefaultFormatVersion();
    subFrameStart = 0.0;
    subFrameEnd = 0.5;
    subFrameCount = 2;
    // Replacing the blocks drops the shared pointers that own the data attributes. The lists
    // cleared next hold plain pointers to attributes and must not outlive them.
    m_variable = DataAttrBlock();
    m_animated = DataAttrBlock();
    m_static = DataAttrBlock();
    m_variablePacked.clear();
    m_variableByID.clear();
    m_variablePackedByID.clear();
    // Deletes the attributes that are not data, packed compounds included. Data attributes are not
    // in this list.
    for (Attr* a : m_attributes) delete a;
    m_attributes.clear();
    for (Node* n : m_rootNodes) delete n;
    m_rootNodes.clear();
    m_staticTake.reset();
    m_takes.clear();
    m_nodeCount = 0;
    m_attrCount = 0;
    m_coordSysNodes.clear();
    m_nodesByPath.clear();
    m_userData.reset();
    assignOffsets = true;
}

void Scene::p_addNode(Node* node, Node* parent) {
    (parent ? parent->m_children : m_rootNodes).push_back(node);
    if (node->getType() == "ymsCoordSys") m_coordSysNodes.push_back(node);
}

void Scene::p_addAttr(Attr* attr) {
    if (attr) m_attributes.push_back(attr);
}

void Scene::p_addNextDataAttr(DataAttr* attr) {
    if (!attr) return;
    std::shared_ptr<DataAttr> owned(attr);
    // VariableSize is tested first, so an attribute that is also Animated goes to the variable
    // block, which gets no fixed offsets.
    if (attr->getFlags() & AttrFlags::VariableSize) {
        m_variable.attrs.push_back(owned);
        m_variableByID[attr->getID()] = attr;
    } else if (attr->getFlags() & AttrFlags::Animated) {
        m_animated.attrs.push_back(owned);
    } else {
        m_static.attrs.push_back(owned);
    }
}

std::uint32_t Scene::p_addNextPackedData(PackedAttr* packed, std::uint32_t byteSize) {
    if (!packed) return 0;
    // Records of a variable-size packed attribute are placed per frame.
    if (packed->getFlags() & AttrFlags::VariableSize) {
        m_variablePacked.push_back(packed);
        m_variablePackedByID[packed->getID()] = packed;
        return 0;
    }
    DataAttrBlock& block = (packed->getFlags() & AttrFlags::Animated) ? m_animated : m_static;
    // The record starts where the block ended: with a total of 100, 32 bytes are placed at 100 and
    // the total becomes 132.
    const std::uint32_t at = block.total;
    if (static_cast<std::uint64_t>(at) + byteSize > 0xFFFFFFFFull)
        throw StreamFileDataException(__FILE__, __LINE__, "Frame data of '%s' exceed 4 GiB",
                                      packed->getPathName(false).c_str());
    block.total += byteSize;
    return at;
}

void Scene::DataAttrBlock::finalize(bool assign) {
    std::uint64_t sum = 0;
    for (const auto& a : attrs) {
        // Members of a record take no room of their own; the record's bytes are added by
        // p_addNextPackedData().
        if (a->getFlags() & AttrFlags::PackedChild) continue;
        // Data are laid end to end without padding: 36 bytes and then 8 give offsets 0 and 36 and
        // a total of 44. With assign false the existing offsets stay, yet the total is still
        // summed.
        if (assign) a->setFrameOffset(static_cast<std::uint32_t>(sum));
        sum += static_cast<std::uint64_t>(a->getCount()) * a->getBytesPerElement();
        // Totals are 32-bit in files and frames: a description that overflows them cannot be laid out.
        if (sum > 0xFFFFFFFFull)
            throw StreamFileDataException(__FILE__, __LINE__, "Frame data of '%s' exceed 4 GiB",
                                          a->getPathName(false).c_str());
    }
    total = static_cast<std::uint32_t>(sum);
}

std::vector<Node*> Scene::allNodes() const {
    std::vector<Node*> out;
    for (ItNode it(*this, ItNode::kDepthFirst); !it.isDone(); it.next()) out.push_back(it.node());
    return out;
}

void Scene::endDataDescription() {
    m_nodesByPath.clear();
    // finalize() overwrites the block totals, so room that p_addNextPackedData() adds has to come
    // afterwards or it would be lost.
    m_static.finalize(assignOffsets);
    m_animated.finalize(assignOffsets);
    // A node builds its path on its parent's, so parents have to come before their children in
    // this walk.
    for (Node* n : allNodes()) {
        n->p_finalize();
        m_nodesByPath[n->getFullPath()] = n;
    }
}

// An ID given up in resetAttrID() stays in the map with a null pointer, so it is answered like an
// unknown one.
DataAttr* Scene::getVariableAttrByID(std::uint32_t id) const {
    const auto it = m_variableByID.find(id);
    return it == m_variableByID.end() ? nullptr : it->second;
}

PackedAttr* Scene::getVariablePackedAttrByID(std::uint32_t id) const {
    const auto it = m_variablePackedByID.find(id);
    return it == m_variablePackedByID.end() ? nullptr : it->second;
}

void Scene::resetAttrID(Attr* attr, std::uint32_t newID) {
    if (attr->getID() == newID) return;
    const auto it = m_variableByID.find(attr->getID());
    if (it != m_variableByID.end() && it->second) {
        DataAttr* d = dynamic_cast<DataAttr*>(attr);
        // The old entry is cleared only if it is still this attribute. Renumbering A from 1 to 2
        // and then B from 2 to 3 finds A under 2, and A must stay there.
        if (it->second == d) it->second = nullptr;
        m_variableByID[newID] = d;
    }
    attr->p_setID(newID);
}

std::string Scene::getToolVersionString() const { return getVersionString(toolVersion); }
std::string Scene::getDefaultToolVersionString() { return getVersionString(getDefaultToolVersion()); }
std::string Scene::getDefaultFormatVersionString() { return getVersionString(getDefaultFormatVersion()); }
std::string Scene::getFormatVersionString() const { return getVersionString(formatVersion); }

// Takes a full path such as "|body|shape"; the map is filled by endDataDescription().
Node* Scene::findNodeByName(const std::string& path) const {
    const auto it = m_nodesByPath.find(path);
    return it == m_nodesByPath.end() ? nullptr : it->second;
}

Node* Scene::findNodeByGlob(const std::string& pattern, bool) const {
    if (!hasPattern(pattern))
        if (Node* n = findNodeByName(pattern)) return n;
    // Names are tried on all the nodes before paths, so a name match far down the scene beats a
    // path match near its top.
    const std::vector<Node*> nodes = allNodes();
    for (Node* n : nodes)
        if (globMatch(pattern, n->getName())) return n;
    for (Node* n : nodes)
        if (globMatch(pattern, n->getFullPath())) return n;
    return nullptr;
}

Ybbox3<float> Scene::getBBox() const {
    Ybbox3<float> b = m_takes.box;
    if (m_staticTake) b.add(m_staticTake->box);
    return b;
}

Ybbox3<float> Scene::getTimeBBox(const MayaTime& t) const {
    Ybbox3<float> b = m_takes.getTimeBBox(t);
    if (m_staticTake) b.add(m_staticTake->box);
    return b;
}

// ---- Frame ----

bool Frame::beginWrite(const Scene* scene, AttrAccessType access) {
    m_scene = scene;
    m_access = access;
    m_variableSize = 0;
    bool ok = true;
    if (access == AccessStatic) {
        m_fixedSize = scene->getStaticDataSize();
        m_var.clear();
    } else if (access == AccessAnimated) {
        m_fixedSize = scene->getAnimatedDataSize();
        m_var.clear();
        // Variable-size attributes start with a blank entry, which endWrite() reports if nothing
        // has been placed in it by then.
        for (const PackedAttr* p : scene->variablePackedAttrs()) m_var[p->getID()] = VarEntry();
        for (const auto& a : scene->variableAttrs()) m_var[a->getID()] = VarEntry();
    } else {
        YBAKE_WARN_IN("bake/Ybake/Frame", "Invalid access type (" << static_cast<std::uint32_t>(access)
                                           << ") passed to beginFrame(); please report this message to the bake "
                                              "library's maintainers");
        ok = false;
    }
    m_data.resize(getFrameSize());
    return ok;
}

void Frame::clear() {
    m_scene = nullptr;
    m_access = AccessUnset;
    m_fixedSize = 0;
    m_variableSize = 0;
    m_data.clear();
    m_var.clear();
}

void Frame::endWrite() {
    if (m_access != AccessAnimated || !m_scene) return;
    for (const PackedAttr* p : m_scene->variablePackedAttrs())
        if (!isAttrAllocated(p))
            YBAKE_WARN_IN("bake/Ybake/Frame", "Variable-size PackedAttr(" << p->getLongName() << ") not allocated (internal logic issue?)");
    for (const auto& a : m_scene->variableAttrs())
        if (!isAttrAllocated(a.get()))
            YBAKE_WARN_IN("bake/Ybake/Frame", "Variable-size DataAttr(" << a->getLongName() << ") not allocated (internal logic issue?)");
}

bool Frame::isAttrAccessible(const DataAttr* attr) const {
    const bool animated = (attr->getFlags() & AttrFlags::Animated) != 0;
    return animated ? m_access == AccessAnimated : m_access == AccessStatic;
}

bool Frame::isAttrAllocated(const Attr* attr) const {
    const auto it = m_var.find(attr->getID());
    // An attribute without an entry, such as one of fixed size, counts as allocated. So does one
    // placed with zero elements, since its offset is a real one.
    return it == m_var.end() || it->second.count != 0 || it->second.offset != DataAttr::NoOffset;
}

void Frame::warnFixed(const char* verb, const Attr& attr, std::uint32_t fixedCount, std::uint32_t count) const {
    if (count == fixedCount)
        YBAKE_WARN_IN("bake/Ybake/Frame", "Attempted to " << verb << " fixed-size Attr (" << attr.getLongName() << ", size=" << count
                                   << ") as same variable-size (internal logic issue?)");
    else
        YBAKE_WARN_IN("bake/Ybake/Frame", "Attempted to " << verb << " fixed-size Attr (" << attr.getLongName() << ", size=" << fixedCount
                                   << ") as different variable-size (" << count << ")");
}

std::uint64_t Frame::variableExtent(const Scene& scene, const DataAttr& attr, std::uint32_t count,
                                    std::uint32_t offset) {
    const std::uint64_t copies =
        (attr.getFlags() & AttrFlags::SubFrames) ? std::max<std::uint32_t>(scene.subFrameCount, 1) : 1;
    // With 10 vectors, 2 subframes, stride 12 and offset 100, there are 20 elements and the extent
    // is 100 + 19 * 12 + 12 = 340. A subFrameCount of 0 counts as 1.
    const std::uint64_t elements = copies * count;
    // Nothing to hold: the offset of an empty placement claims no room (it may be 0xFFFFFFFF).
    if (elements == 0) return 0;
    return static_cast<std::uint64_t>(offset) + (elements - 1) * attr.getStride() + attr.getBytesPerElement();
}

std::uint64_t Frame::variableExtent(const Scene& scene, const PackedAttr& attr, std::uint32_t count,
                                    std::uint32_t offset) {
    const std::uint64_t copies =
        (attr.getFlags() & AttrFlags::SubFrames) ? std::max<std::uint32_t>(scene.subFrameCount, 1) : 1;
    if (count == 0) return 0;
    // Whole records are counted to their end, unlike the members above: 3 records of 20 bytes at
    // offset 8 reach to 68.
    return static_cast<std::uint64_t>(offset) + copies * count * attr.getStride();
}

bool Frame::place(std::uint32_t id, std::uint32_t count, std::uint32_t offset, std::uint64_t extent) {
    if (extent > 0xFFFFFFFFull) return false;
    VarEntry& e = m_var[id];
    e.count = count;
    e.offset = offset;
    // The frame only grows here. An extent inside it, as for a member of a record already placed,
    // leaves the size alone. With 100 fixed bytes, an extent of 340 makes the variable part 240.
    if (extent > getFrameSize()) {
        m_variableSize = static_cast<std::uint32_t>(extent - m_fixedSize);
        m_data.resize(getFrameSize());
    }
    return true;
}

bool Frame::setVariableAttr(const Attr* attr, std::uint32_t count, std::uint32_t offset, std::uint32_t byteCount) {
    std::uint64_t extent = 0;
    // byteCount covers one subframe copy and is taken as given rather than worked out from the
    // stride. A zero drops the count as well, except for a packed member, whose bytes belong to
    // the record.
    if (byteCount != 0) {
        const std::uint64_t copies = (m_scene && (attr->getFlags() & AttrFlags::SubFrames))
                                         ? std::max<std::uint32_t>(m_scene->subFrameCount, 1)
                                         : 1;
        extent = static_cast<std::uint64_t>(offset) + copies * byteCount;
    } else if (!(attr->getFlags() & AttrFlags::PackedChild)) {
        count = 0;
    }
    if (extent > 0xFFFFFFFFull) {
        YBAKE_WARN_IN("bake/Ybake/Frame", "Variable-size Attr(" << attr->getLongName() << ") exceeds 4 GiB");
        return false;
    }
    return place(attr->getID(), count, offset, extent);
}

bool Frame::setVariableAttr(const DataAttr* attr, std::uint32_t count, std::uint32_t offset) {
    // Without a scene the number of subframes is unknown, so the extent below is that of one copy.
    if (!m_scene)
        YBAKE_WARN_IN("bake/Ybake/Frame", "Attempted to set variable attr (" << attr->getLongName() << ") before calling beginDataAccess()");
    if (!attr->isVariable()) {
        warnFixed("set", *attr, attr->getCount(), count);
        return false;
    }
    // A packed member reaches to the end of its last element, a record apart from the one before.
    const std::uint64_t extent = m_scene ? variableExtent(*m_scene, *attr, count, offset)
                                         : (count ? offset + static_cast<std::uint64_t>(count - 1) * attr->getStride() +
                                                        attr->getBytesPerElement()
                                                  : 0);
    if (extent > 0xFFFFFFFFull) {
        YBAKE_WARN_IN("bake/Ybake/Frame", "Variable-size DataAttr(" << attr->getLongName() << ") exceeds 4 GiB");
        return false;
    }
    return place(attr->getID(), count, offset, extent);
}

bool Frame::setVariableAttr(const PackedAttr* attr, std::uint32_t count, std::uint32_t offset) {
    if (!m_scene)
        YBAKE_WARN_IN("bake/Ybake/Frame", "Attempted to set variable attr (" << attr->getLongName() << ") before calling beginDataAccess()");
    if (!(attr->getFlags() & AttrFlags::VariableSize)) {
        warnFixed("set", *attr, attr->getSize(), count);
        return false;
    }
    const std::uint64_t extent = m_scene ? variableExtent(*m_scene, *attr, count, offset)
                                         : (count ? offset + static_cast<std::uint64_t>(count) * attr->getStride() : 0);
    if (extent > 0xFFFFFFFFull) {
        YBAKE_WARN_IN("bake/Ybake/Frame", "Variable-size PackedAttr(" << attr->getLongName() << ") exceeds 4 GiB");
        return false;
    }
    return place(attr->getID(), count, offset, extent);
}

bool Frame::allocateVariableSizeAttr(const DataAttr* attr, std::uint32_t count) {
    if (!attr->isVariable()) {
        warnFixed("allocate", *attr, attr->getCount(), count);
        return false;
    }
    // The current frame size is the offset, so the attribute is appended after what has been
    // allocated before it.
    return setVariableAttr(attr, count, getFrameSize());
}

bool Frame::allocateVariableSizeAttr(const PackedAttr* attr, std::uint32_t count) {
    if (!(attr->getFlags() & AttrFlags::VariableSize)) {
        warnFixed("allocate", *attr, attr->getSize(), count);
        return false;
    }
    // Read before the record is placed, since placing it makes the frame larger and the members
    // are positioned from the record's start.
    const std::uint32_t start = getFrameSize();
    if (!setVariableAttr(attr, count, start)) return false;
    bool ok = true;
    for (std::size_t i = 0; i < attr->getChildCount(); ++i) {
        const Attr* child = attr->getAttribute(i);
        const auto* d = dynamic_cast<const DataAttr*>(child);
        if (!d) {
            YBAKE_WARN_IN("bake/Ybake/Frame", "Attempted to set packed non-DataAttr (" << child->getLongName() << ")");
            ok = false;
        } else if (!(d->getFlags() & AttrFlags::PackedChild)) {
            YBAKE_WARN_IN("bake/Ybake/Frame", "Attempted to set non-packed DataAttr (" << d->getLongName() << ")");
            ok = false;
        } else {
            // A member at 12 within a record placed at 340 gets offset 352. The call stands before
            // && so that it is made even after an earlier member failed.
            ok = setVariableAttr(d, count, start + d->getFrameOffset()) && ok;
        }
    }
    return ok;
}

std::uint32_t Frame::getVariableAttrSize(const Attr* attr) const {
    const auto it = m_var.find(attr->getID());
    return it == m_var.end() ? 0 : it->second.count;
}

std::uint32_t Frame::getVariableAttrOffset(const Attr* attr) const {
    const auto it = m_var.find(attr->getID());
    // An unknown ID gives offset 0, which could also be a real offset; the count of 0 from
    // getVariableAttrSize() is what makes address() return null.
    return it == m_var.end() ? 0 : it->second.offset;
}

}  // namespace Ybake
