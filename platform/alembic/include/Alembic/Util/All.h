#pragma once
// Alembic's utility layer: fixed-size integer names, plain data types and the library's exception.

#include <Alembic/Util/Config.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

// The library's classes live in a namespace named for its binary interface (v12 in the 1.8 releases),
// each brought into its library's namespace by a using-directive, so Alembic::Abc::OArchive names it.
#ifndef ALEMBIC_VERSION_NS
#define ALEMBIC_VERSION_NS v12
#endif

namespace Alembic {
namespace Util {
namespace ALEMBIC_VERSION_NS {

typedef std::uint8_t uint8_t;
typedef std::int8_t int8_t;
typedef std::uint16_t uint16_t;
typedef std::int16_t int16_t;
typedef std::uint32_t uint32_t;
typedef std::int32_t int32_t;
typedef std::uint64_t uint64_t;
typedef std::int64_t int64_t;
typedef float float32_t;
typedef double float64_t;
using std::shared_ptr;

/// The plain data types a property's values are made of.
enum PlainOldDataType {
    kBooleanPOD,
    kUint8POD,
    kInt8POD,
    kUint16POD,
    kInt16POD,
    kUint32POD,
    kInt32POD,
    kUint64POD,
    kInt64POD,
    kFloat16POD,
    kFloat32POD,
    kFloat64POD,
    kStringPOD,
    kWstringPOD,
    kNumPlainOldDataTypes,
    kUnknownPOD = 127
};

/// Bytes of one value of a plain data type; 0 for strings, whose size varies.
std::size_t PODNumBytes(PlainOldDataType pod);
/// The type's name as Alembic spells it ("int32_t", "float32_t", "string", ...).
const char* PODName(PlainOldDataType pod);

/// A plain data type and how many of it make one value (3 for a point of floats).
class DataType {
public:
    DataType() = default;
    DataType(PlainOldDataType pod, uint8_t extent = 1) : m_pod(pod), m_extent(extent) {}
    PlainOldDataType getPod() const { return m_pod; }
    uint8_t getExtent() const { return m_extent; }
    std::size_t getNumBytes() const { return PODNumBytes(m_pod) * m_extent; }
    bool operator==(const DataType& o) const { return m_pod == o.m_pod && m_extent == o.m_extent; }
    bool operator!=(const DataType& o) const { return !(*this == o); }

private:
    PlainOldDataType m_pod = kUnknownPOD;
    uint8_t m_extent = 0;
};

/// The exception the library throws under its throwing error policy.
class Exception : public std::exception {
public:
    Exception() = default;
    explicit Exception(const std::string& what) : m_what(what) {}
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

}  // namespace ALEMBIC_VERSION_NS
using namespace ALEMBIC_VERSION_NS;
}  // namespace Util
}  // namespace Alembic
