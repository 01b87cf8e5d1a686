/*
 * Defines the value type names of usda, such as float3 and color3f[], and the lookups from text,
 * C++ type or value to a name. A name points at an entry in one shared registry. SdfValueTypeNames
 * is built on first use through its factory, which runs Fill once; Fill calls Add per type, and
 * Add makes the scalar entry, the array entry and their keys. The FindType functions trigger that
 * build before reading the registry. Comparison, hashing and stream output for small value types
 * follow at the end.
 */
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/sdf/schema.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/base/vt/value.h"

#include <map>
#include <memory>
#include <ostream>
#include <typeindex>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

TF_DEFINE_PUBLIC_TOKENS(SdfValueRoleNames, SDF_VALUE_ROLE_NAME_TOKENS);
TF_DEFINE_PUBLIC_TOKENS(SdfFieldKeys, SDF_FIELD_KEYS);
TF_DEFINE_PUBLIC_TOKENS(SdfChildrenKeys, SDF_CHILDREN_KEYS);

struct Sdf_ValueTypeImpl {
    TfToken name;
    TfType type;
    std::string cppName;
    TfToken role;
    VtValue defaultValue;
    // A scalar entry has scalar pointing at itself and array at its partner; an array entry has
    // array pointing at itself and scalar at its partner. IsScalar and IsArray compare these links
    // with the entry's own address.
    const Sdf_ValueTypeImpl *scalar = nullptr;
    const Sdf_ValueTypeImpl *array = nullptr;
};

struct Sdf_ValueTypeAccess {
    static SdfValueTypeName Make(const Sdf_ValueTypeImpl *impl) { return SdfValueTypeName(impl); }
    static const Sdf_ValueTypeImpl *Impl(const SdfValueTypeName &n) { return n._impl; }
};

namespace {

// Matrices default to the identity, as USD's value types do; everything else to zero or empty.
template <class T>
T DefaultOf() {
    // Chosen at compile time because T(1) does not compile for types such as std::string. For a
    // matrix T(1) puts 1 on the diagonal and 0 elsewhere.
    if constexpr (std::is_same<T, GfMatrix2d>::value || std::is_same<T, GfMatrix3d>::value ||
                  std::is_same<T, GfMatrix4d>::value)
        return T(1);
    else
        return T();
}

// The registry owns every type name; names and aliases map to them.
struct Registry {
    // Held by unique_ptr so that an entry keeps its address while the vector grows. The maps, the
    // scalar and array links and the names handed out all point straight at entries.
    std::vector<std::unique_ptr<Sdf_ValueTypeImpl>> impls;
    std::map<TfToken, const Sdf_ValueTypeImpl *> byName;
    // One C++ type can stand behind several names, and the role tells them apart: GfVec3f with no
    // role is float3, with the Point role point3f and with the Color role color3f.
    std::map<std::pair<std::type_index, TfToken>, const Sdf_ValueTypeImpl *> byTypeAndRole;
};

Registry &GetRegistry() {
    // Never deleted, so names kept in static objects still point at live entries during shutdown.
    // There is no lock: writing happens in Fill, inside the one-time build in New, and the lookups
    // wait for that build by calling SdfValueTypeNames.Get() first.
    static Registry *r = new Registry;
    return *r;
}

}  // namespace

// Makes these types known to TfType, which Add relies on when it calls TfType::Find for
// SdfAssetPath, SdfTimeCode and their arrays. The others, such as SdfPath and the list ops, get no
// entry in Fill, so FindType answers an invalid name for them.
TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define<SdfAssetPath>();
    TfType::Define<VtArray<SdfAssetPath>>();
    TfType::Define<SdfTimeCode>();
    TfType::Define<VtArray<SdfTimeCode>>();
    TfType::Define<SdfPath>();
    TfType::Define<SdfPathVector>();
    TfType::Define<TfTokenVector>();
    TfType::Define<SdfSpecifier>();
    TfType::Define<SdfVariability>();
    TfType::Define<SdfTokenListOp>();
    TfType::Define<SdfPathListOp>();
    TfType::Define<SdfStringListOp>();
    TfType::Define<SdfVariantSelectionMap>();
    TfType::Define<SdfIntListOp>();
    TfType::Define<SdfPayloadListOp>();
    TfType::Define<SdfPayload>();
    TfType::Define<SdfLayerOffset>();
    TfType::Define<SdfTimeSampleMap>();
}

struct Sdf_ValueTypeNamesType::_Init {
    template <class T>
    static void Add(SdfValueTypeName &scalar, SdfValueTypeName &array, const char *name, const char *cppName,
                    const TfToken &role) {
        // Add<GfVec3f> with color3f and the Color role makes the entries color3f and color3f[],
        // the second with C++ name VtArray<GfVec3f> and an empty array as default, and both with
        // the role.
        Registry &r = GetRegistry();
        auto s = std::make_unique<Sdf_ValueTypeImpl>();
        auto a = std::make_unique<Sdf_ValueTypeImpl>();
        s->name = TfToken(name);
        s->type = TfType::Find<T>();
        s->cppName = cppName;
        s->role = role;
        s->defaultValue = VtValue(DefaultOf<T>());
        a->name = TfToken(std::string(name) + "[]");
        a->type = TfType::Find<VtArray<T>>();
        a->cppName = "VtArray<" + std::string(cppName) + ">";
        a->role = role;
        a->defaultValue = VtValue(VtArray<T>());
        s->scalar = s.get();
        s->array = a.get();
        a->scalar = s.get();
        a->array = a.get();
        r.byName[s->name] = s.get();
        r.byName[a->name] = a.get();
        // emplace keeps the first entry for a pair, unlike the assignments to byName, where the
        // last one wins. A second name with the same type and role would be found by name but not
        // by type; the pairs in Fill are all different.
        r.byTypeAndRole.emplace(std::make_pair(std::type_index(typeid(T)), role), s.get());
        r.byTypeAndRole.emplace(std::make_pair(std::type_index(typeid(VtArray<T>)), role), a.get());
        scalar = Sdf_ValueTypeAccess::Make(s.get());
        array = Sdf_ValueTypeAccess::Make(a.get());
        r.impls.push_back(std::move(s));
        r.impls.push_back(std::move(a));
    }

    // A type added here needs its two members in Sdf_ValueTypeNamesType and, if its C++ type is
    // new, an entry in Table() in textValue.cpp, or its values cannot be read from or written to
    // text.
    static void Fill(Sdf_ValueTypeNamesType *t) {
    Add<bool>(t->Bool, t->BoolArray, "bool", "bool", TfToken());
    Add<unsigned char>(t->UChar, t->UCharArray, "uchar", "unsigned char", TfToken());
    Add<int>(t->Int, t->IntArray, "int", "int", TfToken());
    Add<unsigned int>(t->UInt, t->UIntArray, "uint", "unsigned int", TfToken());
    Add<int64_t>(t->Int64, t->Int64Array, "int64", "int64_t", TfToken());
    Add<uint64_t>(t->UInt64, t->UInt64Array, "uint64", "uint64_t", TfToken());
    Add<GfHalf>(t->Half, t->HalfArray, "half", "GfHalf", TfToken());
    Add<float>(t->Float, t->FloatArray, "float", "float", TfToken());
    Add<double>(t->Double, t->DoubleArray, "double", "double", TfToken());
    Add<SdfTimeCode>(t->TimeCode, t->TimeCodeArray, "timecode", "SdfTimeCode", TfToken());
    Add<std::string>(t->String, t->StringArray, "string", "std::string", TfToken());
    Add<TfToken>(t->Token, t->TokenArray, "token", "TfToken", TfToken());
    Add<SdfAssetPath>(t->Asset, t->AssetArray, "asset", "SdfAssetPath", TfToken());
    Add<GfVec2i>(t->Int2, t->Int2Array, "int2", "GfVec2i", TfToken());
    Add<GfVec2h>(t->Half2, t->Half2Array, "half2", "GfVec2h", TfToken());
    Add<GfVec2f>(t->Float2, t->Float2Array, "float2", "GfVec2f", TfToken());
    Add<GfVec2d>(t->Double2, t->Double2Array, "double2", "GfVec2d", TfToken());
    Add<GfVec3i>(t->Int3, t->Int3Array, "int3", "GfVec3i", TfToken());
    Add<GfVec3h>(t->Half3, t->Half3Array, "half3", "GfVec3h", TfToken());
    Add<GfVec3f>(t->Float3, t->Float3Array, "float3", "GfVec3f", TfToken());
    Add<GfVec3d>(t->Double3, t->Double3Array, "double3", "GfVec3d", TfToken());
    Add<GfVec4i>(t->Int4, t->Int4Array, "int4", "GfVec4i", TfToken());
    Add<GfVec4h>(t->Half4, t->Half4Array, "half4", "GfVec4h", TfToken());
    Add<GfVec4f>(t->Float4, t->Float4Array, "float4", "GfVec4f", TfToken());
    Add<GfVec4d>(t->Double4, t->Double4Array, "double4", "GfVec4d", TfToken());
    Add<GfVec3h>(t->Point3h, t->Point3hArray, "point3h", "GfVec3h", SdfValueRoleNames->Point);
    Add<GfVec3f>(t->Point3f, t->Point3fArray, "point3f", "GfVec3f", SdfValueRoleNames->Point);
    Add<GfVec3d>(t->Point3d, t->Point3dArray, "point3d", "GfVec3d", SdfValueRoleNames->Point);
    Add<GfVec3h>(t->Vector3h, t->Vector3hArray, "vector3h", "GfVec3h", SdfValueRoleNames->Vector);
    Add<GfVec3f>(t->Vector3f, t->Vector3fArray, "vector3f", "GfVec3f", SdfValueRoleNames->Vector);
    Add<GfVec3d>(t->Vector3d, t->Vector3dArray, "vector3d", "GfVec3d", SdfValueRoleNames->Vector);
    Add<GfVec3h>(t->Normal3h, t->Normal3hArray, "normal3h", "GfVec3h", SdfValueRoleNames->Normal);
    Add<GfVec3f>(t->Normal3f, t->Normal3fArray, "normal3f", "GfVec3f", SdfValueRoleNames->Normal);
    Add<GfVec3d>(t->Normal3d, t->Normal3dArray, "normal3d", "GfVec3d", SdfValueRoleNames->Normal);
    Add<GfVec3h>(t->Color3h, t->Color3hArray, "color3h", "GfVec3h", SdfValueRoleNames->Color);
    Add<GfVec3f>(t->Color3f, t->Color3fArray, "color3f", "GfVec3f", SdfValueRoleNames->Color);
    Add<GfVec3d>(t->Color3d, t->Color3dArray, "color3d", "GfVec3d", SdfValueRoleNames->Color);
    Add<GfVec4h>(t->Color4h, t->Color4hArray, "color4h", "GfVec4h", SdfValueRoleNames->Color);
    Add<GfVec4f>(t->Color4f, t->Color4fArray, "color4f", "GfVec4f", SdfValueRoleNames->Color);
    Add<GfVec4d>(t->Color4d, t->Color4dArray, "color4d", "GfVec4d", SdfValueRoleNames->Color);
    Add<GfQuath>(t->Quath, t->QuathArray, "quath", "GfQuath", TfToken());
    Add<GfQuatf>(t->Quatf, t->QuatfArray, "quatf", "GfQuatf", TfToken());
    Add<GfQuatd>(t->Quatd, t->QuatdArray, "quatd", "GfQuatd", TfToken());
    Add<GfMatrix2d>(t->Matrix2d, t->Matrix2dArray, "matrix2d", "GfMatrix2d", TfToken());
    Add<GfMatrix3d>(t->Matrix3d, t->Matrix3dArray, "matrix3d", "GfMatrix3d", TfToken());
    Add<GfMatrix4d>(t->Matrix4d, t->Matrix4dArray, "matrix4d", "GfMatrix4d", TfToken());
    // Shares GfMatrix4d with matrix4d, so a lookup by type with an empty role gives matrix4d and
    // one with the Frame role gives frame4d.
    Add<GfMatrix4d>(t->Frame4d, t->Frame4dArray, "frame4d", "GfMatrix4d", SdfValueRoleNames->Frame);
    Add<GfVec2h>(t->TexCoord2h, t->TexCoord2hArray, "texCoord2h", "GfVec2h", SdfValueRoleNames->TextureCoordinate);
    Add<GfVec2f>(t->TexCoord2f, t->TexCoord2fArray, "texCoord2f", "GfVec2f", SdfValueRoleNames->TextureCoordinate);
    Add<GfVec2d>(t->TexCoord2d, t->TexCoord2dArray, "texCoord2d", "GfVec2d", SdfValueRoleNames->TextureCoordinate);
    Add<GfVec3h>(t->TexCoord3h, t->TexCoord3hArray, "texCoord3h", "GfVec3h", SdfValueRoleNames->TextureCoordinate);
    Add<GfVec3f>(t->TexCoord3f, t->TexCoord3fArray, "texCoord3f", "GfVec3f", SdfValueRoleNames->TextureCoordinate);
    Add<GfVec3d>(t->TexCoord3d, t->TexCoord3dArray, "texCoord3d", "GfVec3d", SdfValueRoleNames->TextureCoordinate);
    }
};

Sdf_ValueTypeNamesType::Sdf_ValueTypeNamesType() = default;
Sdf_ValueTypeNamesType::~Sdf_ValueTypeNamesType() = default;

// The registry is filled once, whichever thread comes first.
Sdf_ValueTypeNamesType *Sdf_ValueTypeNamesFactory::New() {
    // Fill must not run twice: byName would move to the new entries while byTypeAndRole kept the
    // old ones, and the same name would then have two addresses and two hashes.
    static Sdf_ValueTypeNamesType *built = [] {
        auto *t = new Sdf_ValueTypeNamesType;
        Sdf_ValueTypeNamesType::_Init::Fill(t);
        return t;
    }();
    // TfStaticData deletes a losing candidate, so each call hands out its own copy of the one
    // table; the copies name the same registry entries.
    return new Sdf_ValueTypeNamesType(*built);
}

TfStaticData<Sdf_ValueTypeNamesType, Sdf_ValueTypeNamesFactory> SdfValueTypeNames;

// A null _impl is the invalid name, which failed lookups return. The accessors below accept it and
// give empty results.
SdfValueTypeName::SdfValueTypeName() : _impl(nullptr) {}

TfToken SdfValueTypeName::GetAsToken() const { return _impl ? _impl->name : TfToken(); }
const TfType &SdfValueTypeName::GetType() const {
    static const TfType unknown;
    return _impl ? _impl->type : unknown;
}
const std::string &SdfValueTypeName::GetCPPTypeName() const {
    static const std::string empty;
    return _impl ? _impl->cppName : empty;
}
const TfToken &SdfValueTypeName::GetRole() const {
    static const TfToken empty;
    return _impl ? _impl->role : empty;
}
const VtValue &SdfValueTypeName::GetDefaultValue() const {
    static const VtValue empty;
    return _impl ? _impl->defaultValue : empty;
}
SdfValueTypeName SdfValueTypeName::GetScalarType() const { return SdfValueTypeName(_impl ? _impl->scalar : nullptr); }
SdfValueTypeName SdfValueTypeName::GetArrayType() const { return SdfValueTypeName(_impl ? _impl->array : nullptr); }
bool SdfValueTypeName::IsScalar() const { return _impl && _impl->scalar == _impl; }
bool SdfValueTypeName::IsArray() const { return _impl && _impl->array == _impl; }
bool SdfValueTypeName::operator==(const std::string &rhs) const { return _impl && _impl->name == rhs; }
bool SdfValueTypeName::operator==(const TfToken &rhs) const { return _impl && _impl->name == rhs; }
// There is one entry per name, so its address will do as the hash. The value can differ between
// runs and is of no use in saved data.
size_t SdfValueTypeName::GetHash() const { return std::hash<const void *>()(_impl); }

std::ostream &operator<<(std::ostream &out, const SdfValueTypeName &typeName) { return out << typeName.GetAsToken(); }

// --- schema lookups ---

SdfSchema::SdfSchema() = default;

const SdfSchema &SdfSchema::GetInstance() {
    static const SdfSchema *schema = new SdfSchema;
    return *schema;
}

SdfValueTypeName SdfSchema::FindType(const TfToken &typeName) const {
    // Forces the build; without it a lookup made before any other use of SdfValueTypeNames would
    // search an empty registry.
    SdfValueTypeNames.Get();
    Registry &r = GetRegistry();
    auto it = r.byName.find(typeName);
    return it == r.byName.end() ? SdfValueTypeName() : Sdf_ValueTypeAccess::Make(it->second);
}

SdfValueTypeName SdfSchema::FindType(const char *typeName) const { return FindType(TfToken(typeName)); }
SdfValueTypeName SdfSchema::FindType(std::string const &typeName) const { return FindType(TfToken(typeName)); }

SdfValueTypeName SdfSchema::FindType(const TfType &type, const TfToken &role) const {
    SdfValueTypeNames.Get();
    if (type.IsUnknown())
        return SdfValueTypeName();
    Registry &r = GetRegistry();
    // The role has to match exactly, with no fall back to the plain type: GfVec2i with the Color
    // role gives an invalid name, though int2 exists.
    auto it = r.byTypeAndRole.find({std::type_index(type.GetTypeid()), role});
    return it == r.byTypeAndRole.end() ? SdfValueTypeName() : Sdf_ValueTypeAccess::Make(it->second);
}

// A VtValue knows its C++ type but no role, so the caller has to supply one: a GfVec3f gives
// color3f only when the Color role is passed.
SdfValueTypeName SdfSchema::FindType(const VtValue &value, const TfToken &role) const {
    return FindType(value.GetType(), role);
}

// --- small value types ---

SdfAssetPath::SdfAssetPath() = default;
SdfAssetPath::SdfAssetPath(const std::string &path) : _assetPath(path) {}
SdfAssetPath::SdfAssetPath(const std::string &path, const std::string &resolvedPath)
    : _assetPath(path), _resolvedPath(resolvedPath) {}
// Orders by the path as given and looks at the resolved path only to break a tie, so equal paths
// that resolve to different places remain distinct in sorted containers.
bool SdfAssetPath::operator<(const SdfAssetPath &rhs) const {
    return _assetPath < rhs._assetPath || (_assetPath == rhs._assetPath && _resolvedPath < rhs._resolvedPath);
}
size_t SdfAssetPath::GetHash() const {
    return std::hash<std::string>()(_assetPath) * 1000003u ^ std::hash<std::string>()(_resolvedPath);
}
std::ostream &operator<<(std::ostream &out, const SdfAssetPath &ap) { return out << "@" << ap.GetAssetPath() << "@"; }
std::ostream &operator<<(std::ostream &out, const SdfTimeCode &t) { return out << TfStringify(t.GetValue()); }

std::ostream &operator<<(std::ostream &out, SdfSpecifier s) {
    // The default covers integers cast to SdfSpecifier that match no case above.
    switch (s) {
    case SdfSpecifierDef: return out << "def";
    case SdfSpecifierOver: return out << "over";
    case SdfSpecifierClass: return out << "class";
    default: return out << "<invalid specifier>";
    }
}
std::ostream &operator<<(std::ostream &out, SdfVariability v) {
    return out << (v == SdfVariabilityUniform ? "uniform" : v == SdfVariabilityVarying ? "varying" : "<invalid variability>");
}

SdfValueTypeName SdfGetValueTypeNameForValue(const VtValue &value) { return SdfSchema::GetInstance().FindType(value); }

PXR_NAMESPACE_CLOSE_SCOPE
