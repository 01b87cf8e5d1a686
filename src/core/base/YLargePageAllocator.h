#pragma once
// Standard allocator for large arrays read at scattered places: storage of 2 MB or more is aligned to
// 2 MB and the kernel is asked to back it with huge pages.

#include <cstddef>
#include <limits>
#include <new>

#include <orvo/YLargePages.h>

#include "YAlignedAllocator.h"

// A texture of hundreds of megabytes looked up once per strand at random misses the translation
// cache on nearly every lookup with 4 KB pages; with 2 MB pages its whole span fits in it. The
// request (madvise MADV_HUGEPAGE) is advice: where the kernel keeps huge pages off, the storage is
// ordinary memory. Smaller arrays are ordinary aligned storage.
//
// Elements a container adds without a value are default-initialised, as in YAlignedAllocator: the
// arrays this serves are written in full before they are read, and the first write is what maps
// their pages.
template <class T>
class YLargePageAllocator : public YDefaultInitConstruct {
public:
    using value_type = T;
    static constexpr std::size_t LargePage = YLargePages::Page;

    YLargePageAllocator() noexcept = default;
    template <class U>
    YLargePageAllocator(const YLargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(YLargePages::Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { YLargePages::Free(p, n * sizeof(T), alignof(T)); }

    template <class U>
    bool operator==(const YLargePageAllocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const YLargePageAllocator<U>&) const noexcept {
        return false;
    }

};
