// This layer's archive container: a magic, a version and the object tree, each count and size
// checked against the bytes left before anything is allocated for it.
#include "Container.h"

#include <cstring>
#include <set>

namespace Alembic {
namespace Abc {
namespace ALEMBIC_VERSION_NS {
namespace internal {
namespace container {

// Turns an archive's tree into a flat byte stream and back. writeArchive sends the magic, version,
// metadata and then the objects, depth first, through a Sink; readArchive takes the same fields in
// the same order through a Reader. Nothing in the stream names its fields, so each put function
// and its reading counterpart must change together, along with kVersion. Failures are sticky on
// both sides: the Sink remembers a failed write until finish, and the Reader keeps the first error
// while false travels up the recursion.
const char kMagic[8] = {'M', 'a', 'v', 'o', 'A', 'b', 'c', '\x01'};

namespace {

// Buffered output to the archive file; large sample blocks go to the file directly.
class Sink {
public:
    explicit Sink(std::FILE* file) : m_file(file) { m_buffer.reserve(kBuffer); }
    void push_back(char c) {
        m_buffer.push_back(c);
        if (m_buffer.size() >= kBuffer) flush();
    }
    void append(const char* data, std::size_t n) {
        // A block of at least kBuffer bytes skips the copy into the buffer. What is already
        // buffered must go out first, or the bytes would land in the file out of order.
        if (n >= kBuffer) {
            flush();
            m_ok = m_ok && std::fwrite(data, 1, n, m_file) == n;
            return;
        }
        m_buffer.append(data, n);
        if (m_buffer.size() >= kBuffer) flush();
    }
    Sink& operator+=(const std::string& s) {
        append(s.data(), s.size());
        return *this;
    }
    // Has to be called at the end: the Sink has no destructor that flushes, so up to a buffer's
    // worth of data would otherwise be lost, and write errors would go unseen.
    bool finish() {
        flush();
        return m_ok;
    }

private:
    // 1 << 20 is 1048576 bytes. A shorter append can take the buffer past this before it is
    // flushed, but never to twice the size.
    static constexpr std::size_t kBuffer = std::size_t(1) << 20;
    void flush() {
        // After one failure m_ok stays false and later writes are skipped. An empty buffer passes,
        // as fwrite then returns the 0 it is compared with.
        m_ok = m_ok && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size();
        m_buffer.clear();
    }
    std::FILE* m_file;
    std::string m_buffer;
    bool m_ok = true;
};

void putU32(Sink& out, std::uint32_t v) {
    // The lowest byte goes first whatever the machine's own order, so 0x01020304 is stored as 04
    // 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void putU64(Sink& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void putString(Sink& out, const std::string& s) {
    // The length comes first and no terminator follows, so a text may itself contain zero bytes.
    putU32(out, std::uint32_t(s.size()));
    out += s;
}
void putMetaData(Sink& out, const MetaData& md) {
    putU32(out, std::uint32_t(md.size()));
    for (const auto& kv : md) {
        putString(out, kv.first);
        putString(out, kv.second);
    }
}
void putProperty(Sink& out, const PropertyNode& p) {
    putString(out, p.name);
    out.push_back(char(p.type));
    putMetaData(out, p.metaData);
    // Type and extent are written for compounds too, although they mean nothing there; the reader
    // consumes both bytes before it looks at the kind.
    out.push_back(char(p.dataType.getPod()));
    out.push_back(char(p.dataType.getExtent()));
    if (p.type == AbcA::kCompoundProperty) {
        putU32(out, std::uint32_t(p.children.size()));
        for (const auto& c : p.children) putProperty(out, *c);
    } else {
        putU32(out, std::uint32_t(p.samples.size()));
        for (const auto& s : p.samples) {
            // Count and byte size are both stored because a string sample's size does not follow
            // from its count.
            putU64(out, s.count);
            putU64(out, s.bytes.size());
            out.append(s.bytes.data(), s.bytes.size());
        }
    }
}
void putObject(Sink& out, const ObjectNode& o) {
    putString(out, o.name);
    putMetaData(out, o.metaData);
    putProperty(out, o.properties);
    putU32(out, std::uint32_t(o.children.size()));
    for (const auto& c : o.children) putObject(out, *c);
}

// Bounded reads over the whole file held in memory.
class Reader {
public:
    Reader(const char* data, std::size_t size) : m_data(data), m_size(size) {}
    // m_at moves only after a check against this value, so it never passes m_size and the
    // subtraction cannot wrap.
    std::size_t left() const { return m_size - m_at; }
    bool bytes(void* out, std::size_t n) {
        // Comparing n with the bytes left avoids the sum m_at + n, which could overflow for a huge
        // n.
        if (n > left()) return fail("truncated");
        if (n) std::memcpy(out, m_data + m_at, n);
        m_at += n;
        return true;
    }
    bool u8(unsigned char& v) { return bytes(&v, 1); }
    bool u32(std::uint32_t& v) {
        unsigned char b[4];
        if (!bytes(b, 4)) return false;
        v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
            std::uint32_t(b[3]) << 24;
        return true;
    }
    bool u64(std::uint64_t& v) {
        std::uint32_t lo, hi;
        if (!u32(lo) || !u32(hi)) return false;
        v = std::uint64_t(hi) << 32 | lo;
        return true;
    }
    bool string(std::string& s) {
        std::uint32_t n;
        if (!u32(n)) return false;
        // Checked before assign, so a damaged length of up to 4 GiB fails here instead of
        // allocating memory.
        if (n > left()) return fail("a text runs past the end");
        s.assign(m_data + m_at, n);
        m_at += n;
        return true;
    }
    // A count of items each taking at least `minBytes` bytes must fit in what is left.
    bool count(std::uint32_t& n, std::size_t minBytes) {
        if (!u32(n)) return false;
        // The product is taken in 64 bits, where a 32-bit count times these small minimums cannot
        // overflow.
        if (std::uint64_t(n) * minBytes > left()) return fail("a count exceeds the bytes left");
        return true;
    }
    bool metaData(MetaData& md) {
        std::uint32_t n;
        // A pair takes at least 8 bytes, the two 4-byte lengths of empty texts, so a count of 3
        // needs 24 bytes left.
        if (!count(n, 8)) return false;
        std::string k, v;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (!string(k) || !string(v)) return false;
            // With set, a key that occurs twice keeps its last value.
            md.set(k, v);
        }
        return true;
    }
    bool fail(const std::string& why) {
        // The first reason is kept since it lies closest to the cause. The result is false in
        // every case, so callers can return it directly.
        if (m_error.empty()) m_error = why;
        return false;
    }
    const std::string& error() const { return m_error; }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::string m_error;
};

bool validName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos;
}

bool readProperty(Reader& in, PropertyNode& p, int depth, bool root) {
    // The limit bounds the recursion, and so the stack. Counting starts at the depth of the owning
    // object, which means deeply nested objects leave less room for nested properties.
    if (depth > kMaxDepth) return in.fail("properties nest too deeply");
    unsigned char type, pod, extent;
    if (!in.string(p.name) || !in.u8(type) || !in.metaData(p.metaData) || !in.u8(pod) || !in.u8(extent))
        return false;
    if (!root && !validName(p.name)) return in.fail("a property has an invalid name");
    // The root is the compound embedded in each object: its name is not checked, but any other
    // kind in its place is refused.
    if (type > AbcA::kArrayProperty || (root && type != AbcA::kCompoundProperty))
        return in.fail("a property has an unknown kind");
    p.type = AbcA::PropertyType(type);
    if (p.type == AbcA::kCompoundProperty) {
        std::uint32_t n;
        // The smallest property takes 15 bytes: 4 for the name's length, 1 for the kind, 4 for the
        // metadata count, 2 for type and extent, and 4 for its own count.
        if (!in.count(n, 15)) return false;
        std::set<std::string> names;
        for (std::uint32_t i = 0; i < n; ++i) {
            auto c = std::make_unique<PropertyNode>();
            c->parent = &p;
            if (!readProperty(in, *c, depth + 1, false)) return false;
            if (!names.insert(c->name).second) return in.fail("two properties share a name");
            p.children.push_back(std::move(c));
        }
        return true;
    }
    // Wide strings are refused here because PODNumBytes gives 0 for them and the size check below
    // has a separate case for kStringPOD alone.
    if (pod >= Util::kNumPlainOldDataTypes || pod == Util::kWstringPOD || extent == 0)
        return in.fail("a property has an unknown data type");
    p.dataType = Util::DataType(Util::PlainOldDataType(pod), extent);
    std::uint32_t n;
    // Each sample starts with two 8-byte numbers, hence 16.
    if (!in.count(n, 16)) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        PropertyNode::SampleData s;
        std::uint64_t count, size;
        if (!in.u64(count) || !in.u64(size)) return false;
        if (size > in.left()) return in.fail("a sample runs past the end");
        // A string takes at least its zero byte, so count cannot exceed size. For other types that
        // same test comes before the multiplication and keeps it from overflowing: two values of
        // 12 bytes must give a size of 24.
        if (p.dataType.getPod() == Util::kStringPOD) {
            if (count > size) return in.fail("a string sample's count does not fit its bytes");
        } else if (count > size || count * p.dataType.getNumBytes() != size) {
            return in.fail("a sample's size does not match its count");
        }
        if (p.type == AbcA::kScalarProperty && count != 1)
            return in.fail("a scalar sample holds other than one value");
        s.count = std::size_t(count);
        // Both numbers have been checked against the bytes left by now, so the allocation cannot
        // exceed what the file holds.
        s.bytes.resize(std::size_t(size));
        if (!in.bytes(s.bytes.data(), s.bytes.size())) return false;
        if (p.dataType.getPod() == Util::kStringPOD) {
            std::size_t ends = 0;
            for (char c : s.bytes) ends += c == '\0';
            // The number of zero bytes must equal the count and the last byte must be one of them.
            // The bytes a, zero, b with count 1 pass the first test but fail the second.
            if (ends != count || (!s.bytes.empty() && s.bytes.back() != '\0'))
                return in.fail("a string sample is malformed");
        }
        p.samples.push_back(std::move(s));
    }
    return true;
}

bool readObject(Reader& in, ObjectNode& o, int depth) {
    if (depth > kMaxDepth) return in.fail("objects nest too deeply");
    if (!in.string(o.name) || !in.metaData(o.metaData)) return false;
    // Depth 0 is the top object, whose name is not part of any path and is therefore not checked.
    if (depth > 0 && !validName(o.name)) return in.fail("an object has an invalid name");
    // Built before the children are read, because each child extends its parent's path: "/" and a
    // give "/a", then b gives "/a/b".
    if (o.parent) o.fullName = (o.parent->fullName == "/" ? "/" : o.parent->fullName + "/") + o.name;
    if (!readProperty(in, o.properties, depth, true)) return false;
    std::uint32_t n;
    if (!in.count(n, 25)) return false;
    std::set<std::string> names;
    for (std::uint32_t i = 0; i < n; ++i) {
        auto c = std::make_unique<ObjectNode>();
        // The parent is set before the recursive call, which needs it to build the full name.
        c->parent = &o;
        if (!readObject(in, *c, depth + 1)) return false;
        if (!names.insert(c->name).second) return in.fail("two objects share a name");
        o.children.push_back(std::move(c));
    }
    return true;
}

}  // namespace

bool writeArchive(const ArchiveData& archive, std::FILE* file) {
    Sink out(file);
    out.append(kMagic, sizeof kMagic);
    putU32(out, kVersion);
    putMetaData(out, archive.metaData);
    putObject(out, archive.top);
    // The file is flushed from the Sink but not closed; closing it remains with the caller.
    return out.finish();
}

// On failure the archive may already hold part of the tree, so the caller has to discard it.
bool readArchive(const char* data, std::size_t size, ArchiveData& archive, std::string& error) {
    Reader in(data, size);
    char magic[8];
    std::uint32_t version = 0;
    if (!in.bytes(magic, 8) || std::memcmp(magic, kMagic, 8) != 0) {
        error = "not an archive of this layer (wrong magic)";
        return false;
    }
    // Set before readObject runs, since the top has no parent to derive a path from and its
    // children build on this one.
    archive.top.fullName = "/";
    if (!in.u32(version) || version != kVersion) {
        error = "unsupported container version";
        return false;
    }
    if (!in.metaData(archive.metaData) || !readObject(in, archive.top, 0)) {
        error = in.error();
        return false;
    }
    // A complete tree followed by more bytes is refused, so the stream must end exactly where the
    // last object does.
    if (in.left() != 0) {
        error = "bytes follow the archive";
        return false;
    }
    return true;
}

}  // namespace container
}  // namespace internal
}  // namespace ALEMBIC_VERSION_NS
}  // namespace Abc
}  // namespace Alembic
