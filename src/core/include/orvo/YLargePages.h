#pragma once
// Storage for large arrays on huge pages: blocks of 2 MB or more are aligned to 2 MB and the
// kernel is asked to back them with huge pages, so that mapping them takes one fault per 2 MB and
// their reads miss the translation cache once per 2 MB. The request (madvise MADV_HUGEPAGE) is
// advice: where the kernel keeps huge pages off, the storage is ordinary memory. Smaller blocks
// are ordinary storage with the alignment asked for.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace YLargePages {

inline constexpr std::size_t Page = std::size_t(2) << 20;

/// Storage for `bytes` bytes, at least `alignment`-aligned (a power of two). Throws
/// std::bad_array_new_length when the rounded size does not fit, std::bad_alloc without memory.
inline void* Allocate(std::size_t bytes, std::size_t alignment) {
    if (bytes < Page) return ::operator new(bytes, std::align_val_t(alignment));
    if (bytes > std::numeric_limits<std::size_t>::max() - (Page - 1)) throw std::bad_array_new_length();
    const std::size_t rounded = (bytes + Page - 1) / Page * Page;
    void* p = ::operator new(rounded, std::align_val_t(Page));
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

/// Frees what Allocate returned for the same `bytes` and `alignment`.
inline void Free(void* p, std::size_t bytes, std::size_t alignment) noexcept {
    if (bytes < Page)
        ::operator delete(p, std::align_val_t(alignment));
    else
        ::operator delete(p, std::align_val_t(Page));
}

/// Asks for huge pages on the whole 2 MB pages inside `bytes` bytes at `p` (storage another
/// allocator gave, before its pages are first touched). Advice only: the storage is unchanged.
inline void AdviseInside(void* p, std::size_t bytes) noexcept {
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + Page - 1) & ~std::uintptr_t(Page - 1);
    const std::uintptr_t last = (begin + bytes) & ~std::uintptr_t(Page - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace YLargePages
