#ifndef PXR_BASE_VT_VALUE_H
#define PXR_BASE_VT_VALUE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/hash.h"
#include "pxr/base/tf/ostreamMethods.h"
#include "pxr/base/tf/type.h"
#include "pxr/base/vt/api.h"
#include "pxr/base/vt/array.h"

#include <iosfwd>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

PXR_NAMESPACE_OPEN_SCOPE

namespace Vt_ValueDetail {
template <class T, class = void>
struct HasEq : std::false_type {};
template <class T>
struct HasEq<T, std::void_t<decltype(std::declval<const T &>() == std::declval<const T &>())>> : std::true_type {};
template <class T, class = void>
struct HasOut : std::false_type {};
template <class T>
struct HasOut<T, std::void_t<decltype(std::declval<std::ostream &>() << std::declval<const T &>())>> : std::true_type {};
template <class T, class = void>
struct CanHash : std::false_type {};
template <class T>
struct CanHash<T, std::void_t<decltype(TfHash()(std::declval<const T &>()))>> : std::true_type {};

// What a VtValue holds, behind one virtual interface per held type.
struct HolderBase {
    virtual ~HolderBase() = default;
    virtual HolderBase *Clone() const = 0;
    virtual const std::type_info &Type() const = 0;
    virtual const std::type_info &ElementType() const = 0;
    virtual bool Equal(const HolderBase &o) const = 0;
    virtual bool CanHash() const = 0;
    virtual size_t Hash() const = 0;
    virtual std::ostream &Stream(std::ostream &out) const = 0;
    virtual bool IsArray() const = 0;
    virtual size_t ArraySize() const = 0;
};

template <class T>
struct ElementOf {
    typedef void type;
};
template <class T>
struct ElementOf<VtArray<T>> {
    typedef T type;
};

VT_API std::ostream &StreamUnprintable(std::ostream &out, const std::type_info &t);

template <class T>
struct Holder final : HolderBase {
    explicit Holder(const T &v) : value(v) {}
    explicit Holder(T &&v) : value(std::move(v)) {}
    HolderBase *Clone() const override { return new Holder(value); }
    const std::type_info &Type() const override { return typeid(T); }
    const std::type_info &ElementType() const override { return typeid(typename ElementOf<T>::type); }
    bool Equal(const HolderBase &o) const override {
        if constexpr (HasEq<T>::value)
            return static_cast<bool>(value == static_cast<const Holder &>(o).value);
        else
            return false;
    }
    bool CanHash() const override { return Vt_ValueDetail::CanHash<T>::value; }
    size_t Hash() const override {
        if constexpr (Vt_ValueDetail::CanHash<T>::value)
            return TfHash()(value);
        else
            return 0;
    }
    std::ostream &Stream(std::ostream &out) const override {
        if constexpr (HasOut<T>::value)
            return out << value;
        else
            return StreamUnprintable(out, typeid(T));
    }
    bool IsArray() const override { return VtIsArray<T>::value; }
    size_t ArraySize() const override {
        if constexpr (VtIsArray<T>::value)
            return value.size();
        else
            return 0;
    }
    T value;
};

// A char pointer is held as a std::string, as USD does.
template <class T>
struct Stored {
    typedef T type;
};
template <size_t N>
struct Stored<char[N]> {
    typedef std::string type;
};
template <>
struct Stored<const char *> {
    typedef std::string type;
};
template <>
struct Stored<char *> {
    typedef std::string type;
};
}  // namespace Vt_ValueDetail

/// A value of any type, with type queries, comparison, hashing and registered conversions.
class VtValue {
public:
    VtValue() = default;
    VtValue(VtValue const &other) : _holder(other._holder ? other._holder->Clone() : nullptr) {}
    VtValue(VtValue &&other) noexcept = default;
    template <class T, class = std::enable_if_t<!std::is_same<std::decay_t<T>, VtValue>::value>>
    VtValue(T const &obj) : _holder(_Make(obj)) {}
    ~VtValue() = default;

    VtValue &operator=(VtValue const &other) {
        if (this != &other)
            _holder.reset(other._holder ? other._holder->Clone() : nullptr);
        return *this;
    }
    VtValue &operator=(VtValue &&other) noexcept = default;
    template <class T, class = std::enable_if_t<!std::is_same<std::decay_t<T>, VtValue>::value>>
    VtValue &operator=(T const &obj) {
        _holder.reset(_Make(obj));
        return *this;
    }

    VtValue &Swap(VtValue &rhs) noexcept {
        _holder.swap(rhs._holder);
        return *this;
    }

    /// Moves obj into a new value, leaving obj in its moved-from state.
    template <class T>
    static VtValue Take(T &obj) {
        VtValue v;
        v._holder.reset(new Vt_ValueDetail::Holder<T>(std::move(obj)));
        return v;
    }

    template <class T>
    bool IsHolding() const {
        return _holder && _holder->Type() == typeid(T);
    }
    VT_API bool IsArrayValued() const;
    size_t GetArraySize() const { return _holder ? _holder->ArraySize() : 0; }
    VT_API const std::type_info &GetTypeid() const;
    /// For an array value, the element's C++ type; typeid(void) otherwise.
    VT_API const std::type_info &GetElementTypeid() const;
    /// The TfType of the held type (unknown if the type is not registered).
    VT_API TfType GetType() const;
    VT_API std::string GetTypeName() const;

    /// The held value; holding another type posts a coding error and gives a default T.
    template <class T>
    T const &Get() const {
        if (IsHolding<T>())
            return UncheckedGet<T>();
        _FailGet(typeid(T));
        static const T fallback{};
        return fallback;
    }
    template <class T>
    T const &UncheckedGet() const {
        return static_cast<const Vt_ValueDetail::Holder<T> &>(*_holder).value;
    }
    template <class T>
    T GetWithDefault(T const &def = T()) const {
        return IsHolding<T>() ? UncheckedGet<T>() : def;
    }
    /// Empties the value and returns what it held (a default T if it held another type).
    template <class T>
    T Remove() {
        T out = IsHolding<T>() ? std::move(static_cast<Vt_ValueDetail::Holder<T> &>(*_holder).value) : T();
        _holder.reset();
        return out;
    }
    template <class T>
    T UncheckedRemove() {
        return Remove<T>();
    }

    bool IsEmpty() const { return !_holder; }

    VT_API bool CanHash() const;
    VT_API size_t GetHash() const;

    /// Conversions: a value holding From becomes To through a registered function.
    template <typename From, typename To>
    static void RegisterSimpleCast() {
        _RegisterCast(typeid(From), typeid(To), [](VtValue const &from) -> VtValue {
            return VtValue(static_cast<To>(from.UncheckedGet<From>()));
        });
    }
    template <typename From, typename To>
    static void RegisterSimpleBidirectionalCast() {
        RegisterSimpleCast<From, To>();
        RegisterSimpleCast<To, From>();
    }
    template <typename From, typename To>
    static void RegisterCast(VtValue (*castFn)(VtValue const &)) {
        _RegisterCast(typeid(From), typeid(To), castFn);
    }

    template <typename T>
    static VtValue Cast(VtValue const &val) {
        return CastToTypeid(val, typeid(T));
    }
    VT_API static VtValue CastToTypeOf(VtValue const &val, VtValue const &other);
    /// The value converted; empty when no conversion is known. Equal types convert to themselves.
    VT_API static VtValue CastToTypeid(VtValue const &val, std::type_info const &type);
    VT_API static bool CanCastFromTypeidToTypeid(std::type_info const &from, std::type_info const &to);
    template <typename T>
    VtValue &Cast() {
        return *this = CastToTypeid(*this, typeid(T));
    }
    VtValue &CastToTypeOf(VtValue const &other) { return *this = CastToTypeOf(*this, other); }
    VtValue &CastToTypeid(std::type_info const &type) { return *this = CastToTypeid(*this, type); }
    template <typename T>
    bool CanCast() const {
        return CanCastToTypeid(typeid(T));
    }
    bool CanCastToTypeOf(VtValue const &other) const {
        return !IsEmpty() && !other.IsEmpty() && CanCastFromTypeidToTypeid(GetTypeid(), other.GetTypeid());
    }
    bool CanCastToTypeid(std::type_info const &type) const {
        return !IsEmpty() && CanCastFromTypeidToTypeid(GetTypeid(), type);
    }

    /// Same type and equal held values; two empty values are equal.
    VT_API bool operator==(const VtValue &rhs) const;
    bool operator!=(const VtValue &rhs) const { return !(*this == rhs); }
    // The VtValue side is deduced, never converted to: otherwise any pair of unrelated types
    // whose associated classes include VtValue (a map's iterators) would compare through here.
    template <typename V, typename T,
              class = std::enable_if_t<std::is_same<V, VtValue>::value && !std::is_same<std::decay_t<T>, VtValue>::value>>
    friend bool operator==(V const &lhs, T const &rhs) {
        typedef typename Vt_ValueDetail::Stored<T>::type S;
        return lhs.template IsHolding<S>() && lhs.template UncheckedGet<S>() == rhs;
    }
    template <typename T, typename V,
              class = std::enable_if_t<std::is_same<V, VtValue>::value && !std::is_same<std::decay_t<T>, VtValue>::value>,
              class = void>
    friend bool operator==(T const &lhs, V const &rhs) {
        return rhs == lhs;
    }
    template <typename V, typename T,
              class = std::enable_if_t<std::is_same<V, VtValue>::value && !std::is_same<std::decay_t<T>, VtValue>::value>>
    friend bool operator!=(V const &lhs, T const &rhs) {
        return !(lhs == rhs);
    }

    friend size_t hash_value(VtValue const &val) { return val.GetHash(); }
    VT_API friend std::ostream &operator<<(std::ostream &out, const VtValue &self);

private:
    template <class T>
    static Vt_ValueDetail::HolderBase *_Make(T const &obj) {
        typedef typename Vt_ValueDetail::Stored<T>::type S;
        return new Vt_ValueDetail::Holder<S>(S(obj));
    }
    VT_API void _FailGet(const std::type_info &wanted) const;
    VT_API static void _RegisterCast(std::type_info const &from, std::type_info const &to,
                                     VtValue (*castFn)(VtValue const &));

    std::unique_ptr<Vt_ValueDetail::HolderBase> _holder;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
