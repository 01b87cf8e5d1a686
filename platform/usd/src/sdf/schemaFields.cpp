// The fields the schema knows: the built-in ones, and those registered plug-ins declare under
// "SdfMetadata". Plug-in fields are read again whenever more plug-ins have been registered, so
// a field is known as soon as the plugInfo.json declaring it is.

#include "pxr/usd/sdf/schema.h"

#include "pluginFields.h"
#include "pxr/usd/sdf/detail/layerEdits.h"

#include "pxr/base/js/value.h"
#include "pxr/base/plug/registry.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/vt/dictionary.h"
#include "pxr/base/vt/types.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/assetPath.h"
#include "pxr/usd/sdf/listOp.h"
#include "pxr/usd/sdf/payload.h"
#include "pxr/usd/sdf/types.h"

#include <map>
#include <mutex>
#include <set>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// State shared by all the lookups below. The members are read and changed with the mutex held, but
// pointers to values in the map are used after it is released. That works because a std::map
// doesn't move its nodes on insertion.
struct FieldTable {
    std::mutex mutex;
    // Entries are never erased or overwritten, so references handed out stay valid.
    std::map<TfToken, VtValue> fields;
    // Plug-ins already visited, whether or not their declarations were usable, so each is parsed
    // and has its errors reported once.
    std::set<const PlugPlugin *> readPlugins;
    // The fields plug-ins declared (a subset of `fields`).
    std::set<TfToken> pluginFields;
    bool builtinsDone = false;
};

FieldTable &table() {
    // Never deleted, so lookups made while other static objects are being destroyed still find a
    // live table.
    static FieldTable *t = new FieldTable;
    return *t;
}

// Runs once, with the mutex held and before any plug-in is read, which is what reserves the
// built-in names.
void addBuiltins(FieldTable &t) {
    auto &f = t.fields;
    // Each key starts with an empty value, meaning registered but without a fallback, and the
    // assignments further down replace some of these. Overwriting is harmless at this point
    // because findField has not yet returned a pointer into the map.
    for (const TfToken &key : SdfFieldKeys->allTokens)
        f.emplace(key, VtValue());
    for (const TfToken &key : SdfChildrenKeys->allTokens)
        f.emplace(key, VtValue());
    f[SdfFieldKeys->Active] = VtValue(true);
    f[SdfFieldKeys->Hidden] = VtValue(false);
    f[SdfFieldKeys->Instanceable] = VtValue(false);
    f[SdfFieldKeys->Custom] = VtValue(false);
    f[SdfFieldKeys->Comment] = VtValue(std::string());
    f[SdfFieldKeys->Documentation] = VtValue(std::string());
    f[SdfFieldKeys->DisplayGroup] = VtValue(std::string());
    f[SdfFieldKeys->DisplayName] = VtValue(std::string());
    f[SdfFieldKeys->Kind] = VtValue(TfToken());
    f[SdfFieldKeys->TypeName] = VtValue(TfToken());
    f[SdfFieldKeys->DefaultPrim] = VtValue(TfToken());
    f[SdfFieldKeys->Specifier] = VtValue(SdfSpecifierOver);
    f[SdfFieldKeys->Variability] = VtValue(SdfVariabilityVarying);
    f[SdfFieldKeys->StartTimeCode] = VtValue(0.0);
    f[SdfFieldKeys->EndTimeCode] = VtValue(0.0);
    f[SdfFieldKeys->FramesPerSecond] = VtValue(24.0);
    f[SdfFieldKeys->TimeCodesPerSecond] = VtValue(24.0);
    f[SdfFieldKeys->CustomData] = VtValue(VtDictionary());
    f[SdfFieldKeys->CustomLayerData] = VtValue(VtDictionary());
    f[SdfFieldKeys->AssetInfo] = VtValue(VtDictionary());
    f[SdfFieldKeys->TimeSamples] = VtValue(SdfTimeSampleMap());
    f[SdfFieldKeys->TargetPaths] = VtValue(SdfPathListOp());
    f[SdfFieldKeys->ConnectionPaths] = VtValue(SdfPathListOp());
    f[SdfFieldKeys->Payload] = VtValue(SdfPayloadListOp());
    f[SdfFieldKeys->SubLayers] = VtValue(std::vector<std::string>());
    f[SdfFieldKeys->AllowedTokens] = VtValue(VtTokenArray());
    f[SdfFieldKeys->VariantSelection] = VtValue(SdfVariantSelectionMap());
    f[SdfFieldKeys->VariantSetNames] = VtValue(SdfStringListOp());
}

// One JSON element as the scalar C++ type the value type name holds; false when it cannot be.
template <class T>
bool scalarFromJson(const JsValue &j, T *out);

template <>
bool scalarFromJson(const JsValue &j, bool *out) {
    // No conversion from numbers: a default of 1 is refused for a bool field.
    if (!j.IsBool())
        return false;
    *out = j.GetBool();
    return true;
}
template <>
bool scalarFromJson(const JsValue &j, int *out) {
    // The unsigned test precedes GetInt64 because a large unsigned value doesn't fit a signed
    // 64-bit integer. The range test then keeps GetInt from losing bits: 2147483647 passes and
    // 2147483648 fails. A real such as 2.5 is refused, not rounded.
    if (!j.IsInt() || j.IsUInt64() || j.GetInt64() < INT32_MIN || j.GetInt64() > INT32_MAX)
        return false;
    *out = j.GetInt();
    return true;
}
template <>
bool scalarFromJson(const JsValue &j, double *out) {
    // Whole numbers count too, so a default written as 24 becomes 24.0.
    if (!j.IsInt() && !j.IsReal())
        return false;
    *out = j.GetReal();
    return true;
}
template <>
bool scalarFromJson(const JsValue &j, float *out) {
    double d = 0;
    // Going through the double conversion makes float fields accept the same whole and real
    // numbers, which are then narrowed.
    if (!scalarFromJson(j, &d))
        return false;
    *out = static_cast<float>(d);
    return true;
}
template <>
bool scalarFromJson(const JsValue &j, std::string *out) {
    if (!j.IsString())
        return false;
    *out = j.GetString();
    return true;
}
template <>
bool scalarFromJson(const JsValue &j, TfToken *out) {
    if (!j.IsString())
        return false;
    *out = TfToken(j.GetString());
    return true;
}
template <>
bool scalarFromJson(const JsValue &j, SdfAssetPath *out) {
    if (!j.IsString())
        return false;
    *out = SdfAssetPath(j.GetString());
    return true;
}

// Wraps the converted JSON in a VtValue holding exactly T or VtArray<T>. The shape must match the
// declared type: a bare 1 is refused for an array, and [1] for a scalar. On failure the output is
// left untouched.
template <class T>
bool valueFromJson(const JsValue &j, bool array, VtValue *out) {
    if (!array) {
        T v{};
        if (!scalarFromJson(j, &v))
            return false;
        *out = VtValue(v);
        return true;
    }
    if (!j.IsArray())
        return false;
    // An empty JSON array yields an empty VtArray<T>, which still carries the element type, unlike
    // an empty VtValue.
    VtArray<T> a;
    for (const JsValue &e : j.GetJsArray()) {
        T v{};
        // One bad element rejects the whole array: [1, 2, "x"] for int gives no value, not a
        // shortened one.
        if (!scalarFromJson(e, &v))
            return false;
        a.push_back(v);
    }
    *out = VtValue(a);
    return true;
}

// The field's fallback from its "type" and optional "default"; false (with an error) when the
// declaration cannot be used.
bool pluginFallback(const std::string &plugin, const std::string &field, const JsObject &decl, VtValue *out) {
    const auto type = decl.find("type");
    if (type == decl.end() || !type->second.IsString()) {
        TF_CODING_ERROR("Plugin '%s' metadata field '%s' has no 'type'", plugin.c_str(), field.c_str());
        return false;
    }
    // Dictionaries are not value type names, yet USD allows them as metadata.
    if (type->second.GetString() == "dictionary") {
        *out = VtValue(VtDictionary());
        return true;
    }
    // Resolved by the schema's type names, so an array type is recognised here as well, and its
    // element type is taken apart further down.
    const SdfValueTypeName t = SdfSchema::GetInstance().FindType(type->second.GetString());
    if (!t) {
        TF_CODING_ERROR("Plugin '%s' metadata field '%s' has unknown type '%s'", plugin.c_str(), field.c_str(),
                        type->second.GetString().c_str());
        return false;
    }
    // Without a default the field takes the value type's own default, so this path works for any
    // type FindType knows, including those the chain of conversions below doesn't list.
    const auto def = decl.find("default");
    if (def == decl.end()) {
        *out = t.GetDefaultValue();
        return true;
    }
    // For an array type this is the element type, so one branch per scalar serves both forms, and
    // the array flag picks between them.
    const TfType scalar = t.GetScalarType().GetType();
    const bool array = t.IsArray();
    bool ok = false;
    if (scalar == TfType::Find<bool>())
        ok = valueFromJson<bool>(def->second, array, out);
    else if (scalar == TfType::Find<int>())
        ok = valueFromJson<int>(def->second, array, out);
    else if (scalar == TfType::Find<float>())
        ok = valueFromJson<float>(def->second, array, out);
    else if (scalar == TfType::Find<double>())
        ok = valueFromJson<double>(def->second, array, out);
    else if (scalar == TfType::Find<std::string>())
        ok = valueFromJson<std::string>(def->second, array, out);
    else if (scalar == TfType::Find<TfToken>())
        ok = valueFromJson<TfToken>(def->second, array, out);
    else if (scalar == TfType::Find<SdfAssetPath>())
        ok = valueFromJson<SdfAssetPath>(def->second, array, out);
    // Reached with false either when the JSON doesn't convert or when the scalar type matched no
    // branch. The caller then leaves the field unregistered.
    if (!ok)
        TF_CODING_ERROR("Plugin '%s' metadata field '%s': default does not hold a %s", plugin.c_str(),
                        field.c_str(), t.GetAsToken().GetText());
    return ok;
}

// Adds the fields of plug-ins not visited before; the caller must hold the mutex. Problems skip
// one plug-in or one field, and the rest are still read.
void readPlugins(FieldTable &t) {
    for (const PlugPluginPtr &plugin : PlugRegistry::GetInstance().GetAllPlugins()) {
        // The insert doubles as the visited test and happens before the metadata is parsed, so a
        // plug-in with bad declarations isn't retried on the next lookup.
        if (!plugin || !t.readPlugins.insert(get_pointer(plugin)).second)
            continue;
        const JsObject info = plugin->GetMetadata();
        const auto md = info.find("SdfMetadata");
        if (md == info.end())
            continue;
        if (!md->second.IsObject()) {
            TF_CODING_ERROR("Plugin '%s' key 'SdfMetadata' doesn't hold an object", plugin->GetName().c_str());
            continue;
        }
        for (const auto &kv : md->second.GetJsObject()) {
            if (!kv.second.IsObject()) {
                TF_CODING_ERROR("Plugin '%s' metadata field '%s' doesn't hold an object", plugin->GetName().c_str(),
                                kv.first.c_str());
                continue;
            }
            VtValue fallback;
            if (!pluginFallback(plugin->GetName(), kv.first, kv.second.GetJsObject(), &fallback))
                continue;
            // The first declaration wins, because emplace leaves an existing entry alone. A
            // plug-in therefore can't replace a built-in field or another plug-in's, and a refused
            // name isn't added to pluginFields on its behalf.
            if (t.fields.emplace(TfToken(kv.first), fallback).second)
                t.pluginFields.insert(TfToken(kv.first));
            else
                TF_CODING_ERROR("Plugin '%s' metadata field '%s' is already registered", plugin->GetName().c_str(),
                                kv.first.c_str());
        }
    }
}

// Common path of the lookups: brings the table up to date, then searches it. Null means the key is
// unknown, while a pointer to an empty value means a known field without a fallback.
const VtValue *findField(const TfToken &key) {
    FieldTable &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.builtinsDone) {
        addBuiltins(t);
        t.builtinsDone = true;
    }
    // Done on each lookup, not just the first, so plug-ins registered since the last call are
    // picked up; those already visited cost only a set lookup.
    readPlugins(t);
    const auto it = t.fields.find(key);
    return it == t.fields.end() ? nullptr : &it->second;
}

}  // namespace

VtValue Sdf_PluginMetadataFallback(const TfToken &key) {
    // Must come before the lock below, since findField takes the same non-recursive mutex and
    // would otherwise block on itself. The second lock is needed because pluginFields may grow in
    // another thread.
    const VtValue *v = findField(key);
    FieldTable &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return v && t.pluginFields.count(key) ? *v : VtValue();
}

bool Sdf_IsPluginMetadataField(const TfToken &key) {
    // Called only for its effect of reading new plug-ins, so that pluginFields is current when it
    // is checked.
    findField(key);
    FieldTable &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.pluginFields.count(key) != 0;
}

bool SdfSchema::IsRegistered(const TfToken &fieldKey, VtValue *fallback) const {
    const VtValue *v = findField(fieldKey);
    // The caller's value is written only when the key is known, and may then be set to an empty
    // value.
    if (v && fallback)
        *fallback = *v;
    return v != nullptr;
}

const VtValue &SdfSchema::GetFallback(const TfToken &fieldKey) const {
    // Gives unknown keys something to refer to after the call returns. A caller can't tell an
    // unknown key from a field without a fallback here; IsRegistered makes that distinction.
    static const VtValue empty;
    const VtValue *v = findField(fieldKey);
    return v ? *v : empty;
}

PXR_NAMESPACE_CLOSE_SCOPE
