#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "YLargePageAllocator.h"

namespace {

bool aligned(const void* p, std::size_t a) {
    return reinterpret_cast<std::uintptr_t>(p) % a == 0;
}

}  // namespace

// Below one huge page the storage is ordinary; from one huge page on it starts on a huge-page
// boundary. Growing across the threshold and shrinking back frees each block through the path that
// made it (the sanitizer build reports a mismatch).
TEST(YLargePageAllocatorTest, LargeStorageStartsOnAHugePageAndEveryBlockGoesBackTheWayItCame) {
    constexpr std::size_t Page = YLargePageAllocator<char>::LargePage;
    const std::size_t sizes[] = {1, 4096, Page / 8 - 1, Page / 8, Page / 8 + 1, 3 * Page / 8 + 5};
    for (const std::size_t n : sizes) {
        std::vector<std::uint64_t, YLargePageAllocator<std::uint64_t>> v(n);
        std::iota(v.begin(), v.end(), std::uint64_t(7));
        if (n * sizeof(std::uint64_t) >= Page) { EXPECT_TRUE(aligned(v.data(), Page)) << n; }
        EXPECT_TRUE(aligned(v.data(), alignof(std::uint64_t))) << n;
        EXPECT_EQ(v.back(), std::uint64_t(7 + n - 1)) << n;
        v.resize(n + Page);  // regrown past the threshold: the old block is freed
        EXPECT_TRUE(aligned(v.data(), Page)) << n;
        EXPECT_EQ(v[n - 1], std::uint64_t(7 + n - 1)) << n;
        v.resize(1);
        v.shrink_to_fit();  // back below it
        EXPECT_EQ(v[0], std::uint64_t(7)) << n;
    }
    EXPECT_THROW(YLargePageAllocator<double>().allocate(std::size_t(-1) / 2), std::bad_array_new_length);
}

TEST(YLargePageAllocatorTest, GrowthWithoutAValueLeavesPlainElementsUnset) {
    std::vector<unsigned char, YLargePageAllocator<unsigned char>> bytes(4096, 0xAB);
    bytes.resize(0);
    bytes.resize(4096);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xAB), 4096);
}
