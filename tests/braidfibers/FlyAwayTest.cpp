// Fly-away runs listed from the mask (against a bit-by-bit scan), the packed eigenvector solver
// (against Eigen), and the per-strand clumps.
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/FiberBundle.h"
#include "core/FlyAways.h"

namespace {

using namespace orvo::trelix;

void SetMask(FiberBundle& b, std::size_t s, std::size_t f, std::size_t v) {
    b.flyAwayMaskWords(s, f)[v / 32] |= 1u << (v % 32);
}

std::vector<FlyAwayTopo> Scan(FiberBundle& b) {
    std::vector<FlyAwayTopo> runs;
    for (std::size_t s = 0; s < b.numStrands; ++s)
        for (std::size_t f = 0; f < b.fibersPerStrand[s]; ++f) {
            const std::uint32_t* w = b.flyAwayMaskWords(s, f);
            const std::size_t S = b.samplesPerFiber[s];
            for (std::size_t v = 0; v < S;) {
                if (!((w[v / 32] >> (v % 32)) & 1u)) {
                    ++v;
                    continue;
                }
                const std::size_t begin = v;
                while (v < S && ((w[v / 32] >> (v % 32)) & 1u)) ++v;
                runs.push_back({static_cast<std::uint32_t>(s | (f << 8)), static_cast<std::uint16_t>(begin),
                                static_cast<std::uint16_t>(v), -1});
            }
        }
    return runs;
}

bool Same(const std::vector<FlyAwayTopo>& a, const std::vector<FlyAwayTopo>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].fiberId != b[i].fiberId || a[i].begin != b[i].begin || a[i].end != b[i].end ||
            a[i].clumpId != b[i].clumpId)
            return false;
    return true;
}

TEST(FlyAways, ExtractionListsEveryMarkedRun) {
    FiberBundle b;
    const std::size_t fibers[3] = {3, 2, 4}, samples[3] = {40, 64, 33};
    b.setBundleSize(3, fibers, samples, 0x27);
    std::fill(b.attributeStorage.begin(), b.attributeStorage.end(), 0.0f);
    std::vector<FlyAwayTopo> runs;
    ExtractFlyAways(runs, b);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(ComputeFlyAwayClumps(runs, b, 0.2f, 20), 0u);
    for (std::size_t v = 3; v < 8; ++v) SetMask(b, 0, 1, v);
    for (std::size_t v = 20; v < 40; ++v) SetMask(b, 0, 1, v);
    SetMask(b, 1, 0, 0);
    ExtractFlyAways(runs, b);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].fiberId, 1u << 8);
    EXPECT_EQ(runs[0].begin, 3u);
    EXPECT_EQ(runs[0].end, 8u);
    EXPECT_EQ(runs[1].begin, 20u);
    EXPECT_EQ(runs[1].end, 40u);
    EXPECT_EQ(runs[2].fiberId, 1u);
    EXPECT_EQ(runs[2].begin, 0u);
    EXPECT_EQ(runs[2].end, 1u);
    EXPECT_EQ(runs[2].clumpId, -1);
    // Random masks, runs across word boundaries included.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 50; ++trial) {
        std::fill(b.attributeStorage.begin(), b.attributeStorage.end(), 0.0f);
        for (std::size_t s = 0; s < 3; ++s)
            for (std::size_t f = 0; f < fibers[s]; ++f)
                for (std::size_t v = 0; v < samples[s]; ++v)
                    if (rng() % 3 == 0) SetMask(b, s, f, v);
        ExtractFlyAways(runs, b);
        ASSERT_TRUE(Same(runs, Scan(b))) << trial;
    }
}

TEST(FlyAways, RunsPastTheRecordFieldsAreLeftOut) {
    FiberBundle b;
    std::vector<std::size_t> fibers(258, 1), samples(258, 4);
    samples[0] = 70000;
    b.setBundleSize(fibers.size(), fibers.data(), samples.data(), 0x27);
    std::fill(b.attributeStorage.begin(), b.attributeStorage.end(), 0.0f);
    SetMask(b, 0, 0, 2);      // strand of more than 65535 samples
    SetMask(b, 1, 0, 1);      // listed
    SetMask(b, 256, 0, 1);    // strand 256 would wrap onto strand 0
    SetMask(b, 257, 0, 0);
    std::vector<FlyAwayTopo> runs;
    ExtractFlyAways(runs, b);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].fiberId, 1u);
}

TEST(FlyAways, MaxEigenVecIsEigensTopEigenvector) {
    double packed[21], out[6];
    auto pack = [&](const Eigen::Matrix<double, 6, 6>& M) {
        for (int i = 0, k = 0; i < 6; ++i)
            for (int j = i; j < 6; ++j, ++k) packed[k] = M(i, j);
    };
    pack(Eigen::Matrix<double, 6, 6>::Identity());
    SymMtx<6>::MaxEigenVec(out, packed);
    EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{1, 0, 0, 0, 0, 0}));
    Eigen::Matrix<double, 6, 6> D = Eigen::Matrix<double, 6, 6>::Zero();
    for (int i = 0; i < 6; ++i) D(i, i) = i + 1;
    pack(D);
    SymMtx<6>::MaxEigenVec(out, packed);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[i], 0.0, 1e-9);
    EXPECT_NEAR(out[5], 1.0, 1e-12);
    // Random symmetric matrices whose top eigenvalue stands well clear of the next.
    std::mt19937 rng(17);
    std::normal_distribution<double> g;
    int tested = 0;
    for (int trial = 0; trial < 200; ++trial) {
        Eigen::Matrix<double, 6, 6> Q = Eigen::Matrix<double, 6, 6>::NullaryExpr([&] { return g(rng); });
        Eigen::HouseholderQR<Eigen::Matrix<double, 6, 6>> qr(Q);
        const Eigen::Matrix<double, 6, 6> O = qr.householderQ();
        Eigen::Matrix<double, 6, 1> lambda;
        for (int i = 0; i < 6; ++i) lambda(i) = std::uniform_real_distribution<double>(-1, 1)(rng);
        lambda(trial % 6) = 3.0 + std::uniform_real_distribution<double>(0, 2)(rng);
        const Eigen::Matrix<double, 6, 6> M = O * lambda.asDiagonal() * O.transpose();
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 6, 6>> es(M);
        // The largest eigenvalue in magnitude is the one the squarings find.
        const Eigen::Matrix<double, 6, 1> v = es.eigenvectors().col(5);
        pack(M);
        SymMtx<6>::MaxEigenVec(out, packed);
        const double sign = v.dot(Eigen::Map<Eigen::Matrix<double, 6, 1>>(out)) < 0 ? -1.0 : 1.0;
        for (int i = 0; i < 6; ++i) ASSERT_NEAR(out[i], sign * v(i), 1e-9) << trial;
        ++tested;
    }
    EXPECT_EQ(tested, 200);
}

// One fiber per run: strand s, fiber f, a run over [0, 4) with root and tip at the given points.
void AddRun(FiberBundle& b, std::vector<FlyAwayTopo>& runs, std::size_t s, std::size_t f, const float root[3],
            const float tip[3]) {
    const std::size_t base = b.vertexOffsets[s] + f * b.samplesPerFiber[s];
    for (int a = 0; a < 3; ++a) {
        b.positions[base][a] = root[a];
        b.positions[base + 3][a] = tip[a];
    }
    runs.push_back({static_cast<std::uint32_t>(s | (f << 8)), 0, 4, -1});
}

TEST(FlyAways, ClumpsPerStrandAreGlobalAndReproducible) {
    FiberBundle b;
    const std::size_t fibers[2] = {10, 30}, samples[2] = {4, 4};
    b.setBundleSize(2, fibers, samples, 0x27);
    std::fill(b.attributeStorage.begin(), b.attributeStorage.end(), 0.0f);
    std::vector<FlyAwayTopo> runs;
    // Strand 0: two groups of runs far apart. Strand 1: three groups.
    for (std::size_t f = 0; f < 10; ++f) {
        const float x = f < 5 ? 0.0f : 10.0f;
        const float root[3] = {x + 0.01f * f, 0, 0}, tip[3] = {x + 0.01f * f, 1, 0};
        AddRun(b, runs, 0, f, root, tip);
    }
    for (std::size_t f = 0; f < 30; ++f) {
        const float x = 20.0f * float(f / 10);
        const float root[3] = {x, 0.01f * f, 5}, tip[3] = {x, 0.01f * f, 6};
        AddRun(b, runs, 1, f, root, tip);
    }
    std::vector<FlyAwayTopo> again = runs;
    const std::uint32_t k = ComputeFlyAwayClumps(runs, b, 0.2f, 20);
    EXPECT_EQ(ComputeFlyAwayClumps(again, b, 0.2f, 20), k);
    EXPECT_TRUE(Same(runs, again));
    // Strand 0: ratio 0.2 of 10 runs, 2 clumps from blocks of 5, which the groups fill.
    for (std::size_t f = 0; f < 10; ++f) EXPECT_EQ(runs[f].clumpId, runs[f < 5 ? 0 : 5].clumpId);
    EXPECT_NE(runs[0].clumpId, runs[5].clumpId);
    for (std::size_t f = 0; f < 10; ++f) EXPECT_LT(runs[f].clumpId, 2);
    // Strand 1's clumps follow on from strand 0's.
    for (std::size_t i = 10; i < runs.size(); ++i) {
        EXPECT_GE(runs[i].clumpId, 2);
        EXPECT_LT(runs[i].clumpId, static_cast<std::int32_t>(k));
    }
    EXPECT_LE(k, 2u + 6u);
    // Ratio 0.05: one clump a strand. A ratio above 1 and zero passes still end with clumps.
    std::uint32_t one = ComputeFlyAwayClumps(runs, b, 0.05f, 20);
    EXPECT_EQ(one, 2u);
    for (std::size_t f = 0; f < 10; ++f) EXPECT_EQ(runs[f].clumpId, 0);
    for (std::size_t i = 10; i < runs.size(); ++i) EXPECT_EQ(runs[i].clumpId, 1);
    const std::uint32_t many = ComputeFlyAwayClumps(runs, b, 7.0f, 0);
    EXPECT_GE(many, 2u);
    EXPECT_LE(many, 40u);
    for (const FlyAwayTopo& r : runs) EXPECT_GE(r.clumpId, 0);
}

}  // namespace

namespace {

TEST(FlyAways, GuidesAreTheLongestRunOfEachClump) {
    FiberBundle b;
    const std::size_t fibers[1] = {6}, samples[1] = {10};
    b.setBundleSize(1, fibers, samples, 0x27);
    for (std::size_t v = 0; v < b.numVertices; ++v)
        for (int c = 0; c < 3; ++c) b.positions[v][c] = float(v) + 0.25f * c;
    std::vector<FlyAwayTopo> runs = {{0 | (0 << 8), 0, 5, 0},  {0 | (1 << 8), 2, 10, 1}, {0 | (2 << 8), 3, 5, 2},
                                     {0 | (3 << 8), 1, 6, 0},  {0 | (4 << 8), 0, 2, -1}, {0 | (5 << 8), 0, 8, 1}};
    std::vector<float> cvs;
    std::vector<std::uint32_t> counts;
    GenerateGuideCurves(cvs, counts, runs, b);
    // Clump 0: runs of 5 and 5 vertices, the first wins; clump 1: 8 and 8, the first; clump 2: 2.
    ASSERT_EQ(counts, (std::vector<std::uint32_t>{5, 8, 2}));
    ASSERT_EQ(cvs.size(), 3u * 15);
    EXPECT_EQ(cvs[0], b.positions[0][0]);
    EXPECT_EQ(cvs[3 * 5], b.positions[10 + 2][0]);
    EXPECT_EQ(cvs[3 * 13 + 1], b.positions[20 + 3][1]);
    for (FlyAwayTopo& r : runs) r.clumpId = -1;
    GenerateGuideCurves(cvs, counts, runs, b);
    EXPECT_TRUE(cvs.empty());
    EXPECT_TRUE(counts.empty());
}

}  // namespace

namespace {

// A strand of `n` one-run fibers whose roots and tips are scattered at random (a fixed seed).
void ScatteredRuns(FiberBundle& b, std::vector<FlyAwayTopo>& runs, std::size_t n) {
    const std::size_t fibers[1] = {n}, samples[1] = {4};
    b.setBundleSize(1, fibers, samples, 0x27);
    std::fill(b.attributeStorage.begin(), b.attributeStorage.end(), 0.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(-1.0f, 1.0f);
    runs.clear();
    for (std::size_t f = 0; f < n; ++f) {
        const float root[3] = {at(random), at(random), at(random)},
                    tip[3] = {at(random), at(random), at(random)};
        AddRun(b, runs, 0, f, root, tip);
    }
}

// Any count of passes the user types ends once the assignment no longer changes, with the clumps of
// the last pass that changed it; the work bound stops a clumping that has not settled, and says so.
TEST(FlyAways, ClumpingEndsOnceSettledOrAtTheWorkBound) {
    FiberBundle b;
    std::vector<FlyAwayTopo> runs;
    ScatteredRuns(b, runs, 20000);
    std::vector<FlyAwayTopo> most = runs, hundreds = runs;
    std::string why;
    const std::uint32_t k = ComputeFlyAwayClumps(most, b, 0.05f, 0xffffffffu, &why);
    EXPECT_EQ(why, "");
    EXPECT_EQ(ComputeFlyAwayClumps(hundreds, b, 0.05f, 5000), k);
    EXPECT_TRUE(Same(most, hundreds));

    // A bound of a little over two passes' work: the clumps of two passes, and the reason.
    std::vector<FlyAwayTopo> bounded = runs, two = runs;
    std::string bound;
    ComputeFlyAwayClumps(bounded, b, 0.05f, 0xffffffffu, &bound, 1);
    const std::string prefix = "4294967295 k-means passes over 20000 fly-away runs would take ";
    ASSERT_EQ(bound.substr(0, prefix.size()), prefix) << bound;
    const std::uint64_t perPass = std::stoull(bound.substr(prefix.size())) * 1000u;
    bound.clear();
    ComputeFlyAwayClumps(bounded, b, 0.05f, 0xffffffffu, &bound, 2 * perPass + perPass / 2);
    EXPECT_NE(bound.find("the clumps stopped after 2 passes, before they settled"), std::string::npos)
        << bound;
    std::string none;
    ComputeFlyAwayClumps(two, b, 0.05f, 2, &none);
    EXPECT_EQ(none, "");
    EXPECT_TRUE(Same(bounded, two));
}

// The clumpings of one operation (the braids of one guide export) share its bound: each takes what the
// ones before it left, as passes; one left not a pass by those before it is left out, its runs unclumped
// and the reason naming the work they took. Alone, a clumping always takes at least a pass.
TEST(FlyAways, ClumpingsOfOneOperationShareItsWorkBound) {
    FiberBundle b;
    std::vector<FlyAwayTopo> runs;
    ScatteredRuns(b, runs, 20000);
    FlyAwayClumpWork one;
    std::vector<FlyAwayTopo> scratch = runs;
    ComputeFlyAwayClumps(scratch, b, 0.05f, 1, nullptr, kMaxOperationWork, &one);
    const std::uint64_t perPass = one.taken;
    ASSERT_GT(perPass, 0u);
    ASSERT_FALSE(one.leftOut);
    const std::uint64_t bound = 3 * perPass + perPass / 2;
    std::vector<FlyAwayTopo> two = runs;
    ComputeFlyAwayClumps(two, b, 0.05f, 2);
    struct Case {
        std::uint64_t before;
        std::uint64_t taken;  // passes of perPass
        bool leftOut;
        std::string says;
    };
    const Case cases[] = {
        {0, 3, false, "the clumps stopped after 3 passes, before they settled"},
        {perPass + perPass / 2, 2, false,
         "(" + std::to_string((perPass + perPass / 2) / 1000u) +
             " ns of it taken by the fly-away passes "
             "before it); the clumps stopped after 2 passes"},
        {3 * perPass, 0, true, ""},
        {UINT64_MAX, 0, true, ""},
    };
    for (const Case& c : cases) {
        std::vector<FlyAwayTopo> clumped = runs;
        FlyAwayClumpWork work;
        work.before = c.before;
        std::string why;
        const std::uint32_t k = ComputeFlyAwayClumps(clumped, b, 0.05f, 0xffffffffu, &why, bound, &work);
        EXPECT_EQ(work.leftOut, c.leftOut) << c.before << ": " << why;
        EXPECT_EQ(work.taken, c.taken * perPass) << c.before;
        if (!c.says.empty()) {
            EXPECT_NE(why.find(c.says), std::string::npos) << c.before << ": " << why;
        }
        if (c.taken == 2) {
            EXPECT_TRUE(Same(clumped, two)) << c.before;
        }
        if (!c.leftOut) continue;
        EXPECT_EQ(k, 0u);
        for (const FlyAwayTopo& r : clumped) EXPECT_EQ(r.clumpId, -1);
        const std::uint64_t before = std::min(c.before, bound);
        EXPECT_EQ(why,
                  "one k-means pass over 20000 fly-away runs would take " + std::to_string(perPass / 1000u) +
                      " ns of one core, more than the " + std::to_string((bound - before) / 1000u) +
                      " ns left of the " + std::to_string(bound / 1000u) + " ns one operation may take (" +
                      std::to_string(before / 1000u) +
                      " ns of it taken by the fly-away passes before it); its fly-away guides are left out");
    }
}

}  // namespace
