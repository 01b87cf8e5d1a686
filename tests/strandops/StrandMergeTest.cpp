// Merging grooms alone: neighbour lists against a brute-force k-nearest search over the world roots,
// inverse-distance weights against a NumPy transcription of their formula, the rebuilt strands from those,
// and the same result at 1 and 16 threads for both weightings.
#include <gtest/gtest.h>

#include <mavotest/OmpThreads.h>
#include <mavotest/Process.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandMerge.h"

namespace {

class MergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (YMavoFur* f : {&source, &destination}) furtest::setGrid(*f, 4, 4);
        furtest::grow(source, 60);
        furtest::grow(destination, 45);
        for (YMavoStrand* s : source.strands()) {
            Yvec3<float>* p = s->vertices();
            for (std::size_t k = 1; k < s->numVertices(); ++k)
                p[k] += Yvec3<float>(0.05f * float(k) * std::sin(float(s->index())), 0.0f, 0.03f * float(k));
        }
        source.strand(5)->isRootEnabled(false);
        // The destination sits moved: its own space is not world space.
        Yhmat3<double>& m = destination.surfaceMatrix();
        m(3, 0) = 0.01;
        m(3, 2) = -0.02;
    }
    std::vector<Yvec3<float>> positions(const YMavoFur& f) const {
        return std::vector<Yvec3<float>>(f.vertexBuffer().positions.begin(), f.vertexBuffer().positions.end());
    }
    static Yvec3<float> world(const YMavoFur& f, const Yvec3<float>& p) {
        const Yhmat3<double>& m = f.surfaceMatrix();
        return Yvec3<float>(float(p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0)),
                            float(p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1)),
                            float(p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2)));
    }
    YMavoFur source{nullptr, 6}, destination{nullptr, 6};
};

TEST_F(MergeTest, NeighboursAreTheKNearestEnabledRootsAndWeightsFollowTheFormula) {
    const int k = 4;
    const std::size_t n = destination.numVerticesPerStrand();
    const std::vector<Yvec3<float>> before = positions(destination);
    std::ostringstream distances;
    std::vector<std::vector<const YMavoStrand*>> lists;
    std::vector<bool> callable;
    for (const YMavoStrand* d : destination.strands()) {
        const Yvec3<float> p = world(destination, d->vertices()[0]);
        // Brute force over the enabled source roots.
        std::vector<std::pair<double, const YMavoStrand*>> all;
        for (const YMavoStrand* s : source.strands())
            if (s->isEnabled()) all.emplace_back(double((s->vertices()[0] - p).length()), s);
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::vector<YMavoStrandSearchResult> found =
            YMavoStrandMerge::neighbours({&source}, p, 10.0f, k, YMavoSelectEnabledStrands);
        ASSERT_EQ(found.size(), std::size_t(k));
        const bool tie = std::abs(all[k].first - all[k - 1].first) < 1e-6;
        callable.push_back(!tie);
        std::vector<const YMavoStrand*> list;
        for (int i = 0; i < k; ++i) {
            if (!tie) {
                EXPECT_EQ(found[i].strand, all[i].second) << d->index() << " " << i;
            }
            list.push_back(found[i].strand);
            distances << (found[i].strand->vertices()[0] - p).length() << (i + 1 < k ? " " : "\n");
        }
        lists.push_back(list);
    }
    // Shepard weights as written down, in NumPy: r = sqrt(pi d_far^2 / n) x 4, w = ((r - d) / (r d))^2.
    const std::vector<std::vector<double>> weights = mavotest::pythonRows(
        "import sys, numpy as np\n"
        "for line in sys.stdin:\n"
        "    d = np.array([float(x) for x in line.split()])\n"
        "    r = np.sqrt(np.pi * d[-1] ** 2 / len(d)) * 4.0\n"
        "    if np.any(d <= 0):\n"
        "        w = (d <= 0).astype(float); w[np.argmax(d <= 0) + 1:] = 0\n"
        "    else:\n"
        "        w = np.where((r * d > 0) & (r - d >= 0), ((r - d) / (r * d)) ** 2, 0.0)\n"
        "        w = w / w.sum() if w.sum() > 0 else np.eye(len(d))[0]\n"
        "    print(' '.join(repr(x) for x in w))\n",
        {}, distances.str());
    ASSERT_EQ(weights.size(), destination.numStrands());

    YMavoStrandMerge::Settings settings;
    settings.maxNeighbours = k;
    settings.interpolateLength = false;
    settings.density = YMavoStrandMerge::NoDensity;
    ASSERT_TRUE(YMavoStrandMerge::merge(destination, {&source}, settings));
    for (const YMavoStrand* d : destination.strands()) {
        if (!callable[d->index()]) continue;
        const auto& w = weights[d->index()];
        const auto& list = lists[d->index()];
        Yvec3<double> R(0, 0, 0);
        for (int i = 0; i < k; ++i)
            for (int c = 0; c < 3; ++c) R[c] += w[i] * list[i]->vertices()[0][c];
        for (std::size_t v = 1; v < n; ++v) {
            Yvec3<double> P(0, 0, 0);
            for (int i = 0; i < k; ++i)
                for (int c = 0; c < 3; ++c) P[c] += w[i] * list[i]->vertices()[v][c];
            // Back into the destination's space (a pure translation here), moved onto its own root.
            const Yhmat3<double>& m = destination.surfaceMatrix();
            for (int c = 0; c < 3; ++c) {
                const double expected = (P[c] - m(3, c)) + (before[d->index() * n][c] - (R[c] - m(3, c)));
                EXPECT_NEAR(d->vertices()[v][c], expected, 1e-5) << d->index() << " " << v << " " << c;
            }
        }
    }
}

TEST_F(MergeTest, SourcesThatCannotBeMergedAreRefusedAndThreadsDoNotChangeTheResult) {
    YMavoFur other(nullptr, 5);
    EXPECT_FALSE(YMavoStrandMerge::merge(destination, {&other}, {}));
    EXPECT_FALSE(YMavoStrandMerge::merge(destination, {&destination}, {})) << "a destination is never its own source";
    const std::vector<Yvec3<float>> start = positions(destination);
    for (YMavoStrandMerge::Algorithm algorithm : {YMavoStrandMerge::Distance, YMavoStrandMerge::Shape}) {
        SCOPED_TRACE(algorithm);
        std::vector<Yvec3<float>> first;
        std::vector<unsigned char> firstDensity;
        for (int threads : {1, 16}) {
            mavotest::OmpThreads use(threads);
            std::copy(start.begin(), start.end(), destination.vertexBuffer().positions.begin());
            for (auto& b : destination.attributes().densityScaleAttr()->values()) b.value = 255;
            YMavoStrandMerge::Settings settings;
            settings.algorithm = algorithm;
            settings.maxNeighbours = 5;
            settings.density = YMavoStrandMerge::AbsoluteDensity;
            ASSERT_TRUE(YMavoStrandMerge::merge(destination, {&source}, settings));
            std::vector<unsigned char> density;
            for (auto b : destination.attributes().densityScaleAttr()->values()) density.push_back(b.value);
            const std::vector<Yvec3<float>> now = positions(destination);
            if (first.empty()) first = now, firstDensity = density;
            EXPECT_EQ(std::memcmp(now.data(), first.data(), now.size() * sizeof(Yvec3<float>)), 0);
            EXPECT_EQ(density, firstDensity);
        }
        EXPECT_NE(first, start);
    }
}

}  // namespace
