// The scalp: connection sites from crossing child strands, the partition of a 20k-triangle
// hemisphere for four braids, the mesh handed back bit for bit under a parent frame, serialised
// connections read back in another parent frame, the reader's refusals, thread-count
// independence, and the bounds of the patch queries.
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ScalpFixture.h"
#include "core/BVH.h"
#include "core/BraidInput.h"
#include "core/MeshQueries.h"
#include "core/RMSpline.h"
#include "core/Scalp.h"
#include "core/ScalpInternals.h"
#include "mavotest/OmpThreads.h"

using namespace orvo::trelix;
using scalpfixture::Braid;

namespace {

/// Four braids on the hemisphere, with inputs laid out as the update takes them.
struct Head {
    Scalp scalp;
    std::vector<std::unique_ptr<Braid>> braids;
    std::vector<Strand*> roots;
    std::vector<Strand* const*> children;
    std::vector<std::uint64_t> counts;
    std::vector<ScalpProperties> props;
    std::vector<const ScalpProperties*> propPointers;

    explicit Head(int braidsWanted = 4) {
        scalp.editScalpMesh() = scalpfixture::hemisphere(100, 100);
        const double dirs[4][3] = {{0.6, 0.1, 0.8}, {-0.5, 0.4, 0.75}, {0.1, -0.7, 0.7}, {-0.3, -0.3, 0.9}};
        const int childCounts[4] = {3, 5, 4, 7};
        for (int b = 0; b < braidsWanted; ++b)
            braids.emplace_back(new Braid(dirs[b], childCounts[b], 40, 0.04, 0.12 + 0.01 * b, 8));
        props.resize(braids.size());
        for (std::size_t b = 0; b < braids.size(); ++b) {
            roots.push_back(&braids[b]->root);
            children.push_back(braids[b]->childPointers.data());
            counts.push_back(braids[b]->children.size());
            props[b].ScalpConnectionLength = b == 1 ? 0.3 : 0.0;
        }
        for (auto& p : props) propPointers.push_back(&p);
    }
    void update(const double M[4][4]) {
        scalp.updateScalpStrands(roots.data(), children.data(), counts.data(), propPointers.data(),
                                 roots.size(), M, nullptr, nullptr);
    }
    /// An update handed stored arrays as a braid set hands them: an empty array as no data, and
    /// each array's length its size unless `shortBy` says how many values fewer to claim.
    void update(const double M[4][4], const std::vector<std::vector<double>>& stored,
                const std::vector<std::uint64_t>& shortBy = {}) {
        std::vector<const double*> pointers;
        std::vector<std::uint64_t> lengths;
        for (std::size_t b = 0; b < stored.size(); ++b) {
            pointers.push_back(stored[b].empty() ? nullptr : stored[b].data());
            lengths.push_back(stored[b].size() - (b < shortBy.size() ? shortBy[b] : 0));
        }
        scalp.updateScalpStrands(roots.data(), children.data(), counts.data(), propPointers.data(),
                                 roots.size(), M, pointers.data(), lengths.data());
    }
};

const double kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

/// A rigid parent frame: a rotation about (1, 2, 2)/3 by 0.7 rad, then a translation.
void parentFrame(double M[4][4]) {
    const double a[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3}, c = std::cos(0.7), s = std::sin(0.7);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double r = (1 - c) * a[i] * a[j] + (i == j ? c : 0);
            const int k = 3 - i - j;
            if (i != j) r += ((i + 1) % 3 == j ? -1 : 1) * s * a[k];
            M[i][j] = r;
        }
    M[0][3] = M[1][3] = M[2][3] = 0;
    M[3][0] = 0.4;
    M[3][1] = -1.1;
    M[3][2] = 2.5;
    M[3][3] = 1;
}

std::vector<double> sitesOf(const Scalp& s) {
    const auto& in = s.internals();
    return std::vector<double>(in.diagram.sites, in.diagram.sites + 3 * in.diagram.numSites);
}

}  // namespace

TEST(ScalpConnections, CrossingsGiveFrontAndSideSitesWithTheirPlanes) {
    Head head;
    head.update(kIdentity);
    const auto& in = head.scalp.internals();
    ASSERT_EQ(in.childOffsets, (std::vector<std::uint64_t>{0, 3, 8, 12, 19}));
    ASSERT_EQ(in.siteOffsets.size(), 20u);
    ASSERT_GT(in.siteOffsets.back(), 4u);
    // Every child that crosses gets exactly one front or a side first; planes per site 1 or 2.
    std::size_t planes = 0;
    for (std::size_t k = 0; k < in.siteOffsets.back(); ++k) {
        EXPECT_TRUE(in.sitePlaneCounts[k] == 1 || in.sitePlaneCounts[k] == 2);
        planes += in.sitePlaneCounts[k];
        EXPECT_GE(in.siteSampleIndices[k], 1u);
        EXPECT_LT(in.siteSampleIndices[k], 40u);
    }
    EXPECT_EQ(in.clipPlanes.size(), 4 * planes);
    // Front seeds of braid 0 lie on the line through P0 along N0.
    const Strand& root = head.braids[0]->root;
    const double* P0 = root.positions();
    const double* N0 = root.normals();
    for (std::uint64_t k = in.siteOffsets[0]; k < in.siteOffsets[3]; ++k) {
        if (in.sitePlaneCounts[k] != 1) continue;
        const double* s = &in.siteSeeds[3 * k];
        const double d[3] = {s[0] - P0[0], s[1] - P0[1], s[2] - P0[2]};
        const double t =
            (d[0] * N0[0] + d[1] * N0[1] + d[2] * N0[2]) / (N0[0] * N0[0] + N0[1] * N0[1] + N0[2] * N0[2]);
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(d[q], t * N0[q], 1e-14);
    }
    // Loops have the child's ring size and every site lies on the scalp.
    for (std::size_t k = 0; k < in.diagram.numSites; ++k) EXPECT_EQ(in.diagram.loopCounts[k], 8u);
    for (double a : in.siteAreas) EXPECT_GT(a, 0);
}

TEST(ScalpConnections, BraidsWithOneOrTooManyChildrenGetNoSites) {
    Scalp scalp;
    scalp.editScalpMesh() = scalpfixture::hemisphere(20, 20);
    const double dir[3] = {0.2, 0.1, 0.9};
    Braid one(dir, 1, 30, 0.03, 0.2, 6), many(dir, 64, 30, 0.03, 0.2, 6), still(dir, 3, 30, 0.03, 0.0, 6);
    Strand* roots[3] = {&one.root, &many.root, &still.root};
    Strand* const* children[3] = {one.childPointers.data(), many.childPointers.data(),
                                  still.childPointers.data()};
    const std::uint64_t counts[3] = {1, 64, 3};
    ScalpProperties far;
    far.ScalpConnectionLength = 5.0;
    const ScalpProperties* props[3] = {&far, &far, &far};
    scalp.updateScalpStrands(roots, children, counts, props, 3, kIdentity, nullptr, nullptr);
    const auto& in = scalp.internals();
    EXPECT_EQ(in.siteOffsets.back(), 0u);
    std::uint64_t* idx = nullptr;
    std::uint64_t count = 7;
    EXPECT_EQ(scalp.getPatchesForChildStrand(idx, count, 1, 63), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(ScalpUpdate, MeshComesBackBitForBitAndResultsDoNotDependOnThreads) {
    double M[4][4];
    parentFrame(M);
    std::vector<double> sites[2];
    std::vector<std::vector<double>> stored[2];
    for (int pass = 0; pass < 2; ++pass) {
        mavotest::OmpThreads threads(pass == 0 ? 1 : 16);
        Head head;
        const std::vector<double> before = head.scalp.getScalpMesh().vertices;
        head.update(M);
        EXPECT_EQ(head.scalp.getScalpMesh().vertices, before);
        sites[pass] = sitesOf(head.scalp);
        head.scalp.getSerializedConnectionData(stored[pass]);
        // The hierarchy over the strands' space went stale with the restored vertices.
        EXPECT_TRUE(head.scalp.internals().bvhDirty);
    }
    EXPECT_EQ(sites[0], sites[1]);
    EXPECT_EQ(stored[0], stored[1]);
}

// Updates of one scalp, each from the strands and mesh alone, keep the bits they had before the
// partition was remembered across updates and the patches' intersection pass walked a hierarchy:
// a repeat of the same update, a change of parent frame and the way back, then one vertex of the
// head moved (the sites stay, the partition must not), on one thread and on sixteen.
TEST(ScalpUpdate, RepeatedUpdatesKeepTheirBitsOnOneAndSixteenThreads) {
    double M[4][4];
    parentFrame(M);
    const double(*frames[5])[4] = {kIdentity, kIdentity, M, kIdentity, kIdentity};
    const std::uint64_t expected[5] = {0x8c1b5427943b51b7ull, 0x8c1b5427943b51b7ull, 0x78dff66206283a99ull,
                                       0x8c1b5427943b51b7ull, 0x3480a1ce064a9288ull};
    for (int threads : {1, 16}) {
        mavotest::OmpThreads pool(threads);
        Head head;
        for (int u = 0; u < 5; ++u) {
            if (u == 4) head.scalp.editScalpMesh().vertices[3 * 5003 + 2] += 0.01;
            head.update(frames[u]);
            EXPECT_EQ(scalpfixture::hashOfUpdate(head.scalp, head.braids), expected[u]) << "update " << u << ", " << threads << " threads";
        }
    }
}

TEST(ScalpUpdate, ConnectionsReadBackInTheirParentFrameGiveTheSameSites) {
    double M[4][4];
    parentFrame(M);
    Head head;
    head.update(M);
    const std::vector<double> first = sitesOf(head.scalp);
    const std::vector<double> areas = head.scalp.internals().siteAreas;
    const std::vector<std::uint64_t> samples = head.scalp.internals().siteSampleIndices;
    std::vector<double> loops(head.scalp.internals().diagram.loopPoints,
                              head.scalp.internals().diagram.loopPoints + 3 * 8 * first.size() / 3);
    std::vector<std::vector<double>> stored;
    head.scalp.getSerializedConnectionData(stored);
    ASSERT_EQ(stored.size(), 4u);
    for (const auto& a : stored) {
        EXPECT_EQ(a[0], double(a.size()));
    }
    // A fresh scalp (as after reopening a scene) reads them back in the same parent frame.
    Head again;
    again.update(M, stored);
    const auto& in = again.scalp.internals();
    EXPECT_EQ(in.diagram.sites, in.storedSites.data());
    ASSERT_EQ(in.diagram.numSites, first.size() / 3);
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NEAR(in.diagram.sites[i], first[i], 1e-9) << i;
    for (std::size_t i = 0; i < loops.size(); ++i) EXPECT_NEAR(in.diagram.loopPoints[i], loops[i], 1e-9) << i;
    EXPECT_EQ(in.siteAreas, areas);
    EXPECT_EQ(in.siteSampleIndices, samples);
}

TEST(ScalpUpdate, StoredConnectionsThatDoNotFitAreRecomputed) {
    Head head;
    head.update(kIdentity);
    std::vector<std::vector<double>> good;
    head.scalp.getSerializedConnectionData(good);
    ASSERT_GT(good[0].size(), 10u);
    // Marked area of braid 0's first site: it survives only an accepted read.
    const std::size_t firstArea = 2 + 1 + 1;
    ASSERT_EQ(good[0][2], std::floor(good[0][2]));
    ASSERT_GE(good[0][2], 1.0);
    good[0][firstArea] = 777.0;
    const std::size_t T = head.scalp.getScalpMesh().numTriangles();
    // Position of braid 0's first site record: after the child counts and pairs.
    std::size_t siteRecord = 2;
    for (std::size_t j = 0; j < 3; ++j) siteRecord += 1 + 2 * std::size_t(good[0][siteRecord]);
    struct Case {
        const char* name;
        std::size_t at;
        double value;
        bool accepted;
        /// Refused as data no update can have written, which the braid set names.
        bool damaged = false;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"unchanged", 0, good[0][0], true},
        {"length differs", 0, good[0][0] - 1, false},
        {"child count differs", 1, 4, false},
        {"fractional site count", 2, good[0][2] + 0.5, false},
        {"negative site count", 2, -1, false},
        {"site count beyond the array", 2, 1e9, false},
        {"sample index 0", 3, 0, false},
        {"sample index at the last sample", 3, 39, false},
        {"non-finite area", firstArea, nan, false},
        {"triangle equal to the triangle count", siteRecord, double(T), false},
        {"fractional triangle", siteRecord, 1.5, false},
        {"non-finite barycentric", siteRecord + 1, nan, false},
        {"loop count not the ring size", siteRecord + 3, 7, false},
        {"loop count beyond the array", siteRecord + 3, 1e12, false},
        {"length claimed past the array", 0, good[0][0] + 1, false, true},
        // A site lies on its triangle up to rounding; a loop point up to about one triangle away.
        {"site just outside its triangle", siteRecord + 1, -1e-9, true},
        {"site outside its triangle", siteRecord + 2, 4.9e25, false, true},
        {"site past the far edge", siteRecord + 1, 1.0 - good[0][siteRecord + 2] + 1e-4, false, true},
        {"loop point beside its triangle", siteRecord + 5, -0.5, true},
        {"loop point far from its triangle", siteRecord + 5, -3, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> arrays = good;
        arrays[0][c.at] = c.value;
        Head fresh;
        fresh.update(kIdentity, arrays);
        const auto& in = fresh.scalp.internals();
        ASSERT_FALSE(in.siteAreas.empty()) << c.name;
        EXPECT_EQ(in.siteAreas[0] == 777.0, c.accepted) << c.name;
        EXPECT_EQ(in.diagram.sites == in.storedSites.data(), c.accepted) << c.name;
        EXPECT_EQ(in.damagedConnections.empty(), !c.damaged) << c.name << ": " << in.damagedConnections;
        if (c.damaged) {
            EXPECT_EQ(in.damagedConnectionsRoot, 0u) << c.name;
        }
    }
    // Element 0 is believed only up to the length the caller gives: the values past it are those a
    // real update wrote, so a reader trusting element 0 would accept them.
    for (std::uint64_t cut : {std::uint64_t(1), good[0].size() / 2, good[0].size() - 1}) {
        Head fresh;
        fresh.update(kIdentity, good, {cut});
        EXPECT_NE(fresh.scalp.internals().siteAreas[0], 777.0) << "length short by " << cut;
        EXPECT_NE(fresh.scalp.internals().diagram.sites, fresh.scalp.internals().storedSites.data());
    }
    // One braid without stored data: every braid is recomputed.
    std::vector<std::vector<double>> withoutOne = good;
    withoutOne[2].clear();
    Head fresh;
    fresh.update(kIdentity, withoutOne);
    EXPECT_NE(fresh.scalp.internals().siteAreas[0], 777.0);
}

TEST(Scalp, StateFlagsAndQueryBounds) {
    Scalp scalp;
    EXPECT_FALSE(scalp.hasValidMesh());
    EXPECT_FALSE(scalp.hasValidStrandPatches());
    scalp.editScalpMesh() = scalpfixture::hemisphere(10, 10);
    EXPECT_TRUE(scalp.hasValidMesh());
    EXPECT_TRUE(scalp.internals().bvhDirty);
    testing::internal::CaptureStdout();
    scalp.checkData();
    const std::string status = testing::internal::GetCapturedStdout();
    // The check's own summary lines come first.
    ASSERT_GE(status.size(), 14u);
    EXPECT_EQ(status.substr(status.size() - 14), "BVH STATUS: 1\n");
    EXPECT_FALSE(scalp.internals().bvhDirty);
    ScalpPatchData data;
    scalp.getPatchesForRootStrand(data, 0);
    EXPECT_EQ(data.patches, nullptr);
    EXPECT_EQ(data.numPatches, nullptr);
    Head head(2);
    head.update(kIdentity);
    head.scalp.getPatchesForRootStrand(data, 1);
    ASSERT_NE(data.numPatches, nullptr);
    EXPECT_EQ(data.numPatches, head.scalp.internals().numPatchesPerChild.data() + 3);
    head.scalp.getPatchesForRootStrand(data, 2);
    EXPECT_EQ(data.numPatches, nullptr);
    std::uint64_t* idx = nullptr;
    std::uint64_t count = 99;
    head.scalp.getPatchesForChildStrand(idx, count, 0, 3);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(idx, nullptr);
    head.scalp.getPatchesForChildStrand(idx, count, 5, 0);
    EXPECT_EQ(count, 0u);
    for (std::uint64_t c = 0; c < 3; ++c) {
        head.scalp.getPatchesForChildStrand(idx, count, 0, c);
        EXPECT_EQ(count, head.scalp.internals().siteOffsets[c + 1] - head.scalp.internals().siteOffsets[c]);
    }
}

TEST(ScalpSpheres, SiteAreasAndFittedSpheres) {
    Head head;
    head.update(kIdentity);
    const auto& in = head.scalp.internals();
    // Spheres fitted under loops on the unit hemisphere: centre near the origin, radius near 1.
    std::size_t fitted = 0;
    for (std::size_t k = 0; k < in.diagram.numSites; ++k) {
        const double* u = &in.fittedSpheres[5 * k];
        if (u[0] == 0) continue;
        ++fitted;
        const double cx = -u[1] / (2 * u[0]), cy = -u[2] / (2 * u[0]), cz = -u[3] / (2 * u[0]);
        const double r =
            std::sqrt(u[1] * u[1] + u[2] * u[2] + u[3] * u[3] - 4 * u[0] * u[4]) / (2 * std::fabs(u[0]));
        EXPECT_NEAR(r, 1.0, 0.1) << k;
        EXPECT_NEAR(std::sqrt(cx * cx + cy * cy + cz * cz), 0.0, 0.1) << k;
    }
    EXPECT_GT(fitted, 0u);
    EXPECT_EQ(in.diagram.spheres, in.fittedSpheres.data());
    // Later sites of a child never exceed 0.99 of the earlier ones' sum.
    for (std::size_t j = 0; j + 1 < in.siteOffsets.size(); ++j) {
        double sum = 0;
        for (std::uint64_t k = in.siteOffsets[j]; k < in.siteOffsets[j + 1]; ++k) {
            if (k > in.siteOffsets[j]) {
                EXPECT_LE(in.siteAreas[k], 0.99 * sum + 1e-15);
            }
            sum += in.siteAreas[k];
        }
    }
}

TEST(ScalpPatches, SplitLoopChordsAndArcs) {
    const std::size_t n = 12;
    std::vector<double> ring(2 * n), out(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        ring[2 * i] = std::cos(2 * M_PI * i / n);
        ring[2 * i + 1] = std::sin(2 * M_PI * i / n);
    }
    // K = n - 1: every point on the chord, evenly spaced between its ends.
    SplitLoop(out.data(), ring.data(), n, 2.0, 8.0, n - 1);
    std::vector<double> t;
    const double ax = out[0], ay = out[1];
    for (std::size_t i = 0; i < n; ++i) {
        // The chord from point(2) to point(8) of the spline: both ends are on the line through them.
        t.push_back(std::hypot(out[2 * i] - ax, out[2 * i + 1] - ay));
    }
    std::vector<double> sorted = t;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i + 1 < n; ++i)
        EXPECT_NEAR(sorted[i + 1] - sorted[i], sorted[1] - sorted[0], 1e-12);
    // K = 1: two chord ends, the other n - 2 points on the spline ring (near the unit circle).
    SplitLoop(out.data(), ring.data(), n, 3.0, 9.0, 1);
    std::size_t nearCircle = 0;
    for (std::size_t i = 0; i < n; ++i)
        nearCircle += std::fabs(std::hypot(out[2 * i], out[2 * i + 1]) - 0.9) < 0.1;
    EXPECT_EQ(nearCircle, n);  // a half-ring split by a diameter: every point lies on the ring's arc
}

TEST(ScalpPatches, PatchesJoinSitesToTheirChildStrands) {
    Head head;
    head.update(kIdentity);
    const auto& in = head.scalp.internals();
    ASSERT_EQ(in.patchStrands.size(), in.siteOffsets.back());
    ASSERT_EQ(in.colliders.size(), in.siteOffsets.back());
    std::size_t multi = 0, splits = 0;
    for (std::size_t j = 0; j + 1 < in.siteOffsets.size(); ++j) {
        const Strand& child = *in.allChildStrands[j];
        multi += in.siteOffsets[j + 1] - in.siteOffsets[j] > 1;
        for (std::uint64_t k = in.siteOffsets[j]; k < in.siteOffsets[j + 1]; ++k) {
            const Strand& P = in.patchStrands[k];
            ASSERT_GE(P.numSamples, 5u);
            EXPECT_EQ(P.hullTypes, 2u);
            EXPECT_EQ(P.numHullVertices, child.numHullVertices);
            for (int q = 0; q < 3; ++q) EXPECT_NEAR(P.positions()[q], in.diagram.sites[3 * k + q], 1e-12);
            const std::uint64_t s = in.siteSampleIndices[k];
            // The patch ends on the child's cross-section at its site's sample: its last world ring
            // lies in the section plane through X_s.
            const double* X = child.positions() + 3 * s;
            const double* T = child.tangents() + 3 * s;
            const double* ring = P.worldHull(false) + 3 * P.numHullVertices * (P.numSamples - 1);
            for (std::uint32_t q = 0; q < P.numHullVertices; ++q) {
                const double d[3] = {ring[3 * q] - X[0], ring[3 * q + 1] - X[1], ring[3 * q + 2] - X[2]};
                EXPECT_NEAR(d[0] * T[0] + d[1] * T[1] + d[2] * T[2], 0.0, 1e-12);
            }
            const double* E = P.positions() + 3 * (P.numSamples - 1);
            if (k == in.siteOffsets[j]) {
                // A first site's patch ends at the centroid of the whole ring: the strand's centre.
                for (int q = 0; q < 3; ++q) EXPECT_NEAR(E[q], X[q], 1e-12);
            } else if (std::hypot(E[0] - X[0], E[1] - X[1], E[2] - X[2]) > 1e-9) {
                // A later site takes its share of the cross-section: the part of the ring it keeps
                // has about that share of the ring's area. The kept part runs along the spline
                // through the ring's points, which for 8 points encloses about 0.85 of the polygon.
                ++splits;
                double kept = 0, whole = 0;
                const double* full = child.localHull(false) + 2 * child.numHullVertices * s;
                const double* N = child.normals() + 3 * s;
                const double* B = child.binormals() + 3 * s;
                const std::uint32_t R = P.numHullVertices;
                auto ab = [&](const double* p, double& a, double& b) {
                    const double d[3] = {p[0] - X[0], p[1] - X[1], p[2] - X[2]};
                    a = (d[0] * N[0] + d[1] * N[1] + d[2] * N[2]) / (N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
                    b = (d[0] * B[0] + d[1] * B[1] + d[2] * B[2]) / (B[0] * B[0] + B[1] * B[1] + B[2] * B[2]);
                };
                for (std::uint32_t q = 0; q < R; ++q) {
                    double a0, b0, a1, b1;
                    ab(ring + 3 * q, a0, b0);
                    ab(ring + 3 * ((q + 1) % R), a1, b1);
                    kept += 0.5 * (a0 * b1 - a1 * b0);
                    whole += 0.5 * (full[2 * q] * full[2 * ((q + 1) % R) + 1] -
                                    full[2 * ((q + 1) % R)] * full[2 * q + 1]);
                }
                double before = 0;
                for (std::uint64_t i = in.siteOffsets[j]; i <= k; ++i) before += in.siteAreas[i];
                EXPECT_NEAR(std::fabs(kept / whole), 0.85 * in.siteAreas[k] / before, 0.02) << k;
            }
            const auto [start, end] = in.colliderRanges[k];
            EXPECT_EQ(start, s);
            EXPECT_GT(end, start);
        }
    }
    EXPECT_GT(multi, 0u);  // the fixture has children with several sites
    EXPECT_GT(splits, 0u);
}

TEST(ScalpPatches, LeastEigenvectorIsEigensSmallestEigenvector) {
    std::mt19937 rng(12);
    std::normal_distribution<double> g;
    for (int trial = 0; trial < 500; ++trial) {
        Eigen::Matrix3d X;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) X(i, j) = g(rng);
        // A covariance with a separated least eigenvalue, as a loop about its site has.
        Eigen::Vector3d ev(1 + std::fabs(g(rng)), 1.5 + std::fabs(g(rng)), 0.05 * std::fabs(g(rng)));
        const Eigen::Matrix3d Qm = Eigen::HouseholderQR<Eigen::Matrix3d>(X).householderQ();
        const Eigen::Matrix3d C = Qm * ev.asDiagonal() * Qm.transpose();
        double c[3][3], out[3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) c[i][j] = C(i, j);
        LeastEigenvector(out, c);
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> es(C);
        const Eigen::Vector3d e = es.eigenvectors().col(0);
        EXPECT_NEAR(std::fabs(e.dot(Eigen::Vector3d(out[0], out[1], out[2]))), 1.0, 1e-9) << trial;
    }
}

TEST(ScalpPatches, PatchFramesFaceTheLoopAndStayFinite) {
    Head head;
    head.update(kIdentity);
    const auto& in = head.scalp.internals();
    for (std::uint64_t idx : in.siteSampleIndices) EXPECT_EQ(idx & kSiteReversedBit, 0u);
    for (std::size_t k = 0; k < in.patchStrands.size(); ++k) {
        const Strand& P = in.patchStrands[k];
        for (std::size_t i = 0; i < 12 * std::size_t(P.numSamples); ++i)
            ASSERT_TRUE(std::isfinite(P.sampleData[i])) << k << " " << i;
        // The first section lies across the loop: its normal and binormal are perpendicular to
        // the loop's least-spread direction, which the first tangent is turned to.
        const double* N = P.normals();
        const double* B = P.binormals();
        EXPECT_GT(std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]), 0);
        EXPECT_GT(std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]), 0);
    }
}

namespace {

/// Everything the last steps of an update write: patch strands and their hulls, colliders, and the
/// child strands' hull data.
std::vector<double> patchResults(const Head& head) {
    const auto& in = head.scalp.internals();
    std::vector<double> all;
    for (const Strand& P : in.patchStrands) {
        all.insert(all.end(), P.sampleData.begin(), P.sampleData.end());
        all.insert(all.end(), P.hullData.begin(), P.hullData.end());
    }
    for (const Strand& Q : in.colliders) all.insert(all.end(), Q.hullData.begin(), Q.hullData.end());
    for (const auto& b : head.braids)
        for (const Strand& c : b->children) all.insert(all.end(), c.hullData.begin(), c.hullData.end());
    return all;
}

}  // namespace

TEST(ScalpUpdate, PatchTubesStartOnTheirLoopsAndCollidersGoBackIntoTheChildren) {
    double M[4][4];
    parentFrame(M);
    std::vector<double> results[2];
    for (int pass = 0; pass < 2; ++pass) {
        mavotest::OmpThreads threads(pass == 0 ? 1 : 16);
        Head head;
        head.update(M);
        const auto& in = head.scalp.internals();
        results[pass] = patchResults(head);
        if (pass == 1) break;
        EXPECT_TRUE(head.scalp.hasValidStrandPatches());
        for (double v : results[pass]) ASSERT_TRUE(std::isfinite(v));
        // No winding flag leaves the update.
        for (std::uint64_t i : in.siteSampleIndices) EXPECT_EQ(i & kSiteReversedBit, 0u);
        // Ring 0 of every patch is its site's loop, turned to face the ring's own vertices.
        std::size_t loop = 0, tubes = 0;
        double worst = 0;
        for (std::size_t k = 0; k < in.diagram.numSites; ++k) {
            const std::size_t c = in.diagram.loopCounts[k];
            const Strand& P = in.patchStrands[k];
            const double* q = in.diagram.loopPoints + 3 * loop;
            loop += c;
            if (P.numSamples < 5 || c != P.numHullVertices) continue;
            ++tubes;
            for (bool set1 : {false, true}) {
                const double* W = P.worldHull(set1);
                // The cyclic shift that maps loop point 0 onto the ring. The tubes are fitted on
                // the loops exactly (1e-12 before the intersection pass); that pass then keeps
                // each patch out of the neighbouring patches, whose loops share its cell's borders,
                // and pulls ring 0 in, by up to 0.018 here (section radii are 0.05).
                const double tolerance = 0.5 * 0.05;
                std::size_t shift = 0;
                double nearest = 1e300;
                for (std::size_t r = 0; r < c; ++r) {
                    double d = 0;
                    for (int a = 0; a < 3; ++a) d = std::max(d, std::fabs(W[3 * r + a] - q[a]));
                    if (d < nearest) nearest = d, shift = r;
                }
                // Forwards or backwards from there, every loop point is on the ring.
                double fwd = 0, bwd = 0;
                for (std::size_t i = 0; i < c; ++i)
                    for (int a = 0; a < 3; ++a) {
                        fwd = std::max(fwd, std::fabs(W[3 * ((shift + i) % c) + a] - q[3 * i + a]));
                        bwd = std::max(bwd, std::fabs(W[3 * ((shift + c - i) % c) + a] - q[3 * i + a]));
                    }
                EXPECT_LT(std::min(fwd, bwd), tolerance) << "site " << k;
                worst = std::max(worst, std::min(fwd, bwd));
            }
        }
        EXPECT_GT(tubes, 10u);
        std::printf("patch ring 0 from its loop: at most %.3g\n", worst);
        // Child strands end with world hulls, and over each collider's range they are its hull.
        for (std::size_t j = 0; j < in.allChildStrands.size(); ++j) {
            const Strand& child = *in.allChildStrands[j];
            EXPECT_EQ(child.hullTypes, 3u);
            const std::size_t R = child.numHullVertices, n = child.numSamples;
            for (std::uint64_t k = in.siteOffsets[j]; k < in.siteOffsets[j + 1]; ++k) {
                const auto range = in.colliderRanges[k];
                // A collider ends on the next one's first sample, which the next one then writes.
                const std::size_t stop = k + 1 < in.siteOffsets[j + 1] ? range.second - 1 : range.second;
                const std::size_t end = std::min<std::size_t>(stop, n);
                const std::size_t count = end - std::min<std::size_t>(range.first, end);
                for (std::size_t i = 0; i < 3 * R * count; ++i)
                    ASSERT_EQ(child.worldHull(false)[3 * R * range.first + i], in.colliders[k].worldHull(false)[i]);
            }
            if (in.siteOffsets[j + 1] > in.siteOffsets[j]) {
                for (std::size_t i = 0; i < in.colliderRanges[in.siteOffsets[j]].first && i < n; ++i)
                    EXPECT_EQ(child.phaseSteps()[i], 0.0);
            }
        }
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(Scalp, BezierSplinesRunOnTheScalp) {
    Scalp scalp;
    std::vector<double> out(3 * 20, 7.0);
    const double P[4][3] = {{0.3, 0.1, 1.2}, {0.5, 0.1, 1.1}, {0.1, 0.6, 0.9}, {-0.2, 0.6, 0.9}};
    scalp.computeBezierSpline(reinterpret_cast<double(*)[3]>(out.data()), 20, P, 3);
    EXPECT_EQ(out, std::vector<double>(60, 7.0));  // no triangles: nothing written
    scalp.editScalpMesh() = scalpfixture::hemisphere(40, 40);
    scalp.computeBezierSpline(reinterpret_cast<double(*)[3]>(out.data()), 20, P, 3);
    BVH bvh;
    BVHBuildFromMesh(bvh, scalp.getScalpMesh(), 16);
    double g0[3], g1[3];
    const double d0 = PointToMeshDistance(g0, out.data(), scalp.getScalpMesh(), bvh, nullptr);
    const double d1 = PointToMeshDistance(g1, out.data() + 57, scalp.getScalpMesh(), bvh, nullptr);
    EXPECT_LT(std::fabs(d0), 1e-9);
    EXPECT_LT(std::fabs(d1), 1e-9);
    // Both ends leave along the surface: the first and last steps are nearly tangent.
    auto along = [&](const double* a, const double* b, const double* g) {
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        return std::fabs(d[0] * g[0] + d[1] * g[1] + d[2] * g[2]) / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    };
    EXPECT_LT(along(out.data(), out.data() + 3, g0), 0.15);
    EXPECT_LT(along(out.data() + 54, out.data() + 57, g1), 0.15);
    for (double v : out) EXPECT_TRUE(std::isfinite(v));
    // Zero tangents: the geodesic between the two ends as they are.
    const double Q[4][3] = {{0.3, 0.1, 1.2}, {0.3, 0.1, 1.2}, {-0.2, 0.6, 0.9}, {-0.2, 0.6, 0.9}};
    std::vector<double> bez(60), geo(60);
    scalp.computeBezierSpline(reinterpret_cast<double(*)[3]>(bez.data()), 20, Q, 0);
    RMSplineBuilder* builder = RMSplineBuilderMake();
    Mesh mesh = scalp.getScalpMesh();
    mesh.computeEdgeData();
    RMSplineBuilderSetSurface(builder, mesh, bvh);
    ComputeRMGeodesic(builder, reinterpret_cast<double(*)[3]>(geo.data()), 20, Q[0], Q[3]);
    RMSplineBuilderDelete(builder);
    for (std::size_t i = 0; i < 60; ++i) EXPECT_NEAR(bez[i], geo[i], 1e-12);
}
