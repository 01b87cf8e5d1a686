#pragma once
// The in-memory tree of an archive, and the Ogawa file layout it is written to and read from.

#include <Alembic/Abc/All.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Alembic {
namespace Abc {
namespace ALEMBIC_VERSION_NS {
namespace internal {

struct PropertyNode {
    // One stored sample: bytes of its own (written archives) or a view into the file read.
    struct SampleData {
        std::size_t count = 0;    // values (strings for string properties)
        std::vector<char> bytes;  // packed values; strings each end with a zero byte
        const char* view = nullptr;
        std::size_t viewSize = 0;
        const char* data() const { return view ? view : bytes.data(); }
        std::size_t size() const { return view ? viewSize : bytes.size(); }
    };
    std::string name;
    AbcA::PropertyType type = AbcA::kCompoundProperty;
    MetaData metaData;
    Util::DataType dataType;
    PropertyNode* parent = nullptr;
    std::vector<std::unique_ptr<PropertyNode>> children;  // compounds
    // The names of the children written, for the check that each is new: an archive of a million
    // children would otherwise ask for a million squared comparisons.
    std::unordered_set<std::string> childNames;
    std::vector<SampleData> samples;  // scalars and arrays: the samples stored
    // Samples the property has. A file need not store repeats: it stores the first sample, then
    // those from `firstChanged` to `lastChanged`; samples before the first change are the first
    // one, those after the last change the last one (a constant property stores one sample).
    std::size_t numSamples = 0;
    std::size_t firstChanged = 1;
    std::size_t lastChanged = 0;
    bool constant = false;
    std::size_t storedIndex(std::size_t i) const {
        if (constant || i < firstChanged) return 0;
        return (i > lastChanged ? lastChanged : i) - firstChanged + 1;
    }
};

struct ObjectNode {
    std::string name;
    std::string fullName;
    MetaData metaData;
    ObjectNode* parent = nullptr;
    PropertyNode properties;  // the object's top compound, unnamed
    std::vector<std::unique_ptr<ObjectNode>> children;
    std::unordered_set<std::string> childNames;  // as a property's
};

struct ArchiveData {
    ~ArchiveData();
    std::string fileName;
    MetaData metaData;
    ObjectNode top;
    bool writing = false;
    std::FILE* file = nullptr;     // open from creation, written and closed when the archive goes
    std::string fileBytes;         // a read archive's whole file, which its samples view
    Util::uint32_t libraryVersion = 0;  // of the library that wrote a read archive
};

namespace container {
/// Deepest nesting of objects or properties a reader accepts.
constexpr int kMaxDepth = 256;
/// The library version written into archives (1.8.5, as Util/Config.h states).
constexpr Util::uint32_t kLibraryVersion = 10805;

/// Writes the archive to `file` in the Ogawa layout; false when a write fails.
bool writeArchive(const ArchiveData& archive, std::FILE* file);
/// Reads `archive.fileBytes` as an Ogawa archive; false with a reason for anything malformed or
/// truncated. Samples keep pointing into `archive.fileBytes`.
bool readArchive(ArchiveData& archive, std::string& error);
/// The 128-bit digest Alembic keys samples with (MurmurHash3, x64, 128 bits, seed 0).
void digest(const void* data, std::size_t size, unsigned char out[16]);
}  // namespace container

}  // namespace internal
}  // namespace ALEMBIC_VERSION_NS
}  // namespace Abc
}  // namespace Alembic
