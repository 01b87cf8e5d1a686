#pragma once
// The one owned-or-borrowed storage rule of the value types and the NURBS kernels. A store is a
// pointer and a signed capacity: > 0 owned (allocated by `New`, freed here), < 0 borrowed (minus
// the elements available; never freed here: the lender keeps it), 0 none.

#include <algorithm>
#include <cstdint>

namespace yvalues_internal {

/// Allocation by `new[]`: running out of memory throws std::bad_alloc.
template <class T>
struct YstorageNew {
    T* operator()(std::int64_t n) const { return new T[static_cast<std::size_t>(n)]; }
};

/// The elements a store can hold, owned or borrowed.
inline std::int64_t ystorage_available(std::int32_t capacity) {
    return capacity < 0 ? -std::int64_t(capacity) : std::int64_t(capacity);
}

/// Frees owned storage and detaches it; borrowed storage stays attached.
template <class T>
void ystorage_release(T*& data, std::int32_t& capacity) {
    if (capacity > 0) delete[] data;
    if (capacity >= 0) {
        data = nullptr;
        capacity = 0;
    }
}

/// Makes the store hold n elements: kept while n fits (owned or borrowed); else `fresh` >= n
/// elements are allocated, the first `keep` copied over, and the old storage released (borrowed
/// storage is dropped, not freed). True when new storage was taken.
template <class T, class New = YstorageNew<T>>
bool ystorage_grow(T*& data, std::int32_t& capacity, std::int64_t n, std::int64_t keep, std::int64_t fresh,
                   New allocate = New()) {
    if (n <= ystorage_available(capacity)) return false;
    T* p = allocate(std::max(fresh, n));
    keep = std::max<std::int64_t>(0, std::min(keep, n));
    if (keep > 0 && data) std::copy(data, data + keep, p);
    if (capacity > 0) delete[] data;
    data = p;
    capacity = static_cast<std::int32_t>(std::max(fresh, n));
    return true;
}

/// Moves n borrowed elements into owned storage; owned storage (or none) is left as it is.
template <class T, class New = YstorageNew<T>>
void ystorage_own(T*& data, std::int32_t& capacity, std::int64_t n, New allocate = New()) {
    if (capacity >= 0) return;
    const T* borrowed = data;
    data = nullptr;
    capacity = 0;
    if (n > 0) ystorage_grow(data, capacity, n, 0, n, allocate);
    if (n > 0) std::copy(borrowed, borrowed + n, data);
}

/// Releases the first store and hands it the second's storage; the second is left empty.
template <class T>
void ystorage_take(T*& data, std::int32_t& capacity, T*& from, std::int32_t& fromCapacity) {
    ystorage_release(data, capacity);
    data = from;
    capacity = fromCapacity;
    from = nullptr;
    fromCapacity = 0;
}

}  // namespace yvalues_internal
