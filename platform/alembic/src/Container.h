#pragma once
// The in-memory tree of an archive, and the Ogawa file layout it is written to and read from.

#include <Alembic/Abc/All.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Alembic {
namespace Abc {
namespace ALEMBIC_VERSION_NS {
namespace internal {

// Metadata is shared: a written archive keeps one copy of each distinct text for all the nodes
// that carry it, since most objects and properties of an export carry the same few.
typedef std::shared_ptr<const MetaData> SharedMetaData;
const MetaData& metaDataOf(const SharedMetaData& md);

// The names of a node's children written, for the check that each is new (an archive of a million
// children would otherwise ask for a million squared comparisons). The views point into the
// children's own names; nodes of a few children keep none and look through them.
typedef std::unordered_set<std::string_view> ChildNames;

struct PropertyNode {
    // One stored sample of a read archive: a view into the file read.
    struct SampleData {
        std::size_t count = 0;  // values (strings for string properties)
        const char* view = nullptr;
        std::size_t viewSize = 0;
        const char* data() const { return view; }
        std::size_t size() const { return viewSize; }
    };
    // One stored sample of a written archive: its block, already in the file, its value count and
    // the digest of its values, which the property's own digest is made of at close.
    struct Written {
        std::uint64_t ref = 0;
        std::uint64_t count = 0;
        unsigned char key[16] = {0};
    };
    std::string name;
    AbcA::PropertyType type = AbcA::kCompoundProperty;
    SharedMetaData metaData;
    Util::DataType dataType;
    PropertyNode* parent = nullptr;
    std::vector<std::unique_ptr<PropertyNode>> children;  // compounds
    std::unique_ptr<ChildNames> childNames;
    std::vector<SampleData> samples;  // read archives: the samples stored
    // Written archives: the samples stored, one while every sample is the first (blocks of equal
    // values have one offset), then all of them.
    std::vector<Written> written;
    // Samples the property has. A file need not store repeats: it stores the first sample, then
    // those from `firstChanged` to `lastChanged`; samples before the first change are the first
    // one, those after the last change the last one (a constant property stores one sample).
    std::size_t numSamples = 0;
    std::size_t firstChanged = 1;
    std::size_t lastChanged = 0;
    bool constant = false;
    bool scalarLike = true;  // written: every sample holds one value
    std::size_t storedIndex(std::size_t i) const {
        if (constant || i < firstChanged) return 0;
        return (i > lastChanged ? lastChanged : i) - firstChanged + 1;
    }
};

struct ObjectNode {
    std::string name;
    SharedMetaData metaData;
    ObjectNode* parent = nullptr;
    PropertyNode properties;  // the object's top compound, unnamed
    std::vector<std::unique_ptr<ObjectNode>> children;
    std::unique_ptr<ChildNames> childNames;
};

/// The path of an object from the top ("/" for the top, "/a/b" below it).
std::string fullNameOf(const ObjectNode& o);

namespace container {
class Writer;
}

struct ArchiveData {
    ArchiveData();
    ~ArchiveData();
    std::string fileName;
    MetaData metaData;
    ObjectNode top;
    bool writing = false;
    std::FILE* file = nullptr;  // open from creation; sample blocks go to it as they are set
    std::unique_ptr<container::Writer> writer;
    // The distinct metadata of the nodes written, by their text.
    std::unordered_map<std::string, SharedMetaData> metaDataPool;
    // Properties whose one sample a later one replaces: written at close, so that only the last
    // goes to the file.
    std::unordered_map<const PropertyNode*, std::vector<char>> replaced;
    std::string fileBytes;              // a read archive's whole file, which its samples view
    Util::uint32_t libraryVersion = 0;  // of the library that wrote a read archive
};

namespace container {
/// Deepest nesting of objects or properties a reader accepts.
constexpr int kMaxDepth = 256;
/// The library version written into archives (1.8.5, as Util/Config.h states).
constexpr Util::uint32_t kLibraryVersion = 10805;

/// Writes sample blocks and, at close, the rest of the Ogawa layout after them, keeping the
/// offset of the next byte; blocks of equal values are written once.
class Writer {
public:
    explicit Writer(std::FILE* file);
    ~Writer();
    /// The header, marked not closed until `finish`.
    bool begin();
    /// Completes the header: the root group's offset, then the byte that marks the file closed.
    bool finish(std::uint64_t root);
    std::uint64_t data(const char* bytes, std::size_t n);
    std::uint64_t data(const std::string& s) { return data(s.data(), s.size()); }
    /// A sample block: the digest of the values (`key`), then the values.
    std::uint64_t sample(const char* bytes, std::size_t n, const unsigned char key[16]);
    std::uint64_t group(const std::vector<std::uint64_t>& children);
    bool ok() const { return m_ok; }

private:
    struct Key {
        std::uint64_t lo, hi, size;
        bool operator==(const Key& o) const { return lo == o.lo && hi == o.hi && size == o.size; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const { return std::size_t(k.lo ^ (k.hi * 31) ^ k.size); }
    };
    void putU64(std::uint64_t v);
    void append(const char* p, std::size_t n);
    void flush();

    std::FILE* m_file;
    std::string m_buffer;
    std::uint64_t m_at = 0;
    bool m_ok = true;
    std::unordered_map<Key, std::uint64_t, KeyHash> m_samples;
};

/// Writes the sample `values` (`size` bytes holding `count` values) of a written property.
void writeSample(ArchiveData& archive, PropertyNode& p, const char* values, std::size_t size, std::size_t count);
/// Writes the sample a property's last `replaceSamples` left, when one is pending.
void writeReplaced(ArchiveData& archive, PropertyNode& p);
/// Writes the object tree, the metadata and the root after the samples; false when a write
/// fails. Allocation failures are the caller's.
bool writeArchive(ArchiveData& archive);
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
