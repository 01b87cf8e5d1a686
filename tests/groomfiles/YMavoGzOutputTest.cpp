// The saves' gzip output, compressed in blocks on several threads: zlib, gzip, Python and the
// readers' own input read back exactly what was written, as one member, the same for every thread
// count; a save that fails keeps the file that was there.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GroomFileTestSupport.h"
#include "YMavoFile.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoGzInput.h"
#include "detail/YMavoGzOutput.h"
#include "detail/YMavoParallelGzip.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

using YMavoFilesInternal::GzOutput;
using YMavoFilesInternal::ParallelGzip;

namespace {

constexpr std::size_t kBlock = ParallelGzip::BlockSize;

// Text-like runs, noise and repeats further back than a block, so that deflate finds matches
// across block boundaries as well as literals.
std::string payload(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        const std::size_t part = (i / 4096) % 4;
        if (part == 0)
            bytes[i] = static_cast<char>(x >> 24);
        else if (part == 1)
            bytes[i] = "strand vertex positions "[i % 24];
        else if (part == 2 && i >= 70000)
            bytes[i] = bytes[i - 70000];
        else
            bytes[i] = static_cast<char>((i * 7) % 251);
    }
    return bytes;
}

// Writes `bytes` through an output in pieces of varying size, as the tagged writers do.
bool save(const std::string& path, const std::string& bytes, const std::string& mode, unsigned threads,
          std::string& error) {
    GzOutput out;
    if (!out.open(path, mode, error, threads)) return false;
    std::size_t at = 0;
    for (std::size_t piece = 1; at < bytes.size(); piece = piece * 3 % 200003 + 1) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        if (gzwrite(out.stream(), bytes.data() + at, static_cast<unsigned>(n)) != static_cast<int>(n)) {
            error = "gzwrite failed";
            return false;
        }
        at += n;
    }
    return out.commit(error);
}

std::string readWithInput(const std::string& path) {
    YMavoGzInput input;
    EXPECT_TRUE(input.open(path));
    std::string out;
    char buffer[70000];
    for (unsigned long n; (n = input.read(buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    std::string text;
    EXPECT_EQ(Z_OK, input.error(text)) << text;
    return out;
}

// Python's zlib inflates the file as one gzip member: its bytes, or a failure when the member
// ends early, does not end, or is followed by anything.
const char* kPythonOneMember =
    "import sys, zlib\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "d = zlib.decompressobj(31)\n"
    "out = d.decompress(data) + d.flush()\n"
    "sys.exit(3) if not d.eof or d.unused_data else sys.stdout.buffer.write(out)\n";

struct Case {
    std::size_t size;
    const char* mode;
};

// The block layout written one block after the other with zlib alone: zlib's gzip header, each
// block of kBlock bytes a raw deflate of its own primed with the 32 KiB before it and ended by a
// sync flush, the block left at the end (empty when the bytes fill whole blocks) finishing the
// stream, then the CRC-32 and size of all the bytes.
std::string serialBlocks(const std::string& bytes, int level, int strategy) {
    const bool fastest = strategy >= Z_HUFFMAN_ONLY || (level >= 0 && level < 2);
    std::string out = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, char(level == 9 ? 2 : fastest ? 4 : 0), 3};
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    std::vector<unsigned char> buffer;
    for (std::size_t at = 0;; at += kBlock) {
        const bool last = bytes.size() - at < kBlock;
        const std::size_t n = last ? bytes.size() - at : kBlock;
        z_stream z{};
        EXPECT_EQ(Z_OK, deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy));
        if (at > 0) {
            EXPECT_EQ(Z_OK, deflateSetDictionary(&z, data + at - 32768, 32768));
        }
        buffer.resize(deflateBound(&z, uLong(n)) + 64);
        z.next_in = const_cast<Bytef*>(data + at);
        z.avail_in = uInt(n);
        z.next_out = buffer.data();
        z.avail_out = uInt(buffer.size());
        EXPECT_EQ(last ? Z_STREAM_END : Z_OK, deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH));
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
        deflateEnd(&z);
        if (last) break;
    }
    const unsigned long crc = crc32(0, data, uInt(bytes.size()));
    for (int k = 0; k < 4; ++k) out += char(crc >> (8 * k));
    for (int k = 0; k < 4; ++k) out += char(std::uint64_t(bytes.size()) >> (8 * k));
    return out;
}

}  // namespace

// Every save is the serial block layout to the byte, whatever the thread count: what files
// written before held, so that a file saved again from the same groom does not change.
TEST(GzOutput, FilesAreTheSerialBlockLayout) {
    const Case cases[] = {{0, "wb6"}, {kBlock, "wb1"}, {kBlock + 1, "wb6"}, {5 * kBlock + 777, "wb9"},
                          {3 * kBlock, "wb6f"}, {70 * kBlock + 5, "wb1"}, {70 * kBlock + 5, "wb6"}};
    mavotest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.size));
        const std::string bytes = payload(c.size, static_cast<std::uint32_t>(c.size) + 5);
        int level = 0, strategy = 0;
        ASSERT_TRUE(YMavoFilesInternal::gzipModeSettings(c.mode, level, strategy));
        const std::string expected = serialBlocks(bytes, level, strategy);
        for (unsigned threads : {1u, 3u, 16u}) {
            std::string error;
            ASSERT_TRUE(save(dir.file("f.gz"), bytes, c.mode, threads, error)) << error;
            EXPECT_TRUE(mavotest::readFile(dir.file("f.gz")) == expected) << threads << " threads";
        }
    }
}

// The tagged writers hand their bytes to the output straight (YMavoFile::writeAny); bytes given to
// zlib's stream itself go through the pipe. Mixed in one stream, in runs from a byte to several
// blocks, they reach the file in the order they were given, for every thread count.
TEST(GzOutput, StraightAndStreamedBytesKeepTheirOrder) {
    mavotest::TempDir dir;
    const std::string bytes = payload(9 * kBlock + 4321, 11);
    const std::string expected = serialBlocks(bytes, 6, Z_DEFAULT_STRATEGY);
    for (unsigned threads : {1u, 3u, 16u}) {
        SCOPED_TRACE(threads);
        const std::string path = dir.file("mixed.gz");
        GzOutput out;
        std::string error;
        ASSERT_TRUE(out.open(path, "wb6", error, threads)) << error;
        ASSERT_EQ(&out, GzOutput::owning(out.stream()));
        std::size_t at = 0;
        for (std::size_t k = 0; at < bytes.size(); ++k) {
            const std::size_t piece = k % 5 == 4 ? 2 * kBlock + 17 : (k * 7919) % 70001 + 1;
            const std::size_t n = std::min(piece, bytes.size() - at);
            if (k % 2 == 0) {
                ASSERT_EQ(n, YMavoFile::writeAny(bytes.data() + at, n, &out.stream()));
            } else {
                ASSERT_EQ(int(n), gzwrite(out.stream(), bytes.data() + at, unsigned(n)));
            }
            at += n;
        }
        ASSERT_TRUE(out.commit(error)) << error;
        EXPECT_TRUE(mavotest::readFile(path) == expected);
    }
}

// A groom saved at the benchmarks' levels: the file is the serial block layout of its own bytes.
// (Apart from the GzOutput tests: growing the groom runs on OpenMP threads, which the thread
// sanitizer does not follow.)
TEST(GroomSaveLayout, LevelOneAndSixSavesAreTheSerialBlockLayout) {
    mavotest::TempDir dir;
    YMavoFur fur(nullptr, 12);
    groomtest::makeGroom(fur, 30000, 5);
    for (const short level : {short(1), short(6)}) {
        const std::string path = dir.file("groom.fur");
        ASSERT_EQ(0, YMavoGroomFileIO::write(fur, path, level, 0));
        const std::string bytes = groomtest::gunzipFile(path);
        ASSERT_GT(bytes.size(), 2 * kBlock);
        EXPECT_TRUE(mavotest::readFile(path) == serialBlocks(bytes, level, Z_DEFAULT_STRATEGY)) << level;
    }
}

// Sizes around the block boundaries and every level and strategy: the 1- and 16-thread files are
// byte for byte the same, one gzip member that zlib, gzip, Python and the readers' input take back
// to the bytes written.
TEST(GzOutput, EveryReaderGetsTheBytesBackForEveryThreadCount) {
    const Case cases[] = {
        {0, "wb6"},
        {1, "wb6"},
        {1000, "wb1"},
        {kBlock - 1, "wb6"},
        {kBlock, "wb6"},
        {kBlock + 1, "wb9"},
        {2 * kBlock, "wb0"},
        {3 * kBlock + 12345, "wb1"},
        {kBlock + 7, "wb6h"},
        {kBlock + 7, "wb6R"},
        {kBlock * 2 + 5, "wb4F"},
        {kBlock * 2 + 5, "wb6f"},
        {40 * kBlock + 999, "wb1"},
    };
    mavotest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.size));
        const std::string bytes = payload(c.size, static_cast<std::uint32_t>(c.size));
        const std::string one = dir.file("one.gz"), many = dir.file("many.gz");
        std::string error;
        ASSERT_TRUE(save(one, bytes, c.mode, 1, error)) << error;
        ASSERT_TRUE(save(many, bytes, c.mode, 16, error)) << error;
        EXPECT_TRUE(mavotest::readFile(one) == mavotest::readFile(many))
            << "the thread count changed the file";
        EXPECT_TRUE(groomtest::gunzipFile(many) == bytes);
        EXPECT_TRUE(readWithInput(many) == bytes);
        EXPECT_EQ(0, mavotest::runProcess({"/usr/bin/timeout", "60", "/bin/gzip", "-t", many}).exitCode);
        const mavotest::ProcessResult py = mavotest::runProcess(
            {"/usr/bin/timeout", "60", mavotest::systemPython(), "-c", kPythonOneMember, many});
        EXPECT_EQ(0, py.exitCode) << "not one complete gzip member";
        EXPECT_TRUE(py.out == bytes);
    }
}

// The level keeps zlib's meaning: the header's flags are zlib's, a stored stream is no smaller
// than its bytes, higher levels compress better, and the blocks cost under 1% against one zlib
// stream of the same bytes at the same level.
TEST(GzOutput, LevelsMeanWhatTheyMeanToZlib) {
    mavotest::TempDir dir;
    const std::string bytes = payload(6 * kBlock + 4321, 7);
    std::vector<std::size_t> sizes;
    for (int level : {0, 1, 6, 9}) {
        SCOPED_TRACE(level);
        const std::string mode = "wb" + std::to_string(level);
        std::string error;
        ASSERT_TRUE(save(dir.file("ours.gz"), bytes, mode, 8, error)) << error;
        const std::string ours = mavotest::readFile(dir.file("ours.gz"));
        gzFile z = gzopen(dir.file("zlib.gz").c_str(), mode.c_str());
        ASSERT_NE(nullptr, z);
        ASSERT_EQ(int(bytes.size()), gzwrite(z, bytes.data(), unsigned(bytes.size())));
        ASSERT_EQ(Z_OK, gzclose(z));
        const std::string theirs = mavotest::readFile(dir.file("zlib.gz"));
        EXPECT_EQ(theirs.substr(0, 10), ours.substr(0, 10)) << "header";
        if (level == 0) {
            EXPECT_GT(ours.size(), bytes.size());
        } else {
            EXPECT_LE(double(ours.size()), 1.01 * double(theirs.size()) + 64);
        }
        sizes.push_back(ours.size());
    }
    EXPECT_LT(sizes[1], sizes[0]);
    EXPECT_LT(sizes[2], sizes[1]);
    EXPECT_LE(sizes[3], sizes[2]);
}

// A transparent mode would write the bytes uncompressed: refused, and nothing is left behind.
TEST(GzOutput, RefusesATransparentMode) {
    mavotest::TempDir dir;
    GzOutput out;
    std::string error;
    EXPECT_FALSE(out.open(dir.file("t.gz"), "wbT", error));
    EXPECT_NE(std::string::npos, error.find("does not compress"));
    EXPECT_NE(0, mavotest::runProcess({"/bin/sh", "-c", "ls -A \"$0\" | grep -q .", dir.path()}).exitCode);
}

// A stream abandoned after many blocks, or failing on a file-size limit (a full disk as the
// writer sees it), leaves the previous file byte for byte and no temporary file; the failure
// names the write that failed.
TEST(GzOutput, AFailedOrAbandonedSaveKeepsThePreviousFile) {
    mavotest::TempDir dir;
    const std::string path = dir.file("kept.gz");
    std::string error;
    ASSERT_TRUE(save(path, "the previous content", "wb6", 4, error)) << error;
    const std::string before = mavotest::readFile(path);
    const std::string big = payload(12 * kBlock, 3);
    {
        GzOutput out;
        ASSERT_TRUE(out.open(path, "wb1", error, 16));
        ASSERT_EQ(int(big.size()), gzwrite(out.stream(), big.data(), unsigned(big.size())));
    }
    EXPECT_EQ(before, mavotest::readFile(path));
    struct Save {
        std::string path;
        const std::string* bytes;
        std::string error;
    } attempt{path, &big, {}};
    const int result = groomtest::runUnderFileSizeLimit(
        before.size() + 3 * kBlock,
        [](void* context) {
            Save& s = *static_cast<Save*>(context);
            return save(s.path, *s.bytes, "wb1", 16, s.error) ? 1 : 0;
        },
        &attempt);
    ASSERT_NE(-1, result) << "no file-size limit could be set";
    EXPECT_EQ(0, result) << "the save reported success";
    EXPECT_NE(std::string::npos, attempt.error.find("writing the file failed")) << attempt.error;
    EXPECT_EQ(before, mavotest::readFile(path));
    EXPECT_NE(0, mavotest::runProcess(
                     {"/bin/sh", "-c", "ls -A \"$0\" | grep -v '^kept.gz$' | grep -q .", dir.path()})
                     .exitCode)
        << "a temporary file was left behind";
}
