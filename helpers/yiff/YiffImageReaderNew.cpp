#include "yiff/YiffImageReaderNew.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "yiff/Yiff.h"
#include "yiff/YiffLut.h"
#include "yiff/detail/YiffBytes.h"
#include "yiff/detail/YiffTags.h"

namespace {

using yiff_detail::kAUTH;
using yiff_detail::kCAT4;
using yiff_detail::kCIMG;
using yiff_detail::kCOMT;
using yiff_detail::kDATE;
using yiff_detail::kFLDS;
using yiff_detail::kFOR4;
using yiff_detail::kFVER;
using yiff_detail::kLIS4;
using yiff_detail::kRGBA;
using yiff_detail::kTBHD;
using yiff_detail::kTBMP;
using yiff_detail::kZBUF;

// Chunk data is read in steps of at least this size; the buffer never grows past twice what
// actually arrived, so a corrupt size cannot make the reader allocate for data it lacks.
constexpr std::int64_t kReadStep = 1 << 16;

bool isGroupTag(std::uint32_t tag) {
    return tag == kFOR4 || tag == kLIS4 || tag == kCAT4;
}

bool isHeaderTag(std::uint32_t tag) {
    return tag == kFVER || tag == kTBHD || tag == kAUTH || tag == kDATE || tag == kFLDS || tag == kCOMT;
}

}  // namespace

YiffImageReaderNew::YiffImageReaderNew() : m_cineonTable(YiffLut::Size, 0.0f) {}

YiffImageReaderNew::~YiffImageReaderNew() {
    Close();
}

int YiffImageReaderNew::Open(const char* path) {
    if (m_in.filebuf()->is_open()) return AlreadyOpen;
    if (!path || !m_in.filebuf()->open(path, std::ios::in | std::ios::binary)) {
        m_in.setstate(std::ios::failbit);
        return OpenFailed;
    }
    m_in.clear();
    m_bytesRead = 0;
    m_readingTag = true;
    m_headerGot = 0;
    m_owed = 0;
    m_inputComplete = false;
    m_tilesRead = 0;
    return Ok;
}

void YiffImageReaderNew::Close() {
    m_bytesRead = 0;
    m_info.clear();
    if (m_in.filebuf()->is_open() && !m_in.filebuf()->close()) m_in.setstate(std::ios::failbit);
    releaseBuffer();
    forgetTile();
    m_readingTag = true;
    m_headerGot = 0;
    m_owed = 0;
    m_inputComplete = false;
    m_tilesRead = 0;
}

void YiffImageReaderNew::releaseBuffer() {
    std::vector<char>().swap(m_buffer);
    m_length = 0;
    m_pos = 0;
}

void YiffImageReaderNew::forgetTile() {
    m_tileTag = 0;
    m_tileData = nullptr;
    m_tileSize = 0;
}

void YiffImageReaderNew::GetDod(int* x1, int* y1, int* x2, int* y2) const {
    *x1 = m_info.dodX1;
    *y1 = m_info.dodY1;
    *x2 = m_info.dodX2;
    *y2 = m_info.dodY2;
}

int YiffImageReaderNew::Read(char* p, int n) {
    if (!m_in.filebuf()->is_open() || n <= 0) return 0;
    m_in.read(p, n);
    return static_cast<int>(m_in.gcount());
}

std::int64_t YiffImageReaderNew::Skip(std::int64_t n) {
    auto* buf = m_in.filebuf();
    if (!buf->is_open() || n <= 0) return 0;
    const std::streamoff here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    const std::streamoff end = buf->pubseekoff(0, std::ios::end, std::ios::in);
    if (here < 0 || end < 0) return 0;
    // Seeking past the end would succeed on a file and pretend the bytes were there.
    const std::streamoff target = std::max(here, std::min<std::streamoff>(here + n, end));
    buf->pubseekpos(target, std::ios::in);
    return target - here;
}

bool YiffImageReaderNew::readData() {
    while (m_pos < m_length) {
        if (static_cast<std::int64_t>(m_buffer.size()) <= m_pos) {
            const std::int64_t grown =
                std::max<std::int64_t>(m_pos + kReadStep, 2 * std::int64_t(m_buffer.size()));
            m_buffer.resize(static_cast<std::size_t>(std::min(m_length, grown)));
        }
        const int want =
            static_cast<int>(std::min<std::int64_t>(std::int64_t(m_buffer.size()) - m_pos, INT_MAX));
        const int got = Read(m_buffer.data() + m_pos, want);
        m_pos += got;
        m_bytesRead += got;
        if (got < want) return false;
    }
    return true;
}

std::uint64_t YiffImageReaderNew::rawTileBytes() const {
    const std::uint64_t cols = std::uint64_t(std::int64_t(m_x2) - m_x1 + 1);
    const std::uint64_t rows = std::uint64_t(std::int64_t(m_y2) - m_y1 + 1);
    const std::uint64_t perPixel = m_tileTag == int(kZBUF) ? 4 : std::uint64_t(m_channels) * m_bytes;
    return cols * rows * perPixel;
}

// The file's last chunk may lack its padding, or, from writers that declare a size rounded up to 4
// in place of padding, up to 3 bytes of its declared size (YIFFReader takes the same); the tile is
// whole when its raw pixels are all there.
bool YiffImageReaderNew::acceptShortTile() {
    const std::int64_t missing = m_length - m_pos;
    if (missing > 3 || m_pos < 8 || m_tag != kRGBA) return false;
    if (m_pos < std::int64_t(m_size) && m_size % 4 != 0) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.data());
    const int x1 = std::int16_t(yiff_detail::be16(b)), y1 = std::int16_t(yiff_detail::be16(b + 2));
    const int x2 = std::int16_t(yiff_detail::be16(b + 4)), y2 = std::int16_t(yiff_detail::be16(b + 6));
    if (x2 < x1 || y2 < y1) return false;
    const std::uint64_t raw = std::uint64_t(x2 - x1 + 1) * std::uint64_t(y2 - y1 + 1) * m_channels * m_bytes;
    if (std::uint64_t(m_size) < raw + 8 || std::uint64_t(m_pos) < raw + 8) return false;
    m_owed = missing;
    m_size = static_cast<std::uint32_t>(std::min<std::int64_t>(m_size, m_pos));
    return true;
}

int YiffImageReaderNew::tileChecked() {
    char* data = m_buffer.data();
    if (m_size < 8) return Corrupt;
    setTile(static_cast<int>(m_tag), data, m_size);
    const bool inverted = m_x2 < m_x1 || m_y2 < m_y1;
    const bool outside = m_info.hasTBHD && (m_x1 < 0 || m_y1 < 0 || std::uint32_t(m_x2) >= m_info.width ||
                                            std::uint32_t(m_y2) >= m_info.height);
    if (inverted || outside) {
        forgetTile();
        return Corrupt;
    }
    if (m_tag == kRGBA)
        setRGBA(data, m_size);
    else
        setZBUF(data, m_size);
    ++m_tilesRead;
    return Ok;
}

// What running out of data means: more may come (5), unless the caller said the input is complete;
// then only a header read to its end or the tiles the header counts ended cleanly.
int YiffImageReaderNew::endOfData(bool header) const {
    if (!m_inputComplete) return NeedData;
    // Padding still owed by a last tile accepted without it is not missing data.
    const bool betweenChunks = m_readingTag && m_headerGot == 0;
    if (header || !betweenChunks || m_tilesRead < int(m_info.tiles)) return Corrupt;
    return NeedData;
}

int YiffImageReaderNew::walk(bool header) {
    if (!m_in.filebuf()->is_open()) return NotOpen;
    m_in.clear();
    try {
        for (;;) {
            if (m_readingTag) {
                releaseBuffer();
                if (m_owed > 0) {
                    const std::int64_t got = Skip(m_owed);
                    m_owed -= got;
                    m_bytesRead += got;
                    if (m_owed > 0) return endOfData(header);
                }
                const int got = Read(reinterpret_cast<char*>(m_header) + m_headerGot, 8 - m_headerGot);
                m_headerGot += got;
                m_bytesRead += got;
                if (m_headerGot < 8) return endOfData(header);

                m_tag = yiff_detail::be32(m_header);
                m_size = yiff_detail::be32(m_header + 4);
                m_readingTag = false;
                m_pos = 0;
                if (isGroupTag(m_tag)) {
                    m_dataMode = Data::Group;
                    m_length = 4;
                } else {
                    m_length = (std::int64_t(m_size) + 3) & ~std::int64_t(3);
                    const bool keep = header ? isHeaderTag(m_tag) : (m_tag == kRGBA || m_tag == kZBUF);
                    m_dataMode = keep ? Data::Keep : Data::Skip;
                    // The first chunk of an image is its "FOR4" group.
                    if (header && m_bytesRead <= 8) return NotImage;
                    if (m_length == 0) {
                        m_readingTag = true;
                        m_headerGot = 0;
                        continue;
                    }
                    // Header chunks are handed on with int sizes; one this large cannot be real.
                    if (keep && header && m_size > std::uint32_t(INT_MAX)) return Corrupt;
                }
            }

            if (m_dataMode == Data::Group) {
                const int got = Read(reinterpret_cast<char*>(m_groupType) + m_pos, int(4 - m_pos));
                m_pos += got;
                m_bytesRead += got;
                if (m_pos < 4) return endOfData(header);
            } else if (m_dataMode == Data::Skip) {
                const std::int64_t got = Skip(m_length - m_pos);
                m_pos += got;
                m_bytesRead += got;
                if (m_pos < m_length) return endOfData(header);
            } else if (!readData() && (header || !acceptShortTile())) {
                return endOfData(header);
            }

            m_headerGot = 0;
            m_readingTag = true;

            if (m_dataMode == Data::Group) {
                const std::uint32_t type = yiff_detail::be32(m_groupType);
                if (header && m_tag == kFOR4) {
                    if (m_bytesRead <= 12 && type != kCIMG) return NotImage;
                    // Tiles cannot be read without the image header.
                    if (type == kTBMP) return m_info.hasTBHD ? Ok : Corrupt;
                }
                continue;
            }
            if (m_dataMode == Data::Skip) continue;

            if (!header) return tileChecked();

            char* data = m_buffer.data();
            const unsigned size = m_size;
            if (m_tag == kFVER)
                m_info.setFVER(data, size);
            else if (m_tag == kTBHD)
                setTBHD(data, size);
            else if (m_tag == kAUTH)
                m_info.setAUTH(data, size);
            else if (m_tag == kDATE)
                m_info.setDATE(data, size);
            else if (m_tag == kFLDS)
                m_info.setFLDS(data, size);
            else if (m_tag == kCOMT)
                setCOMT(data, size);
            releaseBuffer();
            // Codes no writer uses would be read as 8-bit samples of one channel, as garbage.
            if (m_tag == kTBHD && m_info.hasTBHD &&
                (!YlifInfo::knownChannelFlags(m_info.flags) || !YlifInfo::knownBytesCode(m_info.bytesCode)))
                return Corrupt;
        }
    } catch (const std::bad_alloc&) {
        return Corrupt;
    }
}

int YiffImageReaderNew::ReadHeader() {
    return walk(true);
}

int YiffImageReaderNew::NextTile() {
    forgetTile();
    return walk(false);
}

void YiffImageReaderNew::setTBHD(char* data, std::int64_t size) {
    if (!data || size <= 0) return;
    m_info.setTBHD(data, static_cast<unsigned>(size));
    m_channels = YlifInfo::channelsFromFlags(m_info.flags);
    m_bytes = YlifInfo::bytesFromCode(m_info.bytesCode);
}

void YiffImageReaderNew::setCOMT(char* text, std::int64_t size) {
    if (!text || size <= 0) return;
    const auto n = static_cast<unsigned>(size);
    if (YlifInfo::isCineonComment(text, n)) {
        const unsigned skip = unsigned(std::strlen(YlifInfo::CineonPrefix));
        m_info.setCineon(text + skip, n - skip);
        const loglin_t curve(m_info.black, m_info.white, m_info.ngamma, m_info.dgamma, m_info.softclip);
        for (int i = 0; i < YiffLut::Size; ++i) {
            const float v = static_cast<float>(curve.logtolin(i * 1023.0 / 65535.0));
            m_cineonTable[i] = v > 0.0f ? v : 0.0f;
        }
    } else if (YlifInfo::isOrvoComment(text, n)) {
        const unsigned skip = unsigned(std::strlen(YlifInfo::OrvoPrefix));
        m_info.setOrvoComment(text + skip, n - skip);
    } else {
        m_info.setComment(text, n);
    }
}

void YiffImageReaderNew::setTile(int tag, char* data, std::int64_t size) {
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    m_tileTag = tag;
    m_x1 = std::int16_t(yiff_detail::be16(b));
    m_y1 = std::int16_t(yiff_detail::be16(b + 2));
    m_x2 = std::int16_t(yiff_detail::be16(b + 4));
    m_y2 = std::int16_t(yiff_detail::be16(b + 6));
    m_tileData = b + 8;
    m_tileSize = size - 8;
}

void YiffImageReaderNew::setRGBA(char* data, std::int64_t size) {
    if (data && size >= 8) setTile(int(kRGBA), data, size);
}

void YiffImageReaderNew::setZBUF(char* data, std::int64_t size) {
    if (data && size >= 8) setTile(int(kZBUF), data, size);
}

bool YiffImageReaderNew::IsTileRGBA() const {
    return m_tileData && m_tileTag == int(kRGBA);
}

bool YiffImageReaderNew::IsTileZBUF() const {
    return m_tileData && m_tileTag == int(kZBUF);
}

int YiffImageReaderNew::GetTileCoordinates(int* x1, int* y1, int* x2, int* y2) const {
    if (!x1 || !y1 || !x2 || !y2) return NoOutput;
    *x1 = m_x1;
    *y1 = m_y1;
    *x2 = m_x2;
    *y2 = m_y2;
    return Ok;
}

std::int64_t YiffImageReaderNew::GetTileBytes() const {
    if (!m_tileData) return 0;
    return static_cast<std::int64_t>(rawTileBytes());
}

int YiffImageReaderNew::decodeRGBA(unsigned char* out) const {
    const int C = m_channels;
    const int B = m_bytes;
    const std::uint64_t raw = rawTileBytes();
    const std::size_t pixels = raw / std::max(1, C * B);
    const std::size_t pixelBytes = std::size_t(C) * B;
    const unsigned char* in = m_tileData;
    if (std::uint64_t(m_tileSize) >= raw) {
        // Stored channel k holds logical channel C - 1 - k.
        unsigned char* o = out;
        for (std::size_t p = 0; p < pixels; ++p, in += pixelBytes, o += pixelBytes) {
            for (int k = 0; k < C; ++k)
                std::memcpy(o + std::size_t(C - 1 - k) * B, in + std::size_t(k) * B, B);
        }
        yiff_detail::fromBigEndianInPlace(out, pixels * C, B);
        return Ok;
    }
    std::size_t pos = 0;
    for (int i = 0; i < B; ++i) {
        for (int ch = C - 1; ch >= 0; --ch) {
            if (!yiff_detail::decodePlane(in, std::size_t(m_tileSize), pos, out + std::size_t(ch) * B + i,
                                          pixels, pixelBytes))
                return Corrupt;
        }
    }
    yiff_detail::fromBigEndianInPlace(out, pixels * C, B);
    return Ok;
}

int YiffImageReaderNew::GetRGBATile(void* dst, bool cineon) {
    if (!dst) return NoOutput;
    if (!m_in.filebuf()->is_open()) return NotOpen;
    if (!IsTileRGBA()) return NeedData;
    // Cineon samples are 16-bit; other depths are handed out as stored.
    if (!cineon || !m_info.hasCineon || m_bytes != 2) return decodeRGBA(static_cast<unsigned char*>(dst));

    const std::size_t samples = rawTileBytes() / 2;
    std::vector<std::uint16_t> coded(samples);
    auto* f = static_cast<float*>(dst);
    const int rc = decodeRGBA(reinterpret_cast<unsigned char*>(coded.data()));
    if (rc != Ok) return rc;
    const int C = m_channels;
    const std::size_t pixels = samples / std::size_t(C);
    const std::uint16_t* s = coded.data();
    for (std::size_t p = 0; p < pixels; ++p, s += C, f += C) {
        if (C % 2 == 1) {
            for (int c = 0; c < C; ++c) f[c] = m_cineonTable[s[c]];
        } else {
            const float a = s[C - 1] / 65535.0f;
            for (int c = 0; c < C - 1; ++c) f[c] = m_cineonTable[s[c]] * a;
            f[C - 1] = a;
        }
    }
    return Ok;
}

int YiffImageReaderNew::GetZBUFTile(float* dst) {
    if (!dst) return NoOutput;
    if (!m_in.filebuf()->is_open()) return NotOpen;
    if (!IsTileZBUF()) return NeedData;
    const std::uint64_t raw = rawTileBytes();
    const std::size_t pixels = raw / 4;
    auto* out = reinterpret_cast<unsigned char*>(dst);
    if (std::uint64_t(m_tileSize) >= raw) {
        std::memcpy(out, m_tileData, raw);
    } else {
        std::size_t pos = 0;
        for (int i = 0; i < 4; ++i) {
            if (!yiff_detail::decodePlane(m_tileData, std::size_t(m_tileSize), pos, out + i, pixels, 4))
                return Corrupt;
        }
    }
    yiff_detail::fromBigEndianInPlace(out, pixels, 4);
    return Ok;
}
