#pragma once
// Standard vectors to and from the API's array classes, through the calls the SDK's arrays have: the C-array
// constructor, length() and operator[].
#include <type_traits>
#include <vector>

namespace mayasim {

template <class Array, class T>
Array array(const std::vector<T>& values) {
    return values.empty() ? Array() : Array(values.data(), static_cast<unsigned int>(values.size()));
}

template <class Array>
auto values(const Array& array) {
    std::vector<std::decay_t<decltype(array[0u])>> out;
    out.reserve(array.length());
    for (unsigned int i = 0; i < array.length(); ++i) out.push_back(array[i]);
    return out;
}

}  // namespace mayasim
