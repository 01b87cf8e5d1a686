// The candidate records, the feature vectors and the clump-record reader: their rules, messages and
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "DetectClumpsSupport.h"
#include "YMavoFur.h"

namespace {

using namespace YmMavoDetectClumps;
using clumptest::V3;
using clumptest::MessageCapture;

TEST(KMeanRecords, DimensionsFollowTheSubsetTable) {
    struct Case {
        int subset;
        std::size_t n;
        int size;
    };
    const Case cases[] = {{kRoots, 10, 3},     {kTips, 10, 3},      {kBoth, 10, 6},      {kTriple, 10, 9},
                          {kLowerThird, 10, 9}, {kUpperThird, 10, 9}, {kLowerHalf, 10, 15}, {kUpperHalf, 10, 15},
                          {kAll, 10, 30},       {kLowerThird, 2, 0},  {kUpperThird, 2, 0}};
    for (const Case& c : cases) EXPECT_EQ(KMeanDimension(c.subset, c.n), c.size) << c.subset << " n " << c.n;
    MessageCapture capture;
    EXPECT_EQ(KMeanDimension(kNone, 10), 0);
    EXPECT_NE(capture.errors().find("ymMavoDetectClumps -- numComponents() -- unknown subset ( 9 )"),
              std::string::npos);
}

TEST(KMeanRecords, FeatureVectorsTakeTheSubsetsVerticesInOrder) {
    std::vector<clumptest::Strand> strands = {clumptest::line(7, V3(1, 2, 3), V3(0, 1, 0))};
    auto fur = clumptest::furOf(strands);
    EXPECT_EQ(FeatureVector(*fur, 0, kTriple), (std::vector<float>{1, 2, 3, 1, 5, 3, 1, 8, 3}));
    EXPECT_EQ(FeatureVector(*fur, 0, kUpperThird), (std::vector<float>{1, 7, 3, 1, 8, 3}));
    EXPECT_EQ(FeatureVector(*fur, 0, kLowerHalf), (std::vector<float>{1, 2, 3, 1, 3, 3, 1, 4, 3}));
    EXPECT_TRUE(FeatureVector(*fur, 0, kNone).empty());
}

TEST(KMeanRecords, AddClampsWeightsAndRefusesFeaturesOfAnotherSize) {
    testing::internal::CaptureStderr();
    YKMean k;
    // Without a feature the member is kept but the candidate has no dimension.
    EXPECT_TRUE(k.add(4, std::nullopt, 1.0f));
    EXPECT_FALSE(k.isValid());
    EXPECT_EQ(k.sortingID(), 4);
    // The first feature gives the dimension (and clears what was there).
    EXPECT_TRUE(k.add(7, std::vector<float>{2, 4}, 0.0f));
    EXPECT_EQ(k.ids(), (std::vector<int>{7}));
    EXPECT_FLOAT_EQ(k.weightTotal(), 0.00001f);
    EXPECT_TRUE(k.add(3, std::vector<float>{4, 8}, -5.0f));
    EXPECT_EQ(k.sortingID(), 3);
    EXPECT_EQ(k.mean(), (std::vector<float>{3, 6}));
    EXPECT_FALSE(k.add(1, std::vector<float>{1, 2, 3}, 1.0f));
    EXPECT_FALSE(k.add(1, std::vector<float>{}, 1.0f));
    EXPECT_EQ(k.ids(), (std::vector<int>{3, 7}));
    YKMean nan(2);
    EXPECT_TRUE(nan.add(0, std::vector<float>{1, 1}, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(nan.weightTotal()));
    YKMean zero;
    EXPECT_FALSE(zero.dimension(0));
    YKMean unweighted(3);
    unweighted.add(2, std::nullopt, 1.0f);
    EXPECT_TRUE(unweighted.mean().empty());
    EXPECT_TRUE(YKMean(3).mean().empty());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("YKMean::add() - point dimension ( 3 ) not equal to k-mean's internal dimension ( 2 )"),
              std::string::npos);
    EXPECT_NE(err.find("YKMean::add() - point dimension is zero"), std::string::npos);
    EXPECT_NE(err.find("YKMean::dimension() - cannot choose zero dimension"), std::string::npos);
    EXPECT_NE(err.find("YKMean::mean() - can't calculate total mean for weight=0 - ids.size:1 mean.size:3"),
              std::string::npos);
    EXPECT_NE(err.find("Attempt to get a mean from an empty k-means object."), std::string::npos);
}

// Members added in any order, some more than once, are held ascending and once each, as an ordered
// set of them holds them; the sum counts every add.
TEST(KMeanRecords, MembersAreHeldAscendingOnceEach) {
    std::mt19937 rng(5);
    for (const int range : {1, 3, 50, 2000}) {
        SCOPED_TRACE(range);
        YKMean k(1);
        std::set<int> want;
        std::uniform_int_distribution<int> id(0, range - 1);
        for (int i = 0; i < 3000; ++i) {
            // Runs that ascend, as the callers add, broken by ids from anywhere.
            const int m = i % 7 == 0 ? id(rng) : (i * 13) % range;
            ASSERT_TRUE(k.add(m, std::vector<float>{1.0f}, 1.0f));
            want.insert(m);
        }
        EXPECT_EQ(k.ids(), std::vector<int>(want.begin(), want.end()));
        EXPECT_EQ(k.sortingID(), *want.begin());
        EXPECT_FLOAT_EQ(k.weightTotal(), 3000.0f);
        k.restart();
        EXPECT_TRUE(k.ids().empty());
        EXPECT_TRUE(k.add(range, std::vector<float>{2.0f}, 1.0f));
        EXPECT_EQ(k.ids(), std::vector<int>{range});
    }
}

TEST(KMeanRecords, DomainsCountValidOrAllCandidates) {
    YKMeanDomain d;
    EXPECT_EQ(d.countKMeans(YKMeanDomain::kAll), 0u);
    d.kMeans().emplace_back(3);
    d.kMeans().back().add(1, std::vector<float>{1, 2, 3}, 1.0f);
    d.kMeans().emplace_back(3);
    EXPECT_EQ(d.countKMeans(YKMeanDomain::kValid), 1u);
    EXPECT_EQ(d.countKMeans(YKMeanDomain::kAll), 2u);
    EXPECT_EQ(d.countKMeans(7), 0u);
}

TEST(ClumpRecords, DamagedArraysAreRefusedAtTheirCount) {
    struct Case {
        std::vector<int> values;
        bool ok;
        std::size_t damagedAt;
        std::size_t records;
    };
    const Case cases[] = {
        {{}, true, 0, 0},
        {{2, 5, 9, 0, 1, 4}, true, 0, 3},
        {{2, 5}, false, 0, 0},                  // runs past the end
        {{1, 3, -1}, false, 2, 0},               // negative count
        {{1, 3, 3, 1, 2}, false, 2, 0},          // second record one short
        {{2147483647, 1}, false, 0, 0},          // a count no array holds
    };
    for (const Case& c : cases) {
        ClumpRecords records{{99}};
        std::size_t at = 1234;
        EXPECT_EQ(ReadClumpRecords(c.values.data(), c.values.size(), records, at), c.ok);
        EXPECT_EQ(records.size(), c.records);
        if (!c.ok) {
            EXPECT_EQ(at, c.damagedAt);
        }
    }
    ClumpRecords records;
    std::size_t at = 0;
    const int negative[] = {2, -3, 1};
    ASSERT_TRUE(ReadClumpRecords(negative, 3, records, at));
    // A negative member reads as an index no groom has.
    EXPECT_GT(records[0][0], std::size_t(std::numeric_limits<int>::max()));
}

// The allowed strands of a domain hold what a std::set of the same insertions holds, in the same
// ascending order, whatever order the ids come in.
TEST(StrandIdSet, HoldsAndWalksWhatASetOfTheSameInsertionsHolds) {
    std::mt19937 rng(7);
    const std::vector<std::vector<int>> cases = {
        {}, {0}, {5}, {3, 3, 3}, {9, 2, 7, 2, 0, 9}, {-1, 4, -7}, {1000, 0, 999},
    };
    std::vector<std::vector<int>> table = cases;
    std::vector<int> random(5000);
    for (int& id : random) id = int(rng() % 3000);
    table.push_back(random);
    for (const std::vector<int>& ids : table) {
        YStrandIdSet flat;
        std::set<int> reference;
        for (const int id : ids) {
            const bool added = id >= 0 && reference.insert(id).second;
            EXPECT_EQ(flat.insert(id), added) << id;
        }
        EXPECT_EQ(flat.size(), reference.size());
        EXPECT_EQ(flat.empty(), reference.empty());
        EXPECT_EQ(std::vector<int>(flat.begin(), flat.end()), std::vector<int>(reference.begin(), reference.end()));
        for (int id = -2; id < 3002; ++id) EXPECT_EQ(flat.contains(id), reference.count(id) == 1) << id;
    }
}

}  // namespace
