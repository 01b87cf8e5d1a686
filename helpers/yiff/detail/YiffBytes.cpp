#include "yiff/detail/YiffBytes.h"

#include <cstring>

namespace yiff_detail {

void fromBigEndianInPlace(unsigned char* data, std::size_t count, int width) {
    if (width == 2) {
        for (std::size_t i = 0; i < count; ++i, data += 2) {
            const unsigned char t = data[0];
            data[0] = data[1];
            data[1] = t;
        }
    } else if (width == 4) {
        for (std::size_t i = 0; i < count; ++i, data += 4) {
            std::uint32_t v;
            std::memcpy(&v, data, 4);
            v = __builtin_bswap32(v);
            std::memcpy(data, &v, 4);
        }
    }
}

bool decodePlane(const unsigned char* data, std::size_t size, std::size_t& pos, unsigned char* out,
                 std::size_t count, std::size_t stride) {
    std::size_t k = 0;
    while (k < count) {
        if (pos >= size) return false;
        const unsigned char control = data[pos++];
        const std::size_t n = std::size_t(control & 0x7F) + 1;
        // A packet that runs past the plane would leave the rest of the plane unwritten.
        if (n > count - k) return false;
        if (control & 0x80) {
            if (pos >= size) return false;
            const unsigned char v = data[pos++];
            if (stride == 1) {
                std::memset(out + k, v, n);
            } else {
                for (std::size_t i = 0; i < n; ++i) out[(k + i) * stride] = v;
            }
        } else {
            if (size - pos < n) return false;
            if (stride == 1) {
                std::memcpy(out + k, data + pos, n);
            } else {
                for (std::size_t i = 0; i < n; ++i) out[(k + i) * stride] = data[pos + i];
            }
            pos += n;
        }
        k += n;
    }
    return true;
}

}  // namespace yiff_detail
