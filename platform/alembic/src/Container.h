#pragma once
// The in-memory tree of an archive and this layer's container for it.

#include <Alembic/Abc/All.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Alembic {
namespace Abc {
namespace ALEMBIC_VERSION_NS {
namespace internal {

struct PropertyNode {
    struct SampleData {
        std::size_t count = 0;    // values (strings for string properties)
        std::vector<char> bytes;  // packed values; strings each end with a zero byte
    };
    std::string name;
    AbcA::PropertyType type = AbcA::kCompoundProperty;
    MetaData metaData;
    Util::DataType dataType;
    PropertyNode* parent = nullptr;
    std::vector<std::unique_ptr<PropertyNode>> children;  // compounds
    std::vector<SampleData> samples;                      // scalars and arrays
};

struct ObjectNode {
    std::string name;
    std::string fullName;
    MetaData metaData;
    ObjectNode* parent = nullptr;
    PropertyNode properties;  // the object's top compound, unnamed
    std::vector<std::unique_ptr<ObjectNode>> children;
};

struct ArchiveData {
    ~ArchiveData();
    std::string fileName;
    MetaData metaData;
    ObjectNode top;
    bool writing = false;
    std::FILE* file = nullptr;  // open from creation, written and closed when the archive goes
};

namespace container {
/// The container's magic: 8 bytes an Ogawa reader (whose files begin "Ogawa") refuses.
extern const char kMagic[8];
/// The container version written.
constexpr unsigned kVersion = 1;
/// Deepest nesting of objects or properties a reader accepts.
constexpr int kMaxDepth = 256;

/// Writes the archive to `file`; false when a write fails.
bool writeArchive(const ArchiveData& archive, std::FILE* file);
/// Reads an archive from `size` bytes; false with a reason for anything malformed or truncated.
bool readArchive(const char* data, std::size_t size, ArchiveData& archive, std::string& error);
}  // namespace container

}  // namespace internal
}  // namespace ALEMBIC_VERSION_NS
}  // namespace Abc
}  // namespace Alembic
