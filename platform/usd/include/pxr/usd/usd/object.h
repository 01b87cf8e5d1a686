#ifndef PXR_USD_USD_OBJECT_H
#define PXR_USD_USD_OBJECT_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/dictionary.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/common.h"

PXR_NAMESPACE_OPEN_SCOPE

class UsdPrim;

/// What prims and properties share: the stage, the path, and metadata.
class UsdObject {
public:
    UsdObject() = default;

    USD_API bool IsValid() const;
    explicit operator bool() const { return IsValid(); }

    USD_API UsdStageWeakPtr GetStage() const;
    SdfPath GetPath() const { return _path; }
    const SdfPath &GetPrimPath() const { return _primPath; }
    USD_API UsdPrim GetPrim() const;
    const TfToken &GetName() const { return _path.GetNameToken(); }

    /// The strongest authored value of the field, else its registered fallback; false when
    /// neither exists.
    USD_API bool GetMetadata(const TfToken &key, VtValue *value) const;
    template <class T>
    bool GetMetadata(const TfToken &key, T *value) const {
        VtValue v;
        if (!GetMetadata(key, &v) || !v.IsHolding<T>())
            return false;
        *value = v.UncheckedGet<T>();
        return true;
    }
    /// Authors the field in the edit target; the field must be registered with SdfSchema (built
    /// in or from a plug-in's "SdfMetadata") and the value of its fallback's type.
    USD_API bool SetMetadata(const TfToken &key, const VtValue &value) const;
    template <class T>
    bool SetMetadata(const TfToken &key, const T &value) const {
        return SetMetadata(key, VtValue(value));
    }
    USD_API bool ClearMetadata(const TfToken &key) const;
    USD_API bool HasMetadata(const TfToken &key) const;
    USD_API bool HasAuthoredMetadata(const TfToken &key) const;

    /// Custom data: the layers' customData dictionaries composed key by key, stronger layers
    /// winning and nested dictionaries merged. Key paths name nested keys with ':'. Setting and
    /// clearing edit the edit target's dictionary.
    USD_API VtDictionary GetCustomData() const;
    USD_API VtValue GetCustomDataByKey(const TfToken &keyPath) const;
    USD_API void SetCustomData(const VtDictionary &customData) const;
    USD_API void SetCustomDataByKey(const TfToken &keyPath, const VtValue &value) const;
    USD_API void ClearCustomData() const;
    USD_API void ClearCustomDataByKey(const TfToken &keyPath) const;
    USD_API bool HasCustomData() const;
    USD_API bool HasCustomDataKey(const TfToken &keyPath) const;
    USD_API bool HasAuthoredCustomData() const;
    USD_API bool HasAuthoredCustomDataKey(const TfToken &keyPath) const;

    friend bool operator==(const UsdObject &a, const UsdObject &b) {
        return a._stage == b._stage && a._path == b._path;
    }
    friend bool operator!=(const UsdObject &a, const UsdObject &b) { return !(a == b); }

protected:
    friend class UsdStage;
    USD_API UsdObject(UsdStage *stage, const SdfPath &path, SdfSpecType kind = SdfSpecTypeUnknown);
    USD_API UsdStage *_Stage() const;

    UsdStagePtr _stage;
    SdfPath _path;
    SdfPath _primPath;
    // The kind of property spec that makes a property object valid (unknown: any kind).
    SdfSpecType _kind = SdfSpecTypeUnknown;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
