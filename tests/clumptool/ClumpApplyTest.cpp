// Clump application's worker pieces: the addressable random stream, gradient noise, the thread shares,
// volume matrices, twisting and the pull of a strand towards its clump's samples.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <pcg_random.hpp>
#include <random>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "YCPUSupports.h"
#include "YMavoClumpApply.h"
#include "YMavoClumpedStrand.h"
#include "YMavoSingleClump.h"

namespace {

namespace A = YMavoClumpApply;
using Points = std::vector<Yvec3<float>>;

// pcg's own engine on the same constants, put into the seed's state and advanced by its jump-ahead.
std::uint64_t pcgState(std::uint64_t seed, std::uint64_t draw) {
    pcg_engines::oneseq_xsh_rr_64_32 rng;
    std::stringstream io;
    io << 6364136223846793005ull << ' ' << 1442695040888963407ull << ' ' << seed;
    io >> rng;
    EXPECT_FALSE(io.fail());
    rng.advance(draw);
    std::stringstream out;
    out << rng;
    std::uint64_t mult = 0, inc = 0, state = 0;
    out >> mult >> inc >> state;
    return state;
}

TEST(ClumpRandomStream, JumpAheadEqualsSteppingAndPcgsAdvance) {
    for (std::uint64_t seed : {std::uint64_t(0), std::uint64_t(1), A::seedOf(-7), std::uint64_t(0x123456789abcdefull)}) {
        std::uint64_t state = seed;
        for (std::uint64_t m = 1; m <= 600; ++m) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            ASSERT_EQ(A::streamState(seed, m), state) << seed << " " << m;
        }
        // Draws in the first look-up table, in two look-ups (up to 2^24) and jumped beyond.
        for (std::uint64_t m : {std::uint64_t(0), std::uint64_t(1), std::uint64_t(4095), std::uint64_t(4096),
                                std::uint64_t(4097), std::uint64_t(400005), (std::uint64_t(1) << 24) - 1,
                                std::uint64_t(1) << 24, std::uint64_t(1) << 40, ~std::uint64_t(0)})
            EXPECT_EQ(A::streamState(seed, m), pcgState(seed, m)) << seed << " " << m;
    }
    EXPECT_EQ(A::seedOf(-1), ~std::uint64_t(0));
    for (std::uint64_t m = 1; m < 2000; ++m) {
        const double u = A::streamValue(99, m);
        ASSERT_TRUE(u >= 0.0 && u < 1.0);
    }
}

TEST(ClumpNoise, ZeroWithoutOctavesAndAtLatticePointsOfOneOctave) {
    EXPECT_EQ(A::noise(3, 1.7f, 0, 10, 0.25f), Yvec3<float>(0, 0, 0));
    for (float s : {0.0f, 4.0f, 8.0f, 40.0f}) EXPECT_EQ(A::noise(3, s, 1, 4, 0.25f), Yvec3<float>(0, 0, 0));
    // Deterministic, bounded and different per id and channel.
    const Yvec3<float> n1 = A::noise(3, 1.3f, 4, 2, 0.5f);
    EXPECT_EQ(n1, A::noise(3, 1.3f, 4, 2, 0.5f));
    EXPECT_NE(n1, A::noise(4, 1.3f, 4, 2, 0.5f));
    EXPECT_NE(n1.x, n1.y);
    for (float s = 0; s < 30; s += 0.37f) {
        const Yvec3<float> v = A::noise(11, s, 8, 10, 0.25f);
        for (int c = 0; c < 3; ++c) ASSERT_LE(std::fabs(v[c]), 2.0f);
    }
}

TEST(ClumpThreads, SharesDifferByAtMostOneAndEarlierThreadsTakeMore) {
    EXPECT_EQ(A::threadCount(5, 2), 2u);
    EXPECT_EQ(A::threadShares(5, 2), (std::vector<std::size_t>{3, 2}));
    EXPECT_EQ(A::threadCount(3, 8), 3u);
    EXPECT_EQ(A::threadShares(3, 3), (std::vector<std::size_t>{1, 1, 1}));
    EXPECT_EQ(A::threadCount(0, 8), 0u);
    EXPECT_EQ(A::threadCount(4, 0), 1u);
    EXPECT_EQ(A::threadShares(10, 4), (std::vector<std::size_t>{3, 3, 2, 2}));
    int calls = 0;
    A::runShares(0, 16, [&](std::size_t, std::size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// Every share runs exactly once, on a thread of its own unless that thread could not be created: then on
// the calling thread, and the creation's error reaches the caller after every thread is joined.
TEST(ClumpThreads, EveryShareRunsOnceAndAFailedThreadCreationReachesTheCaller) {
    struct Case {
        std::size_t ids;
        unsigned hardware;
        std::set<std::size_t> failing;  // creations that throw, in share order
    };
    const std::vector<Case> cases = {
        {1000, 16, {}}, {1000, 16, {0}}, {1000, 16, {15}}, {1000, 16, {3, 7, 8}}, {5, 16, {1, 4}},
        {1000, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}, {7, 2, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ids << " ids on " << c.hardware << ", " << c.failing.size() << " failing");
        const std::vector<std::size_t> shares = A::threadShares(c.ids, A::threadCount(c.ids, c.hardware));
        std::vector<std::atomic<int>> runs(c.ids);
        std::mutex m;
        std::map<std::size_t, std::pair<std::size_t, std::thread::id>> ran;  // begin -> end, thread
        std::size_t created = 0;
        const A::ThreadStarter starter = [&](std::function<void()> body) {
            if (c.failing.count(created++))
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return A::startWorker(std::move(body));
        };
        bool threw = false;
        try {
            A::runShares(c.ids, c.hardware, [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) ++runs[i];
                const std::lock_guard<std::mutex> lock(m);
                ran.emplace(begin, std::make_pair(end, std::this_thread::get_id()));
            }, starter);
        } catch (const std::system_error& e) {
            threw = true;
            EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
        }
        EXPECT_EQ(threw, !c.failing.empty());
        EXPECT_EQ(created, shares.size());
        for (std::size_t i = 0; i < c.ids; ++i) ASSERT_EQ(runs[i].load(), 1) << "id " << i;
        ASSERT_EQ(ran.size(), shares.size());
        std::size_t begin = 0, j = 0;
        std::set<std::thread::id> workers;
        for (const auto& [b, entry] : ran) {
            EXPECT_EQ(b, begin);
            EXPECT_EQ(entry.first - b, shares[j]);
            const bool onCaller = entry.second == std::this_thread::get_id();
            EXPECT_EQ(onCaller, c.failing.count(j) == 1) << "share " << j;
            if (!onCaller) { EXPECT_TRUE(workers.insert(entry.second).second) << "share " << j << " shares a thread"; }
            begin = entry.first;
            ++j;
        }
    }
}

// The workers run on stacks of kWorkerStackBytes, not the process's default size, and thirty-two of
// them fit in what the C library keeps of ended threads' stacks for reuse (40 MiB), so the workers of
// the next application take the stacks of the last instead of mapping new ones.
TEST(ClumpThreads, WorkersRunOnStacksTheCLibraryKeepsForTheNextApplication) {
    constexpr std::size_t kKeptStacks = std::size_t(40) << 20, kGuard = std::size_t(64) << 10;
    static_assert(32 * (A::kWorkerStackBytes + kGuard) <= kKeptStacks,
                  "the workers' stacks outgrow the cache");
    for (int call = 0; call < 2; ++call) {
        std::mutex m;
        std::vector<std::size_t> sizes;
        A::runShares(1000, 16, [&](std::size_t, std::size_t) {
            pthread_attr_t attributes;
            ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
            void* base = nullptr;
            std::size_t size = 0;
            EXPECT_EQ(pthread_attr_getstack(&attributes, &base, &size), 0);
            pthread_attr_destroy(&attributes);
            const std::lock_guard<std::mutex> lock(m);
            sizes.push_back(size);
        });
        ASSERT_EQ(sizes.size(), 16u);
        for (std::size_t size : sizes) {
            EXPECT_GE(size, A::kWorkerStackBytes);
            EXPECT_LT(size, A::kWorkerStackBytes + kGuard);
        }
    }
}

// Each worker counts itself here when its thread exits (after its share, in its thread-local clean-up),
// so the count after a call tells how many threads had ended by its return. The worker whose share ends
// last is slow to exit: not joined, it would still be sleeping when the call returns.
std::atomic<int>* exitCounter = nullptr;
struct CountsItsExit {
    bool armed = false, slow = false;
    ~CountsItsExit() {
        if (!armed) return;
        if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        exitCounter->fetch_add(1);
    }
};

TEST(ClumpThreads, SharesEndingInAnyOrderAreEachRunOnceAndEveryThreadHasEndedWhenTheCallReturns) {
    // The shares are made to end in a given order (share order[k] waits until k others have ended): in
    // share order, in reverse, and the first share last with the others in between.
    const std::size_t ids = 100;
    const unsigned hardware = 16;
    const std::size_t workers = A::threadCount(ids, hardware);
    std::vector<std::vector<std::size_t>> orders(3, std::vector<std::size_t>(workers));
    for (std::size_t k = 0; k < workers; ++k) {
        orders[0][k] = k;
        orders[1][k] = workers - 1 - k;
        orders[2][k] = (k + 1) % workers;
    }
    const std::vector<std::size_t> shares = A::threadShares(ids, unsigned(workers));
    std::vector<std::size_t> firstOf;
    for (std::size_t j = 0, b = 0; j < shares.size(); b += shares[j++]) firstOf.push_back(b);
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::Message() << "share " << order.front() << " ends first, " << order.back() << " last");
        std::vector<std::size_t> place(workers);
        for (std::size_t k = 0; k < workers; ++k) place[order[k]] = k;
        std::vector<std::atomic<int>> runs(ids);
        std::atomic<int> exited{0};
        exitCounter = &exited;
        std::mutex m;
        std::condition_variable turn;
        std::size_t ended = 0;
        std::vector<std::size_t> endOrder;
        A::runShares(ids, hardware, [&](std::size_t begin, std::size_t end) {
            static thread_local CountsItsExit mark;
            const std::size_t j = std::size_t(std::find(firstOf.begin(), firstOf.end(), begin) - firstOf.begin());
            mark.armed = true;
            mark.slow = place[j] + 1 == workers;
            std::unique_lock<std::mutex> lock(m);
            turn.wait(lock, [&] { return ended == place[j]; });
            for (std::size_t i = begin; i < end; ++i) ++runs[i];
            endOrder.push_back(j);
            ++ended;
            turn.notify_all();
        });
        for (std::size_t i = 0; i < ids; ++i) ASSERT_EQ(runs[i].load(), 1) << "id " << i;
        EXPECT_EQ(endOrder, order);
        // Every worker's thread had exited, not only finished its share, before the call returned.
        EXPECT_EQ(exited.load(), int(workers));
    }
    exitCounter = nullptr;
}

// A clump along the z axis with identity frames, radius 1, and n samples 1 apart.
YMavoSingleClump straightClump(std::size_t n) {
    YMavoSingleClump k(nullptr);
    k.radius = 1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        k.samplePositions.emplace_back(0.0f, 0.0f, float(i));
        k.sampleTangents.emplace_back(0, 0, 1);
        k.sampleFrames.emplace_back();
    }
    k.majorAxis = Yvec3<double>(1, 0, 0);
    k.minorAxis = Yvec3<double>(0, 1, 0);
    return k;
}

YMavoClumpedStrand memberAt(float x, float y, std::size_t n) {
    YMavoClumpedStrand r(0);
    for (std::size_t i = 0; i < n; ++i) {
        r.originalShape.emplace_back(x + 0.1f * float(i), y, float(i));
        r.unweightedOffsets.emplace_back(x, y, 0.0f);
    }
    r.currentShape = r.originalShape;
    r.workingOffsets = r.unweightedOffsets;
    r.originalLength = yClumpPolylineLength(r.originalShape);
    return r;
}

TEST(ClumpStrand, WeightsPutVerticesOnTheCurveOrLeaveTheOriginal) {
    const std::size_t n = 6;
    const YMavoSingleClump k = straightClump(n);
    struct Case {
        const char* what;
        float clumpWeight, splineWeight;
        bool onCurve, original;
    } cases[] = {{"clump weight 0, spline 1", 0, 1, true, false},
                 {"spline 0", 0.3f, 0, false, true},
                 {"clump weight 1, spline 1", 1, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YMavoClumpedStrand r = memberAt(0.5f, 0.25f, n);
        A::clumpStrand(r, k, std::vector<float>(n, c.clumpWeight), std::vector<float>(n, c.splineWeight), nullptr,
                       nullptr, 0, nullptr, false);
        EXPECT_EQ(r.currentShape[0], r.originalShape[0]);
        for (std::size_t i = 1; i < n; ++i) {
            const Yvec3<float> expected = c.onCurve    ? k.samplePositions[i]
                                          : c.original ? r.originalShape[i]
                                                       : k.samplePositions[i] + Yvec3<float>(0.5f, 0.25f, 0);
            EXPECT_EQ(r.currentShape[i], expected);
        }
    }
    // With the map, a map value of 0 keeps the full offset whatever the clump weight.
    YMavoClumpedStrand r = memberAt(0.5f, 0.25f, n);
    r.mapValue = 0;
    A::clumpStrand(r, k, std::vector<float>(n, 0), std::vector<float>(n, 1), nullptr, nullptr, 0, nullptr, true);
    EXPECT_EQ(r.currentShape[3], k.samplePositions[3] + Yvec3<float>(0.5f, 0.25f, 0));
}

TEST(ClumpStrand, ZeroNoiseCarriesTheStrandAsWithoutNoiseAndShiftsAreClampedToTheCurve) {
    const std::size_t n = 8;
    const YMavoSingleClump k = straightClump(n);
    std::vector<float> arc(n);
    for (std::size_t i = 0; i < n; ++i) arc[i] = float(i);
    const std::vector<float> w(n, 0.5f), s(n, 1.0f);
    YMavoClumpedStrand plain = memberAt(0.5f, 0.25f, n), noisy = plain;
    A::clumpStrand(plain, k, w, s, nullptr, nullptr, 0, nullptr, false);
    const Points zero(n, Yvec3<float>(0, 0, 0));
    A::clumpStrand(noisy, k, w, s, zero.data(), arc.data(), 0, nullptr, false);
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(noisy.currentShape[i][c], plain.currentShape[i][c], 1e-6);
    // A tangential shift far past the end lands on the last sample.
    Points shift(n, Yvec3<float>(0, 0, 100.0f));
    YMavoClumpedStrand shifted = memberAt(0.5f, 0.25f, n);
    A::clumpStrand(shifted, k, std::vector<float>(n, 0), s, shift.data(), arc.data(), 0, nullptr, false);
    for (std::size_t i = 1; i < n; ++i) EXPECT_EQ(shifted.currentShape[i], k.samplePositions[n - 1]);
    // A radial push stops at the reach (radius + overshoot), a pull goes through to the other side.
    Points push(n, Yvec3<float>(0, 10.0f, 0)), pull(n, Yvec3<float>(0, -10.0f, 0));
    YMavoClumpedStrand pushed = memberAt(0.6f, 0.0f, n), pulled = pushed;
    A::clumpStrand(pushed, k, std::vector<float>(n, 1), s, push.data(), arc.data(), 0.5f, nullptr, false);
    A::clumpStrand(pulled, k, std::vector<float>(n, 1), s, pull.data(), arc.data(), 0.5f, nullptr, false);
    EXPECT_NEAR(pushed.currentShape[3].x, 1.5f, 1e-6);
    EXPECT_NEAR(pulled.currentShape[3].x, -1.5f, 1e-6);
}

TEST(ClumpVolume, StretchKeepsThePointAtMinusRadiusAlongItsAxis) {
    const Yhmat3<float> m = A::volumeMatrix(0.6f, 0.0f, Yvec3<double>(1, 0, 0), Yvec3<double>(0, 1, 0), 2.0f, 0.5f, 0);
    const Yvec3<float> kept = A::transformPoint(Yvec3<float>(-2, 0, 0), m);
    EXPECT_NEAR(kept.x, -2.0f, 1e-6);
    EXPECT_NEAR(kept.y, 0.0f, 1e-6);
    // Stretched by 1.3 along a, shrunk by as much along b, unchanged along c.
    const Yvec3<float> p = A::transformPoint(Yvec3<float>(0, 1, 1), m);
    EXPECT_NEAR(p.x, 0.6f, 1e-6);
    EXPECT_NEAR(p.y, 1.0f / 1.3f, 1e-6);
    EXPECT_NEAR(p.z, 1.0f, 1e-6);
    const Yhmat3<float> none = A::volumeMatrix(0.6f, 0.3f, Yvec3<double>(1, 0, 0), Yvec3<double>(0, 1, 0), 2, 0, 0);
    const Yvec3<float> q = A::transformPoint(Yvec3<float>(0.3f, -0.2f, 0.7f), none);
    EXPECT_NEAR(q.x, 0.3f, 1e-6);
    EXPECT_NEAR(q.y, -0.2f, 1e-6);
    EXPECT_NEAR(q.z, 0.7f, 1e-6);
}

TEST(ClumpTwist, ZeroTwistKeepsTheOffsetsAndATwistTurnsThemAboutTheCurve) {
    const std::size_t n = 5;
    const YMavoSingleClump k = straightClump(n);
    YMavoClumpedStrand r = memberAt(1.0f, 0.0f, n);
    A::twistedStrand(k, 0.0, std::vector<float>(n, 1), 0.3, r);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR((r.workingOffsets[i] - r.unweightedOffsets[i]).length(), 0, 1e-6);
    A::twistedStrand(k, 0.1, std::vector<float>(n, 1), 0.3, r);
    for (std::size_t i = 0; i < n; ++i) {
        // Turned in the plane across the curve, by the sample index times the accumulated twist.
        EXPECT_NEAR(r.workingOffsets[i].length(), 1.0f, 1e-5);
        EXPECT_NEAR(r.workingOffsets[i].z, 0.0f, 1e-6);
        const double angle = double(i) * 0.1 * double(i);
        EXPECT_NEAR(std::fabs(std::atan2(r.workingOffsets[i].y, r.workingOffsets[i].x)), angle, 1e-5);
    }
}

// Many clumps pulled with noise and volume on plain threads: the result never depends on the split.
TEST(ClumpThreads, ResultsOnOneAndSixteenThreadsAreBitIdentical) {
    const std::size_t n = 12, clumps = 40, perClump = 25;
    auto run = [&](unsigned hardware) {
        std::vector<YMavoSingleClump> ks;
        std::vector<std::vector<YMavoClumpedStrand>> records(clumps);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-1, 1);
        for (std::size_t c = 0; c < clumps; ++c) {
            ks.push_back(straightClump(n));
            ks.back().clumpId = c;
            for (std::size_t m = 0; m < perClump; ++m) records[c].push_back(memberAt(d(rng), d(rng), n));
        }
        const std::vector<float> w(n, 0.4f), s(n, 0.9f), tw(n, 1.0f);
        A::runShares(clumps, hardware, [&](std::size_t begin, std::size_t end) {
            for (std::size_t c = begin; c < end; ++c) {
                std::vector<float> arc(n);
                for (std::size_t i = 1; i < n; ++i) arc[i] = arc[i - 1] + (ks[c].samplePositions[i] - ks[c].samplePositions[i - 1]).length();
                std::vector<Yhmat3<float>> vol(n);
                for (std::size_t i = 0; i < n; ++i) {
                    const Yvec3<float> v = A::noise(c, arc[i], 4, 10, 0.25f);
                    vol[i] = A::volumeMatrix(v.x, v.y, ks[c].majorAxis, ks[c].minorAxis, ks[c].radius, 0.3f, 0.2f);
                }
                for (std::size_t m = 0; m < perClump; ++m) {
                    const std::uint64_t x = c * perClump + m;
                    YMavoClumpedStrand& r = records[c][m];
                    const double u2 = A::streamValue(A::seedOf(7), 4 * x + 2);
                    A::twistedStrand(ks[c], 0.05 * (u2 - 0.5), tw, 0.3, r);
                    Points noise(n);
                    for (std::size_t i = 0; i < n; ++i) noise[i] = A::noise(x, arc[i], 8, 10, 0.25f) * 0.2f;
                    A::clumpStrand(r, ks[c], w, s, noise.data(), arc.data(), 0.1f, vol.data(), false);
                }
            }
        });
        std::vector<float> out;
        for (const auto& rs : records)
            for (const YMavoClumpedStrand& r : rs)
                for (const Yvec3<float>& p : r.currentShape) out.insert(out.end(), {p.x, p.y, p.z});
        return out;
    };
    const std::vector<float> one = run(1), sixteen = run(16);
    ASSERT_EQ(one.size(), sixteen.size());
    EXPECT_EQ(std::memcmp(one.data(), sixteen.data(), one.size() * sizeof(float)), 0);
}

}  // namespace

namespace {
// One octave's gradients are draws 3k + 5 + c of the octave's stream: the noise equals the formula
// evaluated with independently addressed draws.
TEST(ClumpNoise, EqualsTheFormulaOverAddressedDraws) {
    const std::uint64_t id = 5;
    // The last two reach lattice points whose draws lie about and beyond the first 4096.
    for (float s : {0.3f, 2.7f, 13.1f, 5450.0f, 7000.3f}) {
        float want[3] = {0, 0, 0}, amp = 1, f = 1.0f / 4.0f;
        for (unsigned o = 0; o < 3; ++o) {
            const float x = s * f, whole = std::floor(x), phi = x - whole;
            const std::uint64_t k = std::uint64_t(whole), seed = std::uint32_t(o | std::uint32_t(id << 16));
            const float fade = phi * phi * phi * (phi * (6 * phi - 15) + 10);
            for (int c = 0; c < 3; ++c) {
                const float g0 = float(2 * A::streamValue(seed, 3 * k + 5 + c) - 1);
                const float g1 = float(2 * A::streamValue(seed, 3 * (k + 1) + 5 + c) - 1);
                want[c] += (g0 * phi * (1 - fade) + g1 * (phi - 1) * fade) * amp;
            }
            amp *= 0.5f;
            f *= 2;
        }
        EXPECT_EQ(A::noise(id, s, 3, 4, 0.5f), Yvec3<float>(want[0], want[1], want[2]));
    }
}
}  // namespace

namespace {
// Noise along a strand, which reuses an octave's gradients between samples, gives every sample the bits
// of the noise at that arc length alone: arc lengths that rise, stay, fall back and jump far ahead, with
// more octaves than are kept, and a period so short that the higher octaves leave the lattice.
TEST(ClumpNoise, AlongAStrandEqualsEachSampleAlone) {
    const std::vector<float> arcs = {0.0f, 0.05f, 0.05f, 0.3f, 0.31f, 1.7f, 0.2f, 2.9f, 3.6f, 6000.0f, 6000.4f, 4.0f};
    struct Case {
        std::uint64_t id;
        unsigned octaves;
        float period, ratio;
    };
    for (const Case& c : {Case{0, 8, 10.0f, 0.25f}, Case{77, 1, 0.5f, 0.5f}, Case{12345, 40, 3.0f, 0.7f},
                          Case{9, 300, 1e-30f, 0.9f}, Case{3, 0, 10.0f, 0.25f}}) {
        SCOPED_TRACE(c.octaves);
        std::vector<Yvec3<float>> along(arcs.size(), Yvec3<float>(-9, -9, -9));
        A::noiseAlong(c.id, arcs.data(), arcs.size(), c.octaves, c.period, c.ratio, along.data());
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            const Yvec3<float> alone = A::noise(c.id, arcs[i], c.octaves, c.period, c.ratio);
            EXPECT_EQ(std::memcmp(&along[i], &alone, sizeof alone), 0) << i;
        }
    }
}

// Strands as clumps have them (rising arc lengths), many samples at once: lattice runs short and long
// within one octave, runs whose draws lie past the first 4096, lanes spread too wide for one run, and
// sample counts about the vector widths. Where the processor has AVX2 the samples go eight to a vector.
TEST(ClumpNoise, StrandsOfManySamplesEqualEachSampleAlone) {
    EXPECT_EQ(A::noiseAlongInLanes(), YCPUSupports::supports(YCPUSupports::AVX | YCPUSupports::AVX2));
    struct Case {
        std::size_t samples;
        float start, step;
        unsigned octaves;
        float period, ratio;
    };
    const Case cases[] = {{11, 0.27f, 0.276f, 8, 10.0f, 0.25f}, {1, 0.5f, 0, 8, 10.0f, 0.25f},
                          {8, 0.0f, 0.3f, 8, 10.0f, 0.25f},     {16, 0.1f, 0.3f, 8, 10.0f, 0.25f},
                          {17, 0.1f, 0.3f, 12, 4.0f, 0.5f},     {45, 0.0f, 0.27f, 8, 10.0f, 0.25f},
                          {20, 2000.0f, 0.05f, 3, 1.0f, 0.5f},  {24, 0.0f, 11.0f, 2, 1.0f, 0.5f},
                          {33, 0.0f, 0.4f, 32, 10.0f, 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        SCOPED_TRACE(c.start);
        std::vector<float> arcs(c.samples);
        for (std::size_t i = 0; i < c.samples; ++i) arcs[i] = c.start + c.step * float(i);
        for (std::uint64_t id : {std::uint64_t(0), std::uint64_t(4321), std::uint64_t(70000)}) {
            std::vector<Yvec3<float>> along(c.samples, Yvec3<float>(-9, -9, -9));
            A::noiseAlong(id, arcs.data(), c.samples, c.octaves, c.period, c.ratio, along.data());
            for (std::size_t i = 0; i < c.samples; ++i) {
                const Yvec3<float> alone = A::noise(id, arcs[i], c.octaves, c.period, c.ratio);
                ASSERT_EQ(std::memcmp(&along[i], &alone, sizeof alone), 0) << id << " " << i;
            }
        }
    }
}

// A draw's value is its state times 2^-64 rounded to the nearest double, kept below 1: the states that
// round halfway (to even, up or down), those at the top bit, and the last ones, which round to 1.
TEST(ClumpRandomStream, ValueIsTheStateScaledAndRoundedOnce) {
    const std::uint64_t top = std::uint64_t(1) << 63;
    for (std::uint64_t state :
         {std::uint64_t(0), std::uint64_t(1), (std::uint64_t(1) << 53) + 1, top - 1, top, top + 1024, top + 1025,
          top + 3 * 1024, top + 2048, (std::uint64_t(1) << 62) + 512, ~std::uint64_t(0) - 1024, ~std::uint64_t(0),
          std::uint64_t(0x9e3779b97f4a7c15ull), std::uint64_t(0xfffffffffffffbffull)}) {
        // Draw 0 of a stream is its seed.
        const double want = std::min(std::ldexp(static_cast<double>(state), -64), std::nextafter(1.0, 0.0));
        EXPECT_EQ(A::streamValue(state, 0), want) << state;
    }
}
}  // namespace
