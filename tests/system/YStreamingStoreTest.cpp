// Streaming copies give the bytes of a plain copy whatever the alignment of either end and the
// length, and write nothing outside the destination range.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "YStreamingStore.h"

TEST(YStreamingStore, CopiesAnyAlignmentAndLengthLikeMemcpy) {
    std::vector<unsigned char> source(256);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 37u + 11u);
    alignas(16) unsigned char destination[320];
    alignas(16) unsigned char expected[320];
    for (std::size_t dstOffset = 0; dstOffset < 16; ++dstOffset)
        for (std::size_t srcOffset : {0u, 1u, 4u, 15u})
            for (std::size_t bytes : {0u, 1u, 3u, 15u, 16u, 17u, 31u, 32u, 33u, 144u, 200u}) {
                std::memset(destination, 0xAB, sizeof destination);
                std::memset(expected, 0xAB, sizeof expected);
                std::memcpy(expected + 32 + dstOffset, source.data() + srcOffset, bytes);
                YStreamingStore::copy(destination + 32 + dstOffset, source.data() + srcOffset, bytes);
                YStreamingStore::fence();
                ASSERT_EQ(0, std::memcmp(destination, expected, sizeof destination))
                    << "destination offset " << dstOffset << ", source offset " << srcOffset << ", " << bytes
                    << " bytes";
            }
}
