/*
 * Offers one hash functor for many types, choosing at compile time between a type's own
 * hash_value, an enum's underlying integer and std::hash.
 */
#ifndef PXR_BASE_TF_HASH_H
#define PXR_BASE_TF_HASH_H

#include "pxr/pxr.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

PXR_NAMESPACE_OPEN_SCOPE

namespace Tf_HashDetail {
// Detects hash_value by whether the call compiles; if it does not, this false primary template is
// used.
template <class T, class = void>
struct HasHashValue : std::false_type {};
template <class T>
struct HasHashValue<T, std::void_t<decltype(hash_value(std::declval<const T &>()))>> : std::true_type {};

template <class T>
struct IsHashable
    : std::integral_constant<bool, HasHashValue<T>::value || std::is_enum<T>::value ||
                                       std::is_default_constructible<std::hash<T>>::value> {};

template <class T>
size_t HashOne(const T &v) {
    // The order sets priority: a hash_value overload wins even for enums. Branches not taken are
    // discarded, so they need not compile for T.
    if constexpr (HasHashValue<T>::value)
        return hash_value(v);
    else if constexpr (std::is_enum<T>::value)
        return std::hash<typename std::underlying_type<T>::type>()(static_cast<typename std::underlying_type<T>::type>(v));
    else
        return std::hash<T>()(v);
}
}  // namespace Tf_HashDetail

/// Hashes any value with a hash_value() overload found by argument lookup, or a std::hash.
class TfHash {
public:
    template <class T, class = std::enable_if_t<Tf_HashDetail::IsHashable<std::decay_t<T>>::value>>
    size_t operator()(T &&obj) const {
        return Tf_HashDetail::HashOne(static_cast<const std::decay_t<T> &>(obj));
    }
    /// One hash of several values, order-dependent.
    template <class... Args>
    static size_t Combine(Args &&...args) {
        // Each step mixes in shifted copies of the running hash, which makes order matter; with no
        // arguments the result is 0.
        size_t h = 0;
        ((h = (h ^ (Tf_HashDetail::HashOne(args) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)))), ...);
        return h;
    }
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
