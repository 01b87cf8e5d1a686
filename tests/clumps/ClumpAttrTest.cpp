// The clump-id attribute, uniform B-spline resampling and representative strands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "ClumpTestSupport.h"
#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

using namespace clumptest;

namespace {

std::vector<std::string> AttributeNames(const YMavoFur& fur) {
    std::vector<std::string> names;
    for (const auto* a : fur.attributes().attributes()) names.push_back(a->name());
    return names;
}

}  // namespace

TEST(ClumpAttr, CreatedOnceWithMinusOneAndFollowsTheStrandCount) {
    auto fur = furOf({line(4, V3(0, 0, 0), V3(0, 1, 0)), line(4, V3(1, 0, 0), V3(0, 1, 0))});
    auto* attr = YMavoClump::GetAttrClumpId(*fur, nullptr);
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->name(), "ClumpID");
    EXPECT_EQ(attr->flags(), 0x21u);
    EXPECT_EQ(attr->dim(), 1u);
    EXPECT_EQ(attr->values(), std::vector<int>({-1, -1}));
    EXPECT_EQ(YMavoClump::GetAttrClumpId(*fur, ""), attr);
    attr->values()[1] = 7;
    EXPECT_EQ(YMavoClump::GetClumpIdValues(*fur, "ClumpID")[1], 7);

    // New strands belong to no clump.
    fur->attributes().updateNumStrands(4, true);
    EXPECT_EQ(attr->values(), std::vector<int>({-1, 7, -1, -1}));

    // The table stays sorted, so every name is still found.
    for (const char* name : {"AAA_first", "Mid", "zzz_last"})
        ASSERT_NE(YMavoClump::GetAttrClumpId(*fur, name), nullptr);
    const std::vector<std::string> names = AttributeNames(*fur);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    }));
    for (const std::string& n : names) EXPECT_NE(fur->attributes().findAttribute(n.c_str()), nullptr) << n;
}

TEST(ClumpAttr, OtherValueTypesAreRefusedForWritingUnsignedAreRead) {
    auto fur = furOf({line(3, V3(0, 0, 0), V3(0, 1, 0)), line(3, V3(1, 0, 0), V3(0, 1, 0))});
    fur->attributes().createAttribute<float>("FloatIds", 1, 0.5f)->updateNumStrands(2);
    {
        MessageCapture capture;
        EXPECT_EQ(YMavoClump::GetAttrClumpId(*fur, "FloatIds"), nullptr);
        EXPECT_NE(capture.text().find("FloatIds"), std::string::npos);
    }
    EXPECT_EQ(fur->attributes().findAttributeAs<float>("FloatIds")->values(),
              std::vector<float>({0.5f, 0.5f}));
    EXPECT_EQ(YMavoClump::GetClumpIdValues(*fur, "FloatIds"), nullptr);
    EXPECT_FALSE(YMavoClump::UpdateClumpsKMeans(*fur, 1, 3, 1, false, "FloatIds", true));

    auto* u = fur->attributes().createAttribute<unsigned int>("UIds", 1, 0u);
    u->updateNumStrands(2);
    u->values() = {3u, 0xFFFFFFFFu};
    const int* ids = YMavoClump::GetClumpIdValues(*fur, "UIds");
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], -1);
    EXPECT_EQ(YMavoClump::GetClumpIdValues(*fur, "Missing"), nullptr);

    // Fewer values than strands cannot be indexed by strand.
    fur->attributes().createAttribute<int>("Short", 1, 0)->updateNumStrands(1);
    EXPECT_EQ(YMavoClump::GetClumpIdValues(*fur, "Short"), nullptr);
}

namespace {

// Uniform clamped knots of a B-spline with numCVs control points, without the two end knots.
std::vector<float> ClampedKnots(unsigned long numCVs, unsigned degree) {
    std::vector<float> k;
    const unsigned long spans = numCVs - degree;
    for (unsigned i = 0; i + 1 < degree; ++i) k.push_back(0.0f);
    for (unsigned long i = 0; i <= spans; ++i) k.push_back(float(i));
    for (unsigned i = 0; i + 1 < degree; ++i) k.push_back(float(spans));
    return k;
}

}  // namespace

TEST(SampleBSpline, PointsLieEvenlyAlongTheCurve) {
    struct Case {
        unsigned degree;
        bool uniformKnots;
        unsigned long samples;
    };
    for (const Case& c :
         {Case{3, true, 12}, Case{3, false, 25}, Case{1, false, 7}, Case{2, false, 9}, Case{4, false, 30}}) {
        // Equally spaced collinear points with uniform (unclamped) knots: an even line piece;
        // otherwise a wavy curve whose arc length the test measures on a fine polyline.
        const unsigned long numCVs = 9;
        std::vector<V3> cvs(numCVs);
        for (unsigned long i = 0; i < numCVs; ++i)
            cvs[i] = c.uniformKnots ? V3(float(i), 0, 0)
                                    : V3(float(i), std::sin(float(i)) * 2.0f, 0.3f * float(i * i) / 9.0f);
        std::vector<float> knots;
        if (c.uniformKnots)
            for (unsigned long i = 0; i < numCVs + c.degree - 1; ++i) knots.push_back(float(i));
        else
            knots = ClampedKnots(numCVs, c.degree);
        std::vector<V3> points(c.samples);
        YMavoClump::SampleBSplineUniformly(points.data(), c.samples, cvs.data(), numCVs, c.degree,
                                           knots.data());
        std::vector<float> gaps;
        for (unsigned long i = 1; i < c.samples; ++i) gaps.push_back((points[i] - points[i - 1]).length());
        const float mean = std::accumulate(gaps.begin(), gaps.end(), 0.0f) / float(gaps.size());
        for (float g : gaps)
            EXPECT_NEAR(g, mean, (c.uniformKnots ? 1e-4f : 2e-2f) * mean) << "degree " << c.degree;
        if (!c.uniformKnots) {
            // A clamped curve starts and ends at its end control points.
            EXPECT_LT((points.front() - cvs.front()).length(), 1e-5f);
            EXPECT_LT((points.back() - cvs.back()).length(), 1e-4f);
        } else {
            // The domain [t_d, t_N] of a uniform cubic starts at the mean of the first control points.
            EXPECT_NEAR(points.front().x, 1.0f, 1e-5f);
            EXPECT_NEAR(points.back().x, 7.0f, 1e-5f);
        }
    }
}

TEST(SampleBSpline, DegenerateInputGivesFinitePointsOrNothing) {
    const std::vector<float> knots = ClampedKnots(5, 3);
    // Two samples are the two ends; one sample is the start.
    std::vector<V3> cvs = {V3(0, 0, 0), V3(1, 1, 0), V3(2, 0, 0), V3(3, 1, 0), V3(4, 0, 0)};
    std::vector<V3> two(2);
    YMavoClump::SampleBSplineUniformly(two.data(), 2, cvs.data(), 5, 3, knots.data());
    EXPECT_LT((two[0] - cvs[0]).length(), 1e-6f);
    EXPECT_LT((two[1] - cvs[4]).length(), 1e-5f);
    std::vector<V3> one(1, V3(9, 9, 9));
    YMavoClump::SampleBSplineUniformly(one.data(), 1, cvs.data(), 5, 3, knots.data());
    EXPECT_LT((one[0] - cvs[0]).length(), 1e-6f);

    // All control points at one place: every chord has zero length.
    std::vector<V3> same(5, V3(2, 3, 4)), out(6);
    YMavoClump::SampleBSplineUniformly(out.data(), 6, same.data(), 5, 3, knots.data());
    for (const V3& p : out) EXPECT_LT((p - V3(2, 3, 4)).length(), 1e-5f);

    // A curve that rests at its start for a while: some chords are zero, none may give NaN.
    std::vector<V3> resting = {V3(0, 0, 0), V3(0, 0, 0), V3(0, 0, 0), V3(0, 0, 0), V3(5, 0, 0)};
    YMavoClump::SampleBSplineUniformly(out.data(), 6, resting.data(), 5, 3, knots.data());
    for (const V3& p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT((out.back() - V3(5, 0, 0)).length(), 1e-4f);

    // Unsupported degree or too few control points: reported, nothing written.
    MessageCapture capture;
    std::vector<V3> untouched(3, V3(7, 7, 7));
    const std::vector<float> k5(9, 0.0f);
    YMavoClump::SampleBSplineUniformly(untouched.data(), 3, cvs.data(), 5, 5, k5.data());
    YMavoClump::SampleBSplineUniformly(untouched.data(), 3, cvs.data(), 3, 3, knots.data());
    for (const V3& p : untouched) EXPECT_EQ(p.x, 7.0f);
    EXPECT_NE(capture.text().find("unsupported curve"), std::string::npos);
}

TEST(RepresentativeStrands, OnePerClumpNearestTheMean) {
    // Clump 0: three parallel strands, the middle one is the mean; clump 2: one strand.
    std::vector<Strand> strands = {line(4, V3(0, 0, 0), V3(0, 1, 0)), line(4, V3(1, 0, 0), V3(0, 1, 0)),
                                   line(4, V3(2.4f, 0, 0), V3(0, 1, 0)), line(4, V3(9, 0, 0), V3(0, 1, 0)),
                                   line(4, V3(1.1f, 0, 0), V3(0, 1, 0))};
    auto fur = furOf(strands);
    std::vector<unsigned int> ids = {0, 0, 0, 2, 0};
    const YMavoStrand* const* list = fur->strands().data();
    auto r = YMavoClump::ExtractRepresentativeStrands(list, 5, ids.data(), 0.0f, false);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], list[4]);  // mean at x = 1.125: strand 4 (1.1) is nearer than strand 1
    EXPECT_EQ(r[1], nullptr);
    EXPECT_EQ(r[2], list[3]);
    auto compact = YMavoClump::ExtractRepresentativeStrands(list, 5, ids.data(), -3.0f, true);
    EXPECT_EQ(compact, std::vector<const YMavoStrand*>({list[4], list[3]}));

    // Disabled strands are never representatives; a clump of disabled strands is empty.
    setEnabled(*fur, 4, false);
    setEnabled(*fur, 3, false);
    r = YMavoClump::ExtractRepresentativeStrands(list, 5, ids.data(), 0.0f, false);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], list[1]);

    // Equal scores: the earlier strand wins.
    std::vector<unsigned int> pair = {0, 0, 1, 1, 1};
    setEnabled(*fur, 4, true);
    setEnabled(*fur, 3, true);
    r = YMavoClump::ExtractRepresentativeStrands(list, 2, pair.data(), 0.0f, false);
    EXPECT_EQ(r, std::vector<const YMavoStrand*>({list[0]}));
}

TEST(RepresentativeStrands, LengthRatioSelectsTheMeanMembers) {
    // One long strand and two short ones: with ratio 1 the mean is the long strand itself.
    std::vector<Strand> strands = {line(5, V3(0, 0, 0), V3(0, 0.2f, 0)), line(5, V3(0.5f, 0, 0), V3(0, 1, 0)),
                                   line(5, V3(0.1f, 0, 0), V3(0, 0.2f, 0))};
    auto fur = furOf(strands);
    std::vector<unsigned int> ids = {0, 0, 0};
    const YMavoStrand* const* list = fur->strands().data();
    EXPECT_EQ(YMavoClump::ExtractRepresentativeStrands(list, 3, ids.data(), 1.0f, false)[0], list[1]);
    EXPECT_EQ(YMavoClump::ExtractRepresentativeStrands(list, 3, ids.data(), 7.0f, false)[0], list[1]);
    EXPECT_EQ(YMavoClump::ExtractRepresentativeStrands(list, 3, ids.data(), 0.0f, false)[0], list[2]);
}

TEST(RepresentativeStrands, IdsBeyondTheStrandCountAllocateNothing) {
    auto fur = furOf({line(3, V3(0, 0, 0), V3(0, 1, 0)), line(3, V3(1, 0, 0), V3(0, 1, 0))});
    auto* attr = YMavoClump::GetAttrClumpId(*fur, nullptr);
    attr->values() = {0x7FFFFFF0, 1};
    MessageCapture capture;
    auto r = YMavoClump::ExtractRepresentativeStrands(*fur, 0.0f, false, nullptr);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], nullptr);
    EXPECT_EQ(r[1], fur->strand(1));
    EXPECT_NE(capture.text().find("not below the strand count"), std::string::npos);

    EXPECT_TRUE(YMavoClump::ExtractRepresentativeStrands(*fur, 0.0f, false, "NoSuchAttr").empty());
    EXPECT_NE(capture.text().find("Could not find attribute: 'NoSuchAttr'"), std::string::npos);
}
