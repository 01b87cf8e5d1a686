// Feeds arbitrary bytes to the IFF image reader (filling bitmaps the way texture maps do) and
// to the IFF chunk walker.

#include <sys/mman.h>
#include <unistd.h>
#include <ybitmap/Ybitmap.h>
#include <yiff/Yiff.h>
#include <yiff/YiffImageNew.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"

namespace {

// Images and tiles larger than this are legal but would only measure the allocator: a bitmap of
// this size is allocated and cleared for every input that declares one.
constexpr std::int64_t kMaxBytes = std::int64_t(1) << 18;

template <int N, class T>
void fillBitmap(YiffImageReaderNew& r) {
    YbitmapData<N, T> bm;
    bm.SetMinMax(Yvec2<float>(0.0f, 1.0f));
    if (!bm.SetSize(Yvec2<unsigned>(r.GetWidth(), r.GetHeight()), false)) return;
    std::vector<unsigned char> scratch;
    for (int tiles = 0; tiles < 4096 && r.NextTile() == YiffImageReaderNew::Ok; ++tiles) {
        const std::int64_t bytes = r.GetTileBytes();
        if (bytes > kMaxBytes) continue;
        int x1, y1, x2, y2;
        r.GetTileCoordinates(&x1, &y1, &x2, &y2);
        if (r.IsTileZBUF()) {
            scratch.resize(size_t(bytes) + 4);
            r.GetZBUFTile(reinterpret_cast<float*>(scratch.data()));
            continue;
        }
        bm.ReadRGBATile(r, x1, y1, x2, y2, unsigned(r.GetNumChannels()));
        // The Cineon conversion hands out floats: twice the bytes of 16-bit samples.
        scratch.resize(size_t(bytes) * 2 + 4);
        r.GetRGBATile(scratch.data(), true);
    }
    const Yvec2<unsigned> s = bm.GetSize();
    if (s.x > 0) bm.SampleUV(Yvec2<float>(0.3f, 0.7f));
}

template <int N>
void fillBitmapOfDepth(YiffImageReaderNew& r) {
    switch (r.GetBitDepth()) {
        case 1:
            fillBitmap<N, unsigned char>(r);
            break;
        case 2:
            fillBitmap<N, unsigned short>(r);
            break;
        case 4:
            fillBitmap<N, float>(r);
            break;
        default:
            break;
    }
}

// True when the header was read and its image is within the bound.
bool readImage(const char* path) {
    YiffImageReaderNew r;
    if (r.Open(path) != YiffImageReaderNew::Ok || r.ReadHeader() != YiffImageReaderNew::Ok) return false;
    const std::uint64_t pixels = std::uint64_t(r.GetWidth()) * r.GetHeight();
    const std::uint64_t pixelBytes = std::uint64_t(r.GetNumChannels()) * std::uint64_t(r.GetBitDepth());
    if (pixels == 0 || pixelBytes == 0 || pixels > std::uint64_t(kMaxBytes) / pixelBytes) return false;
    switch (r.GetNumChannels()) {
        case 1:
            fillBitmapOfDepth<1>(r);
            break;
        case 2:
            fillBitmapOfDepth<2>(r);
            break;
        case 3:
            fillBitmapOfDepth<3>(r);
            break;
        case 4:
            fillBitmapOfDepth<4>(r);
            break;
        default:
            break;
    }
    return true;
}

void walkChunks(const char* path) {
    YIFFReader r;
    try {
        r.YIFFopen(path);
        r.YIFFinit();
        for (int i = 0; i < 10000 && !r.YIFFisDone(); ++i) r.YIFFnext();
    } catch (const YIFFexception&) {
    }
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    // One in-memory file, rewritten for every input and read through its /proc path.
    static const int fd = memfd_create("iffreader", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0) return false;
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return false;
    const bool read = readImage(path.c_str());
    walkChunks(path.c_str());
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
