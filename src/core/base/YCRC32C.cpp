#include "YCRC32C.h"

#include "YCPUSupports.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define YCRC32C_X86 1
#endif

namespace YCRC32C {

namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78u;  // 0x1EDC6F41 reflected

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ kPolynomial : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

}  // namespace

std::uint32_t updateSoftware(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) crc = kTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

#ifdef YCRC32C_X86
__attribute__((target("sse4.2"))) std::uint32_t updateHardware(std::uint32_t crc, const void* data,
                                                               std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Single bytes up to an 8-byte boundary, whole words through the middle, single bytes at the end.
    while (size > 0 && (reinterpret_cast<std::uintptr_t>(p) & 7u) != 0) {
        crc = _mm_crc32_u8(crc, *p++);
        --size;
    }
    std::uint64_t wide = crc;
    for (; size >= 8; size -= 8, p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        wide = _mm_crc32_u64(wide, word);
    }
    crc = std::uint32_t(wide);
    for (; size > 0; --size) crc = _mm_crc32_u8(crc, *p++);
    return crc;
}

bool hardwareAvailable() { return YCPUSupports::supports(YCPUSupports::SSE4_2); }
#else
std::uint32_t updateHardware(std::uint32_t crc, const void* data, std::size_t size) {
    return updateSoftware(crc, data, size);
}
bool hardwareAvailable() { return false; }
#endif

std::uint32_t update(std::uint32_t crc, const void* data, std::size_t size) {
    static const bool hardware = hardwareAvailable();
    return hardware ? updateHardware(crc, data, size) : updateSoftware(crc, data, size);
}

}  // namespace YCRC32C
