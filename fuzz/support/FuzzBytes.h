#pragma once
// The byte reader the structured fuzz targets share: an input is read front to back, and once it
// is used up every further read gives zero, so a short input still describes a whole case.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

}  // namespace fuzzbytes
