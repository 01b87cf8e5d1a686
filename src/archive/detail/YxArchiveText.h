#pragma once
// Packing of archive arrays as base64 texts, and the bounded indexing the reader relies on:
// a list the map gave back short never makes the reader step past its end.

#include <cstddef>
#include <string>
#include <vector>

#include "YBuffer.h"

namespace YxArchiveText {

/// Base64 text of the elements' bytes in memory order (empty text for no elements).
template <typename T>
std::string pack(const std::vector<T>& values) {
    if (values.empty()) return std::string();
    return YBuffer(values.data(), static_cast<unsigned long>(values.size() * sizeof(T))).mimeEncode();
}

/// The elements a base64 text holds; a partial last element is completed with zero bytes, and
/// text that is not base64 gives no elements (with the buffer's error line).
template <typename T>
std::vector<T> unpack(const std::string& text) {
    std::vector<T> out;
    if (!text.empty()) YBuffer(text).getToVector(out);
    return out;
}

/// Entry `i` of `list`, or `fallback` when the list holds no such entry.
template <typename T>
T at(const std::vector<T>& list, std::size_t i, const T& fallback) {
    return i < list.size() ? list[i] : fallback;
}

/// The same for vector<bool>, whose elements are not references.
inline bool atBool(const std::vector<bool>& list, std::size_t i, bool fallback) {
    return i < list.size() ? static_cast<bool>(list[i]) : fallback;
}

}  // namespace YxArchiveText
