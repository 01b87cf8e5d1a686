#pragma once
// Alembic's abstract layer: metadata, headers of objects and properties, sample indices.

#include <Alembic/Util/All.h>

#include <string>
#include <utility>
#include <vector>

namespace Alembic {
namespace AbcCoreAbstract {
namespace ALEMBIC_VERSION_NS {

typedef Util::int64_t index_t;
typedef double chrono_t;

/// An ordered map of text keys to text values, kept in insertion order.
class MetaData {
public:
    typedef std::vector<std::pair<std::string, std::string>> container_type;
    typedef container_type::const_iterator const_iterator;

    MetaData() = default;
    /// Sets `key` to `value`, replacing an earlier value.
    void set(const std::string& key, const std::string& value);
    /// Sets `key` only when it is not set yet.
    void setUnique(const std::string& key, const std::string& value);
    /// The value of `key`, or "" when it is not set.
    std::string get(const std::string& key) const;
    /// The value of `key`; throws Util::Exception when it is not set.
    std::string getRequired(const std::string& key) const;
    /// Every key of `other` set here too.
    void append(const MetaData& other);
    std::size_t size() const { return m_pairs.size(); }
    const_iterator begin() const { return m_pairs.begin(); }
    const_iterator end() const { return m_pairs.end(); }
    /// "key=value" pairs joined by ';', as Alembic prints metadata.
    std::string serialize() const;
    bool matches(const MetaData& other) const;

private:
    container_type m_pairs;
};

/// The three kinds of property.
enum PropertyType { kCompoundProperty = 0, kScalarProperty = 1, kArrayProperty = 2 };

/// Name, kind, data type and metadata of a property.
class PropertyHeader {
public:
    PropertyHeader() = default;
    PropertyHeader(const std::string& name, PropertyType type, const MetaData& md, const Util::DataType& dt)
        : m_name(name), m_type(type), m_metaData(md), m_dataType(dt) {}
    const std::string& getName() const { return m_name; }
    PropertyType getPropertyType() const { return m_type; }
    bool isScalar() const { return m_type == kScalarProperty; }
    bool isArray() const { return m_type == kArrayProperty; }
    bool isCompound() const { return m_type == kCompoundProperty; }
    bool isSimple() const { return !isCompound(); }
    const MetaData& getMetaData() const { return m_metaData; }
    const Util::DataType& getDataType() const { return m_dataType; }

private:
    std::string m_name;
    PropertyType m_type = kCompoundProperty;
    MetaData m_metaData;
    Util::DataType m_dataType;
};

/// Name, full path and metadata of an object.
class ObjectHeader {
public:
    ObjectHeader() = default;
    ObjectHeader(const std::string& name, const std::string& fullName, const MetaData& md)
        : m_name(name), m_fullName(fullName), m_metaData(md) {}
    const std::string& getName() const { return m_name; }
    const std::string& getFullName() const { return m_fullName; }
    const MetaData& getMetaData() const { return m_metaData; }

private:
    std::string m_name;
    std::string m_fullName;
    MetaData m_metaData;
};

}  // namespace ALEMBIC_VERSION_NS
using namespace ALEMBIC_VERSION_NS;
}  // namespace AbcCoreAbstract
}  // namespace Alembic
