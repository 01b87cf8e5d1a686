#pragma once

// Byte-order and run-length helpers shared by the IFF image reader and writer.

#include <cstddef>
#include <cstdint>

namespace yiff_detail {

inline std::uint16_t be16(const unsigned char* b) {
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

inline std::uint32_t be32(const unsigned char* b) {
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

inline void putBe16(unsigned char* b, std::uint16_t v) {
    b[0] = static_cast<unsigned char>(v >> 8);
    b[1] = static_cast<unsigned char>(v);
}

inline void putBe32(unsigned char* b, std::uint32_t v) {
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

/// Reverses the bytes of each of `count` big-endian values of `width` bytes (1, 2 or 4), so
/// that they read in host order (and back); the host is little-endian.
void fromBigEndianInPlace(unsigned char* data, std::size_t count, int width);

/// Decodes one run-length plane of `count` bytes from the packets at data[pos, size), writing
/// byte k to out[k * stride] and advancing `pos`. False when the data ends before the plane does
/// or a packet would run past the plane's end (either would leave part of `out` unwritten).
bool decodePlane(const unsigned char* data, std::size_t size, std::size_t& pos, unsigned char* out,
                 std::size_t count, std::size_t stride);

}  // namespace yiff_detail
