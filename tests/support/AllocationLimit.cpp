#include "mavotest/AllocationLimit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0: no limit.
std::atomic<std::size_t> g_largest{0};

void* allocate(std::size_t size) {
    const std::size_t largest = g_largest.load(std::memory_order_relaxed);
    if (largest != 0 && size > largest) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace mavotest {

AllocationLimit::AllocationLimit(std::size_t largest) { g_largest.store(largest); }
AllocationLimit::~AllocationLimit() { g_largest.store(0); }

}  // namespace mavotest

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
