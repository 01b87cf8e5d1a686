#pragma once
// Copies that write past the caches, for buffers of a hundred megabytes and more that nobody reads
// again before the next big pass: an ordinary store first reads the line it writes into, so such a
// copy moves its bytes through memory three times instead of twice.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace YStreamingStore {

// Copies `bytes` bytes from src to dst; the 16-byte aligned part of dst is written with streaming
// stores. The writing thread must call fence() before another thread reads dst.
inline void copy(void* dst, const void* src, std::size_t bytes) {
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(d) & 15u)) & 15u;
    if (head > bytes) head = bytes;
    std::memcpy(d, s, head);
    d += head;
    s += head;
    bytes -= head;
    for (; bytes >= 16; bytes -= 16, d += 16, s += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    std::memcpy(d, s, bytes);
}

// Orders this thread's streaming stores before its later stores (and so before a barrier that
// hands the buffer to other threads).
inline void fence() {
    _mm_sfence();
}

}  // namespace YStreamingStore
