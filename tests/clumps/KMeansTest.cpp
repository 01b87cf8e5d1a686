// K-means clump detection against a brute-force Lloyd iteration written here.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <field/YSymmetrixMtx.h>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ClumpTestSupport.h"
#include "YMavoBVH.h"
#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"

using namespace clumptest;

namespace {

// Each centre to the weighted mean of its points, summed in point order; a centre without weight
// dies.
void MeanUpdate(std::vector<Yvec4<float>>& centres, const std::vector<unsigned>& ids, const std::vector<V3>& points,
                const float* weights) {
    std::vector<Yvec4<float>> sums(centres.size(), Yvec4<float>(0, 0, 0, 0));
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (ids[i] >= centres.size()) continue;
        const float w = weights ? weights[i] : 1.0f;
        sums[ids[i]].x += w * points[i].x;
        sums[ids[i]].y += w * points[i].y;
        sums[ids[i]].z += w * points[i].z;
        sums[ids[i]].w += w;
    }
    for (std::size_t c = 0; c < centres.size(); ++c) {
        if (sums[c].w > 0.0f) {
            const float inv = 1.0f / sums[c].w;
            centres[c] = Yvec4<float>(sums[c].x * inv, sums[c].y * inv, sums[c].z * inv, 1.0f);
        } else {
            centres[c] = Yvec4<float>(0, 0, 0, 0);
        }
    }
}

// Plain Lloyd: every point to the nearest live centre (lowest id among equals), then weighted
// means in point order; a centre without weight dies.
void BruteLloyd(std::vector<unsigned>& ids, std::vector<Yvec4<float>>& centres, const std::vector<V3>& points,
                const float* weights, int iterations) {
    ids.assign(points.size(), 0xFFFFFFFFu);
    for (int it = 0; it < iterations; ++it) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            float best = std::numeric_limits<float>::max();
            unsigned bestId = 0xFFFFFFFFu;
            for (std::size_t c = 0; c < centres.size(); ++c) {
                if (!(centres[c].w > 0.0f)) continue;
                const float dx = centres[c].x - points[i].x, dy = centres[c].y - points[i].y,
                            dz = centres[c].z - points[i].z;
                const float d = dx * dx + dy * dy + dz * dz;
                if (d < best) {
                    best = d;
                    bestId = unsigned(c);
                }
            }
            ids[i] = bestId;
        }
        MeanUpdate(centres, ids, points, weights);
    }
}

// The projection on one thread, strand by strand: means, covariance, ridge and deflated axes
// summed in strand order straight from the strands, as the library did before it gathered the
// vectors and shared the sums between threads.
template <int D>
std::vector<V3> PlainProjection(const YMavoStrand* const* strands, std::size_t n, unsigned mask) {
    using Mtx = YSymmetrixMtx::SymMtx<D>;
    auto feature = [mask](double* f, const YMavoStrand& s) {
        const std::size_t nv = s.numVertices();
        int k = 0;
        for (unsigned bit : {1u, 2u, 4u}) {
            if (!(mask & bit)) continue;
            const V3& v = s.vertices()[bit == 1u ? 0 : bit == 2u ? nv / 2 : nv - 1];
            for (int a = 0; a < 3; ++a) f[k++] = v[a];
        }
    };
    double mean[D] = {}, f[D];
    for (std::size_t i = 0; i < n; ++i) {
        feature(f, *strands[i]);
        for (int a = 0; a < D; ++a) mean[a] += f[a];
    }
    for (int a = 0; a < D; ++a) mean[a] /= double(n);
    double c[Mtx::Size] = {};
    for (std::size_t i = 0; i < n; ++i) {
        feature(f, *strands[i]);
        for (int a = 0; a < D; ++a) f[a] -= mean[a];
        for (int a = 0; a < D; ++a)
            for (int b = a; b < D; ++b) c[Mtx::Index(a, b)] += f[a] * f[b];
    }
    double trace = 0.0;
    for (int a = 0; a < D; ++a) trace += c[Mtx::Index(a, a)];
    const double factor = 1.0 / (1000.0 * D);
    for (int a = 0; a < D; ++a) c[Mtx::Index(a, a)] += trace == 0.0 ? factor : trace * factor;
    double axes[3][D];
    for (int e = 0; e < 3; ++e) {
        Mtx::MaxEigenVec(axes[e], c);
        if (e == 2) break;
        double ce[D];
        Mtx::VecProd(ce, c, axes[e], 0.0);
        double lambda = 0.0;
        for (int a = 0; a < D; ++a) lambda += axes[e][a] * ce[a];
        for (int a = 0; a < D; ++a)
            for (int b = a; b < D; ++b) c[Mtx::Index(a, b)] -= lambda * axes[e][a] * axes[e][b];
    }
    std::vector<V3> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        feature(f, *strands[i]);
        for (int e = 0; e < 3; ++e) {
            double s = 0.0;
            for (int a = 0; a < D; ++a) s += f[a] * axes[e][a];
            points[i][e] = float(s);
        }
    }
    return points;
}

// `iterations` plain Lloyd iterations of the library on one thread: the ids and centres the
// bounded iterations must give on any number of threads.
void PlainIterations(std::vector<unsigned>& ids, std::vector<Yvec4<float>>& centres, const std::vector<V3>& points,
                     const float* weights, int iterations) {
    Threads t(1);
    ids.assign(points.size(), 0);
    YMavoBVH::PointsPartition partition;
    for (int it = 0; it < iterations; ++it)
        YMavoClump::KMeansIteration(ids.data(), partition, centres.data(), centres.size(), points.data(),
                                    points.size(), weights);
}

}  // namespace

TEST(KMeans, IterationEqualsBruteForceLloyd) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f), wu(0.0f, 2.0f);
    for (int trial = 0; trial < 4; ++trial) {
        const std::size_t n = 3000, k = trial == 0 ? 1 : 40 * trial;
        std::vector<V3> points(n);
        for (V3& p : points) p = V3(u(rng), u(rng), 0.3f * u(rng));
        std::vector<float> weights(n);
        for (float& w : weights) w = wu(rng);
        const bool weighted = trial % 2 == 1;
        std::vector<Yvec4<float>> centres(k), reference(k);
        for (std::size_t c = 0; c < k; ++c) {
            const V3& p = points[(c * 37) % n];
            centres[c] = reference[c] = Yvec4<float>(p.x, p.y, p.z, 1.0f);
        }
        std::vector<unsigned> ids(n), expected;
        YMavoBVH::PointsPartition partition;
        for (int it = 0; it < 7; ++it)
            YMavoClump::KMeansIteration(ids.data(), partition, centres.data(), k, points.data(), n,
                                        weighted ? weights.data() : nullptr);
        BruteLloyd(expected, reference, points, weighted ? weights.data() : nullptr, 7);
        EXPECT_EQ(ids, expected) << "trial " << trial;
        for (std::size_t c = 0; c < k; ++c) {
            EXPECT_EQ(centres[c].x, reference[c].x);
            EXPECT_EQ(centres[c].w, reference[c].w);
        }
    }
}

TEST(KMeans, StrandsEqualBruteForceLloydOnEigenAxes) {
    // Roots in blobs on a stretched sheet: the covariance has well separated eigenvalues, so the
    // power iteration's axes are Eigen's to double precision.
    const std::vector<V3> centres = {V3(0, 0, 0), V3(30, 2, 1), V3(60, -1, 3), V3(10, 8, -2), V3(45, -6, 4)};
    std::vector<int> group;
    const std::vector<Strand> strands = blobs(4000, 8, centres, 1.5f, 5, &group, V3(1.0f, 0.4f, 0.1f));
    auto fur = furOf(strands);
    const YMavoStrand* const* list = fur->strands().data();
    const std::size_t n = strands.size(), k = 12;
    std::vector<const YMavoStrand*> seeds;
    for (std::size_t c = 0; c < k; ++c) seeds.push_back(list[c * 211]);

    for (unsigned mask : {0x1u, 0x5u, 0x7u}) {
        // Feature vectors and the regularised covariance, in double.
        const int D = 3 * __builtin_popcount(mask);
        auto feature = [&](const Strand& s) {
            Eigen::VectorXd f(D);
            int at = 0;
            for (std::size_t v : {std::size_t(0), std::size_t(4), std::size_t(7)}) {
                const unsigned bit = v == 0 ? 1u : v == 4 ? 2u : 4u;
                if (!(mask & bit)) continue;
                for (int a = 0; a < 3; ++a) f[at++] = s[v][a];
            }
            return f;
        };
        Eigen::VectorXd mean = Eigen::VectorXd::Zero(D);
        for (const Strand& s : strands) mean += feature(s);
        mean /= double(n);
        Eigen::MatrixXd cov = Eigen::MatrixXd::Zero(D, D);
        for (const Strand& s : strands) {
            const Eigen::VectorXd d = feature(s) - mean;
            cov += d * d.transpose();
        }
        cov.diagonal().array() += cov.trace() / (1000.0 * D);
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(cov);
        auto project = [&](const Strand& s) {
            const Eigen::VectorXd f = feature(s);
            V3 p;
            for (int e = 0; e < 3; ++e) p[e] = float(f.dot(solver.eigenvectors().col(D - 1 - e)));
            return p;
        };
        // Signs of Eigen's axes are arbitrary; align them with the library's.
        std::vector<double> axes(27);
        std::vector<V3> libraryPoints(n);
        YMavoClump::ProjectStrandFeatures(libraryPoints.data(), list, n, mask, axes.data());
        std::vector<V3> points(n);
        for (std::size_t i = 0; i < n; ++i) points[i] = project(strands[i]);
        for (int e = 0; e < 3; ++e) {
            double dot = 0.0;
            for (int a = 0; a < D; ++a) dot += axes[e * 9 + a] * solver.eigenvectors()(a, D - 1 - e);
            ASSERT_NEAR(std::abs(dot), 1.0, 1e-9) << "mask " << mask << " axis " << e;
            if (dot < 0)
                for (V3& p : points) p[e] = -p[e];
        }
        for (std::size_t i = 0; i < n; ++i)
            for (int e = 0; e < 3; ++e) ASSERT_NEAR(points[i][e], libraryPoints[i][e], 1e-3f);

        std::vector<Yvec4<float>> reference(k);
        for (std::size_t c = 0; c < k; ++c) {
            const V3 p = points[std::size_t(seeds[c]->index())];
            reference[c] = Yvec4<float>(p.x, p.y, p.z, 1.0f);
        }
        std::vector<unsigned> expected, ids(n);
        BruteLloyd(expected, reference, points, nullptr, 15);
        YMavoClump::ComputeClumpsKMeans(ids.data(), list, n, seeds.data(), k, 15, mask, nullptr, false);
        EXPECT_EQ(ids, expected) << "mask " << mask;
    }
}

TEST(KMeans, ResultsDoNotDependOnTheThreadCount) {
    std::vector<V3> centres;
    for (int i = 0; i < 40; ++i) centres.push_back(V3(float(i % 8) * 5.0f, 0.0f, float(i / 8) * 5.0f));
    const std::vector<Strand> strands = blobs(30000, 6, centres, 1.2f, 9);
    auto fur = furOf(strands);
    const YMavoStrand* const* list = fur->strands().data();
    std::vector<unsigned> one(strands.size()), many(strands.size());
    {
        Threads t(1);
        YMavoClump::ComputeClumpsKMeans(one.data(), list, strands.size(), list, 60, 12, 0x7, nullptr, true);
    }
    {
        Threads t(16);
        YMavoClump::ComputeClumpsKMeans(many.data(), list, strands.size(), list, 60, 12, 0x7, nullptr, true);
    }
    EXPECT_EQ(one, many);
    // Compacted ids run contiguously from 0.
    const std::set<unsigned> used(one.begin(), one.end());
    EXPECT_EQ(*used.begin(), 0u);
    EXPECT_EQ(*used.rbegin(), unsigned(used.size() - 1));
}

TEST(KMeans, BoundedIterationsEqualPlainIterations) {
    // Tufts of points with a few outliers, weights (a zero-weight tuft kills its centre), pairs of
    // seeds at one point (ties the bounds must leave to the search) and a point that is not finite.
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(0.0f, 100.0f), wu(0.5f, 2.0f);
    std::normal_distribution<float> g(0.0f, 0.6f);
    const std::size_t n = 120000, tufts = 700, k = 400;
    std::vector<V3> tuftCentres(tufts);
    for (V3& c : tuftCentres) c = V3(u(rng), 0.2f * u(rng), u(rng));
    std::vector<V3> points(n);
    std::vector<float> weights(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t t = rng() % tufts;
        points[i] = i % 997 == 0 ? V3(u(rng), u(rng), u(rng))
                                 : tuftCentres[t] + V3(g(rng), g(rng), g(rng));
        weights[i] = t == 3 ? 0.0f : wu(rng);
    }
    points[777] = V3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    std::vector<Yvec4<float>> seeds(k);
    for (std::size_t c = 0; c < k; ++c) {
        const V3& p = points[(c / 2 * 2 * 293) % n];  // seeds 2m and 2m + 1 coincide
        seeds[c] = Yvec4<float>(p.x, p.y, p.z, 1.0f);
    }
    for (const bool weighted : {false, true}) {
        const float* w = weighted ? weights.data() : nullptr;
        std::vector<unsigned> expected;
        std::vector<Yvec4<float>> reference = seeds;
        PlainIterations(expected, reference, points, w, 9);
        EXPECT_EQ(expected[777], 0xFFFFFFFFu);
        for (const int threads : {1, 16}) {
            Threads t(threads);
            std::vector<unsigned> ids(n);
            std::vector<Yvec4<float>> centres = seeds;
            YMavoClump::KMeansIterations(ids.data(), centres.data(), k, points.data(), n, w, 9);
            EXPECT_EQ(ids, expected) << "threads " << threads << " weighted " << weighted;
            std::vector<Yvec4<float>> plain = seeds;
            std::vector<unsigned> plainIds(n);
            YMavoBVH::PointsPartition partition;
            for (int it = 0; it < 9; ++it)
                YMavoClump::KMeansIteration(plainIds.data(), partition, plain.data(), k, points.data(), n, w);
            EXPECT_EQ(plainIds, expected) << "threads " << threads;
            std::size_t dead = 0;
            for (std::size_t c = 0; c < k; ++c) {
                dead += reference[c].w == 0.0f;
                for (int a = 0; a < 4; ++a) {
                    EXPECT_EQ(centres[c][a], reference[c][a]) << "centre " << c << " threads " << threads;
                    EXPECT_EQ(plain[c][a], reference[c][a]) << "centre " << c << " threads " << threads;
                }
            }
            EXPECT_GE(dead, k / 2);  // one of each coinciding pair
        }
    }
}

TEST(KMeans, BoundedIterationsSettleTiesAndCrowdedCentresAsThePlainSearch) {
    // Points and seeds mirrored in x (the mirror point right after its original) with points of no
    // weight on the mirror plane: every centre stays the exact mirror of its partner, so the points
    // on the plane lie exactly as far from two centres in every iteration, a tie the plain search
    // settles by its own order.
    // Then centres crowded into one dense tuft beside sparse ones, where a centre's nearest
    // neighbours all lie on one side and the points between it and the sparse centres have their
    // nearest or next centres outside its neighbourhood.
    struct Case {
        const char* name;
        std::vector<V3> points;
        std::size_t k;
        std::vector<float> weights;  // none when empty
    };
    std::vector<Case> cases;
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(1.0f, 40.0f), v(0.0f, 40.0f);
        Case mirrored{"mirrored", {}, 60, {}};
        for (int i = 0; i < 30000; ++i) {
            const V3 p(u(rng), v(rng), 0.25f * v(rng));
            mirrored.points.push_back(p);
            mirrored.points.push_back(V3(-p.x, p.y, p.z));
            mirrored.weights.insert(mirrored.weights.end(), {1.0f, 1.0f});
            if (i % 3 == 0) {
                mirrored.points.push_back(V3(0.0f, p.y, p.z));
                mirrored.weights.push_back(0.0f);
            }
        }
        cases.push_back(mirrored);
    }
    {
        std::mt19937 rng(8);
        std::normal_distribution<float> dense(0.0f, 1.0f), sparse(0.0f, 6.0f);
        std::uniform_real_distribution<float> u(-60.0f, 60.0f);
        Case crowded{"crowded", {}, 900, {}};
        // Every other of the first 1,800 points in the dense tuft: a third of the seeds there.
        for (int i = 0; i < 60000; ++i) {
            const bool tuft = i < 1800 ? i % 2 == 0 : i % 5 == 0;
            crowded.points.push_back(tuft ? V3(dense(rng), dense(rng), 0.2f * dense(rng))
                                          : V3(u(rng), u(rng), 0.2f * sparse(rng)));
        }
        cases.push_back(crowded);
    }
    for (const Case& test : cases) {
        const std::size_t n = test.points.size();
        std::vector<Yvec4<float>> seeds(test.k);
        for (std::size_t c = 0; c < test.k; ++c) {
            const V3& p = test.points[3 * c];
            seeds[c] = Yvec4<float>(p.x, p.y, p.z, 1.0f);
        }
        const float* w = test.weights.empty() ? nullptr : test.weights.data();
        if (std::string(test.name) == "mirrored")  // seed 2m + 1 the mirror of seed 2m
            for (std::size_t c = 1; c < test.k; c += 2)
                seeds[c] = Yvec4<float>(-seeds[c - 1].x, seeds[c - 1].y, seeds[c - 1].z, 1.0f);
        std::vector<unsigned> expected;
        std::vector<Yvec4<float>> reference = seeds;
        PlainIterations(expected, reference, test.points, w, 10);
        if (std::string(test.name) == "mirrored") {
            for (std::size_t c = 1; c < test.k; c += 2) ASSERT_EQ(reference[c].x, -reference[c - 1].x);
            // The points on the plane still tie after the last move.
            std::size_t ties = 0;
            for (const V3& p : test.points) {
                if (p.x != 0.0f) continue;
                float best = std::numeric_limits<float>::max();
                int count = 0;
                for (const Yvec4<float>& c : reference) {
                    if (!(c.w > 0.0f)) continue;
                    const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
                    const float d = dx * dx + dy * dy + dz * dz;
                    count = d < best ? 1 : d == best ? count + 1 : count;
                    best = std::min(best, d);
                }
                ties += count > 1;
            }
            EXPECT_GT(ties, 1000u);
        }
        for (const int threads : {1, 7, 16}) {
            Threads t(threads);
            std::vector<unsigned> ids(n);
            std::vector<Yvec4<float>> centres = seeds;
            YMavoClump::KMeansIterations(ids.data(), centres.data(), test.k, test.points.data(), n, w, 10);
            EXPECT_EQ(ids, expected) << test.name << " threads " << threads;
            for (std::size_t c = 0; c < test.k; ++c)
                for (int a = 0; a < 4; ++a)
                    ASSERT_EQ(centres[c][a], reference[c][a]) << test.name << " centre " << c << " threads " << threads;
        }
    }
}

TEST(KMeans, BoundedIterationsEqualPlainIterationsOverRandomScenes) {
    // Many small scenes of every shape the bounds can get wrong: lattices (exact ties everywhere),
    // points on a line or a plane, tufts at scales from a thousandth to a million, duplicates,
    // more centres than a neighbourhood holds and fewer, seeds repeated, and weights with zeros.
    std::mt19937 rng(77);
    int compared = 0;
    for (int scene = 0; scene < 48; ++scene) {
        const int shape = scene % 6;
        const std::size_t n = 300 + rng() % 4000;
        const std::size_t k = scene % 4 == 0 ? 2 + rng() % 24 : 26 + rng() % 90;
        const float scale = std::pow(10.0f, float(int(rng() % 10)) - 3.0f);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::normal_distribution<float> g(0.0f, 0.05f);
        std::vector<V3> tufts(1 + rng() % 40);
        for (V3& t : tufts) t = V3(u(rng), u(rng), u(rng));
        std::vector<V3> points(n);
        for (std::size_t i = 0; i < n; ++i) {
            V3 p;
            switch (shape) {
            case 0: p = V3(float(rng() % 9), float(rng() % 9), float(rng() % 3)); break;  // lattice
            case 1: p = V3(u(rng), 0.0f, 0.0f); break;                                     // a line
            case 2: p = V3(u(rng), u(rng), 0.0f); break;                                   // a plane
            case 3: p = tufts[rng() % tufts.size()] + V3(g(rng), g(rng), g(rng)); break;
            case 4: p = i > 0 && rng() % 3 == 0 ? points[rng() % i] : V3(u(rng), u(rng), u(rng)); break;
            default: p = rng() % 2 ? tufts[rng() % tufts.size()] : V3(u(rng), u(rng), u(rng)); break;
            }
            points[i] = V3(p.x * scale, p.y * scale, p.z * scale);
        }
        std::vector<float> weights(n);
        for (float& w : weights) w = rng() % 7 == 0 ? 0.0f : 0.25f * float(1 + rng() % 8);
        std::vector<Yvec4<float>> seeds(k);
        for (std::size_t c = 0; c < k; ++c) {
            const V3& p = points[scene % 5 == 0 ? (c / 2) % n : rng() % n];  // pairs of equal seeds in some
            seeds[c] = Yvec4<float>(p.x, p.y, p.z, 1.0f);
        }
        const float* w = scene % 2 ? weights.data() : nullptr;
        std::vector<unsigned> expected;
        std::vector<Yvec4<float>> reference = seeds;
        PlainIterations(expected, reference, points, w, 8);
        for (const int threads : {1, 7}) {
            Threads t(threads);
            std::vector<unsigned> ids(n);
            std::vector<Yvec4<float>> centres = seeds;
            YMavoClump::KMeansIterations(ids.data(), centres.data(), k, points.data(), n, w, 8);
            ASSERT_EQ(ids, expected) << "scene " << scene << " threads " << threads;
            for (std::size_t c = 0; c < k; ++c)
                for (int a = 0; a < 4; ++a)
                    ASSERT_EQ(centres[c][a], reference[c][a]) << "scene " << scene << " centre " << c;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 96);
}

TEST(KMeans, IterationsEndWhenNoIdChangesWithThePlainResult) {
    // Scenes that settle long before the count asked for: the iterations end at the first one that
    // changes no id, with the ids and centres of any plain count from there on.
    std::mt19937 rng(5);
    constexpr unsigned long asked = 5000;
    for (int scene = 0; scene < 12; ++scene) {
        const std::size_t n = 200 + rng() % 2500, k = 3 + rng() % 40;
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::normal_distribution<float> g(0.0f, 0.08f);
        std::vector<V3> tufts(2 + rng() % 30);
        for (V3& t : tufts) t = V3(u(rng), u(rng), u(rng));
        std::vector<V3> points(n);
        for (V3& p : points) p = tufts[rng() % tufts.size()] + V3(g(rng), g(rng), g(rng));
        std::vector<float> weights(n);
        for (float& w : weights) w = rng() % 9 == 0 ? 0.0f : 0.5f * float(1 + rng() % 4);
        std::vector<Yvec4<float>> seeds(k);
        for (Yvec4<float>& c : seeds) {
            const V3& p = points[rng() % n];
            c = Yvec4<float>(p.x, p.y, p.z, 1.0f);
        }
        const float* w = scene % 2 ? weights.data() : nullptr;
        std::vector<unsigned> ids(n);
        std::vector<Yvec4<float>> centres = seeds;
        const unsigned long used =
            YMavoClump::KMeansIterations(ids.data(), centres.data(), k, points.data(), n, w, asked);
        ASSERT_GT(used, 0u) << "scene " << scene;
        ASSERT_LT(used, asked) << "scene " << scene;
        for (const unsigned long plain : {used, used + 1, used + 7}) {
            std::vector<unsigned> expected;
            std::vector<Yvec4<float>> reference = seeds;
            PlainIterations(expected, reference, points, w, int(plain));
            ASSERT_EQ(ids, expected) << "scene " << scene << " plain " << plain;
            for (std::size_t c = 0; c < k; ++c)
                for (int a = 0; a < 4; ++a)
                    ASSERT_EQ(centres[c][a], reference[c][a]) << "scene " << scene << " centre " << c;
        }
    }
}

TEST(KMeans, CentresOnManyThreadsAreThePointOrderMeansOfTheirPoints) {
    // Enough points for the centres to be summed on all threads, with few centres and with so
    // many that the points are counted in fewer blocks than threads; weights (a zero weight here
    // and there, a tuft without any) and a point that is not finite (no centre).
    struct Case {
        std::size_t n, k;
    };
    for (const Case& test : {Case{70000, 300}, Case{70000, 30000}}) {
        std::mt19937 rng(unsigned(test.k));
        std::uniform_real_distribution<float> u(0.0f, 100.0f), wu(0.0f, 2.0f);
        std::vector<V3> points(test.n);
        std::vector<float> weights(test.n);
        for (std::size_t i = 0; i < test.n; ++i) {
            points[i] = V3(u(rng), u(rng), 0.1f * u(rng));
            weights[i] = i % 11 == 0 ? 0.0f : wu(rng);
        }
        points[5] = V3(std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
        std::vector<Yvec4<float>> seeds(test.k);
        for (std::size_t c = 0; c < test.k; ++c) {
            const std::size_t at = (c * 7919 + 1) % test.n;
            const V3& p = points[at == 5 ? 6 : at];  // every seed finite
            seeds[c] = Yvec4<float>(p.x, p.y, p.z, 1.0f);
        }
        for (const bool weighted : {false, true}) {
            const float* w = weighted ? weights.data() : nullptr;
            Threads t(16);
            std::vector<unsigned> ids(test.n);
            std::vector<Yvec4<float>> centres = seeds;
            YMavoBVH::PointsPartition partition;
            for (int it = 0; it < 3; ++it) {
                const std::vector<Yvec4<float>> before = centres;
                YMavoClump::KMeansIteration(ids.data(), partition, centres.data(), test.k, points.data(), test.n, w);
                EXPECT_EQ(ids[5], 0xFFFFFFFFu);
                std::vector<Yvec4<float>> expected = before;
                MeanUpdate(expected, ids, points, w);
                std::size_t live = 0;
                for (std::size_t c = 0; c < test.k; ++c) {
                    live += expected[c].w > 0.0f;
                    for (int a = 0; a < 4; ++a)
                        ASSERT_EQ(centres[c][a], expected[c][a])
                            << "centre " << c << " of " << test.k << " iteration " << it << " weighted " << weighted;
                }
                EXPECT_GT(live, test.k / 2);
            }
        }
    }
}

TEST(KMeans, StrandsEqualPlainProjectionAndIterations) {
    // The whole k-means against the plain projection and plain iterations, to the bit, on one and
    // on many threads.
    std::vector<V3> centres;
    for (int i = 0; i < 90; ++i) centres.push_back(V3(float(i % 10) * 4.0f, float(i % 3), float(i / 10) * 4.0f));
    const std::vector<Strand> strands = blobs(100000, 7, centres, 1.5f, 33);
    auto fur = furOf(strands);
    const YMavoStrand* const* list = fur->strands().data();
    const std::size_t n = strands.size(), k = 150;
    std::vector<const YMavoStrand*> seeds;
    for (std::size_t c = 0; c < k; ++c) seeds.push_back(list[c * 613]);
    for (const unsigned mask : {0x1u, 0x5u, 0x7u}) {
        const std::vector<V3> points = mask == 0x1u   ? PlainProjection<3>(list, n, mask)
                                       : mask == 0x5u ? PlainProjection<6>(list, n, mask)
                                                      : PlainProjection<9>(list, n, mask);
        std::vector<Yvec4<float>> plain(k);
        for (std::size_t c = 0; c < k; ++c) {
            const V3& p = points[std::size_t(seeds[c]->index())];
            plain[c] = Yvec4<float>(p.x, p.y, p.z, 1.0f);
        }
        std::vector<unsigned> expected(n);
        YMavoBVH::PointsPartition partition;
        for (int it = 0; it < 8; ++it)
            YMavoClump::KMeansIteration(expected.data(), partition, plain.data(), k, points.data(), n, nullptr);
        for (const int threads : {1, 16}) {
            Threads t(threads);
            std::vector<V3> projected(n);
            YMavoClump::ProjectStrandFeatures(projected.data(), list, n, mask, nullptr);
            for (std::size_t i = 0; i < n; ++i)
                for (int a = 0; a < 3; ++a)
                    ASSERT_EQ(projected[i][a], points[i][a]) << "strand " << i << " mask " << mask;
            std::vector<unsigned> ids(n);
            YMavoClump::ComputeClumpsKMeans(ids.data(), list, n, seeds.data(), k, 8, mask, nullptr, false);
            EXPECT_EQ(ids, expected) << "mask " << mask << " threads " << threads;
        }
    }
}

TEST(KMeans, MasksAndDegenerateSeeds) {
    struct Case {
        unsigned subset, mask;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 4}, Case{2, 5}, Case{3, 7}, Case{4, 3}, Case{5, 6}, Case{6, 3},
                          Case{7, 6}, Case{8, 7}, Case{9, 1}, Case{1000, 1}})
        EXPECT_EQ(YMavoClump::SelectStrandMaskFromPositionSubset(c.subset), c.mask) << c.subset;

    // Two groups of roots; seeds 0 and 1 at the same strand, seed 2 in the other group.
    std::vector<Strand> strands;
    for (int i = 0; i < 6; ++i) strands.push_back(line(3, V3(float(i) * 0.1f, 0, 0), V3(0, 1, 0)));
    for (int i = 0; i < 6; ++i) strands.push_back(line(3, V3(10.0f + float(i) * 0.1f, 0, 0), V3(0, 1, 0)));
    auto fur = furOf(strands);
    const YMavoStrand* const* list = fur->strands().data();
    const YMavoStrand* seeds[3] = {list[0], list[0], list[11]};
    std::vector<unsigned> ids(12), raw(12);
    YMavoClump::ComputeClumpsKMeans(raw.data(), list, 12, seeds, 3, 4, 0x8, nullptr, false);
    const unsigned first = raw[0];
    EXPECT_TRUE(first == 0u || first == 1u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(raw[i], first);
    for (int i = 6; i < 12; ++i) EXPECT_EQ(raw[i], 2u);
    YMavoClump::ComputeClumpsKMeans(ids.data(), list, 12, seeds, 3, 4, 0x8, nullptr, true);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ids[i], i < 6 ? 0u : 1u);

    // A zero-weight strand is assigned but does not pull its centre.
    std::vector<float> weights(12, 1.0f);
    weights[5] = 0.0f;
    std::vector<unsigned> weighted(12);
    YMavoClump::ComputeClumpsKMeans(weighted.data(), list, 12, seeds + 1, 2, 3, 0x1, weights.data(), false);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(weighted[i], i < 6 ? 0u : 1u);
}

TEST(KMeans, UpdateWritesTheGroomAttribute) {
    std::vector<Strand> strands;
    for (int i = 0; i < 8; ++i)
        strands.push_back(line(4, V3(float(i % 2) * 20.0f + float(i) * 0.01f, 0, 0), V3(0, 1, 0)));
    auto fur = furOf(strands);
    setEnabled(*fur, 3, false);
    ASSERT_TRUE(YMavoClump::UpdateClumpsKMeans(*fur, 2, 5, 0x1, true, nullptr, true));
    const int* ids = YMavoClump::GetClumpIdValues(*fur, nullptr);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids[3], -1);
    for (int i = 0; i < 8; ++i) {
        if (i == 3) continue;
        EXPECT_EQ(ids[i], i % 2) << i;
    }

    // More clumps than strands: every strand seeds its own clump.
    ASSERT_TRUE(YMavoClump::UpdateClumpsKMeans(*fur, 100, 2, 0x1, false, "Own", true));
    const int* own = YMavoClump::GetClumpIdValues(*fur, "Own");
    std::set<int> distinct(own, own + 8);
    EXPECT_EQ(distinct.size(), 8u);
    EXPECT_EQ(*distinct.rbegin(), 7);

    // No iteration writes no id.
    ASSERT_TRUE(YMavoClump::UpdateClumpsKMeans(*fur, 2, 0, 0x1, false, nullptr, true));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ids[i], -1);
}
