// Arrays, packed compounds and the geometry compounds (creases, NURBS, basis curves).
#include <cstring>
#include <iostream>

#include "Scene.h"
#include "YbakeDiag.h"

namespace Ybake {

// ---- ArrayAttr ----

ArrayAttr::ArrayAttr(AttrParent* parent, const std::string& longName, const std::string& shortName,
                     const std::set<std::uint32_t>& slots, std::uint32_t flags, UserData* userData)
    : Attr(parent, longName, shortName, flags, userData, Array) {
    // Each index in the set gets a slot marked empty by null. claimSlot fills these slots and
    // never adds a new one.
    for (std::uint32_t s : slots) m_slots[s] = nullptr;
}

ArrayAttr* ArrayAttr::create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                             std::set<std::uint32_t>& slots, std::uint32_t flags, UserData* userData) {
    if (!parent) {
        yberr << "Can't Create Array Attribute " << longName << ", Nothing Specified As Parent" << std::endl;
        return nullptr;
    }
    if (arrayIsFull(parent)) return nullptr;
    return new ArrayAttr(parent, longName, shortName, slots, flags, userData);
}

// Puts the element in the first slot that is still null and returns that slot's index, not its
// position. With slots 2 and 5 and slot 2 taken, the next element gets 5, and one more gets
// 0xFFFFFFFF, which means that no slot is free.
std::uint32_t ArrayAttr::claimSlot(Attr* element) {
    for (auto& s : m_slots)
        if (!s.second) {
            s.second = element;
            return s.first;
        }
    return 0xFFFFFFFFu;
}

// The 0xFFFFFFFF of a full array becomes -1 here, so a negative result means the element was not
// placed.
int ArrayAttr::p_addAttr(Attr* element) { return static_cast<int>(claimSlot(element)); }

bool ArrayAttr::hasNullElements() const { return numNullElements() != 0; }

std::size_t ArrayAttr::numNullElements() const {
    std::size_t n = 0;
    for (const auto& s : m_slots) n += s.second == nullptr;
    return n;
}

// The bracketed number is the slot's index, so in a sparse array with slots 2 and 5 the second
// element of "a" is named "a[5]", not "a[1]".
std::string ArrayAttr::p_getLongElementName(std::uint32_t slot) const {
    return getLongName() + "[" + std::to_string(slot) + "]";
}

std::string ArrayAttr::p_getShortElementName(std::uint32_t slot) const {
    return getShortName() + "[" + std::to_string(slot) + "]";
}

// Lists the index of every slot, empty ones included, which is how duplicate gives the copy the
// same set of slots. Whatever out held before is dropped.
void ArrayAttr::copyIndices(std::set<std::uint32_t>& out) const {
    out.clear();
    for (const auto& s : m_slots) out.insert(s.first);
}

Attr* ArrayAttr::duplicate(AttrParent* newParent) const {
    std::set<std::uint32_t> idx;
    copyIndices(idx);
    ArrayAttr* copy = create(newParent, getLongName(), getShortName(), idx, getFlags(), getUserData());
    // Empty slots need no work here, because create already made them from idx; only the elements
    // present are duplicated, with the copy as their parent.
    for (const auto& s : m_slots)
        if (s.second) s.second->duplicate(copy);
    return copy;
}

// ---- PackedAttr ----

PackedAttr* PackedAttr::create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                               std::uint32_t flags, UserData* userData) {
    if (!parent) return static_cast<PackedAttr*>(cantCreate(PackedCompound, longName));
    if (arrayIsFull(parent)) return nullptr;
    return new PackedAttr(parent, longName, shortName, flags, userData);
}

Attr* PackedAttr::duplicate(AttrParent* newParent) const {
    PackedAttr* p = create(newParent, getLongName(), getShortName(), getFlags(), getUserData());
    // create can return null, for instance when arrayIsFull(newParent) holds, and then there is
    // nothing to hang the children on.
    if (p) duplicateChildren(p);
    return p;
}

// Checks that the children can share one record, then lays the record out and asks the scene for
// its block. Children of 12 and 4 bytes with a count of 10 give a stride of 16 and a block of 160
// bytes, with the children at base and base + 12. The checks come first, so a child that fails
// them throws before the scene is changed.
void PackedAttr::p_finalize(Scene& scene) {
    const char* name = getLongName().c_str();
    const bool variable = (getFlags() & AttrFlags::VariableSize) != 0;
    if (getChildCount() == 0) throw InternalException("Packed attr '%s' has no children", name);
    std::uint32_t count = 0, expectFlags = 0;
    std::uint64_t stride = 0;
    for (std::size_t i = 0; i < getChildCount(); ++i) {
        // A child that is not a DataAttr gives null and is rejected like one without the
        // PackedChild flag. The static_cast in the offset loop relies on this check.
        const auto* d = dynamic_cast<const DataAttr*>(getAttribute(i));
        if (!d || !(d->getFlags() & AttrFlags::PackedChild))
            throw InternalException("Packed attr '%s' child '%s' is not flagged as packed", name,
                                    getAttribute(i)->getLongName().c_str());
        // Only these flag bits have to agree among the children; differences in other bits are
        // accepted.
        const std::uint32_t masked = d->getFlags() & 0x0C000001u;
        // Members of a variable-size pack are placed per frame too; a fixed member would read the
        // fixed block at its in-record offset.
        if (variable && !(masked & AttrFlags::VariableSize))
            throw InternalException("Packed attr '%s' child '%s' flag mismatch - found 0x%X, expected 0x%X", name,
                                    d->getLongName().c_str(), masked, masked | AttrFlags::VariableSize);
        // The first child sets the count and the flag bits that the later ones are compared with.
        if (i == 0) {
            count = d->getCount();
            expectFlags = masked;
        } else {
            // The record count of a variable-size pack is the frame's, not the children's.
            if (!variable && d->getCount() != count)
                throw InternalException("Packed attr '%s' child '%s' size mismatch - found %u, expected %u", name,
                                        d->getLongName().c_str(), d->getCount(), count);
            if (masked != expectFlags)
                throw InternalException("Packed attr '%s' child '%s' flag mismatch - found 0x%X, expected 0x%X", name,
                                        d->getLongName().c_str(), masked, expectFlags);
        }
        stride += d->getBytesPerElement();
    }
    m_stride = static_cast<std::uint32_t>(stride);
    // A variable-size pack reports size 0 and so asks for 0 bytes below, but its stride is still
    // set.
    m_size = variable ? 0 : count;
    // Widened before multiplying: 70000 records of 70000 bytes are 4,900,000,000 bytes, which
    // would wrap to 605,032,704 in 32 bits and pass the limit test.
    const std::uint64_t bytes = static_cast<std::uint64_t>(m_size) * m_stride;
    if (bytes > 0xFFFFFFFFull) throw InternalException("Packed attr '%s' exceeds 4 GiB", name);
    // Called whether or not offsets are being assigned; the returned base is used only in the
    // branch below.
    const std::uint32_t base = scene.p_addNextPackedData(this, static_cast<std::uint32_t>(bytes));
    if (scene.assignOffsets) {
        std::uint32_t off = base;
        for (std::size_t i = 0; i < getChildCount(); ++i) {
            auto* d = static_cast<DataAttr*>(getAttribute(i));
            // Each child starts right where the one before it ends, without padding, so the order
            // of the children fixes the layout and a member may lie at an offset that is not
            // aligned for its type.
            d->setFrameOffset(off);
            off += d->getBytesPerElement();
        }
    }
}

// The attribute must not be null. The flag, the parent and the parent's type are tested in that
// order, and the last test is what makes the final static_cast valid.
PackedAttr* PackedAttr::getPackedParent(const DataAttr* attr) {
    if (!(attr->getFlags() & AttrFlags::PackedChild))
        throw InternalException("getPackedParent(): invoked on non-packed DataAttr '%s'",
                                attr->getPathName(false).c_str());
    Attr* p = attr->getParentAttr();
    if (!p)
        throw InternalException("getPackedParent(): NULL parent found for packed DataAttr '%s'",
                                attr->getPathName(false).c_str());
    if (p->getType() != Attr::PackedCompound)
        throw InternalException("getPackedParent(): non-PackedAttr parent '%s' type %s found for packed DataAttr '%s'",
                                p->getPathName(false).c_str(), Attr::getTypeName(p->getType()),
                                attr->getPathName(false).c_str());
    return static_cast<PackedAttr*>(p);
}

// ---- geometry compounds ----

namespace {
struct ChildSpec {
    const char* name;
    DataAttr::DataType type;
};
// Names and data types of the children that kind K is expected to have. The default branch serves
// NurbsSurface, the one other kind instantiated below; a new kind without its own case would get
// the surface's list.
template <Attr::AttrType K>
std::vector<ChildSpec> childrenOf() {
    switch (K) {
    case Attr::EdgeCrease:
        return {{"edgeCreaseData", DataAttr::Float}, {"edgeCreaseStartVertex", DataAttr::Int},
                {"edgeCreaseEndVertex", DataAttr::Int}};
    case Attr::VertexCrease: return {{"vertexCreaseId", DataAttr::Int}, {"vertexCreaseData", DataAttr::Float}};
    case Attr::NurbsCurve:
        return {{"degree", DataAttr::Int}, {"form", DataAttr::Int}, {"knots", DataAttr::Float},
                {"P", DataAttr::Vector}, {"curveVertexCounts", DataAttr::Int}};
    default:
        return {{"degree", DataAttr::IntVecTwo}, {"spans", DataAttr::IntVecTwo}, {"form", DataAttr::IntVecTwo},
                {"uKnots", DataAttr::Float},     {"vKnots", DataAttr::Float},    {"P", DataAttr::Vector}};
    }
}
}  // namespace

template <Attr::AttrType K>
GeometryAttr<K>* GeometryAttr<K>::create(AttrParent* parent, const std::string& longName,
                                         const std::string& shortName, std::uint32_t flags, UserData* userData) {
    if (!parent) return static_cast<GeometryAttr<K>*>(cantCreate(K, longName));
    if (arrayIsFull(parent)) return nullptr;
    return new GeometryAttr<K>(parent, longName, shortName, flags, userData);
}

template <Attr::AttrType K>
Attr* GeometryAttr<K>::duplicate(AttrParent* newParent) const {
    GeometryAttr<K>* g = create(newParent, getLongName(), getShortName(), getFlags(), getUserData());
    if (g) duplicateChildren(g);
    return g;
}

// Looks up the expected children by name. One that was found before is kept, so a repeated call
// only retries those still missing. A child with the right name but another data type is recorded
// as null, just like an absent one.
template <Attr::AttrType K>
void GeometryAttr<K>::p_finalize(Scene&) {
    for (const ChildSpec& c : childrenOf<K>()) {
        if (m_children[c.name]) continue;
        auto* d = dynamic_cast<DataAttr*>(findAttributeByName(c.name));
        m_children[c.name] = (d && d->getDataType() == c.type) ? d : nullptr;
    }
}

// Null covers both a name that has no entry and an expected child that p_finalize found missing or
// of the wrong type.
template <Attr::AttrType K>
DataAttr* GeometryAttr<K>::child(const char* name) const {
    const auto it = m_children.find(name);
    return it == m_children.end() ? nullptr : it->second;
}

// The member bodies are in this source file, so a kind has to be instantiated here before other
// files can link against it.
template class GeometryAttr<Attr::EdgeCrease>;
template class GeometryAttr<Attr::VertexCrease>;
template class GeometryAttr<Attr::NurbsCurve>;
template class GeometryAttr<Attr::NurbsSurface>;

BasisCurvesAttr* BasisCurvesAttr::create(AttrParent* parent, std::uint32_t flags, UserData* userData) {
    if (!parent) {
        // Unlike the other geometry kinds, this report goes to standard error at every verbosity.
        YBAKE_GATED_ERROR("Can't create BasisCuvesAttr because Parent Attr is Null");
        return nullptr;
    }
    if (arrayIsFull(parent)) return nullptr;
    return new BasisCurvesAttr(parent, flags, userData);
}

Attr* BasisCurvesAttr::duplicate(AttrParent* newParent) const {
    BasisCurvesAttr* b = create(newParent, getFlags(), getUserData());
    if (b) duplicateChildren(b);
    return b;
}

// Fills only the pointers that are still null, so attributes made through the create methods below
// are kept. The cast asks for the exact element type: a "P" holding doubles leaves m_cvs null.
void BasisCurvesAttr::p_finalize(Scene&) {
    if (!m_cvs) m_cvs = dynamic_cast<TypedDataAttr<Yvec3<float>>*>(findAttributeByName("P"));
    if (!m_counts) m_counts = dynamic_cast<TypedDataAttr<int>*>(findAttributeByName("curveVertexCounts"));
    if (!m_basis) m_basis = dynamic_cast<TypedDataAttr<int>*>(findAttributeByName("basis"));
}

// The first successful call makes the attribute. Later calls return that same one and ignore their
// count, flags and userData.
TypedDataAttr<Yvec3<float>>* BasisCurvesAttr::createCVsAttr(std::uint32_t count, std::uint32_t flags,
                                                             UserData* userData) {
    if (!m_cvs) m_cvs = TypedDataAttr<Yvec3<float>>::create(this, "P", "P", count, flags, userData);
    return m_cvs;
}

TypedDataAttr<int>* BasisCurvesAttr::createCurveVertexCountsAttr(std::uint32_t count) {
    if (!m_counts)
        m_counts = TypedDataAttr<int>::create(this, "curveVertexCounts", "curveVertexCounts", count, 0, nullptr);
    return m_counts;
}

TypedDataAttr<int>* BasisCurvesAttr::createBasisAttr() {
    if (!m_basis) m_basis = TypedDataAttr<int>::create(this, "basis", "basis", 1, 0, nullptr);
    return m_basis;
}

// The name takes precedence over the type: an attribute called Name is returned whatever its type.
// Only without one does the search fall back to the first attribute of type BasisCurves.
Attr* BasisCurvesAttr::getAttributeFromNode(const Node* node) {
    if (!node) return nullptr;
    if (Attr* a = node->findAttributeByName(Name)) return a;
    for (std::size_t i = 0; i < node->getAttributeCount(); ++i)
        if (node->getAttribute(i)->getType() == BasisCurves) return node->getAttribute(i);
    return nullptr;
}

// Adds up a per-curve number of values. A curve of 7 vertices with basis 1 gives (7 - 4) / 3 + 2 =
// 3 when open and 7 / 3 = 2 otherwise; with basis 2, whose step is 1, it gives 5 and 7.
std::int64_t BasisCurvesAttr::getVaryingPrimvarSize(const int* counts, std::uint32_t numCurves, int basis,
                                                    bool open) {
    // Step sizes of the Bezier, B-spline, Catmull-Rom, Hermite and power bases.
    static const int steps[6] = {0, 3, 1, 1, 2, 4};
    // The range test on basis has to come before steps is indexed.
    if (!counts || numCurves == 0 || basis < 0 || basis > 5) return 0;
    std::int64_t total = 0;
    for (std::uint32_t i = 0; i < numCurves; ++i) {
        const std::int64_t count = counts[i];
        // steps[0] is 0, so basis 0 must stay clear of the divisions. It adds the plain vertex
        // count, and open makes no difference to it.
        if (basis == 0)
            total += count;
        else if (open)
            // Taken in 64 bits, so that a count near the smallest int cannot wrap; for every
            // other count it is the same truncating division.
            total += (count - 4) / steps[basis] + 2;
        else
            total += count / steps[basis];
    }
    return total;
}

}  // namespace Ybake
