#pragma once
// The subdivision code's name for the value types' one scratch array.

#include <orvo/detail/Yscratch.h>

#include <cstddef>

namespace ysubd_internal {

/// Temporary array of elements: inside the object (so on the caller's stack) up to InlineBytes, on
/// the heap above, so that large meshes never overflow a worker thread's stack.
template <class T, std::size_t InlineBytes = 4096>
using Scratch = yvalues_internal::Yscratch<T, (InlineBytes / sizeof(T) > 0 ? InlineBytes / sizeof(T) : 1)>;

}  // namespace ysubd_internal
