#include <maya/MCommandResult.h>

#include <type_traits>

#include "HostText.h"
#include "detail/ScriptValue.h"

using MayaInternal::ScriptValue;
using VT = ScriptValue::Type;

MCommandResult::MCommandResult(MStatus* status) : fValue(std::make_unique<ScriptValue>()) {
    if (status) *status = MStatus::kSuccess;
}

MCommandResult::MCommandResult(const MCommandResult& other)
    : fValue(std::make_unique<ScriptValue>(*other.fValue)) {}

MCommandResult& MCommandResult::operator=(const MCommandResult& other) {
    if (this != &other) *fValue = *other.fValue;
    return *this;
}

MCommandResult::~MCommandResult() = default;

void MCommandResult::setValue(const ScriptValue& value) {
    *fValue = value;
}

MCommandResult::Type MCommandResult::resultType(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    switch (fValue->type) {
        case VT::Int:
            return kInt;
        case VT::Float:
            return kDouble;
        case VT::String:
            return kString;
        case VT::Vector:
            return kVector;
        case VT::IntArray:
            return kIntArray;
        case VT::FloatArray:
            return kDoubleArray;
        case VT::StringArray:
            return kStringArray;
        default:
            return kInvalid;
    }
}

namespace {

// Copies a value of the result's type into `out`; another type is kInvalidParameter.
template <class Out, class In>
MStatus take(bool matches, const In& in, Out& out) {
    if (!matches) return MStatus::kInvalidParameter;
    out = static_cast<Out>(in);
    return MStatus::kSuccess;
}

template <class T, class X>
T convertItem(const X& x) {
    return static_cast<T>(x);
}
template <>
MString convertItem<MString, std::string>(const std::string& x) {
    return MayaInternal::toMString(x);
}

template <class Array, class Source>
MStatus takeArray(bool matches, const Source& in, Array& out) {
    if (!matches) return MStatus::kInvalidParameter;
    out.clear();
    using Item = std::decay_t<decltype(out[0u])>;
    for (const auto& x : in) out.append(convertItem<Item>(x));
    return MStatus::kSuccess;
}

}  // namespace

MStatus MCommandResult::getResult(int& result) const {
    return take(fValue->type == VT::Int, fValue->i, result);
}

MStatus MCommandResult::getResult(MInt64& result) const {
    return take(fValue->type == VT::Int, fValue->i, result);
}

MStatus MCommandResult::getResult(MIntArray& result) const {
    return takeArray(fValue->type == VT::IntArray, fValue->ia, result);
}

MStatus MCommandResult::getResult(MInt64Array& result) const {
    return takeArray(fValue->type == VT::IntArray, fValue->ia, result);
}

MStatus MCommandResult::getResult(double& result) const {
    return take(fValue->type == VT::Float, fValue->f, result);
}

MStatus MCommandResult::getResult(MDoubleArray& result) const {
    return takeArray(fValue->type == VT::FloatArray, fValue->fa, result);
}

MStatus MCommandResult::getResult(MString& result) const {
    return take(fValue->type == VT::String, MayaInternal::toMString(fValue->s), result);
}

MStatus MCommandResult::getResult(MStringArray& result) const {
    return takeArray(fValue->type == VT::StringArray, fValue->sa, result);
}

MStatus MCommandResult::getResult(MVector& result) const {
    return take(fValue->type == VT::Vector, MVector(fValue->v[0], fValue->v[1], fValue->v[2]), result);
}

MString MCommandResult::stringResult(MStatus* status) const {
    MString s;
    MStatus st = getResult(s);
    if (status) *status = st;
    return s;
}
