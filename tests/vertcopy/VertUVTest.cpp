// UV tables and matching by texture coordinates, against brute force over every record pair.

#include <gtest/gtest.h>

#include "vertcopy/YmVertUV.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

using ymVertCopy::auv_t;
using ymVertCopy::auvva_t;

// Vertices with one to three coordinates each.
struct Side {
    std::vector<std::vector<std::pair<float, float>>> uvs;
    void fill(auvva_t& t) const {
        t.allocv(int(uvs.size()));
        for (size_t k = 0; k < uvs.size(); ++k) {
            std::vector<float> us, vs;
            for (const auto& p : uvs[k]) {
                us.push_back(p.first);
                vs.push_back(p.second);
            }
            t.addvertexuvs(int(k), us.data(), vs.data(), int(us.size()));
        }
    }
};

double nearest2(const Side& A, size_t a, const Side& B, size_t b) {
    double best = 1e300;
    for (const auto& p : A.uvs[a])
        for (const auto& q : B.uvs[b]) {
            const double du = double(p.first) - q.first, dv = double(p.second) - q.second;
            best = std::min(best, du * du + dv * dv);
        }
    return best;
}

// Every pair within the tolerance, no B vertex twice, no unmatched A vertex with a free B vertex in
// reach.
void checkMatching(const Side& A, const Side& B, const std::vector<int>& map, double tol) {
    std::vector<int> usedB(B.uvs.size(), 0);
    std::vector<bool> matchedA(A.uvs.size(), false);
    for (size_t k = 0; k < map.size(); ++k) {
        if (map[k] < 0) continue;
        ASSERT_LT(size_t(map[k]), B.uvs.size());
        EXPECT_LE(nearest2(A, k, B, size_t(map[k])), tol * tol * (1 + 1e-5)) << k;
        EXPECT_EQ(++usedB[size_t(map[k])], 1) << "B vertex " << map[k] << " twice";
        matchedA[k] = true;
    }
    for (size_t a = 0; a < A.uvs.size(); ++a) {
        if (matchedA[a] || A.uvs[a].empty()) continue;
        for (size_t b = 0; b < B.uvs.size(); ++b) {
            if (!usedB[b] && !B.uvs[b].empty()) {
                EXPECT_GT(nearest2(A, a, B, b), tol * tol * (1 - 1e-5)) << a << " could have had " << b;
            }
        }
    }
}

TEST(VertUV, RandomLayoutsAgainstBruteForce) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> U(0.0f, 1.0f), J(-1e-4f, 1e-4f);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Side A, B;
        const int n = 300 + 100 * round;
        for (int k = 0; k < n; ++k) {
            std::vector<std::pair<float, float>> v;
            const int c = 1 + int(rng() % 3);
            for (int j = 0; j < c; ++j) v.emplace_back(U(rng), U(rng));
            A.uvs.push_back(v);
        }
        // B: a jittered copy in another order, with some vertices missing and some extra.
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        for (int k : order) {
            if (rng() % 10 == 0) continue;
            auto v = A.uvs[size_t(k)];
            for (auto& p : v) p = {p.first + J(rng), p.second + J(rng)};
            B.uvs.push_back(v);
        }
        for (int k = 0; k < n / 10; ++k) B.uvs.push_back({{U(rng), U(rng)}});
        if (round % 2) B.uvs.push_back({});  // a vertex without coordinates
        auvva_t ta, tb;
        A.fill(ta);
        B.fill(tb);
        const double tol = round < 3 ? 0.002 : 0.05;
        const std::vector<int> map = ymVertCopy::matchByUV(ta, tb, tol);
        checkMatching(A, B, map, tol);
    }
}

TEST(VertUV, IdenticalTablesGiveTheIdentity) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> U(0.0f, 1.0f);
    Side S;
    for (int k = 0; k < 500; ++k) S.uvs.push_back({{U(rng), U(rng)}, {U(rng), U(rng)}});
    auvva_t a, b;
    S.fill(a);
    S.fill(b);
    const std::vector<int> map = ymVertCopy::matchByUV(a, b, -1);
    ASSERT_EQ(map.size(), 500u);
    for (int k = 0; k < 500; ++k) EXPECT_EQ(map[size_t(k)], k);
}

TEST(VertUV, ABoxOfNoExtentEndsAfterOnePass) {
    // Every coordinate in one place: the radius starts at 0 and cannot double.
    Side A, B;
    // More A vertices than B ones, so that some stay unmatched after the first pass.
    for (int k = 0; k < 50; ++k) A.uvs.push_back({{0.5f, 0.5f}});
    for (int k = 0; k < 40; ++k) B.uvs.push_back({{0.5f, 0.5f}});
    auvva_t a, b;
    A.fill(a);
    B.fill(b);
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<int> map = ymVertCopy::matchByUV(a, b, 0.1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    checkMatching(A, B, map, 0.1);
    EXPECT_EQ(std::count_if(map.begin(), map.end(), [](int m) { return m >= 0; }), 40);
}

TEST(VertUV, TableBuildingBoxListAndHash) {
    auvva_t t;
    t.allocv(3);
    // Vertex 0's corners share one coordinate; vertex 1 has two, in corner order; vertex 2 none.
    const float u0[] = {0.25f, 0.25f, 0.25f}, v0[] = {0.5f, 0.5f, 0.5f};
    const float u1[] = {0.75f, 0.1f, 0.75f}, v1[] = {0.0f, 0.9f, 0.0f};
    t.addvertexuvs(0, u0, v0, 3);
    t.addvertexuvs(1, u1, v1, 3);
    t.addvertexuvs(2, nullptr, nullptr, 0);
    ASSERT_EQ(t.numuvs(), 3);
    EXPECT_EQ(t.uv(0).vert, t.vert(0));
    EXPECT_EQ(t.uv(1).u, 0.75f);
    EXPECT_EQ(t.uv(2).u, 0.1f);
    EXPECT_EQ(t.vert(0)->best, auvva_t::kFree);
    EXPECT_EQ(t.vert(2)->best, auvva_t::kUnused);
    const Ybbox2<float> b = t.bbox();
    EXPECT_EQ(b.min.x, 0.1f);
    EXPECT_EQ(b.max.x, 0.75f);
    EXPECT_EQ(b.min.y, 0.0f);
    EXPECT_EQ(b.max.y, 0.9f);
    auv_t* head = t.makelist();
    ASSERT_EQ(head, &t.uv(0));
    EXPECT_EQ(head->next, &t.uv(1));
    EXPECT_EQ(head->next->next->next, nullptr);
    // The last record of a bucket in array order comes first in its chain.
    std::vector<auv_t*> table(1, nullptr);
    t.fillhashtable(table, b, 10.0f);
    EXPECT_EQ(table[0], &t.uv(2));
    EXPECT_EQ(table[0]->next->next, &t.uv(0));

    // Many records: the array never moves them.
    auvva_t big;
    big.allocv(1);
    big.appenduv(0.0f, 0.0f, big.vert(0));
    auv_t* first = &big.uv(0);
    for (int i = 1; i < 5000; ++i) big.appenduv(float(i), 0.0f, big.vert(0));
    EXPECT_EQ(first, &big.uv(0));
    EXPECT_EQ(big.uv(4999).u, 4999.0f);

    auvva_t empty;
    const Ybbox2<float> e = empty.bbox();
    EXPECT_EQ(e.min.x, auvva_t::kFree);
    EXPECT_EQ(e.max.y, auvva_t::kUnused);
    EXPECT_EQ(empty.makelist(), nullptr);
    std::vector<auv_t*> t2(4, reinterpret_cast<auv_t*>(&empty));
    empty.fillhashtable(t2, e, 1.0f);
    for (auv_t* p : t2) EXPECT_EQ(p, nullptr);
    // No vertex records: an empty map.
    EXPECT_TRUE(ymVertCopy::matchByUV(empty, t, 1.0).empty());
}

TEST(VertUV, BucketsStayInTheTableForAnyCell) {
    for (int n : {30, 31, 1000})
        for (int cu : {0, 1, 130000, 1073741824})
            for (int cv : {0, 7, 2000000000}) {
                const int b = auvva_t::bucket(cu, cv, n);
                EXPECT_GE(b, 0);
                EXPECT_LT(b, n);
            }
    EXPECT_EQ(auvva_t::cellof(NAN, 1.0f), 0);
    EXPECT_EQ(auvva_t::cellof(1.0f, 0.0f), 0);
    EXPECT_EQ(auvva_t::cellof(1e30f, 1e-30f), 1073741824);
    EXPECT_EQ(auvva_t::cellof(2.5f, 1.0f), 2);
}

}  // namespace
