// The eccentricity tool's wave on straight strands: displacements against the analytic sine, the cut at the
// strand's former length against the sine's arc length integrated by GSL, and strands too short to wave.
#include <gtest/gtest.h>

#include <gsl/gsl_integration.h>

#include <mayasim/Session.h>

#include <Eigen/Geometry>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YsplineAttr.h"
#include "eccentricity/YmMavoEccentricityGlobal.h"

#include <cmath>
#include <vector>

namespace tooltest {
namespace {

using V3 = Yvec3<float>;
using Eigen::Vector3d;

Vector3d e(const V3& v) { return Vector3d(v.x, v.y, v.z); }

class WavyStrandTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_flat.set({{0.0f, {1.0f, YsplineAttr::Linear}}, {1.0f, {1.0f, YsplineAttr::Linear}}});
    }
    YMavoStrand& strand(YMavoFur& fur, const std::vector<V3>& points) {
        std::vector<YMavoVertex> vertices(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) vertices[i].position = points[i];
        return *fur.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0, 0), Yvec2<float>(0, 0), 0x1B, 1, 1);
    }
    static std::vector<V3> straight() { return {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}}; }
    static Vector3d frameX(const YMavoStrand& s) {
        std::vector<V3> x, t;
        s.calculateFrameVectors(x, t, nullptr);
        return e(x[0]);
    }
    static std::vector<V3> samples(int count) {
        std::vector<V3> p;
        for (int i = 0; i < count; ++i) p.push_back(V3(0.0f, 4.0f * float(i) / float(count - 1), 0.0f));
        return p;
    }
    mayasim::Session m_session;
    YMavoFur m_fur{nullptr, 5};
    YsplineAttr m_flat;
};

TEST_F(WavyStrandTest, SamplesMoveByTheSineOfTheirUndisplacedArcLength) {
    YMavoStrand& s = strand(m_fur, straight());
    const Vector3d x = frameX(s), axis(0, 1, 0);
    ASSERT_NEAR(x.norm(), 1.0, 1e-5);
    struct Case {
        double f, a, phase;
        bool wavy;
    };
    const Case cases[] = {{0.75, 0.2, 0.1, true}, {0.75, -0.2, 0.1, true}, {1.5, 0.3, 0.0, false},
                          {2.0, -0.1, 0.25, false}};
    for (const Case& c : cases) {
        const std::vector<V3> before = samples(41);
        std::vector<V3> p = before;
        YmMavoEccentricityGlobal::sinFunc(c.f, c.a, c.phase, &s, c.wavy, m_flat, p);
        EXPECT_EQ(p[0], before[0]) << "point 0 never moves";
        for (std::size_t i = 1; i < p.size(); ++i) {
            const double arc = double(before[i].y);
            const double theta = 2.0 * M_PI * (c.f * arc - c.phase);
            const Vector3d dir = c.wavy ? x : Vector3d(Eigen::AngleAxisd(theta, axis) * x);
            const Vector3d want = e(before[i]) + dir * (c.a * std::sin(theta));
            EXPECT_LT((e(p[i]) - want).norm(), 2e-6) << c.f << " " << c.a << " " << i;
        }
    }
}

struct ArcParams {
    double f, a;
};

double arcIntegrand(double t, void* data) {
    const ArcParams* p = static_cast<const ArcParams*>(data);
    const double slope = 2.0 * M_PI * p->f * p->a * std::cos(2.0 * M_PI * p->f * t);
    return std::sqrt(1.0 + slope * slope);
}

// The height y at which the arc length of a * sin(2 pi f t) from 0 reaches `length`, by bisection on
// GSL's adaptive integral.
double heightAtArcLength(double f, double a, double length) {
    gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
    ArcParams params{f, a};
    gsl_function fn{&arcIntegrand, &params};
    double lo = 0.0, hi = length;
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        double value = 0.0, error = 0.0;
        gsl_integration_qags(&fn, 0.0, mid, 1e-12, 1e-12, 1000, w, &value, &error);
        (value < length ? lo : hi) = mid;
    }
    gsl_integration_workspace_free(w);
    return 0.5 * (lo + hi);
}

TEST_F(WavyStrandTest, TheWavedStrandIsCutAtItsFormerArcLengthAndItsRootStays) {
    const double f = 0.5, a = 0.3;
    const double cut = heightAtArcLength(f, a, 4.0);
    ASSERT_LT(cut, 3.6);
    for (bool fix : {false, true}) {
        YMavoFur fur(nullptr, 5);
        YMavoStrand& s = strand(fur, straight());
        const Vector3d x = frameX(s);
        YmMavoEccentricityGlobal::wavyStrand(&s, f, a, 0.0, true, m_flat, fix);
        const V3* v = s.vertices();
        EXPECT_EQ(v[0], V3(0, 0, 0));
        if (!fix) {
            // The tip is the last sample kept: the first whose polyline length reaches 4 (samples 1/16 apart).
            EXPECT_GT(double(v[4].y), cut - 0.01);
            EXPECT_LT(double(v[4].y), cut + 0.07);
            EXPECT_NEAR(e(v[4]).dot(x), a * std::sin(2.0 * M_PI * f * double(v[4].y)), 0.02) << "the tip lies on the wave";
        } else {
            for (int i = 1; i < 5; ++i) EXPECT_NEAR((e(v[i]) - e(v[i - 1])).norm(), 1.0, 1e-5) << i;
        }
    }
}

TEST_F(WavyStrandTest, WithoutAWaveTheRebuiltStrandEndsOneSampleShortUnlessItsLengthIsFixed) {
    for (bool fix : {false, true}) {
        for (const ArcParams& c : {ArcParams{0.0, 0.5}, ArcParams{1.0, 0.0}}) {
            YMavoFur fur(nullptr, 5);
            YMavoStrand& s = strand(fur, straight());
            YmMavoEccentricityGlobal::wavyStrand(&s, c.f, c.a, 0.0, false, m_flat, fix);
            const V3* v = s.vertices();
            for (int i = 0; i < 5; ++i) EXPECT_NEAR(std::hypot(v[i].x, v[i].z), 0.0, 1e-6);
            // 64 samples over 4 segments: 15 per segment, 1/15 apart; the last is one step short of the tip.
            EXPECT_NEAR(double(v[4].y), fix ? 4.0 : 4.0 - 1.0 / 15.0, 1e-5) << c.f << " " << c.a;
        }
    }
}

TEST_F(WavyStrandTest, AStrandOfOneVertexIsLeftAsItIs) {
    YMavoFur fur(nullptr, 1);
    YMavoStrand& s = strand(fur, {{1, 2, 3}});
    std::vector<V3> p = {{1, 2, 3}, {1, 3, 3}};
    YmMavoEccentricityGlobal::sinFunc(1.0, 0.5, 0.0, &s, false, m_flat, p);
    EXPECT_EQ(p[1], V3(1, 3, 3));
    YmMavoEccentricityGlobal::wavyStrand(&s, 1.0, 0.5, 0.0, false, m_flat, true);
    EXPECT_EQ(s.vertices()[0], V3(1, 2, 3));
    YmMavoEccentricityGlobal::wavyStrand(nullptr, 1.0, 0.5, 0.0, false, m_flat, true);
}

}  // namespace
}  // namespace tooltest
