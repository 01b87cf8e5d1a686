#pragma once
// One frame of attribute data: the byte buffer that codecs encode and decode.
#include <cstdint>
#include <vector>

namespace Ybake {

class Frame {
public:
    /// Fixed plus variable part: the bytes a frame record stores.
    std::uint32_t getFrameSize() const { return m_fixedSize + m_variableSize; }
    std::uint32_t getFixedSize() const { return m_fixedSize; }
    std::uint32_t getVariableSize() const { return m_variableSize; }
    void setSizes(std::uint32_t fixedSize, std::uint32_t variableSize) {
        m_fixedSize = fixedSize;
        m_variableSize = variableSize;
        if (m_data.size() < getFrameSize()) m_data.resize(getFrameSize());
    }
    unsigned char* getData() { return m_data.empty() ? nullptr : m_data.data(); }
    const unsigned char* getData() const { return m_data.empty() ? nullptr : m_data.data(); }
    /// The buffer may be larger than the frame size.
    std::size_t getBufferSize() const { return m_data.size(); }

private:
    std::uint32_t m_fixedSize = 0;
    std::uint32_t m_variableSize = 0;
    std::vector<unsigned char> m_data;
};

}  // namespace Ybake
