#include "yiff/Yiff.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "yiff/detail/YiffBytes.h"
#include "yiff/detail/YiffTags.h"

namespace {

using yiff_detail::kFOR4;
using yiff_detail::kLIS4;

// Chunks end on a multiple of 4 of the absolute position.
long roundUpFour(long p) {
    return (p + 3) & ~3L;
}

// A group of size 0xFFFFFFFF was written by a writer that did not know its size: it runs to the end
// of the file (the image reader, which goes by the chunks that follow, reads it so too).
constexpr std::uint32_t kSizeUnknown = 0xFFFFFFFFu;

}  // namespace

YIFFexception::YIFFexception(int error, long location, const char* file, int line)
    : Yexcept(file, line), m_error(error), m_location(location) {}

YIFFexception::~YIFFexception() = default;

int YIFFexception::getError() const {
    return m_error;
}

long YIFFexception::getLocation() const {
    return m_location;
}

// ---------------------------------------------------------------------------------------------
// Reader

YIFFReader::YIFFReader() = default;

YIFFReader::~YIFFReader() {
    YIFFclose();
}

void YIFFReader::fail(int error, int line) {
    throw YIFFexception(error, m_file ? std::ftell(m_file) : 0, __FILE__, line);
}

void YIFFReader::YIFFopen(const char* path) {
    if (m_file) fail(YIFFexception::AlreadyOpen, __LINE__);
    m_dataSize = 0;
    m_depth = -1;
    m_file = std::fopen(path, "r");
    if (!m_file) throw YIFFexception(YIFFexception::OpenFailed, 0, __FILE__, __LINE__);
}

void YIFFReader::YIFFopenfd(int fd) {
    if (m_file) fail(YIFFexception::AlreadyOpen, __LINE__);
    m_dataSize = 0;
    m_depth = -1;
    m_file = fdopen(fd, "r");
    if (!m_file) throw YIFFexception(YIFFexception::OpenFailed, 0, __FILE__, __LINE__);
}

void YIFFReader::freeData() {
    std::free(m_data);
    m_data = nullptr;
    m_dataSize = 0;
}

void YIFFReader::YIFFclose() {
    freeData();
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_depth = -1;
}

bool YIFFReader::YIFFisDone() {
    return m_file && std::feof(m_file);
}

std::uint32_t YIFFReader::YIFFgetULong() {
    if (!m_file) return 0;
    unsigned char b[4];
    if (std::fread(b, 1, 4, m_file) != 4) {
        if (std::ferror(m_file)) fail(YIFFexception::ReadFailed, __LINE__);
        return 0;
    }
    return yiff_detail::be32(b);
}

int YIFFReader::YIFFgetLong() {
    return static_cast<int>(YIFFgetULong());
}

std::uint32_t YIFFReader::headerWord(int line) {
    const std::uint32_t v = YIFFgetULong();
    if (std::feof(m_file)) fail(m_depth >= 0 ? YIFFexception::EndInGroup : YIFFexception::ShortChunk, line);
    return v;
}

void YIFFReader::openGroup(long start, long end, std::uint32_t size, int tag, int type) {
    if (m_depth + 1 >= MaxDepth) fail(YIFFexception::TooDeep, __LINE__);
    YIFFchunkRecord& g = m_groups[++m_depth];
    g.tag = tag;
    g.start = start;
    g.end = end;
    g.size = size;
    g.type = type;
}

void YIFFReader::YIFFinit() {
    if (!m_file) return;
    freeData();
    m_depth = -1;
    m_fileLength = LONG_MAX;
    if (std::fseek(m_file, 0, SEEK_END) == 0) {
        const long n = std::ftell(m_file);
        if (n >= 0) m_fileLength = n;
    }
    std::fseek(m_file, 0, SEEK_SET);
    if (YIFFgetULong() != kFOR4) fail(YIFFexception::NotForm, __LINE__);
    const std::uint32_t size = headerWord(__LINE__);
    openGroup(0, size == kSizeUnknown ? m_fileLength : roundUpFour(8L + size), size, int(kFOR4), 0);
    m_groups[m_depth].type = static_cast<int>(headerWord(__LINE__));
    m_current = m_groups[m_depth];
}

void YIFFReader::YIFFnext() {
    if (!m_file) return;
    freeData();
    long p = std::ftell(m_file);
    while (m_depth >= 0 && (p < 0 || p >= m_groups[m_depth].end)) {
        p = m_groups[m_depth].end;
        std::fseek(m_file, p, SEEK_SET);
        --m_depth;
    }

    unsigned char b[4];
    if (std::fread(b, 1, 4, m_file) != 4) {
        if (std::ferror(m_file)) fail(YIFFexception::ReadFailed, __LINE__);
        if (m_depth >= 0) fail(YIFFexception::EndInGroup, __LINE__);
        m_current = YIFFchunkRecord();
        return;
    }
    const int tag = static_cast<int>(yiff_detail::be32(b));
    const std::uint32_t size = headerWord(__LINE__);
    const long end = roundUpFour(p + 8L + size);

    if (std::uint32_t(tag) == kFOR4 || std::uint32_t(tag) == kLIS4) {
        openGroup(p, size == kSizeUnknown ? std::max(p + 12L, m_fileLength) : end, size, tag, 0);
        m_groups[m_depth].type = static_cast<int>(headerWord(__LINE__));
        m_current = m_groups[m_depth];
        return;
    }

    m_current.tag = tag;
    m_current.start = p;
    m_current.end = end;
    m_current.size = size;
    m_current.type = 0;
    if (size == 0) {
        std::fseek(m_file, end, SEEK_SET);
        return;
    }
    // A corrupt size must not make us allocate memory for data the file does not hold. The file's
    // last chunk may lack up to 3 bytes of a size that a writer rounded up to 4 in place of padding
    // (as the image reader takes it); its data is what the file holds.
    std::uint32_t held = size;
    const long missing = p + 8L + static_cast<long>(size) - m_fileLength;
    if (missing > 0) {
        if (missing > 3 || size % 4 != 0) fail(YIFFexception::ShortChunk, __LINE__);
        held = size - static_cast<std::uint32_t>(missing);
    }
    m_data = std::malloc(held > 0 ? held : 1);
    if (!m_data) fail(YIFFexception::NoMemory, __LINE__);
    if (std::fread(m_data, 1, held, m_file) != held) {
        freeData();
        fail(YIFFexception::ShortChunk, __LINE__);
    }
    m_dataSize = held;
    std::fseek(m_file, end, SEEK_SET);
}

int YIFFReader::YIFFgetTag() {
    return m_current.tag;
}

int YIFFReader::YIFFgetType() {
    return m_current.type;
}

std::uint32_t YIFFReader::YIFFgetSize() {
    return m_current.size;
}

std::uint32_t YIFFReader::YIFFgetDataSize() {
    return m_dataSize;
}

void* YIFFReader::YIFFgetData() {
    return m_data;
}

int YIFFReader::YIFFgroupDepth() {
    return m_depth + 1;
}

bool YIFFReader::YIFFisGroupTag() {
    const auto tag = std::uint32_t(m_current.tag);
    return tag == kFOR4 || tag == kLIS4;
}

FILE* YIFFReader::YIFFgetFileId() {
    return m_file;
}

// ---------------------------------------------------------------------------------------------
// Writer

YIFFWriter::YIFFWriter() = default;

YIFFWriter::~YIFFWriter() {
    YIFFclose();
}

void YIFFWriter::fail(int error, int line) {
    throw YIFFexception(error, YIFFtell(), __FILE__, line);
}

void YIFFWriter::YIFFopen(const char* path) {
    if (m_file) fail(YIFFexception::AlreadyOpen, __LINE__);
    m_file = std::fopen(path, "w");
    if (!m_file) throw YIFFexception(YIFFexception::OpenFailed, 0, __FILE__, __LINE__);
    m_depth = -1;
}

void YIFFWriter::YIFFopenfd(int fd) {
    if (m_file) fail(YIFFexception::AlreadyOpen, __LINE__);
    m_file = fdopen(fd, "w");
    if (!m_file) throw YIFFexception(YIFFexception::OpenFailed, 0, __FILE__, __LINE__);
    m_depth = -1;
}

bool YIFFWriter::YIFFclose() {
    bool ok = true;
    if (m_file) ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    m_depth = -1;
    return ok;
}

long YIFFWriter::YIFFtell() {
    return m_file ? std::ftell(m_file) : -1;
}

void YIFFWriter::YIFFputData(std::size_t size, const void* data) {
    if (!m_file || size == 0) return;
    if (std::fwrite(data, 1, size, m_file) != size) fail(YIFFexception::WriteFailed, __LINE__);
}

void YIFFWriter::YIFFputChar(char value) {
    YIFFputData(1, &value);
}

void YIFFWriter::YIFFputShort(short value) {
    unsigned char b[2];
    yiff_detail::putBe16(b, static_cast<std::uint16_t>(value));
    YIFFputData(2, b);
}

void YIFFWriter::YIFFputULong(std::uint32_t v) {
    unsigned char b[4];
    yiff_detail::putBe32(b, v);
    YIFFputData(4, b);
}

void YIFFWriter::YIFFputLong(int value) {
    YIFFputULong(static_cast<std::uint32_t>(value));
}

void YIFFWriter::padToFour() {
    for (long p = YIFFtell(); p >= 0 && (p & 3) != 0; ++p) YIFFputChar(0);
}

void YIFFWriter::YIFFputChunk(int tag, std::uint32_t size, const void* data) {
    YIFFputLong(tag);
    YIFFputULong(size);
    YIFFputData(size, data);
    padToFour();
}

void YIFFWriter::hack(long position, const unsigned char* bytes, std::size_t n) {
    if (!m_file) return;
    const long here = std::ftell(m_file);
    if (std::fseek(m_file, position, SEEK_SET) == 0) {
        if (std::fwrite(bytes, 1, n, m_file) != n) fail(YIFFexception::WriteFailed, __LINE__);
    }
    std::fseek(m_file, here, SEEK_SET);
}

void YIFFWriter::YIFFhackLong(long position, int value) {
    unsigned char b[4];
    yiff_detail::putBe32(b, static_cast<std::uint32_t>(value));
    hack(position, b, 4);
}

void YIFFWriter::YIFFhackShort(long position, short value) {
    unsigned char b[2];
    yiff_detail::putBe16(b, static_cast<std::uint16_t>(value));
    hack(position, b, 2);
}

void YIFFWriter::YIFFstartWriteGroup(int tag, int type) {
    if (m_depth + 1 >= MaxDepth) fail(YIFFexception::TooDeep, __LINE__);
    YIFFchunkRecord& g = m_groups[++m_depth];
    g.tag = tag;
    g.start = YIFFtell();
    g.end = 0;
    g.size = 0;
    g.type = type;
    YIFFputLong(tag);
    YIFFputLong(0);
    YIFFputLong(type);
}

void YIFFWriter::YIFFendWriteGroup() {
    if (m_depth < 0) return;
    YIFFchunkRecord& g = m_groups[m_depth];
    const long p = YIFFtell();
    if (p >= 0) {
        const long size = p - g.start - 8;
        // The size field has 32 bits; a larger group cannot be stored.
        if (size < 0 || size > long(UINT32_MAX)) fail(YIFFexception::WriteFailed, __LINE__);
        g.size = static_cast<std::uint32_t>(size);
        padToFour();
        YIFFhackLong(g.start + 4, static_cast<int>(g.size));
    }
    --m_depth;
}
