/*
 * Writes a tiled IFF image: nested groups holding header chunks first, then one chunk per tile.
 * Setters fill m_info, WriteHeader turns it into chunks and opens the tile group, and Close ends
 * the groups. The tile methods require m_headerWritten. They convert caller samples into a raw
 * big-endian buffer with 8 spare bytes in front, which writeTile fills with the bounds, tries to
 * run-length code and hands to m_iff. With a Cineon header, colours also pass through m_lut, which
 * WriteHeader builds and Close empties.
 */
#include "yiff/YiffImageWriter.h"

#include <unistd.h>
#include <ytext/Ystring.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "yiff/detail/YiffBytes.h"
#include "yiff/detail/YiffTags.h"

namespace {

using yiff_detail::kAUTH;
using yiff_detail::kCIMG;
using yiff_detail::kCOMT;
using yiff_detail::kDATE;
using yiff_detail::kFLDS;
using yiff_detail::kFOR4;
using yiff_detail::kFVER;
using yiff_detail::kRGBA;
using yiff_detail::kTBHD;
using yiff_detail::kTBMP;

// Offset of the tile count from the start of the "TBHD" chunk (8 bytes of header, then 18).
constexpr long kTileCountOffset = 26;

bool isInt16(int v) {
    return v >= -32768 && v <= 32767;
}

// Maps 1, 2 and 4 bytes to 0, 1 and 3. Any other size would also give 0, the code for one byte, so
// WriteHeader rejects such depths before calling this.
int bytesCode(int bytes) {
    return bytes == 2 ? 1 : (bytes == 4 ? 3 : 0);
}

std::string authorText() {
    // An unset variable and an empty one count the same, so the search falls through to LOGNAME
    // and then to a fixed word.
    const char* user = std::getenv("USER");
    if (!user || !*user) user = std::getenv("LOGNAME");
    if (!user || !*user) user = "unknown";
    char host[256];
    if (gethostname(host, sizeof host) != 0) std::strcpy(host, "unknown");
    // gethostname need not terminate a name that was cut to fit the buffer, so the last byte is
    // forced to zero before the string is built.
    host[sizeof host - 1] = '\0';
    return std::string(user) + " on " + host;
}

std::string dateText() {
    const std::time_t now = std::time(nullptr);
    char buf[64];
    // On failure the text is empty, and WriteHeader then still puts a DATE chunk, with a size of
    // 0.
    if (!ctime_r(&now, buf)) return std::string();
    std::string s(buf);
    if (!s.empty()) s.pop_back();  // ctime's newline
    return s;
}

// The sample value of one input sample, normalised to [0, 1] for integer samples.
float normalised(const unsigned char* p, int bytes) {
    if (bytes == 1) return *p / 255.0f;
    if (bytes == 2) {
        std::uint16_t v;
        // Copied rather than read through a cast pointer, because the caller's samples need not be
        // aligned.
        std::memcpy(&v, p, 2);
        return v / 65535.0f;
    }
    // Floats pass through as they are and may be negative, above 1 or NaN; callers have to deal
    // with that range.
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// A 16-bit alpha from one input sample, and the normalised alpha `a` it stands for.
std::uint16_t cineonAlpha(const unsigned char* p, int bytes, float& a) {
    // `a` is handed back without clamping, even where the returned 16-bit value is limited, so
    // callers check or clamp it before scaling colours.
    a = normalised(p, bytes);
    if (bytes == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    if (bytes == 4) {
        // Written as a negated comparison so that NaN, which fails every ordered comparison, ends
        // up as 0 together with the negative values. The conversion to int below would be
        // undefined for NaN.
        if (!(a >= 0.0f)) return 0;
        if (a > 1.0f) return 65535;
    }
    // The extra half lets 1.0 reach 65535 after truncation without overflowing 16 bits. An 8-bit
    // 128 gives 128 / 255 * 65535.5 = 32896.2, stored as 32896, which is 128 * 257.
    return static_cast<std::uint16_t>(static_cast<int>(65535.5f * a));
}

// Stores the pixels of rows of `cols` pixels of C samples of B bytes (each row followed by
// `rowPad` samples) as raw tile data: channels reversed, samples big-endian.
template <int B>
void reorderRaw(unsigned char* out, const unsigned char* in, std::size_t cols, std::size_t rows, int C,
                std::size_t rowPad) {
    // The padding counts samples, not bytes: 10 pixels of 3 two-byte samples with a padding of 2
    // make (30 + 2) * 2 = 64 bytes a row, of which 60 are copied.
    const std::size_t inRow = (cols * C + rowPad) * B;
    for (std::size_t r = 0; r < rows; ++r, in += inRow) {
        const unsigned char* px = in;
        for (std::size_t k = 0; k < cols; ++k, px += std::size_t(C) * B) {
            // Walks the channels backwards, so R G B A in memory is stored as A B G R. The inner
            // loop also reverses the bytes of each sample, which yields big-endian data from
            // little-endian input.
            for (int c = C - 1; c >= 0; --c) {
                const unsigned char* s = px + std::size_t(c) * B;
                for (int b = B - 1; b >= 0; --b) *out++ = s[b];
            }
        }
    }
}

}  // namespace

YiffImageWriter::YiffImageWriter() = default;

// The result of this Close is lost; a caller that needs to know whether the file was finished must
// call Close itself and look at the code.
YiffImageWriter::~YiffImageWriter() {
    Close();
}

int YiffImageWriter::Open(const char* path) {
    try {
        m_iff.YIFFopen(path);
    } catch (const YIFFexception&) {
        return OpenFailed;
    }
    return Ok;
}

int YiffImageWriter::Close() {
    int rc = Ok;
    // Two groups are open only after a complete WriteHeader: the tile group is ended first, then
    // the image group around it.
    if (m_headerWritten) {
        try {
            m_iff.YIFFendWriteGroup();
            m_iff.YIFFendWriteGroup();
        } catch (const YIFFexception&) {
            rc = NotAllowed;
        }
    }
    // Closing and the resets below happen even when ending a group failed, so the object doesn't
    // stay in the written state. Emptying m_lut keeps the next header from adding a second
    // function to the old one. The settings in m_info are kept.
    if (!m_iff.YIFFclose()) rc = NotAllowed;
    m_headerWritten = false;
    m_tbhdPos = 0;
    m_lut.DeleteAll();
    return rc;
}

// The signed value is kept beside the unsigned header field so that WriteHeader can still see and
// refuse a negative size, which the cast would turn into a huge one.
void YiffImageWriter::SetWidth(int w) {
    m_width = w;
    m_info.width = static_cast<std::uint32_t>(w);
}

void YiffImageWriter::SetHeight(int h) {
    m_height = h;
    m_info.height = static_cast<std::uint32_t>(h);
}

// The header field has 16 bits: 70000 would become 4464 there, while m_tiles keeps 70000 and lets
// WriteHeader refuse it.
void YiffImageWriter::SetNumTiles(int n) {
    m_tiles = n;
    m_info.tiles = static_cast<std::uint16_t>(n);
}

// Stores the corners only; whether WriteHeader puts them in a FLDS chunk depends on m_info.hasDOD.
void YiffImageWriter::SetDod(int x1, int y1, int x2, int y2) {
    m_info.dodX1 = x1;
    m_info.dodY1 = y1;
    m_info.dodX2 = x2;
    m_info.dodY2 = y2;
}

void YiffImageWriter::GetDod(int* x1, int* y1, int* x2, int* y2) const {
    *x1 = m_info.dodX1;
    *y1 = m_info.dodY1;
    *x2 = m_info.dodX2;
    *y2 = m_info.dodY2;
}

int YiffImageWriter::WriteHeader() {
    // The header can be written once per file. The flag falls back to false in Close, so the same
    // object can write another file afterwards.
    if (m_headerWritten || m_iff.YIFFtell() < 0) return NotAllowed;
    const bool depthOk = m_bytes == 1 || m_bytes == 2 || m_bytes == 4;
    // Cineon tiles are stored as 16-bit samples whatever the caller passes in, so the depth
    // announced in the header has to be 2 as well. The tile count is limited by its 16-bit field.
    if (!depthOk || (m_info.hasCineon && m_bytes != 2) || m_channels < 1 || m_channels > 4 || m_width < 0 ||
        m_height < 0 || m_tiles < 0 || m_tiles > 0xFFFF)
        return Unfit;
    // The header's flags tell readers how many channels each pixel has: they must give the count
    // the tiles are written with.
    static const unsigned char kFlagsOfCount[4] = {0, 18, 1, 3};
    // Without flags from the caller, the table supplies them by channel count, so 3 channels get
    // 1. Flags the caller did set are never corrected: they must be known and describe exactly
    // m_channels channels.
    if (!m_flagsSet) {
        m_info.flags = kFlagsOfCount[m_channels - 1];
    } else if (!YlifInfo::knownChannelFlags(m_info.flags) ||
               YlifInfo::channelsFromFlags(m_info.flags) != m_channels) {
        return Unfit;
    }

    try {
        m_iff.YIFFstartWriteGroup(kFOR4, kCIMG);

        unsigned char fver[4];
        yiff_detail::putBe16(fver, m_info.hasDOD ? 2 : 1);
        yiff_detail::putBe16(fver + 2, m_info.hasDOD ? 4096 : 1);
        m_iff.YIFFputChunk(kFVER, 4, fver);

        // Remembered before the chunk is put, so it marks the chunk's header. WriteTileCount later
        // adds its offset to reach the two bytes filled from tbhd + 18.
        m_tbhdPos = m_iff.YIFFtell();
        unsigned char tbhd[32];
        yiff_detail::putBe32(tbhd, m_info.width);
        yiff_detail::putBe32(tbhd + 4, m_info.height);
        yiff_detail::putBe16(tbhd + 8, 1);
        yiff_detail::putBe16(tbhd + 10, 1);
        yiff_detail::putBe32(tbhd + 12, m_info.flags);
        yiff_detail::putBe16(tbhd + 16, static_cast<std::uint16_t>(bytesCode(m_bytes)));
        yiff_detail::putBe16(tbhd + 18, m_info.tiles);
        yiff_detail::putBe32(tbhd + 20, 1);
        yiff_detail::putBe32(tbhd + 24, static_cast<std::uint32_t>(m_info.originX));
        yiff_detail::putBe32(tbhd + 28, static_cast<std::uint32_t>(m_info.originY));
        m_iff.YIFFputChunk(kTBHD, 32, tbhd);

        m_info.author = authorText();
        m_iff.YIFFputChunk(kAUTH, static_cast<std::uint32_t>(m_info.author.size()), m_info.author.data());
        m_info.date = dateText();
        m_iff.YIFFputChunk(kDATE, static_cast<std::uint32_t>(m_info.date.size()), m_info.date.data());

        if (m_info.hasDOD) {
            // The field is a name, a 4 and a data size of 16, followed by four 32-bit corners.
            // That fills 24 bytes; the initialiser leaves the last 8 at zero.
            unsigned char flds[32] = {'D', 'O', 'D', 4};
            yiff_detail::putBe32(flds + 4, 16);
            yiff_detail::putBe32(flds + 8, static_cast<std::uint32_t>(m_info.dodX1));
            yiff_detail::putBe32(flds + 12, static_cast<std::uint32_t>(m_info.dodY1));
            yiff_detail::putBe32(flds + 16, static_cast<std::uint32_t>(m_info.dodX2));
            yiff_detail::putBe32(flds + 20, static_cast<std::uint32_t>(m_info.dodY2));
            m_iff.YIFFputChunk(kFLDS, 32, flds);
        }

        Ystring text;
        if (m_info.hasCineon) {
            text.format("ORVO_CINEON_PARAMS:\nblack: %g\nwhite: %g\nngamma: %g\ndgamma: %g\nsoftclip: %g\n",
                        m_info.black, m_info.white, m_info.ngamma, m_info.dgamma, m_info.softclip);
            // The size includes the terminating zero, as it does for the other comment chunks
            // below.
            m_iff.YIFFputChunk(kCOMT, static_cast<std::uint32_t>(text.size() + 1), text.c_str());
            // The table is built from the same parameters that go into the comment chunk. Changing
            // them after this point affects neither, so they must be set before WriteHeader.
            m_lut.AddFunc(new YiffLutRGBLogFunc(m_info.black, m_info.white, m_info.ngamma, m_info.dgamma,
                                                m_info.softclip));
            m_lut.Build(0, 0, 0, 1, 1, 1);
        }
        if (m_info.hasOrvoComments) {
            for (const std::string& s : m_info.orvoComments) {
                text.format("ORVO_COMMENT: %s\n", s.c_str());
                m_iff.YIFFputChunk(kCOMT, static_cast<std::uint32_t>(text.size() + 1), text.c_str());
            }
        }
        if (m_info.hasComments) {
            for (const std::string& s : m_info.comments) {
                // Empty comments are left out, since each would otherwise become a chunk holding
                // just a terminating zero.
                if (!s.empty())
                    m_iff.YIFFputChunk(kCOMT, static_cast<std::uint32_t>(s.size() + 1), s.c_str());
            }
        }

        // This group stays open on return, so that the tile chunks land inside it.
        m_iff.YIFFstartWriteGroup(kFOR4, kTBMP);
    } catch (const YIFFexception&) {
        return NotAllowed;
    }
    // Set only once every chunk has been put. After an exception it stays false, so tiles are
    // refused and Close does not try to end groups that may not have been started.
    m_headerWritten = true;
    return Ok;
}

// Bounds are inclusive, so x1 == x2 is a tile one pixel wide. Passing this check also means a side
// has 1 to 65536 pixels, which keeps the callers' size arithmetic in range. Callers test the
// result as a condition and so rely on Ok being zero.
int YiffImageWriter::checkTile(int x1, int y1, int x2, int y2, const void* data) const {
    if (!m_headerWritten || !data) return NotAllowed;
    // Tile bounds are stored as signed 16-bit numbers.
    if (!isInt16(x1) || !isInt16(y1) || !isInt16(x2) || !isInt16(y2) || x2 < x1 || y2 < y1) return Unfit;
    return Ok;
}

// `raw` must hold 8 + rawBytes bytes, with the pixels starting at offset 8; the bounds are written
// into the gap.
int YiffImageWriter::writeTile(int x1, int y1, int x2, int y2, unsigned char* raw, std::uint64_t rawBytes) {
    yiff_detail::putBe16(raw, static_cast<std::uint16_t>(x1));
    yiff_detail::putBe16(raw + 2, static_cast<std::uint16_t>(y1));
    yiff_detail::putBe16(raw + 4, static_cast<std::uint16_t>(x2));
    yiff_detail::putBe16(raw + 6, static_cast<std::uint16_t>(y2));

    const int C = m_channels;
    const int B = m_info.hasCineon ? 2 : m_bytes;
    const std::uint64_t pixels = rawBytes / (std::uint64_t(C) * B);
    std::vector<unsigned char> coded;
    std::uint64_t codedBytes = 0;
    // Planes are coded with int counts; a tile too large for them is simply stored raw.
    if (rawBytes <= std::uint64_t(INT_MAX)) {
        coded.resize(8 + rawBytes);
        std::memcpy(coded.data(), raw, 8);
        const int room = static_cast<int>(rawBytes);
        int used = 0;
        // Each byte position of each channel is coded as its own plane, most significant bytes
        // first, because neighbouring pixels tend to agree there. With 4 channels of 2 bytes, the
        // planes start at offsets 0, 2, 4, 6 and then 1, 3, 5, 7, each stepping by 8.
        for (int b = 0; b < B && used >= 0; ++b) {
            for (int c = 0; c < C; ++c) {
                const int n =
                    compressrle(reinterpret_cast<char*>(coded.data() + 8 + used), room - used,
                                reinterpret_cast<const char*>(raw + 8 + c * B + b), int(pixels), C * B);
                // One plane that does not fit abandons coding for the whole tile; -1 also stops
                // the outer loop. A tile is therefore either entirely coded or entirely raw.
                if (n == 0) {
                    used = -1;
                    break;
                }
                used += n;
            }
        }
        // compressrle stays strictly below the room it gets, so a coded tile is always smaller
        // than rawBytes.
        if (used > 0) codedBytes = std::uint64_t(used);
    }
    try {
        if (codedBytes > 0)
            m_iff.YIFFputChunk(kRGBA, static_cast<std::uint32_t>(8 + codedBytes), coded.data());
        else
            m_iff.YIFFputChunk(kRGBA, static_cast<std::uint32_t>(8 + rawBytes), raw);
    } catch (const YIFFexception&) {
        return NotAllowed;
    }
    return Ok;
}

int YiffImageWriter::WriteRGBATileData(int x1, int y1, int x2, int y2, const void* data, int bytesPerSample,
                                       int rowPad) {
    if (const int rc = checkTile(x1, y1, x2, y2, data)) return rc;
    const bool cineon = m_info.hasCineon;
    const int C = m_channels;
    const int inBytes = bytesPerSample;
    // Without Cineon the samples are only reordered, never converted, so they must have the depth
    // the header announced. With Cineon, any of the three input depths is converted to 16 bits.
    if (rowPad < 0 || (inBytes != 1 && inBytes != 2 && inBytes != 4) || (!cineon && inBytes != m_bytes))
        return Unfit;
    const int B = cineon ? 2 : inBytes;
    const std::size_t cols = std::size_t(x2 - x1 + 1);
    const std::size_t rows = std::size_t(y2 - y1 + 1);
    // Computed in 64 bits, since the largest tile, 65536 by 65536 pixels with 4 channels of 4
    // bytes, takes 2^36 bytes.
    const std::uint64_t rawBytes = std::uint64_t(cols) * rows * C * B;
    // The chunk's size field has 32 bits.
    if (8 + rawBytes > UINT32_MAX) return Unfit;

    std::vector<unsigned char> raw(8 + rawBytes);
    const auto* in = static_cast<const unsigned char*>(data);
    unsigned char* out = raw.data() + 8;
    if (!cineon) {
        if (B == 1)
            reorderRaw<1>(out, in, cols, rows, C, std::size_t(rowPad));
        else if (B == 2)
            reorderRaw<2>(out, in, cols, rows, C, std::size_t(rowPad));
        else
            reorderRaw<4>(out, in, cols, rows, C, std::size_t(rowPad));
    } else {
        const std::size_t inRow = (cols * C + std::size_t(rowPad)) * inBytes;
        for (std::size_t r = 0; r < rows; ++r, in += inRow) {
            const unsigned char* px = in;
            for (std::size_t k = 0; k < cols; ++k, px += std::size_t(C) * inBytes, out += 2 * C) {
                float scale = 1.0f;
                int colours = C;
                // Channel counts 2 and 4 carry alpha as their last input sample. It is stored
                // linearly, without the lookup table.
                if (C % 2 == 0) {
                    float a;
                    yiff_detail::putBe16(out, cineonAlpha(px + std::size_t(C - 1) * inBytes, inBytes, a));
                    // Colours are divided by alpha before the lookup: 0.25 at alpha 0.5 is looked
                    // up as 0.5. Zero, NaN or alpha above 1 leaves them unscaled, which also
                    // avoids dividing by zero.
                    if (a > 0.0f && a <= 1.0f) scale = 1.0f / a;
                    colours = C - 1;
                }
                // Stored channel k is logical channel C - 1 - k; alpha, when present, is stored first.
                for (int c = 0; c < colours; ++c) {
                    const float v = normalised(px + std::size_t(c) * inBytes, inBytes);
                    yiff_detail::putBe16(out + 2 * (C - 1 - c), m_lut.LookupR(v * scale));
                }
            }
        }
    }
    return writeTile(x1, y1, x2, y2, raw.data(), rawBytes);
}

int YiffImageWriter::WriteZBUFTileData(int, int, int, int, const float*) {
    return m_headerWritten ? Ok : NotAllowed;
}

// Takes samples already in stored channel order, so nothing is reversed here, unlike in
// WriteRGBATileData. With alpha present, colours are multiplied by it before the lookup.
int YiffImageWriter::WriteShakeRGBATileData(int x1, int y1, int x2, int y2, const void* data,
                                            int bytesPerSample, int rowPad) {
    if (!m_headerWritten) return NotAllowed;
    // Without Cineon parameters the call succeeds and writes nothing, before the bounds or the
    // data pointer are looked at.
    if (!m_info.hasCineon) return Ok;
    if (const int rc = checkTile(x1, y1, x2, y2, data)) return rc;
    const int C = m_channels;
    const int inBytes = bytesPerSample;
    if (rowPad < 0 || (inBytes != 1 && inBytes != 2 && inBytes != 4)) return Unfit;
    const std::size_t cols = std::size_t(x2 - x1 + 1);
    const std::size_t rows = std::size_t(y2 - y1 + 1);
    const std::uint64_t rawBytes = std::uint64_t(cols) * rows * C * 2;
    if (8 + rawBytes > UINT32_MAX) return Unfit;

    std::vector<unsigned char> raw(8 + rawBytes);
    const auto* in = static_cast<const unsigned char*>(data);
    unsigned char* out = raw.data() + 8;
    const bool even = C % 2 == 0;
    // Odd channel counts come as four samples a pixel with padded rows; even ones alpha first.
    const std::size_t inPixel = std::size_t(even ? C : 4) * inBytes;
    // rowPad applies to odd channel counts only; rows with alpha are taken as tightly packed.
    const std::size_t inRow = cols * inPixel + (even ? 0 : std::size_t(rowPad) * inBytes);
    for (std::size_t r = 0; r < rows; ++r, in += inRow) {
        const unsigned char* px = in;
        for (std::size_t k = 0; k < cols; ++k, px += inPixel, out += 2 * C) {
            if (!even) {
                // A single channel is taken from the second of the four samples, three channels
                // from the first three.
                const unsigned char* s = C == 1 ? px + inBytes : px;
                for (int c = 0; c < C; ++c)
                    yiff_detail::putBe16(out + 2 * c,
                                         m_lut.LookupR(normalised(s + std::size_t(c) * inBytes, inBytes)));
                continue;
            }
            float a;
            yiff_detail::putBe16(out, cineonAlpha(px, inBytes, a));
            // The stored alpha is already limited; this limits the factor too, so that a float
            // alpha above 1 cannot brighten the colours.
            a = Clamp(a, 0.0f, 1.0f);
            for (int c = 1; c < C; ++c) {
                const float v = normalised(px + std::size_t(c) * inBytes, inBytes);
                yiff_detail::putBe16(out + 2 * c, m_lut.LookupR(v * a));
            }
        }
    }
    return writeTile(x1, y1, x2, y2, raw.data(), rawBytes);
}

// Lets the caller correct the count once the real number of tiles is known. Before WriteHeader it
// only changes the setting; afterwards it also patches the field in the file.
int YiffImageWriter::WriteTileCount(int count) {
    if (count < 0 || count > 0xFFFF) return Unfit;
    SetNumTiles(count);
    if (m_headerWritten) {
        try {
            // Counts above 32767 turn negative as a short but keep the same 16 bits.
            m_iff.YIFFhackShort(m_tbhdPos + kTileCountOffset, static_cast<short>(count));
        } catch (const YIFFexception&) {
            return NotAllowed;
        }
    }
    return Ok;
}

// Codes `count` bytes taken every `stride` bytes as packets of up to 128, and returns the coded
// size or 0 if it does not fit. A control byte with the top bit set means one byte repeated,
// otherwise literals follow; the low bits hold the length minus 1. So 5 5 5 7 becomes 82 05 00 07
// in hex. These 4 bytes need a room of at least 5, so with a room of 4 the result is 0.
int YiffImageWriter::compressrle(char* out, int room, const char* src, int count, int stride) {
    if (count <= 0 || room < 2) return 0;
    const auto at = [&](int k) { return static_cast<unsigned char>(src[std::ptrdiff_t(k) * stride]); };
    int written = 0;
    // Every packet must end strictly before out + room, or the plane does not fit.
    const auto emitRun = [&](unsigned char v, int n) {
        if (written + 2 >= room) return false;
        out[written++] = static_cast<char>(0x80 | (n - 1));
        out[written++] = static_cast<char>(v);
        return true;
    };
    const auto emitLiteral = [&](int start, int n) {
        if (written + 1 + n >= room) return false;
        out[written++] = static_cast<char>(n - 1);
        for (int i = 0; i < n; ++i) out[written++] = static_cast<char>(at(start + i));
        return true;
    };
    // A run of `n` copies of the byte at `start`, extended while the bytes repeat; returns its end.
    const auto runFrom = [&](int start, int n, bool& ok) {
        const unsigned char v = at(start);
        while (start + n < count && n < 128 && at(start + n) == v) ++n;
        ok = emitRun(v, n);
        return start + n;
    };

    int k = 0;
    bool ok = true;
    while (k < count && ok) {
        // A lone last byte has no neighbour to compare with, and testing it here keeps at(k + 1)
        // below from reading past the plane.
        if (k == count - 1) {
            ok = emitLiteral(k, 1);
            ++k;
        } else if (at(k + 1) == at(k)) {
            k = runFrom(k, 2, ok);
        } else {
            const int start = k;
            // The first two bytes are known to differ, so the literal starts with both. From here
            // on, len counts the bytes it covers and `next` is the first one not yet covered.
            int len = 2;
            for (;;) {
                const int next = start + len;
                if (next >= count) {
                    ok = emitLiteral(start, len);
                    k = count;
                    break;
                }
                const unsigned char c = at(next);
                const unsigned char last = at(next - 1);
                if (len == 128) {
                    ok = emitLiteral(start, len);
                    k = next;
                    break;
                }
                if (c != last) {
                    ++len;
                    continue;
                }
                // The bytes at next - 1 and next are equal, and taking both the pair and its
                // follower would exceed 128. The literal ends one byte early, at 126, and the pair
                // begins a run.
                if (len == 127) {
                    ok = emitLiteral(start, 126);
                    if (ok) k = runFrom(next - 1, 2, ok);
                    break;
                }
                // Three equal bytes are worth a run. The first of them is already counted in the
                // literal, hence len - 1 and a run starting at next - 1.
                if (next + 1 < count && at(next + 1) == c) {
                    ok = emitLiteral(start, len - 1);
                    if (ok) k = runFrom(next - 1, 3, ok);
                    break;
                }
                // A mere pair stays in the literal, as splitting would cost extra control bytes.
                // The byte after it is known to differ and is taken too, unless the plane ends;
                // len was at most 126, so it cannot pass 128.
                len += next + 1 < count ? 2 : 1;
            }
        }
    }
    return ok ? written : 0;
}
