#pragma once
// Standard allocator whose storage is aligned to 16 bytes, for arrays read with vector loads.

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Storage aligned to 16 bytes (or to T's own alignment when that is larger).
//
// Elements a container adds without a value (resize(n), vector(n)) are default-initialised, as
// new T[n] leaves them: plain types stay unset. The fur's vertex arrays grow by millions of
// entries whose every value is written next, and a zero fill first would double the memory
// traffic. Pass the value where zeros are wanted: v.resize(n, T()).
// Element construction of the allocators whose containers leave added elements default-initialised
// when given no value; with a value, or for class types, construction is as usual.
struct YDefaultInitConstruct {
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The standard allocator's storage with the same construction: for arrays whose every added element is
// written right after it is added, where a zero fill first would be one pass more.
template <class T>
struct YDefaultInitAllocator : std::allocator<T>, YDefaultInitConstruct {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = YDefaultInitAllocator<U>;
    };
    YDefaultInitAllocator() noexcept = default;
    template <class U>
    YDefaultInitAllocator(const YDefaultInitAllocator<U>&) noexcept {}
    using YDefaultInitConstruct::construct;
};

template <class T>
class YAlignedAllocator : public YDefaultInitConstruct {
public:
    using value_type = T;
    static constexpr std::size_t Alignment = alignof(T) > 16 ? alignof(T) : 16;

    YAlignedAllocator() noexcept = default;
    template <class U>
    YAlignedAllocator(const YAlignedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(Alignment)));
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t(Alignment)); }

    template <class U>
    bool operator==(const YAlignedAllocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const YAlignedAllocator<U>&) const noexcept {
        return false;
    }
};
