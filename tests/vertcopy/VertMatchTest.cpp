// Vertex sets and vertex matching of the vertex-copy node.
#include "vertcopy/YmVertMatch.h"
#include "yfrange/Yfrange.h"

#include <nanoflann.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

using ymVertCopy::vert_t;

namespace {

std::vector<int> decoded(int n, const std::vector<int>& tokens) {
    Yfrange_bv bits;
    ymVertCopy::decodeVertSet(bits, n, tokens.data(), int(tokens.size()));
    std::vector<int> out;
    for (int v = 0; v < n; ++v)
        if (bits.ismarked(v)) out.push_back(v);
    return out;
}

std::vector<int> encoded(int n, const std::vector<int>& members) {
    Yfrange_bv marks;
    for (int v : members) marks.mark(v);
    return ymVertCopy::encodeVertSet(marks, n);
}

TEST(VertSet, EncodesTheStoredForms) {
    struct Case {
        std::vector<int> members;
        std::vector<int> tokens;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
        {{5}, {5}},
        {{0, 1, 2, 3}, {-3}},
        {{3, 5, 7, 9}, {3, -9, -2}},
        {{}, {ymVertCopy::kNoVertex}},
        {{12, 40}, {ymVertCopy::kNoVertex}},  // only vertices at or above the count
        {{2, 6}, {2, 6}},
        {{1, 2, 3, 7}, {1, -3, 7}},
    };
    for (const Case& c : cases) EXPECT_EQ(encoded(10, c.members), c.tokens) << ::testing::PrintToString(c.members);
}

TEST(VertSet, DecodesTokensAgainstTheVertexCount) {
    struct Case {
        std::vector<int> tokens;
        std::vector<int> members;
    };
    const Case cases[] = {
        {{}, {}},
        {{ymVertCopy::kNoVertex}, {}},
        {{3, -9, -2}, {3, 5, 7, 9}},
        {{-3}, {0, 1, 2, 3}},
        {{5}, {5}},
        {{5, -7}, {5, 6, 7}},  // a range after a single value starts at that value
        {{INT32_MIN}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // up to the last vertex
        {{0, INT32_MIN, INT32_MIN}, {0}},                // a step of 2^31
        {{20, -5}, {5, 6, 7, 8, 9}},                     // downwards, cut at the count
        {{25, -4, -3}, {4, 7}},                          // downwards in steps of 3 from 25
        {{2, -8, -3, -9}, {2, 5, 8, 9}},                 // the current value is the written end
        {{-4, -30}, {0}},  // the negative token after a range is its step
        {{INT32_MAX, -2}, {2, 3, 4, 5, 6, 7, 8, 9}},     // down from far past the count
    };
    for (const Case& c : cases) EXPECT_EQ(decoded(10, c.tokens), c.members) << ::testing::PrintToString(c.tokens);
    // A whole range of the largest ints costs only the vertices it names.
    EXPECT_EQ(decoded(3, {0, INT32_MIN, -1}), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(decoded(0, {INT32_MIN}).empty());
}

TEST(VertSet, RandomSetsRoundTrip) {
    std::mt19937 rng(7);
    for (int n : {1, 2, 10, 37, 1000}) {
        for (int trial = 0; trial < 60; ++trial) {
            std::vector<int> members;
            const int mode = trial % 3;
            const double density = std::uniform_real_distribution<double>(0.05, 0.95)(rng);
            const int step = 1 + trial % 5;
            for (int v = 0; v < n; ++v) {
                const bool in = mode == 0   ? std::bernoulli_distribution(density)(rng)
                                : mode == 1 ? v % step == trial % step
                                            : (v / 7) % 2 == 0 || v % step == 0;
                if (in) members.push_back(v);
            }
            const std::vector<int> tokens = encoded(n, members);
            // The empty array stands for every vertex.
            std::vector<int> named = decoded(n, tokens);
            if (tokens.empty()) {
                named.resize(size_t(n));
                std::iota(named.begin(), named.end(), 0);
            }
            EXPECT_EQ(named, members) << "n " << n << " tokens " << ::testing::PrintToString(tokens);
        }
    }
}

TEST(VertSet, UseMarksTheRecordsInTheSet) {
    const std::vector<Yvec3<double>> points(10, Yvec3<double>(0, 0, 0));
    std::vector<vert_t> records = ymVertCopy::makeRecords(points.data(), 10, nullptr);
    // No stored set: records untouched, no restriction.
    records[4].best = 1.5;
    EXPECT_FALSE(ymVertCopy::useVertSet(records, nullptr, 0));
    EXPECT_EQ(records[4].best, 1.5);
    const std::vector<int> all = {INT32_MIN};
    EXPECT_FALSE(ymVertCopy::useVertSet(records, all.data(), 1));
    const std::vector<int> allButOne = {-8};
    EXPECT_TRUE(ymVertCopy::useVertSet(records, allButOne.data(), 1));
    EXPECT_LT(records[9].best, 0);
    EXPECT_GT(records[8].best, 0);
    const std::vector<int> none = {ymVertCopy::kNoVertex};
    EXPECT_TRUE(ymVertCopy::useVertSet(records, none.data(), 1));
    EXPECT_TRUE(std::all_of(records.begin(), records.end(), [](const vert_t& r) { return r.best < 0; }));
}

TEST(VertMatch, HashSizeIsEvenAtLeastThirtyWithCoprimeResidues) {
    struct Case {
        Yvec3<double> size;
        float cell;
        int limit;
    };
    const Case cases[] = {{{1, 2, 3}, 0.12f, 2000},  {{1, 1, 1}, 0.5f, 10},     {{10, 10, 10}, 0.01f, 200000},
                          {{0, 0, 0}, 0.0f, 64},      {{5, 5, 5}, 1e-30f, 1000}, {{1e30, 1e30, 1e30}, 1.0f, 5000},
                          {{100, 1, 1}, 1.0f, 1 << 20}, {{1, 1, 1}, 1.0f, 0}};
    for (const Case& c : cases) {
        const int n = ymVertCopy::_calchashsz(c.size, c.cell, c.limit);
        EXPECT_GE(n, 30);
        EXPECT_EQ(n % 2, 0);
        const int64_t r[6] = {16411 % n, 16417 % n, 16421 % n, n - 16411 % n, n - 16417 % n, n - 16421 % n};
        for (int i = 0; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j) {
                EXPECT_NE(r[i], r[j]) << n;
                EXPECT_EQ(std::gcd(r[i], r[j]), 1) << n;
            }
        // About the cell count, at most the limit, moved up only as far as the residues need.
        const double cells = std::ceil(c.size.x / c.cell) * std::ceil(c.size.y / c.cell) * std::ceil(c.size.z / c.cell);
        const double wanted = std::isfinite(cells) ? std::min<double>(cells, c.limit) : c.limit;
        EXPECT_LE(n, std::max(wanted, 30.0) + 64) << n;
    }
    EXPECT_EQ(ymVertCopy::_calchashsz({1, 1, 1}, 1.0f, 10) >= 30, true);
}

// Positions pair within the tolerance and, once done, no free A vertex has a free B vertex in reach.
struct Cloud {
    std::vector<Yvec3<double>> pts;
    double kdtree_get_pt(size_t i, size_t d) const { return pts[i][int(d)]; }
    size_t kdtree_get_point_count() const { return pts.size(); }
    template <class B>
    bool kdtree_get_bbox(B&) const { return false; }
};
using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, 3>;

double dist2(const Yvec3<double>& a, const Yvec3<double>& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

struct MatchRun {
    std::vector<int> map;
    Ybbox3<double> box;
};

MatchRun match(const std::vector<Yvec3<double>>& a, const std::vector<Yvec3<double>>& b, double maxdist) {
    std::vector<vert_t> A = ymVertCopy::makeRecords(a.data(), int(a.size()), nullptr);
    std::vector<vert_t> B = ymVertCopy::makeRecords(b.data(), int(b.size()), nullptr);
    const Ybbox3<double> box = ymVertCopy::matchingBox(A, B);
    return {ymVertCopy::matchByPosition(A, false, B, box, maxdist), box};
}

TEST(VertMatch, RandomCloudsPairWithinToleranceAndLeaveNoFreePairInReach) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> jitter(0.0, 0.004);
    for (int trial = 0; trial < 4; ++trial) {
        const int na = 1500 + 500 * trial, nb = na + 700;
        std::vector<Yvec3<double>> a(static_cast<size_t>(na));
        std::vector<Yvec3<double>> b;
        for (auto& p : a) p = Yvec3<double>(u(rng), 2 * u(rng), 3 * u(rng));
        for (const auto& p : a) b.push_back(Yvec3<double>(p.x + jitter(rng), p.y + jitter(rng), p.z + jitter(rng)));
        while (int(b.size()) < nb) b.push_back(Yvec3<double>(u(rng), 2 * u(rng), 3 * u(rng)));
        std::shuffle(b.begin(), b.end(), rng);
        const double maxdist = trial % 2 ? 0.02 : -1;
        const MatchRun run = match(a, b, maxdist);
        const double tol = maxdist >= 0 ? maxdist
                                        : ((run.box.max.x - run.box.min.x) + (run.box.max.y - run.box.min.y) +
                                           (run.box.max.z - run.box.min.z)) / 100.0;
        ASSERT_LE(run.map.size(), a.size());
        std::vector<char> taken(b.size(), 0);
        for (size_t k = 0; k < run.map.size(); ++k) {
            const int j = run.map[k];
            if (j < 0) continue;
            ASSERT_LT(size_t(j), b.size());
            EXPECT_FALSE(taken[size_t(j)]) << "B vertex " << j << " paired twice";
            taken[size_t(j)] = 1;
            EXPECT_LE(dist2(a[k], b[size_t(j)]), tol * tol * (1 + 1e-12));
        }
        if (!run.map.empty()) {
            EXPECT_GE(run.map.back(), 0);
        }
        Cloud cloud{b};
        Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        size_t unmatched = 0;
        for (size_t k = 0; k < a.size(); ++k) {
            if (k < run.map.size() && run.map[k] >= 0) continue;
            ++unmatched;
            // Brute force and the k-d tree agree: nothing free in reach.
            for (size_t j = 0; j < b.size(); ++j) {
                if (!taken[j]) {
                    EXPECT_GT(dist2(a[k], b[j]), tol * tol) << "A " << k << " B " << j;
                }
            }
            std::vector<std::pair<uint32_t, double>> hits;
            const double q[3] = {a[k].x, a[k].y, a[k].z};
            tree.radiusSearch(q, tol * tol, hits, nanoflann::SearchParams());
            for (const auto& h : hits) EXPECT_TRUE(taken[h.first]) << "A " << k << " B " << h.first;
        }
        // The jittered copies are within reach of nearly every A vertex.
        EXPECT_LT(unmatched, a.size() / 20);
    }
}

// The bucket walk of the matcher written out as its passes go: every B record of the covered cells'
// buckets in chain order, the last acceptable one of the nearest kept. The matcher must pair
// exactly as this does, ties and take-overs included.
std::vector<int> referenceMatch(std::vector<vert_t>& A, std::vector<vert_t>& B, const Ybbox3<double>& box, double maxdist) {
    const double sx = box.max.x - box.min.x, sy = box.max.y - box.min.y, sz = box.max.z - box.min.z;
    const double ext[3] = {sx, sy, sz};
    const double m = (sx + sy + sz) / 100.0, tol = maxdist >= 0 ? maxdist : m;
    std::vector<vert_t*> queue;
    for (vert_t& a : A) queue.push_back(&a);
    const int n = ymVertCopy::_calchashsz(Yvec3<double>(sx, sy, sz), float(2.0 * m), int(2 * B.size()));
    auto bucket = [n](long x, long y, long z) { return int((((x * 16411 + y * 16417 + z * 16421) % n) + n) % n); };
    for (double rho = m;;) {
        const double cell = 2.0078125 * rho;
        std::vector<std::vector<vert_t*>> chains(static_cast<size_t>(n));
        for (vert_t& p : B) {
            if (p.best < 0) continue;
            auto& chain = chains[size_t(bucket(long((p.pos[0] - box.min.x) / cell), long((p.pos[1] - box.min.y) / cell),
                                               long((p.pos[2] - box.min.z) / cell)))];
            chain.insert(chain.begin(), &p);  // pushed at the front
        }
        for (size_t i = 0; i < queue.size();) {
            vert_t* q = queue[i];
            int lo[3], hi[3];
            for (int c = 0; c < 3; ++c) {
                const double o = q->pos[c] - box.min[c];
                lo[c] = int(std::max(o - rho, 0.0) / cell);
                hi[c] = int(std::min(o + rho, ext[c]) / cell);
            }
            vert_t* cand = nullptr;
            if (lo[0] <= hi[0])
                for (int x = lo[0]; x <= hi[0]; ++x)
                    for (int y = lo[1]; y <= hi[1]; ++y)
                        for (int z = lo[2]; z <= hi[2]; ++z)
                            for (vert_t* p : chains[size_t(bucket(x, y, z))]) {
                                const double d2 = dist2(Yvec3<double>(p->pos[0], p->pos[1], p->pos[2]),
                                                        Yvec3<double>(q->pos[0], q->pos[1], q->pos[2]));
                                if (d2 <= tol * tol && d2 <= rho * rho && d2 <= q->best && (p->match < 0 || d2 < p->best)) {
                                    cand = p;
                                    q->best = d2;
                                }
                            }
            if (!cand) {
                ++i;
                continue;
            }
            queue.erase(queue.begin() + long(i));
            if (cand->match >= 0) {
                vert_t& r = A[size_t(cand->match)];
                r.best = std::numeric_limits<double>::max();
                r.match = -1;
                queue.insert(queue.begin() + long(i), &r);
            }
            cand->best = q->best;
            cand->match = int(q - A.data());
            q->match = int(cand - B.data());
        }
        if (queue.empty() || rho >= tol) break;
        rho *= 2;
        if (rho >= 1e37) break;
    }
    return ymVertCopy::storedMap(A);
}

TEST(VertMatch, PairsAsTheBucketWalkDoesTiesAndTakeOversIncluded) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 24; ++trial) {
        // Lattice points give many equal distances; repeated points give coincident records.
        std::uniform_int_distribution<int> cellPick(0, 9);
        std::vector<Yvec3<double>> a, b;
        const int na = 150 + 20 * trial, nb = 120 + 25 * trial;
        const double spacing = 0.01 * (1 + trial % 4);
        for (int k = 0; k < na; ++k)
            a.push_back(Yvec3<double>(spacing * cellPick(rng), spacing * cellPick(rng), spacing * cellPick(rng) + 0.5 * spacing * (k % 2)));
        for (int k = 0; k < nb; ++k)
            b.push_back(Yvec3<double>(spacing * cellPick(rng), spacing * cellPick(rng), spacing * cellPick(rng)));
        if (trial % 3 == 0) std::swap(a, b);
        std::vector<vert_t> A = ymVertCopy::makeRecords(a.data(), int(a.size()), nullptr);
        std::vector<vert_t> B = ymVertCopy::makeRecords(b.data(), int(b.size()), nullptr);
        std::vector<vert_t> A2 = A, B2 = B;
        const Ybbox3<double> box = ymVertCopy::matchingBox(A, B);
        const double maxdist = trial % 4 == 1 ? 0.0 : trial % 4 == 2 ? 3 * spacing : -1;
        EXPECT_EQ(ymVertCopy::matchByPosition(A, false, B, box, maxdist), referenceMatch(A2, B2, box, maxdist))
            << "trial " << trial;
    }
}

TEST(VertMatch, IdenticalShapesGiveTheIdentity) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    std::vector<Yvec3<double>> a(777);
    for (auto& p : a) p = Yvec3<double>(u(rng), u(rng), u(rng));
    std::vector<int> identity(a.size());
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(match(a, a, -1).map, identity);
    EXPECT_EQ(match(a, a, 0).map, identity);
}

TEST(VertMatch, DefaultToleranceIsAHundredthOfTheSummedExtents) {
    const Ybbox3<double> box(Yvec3<double>(0, 0, 0), Yvec3<double>(1, 2, 3));
    for (const auto& [offset, paired] : {std::pair{0.0599, true}, std::pair{0.0601, false}}) {
        const std::vector<Yvec3<double>> a = {Yvec3<double>(0.5, 1, 1.5)}, b = {Yvec3<double>(0.5 + offset, 1, 1.5)};
        std::vector<vert_t> A = ymVertCopy::makeRecords(a.data(), 1, nullptr);
        std::vector<vert_t> B = ymVertCopy::makeRecords(b.data(), 1, nullptr);
        EXPECT_EQ(ymVertCopy::matchByPosition(A, false, B, box, -1), paired ? std::vector<int>{0} : std::vector<int>{})
            << offset;
    }
}

TEST(VertMatch, ZeroDistancePairsOnlyCoincidentVertices) {
    const std::vector<Yvec3<double>> a = {{0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}};
    const std::vector<Yvec3<double>> b = {{0.5, 0.5, 0.5 + 1e-12}, {1, 1, 1}, {0, 0, 0}};
    EXPECT_EQ(match(a, b, 0).map, (std::vector<int>{2, 1}));
}

TEST(VertMatch, ANearerVertexTakesOverAndTheFirstSearchesAgain) {
    const Ybbox3<double> box(Yvec3<double>(0, 0, 0), Yvec3<double>(1, 1, 1));  // tolerance 0.03
    const std::vector<Yvec3<double>> a = {{0.51, 0.5, 0.5}, {0.505, 0.5, 0.5}};
    const std::vector<Yvec3<double>> b = {{0.5, 0.5, 0.5}, {0.49, 0.5, 0.5}};
    std::vector<vert_t> A = ymVertCopy::makeRecords(a.data(), 2, nullptr);
    std::vector<vert_t> B = ymVertCopy::makeRecords(b.data(), 2, nullptr);
    EXPECT_EQ(ymVertCopy::matchByPosition(A, false, B, box, -1), (std::vector<int>{1, 0}));
    EXPECT_EQ(B[0].match, 1);
    EXPECT_EQ(B[1].match, 0);
}

TEST(VertMatch, VertexSetsKeepVerticesOutOfPositionAndIndexMatching) {
    const std::vector<Yvec3<double>> pts = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    std::vector<vert_t> A = ymVertCopy::makeRecords(pts.data(), 4, nullptr);
    std::vector<vert_t> B = ymVertCopy::makeRecords(pts.data(), 4, nullptr);
    const std::vector<int> oddA = {1, -3, -2};  // A vertices 1 and 3
    const std::vector<int> lowB = {-1};         // B vertices 0 and 1
    const bool restricted = ymVertCopy::useVertSet(A, oddA.data(), 3);
    ASSERT_TRUE(restricted);
    ASSERT_TRUE(ymVertCopy::useVertSet(B, lowB.data(), 1));
    EXPECT_EQ(ymVertCopy::matchByIndex(A, B), (std::vector<int>{-1, 1}));
    Ybbox3<double> box(Yvec3<double>(-1, -1, -1), Yvec3<double>(4, 1, 1));
    EXPECT_EQ(ymVertCopy::matchByPosition(A, restricted, B, box, -1), (std::vector<int>{-1, 1}));
}

TEST(VertMatch, BoundsArePaddedAndTransformed) {
    const std::vector<Yvec3<double>> pts = {{0, 0, 0}, {1, 2, 3}};
    Yhmat3<double> m;
    m.settranslation(Yvec3<double>(10, 0, 0));
    std::vector<vert_t> moved = ymVertCopy::makeRecords(pts.data(), 2, &m);
    EXPECT_EQ(moved[1].pos[0], 11.0);
    Ybbox3<double> box;
    ymVertCopy::_calcbounds(box, moved);
    EXPECT_LT(box.min.x, 10.0);
    EXPECT_GT(box.max.x, 11.0);
    EXPECT_NEAR(box.max.z - box.min.z, 3.0 * (1 + 2 * std::ldexp(1.0, -16)), 1e-15);
    Ybbox3<double> empty;
    ymVertCopy::_calcbounds(empty, {});
    EXPECT_TRUE(empty.isempty());
}

TEST(VertMap, StoredMapsNameOnlyVerticesOfBothShapesIndexedByTheSmallerSide) {
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    using Pairs = std::vector<std::pair<int, int>>;
    const struct {
        std::vector<int> map;
        int S, D;
        Pairs pairs;  // (source, driven)
    } cases[] = {
        // More source vertices: entry k is driven vertex k's source vertex; entries past the
        // driven count pair nothing.
        {{3, -1, 9, hi, lo, 4, 0}, 12, 5, {{3, 0}, {9, 2}}},
        {{12, 11}, 12, 5, {{11, 1}}},
        // As many or more driven vertices: entry k is source vertex k's driven vertex.
        {{0, 7, -1, 9, 100, 2}, 5, 12, {{0, 0}, {1, 7}, {3, 9}}},
        {{4, 3, 2, 1}, 4, 4, {{1, 3}, {2, 2}, {3, 1}}},
        {{}, 4, 4, {}},
        // A shape without vertices, or one that gave none, pairs nothing.
        {{0, 0}, 0, 3, {}},
        {{0, 0}, 3, -1, {}},
    };
    for (const auto& c : cases) {
        Pairs got;
        ymVertCopy::forEachMapPair(c.map.data(), unsigned(c.map.size()), c.S, c.D,
                                   [&](int s, int d) { got.emplace_back(s, d); });
        EXPECT_EQ(got, c.pairs) << "S " << c.S << " D " << c.D << " entries " << c.map.size();
    }
}

}  // namespace
