#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "YAlignedAllocator.h"

namespace {

bool aligned(const void* p, std::size_t a) {
    return reinterpret_cast<std::uintptr_t>(p) % a == 0;
}

struct alignas(64) Wide {
    float v[16];
};

}  // namespace

TEST(YAlignedAllocatorTest, VectorStorageIsSixteenByteAligned) {
    for (std::size_t n = 1; n < 200; n += 3) {
        std::vector<float, YAlignedAllocator<float>> f(n, 1.0f);
        std::vector<char, YAlignedAllocator<char>> c(n, 'x');
        EXPECT_TRUE(aligned(f.data(), 16)) << n;
        EXPECT_TRUE(aligned(c.data(), 16)) << n;
        f.push_back(2.0f);  // regrown storage too
        EXPECT_TRUE(aligned(f.data(), 16)) << n;
        EXPECT_EQ(f.back(), 2.0f);
    }
}

TEST(YAlignedAllocatorTest, RebindsForNodeContainersAndKeepsLargerAlignments) {
    std::list<int, YAlignedAllocator<int>> l{1, 2, 3};
    EXPECT_EQ(l.back(), 3);
    std::map<int, int, std::less<int>, YAlignedAllocator<std::pair<const int, int>>> m{{1, 2}, {3, 4}};
    EXPECT_EQ(m.at(3), 4);
    static_assert(YAlignedAllocator<Wide>::Alignment == 64, "alignment of T wins when larger");
    std::vector<Wide, YAlignedAllocator<Wide>> w(3);
    EXPECT_TRUE(aligned(w.data(), 64));
    EXPECT_TRUE(YAlignedAllocator<int>() == YAlignedAllocator<double>());
    EXPECT_THROW(YAlignedAllocator<double>().allocate(std::size_t(-1) / 2), std::bad_array_new_length);
}

TEST(YAlignedAllocatorTest, GrowthWithoutAValueLeavesPlainElementsUnset) {
    // Storage reused by a resize without a value keeps its bytes: nothing was written into it.
    std::vector<unsigned char, YAlignedAllocator<unsigned char>> bytes(4096, 0xAB);
    bytes.resize(0);
    bytes.resize(4096);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xAB), 4096);
    // With a value the new elements take it; class types are still default-constructed.
    bytes.resize(0);
    bytes.resize(4096, 0);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 4096);
    std::vector<std::string, YAlignedAllocator<std::string>> texts(3);
    texts.resize(5);
    for (const std::string& t : texts) EXPECT_TRUE(t.empty());
    texts.emplace_back(4, 'x');
    EXPECT_EQ(texts.back(), "xxxx");
}
