// The one scratch array and the one owned-or-borrowed storage rule, as the NURBS kernels, the
// subdivision code and the matrix solvers all use them.

#include <gtest/gtest.h>
#include <orvo/Ymat.h>
#include <orvo/detail/Yscratch.h>
#include <orvo/detail/Ystorage.h>

#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "nurbs/Yknotseq.h"
#include "nurbs/detail/YnurbsScratch.h"
#include "ysubd/detail/sd_scratch.h"

namespace {

using yvalues_internal::Yscratch;

// The kernels' and the subdivision code's scratch names are the one array, with the inline sizes
// they ask for.
TEST(OneScratch, EveryNameIsTheOneArray) {
    EXPECT_TRUE((std::is_same<ynurbs_internal::Scratch<double, 16>, Yscratch<double, 16>>::value));
    EXPECT_TRUE((std::is_same<ysubd_internal::Scratch<double>, Yscratch<double, 512>>::value));
    EXPECT_TRUE((std::is_same<ysubd_internal::Scratch<std::int16_t, 64>, Yscratch<std::int16_t, 32>>::value));
    EXPECT_TRUE((std::is_base_of<Yscratch<double, 256>, yvalues_internal::Ymatscratch<double>>::value));
}

// Small sizes stay in the object, large ones go to the heap; growing keeps nothing; running out of
// memory throws std::bad_alloc.
TEST(OneScratch, InlineHeapAndOutOfMemory) {
    Yscratch<double, 8> small(8);
    EXPECT_TRUE(small.isinline());
    EXPECT_EQ(8u, small.capacity());
    for (int i = 0; i < 8; ++i) small[i] = i;
    small.reserve(4);
    EXPECT_TRUE(small.isinline());
    small.reserve(1000);
    EXPECT_FALSE(small.isinline());
    EXPECT_EQ(1000u, small.capacity());
    for (int i = 0; i < 1000; ++i) small[i] = i;  // the whole range is writable (under ASan too)
    EXPECT_EQ(999.0, small[999]);
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 4;
    EXPECT_THROW(Yscratch<double>{huge}, std::bad_alloc);
    EXPECT_THROW((ynurbs_internal::Scratch<double, 16>(huge)), std::bad_alloc);
    EXPECT_THROW(ysubd_internal::Scratch<double>{huge}, std::bad_alloc);
    Yscratch<int> growing(1);
    EXPECT_THROW(growing.reserve(huge), std::bad_alloc);
    EXPECT_TRUE(growing.isinline());  // a failed growth leaves the array as it was
}

TEST(OneScratchDeathTest, MatrixSolversEndTheProcessWhenMemoryRunsOut) {
    EXPECT_DEATH(yvalues_internal::Ymatscratch<double> s(std::int64_t(INT32_MAX) + 1), "");
}

// Owned storage is freed and replaced; borrowed storage is used while it fits and then dropped,
// never freed (a lender's stack or vector would make ASan report a bad free).
TEST(OneStorageRule, OwnedAndBorrowedStores) {
    using namespace yvalues_internal;
    std::vector<double> lender = {1, 2, 3, 4};
    double* data = lender.data();
    std::int32_t capacity = -4;
    EXPECT_FALSE(ystorage_grow(data, capacity, 3, 0, 3));
    EXPECT_EQ(lender.data(), data);
    EXPECT_TRUE(ystorage_grow(data, capacity, 6, 2, 8));  // keeps the first two
    EXPECT_NE(lender.data(), data);
    EXPECT_EQ(8, capacity);
    EXPECT_EQ(1.0, data[0]);
    EXPECT_EQ(2.0, data[1]);
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), lender);
    ystorage_release(data, capacity);
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0, capacity);

    // Releasing a borrowed store leaves it attached; owning copies it out.
    data = lender.data();
    capacity = -4;
    ystorage_release(data, capacity);
    EXPECT_EQ(lender.data(), data);
    ystorage_own(data, capacity, 3);
    EXPECT_NE(lender.data(), data);
    EXPECT_EQ(3, capacity);
    EXPECT_EQ(3.0, data[2]);
    double* other = nullptr;
    std::int32_t otherCapacity = 0;
    ystorage_take(other, otherCapacity, data, capacity);
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0, capacity);
    EXPECT_EQ(3, otherCapacity);
    ystorage_release(other, otherCapacity);
}

// The knot sequence follows the rule: a borrowed array is read, then left to its lender once the
// knots move to the heap.
TEST(OneStorageRule, KnotsBorrowAndOwn) {
    std::vector<double> knots = {0, 0, 0, 1, 2, 2, 2};
    Yknotseq k;
    EXPECT_LT(k.adopt(knots.data(), 5, 3), 0);
    EXPECT_EQ(knots.data(), k.knots);
    EXPECT_EQ(1, k.useheap());
    EXPECT_NE(knots.data(), k.knots);
    EXPECT_EQ((std::vector<double>(k.knots, k.knots + k.numknots())), knots);
    Yknotseq moved;
    moved.replant(k);
    EXPECT_EQ(nullptr, k.knots);
    EXPECT_EQ(5, moved.ncv);
    EXPECT_EQ(2.0, moved.knots[6]);
}

}  // namespace
