#ifndef PXR_BASE_TF_OSTREAM_METHODS_H
#define PXR_BASE_TF_OSTREAM_METHODS_H

#include "pxr/pxr.h"

#include <map>
#include <ostream>
#include <type_traits>
#include <utility>

PXR_NAMESPACE_OPEN_SCOPE

template <class T, class = void>
struct Tf_IsOstreamable : std::false_type {};
template <class T>
struct Tf_IsOstreamable<T, std::void_t<decltype(std::declval<std::ostream &>() << std::declval<const T &>())>>
    : std::true_type {};

/// A map as "< <key: value> <key: value> >". Found for maps of the library's own types (a map of
/// VtValue samples among them), which would otherwise stream only by turning into a VtValue that
/// holds the map again.
template <class K, class M, class C, class A>
typename std::enable_if<Tf_IsOstreamable<K>::value && Tf_IsOstreamable<M>::value, std::ostream &>::type
operator<<(std::ostream &out, const std::map<K, M, C, A> &m) {
    out << "< ";
    for (const auto &entry : m) out << "<" << entry.first << ": " << entry.second << "> ";
    out << ">";
    return out;
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
