#include "StringTable.h"

#include <cstring>
#include <stdexcept>

namespace Ybake {

const std::string StringTable::EmptyString;

std::uint32_t StringTable::addString(const std::string& s) {
    const auto it = m_index.find(s);
    if (it != m_index.end()) return it->second;
    const auto index = static_cast<std::uint32_t>(m_starts.size());
    m_starts.push_back(static_cast<std::uint32_t>(m_data.size()));
    m_data.insert(m_data.end(), s.begin(), s.end());
    m_data.push_back('\0');
    m_index.emplace(s, index);
    return index;
}

std::uint32_t StringTable::findString(const std::string& s) const {
    const auto it = m_index.find(s);
    return it == m_index.end() ? NoIndex : it->second;
}

const char* StringTable::getString(std::uint32_t index) const {
    if (index == NoIndex) return EmptyString.c_str();
    if (index >= m_starts.size()) throw std::out_of_range("StringTable::getString: index out of range");
    // Blocks are checked by setStrings: every start lies inside the data, which ends with NUL.
    return m_data.data() + m_starts[index];
}

const std::uint32_t* StringTable::getStringStart() const {
    if (m_starts.empty()) throw std::out_of_range("StringTable::getStringStart: empty table");
    return m_starts.data();
}

const char* StringTable::getStringData() const {
    if (m_data.empty()) throw std::out_of_range("StringTable::getStringData: empty table");
    return m_data.data();
}

void StringTable::setStrings(const std::uint32_t* starts, std::uint32_t count, const char* data,
                             std::uint32_t dataCount) {
    if (count > 0 && (dataCount == 0 || data[dataCount - 1] != '\0'))
        throw std::invalid_argument("StringTable::setStrings: character data not NUL-terminated");
    for (std::uint32_t i = 0; i < count; ++i)
        if (starts[i] >= dataCount) throw std::invalid_argument("StringTable::setStrings: string start out of range");
    m_starts.assign(starts, starts + count);
    m_data.assign(data, data + dataCount);
    m_index.clear();
}

void StringTable::clear() {
    m_data.clear();
    m_starts.clear();
    m_index.clear();
}

}  // namespace Ybake
