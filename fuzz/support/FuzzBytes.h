#pragma once
// The byte reader the structured fuzz targets share: an input is read front to back, and once it
// is used up every further read gives zero, so a short input still describes a whole case.

#include <cstddef>
#include <cstdint>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace fuzzbytes {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool more() const { return m_at < m_size; }

    /// How many bytes the reads so far have taken.
    std::size_t used() const { return m_at; }

    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }

    /// The next sizeof(T) bytes as a T, any bit pattern included; zero (and the input used up)
    /// when fewer are left.
    template <class T>
    T raw() {
        T v{};
        if (m_size - m_at >= sizeof v) {
            std::memcpy(&v, m_data + m_at, sizeof v);
            m_at += sizeof v;
        } else {
            m_at = m_size;
        }
        return v;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};


/// An int that reaches the ends of its type: a small one, any bit pattern, INT_MIN, INT_MAX, -1, 0
/// and large ones of either sign.
inline int edgeInt(Bytes& in) {
    switch (in.byte() % 8) {
        case 0: return static_cast<std::int8_t>(in.byte());
        case 1: return in.raw<std::int32_t>();
        case 2: return INT_MIN;
        case 3: return INT_MAX;
        case 4: return -1;
        case 5: return 0;
        case 6: return static_cast<std::int8_t>(in.byte()) * 1000000;
        default: return in.byte() % 16;
    }
}

/// A double that reaches the ends of its type: small ones, any bit pattern, signed zeros, tiny,
/// denormal, huge and the largest values, the infinities and NaN.
inline double edgeDouble(Bytes& in) {
    switch (in.byte() % 12) {
        case 0: return static_cast<std::int8_t>(in.byte());
        case 1: return static_cast<std::int8_t>(in.byte()) / 16.0;
        case 2: return in.raw<double>();
        case 3: return in.byte() % 2 ? -0.0 : 0.0;
        case 4: return in.byte() % 2 ? -1e-30 : 1e-30;
        case 5: return 4.9e-324;
        case 6: return in.byte() % 2 ? -1e30 : 1e30;
        case 7: return in.byte() % 2 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        case 8: return INFINITY;
        case 9: return -INFINITY;
        case 10: return NAN;
        default: return in.raw<float>();
    }
}

}  // namespace fuzzbytes
