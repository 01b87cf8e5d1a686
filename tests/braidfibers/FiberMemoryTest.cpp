// What one fiber update holds at once: the bundle summed over every strand's block, the per-fiber
// scratch beside it, the bound both are weighed against, and an allocation that fails while the
// team of threads makes the fibers.
#include <gtest/gtest.h>
#include <mavotest/AddressSpaceLimit.h>
#include <mavotest/AllocationLimit.h>
#include <sys/resource.h>

#include <vector>

#include "StraightStrand.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"

namespace {

using orvo::trelix::FiberBundle;
using orvo::trelix::FiberProperties;
using orvo::trelix::FibersGenerator;
using orvo::trelix::Strand;

constexpr std::uint32_t kAllArrays = FiberBundle::AttrPositions | FiberBundle::AttrTangents |
                                     FiberBundle::AttrWidths | FiberBundle::AttrDensities |
                                     FiberBundle::AttrNormals | FiberBundle::AttrFlyAwayMask;

// Three strands of 16 samples on rings of `ring` vertices.
struct ThreeStrands {
    explicit ThreeStrands(std::uint32_t ring) {
        for (int i = 0; i < 3; ++i)
            strands.push_back(StraightStrand(
                16, ring, [](std::uint32_t) { return 0.2; }, 7 + i, 0.5 * i, 0.0));
        for (const Strand& s : strands) pointers.push_back(&s);
    }
    std::vector<Strand> strands;
    std::vector<const Strand*> pointers;
};

FibersGenerator& WithFibers(FibersGenerator& g, std::int64_t fibers) {
    FiberProperties p = g.getFiberProperties();
    p.NumFibers = static_cast<std::int32_t>(fibers);
    g.setFiberProperties(p);
    return g;
}

}  // namespace

// Every strand's block counts, each by its own fiber and sample count: strands that each stay
// under the bound but not together are weighed together.
TEST(FiberMemory, TheBundleBytesAreSummedOverEveryStrand) {
    const std::size_t fibers[3] = {3, 5, 7}, samples[3] = {10, 40, 33};
    const std::uint64_t perVertex = 11 * sizeof(float);
    std::uint64_t expected = 0;
    for (int i = 0; i < 3; ++i) expected += fibers[i] * (samples[i] * perVertex + (samples[i] + 31) / 32 * 4);
    EXPECT_EQ(FiberBundle::BytesFor(3, fibers, samples, kAllArrays), expected);
    // Three strands of 2^25 fibers of 3 samples take 3 x 2.8 GB, past the bound, though any one of
    // them alone (the last one too) stays under it.
    const std::size_t many[3] = {std::size_t(1) << 25, std::size_t(1) << 25, std::size_t(1) << 25},
                      three[3] = {3, 3, 3};
    const std::uint32_t plain =
        FiberBundle::AttrPositions | FiberBundle::AttrTangents | FiberBundle::AttrWidths;
    EXPECT_LT(FiberBundle::BytesFor(1, many, three, plain), FiberBundle::kMaxBytes);
    EXPECT_EQ(FiberBundle::BytesFor(3, many, three, plain), 3 * FiberBundle::BytesFor(1, many, three, plain));
    EXPECT_GT(FiberBundle::BytesFor(3, many, three, plain), FiberBundle::kMaxBytes);
    EXPECT_EQ(
        FiberBundle::BytesFor(2, many, three, plain) + FiberBundle::BytesFor(1, many + 2, three + 2, plain),
        FiberBundle::BytesFor(3, many, three, plain));
}

// The generator's estimate is the bundle plus, per fiber, its hull coordinates of ring-size doubles
// and the rest of its scratch: the same fibers on a larger ring ask for 8 bytes a fiber for each
// ring vertex more, and an update whose bundle fits but whose scratch does not is refused.
TEST(FiberMemory, TheEstimateCountsThePerFiberScratchOfTheRing) {
    ThreeStrands small(16), large(256);
    FibersGenerator g;
    const std::int64_t F = 300000;
    WithFibers(g, F);
    const FibersGenerator::Estimate a = g.estimate(3, small.pointers.data());
    const FibersGenerator::Estimate b = g.estimate(3, large.pointers.data());
    EXPECT_EQ(a.bundleBytes, b.bundleBytes);
    EXPECT_EQ(a.bundleBytes, std::uint64_t(F) * 16 * 28);
    EXPECT_EQ(a.vertices, std::uint64_t(F) * 16);
    // Give or take the huge pages each strand's coordinates are rounded to.
    const double more = double(b.scratchBytes - a.scratchBytes), perVertex = double(F) * 240 * 8;
    EXPECT_NEAR(more, perVertex, double(std::uint64_t(16) << 20));
    // 2,000,000 fibers of 16 samples take 0.9 GB of bundle and, at ring 256, 4.2 GB of hull
    // coordinates beside it.
    WithFibers(g, 2000000);
    FiberBundle bundle;
    const FibersGenerator::Estimate big = g.estimate(3, large.pointers.data());
    ASSERT_LT(big.bundleBytes, FiberBundle::kMaxBytes);
    ASSERT_GT(big.peakBytes(), FiberBundle::kMaxBytes);
    EXPECT_FALSE(g.update(bundle, 3, large.pointers.data(), nullptr));
    EXPECT_EQ(bundle.numVertices, 0u);
    EXPECT_EQ(g.lastPeakBytes(), big.peakBytes());
    EXPECT_FALSE(g.lastAllocationFailed());
}

// An allocation that fails while the team makes the fibers (a lane's hull coordinates, larger than
// the whole bundle here) is caught on its thread: the update is refused with an empty bundle, and
// the next one, with the memory back, gives what a fresh generator gives.
TEST(FiberMemory, AnAllocationFailingInsideTheTeamRefusesTheUpdate) {
    ThreeStrands large(256);
    FibersGenerator g;
    WithFibers(g, 30000);
    const FibersGenerator::Estimate e = g.estimate(3, large.pointers.data());
    // Each lane's hull coordinates take 10,000 x 256 doubles, 20.5 MB; the bundle 13.4 MB.
    ASSERT_LT(e.bundleBytes, std::uint64_t(16) << 20);
    FiberBundle bundle;
    {
        mavotest::AllocationLimit limit(std::size_t(16) << 20);
        EXPECT_FALSE(g.update(bundle, 3, large.pointers.data(), nullptr));
    }
    EXPECT_TRUE(g.lastAllocationFailed());
    EXPECT_EQ(bundle.numVertices, 0u);
    EXPECT_EQ(bundle.numStrands, 0u);
    ASSERT_TRUE(g.update(bundle, 3, large.pointers.data(), nullptr));
    EXPECT_FALSE(g.lastAllocationFailed());
    FibersGenerator fresh;
    WithFibers(fresh, 30000);
    FiberBundle expected;
    ASSERT_TRUE(fresh.update(expected, 3, large.pointers.data(), nullptr));
    ASSERT_EQ(bundle.attributeStorage.size(), expected.attributeStorage.size());
    EXPECT_EQ(bundle.attributeStorage, expected.attributeStorage);
}

// Under an address-space limit the estimate is weighed against what the process may still take:
// fibers under the fixed bound but past the limit are refused before anything is allocated, the
// bound given being the headroom; 2,400,000 fibers at ring 256 under 4 GiB are refused too, and
// the process lives on to make a small braid.
TEST(FiberMemory, AnAddressSpaceLimitRefusesWhatTheProcessCannotTake) {
    const auto child = [] {
        ThreeStrands large(256);
        FiberBundle bundle;
        {
            // 1 GiB beside what is held; 900,000 fibers ask about 2.3 GB, under the fixed bound.
            if (!mavotest::limitAddressSpace(std::uint64_t(1) << 30)) std::_Exit(4);
            FibersGenerator g;
            WithFibers(g, 900000);
            if (g.estimate(3, large.pointers.data()).peakBytes() >= FiberBundle::kMaxBytes) std::_Exit(5);
            if (g.update(bundle, 3, large.pointers.data(), nullptr)) std::_Exit(6);
            if (g.lastAllocationFailed() || g.lastBoundBytes() > (std::uint64_t(1) << 30)) std::_Exit(7);
            WithFibers(g, 2000);
            if (!g.update(bundle, 3, large.pointers.data(), nullptr) || bundle.numVertices != 2000u * 16u)
                std::_Exit(8);
        }
        {
            // 4 GiB in all.
            rlimit r{};
            if (getrlimit(RLIMIT_AS, &r) != 0) std::_Exit(9);
            r.rlim_cur = rlim_t(4) << 30;
            if (setrlimit(RLIMIT_AS, &r) != 0) std::_Exit(9);
            FibersGenerator g;
            WithFibers(g, 2400000);
            if (g.update(bundle, 3, large.pointers.data(), nullptr) || bundle.numVertices != 0)
                std::_Exit(10);
        }
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}
