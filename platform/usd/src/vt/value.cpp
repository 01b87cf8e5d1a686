/*
 * Converts VtValues between held types and answers the type-erased queries on the holder, such as
 * type, name, hash, equality and printing. Cast functions sit in one process-wide map keyed by the
 * pair of source and target type and guarded by a mutex. The built-in casts go in once, at the
 * first question about two differing types; CastToTypeid then looks up a function and calls it
 * outside the lock. An empty VtValue is the sign of failure, whether no cast is registered or the
 * value does not fit.
 */
#include "pxr/base/vt/value.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/vt/dictionary.h"
#include "pxr/base/vt/types.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <ostream>
#include <typeindex>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

struct CastRegistry {
    std::mutex mutex;
    std::map<std::pair<std::type_index, std::type_index>, VtValue (*)(VtValue const &)> casts;
};

// Made on first use and never destroyed, so casts still work while other static objects are torn
// down at exit.
CastRegistry &Casts() {
    static CastRegistry *r = new CastRegistry;
    return *r;
}

// Numbers convert when the value fits the target: integers are range-checked, a float going to
// an integer is truncated toward zero and must fit after truncation, NaN fits no integer.
template <class From, class To>
VtValue NumericCast(VtValue const &v) {
    const From f = v.UncheckedGet<From>();
    // bool comes before the integer branch because it is integral too and would reject 2 as above
    // its maximum of 1. Here a nonzero value gives true, NaN included, as NaN != 0.0 holds.
    if constexpr (std::is_same<To, bool>::value) {
        return VtValue(static_cast<double>(f) != 0.0);
    } else if constexpr (std::is_integral<To>::value) {
        const long double x = static_cast<long double>(static_cast<double>(f));
        if (std::isnan(static_cast<double>(x)))
            return VtValue();
        // Checking after truncation lets 255.7 become unsigned char 255 and -0.5 become 0, while
        // 256.0 gives an empty value.
        const long double t = std::trunc(x);
        if (t < static_cast<long double>(std::numeric_limits<To>::lowest()) ||
            t > static_cast<long double>(std::numeric_limits<To>::max()))
            return VtValue();
        // An integer source is cast from f itself, because the trip through double rounds above
        // 2^53: int64_t 9007199254740993 reaches uint64_t unchanged, though x holds
        // 9007199254740992.
        if constexpr (std::is_integral<From>::value)
            return VtValue(static_cast<To>(f));
        else
            return VtValue(static_cast<To>(t));
    } else {
        return VtValue(static_cast<To>(static_cast<double>(f)));
    }
}

template <class From, class To>
VtValue ConvertCast(VtValue const &v) {
    // The constructor form also takes conversions that are declared explicit, such as GfVec3d to
    // GfVec3f.
    return VtValue(To(v.UncheckedGet<From>()));
}

template <class From, class To>
VtValue ArrayCast(VtValue const &v) {
    const VtArray<From> &a = v.UncheckedGet<VtArray<From>>();
    VtArray<To> out(a.size());
    // Fetched once, outside the loop: the non-const data() first makes sure the storage is not
    // shared.
    To *dst = out.data();
    for (size_t i = 0; i < a.size(); ++i)
        dst[i] = To(a[i]);
    return VtValue(out);
}

template <class From, class... Tos>
void RegisterNumeric() {
    (VtValue::RegisterCast<From, Tos>(&NumericCast<From, Tos>), ...);
}

template <class A, class B>
void RegisterPair() {
    VtValue::RegisterCast<A, B>(&ConvertCast<A, B>);
    VtValue::RegisterCast<B, A>(&ConvertCast<B, A>);
    VtValue::RegisterCast<VtArray<A>, VtArray<B>>(&ArrayCast<A, B>);
    VtValue::RegisterCast<VtArray<B>, VtArray<A>>(&ArrayCast<B, A>);
}

// Three pairs of four casts each, so every precision reaches the other two, as single values and
// as arrays.
template <class D, class F, class H>
void RegisterPrecisionFamily() {
    RegisterPair<D, F>();
    RegisterPair<D, H>();
    RegisterPair<F, H>();
}

void RegisterBuiltinCasts() {
#define MAVO_VT_NUMERIC_TYPES bool, char, unsigned char, short, unsigned short, int, unsigned int, int64_t, uint64_t, float, double
    RegisterNumeric<bool, MAVO_VT_NUMERIC_TYPES>();
    RegisterNumeric<char, MAVO_VT_NUMERIC_TYPES>();
    RegisterNumeric<unsigned char, MAVO_VT_NUMERIC_TYPES>();
    RegisterNumeric<short, MAVO_VT_NUMERIC_TYPES>();
    RegisterNumeric<unsigned short, MAVO_VT_NUMERIC_TYPES>();
    RegisterNumeric<int, MAVO_VT_NUMERIC_TYPES>();
    RegisterNumeric<unsigned int, MAVO_VT_NUMERIC_TYPES>();
    RegisterNumeric<int64_t, MAVO_VT_NUMERIC_TYPES>();
    RegisterNumeric<uint64_t, MAVO_VT_NUMERIC_TYPES>();
    RegisterNumeric<float, MAVO_VT_NUMERIC_TYPES>();
    RegisterNumeric<double, MAVO_VT_NUMERIC_TYPES>();
#undef MAVO_VT_NUMERIC_TYPES
    // GfHalf is paired with float and double alone. Casts are not chained, so GfHalf to int has no
    // built-in route through float.
    RegisterPair<GfHalf, float>();
    RegisterPair<GfHalf, double>();
    RegisterPrecisionFamily<GfVec2d, GfVec2f, GfVec2h>();
    RegisterPrecisionFamily<GfVec3d, GfVec3f, GfVec3h>();
    RegisterPrecisionFamily<GfVec4d, GfVec4f, GfVec4h>();
    RegisterPrecisionFamily<GfQuatd, GfQuatf, GfQuath>();
    RegisterPair<GfMatrix2d, GfMatrix2f>();
    RegisterPair<GfMatrix3d, GfMatrix3f>();
    RegisterPair<GfMatrix4d, GfMatrix4f>();
    // Replaces the float and double entries that RegisterNumeric made above and adds the casts
    // between their arrays.
    RegisterPair<float, double>();
    VtValue::RegisterCast<std::string, TfToken>(&ConvertCast<std::string, TfToken>);
    VtValue::RegisterCast<TfToken, std::string>([](VtValue const &v) { return VtValue(v.UncheckedGet<TfToken>().GetString()); });
}

std::once_flag builtinCastsOnce;

void EnsureBuiltinCasts() { std::call_once(builtinCastsOnce, RegisterBuiltinCasts); }

}  // namespace

std::ostream &Vt_ValueDetail::StreamUnprintable(std::ostream &out, const std::type_info &t) {
    return out << "<" << TfType::Find(t).GetTypeName() << ">";
}

void VtValue::_RegisterCast(std::type_info const &from, std::type_info const &to, VtValue (*castFn)(VtValue const &)) {
    CastRegistry &r = Casts();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A later registration for the same pair replaces the earlier one.
    r.casts[{std::type_index(from), std::type_index(to)}] = castFn;
}

bool VtValue::CanCastFromTypeidToTypeid(std::type_info const &from, std::type_info const &to) {
    if (from == to)
        return true;
    // Has to run before the lock below, as registering takes the same mutex, which is not
    // recursive.
    EnsureBuiltinCasts();
    CastRegistry &r = Casts();
    std::lock_guard<std::mutex> lock(r.mutex);
    // True means that a cast exists, not that it succeeds: int to unsigned char is registered, yet
    // 300 casts to an empty value.
    return r.casts.count({std::type_index(from), std::type_index(to)}) > 0;
}

VtValue VtValue::CastToTypeid(VtValue const &val, std::type_info const &type) {
    if (val.IsEmpty())
        return VtValue();
    if (val.GetTypeid() == type)
        return val;
    EnsureBuiltinCasts();
    VtValue (*fn)(VtValue const &) = nullptr;
    {
        CastRegistry &r = Casts();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.casts.find({std::type_index(val.GetTypeid()), std::type_index(type)});
        if (it != r.casts.end())
            fn = it->second;
    }
    // The lock is released by now, so a cast function may itself cast or register without
    // deadlock.
    return fn ? fn(val) : VtValue();
}

VtValue VtValue::CastToTypeOf(VtValue const &val, VtValue const &other) {
    return other.IsEmpty() ? VtValue() : CastToTypeid(val, other.GetTypeid());
}

bool VtValue::IsArrayValued() const { return _holder && _holder->IsArray(); }

const std::type_info &VtValue::GetTypeid() const { return _holder ? _holder->Type() : typeid(void); }

const std::type_info &VtValue::GetElementTypeid() const { return _holder ? _holder->ElementType() : typeid(void); }

TfType VtValue::GetType() const { return _holder ? TfType::Find(_holder->Type()) : TfType(); }

std::string VtValue::GetTypeName() const {
    if (!_holder)
        return "void";
    TfType t = GetType();
    // A type that TfType does not know falls back to the implementation's type_info name.
    return t.IsUnknown() ? std::string(_holder->Type().name()) : t.GetTypeName();
}

bool VtValue::CanHash() const { return !_holder || _holder->CanHash(); }

size_t VtValue::GetHash() const { return _holder ? _holder->Hash() : 0; }

bool VtValue::operator==(const VtValue &rhs) const {
    if (!_holder || !rhs._holder)
        return !_holder && !rhs._holder;
    // No cast is tried, so an int 1 differs from a double 1.0. Testing the type first means Equal
    // only meets a holder of the same type.
    return _holder->Type() == rhs._holder->Type() && _holder->Equal(*rhs._holder);
}

// Posts the error and returns, so the caller still has to supply a result.
void VtValue::_FailGet(const std::type_info &wanted) const {
    TF_CODING_ERROR("Attempted to get value of type '%s' from VtValue holding '%s'",
                    TfType::Find(wanted).GetTypeName().c_str(), GetTypeName().c_str());
}

std::ostream &operator<<(std::ostream &out, const VtValue &self) {
    return self._holder ? self._holder->Stream(out) : out;
}

PXR_NAMESPACE_CLOSE_SCOPE
