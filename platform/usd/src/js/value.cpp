/*
 * Holds one JSON value behind a shared pointer to a variant, with an empty pointer standing for
 * null. GetType turns the variant's index into the public type, and the Is and Get methods build
 * on it. A getter asked for the wrong type reports a coding error and returns an empty or zero
 * fallback, so callers that are unsure test with an Is method first. Integers have two storage
 * forms, signed and unsigned, which share one public type and convert into each other on reading.
 */
#include "pxr/base/js/value.h"

#include "pxr/base/tf/diagnostic.h"

#include <variant>

PXR_NAMESPACE_OPEN_SCOPE

struct JsValue::_Holder {
    // Order matches what _Kind maps to JsValue::Type.
    std::variant<JsObject, JsArray, std::string, bool, int64_t, uint64_t, double> value;
};

namespace {

// The getters that return a reference hand these out on a type mismatch; a local would be gone
// when the caller reads it.
const JsObject kEmptyObject;
const JsArray kEmptyArray;
const std::string kEmptyString;

// NullType leaves the switch and shares the final return with a value outside the enumeration.
const char *typeName(JsValue::Type t) {
    switch (t) {
    case JsValue::ObjectType: return "object";
    case JsValue::ArrayType: return "array";
    case JsValue::StringType: return "string";
    case JsValue::BoolType: return "bool";
    case JsValue::IntType: return "int";
    case JsValue::RealType: return "real";
    case JsValue::NullType: break;
    }
    return "null";
}

}  // namespace

JsValue::JsValue() = default;
JsValue::JsValue(const JsObject &value) : _holder(std::make_shared<_Holder>(_Holder{value})) {}
JsValue::JsValue(const JsArray &value) : _holder(std::make_shared<_Holder>(_Holder{value})) {}
// Without this overload a string literal would convert to bool rather than to std::string. A null
// pointer becomes the empty string, not a JSON null.
JsValue::JsValue(const char *value) : JsValue(std::string(value ? value : "")) {}
JsValue::JsValue(const std::string &value) : _holder(std::make_shared<_Holder>(_Holder{value})) {}
JsValue::JsValue(bool value) : _holder(std::make_shared<_Holder>(_Holder{value})) {}
// A plain int would otherwise be ambiguous between the bool, int64_t, uint64_t and double
// overloads.
JsValue::JsValue(int value) : JsValue(static_cast<int64_t>(value)) {}
JsValue::JsValue(int64_t value) : _holder(std::make_shared<_Holder>(_Holder{value})) {}
JsValue::JsValue(uint64_t value) : _holder(std::make_shared<_Holder>(_Holder{value})) {}
JsValue::JsValue(double value) : _holder(std::make_shared<_Holder>(_Holder{value})) {}

JsValue::Type JsValue::GetType() const {
    if (!_holder)
        return NullType;
    // The case numbers are positions in the variant of _Holder, so a change to its order must be
    // matched here and in IsUInt64. Both 4 (signed) and 5 (unsigned) read as IntType.
    switch (_holder->value.index()) {
    case 0: return ObjectType;
    case 1: return ArrayType;
    case 2: return StringType;
    case 3: return BoolType;
    case 4:
    case 5: return IntType;
    default: return RealType;
    }
}

std::string JsValue::GetTypeName() const { return typeName(GetType()); }

bool JsValue::IsObject() const { return GetType() == ObjectType; }
bool JsValue::IsArray() const { return GetType() == ArrayType; }
bool JsValue::IsString() const { return GetType() == StringType; }
bool JsValue::IsBool() const { return GetType() == BoolType; }
bool JsValue::IsInt() const { return GetType() == IntType; }
bool JsValue::IsReal() const { return GetType() == RealType; }
// Tells the storage form, not the range: a signed 7 answers false here although IsInt is true for
// it.
bool JsValue::IsUInt64() const { return _holder && _holder->value.index() == 5; }
bool JsValue::IsNull() const { return GetType() == NullType; }
JsValue::operator bool() const { return !IsNull(); }

// Expands only inside a JsValue member, since it calls GetTypeName. It reports and carries on, so
// the caller still has to return a fallback.
#define JS_WRONG_TYPE(wanted)                                                                     \
    TF_CODING_ERROR("Attempt to get %s from value holding %s", wanted, GetTypeName().c_str())

// The reference points into the shared holder and is valid only while some JsValue keeps that
// holder alive.
const JsObject &JsValue::GetJsObject() const {
    if (!IsObject()) {
        JS_WRONG_TYPE("object");
        return kEmptyObject;
    }
    return std::get<JsObject>(_holder->value);
}

const JsArray &JsValue::GetJsArray() const {
    if (!IsArray()) {
        JS_WRONG_TYPE("array");
        return kEmptyArray;
    }
    return std::get<JsArray>(_holder->value);
}

const std::string &JsValue::GetString() const {
    if (!IsString()) {
        JS_WRONG_TYPE("string");
        return kEmptyString;
    }
    return std::get<std::string>(_holder->value);
}

bool JsValue::GetBool() const {
    if (!IsBool()) {
        JS_WRONG_TYPE("bool");
        return false;
    }
    return std::get<bool>(_holder->value);
}

int64_t JsValue::GetInt64() const {
    if (!IsInt()) {
        JS_WRONG_TYPE("int");
        return 0;
    }
    // std::get throws when asked for an alternative that is not held, so the storage form is
    // tested before the conversion.
    if (IsUInt64())
        return static_cast<int64_t>(std::get<uint64_t>(_holder->value));
    return std::get<int64_t>(_holder->value);
}

int JsValue::GetInt() const { return static_cast<int>(GetInt64()); }

uint64_t JsValue::GetUInt64() const {
    if (!IsInt()) {
        JS_WRONG_TYPE("int");
        return 0;
    }
    if (IsUInt64())
        return std::get<uint64_t>(_holder->value);
    // A negative value wraps modulo 2^64: a stored -1 comes out as 18446744073709551615.
    return static_cast<uint64_t>(std::get<int64_t>(_holder->value));
}

double JsValue::GetReal() const {
    // Integers read as reals: JSON does not tell 1 from 1.0 for a reader that wants a number.
    if (IsInt())
        return IsUInt64() ? static_cast<double>(GetUInt64()) : static_cast<double>(GetInt64());
    // Integers have already returned above. A double holds integers exactly up to 2^53, so
    // 9007199254740993 reads as 9007199254740992.
    if (!IsReal()) {
        JS_WRONG_TYPE("real");
        return 0.0;
    }
    return std::get<double>(_holder->value);
}

bool JsValue::operator==(const JsValue &other) const {
    // Null equals only null; past this test both holders can be dereferenced.
    if (!_holder || !other._holder)
        return !_holder && !other._holder;
    // Variants compare the held alternative before the content, so a signed 1 and an unsigned 1,
    // or 1 and 1.0, are unequal.
    return _holder->value == other._holder->value;
}

bool JsValue::operator!=(const JsValue &other) const { return !(*this == other); }

PXR_NAMESPACE_CLOSE_SCOPE
