#include "MemoryTracking.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> g_held{0};
std::atomic<long long> g_peak{0};

void add(void* p) {
    const long long now = g_held += static_cast<long long>(malloc_usable_size(p));
    long long seen = g_peak.load();
    while (now > seen && !g_peak.compare_exchange_weak(seen, now)) {
    }
}

}  // namespace

namespace memtrack {

long long resetPeak() {
    const long long now = g_held.load();
    g_peak = now;
    return now;
}

long long peak() {
    return g_peak.load();
}

}  // namespace memtrack

// Every unaligned form is replaced, so that no allocation comes from a sanitizer's own operator
// new and then reaches std::free here (the library's temporary buffers use the no-throw form).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* p = std::malloc(size ? size : 1);
    if (p) add(p);
    return p;
}

void* operator new(std::size_t size) {
    void* p = operator new(size, std::nothrow);
    if (!p) throw std::bad_alloc();
    return p;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}

void operator delete(void* p) noexcept {
    if (!p) return;
    g_held -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}

void operator delete[](void* p) noexcept {
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}
