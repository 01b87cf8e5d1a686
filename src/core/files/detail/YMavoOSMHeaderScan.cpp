#include "YMavoOSMHeaderScan.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace ymavo_osm {
namespace {

// OpenEXR's magic number and the version word's flags (single-part tiled, long names, deep,
// multi-part), as the file layout documents them.
constexpr std::uint32_t kMagic = 20000630u;
constexpr std::uint32_t kMultiPartFlag = 0x1000u;
// No attribute of a map comes near this; a larger one is not a map's header.
constexpr std::size_t kMaxHeaderBytes = std::size_t(1) << 24;

struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A bounded cursor over the bytes read so far.
class Cursor {
public:
    Cursor(std::FILE* f, std::uint64_t fileSize) : m_file(f), m_fileSize(fileSize) {}
    // The bytes of the file after those read so far.
    std::uint64_t left() const { return m_used < m_fileSize ? m_fileSize - m_used : 0; }
    bool bytes(void* out, std::size_t n) {
        if (m_used + n > kMaxHeaderBytes) return false;
        m_used += n;
        return std::fread(out, 1, n, m_file) == n;
    }
    bool u32(std::uint32_t& v) {
        unsigned char b[4];
        if (!bytes(b, 4)) return false;
        v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
            std::uint32_t(b[3]) << 24;
        return true;
    }
    // A zero-terminated name of at most 255 characters (long names); false past that.
    bool name(std::string& s) {
        s.clear();
        for (;;) {
            char c;
            if (!bytes(&c, 1)) return false;
            if (c == 0) return true;
            if (s.size() >= 255) return false;
            s.push_back(c);
        }
    }

private:
    std::FILE* m_file;
    std::uint64_t m_fileSize;
    std::size_t m_used = 0;
};

std::int32_t asInt(std::uint32_t v) {
    std::int32_t i;
    std::memcpy(&i, &v, 4);
    return i;
}

std::uint32_t wordAt(const std::vector<unsigned char>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// OpenEXR reads a value of these types field by field whatever size the header gives it: a size
// other than the value's own would leave its reading somewhere else in the header than this scan.
std::int64_t fixedValueSize(const std::string& type) {
    static const struct {
        const char* type;
        std::int64_t size;
    } sizes[] = {{"box2i", 16}, {"box2f", 16},  {"chromaticities", 32}, {"compression", 1}, {"double", 8},
                 {"envmap", 1}, {"float", 4},   {"int", 4},             {"keycode", 28},    {"lineOrder", 1},
                 {"m33f", 36},  {"m33d", 72},   {"m44f", 64},           {"m44d", 128},      {"rational", 8},
                 {"tiledesc", 9}, {"timecode", 8}, {"v2i", 8},          {"v2f", 8},         {"v2d", 16},
                 {"v3i", 12},   {"v3f", 12},    {"v3d", 24},            {"deepImageState", 1}};
    for (const auto& s : sizes)
        if (type == s.type) return s.size;
    return -1;
}

// Bytes per pixel of a channel list value; -1 when the value is malformed or its list ends before
// the value does (OpenEXR reads a channel list up to its terminator, not up to its size).
std::int64_t channelBytes(const std::vector<unsigned char>& v) {
    std::int64_t total = 0;
    std::size_t at = 0;
    for (;;) {
        if (at >= v.size()) return -1;
        if (v[at] == 0) return at + 1 == v.size() ? total : -1;
        while (at < v.size() && v[at] != 0) ++at;
        ++at;  // the name's terminator
        if (at + 16 > v.size()) return -1;
        total += wordAt(v, at) == 1 ? 2 : 4;  // HALF is the one 2-byte type
        at += 16;
    }
}

}  // namespace

std::string scanHeader(const std::string& path, const HeaderLimits& limits) {
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) return {};
    struct stat status;
    if (::fstat(::fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    Cursor in(file.get(), static_cast<std::uint64_t>(status.st_size));
    std::uint32_t magic = 0, version = 0;
    if (!in.u32(magic) || magic != kMagic || !in.u32(version)) return {};
    if (version & kMultiPartFlag) return "the file holds several parts, a map is a single-part image";

    bool haveWindow = false, haveTiles = false;
    std::int64_t width = 0, height = 0, tileX = 0, tileY = 0, bytesPerPixel = 0;
    std::string name, type;
    std::vector<unsigned char> value;
    for (;;) {
        if (!in.name(name)) return {};
        if (name.empty()) break;
        std::uint32_t size = 0;
        if (!in.name(type) || !in.u32(size)) return {};
        // OpenEXR sizes an attribute's buffer from this word before it reads a byte of it: one
        // the file cannot hold is refused here (a damaged size asks for up to 4 GiB).
        if (size > in.left())
            return "the header attribute \"" + name + "\" declares " + std::to_string(size) + " bytes, more than the " +
                   std::to_string(in.left()) + " bytes left in the file";
        if (size > kMaxHeaderBytes) return {};
        value.resize(size);
        if (!in.bytes(value.data(), size)) return {};
        const std::int64_t fixed = fixedValueSize(type);
        if (fixed >= 0 && fixed != std::int64_t(size))
            return "the header attribute \"" + name + "\" of type " + type + " declares " + std::to_string(size) +
                   " bytes, its value takes " + std::to_string(fixed);
        if (type == "chlist" && channelBytes(value) < 0)
            return "the header attribute \"" + name + "\" is not a channel list of the " + std::to_string(size) +
                   " bytes it declares";
        if (type == "preview" &&
            (size < 8 || std::uint64_t(wordAt(value, 0)) * wordAt(value, 4) * 4 + 8 != size))
            return "the header attribute \"" + name + "\" is not a preview image of the " + std::to_string(size) +
                   " bytes it declares";
        if (name == "dataWindow" && type == "box2i" && size == 16) {
            width = std::int64_t(asInt(wordAt(value, 8))) - asInt(wordAt(value, 0)) + 1;
            height = std::int64_t(asInt(wordAt(value, 12))) - asInt(wordAt(value, 4)) + 1;
            haveWindow = true;
        } else if (name == "tiles" && type == "tiledesc" && size == 9) {
            tileX = wordAt(value, 0);
            tileY = wordAt(value, 4);
            haveTiles = true;
        } else if (name == "channels" && type == "chlist") {
            bytesPerPixel = channelBytes(value);
        }
    }
    if (haveWindow && width > 0 && height > 0) {
        if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels)
            return "a data window of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels exceeds the largest map accepted";
    }
    if (haveTiles) {
        if (tileX < 1 || tileY < 1 || tileX > limits.maxSide || tileY > limits.maxSide ||
            tileX * tileY * bytesPerPixel > limits.maxTileBytes)
            return "a tile of " + std::to_string(tileX) + " x " + std::to_string(tileY) +
                   " pixels exceeds the largest tile accepted";
        if (haveWindow && width > 0 && height > 0 &&
            ((width + tileX - 1) / tileX) * ((height + tileY - 1) / tileY) > limits.maxTiles)
            return "the data window holds more tiles than a map accepts";
    }
    return {};
}

}  // namespace ymavo_osm
