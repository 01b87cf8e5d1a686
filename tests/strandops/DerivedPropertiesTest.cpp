// Properties derived from a groom's shape: saliency against a brute-force pass over every pair of
// roots, fly-away values of a lone straight strand, and local densities' normalisation and flags.
#include <gtest/gtest.h>

#include <mavotest/OmpThreads.h>

#include <algorithm>
#include <cmath>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandProperties.h"

using namespace YMavoStrandProperties;

namespace {

// A straight strand of the given length from its root along +y.
void setLength(YMavoStrand& s, float length) {
    Yvec3<float>* p = s.vertices();
    const std::size_t n = s.numVertices();
    for (std::size_t k = 1; k < n; ++k) p[k] = p[0] + Yvec3<float>(0.0f, length * float(k) / float(n - 1), 0.0f);
}

TEST(StrandSaliency, EqualsABruteForcePassOverEveryPairOfRoots) {
    YMavoFur a(nullptr, 4), b(nullptr, 4);
    furtest::setGrid(a, 10, 10);
    furtest::setGrid(b, 10, 10);
    furtest::grow(a, 1500);
    furtest::grow(b, 500);
    b.surfaceMatrix()(3, 0) = 0.3;  // the second groom sits moved: roots meet in world space
    std::vector<YMavoFur*> furs = {&a, &b};
    for (YMavoFur* f : furs)
        for (YMavoStrand* s : f->strands()) setLength(*s, 0.5f + float((s->index() * 37 + f->numStrands()) % 101) / 100.0f);
    a.strand(11)->isRootEnabled(false);
    const float radius = 0.6f;
    std::vector<std::vector<float>> first;
    for (int threads : {1, 16}) {
        mavotest::OmpThreads use(threads);
        computeSaliencies(furs, radius);
        std::vector<std::vector<float>> now;
        for (YMavoFur* f : furs) {
            const auto* s = f->attributes().findAttributeAs<float>("Saliency");
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->flags(), 0x71u);
            now.emplace_back(s->values().begin(), s->values().end());
        }
        if (first.empty()) first = now;
        EXPECT_EQ(now, first);
    }
    // The brute force: every enabled root of both grooms within the radius, in world space.
    struct Root {
        double x, y, z;
        float length;
    };
    std::vector<Root> roots;
    const auto worldOf = [](const YMavoFur& f, const Yvec3<float>& p) {
        return Root{p.x + f.surfaceMatrix()(3, 0), double(p.y), double(p.z), 0.0f};
    };
    for (YMavoFur* f : furs)
        for (const YMavoStrand* s : f->strands())
            if (s->isEnabled()) {
                Root r = worldOf(*f, s->vertices()[0]);
                r.length = s->length();
                roots.push_back(r);
            }
    const double r2 = double(radius) * radius;
    std::size_t checked = 0;
    for (YMavoFur* f : furs) {
        const auto* sal = f->attributes().findAttributeAs<float>("Saliency");
        for (const YMavoStrand* s : f->strands()) {
            if (!s->isEnabled()) {
                EXPECT_EQ(sal->value(s->index()), 0.0f);
                continue;
            }
            const Root q = worldOf(*f, s->vertices()[0]);
            std::vector<std::pair<float, double>> pairs;
            for (const Root& r : roots) {
                const double d2 = (r.x - q.x) * (r.x - q.x) + (r.y - q.y) * (r.y - q.y) + (r.z - q.z) * (r.z - q.z);
                if (d2 >= r2) continue;
                const double t = 1.0 - d2 / r2;
                pairs.emplace_back(r.length, t > 0 ? t * t : 0.0);
            }
            ASSERT_LT(pairs.size(), 512u);
            std::sort(pairs.begin(), pairs.end());
            double S = 0, H = 0, J = 0;
            for (const auto& [length, weight] : pairs) {
                S += weight;
                if (length == s->length()) H = weight, J = S;
            }
            ++checked;
            EXPECT_NEAR(sal->value(s->index()), (J - H + 1e-6) / (S - H + 1e-6), 2e-4) << s->index();
        }
    }
    EXPECT_EQ(checked, roots.size());
    // A radius of 0 gives every enabled strand 1.
    computeSaliencies(furs, 0.0f);
    for (const YMavoStrand* s : a.strands()) {
        if (s->isEnabled()) {
            EXPECT_EQ(a.attributes().findAttributeAs<float>("Saliency")->value(s->index()), 1.0f);
        }
    }
}

TEST(StrandFlyAways, ALoneStraightStrandIsSimilarToItselfAndRunsRepeat) {
    YMavoFur fur(nullptr, 5);
    furtest::setGrid(fur, 2, 2);
    furtest::grow(fur, 6);
    for (std::size_t s = 1; s < fur.numStrands(); ++s) fur.strand(s)->isRootEnabled(false);
    ASSERT_TRUE(findFlyAways(fur, 1.0f));
    const auto* f = fur.attributes().findAttributeAs<float>("FlyAwayness");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->flags(), 0x31u);
    EXPECT_NEAR(f->value(0), 6.0f / 5.0f, 1e-5);
    for (std::size_t s = 1; s < fur.numStrands(); ++s) EXPECT_EQ(f->value(s), 0.0f);
    const float once = f->value(0);
    ASSERT_TRUE(findFlyAways(fur, 1.0f));
    EXPECT_EQ(f->value(0), once);
    // Another type under the name: nothing written.
    YMavoFur other(nullptr, 5);
    furtest::setGrid(other, 2, 2);
    furtest::grow(other, 3);
    other.attributes().createAttribute<int>("FlyAwayness", 1, 0);
    EXPECT_FALSE(findFlyAways(other, 1.0f));
}

TEST(StrandLocalDensity, PropertiesAreMadeAnewAndTheDensestQuarterAveragesAQuarter) {
    YMavoFur fur(nullptr, 6);
    furtest::setGrid(fur, 4, 4);
    furtest::grow(fur, 200);
    fur.strand(3)->isRootEnabled(false);
    fur.attributes().createAttribute<int>("LocalDensity", 1, 5);  // replaced whatever it was
    computeLocalDensities(fur, 0.4f);
    const auto* d = fur.attributes().findAttributeAs<float>("LocalDensity");
    const auto* g = fur.attributes().findAttributeAs<Yvec3<float>>("LocalDensityGradient");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(d->flags(), 0x30u);
    EXPECT_EQ(g->flags(), 0x30u);
    EXPECT_EQ(d->dim(), 6u);
    std::vector<float> values;
    for (const YMavoStrand* s : fur.strands())
        for (unsigned v = 0; v < 6; ++v) {
            if (!s->isEnabled()) {
                EXPECT_EQ(d->value(s->index(), v), 0.0f);
                EXPECT_EQ(g->value(s->index(), v), Yvec3<float>(0, 0, 0));
                continue;
            }
            values.push_back(d->value(s->index(), v));
            const float l = g->value(s->index(), v).length();
            EXPECT_TRUE(l == 0.0f || std::abs(l - 1.0f) < 1e-4f);
        }
    std::sort(values.begin(), values.end());
    ASSERT_LT(values.back(), 1.0f) << "no value reaches the clamp";
    double top = 0;
    const std::size_t a = std::size_t(0.75 * double(values.size()));
    for (std::size_t i = a; i < values.size(); ++i) top += values[i];
    EXPECT_NEAR(top / double(values.size() - a), 0.25, 1e-4);
}

}  // namespace
