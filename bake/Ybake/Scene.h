#pragma once
// The bake scene model: nodes, attributes, data layout of frames, takes and user tags.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <orvo/Ybbox3.h>
#include <orvo/Yhmat3.h>
#include <orvo/Yhvec3.h>
#include <orvo/Yquat.h>
#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>

#include "MayaTime.h"
#include "YbakeException.h"

namespace Ybake {

class Scene;
class Node;
class Attr;
class DataAttr;
class PackedAttr;
class Frame;
template <typename T>
class TypedDataAttr;
class Take;
class ScenePlayer;

enum AttrAccessType : std::uint32_t { AccessStatic = 0, AccessAnimated = 1, AccessUnset = 2 };

/// Caller data hung on a scene, node or attribute; never stored in a file.
class UserData {
public:
    virtual ~UserData() = default;
};

/// Text tags by name, in byte-wise name order.
class UserTags {
public:
    using Map = std::map<std::string, std::string>;
    using const_iterator = Map::const_iterator;
    static const std::string EmptyValue;
    const std::string& getTag(const std::string& name) const;
    bool getTagValue(const const_iterator& it, std::string& name, std::string& value) const;
    void setTag(const std::string& name, const std::string& value) { m_tags[name] = value; }
    void clear() { m_tags.clear(); }
    const_iterator begin() const { return m_tags.begin(); }
    const_iterator end() const { return m_tags.end(); }
    std::size_t size() const { return m_tags.size(); }

private:
    Map m_tags;
};

namespace AttrFlags {
constexpr std::uint32_t Animated = 0x1;
constexpr std::uint32_t ArrayElement = 0x8;
constexpr std::uint32_t CompoundChild = 0x10;
constexpr std::uint32_t MultiString = 0x8000;
constexpr std::uint32_t NeverStored = 0x2000000;
constexpr std::uint32_t VariableSize = 0x04000000;
constexpr std::uint32_t SubFrames = 0x08000000;
constexpr std::uint32_t PackedChild = 0x10000000;
}  // namespace AttrFlags

class AttrParent {
public:
    virtual ~AttrParent() = default;
    virtual Node* getNode() = 0;
    virtual Attr* getAttr() { return nullptr; }
    virtual int p_addAttr(Attr* attr) = 0;
};

class Attr : public AttrParent {
public:
    enum AttrType : std::uint32_t {
        Data = 0, Array = 1, Compound = 2, String = 3, Mesh = 4, NurbsCurve = 5, NurbsSurface = 6,
        EdgeCrease = 7, VertexCrease = 8, PackedCompound = 9, BasisCurves = 10
    };
    Attr(AttrParent* parent, const std::string& longName, const std::string& shortName, std::uint32_t flags,
         UserData* userData, AttrType type);
    ~Attr() override;
    Attr(const Attr&) = delete;
    Attr& operator=(const Attr&) = delete;

    Node* getNode() override { return m_node; }
    Attr* getAttr() override { return this; }
    int p_addAttr(Attr* attr) override;
    const Node* getNode() const { return m_node; }
    const Attr* getAttr() const { return this; }
    virtual AttrType getType() const = 0;
    virtual bool isArray() const { return false; }
    virtual bool isCompound() const { return false; }
    virtual Attr* duplicate(AttrParent* newParent) const = 0;
    virtual bool calcBBox(Ybbox3<float>&, const Frame*) const { return false; }
    virtual void p_finalize(Scene&) {}

    static const char* getTypeName(AttrType t);
    std::string getPathName(bool useShortName) const;
    Attr* getParentAttr() const { return m_parentAttr; }
    std::uint32_t getID() const { return m_id; }
    void p_setID(std::uint32_t id) { m_id = id; }
    std::uint32_t getElementIndex() const { return m_elementIndex; }
    const std::string& getLongName() const { return m_longName; }
    const std::string& getShortName() const { return m_shortName; }
    std::uint32_t getFlags() const { return m_flags; }
    UserData* getUserData() const { return m_userData; }
    void setUserData(UserData* d);
    Scene& getScene() const;

protected:
    /// Reports a failed creation under a null parent on yberr and returns null.
    static std::nullptr_t cantCreate(AttrType t, const std::string& name);
    /// True when the parent is an array without an empty slot: creation then gives null silently.
    static bool arrayIsFull(AttrParent* parent);

private:
    Node* m_node;
    Attr* m_parentAttr;
    std::uint32_t m_id;
    std::uint32_t m_elementIndex = 0;
    std::string m_longName;
    std::string m_shortName;
    std::uint32_t m_flags;
    UserData* m_userData;
    bool m_sharedUserData = false;
};

class CompoundAttr : public Attr {
public:
    CompoundAttr(AttrParent* parent, const std::string& longName, const std::string& shortName, std::uint32_t flags,
                 UserData* userData, AttrType type = Compound);
    static CompoundAttr* create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                                std::uint32_t flags, UserData* userData);
    AttrType getType() const override { return m_type; }
    bool isCompound() const override { return true; }
    int p_addAttr(Attr* attr) override;
    Attr* duplicate(AttrParent* newParent) const override;
    virtual void duplicateChildren(AttrParent* newParent) const;
    std::size_t getChildCount() const { return m_children.size(); }
    Attr* getAttribute(std::size_t i) const { return i < m_children.size() ? m_children[i] : nullptr; }
    Attr* findAttributeByName(const std::string& name) const;

private:
    AttrType m_type;
    std::vector<Attr*> m_children;
};

/// A sparse set of numbered slots, each holding one element attribute or empty.
class ArrayAttr : public Attr {
public:
    ArrayAttr(AttrParent* parent, const std::string& longName, const std::string& shortName,
              const std::set<std::uint32_t>& slots, std::uint32_t flags, UserData* userData);
    static ArrayAttr* create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                             std::set<std::uint32_t>& slots, std::uint32_t flags, UserData* userData);
    AttrType getType() const override { return Array; }
    bool isArray() const override { return true; }
    /// Claims the lowest empty slot; 0xFFFFFFFF when there is none.
    int p_addAttr(Attr* element) override;
    std::uint32_t claimSlot(Attr* element);
    bool hasNullElements() const;
    std::size_t numNullElements() const;
    std::string p_getLongElementName(std::uint32_t slot) const;
    std::string p_getShortElementName(std::uint32_t slot) const;
    void copyIndices(std::set<std::uint32_t>& out) const;
    Attr* duplicate(AttrParent* newParent) const override;
    const std::map<std::uint32_t, Attr*>& slots() const { return m_slots; }

private:
    std::map<std::uint32_t, Attr*> m_slots;
};

/// A compound whose data children are stored interleaved, one record per element.
class PackedAttr : public CompoundAttr {
public:
    PackedAttr(AttrParent* parent, const std::string& longName, const std::string& shortName, std::uint32_t flags,
               UserData* userData)
        : CompoundAttr(parent, longName, shortName, flags, userData, PackedCompound) {}
    static PackedAttr* create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                              std::uint32_t flags, UserData* userData);
    Attr* duplicate(AttrParent* newParent) const override;
    void p_finalize(Scene& scene) override;
    static PackedAttr* getPackedParent(const DataAttr* attr);
    std::uint32_t getSize() const { return m_size; }
    std::uint32_t getStride() const { return m_stride; }

private:
    std::uint32_t m_size = 0;
    std::uint32_t m_stride = 0;
};

/// Geometry compounds whose typed children are found by name when the description is complete.
template <Attr::AttrType Kind>
class GeometryAttr : public CompoundAttr {
public:
    GeometryAttr(AttrParent* parent, const std::string& longName, const std::string& shortName, std::uint32_t flags,
                 UserData* userData)
        : CompoundAttr(parent, longName, shortName, flags, userData, Kind) {}
    static GeometryAttr* create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                                std::uint32_t flags, UserData* userData);
    Attr* duplicate(AttrParent* newParent) const override;
    void p_finalize(Scene& scene) override;
    /// The child of that name when it is a data attribute of the expected element type, else null.
    DataAttr* child(const char* name) const;

private:
    std::map<std::string, DataAttr*> m_children;
};
using EdgeCreaseAttr = GeometryAttr<Attr::EdgeCrease>;
using VertexCreaseAttr = GeometryAttr<Attr::VertexCrease>;
using NurbsCurveAttr = GeometryAttr<Attr::NurbsCurve>;
using NurbsSurfaceAttr = GeometryAttr<Attr::NurbsSurface>;

/// Basis curves: a plain compound named "local_basisCurves" with the curves' points, counts and basis.
class BasisCurvesAttr : public CompoundAttr {
public:
    static constexpr const char* Name = "local_basisCurves";
    BasisCurvesAttr(AttrParent* parent, std::uint32_t flags, UserData* userData)
        : CompoundAttr(parent, Name, Name, flags, userData, Compound) {}
    static BasisCurvesAttr* create(AttrParent* parent, std::uint32_t flags, UserData* userData);
    Attr* duplicate(AttrParent* newParent) const override;
    void p_finalize(Scene& scene) override;
    TypedDataAttr<Yvec3<float>>* createCVsAttr(std::uint32_t count, std::uint32_t flags, UserData* userData);
    TypedDataAttr<int>* createCurveVertexCountsAttr(std::uint32_t count);
    TypedDataAttr<int>* createBasisAttr();
    TypedDataAttr<Yvec3<float>>* cvs() const { return m_cvs; }
    TypedDataAttr<int>* curveVertexCounts() const { return m_counts; }
    TypedDataAttr<int>* basis() const { return m_basis; }
    /// A node's basis-curve attribute: by the kind's name, else the first attribute of kind 10.
    static Attr* getAttributeFromNode(const Node* node);
    /// Varying values of curves with these vertex counts and basis code (0 linear, 1 to 5 the
    /// Bezier, B-spline, Catmull-Rom, Hermite and power bases); `open` for non-periodic curves.
    /// 0 for any other basis code.
    static std::int64_t getVaryingPrimvarSize(const int* counts, std::uint32_t numCurves, int basis, bool open);

private:
    TypedDataAttr<Yvec3<float>>* m_cvs = nullptr;
    TypedDataAttr<int>* m_counts = nullptr;
    TypedDataAttr<int>* m_basis = nullptr;
};

class StringAttr : public Attr {
public:
    StringAttr(AttrParent* parent, const std::string& longName, const std::string& shortName,
               const std::string& value, std::uint32_t flags, UserData* userData);
    static StringAttr* create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                              const std::string& value, std::uint32_t flags, UserData* userData);
    /// The data attributes' creation form: an empty text; the count is not used.
    static StringAttr* create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                              std::uint32_t count, std::uint32_t flags, UserData* userData) {
        (void)count;
        return create(parent, longName, shortName, std::string(), flags, userData);
    }
    AttrType getType() const override { return String; }
    Attr* duplicate(AttrParent* newParent) const override;
    std::vector<std::string>& values() { return m_values; }
    const std::vector<std::string>& values() const { return m_values; }

private:
    std::vector<std::string> m_values;
};

/// A compound binding the conventional children of a polygon mesh. The typed slots are bound by
/// name when the scene is finalised; none is owned, and a child of another class leaves its slot null.
class MeshAttr : public CompoundAttr {
public:
    /// Index list per face corner (null for a vertex-buffer mesh's single set) and its coordinates.
    using UVSet = std::pair<TypedDataAttr<int>*, TypedDataAttr<Yvec2<float>>*>;

    MeshAttr(AttrParent* parent, const std::string& longName, const std::string& shortName, std::uint32_t flags,
             UserData* userData)
        : CompoundAttr(parent, longName, shortName, flags, userData, Mesh) {}
    static MeshAttr* create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                            std::uint32_t flags, UserData* userData);
    /// Copies names and children; the copy binds its slots when it is finalised.
    Attr* duplicate(AttrParent* newParent) const override;
    void p_finalize(Scene& scene) override;

    /// Each returns its slot when set, else creates the conventional child ("P", "vertices",
    /// "nvertices") and binds it.
    TypedDataAttr<Yvec3<float>>* createCVsAttr(std::uint32_t count, std::uint32_t flags, UserData* userData);
    TypedDataAttr<int>* createVerticesAttr(std::uint32_t count, std::uint32_t flags, UserData* userData);
    TypedDataAttr<int>* createFaceVertexCountsAttr(std::uint32_t count, std::uint32_t flags, UserData* userData);
    /// Creates "uv_" + name, then "uvSet_" + name; the set joins uvSets when the scene is finalised.
    UVSet createUVSetAttr(const std::string& setName, std::uint32_t uvCount, std::uint32_t indexCount,
                          std::uint32_t uvFlags, std::uint32_t indexFlags, UserData* uvUserData,
                          UserData* indexUserData);

    PackedAttr* vboAttr = nullptr;
    TypedDataAttr<int>* faceVertexCountsAttr = nullptr;
    TypedDataAttr<int>* verticesAttr = nullptr;
    TypedDataAttr<Yvec3<float>>* cvsAttr = nullptr;
    TypedDataAttr<Yvec3<float>>* normalsAttr = nullptr;
    StringAttr* uvSetNameAttr = nullptr;
    std::vector<UVSet> uvSets;
    TypedDataAttr<Yvec3<double>>* dPAttr = nullptr;
    TypedDataAttr<Yvec3<float>>* velocityAttr = nullptr;
    EdgeCreaseAttr* edgeCreaseAttr = nullptr;
    VertexCreaseAttr* vertexCreaseAttr = nullptr;

private:
    void bindVertexBuffer();
};

class DataAttr : public Attr {
public:
    enum DataType : std::uint32_t {
        Int = 0, Float, Double, IntVecTwo, VecTwo, DoubleVecTwo, IntVector, Vector, DoubleVector, Point,
        DoublePoint, Matrix, DoubleMatrix, Quaternion, DoubleQuaternion, Unknown
    };
    static constexpr std::uint32_t NoOffset = 0xFFFFFFFFu;
    DataAttr(AttrParent* parent, const std::string& longName, const std::string& shortName, std::uint32_t count,
             std::uint32_t flags, UserData* userData);
    AttrType getType() const override { return Data; }
    virtual DataType getDataType() const = 0;
    virtual std::uint32_t getBytesPerElement() const = 0;
    static const char* dataTypeName(DataType t);
    static std::uint32_t bytesPerElement(DataType t);
    /// Makes a data attribute of the given element type (readers); null for Unknown or a bad parent.
    static DataAttr* createOfType(DataType t, AttrParent* parent, const std::string& longName,
                                  const std::string& shortName, std::uint32_t count, std::uint32_t flags,
                                  UserData* userData);

    std::uint32_t getCount() const { return m_count; }
    std::uint32_t getSize(const Frame* frame) const { return getSize(*frame); }
    std::uint32_t getOffset(const Frame* frame) const { return getOffset(*frame); }
    /// Bytes of the elements themselves in that frame (records' other members not counted).
    std::uint32_t getBytes(const Frame* frame) const { return getSize(*frame) * getBytesPerElement(); }
    std::uint32_t getFrameOffset() const { return m_offset; }
    void setFrameOffset(std::uint32_t o) { m_offset = o; }
    bool isVariable() const { return (getFlags() & AttrFlags::VariableSize) != 0; }
    /// Element count and byte offset in this frame (recorded by the frame for variable-size data).
    std::uint32_t getSize(const Frame& frame) const;
    std::uint32_t getOffset(const Frame& frame) const;
    /// Bytes from one element to the next: the packed record for packed members.
    std::uint32_t getStride() const;
    /// Start of the data in the frame's buffer, or null when the data do not lie inside it.
    unsigned char* address(Frame& frame) const;
    const unsigned char* address(const Frame& frame) const;

    // Playback: combine the attribute's values of several frames into the first (in place).
    /// O <- O(1-t) + B(1-(1-t)).
    virtual void interpolate(Frame* out, const Frame* b, float t) const = 0;
    /// Sub-frame 0 of `out` <- sub-frame a of `in` toward sub-frame b by t.
    virtual void interpolateSubFrame(Frame* out, const Frame* in, unsigned int a, unsigned int b, float t) const = 0;
    /// O <- ((O c0 + P1 c1) + P2 c2) + P3 c3, O holding P0 on entry.
    virtual void catmullRom(Frame* out, const Frame* p1, const Frame* p2, const Frame* p3,
                            const float (&c)[4]) const = 0;
    /// O <- O + (L - B) x.
    virtual void blend(Frame* out, const Frame* base, const Frame* layer, float x) const = 0;
    /// O <- T - F.
    virtual void delta(Frame* out, const Frame* from, const Frame* to) const = 0;
    /// O <- O + D x.
    virtual void blendDelta(Frame* out, const Frame* d, float x) const = 0;

private:
    std::uint32_t m_count;
    std::uint32_t m_offset = NoOffset;
};

template <typename T>
struct DataTypeOf;

/// Steps through an attribute's elements a stride apart (a record apart for packed members); it does
/// not know its end. P is the element type, const for frames read only.
template <typename P>
class StridedIterator {
public:
    StridedIterator(std::uint32_t stride, P* address) : m_stride(stride), m_address(address) {}
    P& operator*() const { return *m_address; }
    P* operator->() const { return m_address; }
    P& operator[](long n) const { return *offsetPointer(n); }
    P* offsetPointer(long n) const { return reinterpret_cast<P*>(bytes() + static_cast<std::int64_t>(n) * m_stride); }
    StridedIterator& offset(long n) {
        m_address = offsetPointer(n);
        return *this;
    }
    StridedIterator operator+(long n) const { return StridedIterator(m_stride, offsetPointer(n)); }
    void inc() { m_address = offsetPointer(1); }
    void dec() { m_address = offsetPointer(-1); }
    StridedIterator& operator++() {
        inc();
        return *this;
    }
    StridedIterator operator++(int) {
        StridedIterator was = *this;
        inc();
        return was;
    }
    bool operator<(const StridedIterator& o) const {
        return reinterpret_cast<std::uintptr_t>(m_address) < reinterpret_cast<std::uintptr_t>(o.m_address);
    }
    bool operator!=(const P* p) const { return m_address != p; }
    bool operator!() const { return m_address == nullptr; }
    /// The address as a plain pointer, refused when the neighbours are not this attribute's elements.
    operator P*() const;
    std::uint32_t stride() const { return m_stride; }
    P* address() const { return m_address; }

private:
    using Byte = typename std::conditional<std::is_const<P>::value, const unsigned char, unsigned char>::type;
    Byte* bytes() const { return reinterpret_cast<Byte*>(m_address); }
    std::uint32_t m_stride;
    P* m_address;
};

template <typename P>
StridedIterator<P>::operator P*() const {
    if (m_stride != sizeof(P)) {
        if (std::is_const<P>::value)
            throw InternalException("Programmer exception! unsafe conversion of packed TypedDataAttr::const_iterator "
                                    "(stride %u) to pointer-to-const-TypedDataAttr::value_type (sizeof %lu)",
                                    m_stride, static_cast<unsigned long>(sizeof(P)));
        throw InternalException("Programmer exception! unsafe conversion of packed TypedDataAttr::iterator (stride %u) "
                                "to pointer-to-TypedDataAttr::value_type (sizeof %lu)",
                                m_stride, static_cast<unsigned long>(sizeof(P)));
    }
    return m_address;
}

template <typename T>
class TypedDataAttr : public DataAttr {
public:
    using value_type = T;
    using iterator = StridedIterator<T>;
    using const_iterator = StridedIterator<const T>;
    using DataAttr::DataAttr;
    static TypedDataAttr* create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                                 std::uint32_t count, std::uint32_t flags, UserData* userData);
    DataType getDataType() const override { return DataTypeOf<T>::value; }
    std::uint32_t getBytesPerElement() const override { return sizeof(T); }
    Attr* duplicate(AttrParent* newParent) const override {
        return create(newParent, getLongName(), getShortName(), getCount(), getFlags(), getUserData());
    }
    /// Element i of the frame (sub-frame 0); elements are copied since packed ones are not aligned.
    T get(const Frame& frame, std::uint32_t i) const;
    void set(Frame& frame, std::uint32_t i, const T& v) const;

    // Typed access in the library's pointer forms. Addresses are null for an attribute without
    // elements in the frame or whose elements do not lie in its buffer; a sub-frame block that
    // the buffer does not hold throws InternalException instead of pointing past it.
    void* getVoidData(Frame* frame) const { return address(*frame); }
    const void* getVoidData(const Frame* frame) const { return address(*frame); }
    /// Sub-frame k; refused for a packed member whose record holds other members too.
    void* getVoidData(Frame* frame, unsigned int k) const;
    const void* getVoidData(const Frame* frame, unsigned int k) const;
    iterator getData(Frame* frame) const { return iterator(getStride(), reinterpret_cast<T*>(address(*frame))); }
    const_iterator getData(const Frame* frame) const {
        return const_iterator(getStride(), reinterpret_cast<const T*>(address(*frame)));
    }
    iterator getData(Frame* frame, unsigned int k) const;
    const_iterator getData(const Frame* frame, unsigned int k) const;
    iterator begin(Frame* frame) const { return getData(frame); }
    const_iterator begin(const Frame* frame) const { return getData(frame); }
    iterator end(Frame* frame) const { return getData(frame) + static_cast<long>(getSize(*frame)); }
    const_iterator end(const Frame* frame) const { return getData(frame) + static_cast<long>(getSize(*frame)); }
    iterator begin(Frame* frame, unsigned int k) const { return getData(frame, k); }
    const_iterator begin(const Frame* frame, unsigned int k) const { return getData(frame, k); }
    iterator end(Frame* frame, unsigned int k) const { return getData(frame, k) + static_cast<long>(getSize(*frame)); }
    const_iterator end(const Frame* frame, unsigned int k) const {
        return getData(frame, k) + static_cast<long>(getSize(*frame));
    }
    /// Element i of sub-frame 0, or of sub-frame k; InternalException for an element the frame lacks.
    void setData(Frame* frame, const T& value, unsigned int i) const { set(*frame, i, value); }
    void setData(Frame* frame, const T& value, unsigned int i, unsigned int k) const;
    /// Copies every element of a source of the same element type, strides apart on both sides; the
    /// counts must match (the elements copied before a mismatch stay copied).
    void copy(Frame* frame, const DataAttr* source, const Frame* sourceFrame) const;

    void interpolate(Frame* out, const Frame* b, float t) const override;
    void interpolateSubFrame(Frame* out, const Frame* in, unsigned int a, unsigned int b, float t) const override;
    void catmullRom(Frame* out, const Frame* p1, const Frame* p2, const Frame* p3, const float (&c)[4]) const override;
    void blend(Frame* out, const Frame* base, const Frame* layer, float x) const override;
    void delta(Frame* out, const Frame* from, const Frame* to) const override;
    void blendDelta(Frame* out, const Frame* d, float x) const override;

private:
    /// Sub-frame k's first element for an attribute with elements in the frame; throws when the
    /// frame's buffer does not hold the block.
    const unsigned char* blockStart(const Frame& f, unsigned int k) const;
    /// Start of sub-frame k in a frame holding at least `n` elements per sub-frame; throws when the
    /// frame's buffer does not hold them, so a mismatched frame is never walked past its end.
    const unsigned char* walkStart(const Frame& f, std::uint32_t n, std::uint32_t k) const;
};

#define YBAKE_DATA_TYPES(X)                                                                                 \
    X(int, Int) X(float, Float) X(double, Double) X(Yvec2<int>, IntVecTwo) X(Yvec2<float>, VecTwo)         \
    X(Yvec2<double>, DoubleVecTwo) X(Yvec3<int>, IntVector) X(Yvec3<float>, Vector)                         \
    X(Yvec3<double>, DoubleVector) X(Yhvec3<float>, Point) X(Yhvec3<double>, DoublePoint)                   \
    X(Yhmat3<float>, Matrix) X(Yhmat3<double>, DoubleMatrix) X(Yquat<float>, Quaternion)                    \
    X(Yquat<double>, DoubleQuaternion)

#define YBAKE_DATA_TYPE_OF(T, code)                                            \
    template <>                                                                \
    struct DataTypeOf<T> {                                                     \
        static constexpr DataAttr::DataType value = DataAttr::code;            \
    };
YBAKE_DATA_TYPES(YBAKE_DATA_TYPE_OF)
#undef YBAKE_DATA_TYPE_OF

class Node : public AttrParent {
public:
    Node(Scene& scene, Node* parent, const std::string& type, const std::string& name, std::uint32_t flags,
         UserData* userData);
    /// A detached node: an id from the scene but no parent and no place in the scene; its creator owns it.
    Node(Scene& scene, const std::string& type, const std::string& name);
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Node* getNode() override { return this; }
    int p_addAttr(Attr* attr) override;
    void p_addNextDataAttr(DataAttr* attr);
    virtual void p_finalize();

    Scene& getScene() const { return *m_scene; }
    Node* getParent() const { return m_parent; }
    std::int32_t getID() const { return m_id; }
    void setID(std::int32_t id) { m_id = id; }
    const std::string& getType() const { return m_type; }
    const std::string& getName() const { return m_name; }
    const std::string& getFullPath() const { return m_fullPath; }
    std::uint32_t getFlags() const { return m_flags; }
    /// Owned, unless it is the parent node's very object.
    UserData* getUserData() const { return m_userData; }
    std::size_t getChildCount() const { return m_children.size(); }
    Node* getChild(std::size_t i) const { return i < m_children.size() ? m_children[i] : nullptr; }
    std::size_t getAttributeCount() const { return m_attrs.size(); }
    Attr* getAttribute(std::size_t i) const { return i < m_attrs.size() ? m_attrs[i] : nullptr; }
    Node* findChildByName(const std::string& name) const;
    Attr* findAttributeByLongName(const std::string& name) const;
    Attr* findAttributeByName(const std::string& pattern, bool unused = false) const;

private:
    friend class Scene;
    Scene* m_scene;
    Node* m_parent;
    std::int32_t m_id;
    std::string m_type;
    std::string m_name;
    std::string m_fullPath;
    std::vector<Node*> m_children;
    std::vector<Attr*> m_attrs;
    std::uint32_t m_flags;
    UserData* m_userData;
    std::unordered_map<std::string, Attr*> m_attrsByName;
};

/// One take: a static frame or a run of animated frames at a fixed step.
class Take {
public:
    enum TakeType : std::uint32_t { Absolute = 0, Delta = 1, Static = 2 };
    static Take* createStaticTake(Scene& scene);
    static Take* createAnimTake(Scene& scene, unsigned int id, const MayaTime& start, const MayaTime& end,
                                const MayaTime& step);
    /// Frame count that createAnimTake gives for these times, as a real (may be huge or not finite).
    static double frameCountFor(const MayaTime& start, const MayaTime& end, const MayaTime& step);

    std::uint8_t id = 0;
    TakeType type = Absolute;
    MayaTime start, end, step;
    std::uint32_t frameCount = 0;
    Ybbox3<float> box;
    std::vector<Ybbox3<float>> frameBoxes;
    std::vector<std::int64_t> frameOffsets;

    Take() { box.setempty(); }
    void resizeFrames(std::uint32_t n);
    /// Moves the end, recounts the frames and resizes the per-frame lists, keeping what they hold
    /// (new offsets 0, new boxes empty).
    void extendTimeEnd(const MayaTime& newEnd);
    /// The box of the frames around a time (clamped into the take); empty without per-frame boxes.
    Ybbox3<float> getTimeBBox(const MayaTime& t) const;
    /// The same rule over any run of per-frame boxes that starts at `start` and steps by `step`.
    static Ybbox3<float> boxAt(const std::vector<Ybbox3<float>>& boxes, const MayaTime& start, const MayaTime& step,
                               const MayaTime& t);

    /// (t - start) in the step's unit over the step's value.
    double framePosition(const MayaTime& t) const;
    /// The nearest stored frame, clamped; 0xFFFFFFFF without frames.
    std::uint32_t getFrameIndex(const MayaTime& t) const;
    /// Two frames around t and the second one's weight; true when they are to be blended.
    bool frameLinearInterpolation(const MayaTime& t, std::uint32_t (&frames)[2], float& weight) const;
    /// Four frames around t with uniform Catmull-Rom weights; true when they are to be blended.
    bool frameCatmullRomInterpolation(const MayaTime& t, std::uint32_t (&frames)[4], float (&weights)[4]) const;
};

class Takes {
public:
    using Map = std::map<std::uint32_t, std::shared_ptr<Take>>;
    std::size_t size() const { return m_takes.size(); }
    Map::const_iterator begin() const { return m_takes.begin(); }
    Map::const_iterator end() const { return m_takes.end(); }
    struct TimeRange {
        MayaTime start, end;
    };
    const Take* find(std::uint32_t id) const;
    bool has(std::uint32_t id) const { return m_takes.count(id) != 0; }
    /// Adds a take under its id (InternalException when the id is taken) and widens the id's time
    /// range and the overall bounds.
    void push_back(const std::shared_ptr<Take>& t);
    /// Removes the take only: its time range and weight stay. Returns the number removed.
    std::size_t erase(std::uint32_t id);
    Map::const_iterator erase(Map::const_iterator it);
    /// Empties the takes and time ranges; the next push_back restarts the overall bounds.
    void clear();
    void updateTimeBounds(const Take& t);
    const TimeRange* getTimeRange(std::uint32_t id) const;
    std::uint32_t getBBoxFrameCount() const;
    void buildBBox(const Ybbox3<float>& base);
    /// The scene's per-frame box around a time; empty without boxes or takes.
    Ybbox3<float> getTimeBBox(const MayaTime& t) const;
    /// Blending weights of the takes; take 0 is the base and always weighs 0, and an id without a
    /// take takes no weight.
    void setTakeWeight(std::uint32_t id, float w) {
        if (id != 0 && has(id)) m_weights[id] = w;
    }
    float getTakeWeight(std::uint32_t id) const {
        const auto it = m_weights.find(id);
        return it == m_weights.end() ? 0.0f : it->second;
    }
    const std::map<std::uint32_t, float>& weights() const { return m_weights; }
    /// The takes that make up time t for an id, and the time to use (clamped into the id's range for
    /// the base take 0; another id outside its range gives none).
    MayaTime getAllTakes(const MayaTime& t, std::uint32_t id, std::vector<const Take*>& out) const;
    MayaTime startTime, endTime;
    /// The overall start and end of the takes held.
    void getTimeBounds(MayaTime& start, MayaTime& end) const {
        start = startTime;
        end = endTime;
    }
    Ybbox3<float> box;
    std::vector<Ybbox3<float>> frameBoxes;

private:
    Map m_takes;
    std::map<std::uint32_t, TimeRange> m_ranges;
    std::map<std::uint32_t, float> m_weights;
};

class Scene {
public:
    explicit Scene(const std::string& name = std::string());
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    virtual void clear();
    virtual void p_addNode(Node* node, Node* parent);
    virtual void p_addAttr(Attr* attr);
    void p_addNextDataAttr(DataAttr* attr);
    void beginDataDescription() {}
    /// Sizes and (with assignOffsets) places the fixed-size data; throws StreamFileDataException when
    /// a block would exceed 4 GiB.
    void endDataDescription();
    DataAttr* getVariableAttrByID(std::uint32_t id) const;
    PackedAttr* getVariablePackedAttrByID(std::uint32_t id) const;
    void resetAttrID(Attr* attr, std::uint32_t newID);

    /// Caller data hung on the scene; owned, destroyed by clear() or a replacement.
    UserData* getUserData() const { return m_userData.get(); }
    void setUserData(UserData* d) { m_userData.reset(d); }
    UserTags& getUserTags() { return m_userTags; }
    const UserTags& getUserTags() const { return m_userTags; }
    void setName(const std::string& n) { m_userTags.setTag(kTagName, n); }
    std::string getName() const { return m_userTags.getTag(kTagName); }
    void setApplication(const std::string& a) { m_userTags.setTag(kTagApplication, a); }
    std::string getApplication() const { return m_userTags.getTag(kTagApplication); }
    static std::uint32_t getDefaultToolVersion() { return 1; }
    static std::uint32_t getDefaultFormatVersion() { return 0x03050000u; }
    static std::string getDefaultToolVersionString();
    static std::string getDefaultFormatVersionString();
    /// User-tag keys of the scene name and the application.
    static constexpr const char kTagName[] = "name";
    static constexpr const char kTagApplication[] = "application";
    std::string getToolVersionString() const;
    std::string getFormatVersionString() const;

    Node* findNodeByName(const std::string& path) const;
    Node* findNodeByGlob(const std::string& pattern, bool unused = false) const;
    std::size_t getRootCount() const { return m_rootNodes.size(); }
    Node* getRoot(std::size_t i) const { return i < m_rootNodes.size() ? m_rootNodes[i] : nullptr; }
    const std::vector<Node*>& coordSysNodes() const { return m_coordSysNodes; }
    /// Every node depth first, each before its children.
    std::vector<Node*> allNodes() const;

    std::uint32_t toolVersion = 1;
    std::uint32_t formatVersion = 0x03050000u;
    double subFrameStart = 0.0;
    double subFrameEnd = 0.5;
    std::uint32_t subFrameCount = 2;
    bool assignOffsets = true;

    /// Places a fixed-size packed record array in its block; the byte offset of the array.
    std::uint32_t p_addNextPackedData(PackedAttr* packed, std::uint32_t byteSize);

    std::uint32_t getStaticDataSize() const { return m_static.total; }
    std::uint32_t getAnimatedDataSize() const { return m_animated.total; }
    const std::vector<std::shared_ptr<DataAttr>>& variableAttrs() const { return m_variable.attrs; }
    const std::vector<PackedAttr*>& variablePackedAttrs() const { return m_variablePacked; }

    // Playback over every animated data attribute (attributes whose element counts differ between
    // the frames keep the output's values).
    void interpolateAnimatedData(Frame* out, const Frame* b, float t) const;
    void catmullRomAnimatedData(Frame* out, const Frame* p1, const Frame* p2, const Frame* p3,
                                const float (&w)[4]) const;
    void blendAnimatedData(Frame* out, const Frame* base, const Frame* layer, float x) const;
    void blendDeltaAnimatedData(Frame* out, const Frame* d, float x) const;
    /// out <- b - a for every animated data attribute.
    void deltaAnimatedData(Frame* out, const Frame* a, const Frame* b) const;

    Take* getStaticTake() const { return m_staticTake.get(); }
    Takes& getTakes() { return m_takes; }
    const Takes& getTakes() const { return m_takes; }
    Ybbox3<float> getBBox() const;
    /// The takes' box around a time, widened by the static take's box.
    Ybbox3<float> getTimeBBox(const MayaTime& t) const;

    std::int32_t p_nextNodeID() { return m_nodeCount++; }
    std::uint32_t p_nextAttrID() { return m_attrCount++; }

private:
    friend class Take;
    struct DataAttrBlock {
        std::vector<std::shared_ptr<DataAttr>> attrs;
        std::uint32_t total = 0;
        void finalize(bool assign);
    };
    UserTags m_userTags;
    std::vector<Node*> m_rootNodes;
    std::vector<Node*> m_coordSysNodes;
    std::vector<Attr*> m_attributes;
    DataAttrBlock m_static, m_animated, m_variable;
    std::vector<PackedAttr*> m_variablePacked;
    std::map<std::uint32_t, DataAttr*> m_variableByID;
    std::map<std::uint32_t, PackedAttr*> m_variablePackedByID;
    std::int32_t m_nodeCount = 0;
    std::uint32_t m_attrCount = 0;
    std::unordered_map<std::string, Node*> m_nodesByPath;
    std::unique_ptr<Take> m_staticTake;
    Takes m_takes;
    std::unique_ptr<UserData> m_userData;
};

/// One frame of attribute data laid out for a scene.
class Frame {
public:
    /// Starts filling the frame for a scene; an access type other than static or animated is
    /// reported on ybwarn and keeps the fixed size of the previous write (false).
    bool beginWrite(const Scene* scene, AttrAccessType access);
    /// Reports every variable-size attribute of an animated frame still not placed.
    void endWrite();
    /// Back to the empty state; the buffer keeps its memory for the next frame.
    void clear();
    /// Records the element count and byte offset of a variable-size attribute in this frame and grows
    /// the buffer to hold them; false (with a warning) for a fixed-size attribute or a size beyond 4 GiB.
    bool setVariableAttr(const DataAttr* attr, std::uint32_t count, std::uint32_t offset);
    /// The same for the record array of a variable-size packed attribute (count records of its stride);
    /// its members are placed on their own, each at its first byte.
    bool setVariableAttr(const PackedAttr* attr, std::uint32_t count, std::uint32_t offset);
    /// Places a variable-size packed attribute's records after everything placed so far, and each
    /// member at its first byte within them.
    bool allocateVariableSizeAttr(const PackedAttr* attr, std::uint32_t count);
    /// Places a variable-size data attribute after everything placed so far.
    bool allocateVariableSizeAttr(const DataAttr* attr, std::uint32_t count);
    /// The step shared by the placements: records (count, offset) and grows the frame to hold
    /// byteCount bytes from the offset (once per sub-frame sample for a multi-sample attribute).
    bool setVariableAttr(const Attr* attr, std::uint32_t count, std::uint32_t offset, std::uint32_t byteCount);
    /// The attribute's data belong to this frame: animated data to animated frames, the rest to static ones.
    bool isAttrAccessible(const DataAttr* attr) const;
    /// False only for a variable-size attribute that beginWrite left unplaced and nothing placed since.
    bool isAttrAllocated(const Attr* attr) const;
    std::uint32_t getVariableAttrSize(const Attr* attr) const;
    std::uint32_t getVariableAttrOffset(const Attr* attr) const;
    /// Bytes a variable-size attribute needs at an offset with a count (sub-frames included), in 64 bits:
    /// up to the end of its last element, elements a stride apart (a record apart for packed members).
    static std::uint64_t variableExtent(const Scene& scene, const DataAttr& attr, std::uint32_t count,
                                        std::uint32_t offset);
    static std::uint64_t variableExtent(const Scene& scene, const PackedAttr& attr, std::uint32_t count,
                                        std::uint32_t offset);

    const Scene* getScene() const { return m_scene; }
    AttrAccessType getAccess() const { return m_access; }
    std::uint32_t getFrameSize() const { return m_fixedSize + m_variableSize; }
    std::uint32_t getFixedSize() const { return m_fixedSize; }
    std::uint32_t getVariableSize() const { return m_variableSize; }
    unsigned char* getData() { return m_data.empty() ? nullptr : m_data.data(); }
    const unsigned char* getData() const { return m_data.empty() ? nullptr : m_data.data(); }
    std::size_t getBufferSize() const { return m_data.size(); }

private:
    // A player marks its frames' access before anything is read into them.
    friend class ScenePlayer;
    /// Offset 0xFFFFFFFF with count 0: not placed.
    struct VarEntry {
        std::uint32_t count = 0;
        std::uint32_t offset = 0xFFFFFFFFu;
    };
    const Scene* m_scene = nullptr;
    AttrAccessType m_access = AccessUnset;
    std::uint32_t m_fixedSize = 0;
    std::uint32_t m_variableSize = 0;
    std::vector<unsigned char> m_data;
    std::map<std::uint32_t, VarEntry> m_var;
    bool place(std::uint32_t id, std::uint32_t count, std::uint32_t offset, std::uint64_t extent);
    /// The warning for a fixed-size attribute handed to a variable-size placement.
    void warnFixed(const char* verb, const Attr& attr, std::uint32_t fixedCount, std::uint32_t count) const;
};

}  // namespace Ybake
