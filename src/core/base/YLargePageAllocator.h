#pragma once
// Standard allocator for large arrays read at scattered places: storage of 2 MB or more is aligned to
// 2 MB and the kernel is asked to back it with huge pages.

#include <sys/mman.h>

#include <cstddef>
#include <limits>
#include <new>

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
    static constexpr std::size_t LargePage = std::size_t(2) << 20;

    YLargePageAllocator() noexcept = default;
    template <class U>
    YLargePageAllocator(const YLargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < LargePage) return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
        const std::size_t rounded = roundedUp(bytes);
        void* p = ::operator new(rounded, std::align_val_t(LargePage));
        madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < LargePage)
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            ::operator delete(p, std::align_val_t(LargePage));
    }

    template <class U>
    bool operator==(const YLargePageAllocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const YLargePageAllocator<U>&) const noexcept {
        return false;
    }

private:
    static std::size_t roundedUp(std::size_t bytes) {
        if (bytes > std::numeric_limits<std::size_t>::max() - (LargePage - 1)) throw std::bad_array_new_length();
        return (bytes + LargePage - 1) / LargePage * LargePage;
    }
};
