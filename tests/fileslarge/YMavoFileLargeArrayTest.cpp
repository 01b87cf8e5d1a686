// A value array of more than 2^31 bytes through a tagged-value file: zlib moves at most an
// unsigned int per call, so both directions go in pieces, and the reader takes its room once.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "YMavoFile.h"
#include "YMavoGzInput.h"
#include "mavotest/TempDir.h"

namespace {

// The process's resident and peak resident memory in bytes, from /proc/self/status.
unsigned long statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::stoul(line.substr(key.size())) * 1024ul;
    return 0;
}

// Lets the peak start again from the current resident memory (where the kernel allows it; the
// test executable holds nothing else, so a peak that stays is the test's own).
void resetPeak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

}  // namespace

TEST(YMavoFileLarge, VertexArrayBeyond2GiBRoundTrips) {
    using V = Yvec3<float>;
    const unsigned long count = (1ul << 31) / sizeof(V) + 4099;
    const unsigned long bytes = count * sizeof(V);
    ASSERT_GT(bytes, 1ul << 31);
    mavotest::TempDir dir;
    const std::string path = dir.file("large.gz");
    resetPeak();
    const unsigned long before = statusBytes("VmRSS");

    // A short repeating pattern, which level 1 packs well, with no zeros and a slowly changing z
    // that tells the pieces of the array apart.
    std::vector<V> written(count);
    for (unsigned long i = 0; i < count; ++i)
        written[i] = V(static_cast<float>(i % 32), 0.5f * static_cast<float>(i % 32 + 1),
                       -1.0f - static_cast<float>(i >> 20));
    gzFile out = gzopen(path.c_str(), "wb1");
    ASSERT_NE(nullptr, out);
    EXPECT_TRUE(YMavoFile::write(YMavoTag("VRTXDATA"), bytes, out));
    EXPECT_EQ(bytes, YMavoFile::writeAny(written.data(), bytes, &out));
    ASSERT_EQ(Z_OK, gzclose(out));

    YMavoGzInput in;
    ASSERT_TRUE(in.open(path));
    unsigned long stored = 0;
    ASSERT_TRUE(YMavoFile::read(YMavoTag("VRTXDATA"), stored, in));
    ASSERT_EQ(bytes, stored);
    std::vector<V> read;
    ASSERT_TRUE(YMavoFile::readArray(read, stored / sizeof(V), in));
    char extra = 0;
    EXPECT_EQ(0u, in.read(&extra, 1));
    std::string text;
    EXPECT_EQ(Z_OK, in.error(text)) << text;
    ASSERT_EQ(count, read.size());
    EXPECT_EQ(0, std::memcmp(written.data(), read.data(), bytes));

    // The written and the read array, and little else: the reader did not grow its array by
    // doubling (which would have held a third copy at the last step).
    const unsigned long peak = statusBytes("VmHWM");
    EXPECT_LT(peak - before, 2 * bytes + (256ul << 20)) << "peak " << peak << ", before " << before;
}
