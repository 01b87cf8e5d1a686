// Seeding against glibc's own 48-bit generator (srand48, lrand48, drand48), with the generator of
// the call kept apart from the process-wide one; refinement and recovery of separated bundles scored
// by scikit-learn; the subdivide form over existing clumps.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DetectClumpsSupport.h"
#include "YMavoFur.h"
#include "detail/YMavoRand48.h"

namespace {

using namespace YmMavoDetectClumps;
using clumptest::V3;
using detecttest::bundles;

// The seeds glibc's process-wide generator gives for the plain form: the half shuffle, then the
// member rule with one draw per member considered.
std::vector<int> glibcSeeds(std::vector<int> a, const std::vector<float>& densities, std::uint64_t D,
                            bool fraction, long seed) {
    srand48(seed);
    const std::size_t N = a.size();
    for (std::size_t i = 0; i < N / 2; ++i) std::swap(a[i], a[std::size_t(lrand48()) % N]);
    std::vector<int> seeds;
    for (std::size_t i = 0; i < N; ++i) {
        const bool last = seeds.empty() && i + 1 == N;
        if (seeds.size() >= D) continue;
        const double p = densities.empty() || last ? 1.0 : double(densities[std::size_t(a[i])]);
        const double r = drand48();
        if (r <= p || last)
            seeds.push_back(a[i]);
        else if (fraction)
            --D;
    }
    return seeds;
}

std::vector<int> seedsOf(const YKMeanDomain& domain) {
    std::vector<int> out;
    for (const YKMean& k : domain.kMeans()) out.push_back(*k.ids().begin());
    return out;
}

TEST(DetectClumpsSeeding, DrawsFollowGlibcAndLeaveTheProcessSequenceAlone) {
    std::vector<int> bundleOf;
    auto fur = clumptest::furOf(bundles(4, 30, 6, 10.0f, bundleOf));
    std::vector<float> densities(fur->numStrands());
    for (std::size_t s = 0; s < densities.size(); ++s) densities[s] = float(s % 5) / 4.0f;
    Context c;
    const std::vector<int> good = GoodStrands(*fur, c);
    ASSERT_EQ(good.size(), fur->numStrands());
    struct Case {
        int process;
        bool withDensities;
        int seed;
    };
    for (const Case& k : {Case{1, false, 0}, Case{1, true, 3}, Case{2, true, 11}, Case{2, false, -5}}) {
        c.process() = k.process;
        c.seed() = k.seed;
        c.desiredStrandCount(9);
        c.desiredStrandFraction(0.1f);
        const std::vector<float>& d = k.withDensities ? densities : std::vector<float>();
        std::vector<YKMeanDomain> domains;
        // The process-wide sequence, started here, must go on as if the call had not happened.
        srand48(4242);
        const double before = drand48();
        YMavoRand48 random;
        BuildInitialKMeansByProbability(good, *fur, d, {}, c, domains, random);
        const double after = drand48();
        srand48(4242);
        drand48();
        EXPECT_EQ(after, drand48()) << "the call drew from the process-wide generator";
        (void)before;
        ASSERT_EQ(domains.size(), 1u);
        EXPECT_EQ(domains[0].label(), "clump");
        EXPECT_EQ(domains[0].allowedIDs().size(), good.size());
        const std::uint64_t D = k.process == 1 ? 9 : std::uint64_t(0.1f * float(good.size()));
        EXPECT_EQ(seedsOf(domains[0]), glibcSeeds(good, d, D, k.process == 2, k.seed))
            << "process " << k.process << " seed " << k.seed;
    }
}

TEST(DetectClumpsSeeding, SmallCountsAndTheForcedLastStrand) {
    std::vector<int> bundleOf;
    auto fur = clumptest::furOf(bundles(2, 3, 4, 10.0f, bundleOf));
    Context c;
    c.process() = 2;
    // A fraction whose product truncates to 0 seeds nothing, not even the last strand.
    c.desiredStrandFraction(0.1f);
    std::vector<YKMeanDomain> domains;
    YMavoRand48 random;
    BuildInitialKMeansByProbability(GoodStrands(*fur, c), *fur, {}, {}, c, domains, random);
    EXPECT_TRUE(domains[0].kMeans().empty());
    EXPECT_EQ(domains[0].allowedIDs().size(), 6u);
    // Densities of 0 everywhere: only the last strand of the list is taken, forced at probability 1.
    c.process() = 1;
    c.desiredStrandCount(3);
    domains.clear();
    BuildInitialKMeansByProbability({2}, *fur, std::vector<float>(6, 0.0f), {}, c, domains, random);
    ASSERT_EQ(domains[0].kMeans().size(), 1u);
    EXPECT_EQ(domains[0].kMeans()[0].ids(), (std::vector<int>{2}));
    EXPECT_FLOAT_EQ(domains[0].kMeans()[0].weightTotal(), 1.0f);
}

TEST(DetectClumpsKMeans, SeparatedBundlesAreRecoveredScoredByScikitLearn) {
    const std::size_t K = 4;
    std::vector<int> bundleOf;
    auto fur = clumptest::furOf(bundles(K, 40, 8, 10.0f, bundleOf));
    Context c;
    c.process() = 1;
    c.desiredStrandCount(K);
    const std::vector<int> good = GoodStrands(*fur, c);
    // The first seed whose draws (glibc's) land in K different bundles: from there Lloyd's
    // iterations must find the bundles exactly.
    int seed = 0;
    for (;; ++seed) {
        ASSERT_LT(seed, 500);
        std::set<int> hit;
        for (const int s : glibcSeeds(good, {}, K, false, seed)) hit.insert(bundleOf[std::size_t(s)]);
        if (hit.size() == K) break;
    }
    c.seed() = seed;
    const std::vector<int> subsets = {int(kBoth), int(kRoots), int(kAll)};
    std::vector<std::vector<int>> labellings;
    for (const int subset : subsets) {
        c.strandVertexPositionSubset() = subset;
        std::vector<YKMeanDomain> domains;
        YMavoRand48 random;
        BuildInitialKMeansByProbability(good, *fur, {}, {}, c, domains, random);
        RefineDomain(domains[0], *fur, {}, c);
        SortDomains(domains);
        ASSERT_EQ(domains[0].countKMeans(YKMeanDomain::kValid), K);
        // Sorted by smallest member.
        for (std::size_t k = 1; k < K; ++k)
            EXPECT_LT(domains[0].kMeans()[k - 1].sortingID(), domains[0].kMeans()[k].sortingID());
        labellings.push_back(detecttest::labelsOf(domains, fur->numStrands()));
    }
    const std::vector<double> scores = detecttest::adjustedRandScores(bundleOf, labellings);
    for (std::size_t k = 0; k < subsets.size(); ++k) EXPECT_EQ(scores[k], 1.0) << "subset " << subsets[k];
}

TEST(DetectClumpsKMeans, SubdividingSplitsEachExistingClumpInItsOwnDomain) {
    std::vector<int> bundleOf;
    auto fur = clumptest::furOf(bundles(4, 20, 6, 10.0f, bundleOf));
    // Two existing clumps: bundles 0+1 and bundles 2+3; one disabled strand of each stays behind.
    ClumpRecords existing(2);
    for (std::size_t s = 0; s < bundleOf.size(); ++s) existing[bundleOf[s] / 2].push_back(s);
    // A member no groom has is passed over.
    existing[1].push_back(100000);
    const unsigned long held0 = existing[0][0], held1 = existing[1][0];
    clumptest::setEnabled(*fur, held0, false);
    clumptest::setEnabled(*fur, held1, false);
    Context c;
    c.process() = 1;
    c.desiredStrandCount(2);
    c.doSubdivideExistingClumps() = true;
    std::vector<YKMeanDomain> domains;
    domains.push_back(OriginalClumpsDomain(*fur, existing, c));
    EXPECT_TRUE(domains[0].isLocked());
    ASSERT_EQ(domains[0].kMeans().size(), 2u);
    EXPECT_EQ(domains[0].kMeans()[0].ids(), (std::vector<int>{int(held0)}));
    EXPECT_EQ(domains[0].kMeans()[1].ids(), (std::vector<int>{int(held1)}));
    YMavoRand48 random;
    BuildInitialKMeansByProbability(GoodStrands(*fur, c), *fur, {}, existing, c, domains, random);
    ASSERT_EQ(domains.size(), 3u);
    EXPECT_EQ(domains[1].label(), "subdividedClump_0");
    EXPECT_EQ(domains[2].label(), "subdividedClump_1");
    EXPECT_EQ(domains[2].allowedIDs().size(), existing[1].size() - 1);
    for (std::size_t d = 1; d < 3; ++d) {
        RefineDomain(domains[d], *fur, {}, c);
        std::set<int> covered;
        for (const YKMean& k : domains[d].kMeans()) covered.insert(k.ids().begin(), k.ids().end());
        const YStrandIdSet& allowed = domains[d].allowedIDs();
        EXPECT_EQ(covered, std::set<int>(allowed.begin(), allowed.end()))
            << "every member of the existing clump is distributed";
    }
}

}  // namespace
