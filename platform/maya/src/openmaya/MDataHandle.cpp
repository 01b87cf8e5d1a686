#include <maya/MDataHandle.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "detail/Access.h"
#include "detail/DataAccess.h"
#include "detail/DataObject.h"
#include "detail/NodeImpl.h"
#include "detail/PlugValue.h"

using namespace MayaInternal;

namespace {

const MMatrix kIdentity;

const Attribute* storeAttrOf(const Attribute* attr, int component) {
    return component >= 0 ? attr->parent : attr;
}

bool isTime(const Attribute* a) {
    return a && a->kind == AttrKind::Unit && a->unitType == MFnUnitAttribute::kTime;
}

void setDirtyTree(PlugData& d, bool dirty) {
    if (dirty) noteLevelChange();
    d.dirty = dirty;
    for (auto& e : d.elements) setDirtyTree(e.second, dirty);
    for (PlugData& c : d.children) setDirtyTree(c, dirty);
}

}  // namespace

namespace {

// Reads and writes through a handle in the store of its attribute.
struct HandleIo {
    PlugData* data;
    const Attribute* attr;
    const Attribute* storeAttr;
    int component;

    Store store() const { return storeAttr ? effectiveStore(data->value, *storeAttr) : Store::None; }
    int index(int c) const { return component >= 0 ? component : c; }
    double get(int c = 0) const { return data ? readNumber(data->value, store(), index(c)) : 0.0; }
    void set(int c, double x) const {
        if (!data || !storeAttr) return;
        Store s = store();
        if (storeAttr->kind == AttrKind::Generic) {
            s = Store::Double;
            data->value.genericStore = s;
            data->value.data = nullptr;
        }
        writeNumber(data->value, s, index(c), x);
    }
};

HandleIo io(PlugData* data, const Attribute* attr, int component) {
    return HandleIo{data, attr, attr ? storeAttrOf(attr, component) : nullptr, component};
}

}  // namespace

#define MAYA_HANDLE_IO io(fData, fAttr, fComponent)

bool MDataHandle::isNumeric() const {
    if (!fAttr) return false;
    const Store s = MAYA_HANDLE_IO.store();
    return s == Store::Short || s == Store::Int || s == Store::Int64 || s == Store::Float ||
           s == Store::Double;
}

bool MDataHandle::isGeneric(bool& numeric, bool& null) const {
    numeric = false;
    null = true;
    if (!fAttr || fAttr->kind != AttrKind::Generic) return false;
    numeric = isNumeric();
    null = !numeric && !(fData && fData->value.data);
    return true;
}

MFnNumericData::Type MDataHandle::numericType() const {
    if (!fAttr) return MFnNumericData::kInvalid;
    if (fAttr->kind == AttrKind::Enum) return MFnNumericData::kShort;
    if (fAttr->kind == AttrKind::Unit) return MFnNumericData::kDouble;
    if (fAttr->kind == AttrKind::Generic)
        return fData ? static_cast<MFnNumericData::Type>(fData->value.genericNumericType)
                     : MFnNumericData::kInvalid;
    if (fAttr->kind == AttrKind::Numeric || fAttr->isNumericCompound())
        return static_cast<MFnNumericData::Type>(fAttr->numericType);
    return MFnNumericData::kInvalid;
}

MFnData::Type MDataHandle::type() const {
    if (!fAttr) return MFnData::kInvalid;
    if (fData && fData->value.data && MAYA_HANDLE_IO.store() == Store::Data)
        return fData->value.data->dataType();
    switch (fAttr->kind) {
        case AttrKind::Typed:
            return static_cast<MFnData::Type>(fAttr->dataType);
        case AttrKind::Matrix:
            return MFnData::kMatrix;
        case AttrKind::Numeric:
        case AttrKind::Enum:
        case AttrKind::Unit:
            return MFnData::kNumeric;
        default:
            return isNumeric() ? MFnData::kNumeric : MFnData::kInvalid;
    }
}

MObject MDataHandle::attribute() {
    return fAttr ? MayaInternal::ApiAccess::object(const_cast<Attribute*>(fAttr)->shared_from_this())
                 : MObject();
}

MObject MDataHandle::data() {
    if (!fData) return MObject();
    if (fData->value.data) return MayaInternal::ApiAccess::object(fData->value.data);
    if (fAttr && fAttr->isNumericCompound() && fComponent < 0) {
        auto numeric = std::make_shared<NumericData>(fAttr->numericType);
        for (int c = 0; c < fAttr->componentCount(); ++c) numeric->values[c] = MAYA_HANDLE_IO.get(c);
        return MayaInternal::ApiAccess::object(numeric);
    }
    return MObject();
}

MStatus MDataHandle::copy(const MDataHandle& source) {
    if (!fData || !source.fData) return MStatus::kInvalidParameter;
    if (fComponent >= 0 || source.fComponent >= 0) {
        io(fData, fAttr, fComponent).set(0, io(source.fData, source.fAttr, source.fComponent).get(0));
        return MStatus::kSuccess;
    }
    const bool init = fData->initialised;
    noteLevelChange();
    *fData = deepCopy(*source.fData);
    fData->initialised = init || source.fData->initialised;
    return MStatus::kSuccess;
}

void MDataHandle::setClean() {
    if (fData) setDirtyTree(*fData, false);
}

namespace {

// The leaf's own array for a store, when the caller's type is that store's type.
short* ownArray(LeafValue& v, short*) {
    return v.s;
}
int* ownArray(LeafValue& v, int*) {
    return v.i;
}
float* ownArray(LeafValue& v, float*) {
    return v.f;
}
double* ownArray(LeafValue& v, double*) {
    return v.d;
}
std::int64_t* ownArray(LeafValue& v, std::int64_t*) {
    return &v.l;
}
template <class T>
T* ownArray(LeafValue&, T*) {
    return nullptr;
}

bool* lentArray(LentValue& l, bool*) {
    return l.b;
}
char* lentArray(LentValue& l, char*) {
    return l.c;
}
unsigned char* lentArray(LentValue& l, unsigned char*) {
    return l.uc;
}
short* lentArray(LentValue& l, short*) {
    return l.s;
}
int* lentArray(LentValue& l, int*) {
    return l.i;
}
std::int64_t* lentArray(LentValue& l, std::int64_t*) {
    return l.l;
}
float* lentArray(LentValue& l, float*) {
    return l.f;
}
double* lentArray(LentValue& l, double*) {
    return l.d;
}

template <class T>
constexpr Store ownStore() {
    if constexpr (std::is_same_v<T, short>) return Store::Short;
    if constexpr (std::is_same_v<T, int>) return Store::Int;
    if constexpr (std::is_same_v<T, std::int64_t>) return Store::Int64;
    if constexpr (std::is_same_v<T, float>) return Store::Float;
    if constexpr (std::is_same_v<T, double>) return Store::Double;
    return Store::None;
}

// Storage of `count` components of type T from the handle's own component on: the leaf's own
// array when T is its store's type (writes land in the data block), else the leaf's lent copy. A
// handle without data gets a zeroed scratch value of its thread.
template <class T>
T* lend(PlugData* data, const Attribute* attr, int component, int count) {
    static thread_local T scratch[4];
    if (!data || !attr) {
        for (T& x : scratch) x = T();
        return scratch;
    }
    LeafValue& v = data->value;
    const Attribute* storeAttr = storeAttrOf(attr, component);
    const int first = component >= 0 ? component : 0;
    const Store have = effectiveStore(v, *storeAttr);
    const bool time = isTime(attr);
    if (have == ownStore<T>() && !time) {
        if (T* own = ownArray(v, static_cast<T*>(nullptr))) return have == Store::Int64 ? own : own + first;
    }
    T* out = lentArray(v.lent, static_cast<T*>(nullptr)) + first;
    for (int k = 0; k < std::min(count, 4 - first); ++k) {
        if constexpr (std::is_same_v<T, std::int64_t>) {
            out[k] = readInt64(v, have, first + k);
        } else {
            const double x = readNumber(v, have, first + k);
            out[k] = static_cast<T>(time ? storedToTime(x) : x);
        }
    }
    return out;
}

bool holdsMatrix(const Attribute* a) {
    return a && (a->kind == AttrKind::Matrix ||
                 (a->kind == AttrKind::Typed && a->dataType == MFnData::kMatrix));
}

bool holdsString(const Attribute* a) {
    return a && a->kind == AttrKind::Typed && a->dataType == MFnData::kString;
}

// The leaf's own data object of type D, made (or unshared) so that writes through it stay in this
// leaf; null when the leaf holds other data and the attribute does not take D.
template <class D, class Value>
D* ownData(PlugData* data, bool takes, const Value& initial) {
    if (!data) return nullptr;
    auto d = std::dynamic_pointer_cast<D>(data->value.data);
    if (!d) {
        if (!takes) return nullptr;
        d = std::make_shared<D>(initial);
        data->value.data = d;
    } else if (d.use_count() > 2) {
        d = std::static_pointer_cast<D>(d->clone());
        data->value.data = d;
    }
    return d.get();
}

}  // namespace

#define MAYA_LEND(T, n) lend<T>(fData, fAttr, fComponent, n)

bool& MDataHandle::asBool() const {
    return *MAYA_LEND(bool, 1);
}
char& MDataHandle::asChar() const {
    return *MAYA_LEND(char, 1);
}
unsigned char& MDataHandle::asUChar() const {
    return *MAYA_LEND(unsigned char, 1);
}
short& MDataHandle::asShort() const {
    return *MAYA_LEND(short, 1);
}
int& MDataHandle::asInt() const {
    return *MAYA_LEND(int, 1);
}
MInt64& MDataHandle::asInt64() const {
    return *MAYA_LEND(std::int64_t, 1);
}
float& MDataHandle::asFloat() const {
    return *MAYA_LEND(float, 1);
}
double& MDataHandle::asDouble() const {
    return *MAYA_LEND(double, 1);
}

void*& MDataHandle::asAddr() const {
    static thread_local void* scratch = nullptr;
    if (!fData) {
        scratch = nullptr;
        return scratch;
    }
    LentValue& l = fData->value.lent;
    l.addr = reinterpret_cast<void*>(static_cast<std::intptr_t>(fData->value.l));
    return l.addr;
}

short2& MDataHandle::asShort2() const {
    return *reinterpret_cast<short2*>(MAYA_LEND(short, 2));
}
short3& MDataHandle::asShort3() const {
    return *reinterpret_cast<short3*>(MAYA_LEND(short, 3));
}
int2& MDataHandle::asInt2() const {
    return *reinterpret_cast<int2*>(MAYA_LEND(int, 2));
}
int3& MDataHandle::asInt3() const {
    return *reinterpret_cast<int3*>(MAYA_LEND(int, 3));
}
float2& MDataHandle::asFloat2() const {
    return *reinterpret_cast<float2*>(MAYA_LEND(float, 2));
}
float3& MDataHandle::asFloat3() const {
    return *reinterpret_cast<float3*>(MAYA_LEND(float, 3));
}
double2& MDataHandle::asDouble2() const {
    return *reinterpret_cast<double2*>(MAYA_LEND(double, 2));
}
double3& MDataHandle::asDouble3() const {
    return *reinterpret_cast<double3*>(MAYA_LEND(double, 3));
}
double4& MDataHandle::asDouble4() const {
    return *reinterpret_cast<double4*>(MAYA_LEND(double, 4));
}
MVector& MDataHandle::asVector() const {
    return *reinterpret_cast<MVector*>(MAYA_LEND(double, 3));
}
MFloatVector& MDataHandle::asFloatVector() const {
    return *reinterpret_cast<MFloatVector*>(MAYA_LEND(float, 3));
}

MMatrix& MDataHandle::asMatrix() const {
    static thread_local MMatrix scratch;
    if (MatrixData* m = ownData<MatrixData>(fData, holdsMatrix(fAttr), MMatrix())) return m->value;
    scratch = MMatrix();
    return scratch;
}

MFloatMatrix& MDataHandle::asFloatMatrix() const {
    static thread_local MFloatMatrix scratch;
    MatrixData* m = ownData<MatrixData>(fData, holdsMatrix(fAttr), MMatrix());
    if (!m) {
        scratch = MFloatMatrix();
        return scratch;
    }
    LentValue& l = fData->value.lent;
    l.fm = MFloatMatrix(m->value.matrix);
    return l.fm;
}

MString& MDataHandle::asString() const {
    static thread_local MString scratch;
    if (StringData* s = ownData<StringData>(fData, holdsString(fAttr), MString())) return s->value;
    scratch = MString();
    return scratch;
}

MTime MDataHandle::asTime() const {
    return MTime(asDouble(), MTime::uiUnit());
}
MAngle MDataHandle::asAngle() const {
    return MAngle(MAYA_HANDLE_IO.get(), MAngle::kRadians);
}
MDistance MDataHandle::asDistance() const {
    return MDistance(MAYA_HANDLE_IO.get(), MDistance::kCentimeters);
}

namespace {

MObject dataOfType(PlugData* data, MFnData::Type type) {
    if (!data || !data->value.data || data->value.data->dataType() != type) return MObject();
    return MayaInternal::ApiAccess::object(data->value.data);
}

}  // namespace

MObject MDataHandle::asMesh() const {
    return dataOfType(fData, MFnData::kMesh);
}
MObject MDataHandle::asNurbsCurve() const {
    return dataOfType(fData, MFnData::kNurbsCurve);
}
MObject MDataHandle::asNurbsSurface() const {
    return dataOfType(fData, MFnData::kNurbsSurface);
}
MObject MDataHandle::asSubdSurface() const {
    return dataOfType(fData, MFnData::kSubdSurface);
}

namespace {

// A copy of the geometry with the matrix it carries applied to its points.
MObject transformedOf(const MObject& geometry) {
    DataPtr d = dataOf(geometry);
    DataPtr t = d ? d->transformedCopy() : nullptr;
    return t ? MayaInternal::ApiAccess::object(t) : geometry;
}

}  // namespace

MObject MDataHandle::asMeshTransformed() const {
    return transformedOf(asMesh());
}
MObject MDataHandle::asNurbsCurveTransformed() const {
    return transformedOf(asNurbsCurve());
}
MObject MDataHandle::asNurbsSurfaceTransformed() const {
    return transformedOf(asNurbsSurface());
}

MPxData* MDataHandle::asPluginData() const {
    auto p = fData ? std::dynamic_pointer_cast<PluginData>(fData->value.data) : nullptr;
    return p ? p->data : nullptr;
}

const MMatrix& MDataHandle::geometryTransformMatrix() const {
    return fData && fData->value.data ? fData->value.data->geometryMatrix : kIdentity;
}

void MDataHandle::set(bool value) {
    MAYA_HANDLE_IO.set(0, value ? 1 : 0);
}
void MDataHandle::set(char value) {
    MAYA_HANDLE_IO.set(0, value);
}
void MDataHandle::set(short value) {
    MAYA_HANDLE_IO.set(0, value);
}
void MDataHandle::set(int value) {
    MAYA_HANDLE_IO.set(0, value);
}

void MDataHandle::set(MInt64 value) {
    if (!fData || !fAttr) return;
    const HandleIo h = MAYA_HANDLE_IO;
    writeInt64(fData->value, h.store(), h.index(0), value);
}

void MDataHandle::set(float value) {
    set(static_cast<double>(value));
}
void MDataHandle::set(double value) {
    MAYA_HANDLE_IO.set(0, isTime(fAttr) ? timeToStored(value) : value);
}

void MDataHandle::set(const MMatrix& value) {
    if (fData) fData->value.data = std::make_shared<MatrixData>(value);
}

void MDataHandle::set(const MFloatMatrix& value) {
    double m[4][4];
    value.get(m);
    set(MMatrix(m));
}

void MDataHandle::set(const MVector& v) {
    set(v.x, v.y, v.z);
}
void MDataHandle::set(const MFloatVector& v) {
    set(v.x, v.y, v.z);
}

void MDataHandle::set(short v1, short v2) {
    set(double(v1), double(v2));
}
void MDataHandle::set(int v1, int v2) {
    set(double(v1), double(v2));
}
void MDataHandle::set(float v1, float v2) {
    set(double(v1), double(v2));
}

void MDataHandle::set(double v1, double v2) {
    const HandleIo h = MAYA_HANDLE_IO;
    h.set(0, v1);
    h.set(1, v2);
}

void MDataHandle::set(short v1, short v2, short v3) {
    set(double(v1), double(v2), double(v3));
}
void MDataHandle::set(int v1, int v2, int v3) {
    set(double(v1), double(v2), double(v3));
}
void MDataHandle::set(float v1, float v2, float v3) {
    set(double(v1), double(v2), double(v3));
}

void MDataHandle::set(double v1, double v2, double v3) {
    const HandleIo h = MAYA_HANDLE_IO;
    h.set(0, v1);
    h.set(1, v2);
    h.set(2, v3);
}

void MDataHandle::set4Double(double v1, double v2, double v3, double v4) {
    const HandleIo h = MAYA_HANDLE_IO;
    h.set(0, v1);
    h.set(1, v2);
    h.set(2, v3);
    h.set(3, v4);
}

void MDataHandle::set(const MString& value) {
    if (!fData) return;
    fData->value.data = std::make_shared<StringData>(value);
    if (fAttr && fAttr->kind == AttrKind::Generic) fData->value.genericStore = Store::Data;
}

void MDataHandle::set(const MTime& value) {
    MAYA_HANDLE_IO.set(0, value.as(MTime::kSeconds));
}
void MDataHandle::set(const MAngle& value) {
    MAYA_HANDLE_IO.set(0, value.asRadians());
}
void MDataHandle::set(const MDistance& value) {
    MAYA_HANDLE_IO.set(0, value.asCentimeters());
}

MStatus MDataHandle::set(const MObject& object) {
    if (!fData || !fAttr) return MStatus::kInvalidParameter;
    DataPtr data = dataOf(object);
    if (!object.isNull() && !data) return MStatus::kInvalidParameter;
    if (auto numeric = std::dynamic_pointer_cast<NumericData>(data); numeric && fAttr->isNumericCompound()) {
        for (int c = 0; c < fAttr->componentCount(); ++c) MAYA_HANDLE_IO.set(c, numeric->values[c]);
        return MStatus::kSuccess;
    }
    fData->value.data = data ? data->clone() : nullptr;
    if (fAttr->kind == AttrKind::Generic) fData->value.genericStore = Store::Data;
    return MStatus::kSuccess;
}

MStatus MDataHandle::set(MPxData* data) {
    if (!fData) return MStatus::kInvalidParameter;
    fData->value.data = data ? std::make_shared<PluginData>(data) : nullptr;
    return MStatus::kSuccess;
}

void MDataHandle::setAddr(void* value) {
    if (fData) fData->value.l = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value));
}

void MDataHandle::setGenericBool(bool value, bool) {
    setGenericDouble(value ? 1 : 0, true);
}
void MDataHandle::setGenericInt(int value, bool) {
    setGenericDouble(value, true);
}
void MDataHandle::setGenericFloat(float value, bool) {
    setGenericDouble(value, true);
}

void MDataHandle::setGenericDouble(double value, bool) {
    if (!fData) return;
    fData->value.data = nullptr;
    fData->value.genericStore = Store::Double;
    fData->value.genericNumericType = MFnNumericData::kDouble;
    fData->value.d[0] = value;
}

MDataHandle MDataHandle::child(const MObject& attribute) {
    auto a = attributeOf(attribute);
    if (!fData || !fAttr || !a || a->parent != fAttr) return MDataHandle();
    if (fAttr->isNumericCompound()) return DataAccess::handle(fNode, fData, a.get(), a->componentIndex);
    const int ci = fAttr->childIndex(a.get());
    if (ci < 0) return MDataHandle();
    if (fData->children.size() != fAttr->children.size()) fAttr->initialise(*fData);
    PlugData* c = &fData->children[ci];
    if (!c->initialised && !a->array) a->initialise(*c);
    return DataAccess::handle(fNode, c, a.get(), -1);
}

MDataHandle MDataHandle::child(const MPlug& plug) {
    return child(plug.attribute());
}
