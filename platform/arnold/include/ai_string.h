#pragma once
#include <cstddef>
#include "ai_api.h"

/// An interned character string: equal texts share one pointer, so comparison is a pointer test.
class AtString {
public:
    AtString() = default;
    explicit AtString(const char* text) : m_data(intern(text)) {}
    const char* c_str() const { return m_data; }
    std::size_t length() const;
    bool empty() const { return m_data == nullptr || m_data[0] == '\0'; }
    bool operator==(const AtString& other) const { return m_data == other.m_data; }
    bool operator!=(const AtString& other) const { return m_data != other.m_data; }

private:
    AI_API static const char* intern(const char* text);
    const char* m_data = nullptr;
};
