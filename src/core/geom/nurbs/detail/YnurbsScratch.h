#pragma once
// Scratch storage of the B-spline kernels (the value types' one scratch array) and their small
// shared helpers.

#include <orvo/detail/Yscratch.h>

#include <cstddef>

namespace ynurbs_internal {

// The kernels' scratch arrays: n values of T, in the object itself when n <= N.
template <class T, std::size_t N>
using Scratch = yvalues_internal::Yscratch<T, N>;

// x / y, or 0 where y is 0: the ratio of an empty knot span contributes nothing.
inline double spanratio(double x, double y) {
    return y != 0.0 ? x / y : 0.0;
}

}  // namespace ynurbs_internal
