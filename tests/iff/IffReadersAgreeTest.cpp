// The chunk walker (YIFFReader) and the image reader take the same files: a group whose size is
// unknown (0xFFFFFFFF), and a last tile whose size was rounded up to 4 in place of padding.

#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <yiff/Yiff.h>
#include <yiff/YiffImageNew.h>

#include <string>
#include <vector>

#include "IffTestFiles.h"

namespace {

using ifftest::be32;
using ifftest::chunk;
using ifftest::tbhd;
using ifftest::tile;

// Walks the whole file with the chunk walker: the error code (0 for none) and the data sizes of the
// "RGBA" chunks it met.
int walkChunks(const std::string& path, std::vector<std::uint32_t>& tiles) {
    YIFFReader r;
    try {
        r.YIFFopen(path.c_str());
        r.YIFFinit();
        for (int i = 0; i < 64 && !r.YIFFisDone(); ++i) {
            r.YIFFnext();
            if (r.YIFFgetTag() == YIFFtag("RGBA")) tiles.push_back(r.YIFFgetDataSize());
        }
    } catch (const YIFFexception& e) {
        return e.getError();
    }
    return 0;
}

// Reads every tile with the image reader, the input complete: the last code and the pixels.
int readTiles(const std::string& path, std::vector<unsigned char>& pixels) {
    YiffImageReaderNew r;
    if (r.Open(path.c_str()) != YiffImageReaderNew::Ok) return -1;
    r.SetInputComplete();
    int rc = r.ReadHeader();
    while (rc == YiffImageReaderNew::Ok) {
        rc = r.NextTile();
        if (rc != YiffImageReaderNew::Ok) break;
        std::vector<unsigned char> px(static_cast<std::size_t>(r.GetTileBytes()));
        rc = r.GetRGBATile(px.data(), false);
        pixels.insert(pixels.end(), px.begin(), px.end());
    }
    return rc;
}

std::string withSize(const char* tag, std::uint32_t size, const std::string& rest) {
    return std::string(tag, 4) + be32(size) + rest;
}

TEST(IffReadersAgree, UnknownGroupSizesAndRoundedLastTiles) {
    mavotest::TempDir dir;
    const std::string path = dir.file("agree.iff");
    const std::string header = chunk("TBHD", tbhd(2, 1, 1, 0, 2));
    const std::string first = chunk("RGBA", tile(0, 0, 0, 0, "\x03\x02\x01"));  // 11 bytes, padded
    const std::string secondData = tile(1, 0, 1, 0, "\x06\x05\x04");
    const std::string padded = first + chunk("RGBA", secondData);
    // The last tile declared as 12 bytes (rounded up), the file ending after its 11.
    const std::string rounded = first + withSize("RGBA", 12, secondData);
    const std::string tbmp = withSize("FOR4", std::uint32_t(4 + padded.size()), "TBMP");
    struct Case {
        const char* what;
        std::string bytes;
        bool good;
    } const cases[] = {
        {"sizes as written",
         withSize("FOR4", std::uint32_t(4 + header.size() + 8 + 4 + padded.size()), "CIMG") + header + tbmp +
             padded,
         true},
        {"unknown group sizes",
         withSize("FOR4", 0xFFFFFFFFu, "CIMG") + header + withSize("FOR4", 0xFFFFFFFFu, "TBMP") + padded,
         true},
        {"last tile rounded up without padding",
         withSize("FOR4", std::uint32_t(4 + header.size() + 8 + 4 + padded.size()), "CIMG") + header + tbmp +
             rounded,
         true},
        {"last tile without its padding",
         withSize("FOR4", std::uint32_t(4 + header.size() + 8 + 4 + padded.size()), "CIMG") + header + tbmp +
             padded.substr(0, padded.size() - 1),
         true},
        {"last tile 4 bytes short",
         withSize("FOR4", 0xFFFFFFFFu, "CIMG") + header + withSize("FOR4", 0xFFFFFFFFu, "TBMP") + first +
             withSize("RGBA", 15, secondData),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mavotest::writeFile(path, c.bytes);
        std::vector<std::uint32_t> tiles;
        const int walked = walkChunks(path, tiles);
        std::vector<unsigned char> pixels;
        const int read = readTiles(path, pixels);
        if (c.good) {
            EXPECT_EQ(0, walked);
            EXPECT_EQ((std::vector<std::uint32_t>{11, 11}), tiles);
            EXPECT_EQ(YiffImageReaderNew::NeedData, read);
            EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 5, 6}), pixels);
        } else {
            EXPECT_NE(0, walked);
            EXPECT_EQ(YiffImageReaderNew::Corrupt, read);
        }
    }
}

}  // namespace
