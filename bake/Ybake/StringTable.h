#pragma once
// De-duplicating table of strings addressed by 32-bit index; 0xFFFFFFFF stands for the empty string.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ybake {

class StringTable {
public:
    static constexpr std::uint32_t NoIndex = 0xFFFFFFFFu;
    static const std::string EmptyString;

    std::uint32_t addString(const std::string& s);
    std::uint32_t findString(const std::string& s) const;
    /// The string of an index, running to its NUL byte inside the table's data; NoIndex gives the
    /// empty string, an index past the table throws std::out_of_range.
    const char* getString(std::uint32_t index) const;
    std::uint32_t getStringCount() const { return static_cast<std::uint32_t>(m_starts.size()); }
    std::uint32_t getStringDataCount() const { return static_cast<std::uint32_t>(m_data.size()); }
    /// The arrays as stored in a block; throw std::out_of_range while empty.
    const std::uint32_t* getStringStart() const;
    const char* getStringData() const;
    /// Replaces the content with copies of a stored block (the lookup index is left empty, so strings
    /// read back are found only by index). Throws std::invalid_argument for a block whose starts lie
    /// outside its data or whose data does not end with a NUL byte, so that no read can pass its end.
    void setStrings(const std::uint32_t* starts, std::uint32_t count, const char* data, std::uint32_t dataCount);
    void clear();

private:
    std::vector<char> m_data;
    std::vector<std::uint32_t> m_starts;
    std::unordered_map<std::string, std::uint32_t> m_index;
};

}  // namespace Ybake
