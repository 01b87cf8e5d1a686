/*
 * Represents any JSON value as one type that keeps its content behind a shared pointer to a
 * private holder. Callers find out the kind with GetType or the Is methods, then read it with the
 * matching getter.
 */
#ifndef PXR_BASE_JS_VALUE_H
#define PXR_BASE_JS_VALUE_H

#include "pxr/pxr.h"
#include "pxr/base/js/api.h"
#include "pxr/base/js/types.h"

#include <cstdint>
#include <memory>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// A JSON value: object, array, string, bool, integer, real or null.
class JsValue {
public:
    enum Type { ObjectType, ArrayType, StringType, BoolType, IntType, RealType, NullType };

    JS_API JsValue();
    // Objects and arrays convert implicitly, so nested containers can be stored directly; the
    // scalar constructors are explicit.
    JS_API JsValue(const JsObject &value);
    JS_API JsValue(const JsArray &value);
    // Without this overload a string literal would pick the bool constructor, because
    // pointer-to-bool is a built-in conversion and beats the one to std::string.
    JS_API explicit JsValue(const char *value);
    JS_API explicit JsValue(const std::string &value);
    JS_API explicit JsValue(bool value);
    JS_API explicit JsValue(int value);
    JS_API explicit JsValue(int64_t value);
    JS_API explicit JsValue(uint64_t value);
    JS_API explicit JsValue(double value);

    /// The held value; asking for another kind is a coding error and gives an empty/zero value.
    JS_API const JsObject &GetJsObject() const;
    JS_API const JsArray &GetJsArray() const;
    JS_API const std::string &GetString() const;
    JS_API bool GetBool() const;
    JS_API int GetInt() const;
    JS_API int64_t GetInt64() const;
    JS_API uint64_t GetUInt64() const;
    JS_API double GetReal() const;

    JS_API Type GetType() const;
    JS_API std::string GetTypeName() const;

    JS_API bool IsObject() const;
    JS_API bool IsArray() const;
    JS_API bool IsString() const;
    JS_API bool IsBool() const;
    JS_API bool IsInt() const;
    JS_API bool IsReal() const;
    JS_API bool IsUInt64() const;
    JS_API bool IsNull() const;

    JS_API explicit operator bool() const;
    JS_API bool operator==(const JsValue &other) const;
    JS_API bool operator!=(const JsValue &other) const;

private:
    struct _Holder;
    // Copying a JsValue copies only this pointer, so copies share one holder.
    std::shared_ptr<_Holder> _holder;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
