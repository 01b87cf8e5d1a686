// The Ogawa layout of an archive. A file is a 16-byte header ("Ogawa", a byte set to 0xff once
// the writer closed it, the version 0 1, the offset of the root group) followed by groups and
// data blocks. A group is a count of children and their offsets, the top bit of an offset marking
// a data block; a data block is its size and its bytes; offset 0 is an empty group or block.
//
// Over that, an archive's root group holds: the archive version (int32, 0), the library version
// (int32), the top object, the archive metadata, the time samplings and the table of metadata
// that properties and objects refer to by index. An object's group holds its top compound, its
// children and a block of the children's headers followed by two 16-byte digests. A compound's
// group holds its properties and a block of their headers; a scalar property's group holds one
// block per stored sample, an array property's group a block of values and a block of dimensions
// per stored sample; each sample block starts with the 16-byte digest of its values.
//
// The reader takes the whole file into memory and checks every offset, count and size against it
// before using it; it refuses rather than skipping anything it cannot account for.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "Container.h"

namespace Alembic {
namespace Abc {
namespace ALEMBIC_VERSION_NS {
namespace internal {
namespace container {

namespace {

// Marks an offset as a data block. On its own, with no offset, it is the empty data block, while
// plain 0 is the empty group; the reader tells the two apart by this bit.
constexpr std::uint64_t kDataBit = std::uint64_t(1) << 63;
// Real offsets start here, since the header comes first, which leaves offset 0 free to mean empty.
// The reader refuses nonzero offsets below this value.
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kDigestSize = 16;

// Property header bits: the kind, the width of the numbers that follow, the plain data type,
// then flags, the extent and the metadata index.
constexpr std::uint32_t kKindMask = 0x3;
constexpr std::uint32_t kScalarLikeArray = 0x3;  // an array whose every sample holds one value
// Two bits that hold the exponent of the width: 0, 1 and 2 stand for numbers of 1, 2 and 4 bytes.
// The reader refuses 3, which would mean 8.
constexpr int kHintShift = 2;
constexpr int kPodShift = 4;
// The writer leaves this flag and the next unset. The reader then takes time sampling 0, and
// treats the samples from 1 to the last as the changed ones.
constexpr std::uint32_t kHasTimeSampling = 0x100;
constexpr std::uint32_t kFirstLastChanged = 0x200;
constexpr std::uint32_t kHomogenous = 0x400;
constexpr std::uint32_t kConstant = 0x800;
// The extent takes bits 12 to 19 and the metadata index bits 20 to 27, one byte each. Extent 3
// adds 0x3000 to the header and index 5 adds 0x500000.
constexpr int kExtentShift = 12;
constexpr int kMetaDataShift = 20;
// Takes the place of a table index when the text itself follows in the header, so a table entry
// must not get index 255.
constexpr unsigned kInlineMetaData = 0xff;
// The metadata table holds texts shorter than 256 bytes, indices 1 to 254.
constexpr std::size_t kMaxTableEntries = 254;

// `r` must lie between 1 and 63, as a shift by 64 is undefined; the callers pass 27, 31 and 33.
std::uint64_t rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}
// Spreads each input bit over the whole word. Each step can be undone (a shift-xor, or a
// multiplication by an odd number), so two different words never become the same one here.
std::uint64_t fmix(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}
// One key word's mixing: multiplied, rotated, multiplied.
std::uint64_t mixKey(std::uint64_t k, std::uint64_t a, int r, std::uint64_t b) {
    k *= a;
    k = rotl(k, r);
    return k * b;
}
// Builds the number byte by byte, so the result doesn't depend on the host's byte order or on the
// alignment of `p`. `n` must be at most 8; the bytes not given count as zero.
std::uint64_t loadLE(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(p[i]) << (8 * i);
    return v;
}

}  // namespace

// The results are stored in files and serve as keys for equal samples, so the constants, the
// rotations and the order of the steps can't change without breaking agreement with archives
// already written.
void digest(const void* data, std::size_t size, unsigned char out[16]) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    const std::uint64_t c1 = 0x87c37b91114253d5ULL, c2 = 0x4cf5ad432745937fULL;
    std::uint64_t h1 = 0, h2 = 0;
    const std::size_t blocks = size / 16;
    for (std::size_t i = 0; i < blocks; ++i) {
        h1 ^= mixKey(loadLE(p + 16 * i, 8), c1, 31, c2);
        h1 = rotl(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52dce729;
        h2 ^= mixKey(loadLE(p + 16 * i + 8, 8), c2, 33, c1);
        h2 = rotl(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495ab5;
    }
    const unsigned char* tail = p + 16 * blocks;
    const std::size_t rest = size & 15;
    // The last partial block is split the same way as a full one: with 13 bytes left, h2 takes the
    // 5 from offset 8 and h1 the first 8. The high half goes first and is skipped when 8 bytes or
    // fewer remain.
    if (rest > 8) h2 ^= mixKey(loadLE(tail + 8, rest - 8), c2, 33, c1);
    if (rest > 0) h1 ^= mixKey(loadLE(tail, rest < 8 ? rest : 8), c1, 31, c2);
    // The length has to take part because loadLE fills a short tail with zeros: the byte 0x61
    // alone and the bytes 0x61 0x00 both load as 0x61 and would otherwise have one digest.
    h1 ^= std::uint64_t(size);
    h2 ^= std::uint64_t(size);
    h1 += h2;
    h2 += h1;
    h1 = fmix(h1);
    h2 = fmix(h2);
    h1 += h2;
    h2 += h1;
    // Written low byte first, h1 and then h2, which is the order Writer::sample loads the two
    // halves back in.
    for (int i = 0; i < 8; ++i) {
        out[i] = (unsigned char)(h1 >> (8 * i));
        out[8 + i] = (unsigned char)(h2 >> (8 * i));
    }
}

// A property without a pending sample is left alone, so this can be called for each property as
// the tree is written. The entry is taken out of the map first, which makes a second call do
// nothing.
void writeReplaced(ArchiveData& archive, PropertyNode& p) {
    auto replaced = archive.replaced.find(&p);
    if (replaced == archive.replaced.end()) return;
    const std::vector<char> bytes = std::move(replaced->second);
    archive.replaced.erase(replaced);
    // Makes writeSample take the path for a first sample, so that the pending bytes become the
    // property's one stored sample.
    p.numSamples = 0;
    // The value count comes from the size: 12 bytes of a 4-byte type are 3 values. The lower bound
    // of 1 keeps the division from failing on a type without a size.
    writeSample(archive, p, bytes.data(), bytes.size(), bytes.size() / std::max<std::size_t>(p.dataType.getNumBytes(), 1));
}

namespace {

// Metadata as the library writes it: "key=value" pairs in key order, joined by ';'.
std::string serialize(const MetaData& md) {
    // Sorted keys give equal metadata the same text whatever order the keys were set in, which is
    // what lets metaDataIndex find a text it has seen before.
    std::vector<std::pair<std::string, std::string>> pairs(md.begin(), md.end());
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string s;
    for (const auto& kv : pairs) {
        if (!s.empty()) s += ';';
        s += kv.first + "=" + kv.second;
    }
    return s;
}

void appendU32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
// Writes the low `width` bytes, so the caller must choose a width the value fits in, as hintWidth
// does for the property headers.
void appendSized(std::string& s, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}

constexpr std::size_t kBuffer = std::size_t(1) << 20;

}  // namespace

// The FILE is borrowed: nothing in this class closes it. Bytes held in the buffer reach it when
// append fills the buffer or when finish runs.
Writer::Writer(std::FILE* file) : m_file(file) {
    m_buffer.reserve(kBuffer);
}
Writer::~Writer() = default;

// The byte after the magic stays 0 until finish sets it, and the root offset stays 0 as well.
// Writing the header moves m_at to 16, so this must come before the first block or group.
bool Writer::begin() {
    const char header[kHeaderSize] = {'O', 'g', 'a', 'w', 'a', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    append(header, sizeof header);
    return m_ok;
}

// The order matters. The buffered blocks go out first, then the root offset is written and
// flushed, and the byte at offset 5 comes last, so a file cut short by an error still reads as not
// closed. After the seeks the file position is no longer at the end, so nothing can be appended
// after this call.
bool Writer::finish(std::uint64_t root) {
    flush();
    unsigned char offset[8];
    for (int i = 0; i < 8; ++i) offset[i] = (unsigned char)(root >> (8 * i));
    const unsigned char frozen = 0xff;
    m_ok = m_ok && std::fflush(m_file) == 0 && std::fseek(m_file, 8, SEEK_SET) == 0 &&
           std::fwrite(offset, 1, 8, m_file) == 8 && std::fflush(m_file) == 0 &&
           std::fseek(m_file, 5, SEEK_SET) == 0 && std::fwrite(&frozen, 1, 1, m_file) == 1;
    return m_ok;
}

// The offset is taken before the size is written, since a reference points at the size and not at
// the bytes. Unlike sample(), this writes a new block for equal bytes.
std::uint64_t Writer::data(const char* bytes, std::size_t n) {
    if (n == 0) return kDataBit;
    const std::uint64_t at = m_at;
    putU64(n);
    append(bytes, n);
    return at | kDataBit;
}

std::uint64_t Writer::sample(const char* bytes, std::size_t n, const unsigned char key[16]) {
    if (n == 0) return kDataBit;
    // The key is the digest together with the size; the values themselves are not compared again.
    // Since the map covers the whole archive, properties share blocks with each other too.
    const Key k{loadLE(key, 8), loadLE(key + 8, 8), n};
    auto found = m_samples.find(k);
    if (found != m_samples.end()) return found->second;
    // The entry first, so that running out of memory leaves no block the table does not know.
    const std::uint64_t at = m_at;
    m_samples.emplace(k, at | kDataBit);
    // The stored size counts the digest as well: 12 bytes of values make a block of size 28, which
    // takes 36 bytes with the size itself.
    putU64(kDigestSize + n);
    append(reinterpret_cast<const char*>(key), kDigestSize);
    append(bytes, n);
    return at | kDataBit;
}

// Holds the children's offsets, so they must have been written before their group. This is why the
// tree is written from the leaves up and the root group comes last.
std::uint64_t Writer::group(const std::vector<std::uint64_t>& children) {
    if (children.empty()) return 0;
    const std::uint64_t at = m_at;
    putU64(children.size());
    for (std::uint64_t c : children) putU64(c);
    return at;
}

void Writer::putU64(std::uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i) b[i] = char((v >> (8 * i)) & 0xff);
    append(b, 8);
}

void Writer::append(const char* p, std::size_t n) {
    // Offsets are counted here, not asked of the file, so buffered bytes count at once. Bytes that
    // go past append, like those of finish, don't move m_at.
    m_at += n;
    if (n >= kBuffer) {
        // A large block is written directly instead of through the buffer, so what is already
        // buffered has to go first or the blocks would land in the wrong order.
        flush();
        m_ok = m_ok && std::fwrite(p, 1, n, m_file) == n;
        return;
    }
    m_buffer.append(p, n);
    if (m_buffer.size() >= kBuffer) flush();
}

void Writer::flush() {
    // m_ok stays false after the first failure: later writes are skipped, and callers can go on
    // and check once at the end.
    m_ok = m_ok && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size();
    m_buffer.clear();
}

// The values go to the file at once; what stays in memory is the offset, the count and the digest.
// Comparing offsets is enough to find repeats, because Writer::sample returns the same offset for
// equal values.
void writeSample(ArchiveData& archive, PropertyNode& p, const char* values, std::size_t size, std::size_t count) {
    PropertyNode::Written w;
    digest(values, size, w.key);
    w.count = count;
    w.ref = archive.writer->sample(values, size, w.key);
    const std::size_t index = p.numSamples;
    // Equal blocks share an offset: the property stays constant while every sample has the first's.
    if (index == 0 || (p.constant && w.ref == p.written[0].ref)) {
        if (index == 0) p.written.push_back(w);
        p.constant = true;
    } else {
        if (p.constant) {
            // The first change fills in the repeats left out until now. After the samples A, A the
            // list is just [A]; when B arrives at index 2 it grows to [A, A] and then to [A, A,
            // B]. The copy of the first entry is needed because reserve may move the list, and
            // reserving up front means neither step below has to allocate.
            const PropertyNode::Written first = p.written[0];
            p.written.reserve(index + 1);
            p.written.resize(index, first);
        }
        p.written.push_back(w);
        p.constant = false;
    }
    // One sample with another count, even zero, clears the flag for good, and `simple` then writes
    // the plain array kind.
    if (count != 1) p.scalarLike = false;
    p.numSamples = index + 1;
    p.lastChanged = p.numSamples - 1;
}

namespace {

// The archive's object tree in the Ogawa layout.
class ArchiveWriter {
public:
    // Needs a Writer that has written its header. The metadata table and the sample maximum grow
    // while object() runs, so metaDataTable() and maxSamples() are complete only after it returns.
    explicit ArchiveWriter(ArchiveData& archive) : m_archive(archive), m_out(*archive.writer) {}

    // What a finished node hands to its parent: the offset for the parent's group and the digest
    // that goes into the parent's own.
    struct Written {
        std::uint64_t ref = 0;
        unsigned char hash[16] = {0};
    };

    // Writes the properties, then the child objects in order, then the headers, and last the group
    // that refers to them. An object's own name and metadata go into its parent's headers, which
    // is why the top object's name is not written here.
    Written object(ObjectNode& o) {
        std::vector<std::uint64_t> children;
        Written props = compound(o.properties);
        children.push_back(props.ref);
        std::string headers, childHashes;
        for (const auto& c : o.children) {
            Written w = object(*c);
            children.push_back(w.ref);
            appendU32(headers, std::uint32_t(c->name.size()));
            headers += c->name;
            // Object headers use four-byte lengths throughout, unlike property headers, which
            // state their width. The index is one byte, followed by the text when it is inline;
            // ArchiveReader::object reads the same layout.
            appendMetaDataRef(headers, metaDataOf(c->metaData), 4);
            childHashes.append(reinterpret_cast<const char*>(w.hash), kDigestSize);
        }
        unsigned char childrenHash[16] = {0};
        if (!o.children.empty()) digest(childHashes.data(), childHashes.size(), childrenHash);
        // The children's headers close with the digests of the properties and of the children.
        headers.append(reinterpret_cast<const char*>(props.hash), kDigestSize);
        headers.append(reinterpret_cast<const char*>(childrenHash), kDigestSize);
        children.push_back(m_out.data(headers));
        Written w;
        w.ref = m_out.group(children);
        // The object's digest covers the two digests just added and not the names in the headers
        // before them.
        std::string both = headers.substr(headers.size() - 2 * kDigestSize);
        digest(both.data(), both.size(), w.hash);
        return w;
    }

    std::string metaDataTable() const {
        std::string s;
        for (const std::string& md : m_table) {
            // One byte is enough for the length because metaDataIndex admits only texts shorter
            // than 256 bytes. The entries carry no index; their position gives it, starting from
            // 1.
            s.push_back(char(md.size()));
            s += md;
        }
        return s;
    }
    std::size_t maxSamples() const { return m_maxSamples; }

private:
    Written compound(PropertyNode& p) {
        Written w;
        // An empty compound writes nothing: its reference is 0, the empty group, which the reader
        // accepts as a compound without children.
        if (p.children.empty()) return w;
        std::vector<std::uint64_t> children;
        std::string headers, hashes;
        for (const auto& c : p.children) {
            // A simple property adds its header itself, while a compound's header is added below,
            // after its subtree. Both happen before the next child starts, so the headers stay in
            // the same order as the references.
            Written cw = c->type == AbcA::kCompoundProperty ? compound(*c) : simple(*c, headers);
            if (c->type == AbcA::kCompoundProperty) {
                const std::string name = c->name, md = serialize(metaDataOf(c->metaData));
                const unsigned index = metaDataIndex(md);
                // One width serves all the lengths in a header, so the largest decides. An inline
                // text of 300 bytes makes the length of a 5-byte name take two bytes as well.
                const int width = hintWidth(std::max<std::uint64_t>(name.size(), index == kInlineMetaData ? md.size() : 0));
                appendU32(headers, hintBits(width) << kHintShift | std::uint32_t(index) << kMetaDataShift);
                appendSized(headers, name.size(), width);
                headers += name;
                if (index == kInlineMetaData) {
                    appendSized(headers, md.size(), width);
                    headers += md;
                }
            }
            children.push_back(cw.ref);
            hashes.append(reinterpret_cast<const char*>(cw.hash), kDigestSize);
        }
        children.push_back(m_out.data(headers));
        w.ref = m_out.group(children);
        // The digest covers the children's digests and then their headers, so a renamed property
        // changes it even when its values stay the same.
        hashes += headers;
        digest(hashes.data(), hashes.size(), w.hash);
        return w;
    }

    Written simple(PropertyNode& p, std::string& headers) {
        // A replaced sample goes to the file now, where the tree puts it.
        writeReplaced(m_archive, p);
        const bool array = p.type == AbcA::kArrayProperty;
        const std::size_t n = p.numSamples;
        m_maxSamples = std::max(m_maxSamples, n);
        // The "homogenous" flag: scalars, and arrays of extent 1 or without samples.
        const bool homogenous = !array || p.dataType.getExtent() <= 1 || n == 0;
        const bool constant = n == 0 || p.constant, scalarLike = p.scalarLike;
        // A constant property stores one sample however many it has, and one without samples
        // stores none. The full count `n` still goes into the header, so the reader can answer for
        // the repeats.
        const std::size_t stored = constant ? std::min<std::size_t>(n, 1) : n;
        std::vector<std::uint64_t> children;
        std::string sampleHashes;
        // An array gives two references per sample, values then dimensions, and a scalar one. The
        // reader divides the group by the same 2 or 1.
        for (std::size_t i = 0; i < stored; ++i) {
            const PropertyNode::Written& s = p.written[i];
            children.push_back(s.ref);
            sampleHashes.append(reinterpret_cast<const char*>(s.key), kDigestSize);
            if (array) {
                // Dimensions follow from the size of plain values; strings state their count.
                if (p.dataType.getPod() == Util::kStringPOD || p.dataType.getPod() == Util::kWstringPOD) {
                    const std::uint64_t count = s.count;
                    children.push_back(m_out.data(reinterpret_cast<const char*>(&count), 8));
                } else {
                    children.push_back(kDataBit);
                }
            }
        }
        const std::string md = serialize(metaDataOf(p.metaData));
        const unsigned index = metaDataIndex(md);
        // The sample count takes part here too: 300 samples need two bytes per number even when
        // the name is short.
        const int width = hintWidth(std::max<std::uint64_t>(
            std::max<std::uint64_t>(n, p.name.size()), index == kInlineMetaData ? md.size() : 0));
        // The order of the fields below must match ArchiveReader::property: the header bits, the
        // sample count, the name, then the metadata when it is inline.
        std::uint32_t info = array ? (scalarLike ? kScalarLikeArray : std::uint32_t(AbcA::kArrayProperty))
                                   : std::uint32_t(AbcA::kScalarProperty);
        info |= hintBits(width) << kHintShift;
        info |= std::uint32_t(p.dataType.getPod()) << kPodShift;
        if (homogenous) info |= kHomogenous;
        if (constant) info |= kConstant;
        info |= std::uint32_t(p.dataType.getExtent()) << kExtentShift;
        info |= std::uint32_t(index) << kMetaDataShift;
        const std::size_t start = headers.size();
        appendU32(headers, info);
        appendSized(headers, n, width);
        appendSized(headers, p.name.size(), width);
        headers += p.name;
        if (index == kInlineMetaData) {
            appendSized(headers, md.size(), width);
            headers += md;
        }
        Written w;
        w.ref = m_out.group(children);
        // `headers` already holds the siblings before this one, so the part from `start` on is
        // used; otherwise the digest would depend on them.
        sampleHashes += headers.substr(start);
        digest(sampleHashes.data(), sampleHashes.size(), w.hash);
        return w;
    }

    static int hintWidth(std::uint64_t largest) {
        return largest < 256 ? 1 : (largest < 65536 ? 2 : 4);
    }
    // The exponent of the width, which the reader turns back with a shift: width 4 gives 2, and 1
    // << 2 is 4 again.
    static std::uint32_t hintBits(int width) { return width == 1 ? 0 : (width == 2 ? 1 : 2); }

    // Empty metadata is index 0; short texts go to the table while it has room; the rest inline.
    unsigned metaDataIndex(const std::string& md) {
        if (md.empty()) return 0;
        auto found = m_index.find(md);
        if (found != m_index.end()) return found->second;
        if (md.size() >= 256 || m_table.size() >= kMaxTableEntries) return kInlineMetaData;
        m_table.push_back(md);
        return m_index[md] = unsigned(m_table.size());
    }
    void appendMetaDataRef(std::string& s, const MetaData& metaData, int width) {
        const std::string md = serialize(metaData);
        const unsigned index = metaDataIndex(md);
        s.push_back(char(index));
        if (index == kInlineMetaData) {
            appendSized(s, md.size(), width);
            s += md;
        }
    }

    ArchiveData& m_archive;
    Writer& m_out;
    std::vector<std::string> m_table;
    std::map<std::string, unsigned> m_index;
    std::size_t m_maxSamples = 0;
};

// ---------------------------------------------------------------------------------------------
// Reading

class File {
public:
    // Keeps a pointer into `bytes`, so the string must outlive this object and stay unchanged
    // while it is in use.
    File(const std::string& bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    // The first reason is kept. Callers up the chain may call this again with a broader one, and
    // the most specific is the one reported.
    bool fail(const std::string& why) {
        if (m_error.empty()) m_error = why;
        return false;
    }
    const std::string& error() const { return m_error; }
    std::size_t size() const { return m_size; }

    bool u64At(std::uint64_t at, std::uint64_t& v) {
        // Written as a subtraction after the first comparison, because `at + 8` could wrap around
        // for an offset near the top of the range.
        if (at > m_size || m_size - at < 8) return fail("an offset points past the end of the file");
        v = loadLE(reinterpret_cast<const unsigned char*>(m_data + at), 8);
        return true;
    }
    // The children of a group; offset 0 is the empty group.
    bool group(std::uint64_t ref, std::vector<std::uint64_t>& children) {
        children.clear();
        if (ref & kDataBit) return fail("a data block stands where a group belongs");
        if (ref == 0) return true;
        std::uint64_t n;
        if (ref < kHeaderSize || !u64At(ref, n)) return fail("a group lies outside the file");
        // Dividing the remaining bytes avoids multiplying a count that comes from the file, which
        // could overflow. The check also comes before the list is resized, so a false count can't
        // cause a huge allocation.
        if (n > (m_size - ref - 8) / 8) return fail("a group's children run past the end of the file");
        if (!spend(n)) return false;
        children.resize(std::size_t(n));
        for (std::uint64_t i = 0; i < n; ++i)
            children[std::size_t(i)] = loadLE(reinterpret_cast<const unsigned char*>(m_data + ref + 8 + 8 * i), 8);
        return true;
    }
    // The bytes of a data block; offset 0 is the empty block.
    bool data(std::uint64_t ref, const char*& bytes, std::size_t& n) {
        bytes = nullptr;
        n = 0;
        if (!(ref & kDataBit)) return fail("a group stands where a data block belongs");
        const std::uint64_t at = ref & ~kDataBit;
        if (at == 0) return true;
        std::uint64_t size;
        if (at < kHeaderSize || !u64At(at, size)) return fail("a data block lies outside the file");
        // u64At has already shown that `at + 8` is within the file, so the subtraction can't go
        // below zero.
        if (size > m_size - at - 8) return fail("a data block runs past the end of the file");
        // The result is a view into the file, not a copy. An empty block gives a null pointer with
        // size 0, so callers must check the size before they read.
        bytes = m_data + at + 8;
        n = std::size_t(size);
        return true;
    }
    // Blocks may be shared, so a crafted file could name far more items than it holds bytes:
    // every object, property and sample read takes from a budget the size of the file.
    bool spend(std::uint64_t items) {
        if (items > m_budget) return fail("the file refers to more items than it can hold");
        m_budget -= items;
        return true;
    }

private:
    const char* m_data;
    std::size_t m_size;
    // Takes its value from m_size, so it has to be declared after it: members are initialized in
    // the order of their declaration. A file of 1000 bytes may name 1000 items in total, counting
    // a shared group again each time it is read.
    std::uint64_t m_budget = m_size;
    std::string m_error;
};

// Sequential reads of one block.
class Cursor {
public:
    Cursor(File& file, const char* data, std::size_t size) : m_file(file), m_data(data), m_size(size) {}
    std::size_t left() const { return m_size - m_at; }
    // The position moves only when the read succeeds, and it never passes the end, so left() can't
    // wrap around. `width` is at most 8.
    bool number(std::uint64_t& v, int width) {
        if (left() < std::size_t(width)) return m_file.fail("a header block is truncated");
        v = loadLE(reinterpret_cast<const unsigned char*>(m_data + m_at), std::size_t(width));
        m_at += std::size_t(width);
        return true;
    }
    bool text(std::string& s, std::uint64_t n) {
        if (n > left()) return m_file.fail("a name or metadata runs past its header block");
        s.assign(m_data + m_at, std::size_t(n));
        m_at += std::size_t(n);
        return true;
    }
    bool sizedText(std::string& s, int width) {
        std::uint64_t n;
        return number(n, width) && text(s, n);
    }
    const char* here() const { return m_data + m_at; }

private:
    File& m_file;
    const char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The slash separates the names in an object's full path, so a name containing one would make
// paths ambiguous.
bool validName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos;
}

bool parseMetaData(const std::string& text, MetaData& md) {
    md = MetaData();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        // The first '=' splits the pair, so a value may contain more of them: "a=b=c" gives the
        // key a and the value "b=c". A pair without '=' or with an empty key is refused, while a
        // ';' at the very end is accepted.
        if (eq == std::string::npos || eq == 0) return false;
        md.set(pair.substr(0, eq), pair.substr(eq + 1));
        start = end + 1;
    }
    return true;
}

// The tables have to be read first: timeSamplings() and table() fill what property() and
// metaData() check their indices against. Calling object() before them would refuse the first
// index it met.
class ArchiveReader {
public:
    ArchiveReader(File& file) : m_file(file) {}

    bool table(std::uint64_t ref) {
        const char* p;
        std::size_t n;
        if (!m_file.data(ref, p, n)) return false;
        Cursor c(m_file, p, n);
        m_table.emplace_back();  // index 0: no metadata
        while (c.left()) {
            std::string text;
            auto md = std::make_shared<MetaData>();
            if (!c.sizedText(text, 1)) return false;
            if (!parseMetaData(text, *md)) return m_file.fail("the metadata table holds malformed metadata");
            m_table.push_back(std::move(md));
            // With the empty entry at 0, a size of 255 means the highest index is 254. One more
            // entry would get 255, the mark for inline metadata.
            if (m_table.size() > kInlineMetaData) return m_file.fail("the metadata table holds too many entries");
        }
        return true;
    }

    bool timeSamplings(std::uint64_t ref) {
        const char* p;
        std::size_t n;
        if (!m_file.data(ref, p, n)) return false;
        Cursor c(m_file, p, n);
        while (c.left()) {
            std::uint64_t maxSamples, perCycle, times, count;
            if (!c.number(maxSamples, 4) || !c.number(perCycle, 8) || !c.number(count, 4))
                return m_file.fail("the time samplings are truncated");
            // The check makes the loop below certain to have its bytes, which is why the loop
            // ignores the result of number(). The times are read just to step over them; what is
            // kept is how many samplings there are.
            if (count == 0 || count > c.left() / 8) return m_file.fail("a time sampling's times do not fit");
            for (std::uint64_t i = 0; i < count; ++i) c.number(times, 8);
            ++m_timeSamplings;
        }
        if (m_timeSamplings == 0) return m_file.fail("the archive has no time sampling");
        return true;
    }

    // Reads the group in the order ArchiveWriter::object wrote it: properties first, headers last,
    // child objects between. The depth limit also ends the recursion when a group refers back to
    // itself or to a group above it.
    bool object(std::uint64_t ref, ObjectNode& o, int depth) {
        if (depth > kMaxDepth) return m_file.fail("objects nest too deeply");
        std::vector<std::uint64_t> children;
        if (!m_file.group(ref, children)) return false;
        if (children.size() < 2) return m_file.fail("an object's group lacks its properties or headers");
        // The properties continue from the object's depth instead of starting at 0, so the limit
        // covers objects and properties together.
        if (!compound(children[0], o.properties, depth)) return false;
        const char* p;
        std::size_t n;
        if (!m_file.data(children.back(), p, n)) return false;
        if (n < 2 * kDigestSize) return m_file.fail("an object's headers lack their digests");
        // The two digests at the end are left out of the cursor and are not compared. What remains
        // has to be used up exactly by the children's headers.
        Cursor c(m_file, p, n - 2 * kDigestSize);
        const std::size_t count = children.size() - 2;
        std::set<std::string> names;
        for (std::size_t i = 0; i < count; ++i) {
            auto child = std::make_unique<ObjectNode>();
            std::uint64_t index;
            if (!c.sizedText(child->name, 4) || !c.number(index, 1)) return false;
            if (!validName(child->name)) return m_file.fail("an object has an invalid name");
            if (!names.insert(child->name).second) return m_file.fail("two objects share a name");
            if (!metaData(c, index, 4, child->metaData)) return false;
            if (!m_file.spend(1)) return false;
            child->parent = &o;
            if (!object(children[i + 1], *child, depth + 1)) return false;
            o.children.push_back(std::move(child));
        }
        if (c.left()) return m_file.fail("an object's headers do not match its children");
        return true;
    }

private:
    // Nodes with the same table index share one object, while inline text is parsed into a new one
    // for each node.
    bool metaData(Cursor& c, std::uint64_t index, int width, SharedMetaData& md) {
        if (index == kInlineMetaData) {
            std::string text;
            auto parsed = std::make_shared<MetaData>();
            if (!c.sizedText(text, width)) return false;
            if (!parseMetaData(text, *parsed)) return m_file.fail("malformed metadata");
            md = std::move(parsed);
            return true;
        }
        if (index >= m_table.size()) return m_file.fail("a metadata index is past the metadata table");
        md = m_table[std::size_t(index)];
        return true;
    }

    // As in `object`, the headers come last in the group and pair with the references by position.
    // Headers that run out early and headers left over are both refused.
    bool compound(std::uint64_t ref, PropertyNode& p, int depth) {
        if (depth > kMaxDepth) return m_file.fail("properties nest too deeply");
        p.type = AbcA::kCompoundProperty;
        std::vector<std::uint64_t> children;
        if (!m_file.group(ref, children)) return false;
        if (children.empty()) return true;
        const char* bytes;
        std::size_t n;
        if (!m_file.data(children.back(), bytes, n)) return false;
        Cursor c(m_file, bytes, n);
        const std::size_t count = children.size() - 1;
        std::set<std::string> names;
        for (std::size_t i = 0; i < count; ++i) {
            if (!c.left()) return m_file.fail("a compound's headers do not match its properties");
            auto child = std::make_unique<PropertyNode>();
            child->parent = &p;
            if (!m_file.spend(1) || !property(c, children[i], *child, depth + 1)) return false;
            if (!names.insert(child->name).second) return m_file.fail("two properties share a name");
            p.children.push_back(std::move(child));
        }
        if (c.left()) return m_file.fail("a compound's headers do not match its properties");
        return true;
    }

    bool property(Cursor& c, std::uint64_t ref, PropertyNode& p, int depth) {
        std::uint64_t infoValue;
        if (!c.number(infoValue, 4)) return false;
        const std::uint32_t info = std::uint32_t(infoValue);
        // The two bits are an exponent, so the width can come out as 8, which the next check
        // refuses.
        const int width = 1 << ((info >> kHintShift) & 0x3);
        if (width > 4) return m_file.fail("a property header has an unknown number width");
        const std::uint32_t kind = info & kKindMask;
        const unsigned index = (info >> kMetaDataShift) & 0xff;
        std::uint64_t numSamples = 0, first = 1, last = 0, timeSampling = 0;
        // A compound's header has no sample count, matching what ArchiveWriter::compound writes,
        // so the name follows the header bits directly.
        if (kind != AbcA::kCompoundProperty) {
            if (!c.number(numSamples, width)) return false;
            if (info & kFirstLastChanged)
                if (!c.number(first, width) || !c.number(last, width)) return false;
            if (info & kHasTimeSampling)
                if (!c.number(timeSampling, width)) return false;
        }
        if (!c.sizedText(p.name, width)) return false;
        if (!validName(p.name)) return m_file.fail("a property has an invalid name");
        if (!metaData(c, index, width, p.metaData)) return false;
        if (kind == AbcA::kCompoundProperty) return compound(ref, p, depth);

        if (timeSampling >= m_timeSamplings) return m_file.fail("a property names a time sampling the archive lacks");
        const unsigned pod = (info >> kPodShift) & 0xf;
        const unsigned extent = (info >> kExtentShift) & 0xff;
        if (pod >= Util::kNumPlainOldDataTypes || extent == 0)
            return m_file.fail("a property has an unknown data type");
        // A kind that isn't scalar is kept as an array here, including the one whose samples hold
        // one value each.
        p.type = kind == AbcA::kScalarProperty ? AbcA::kScalarProperty : AbcA::kArrayProperty;
        p.dataType = Util::DataType(Util::PlainOldDataType(pod), Util::uint8_t(extent));
        p.numSamples = std::size_t(numSamples);
        p.constant = (info & kConstant) != 0;
        if (!(info & kFirstLastChanged)) {
            first = 1;
            last = numSamples ? numSamples - 1 : 0;
        }
        // A constant property skips this check because storedIndex returns 0 for it without
        // looking at the range.
        if ((info & kFirstLastChanged) && !p.constant && (first == 0 || first > last || last >= numSamples))
            return m_file.fail("a property's changed samples are out of order");
        p.firstChanged = std::size_t(first);
        p.lastChanged = std::size_t(last);

        std::vector<std::uint64_t> children;
        if (!m_file.group(ref, children)) return false;
        const std::size_t perSample = p.type == AbcA::kArrayProperty ? 2 : 1;
        if (children.size() % perSample) return m_file.fail("an array property's samples lack their dimensions");
        const std::size_t stored = children.size() / perSample;
        // The samples needed to answer every index must be there, and no more than it has.
        const std::uint64_t needed = numSamples == 0 ? 0 : (p.constant ? 1 : last + 2 - first);
        if (stored < needed || stored > numSamples)
            return m_file.fail("a property's stored samples do not match its sample count");
        if (!m_file.spend(stored)) return false;
        p.samples.resize(stored);
        for (std::size_t i = 0; i < stored; ++i)
            if (!sample(p, children[i * perSample], perSample == 2, perSample == 2 ? children[i * perSample + 1] : 0,
                        p.samples[i]))
                return false;
        return true;
    }

    bool sample(const PropertyNode& p, std::uint64_t valuesRef, bool hasDims, std::uint64_t dimsRef,
                PropertyNode::SampleData& s) {
        const char* bytes;
        std::size_t n;
        if (!m_file.data(valuesRef, bytes, n)) return false;
        if (n > 0 && n < kDigestSize) return m_file.fail("a sample is shorter than its digest");
        if (n > 0) {
            // The digest is stepped over and not compared with the values.
            bytes += kDigestSize;
            n -= kDigestSize;
        }
        s.view = bytes;
        s.viewSize = n;
        const Util::PlainOldDataType pod = p.dataType.getPod();
        const std::size_t extent = p.dataType.getExtent();
        std::uint64_t values = 0;
        if (pod == Util::kStringPOD || pod == Util::kWstringPOD) {
            const std::size_t unit = pod == Util::kStringPOD ? 1 : 4;
            if (n % unit) return m_file.fail("a wide string sample has a partial character");
            // Strings are stored one after another, each closed by a zero character, so counting
            // the zeros counts the strings. The five bytes of "ab", 0, "c", 0 hold two. A wide
            // character counts as zero when its four bytes all are.
            std::uint64_t ends = 0;
            for (std::size_t i = 0; i < n; i += unit) {
                bool zero = true;
                for (std::size_t k = 0; k < unit; ++k) zero = zero && bytes[i + k] == 0;
                ends += zero;
            }
            // Text after the last zero would belong to no counted string, and code looking for its
            // end would read past the sample.
            if (n && !std::all_of(bytes + n - unit, bytes + n, [](char ch) { return ch == 0; }))
                return m_file.fail("a string sample does not end its last string");
            if (ends % extent) return m_file.fail("a string sample does not fill its extent");
            values = ends / extent;
        } else {
            const std::size_t valueSize = p.dataType.getNumBytes();
            // The division needs a size above zero, which `property` ensures by refusing unknown
            // types and an extent of 0 before it reads samples.
            if (n % valueSize) return m_file.fail("a sample's size is not a whole number of values");
            values = n / valueSize;
        }
        if (p.type == AbcA::kScalarProperty) {
            if (values != 1) return m_file.fail("a scalar sample holds other than one value");
        } else if (hasDims) {
            const char* dims;
            std::size_t dn;
            if (!m_file.data(dimsRef, dims, dn)) return false;
            if (dn % 8) return m_file.fail("a sample's dimensions are malformed");
            // An empty block says nothing beyond the value count itself; it is what the writer
            // leaves for types other than strings.
            if (dn) {
                std::uint64_t product = 1;
                for (std::size_t i = 0; i < dn; i += 8) {
                    const std::uint64_t d = loadLE(reinterpret_cast<const unsigned char*>(dims + i), 8);
                    // Keeps the product from overflowing on sizes taken from the file. The added 1
                    // makes this a loose bound, and the exact comparison follows the loop. With 12
                    // values and dimensions 3 and 4, 1 is within 12 / 3 + 1 = 5, then 3 is within
                    // 12 / 4 + 1 = 4, and the product is 12.
                    if (d && product > values / d + 1) return m_file.fail("a sample's dimensions do not match its values");
                    product *= d;
                }
                if (product != values) return m_file.fail("a sample's dimensions do not match its values");
            }
        }
        s.count = std::size_t(values);
        return true;
    }

    File& m_file;
    std::vector<SharedMetaData> m_table;
    std::uint64_t m_timeSamplings = 0;
};

}  // namespace

// The reader finds the six parts of the root by position, so their order is fixed. The time
// sampling and the metadata table also have to be built after the tree, as writing the tree is
// what collects the largest sample count and the table's texts.
bool writeArchive(ArchiveData& archive) {
    Writer& out = *archive.writer;
    std::vector<std::uint64_t> root;
    std::string version, library;
    appendU32(version, 0);
    appendU32(library, kLibraryVersion);
    root.push_back(out.data(version));
    root.push_back(out.data(library));
    ArchiveWriter tree(archive);
    root.push_back(tree.object(archive.top).ref);
    root.push_back(out.data(serialize(archive.metaData)));
    // The one time sampling this layer writes: one sample per unit of time from 0.
    std::string sampling;
    // One record of 24 bytes: the largest sample count (4), the time per cycle (8), the number of
    // times (4) and the one start time (8). The reader's timeSamplings() steps through the same
    // layout.
    appendU32(sampling, std::uint32_t(tree.maxSamples()));
    const double perCycle = 1.0, start = 0.0;
    sampling.append(reinterpret_cast<const char*>(&perCycle), 8);
    appendU32(sampling, 1);
    sampling.append(reinterpret_cast<const char*>(&start), 8);
    root.push_back(out.data(sampling));
    root.push_back(out.data(tree.metaDataTable()));
    const std::uint64_t rootRef = out.group(root);
    return out.finish(rootRef) && out.ok();
}

bool readArchive(ArchiveData& archive, std::string& error) {
    const std::string& bytes = archive.fileBytes;
    // The size is checked first, since the comparisons below read fixed positions of the header.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), "Ogawa", 5) != 0) {
        error = "not an Ogawa archive (wrong magic)";
        return false;
    }
    if ((unsigned char)bytes[5] != 0xff) {
        error = "the archive was not closed by its writer";
        return false;
    }
    if (bytes[6] != 0 || bytes[7] != 1) {
        error = "unsupported Ogawa version";
        return false;
    }
    File file(bytes);
    ArchiveReader reader(file);
    std::uint64_t rootRef;
    std::vector<std::uint64_t> root;
    const char* p;
    std::size_t n;
    // From here on `ok` carries the first failure forward: later steps are skipped, and the reason
    // stays in `file` until the end.
    bool ok = file.u64At(8, rootRef) && file.group(rootRef, root);
    if (ok && root.size() < 6) ok = file.fail("the root group lacks the archive's parts");
    if (ok) ok = file.data(root[0], p, n);
    // The size test has to come first, because an empty block leaves `p` null.
    if (ok && (n != 4 || loadLE(reinterpret_cast<const unsigned char*>(p), 4) != 0))
        ok = file.fail("unsupported archive version");
    if (ok) ok = file.data(root[1], p, n);
    if (ok && n != 4) ok = file.fail("the library version is malformed");
    if (ok) archive.libraryVersion = Util::uint32_t(loadLE(reinterpret_cast<const unsigned char*>(p), 4));
    if (ok) ok = file.data(root[3], p, n);
    if (ok && !parseMetaData(std::string(p ? p : "", n), archive.metaData))
        ok = file.fail("the archive metadata is malformed");
    // Parts 4 and 5 are read before the tree in part 2, because the properties' time sampling and
    // metadata indices are checked against them.
    ok = ok && reader.timeSamplings(root[4]) && reader.table(root[5]);
    archive.top.name = "ABC";
    ok = ok && reader.object(root[2], archive.top, 0);
    if (!ok) {
        // On failure `archive` may already hold part of the tree and the metadata, so the caller
        // should not use its contents.
        error = file.error();
        return false;
    }
    return true;
}

}  // namespace container
}  // namespace internal
}  // namespace ALEMBIC_VERSION_NS
}  // namespace Abc
}  // namespace Alembic
