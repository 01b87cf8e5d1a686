#include "mavotest/AllocationLimit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// Resolved only in a program that links OpenMP (the preloaded form serves programs that do not).
extern "C" int omp_in_parallel() __attribute__((weak));

namespace {

// 0: no limit.
std::atomic<std::size_t> g_largest{0};
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_count{0};
std::atomic<bool> g_failInTeams{false};

#ifndef MAVO_SANITIZER_OWNS_ALLOCATION
// nullptr when the limit or the heap refuses.
void* tryAllocate(std::size_t size) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_count.fetch_add(1, std::memory_order_relaxed);
    const std::size_t largest = g_largest.load(std::memory_order_relaxed);
    if (largest != 0 && size > largest) return nullptr;
    if (g_failInTeams.load(std::memory_order_relaxed) && omp_in_parallel && omp_in_parallel()) return nullptr;
    return std::malloc(size ? size : 1);
}

void* allocate(std::size_t size) {
    if (void* p = tryAllocate(size)) return p;
    throw std::bad_alloc();
}

// The over-aligned forms (huge-page storage asks for them), freed by std::free as the others.
void* tryAllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_count.fetch_add(1, std::memory_order_relaxed);
    const std::size_t largest = g_largest.load(std::memory_order_relaxed);
    if (largest != 0 && size > largest) return nullptr;
    void* p = nullptr;
    const std::size_t a = std::size_t(alignment) < sizeof(void*) ? sizeof(void*) : std::size_t(alignment);
    return posix_memalign(&p, a, size ? size : 1) == 0 ? p : nullptr;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (void* p = tryAllocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
#endif

}  // namespace

namespace {

// Where the sanitizer's runtime owns the allocation functions the hooks have no effect: a test that
// relies on one stops here rather than passing without it.
void requireReplacement() {
#ifdef MAVO_SANITIZER_OWNS_ALLOCATION
    std::fputs(
        "mavotest: allocation hooks are not available in this build (the sanitizer owns operator new)\n",
        stderr);
    std::abort();
#endif
}

}  // namespace

namespace mavotest {

AllocationLimit::AllocationLimit(std::size_t largest) {
    requireReplacement();
    g_largest.store(largest);
}
AllocationLimit::~AllocationLimit() {
    g_largest.store(0);
}

TeamAllocationFailure::TeamAllocationFailure() {
    requireReplacement();
    g_failInTeams.store(true);
}
TeamAllocationFailure::~TeamAllocationFailure() {
    g_failInTeams.store(false);
}

AllocationCount::AllocationCount() {
    requireReplacement();
    g_count.store(0);
    g_counting.store(true);
}
AllocationCount::~AllocationCount() {
    g_counting.store(false);
}
std::size_t AllocationCount::count() const {
    return g_count.load();
}

}  // namespace mavotest

#ifndef MAVO_SANITIZER_OWNS_ALLOCATION

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// The non-throwing forms too (the standard library's temporary buffers use them): every form of
// new that frees through the deletes above must allocate here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return tryAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return tryAllocate(size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocateAligned(size, a);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return tryAllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return tryAllocateAligned(size, a);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
#endif
