#pragma once
// Little-endian record bytes of bind-pose files: records are packed into one buffer and handed
// to the stream in large pieces, and read back from pieces the same way.

#include <cstring>
#include <string>
#include <type_traits>

namespace YMavoGuideCurveInternal {

/// Appends plain values to a byte buffer (the host is little-endian, as the files are).
class RecordWriter {
public:
    template <class T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    std::string& bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

/// Takes plain values from a byte range the caller has checked to be long enough.
class RecordReader {
public:
    explicit RecordReader(const char* bytes) : m_at(bytes) {}
    template <class T>
    T get() {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        T value;
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }

private:
    const char* m_at;
};

}  // namespace YMavoGuideCurveInternal
