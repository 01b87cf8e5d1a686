// Weight tables: the rules' stencils, the record storage, evaluation and composition.

#include <gtest/gtest.h>
#include <ysubd/Ysubd.h>
#include <ysubd/Ysubd_wn.h>
#include <ysubd/Ysubd_wt.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "OsdReference.h"
#include "SubdMeshes.h"

using namespace subdtest;

namespace {

/// Weights of a stencil by source index.
std::map<int, double> weights(const Ysubd_wi& w) {
    std::map<int, double> out;
    for (uint32_t i = 0; i < w.count(); ++i) out[w.indices[i]] += w.weight(i);
    return out;
}

std::vector<uint32_t> numerators(const Ysubd_wi& w) {
    return std::vector<uint32_t>(w.numerators(), w.numerators() + w.count());
}

/// Builds the topology and both weight tables.
void build(Ysubd& sd, const TestMesh& m) {
    sd.buildtopo(m.mesh.desc());
    sd.prep_vl1_from_vh0();
}

}  // namespace

TEST(SubdStencils, CubeUsesTheSharedRecords) {
    const TestMesh m = cube();
    Ysubd sd(0);
    sd.buildtopo(m.mesh.desc());
    ASSERT_TRUE(sd.prep_vh1_from_vh0());
    const Ysubd_wt& wt = *sd.wt_vh1;
    EXPECT_EQ(wt.numout, 8 + 6 + 12);
    EXPECT_EQ(wt.numsrc, 8);
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(wt.stencils[v].record, Ysubd_wt_sup::vertex3);
        EXPECT_EQ(numerators(wt.stencils[v]), (std::vector<uint32_t>{15, 6, 6, 6, 1, 1, 1}));
        EXPECT_EQ(wt.stencils[v].indices[0], v);
    }
    for (int f = 0; f < 6; ++f) EXPECT_EQ(wt.stencils[8 + f].record, Ysubd_wt_sup::centroid4);
    for (int e = 0; e < 12; ++e) EXPECT_EQ(wt.stencils[14 + e].record, Ysubd_wt_sup::edge44);
}

TEST(SubdStencils, RegularGridVertex) {
    const TestMesh m = grid(4, 4);
    Ysubd sd(0);
    build(sd, m);
    const int v = 2 * 5 + 2;
    const auto w = weights(sd.wt_vh1->stencils[v]);
    ASSERT_EQ(w.size(), 9u);
    for (const auto& [src, x] : w) {
        const int dx = std::abs(src % 5 - 2), dy = std::abs(src / 5 - 2);
        const double expect = dx + dy == 0 ? 36.0 / 64 : dx + dy == 1 ? 6.0 / 64 : 1.0 / 64;
        EXPECT_EQ(x, expect) << "source " << src;
    }
}

TEST(SubdStencils, EdgeBetweenTriangleAndQuad) {
    Ysubd_mesh mesh;
    mesh.addface({0, 1, 2});
    mesh.addface({1, 0, 3, 4});
    mesh.numberedges();
    TestMesh m{"triquad", mesh, std::vector<double>(15, 0.0)};
    Ysubd sd(0);
    build(sd, m);
    const int e = mesh.findedge(0, 1);
    const Ysubd_wi& s = sd.wt_vh1->stencils[sd.numv0 + sd.numf0 + e];
    EXPECT_EQ(s.record, Ysubd_wt_sup::edge34);
    const auto w = weights(s);
    EXPECT_EQ(w.at(0), 19.0 / 48);
    EXPECT_EQ(w.at(1), 19.0 / 48);
    EXPECT_EQ(w.at(2), 4.0 / 48);
    EXPECT_EQ(w.at(3), 3.0 / 48);
    EXPECT_EQ(w.at(4), 3.0 / 48);
}

TEST(SubdStencils, HalfSharpEdgeIsScaled) {
    TestMesh m = grid(4, 4);
    const int a = 2 * 5 + 1, b = 2 * 5 + 2;
    m.mesh.addcrease(a, b, 0.5);
    Ysubd sd(0);
    build(sd, m);
    const Ysubd_wi& s = sd.wt_vh1->stencils[sd.numv0 + sd.numf0 + m.mesh.findedge(a, b)];
    EXPECT_TRUE(s.isscaled());
    for (const auto& [src, x] : weights(s)) {
        const double expect = src == a || src == b ? 0.5 * 0.5 + 0.5 * 6 / 16 : 0.5 / 16;
        EXPECT_NEAR(x, expect, 1e-16) << "source " << src;
    }
}

TEST(SubdStencils, EveryRecordSumsToOne) {
    TestMesh m = mixedopen();
    m.mesh.addcrease(6, 7, 0.5);
    m.mesh.addcrease(7, 8, 0.75);
    m.mesh.addcrease(12, 13, 2.5);
    Ysubd sd(0);
    build(sd, m);
    for (const Ysubd_wt* wt : {sd.wt_vh1, sd.wt_vl1}) {
        for (int i = 0; i < wt->numout; ++i) {
            const Ysubd_wi& s = wt->stencils[i];
            ASSERT_GT(s.count(), 0u);
            if (s.isscaled()) {
                double sum = 0;
                for (uint32_t k = 0; k < s.count(); ++k) sum += s.scaled()[k];
                EXPECT_NEAR(sum, Ysubd_wt::SWScale, 1e-15) << i;
            } else {
                uint64_t sum = 0;
                for (uint32_t k = 0; k < s.count(); ++k) sum += s.numerators()[k];
                EXPECT_EQ(sum, s.denominator()) << i;
            }
        }
    }
}

TEST(SubdStencils, IdenticalStoredRecordsAreShared) {
    const TestMesh m = grid(6, 6);
    Ysubd sd(0);
    build(sd, m);
    std::map<std::vector<uint32_t>, std::set<const uint32_t*>> byvalue;
    for (int i = 0; i < sd.wt_vl1->numout; ++i) {
        const Ysubd_wi& s = sd.wt_vl1->stencils[i];
        if (s.isscaled() || s.count() < 2 || s.count() > 16) continue;
        std::vector<uint32_t> key(s.record, s.record + 2 + s.count());
        byvalue[key].insert(s.record);
    }
    ASSERT_GT(byvalue.size(), 3u);
    for (const auto& kv : byvalue)
        EXPECT_EQ(kv.second.size(), 1u) << "records of " << kv.first[0] << " entries";
}

TEST(SubdStencils, LinearRules) {
    const TestMesh m = mixedclosed();
    Ysubd sd(Ysubd::OPFLAG_LINEAR);
    sd.buildtopo(m.mesh.desc());
    Ysvec<double> vh0, vh1(0, 3), vl0(0, 3);
    positions(m, vh0);
    Ysubd_tdvs s0, s1, s2;
    s0.dvs = Ysubd_dvs::next();
    EXPECT_TRUE(sd.calc_vh1_from_vh0(vh1, s1, vh0, s0));
    EXPECT_TRUE(sd.calc_vl0_from_vh0(vl0, s2, vh0, s0));
    EXPECT_FALSE(sd.calc_vl0_from_vh0(vl0, s2, vh0, s0));
    EXPECT_EQ(sd.wt_vl1, nullptr);
    for (int v = 0; v < sd.numv0; ++v)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(vl0[v][c], vh0[v][c]);
            EXPECT_EQ(vh1[v][c], vh0[v][c]);
        }
    // Face points are centroids, edge points midpoints.
    const Ysubd_v1& fp = sd.v1array[sd.numv0];
    double cx = 0;
    const Ysubd_f1* g = fp.first;
    for (int i = 0; i < fp.count; ++i, g = g->fnext) cx += vh0[g->vv1->index][0];
    EXPECT_NEAR(vh1[fp.index][0], cx / fp.count, 1e-15);
    const Ysubd_v1& ep = sd.v1array[sd.numv0 + sd.numf0];
    EXPECT_EQ(vh1[ep.index][1], (vh0[ep.first->vv1->index][1] + vh0[ep.first->fnext->vv1->index][1]) / 2);
}

TEST(SubdStencils, StampsSkipRecomputation) {
    const TestMesh m = cube();
    Ysubd sd(0);
    sd.buildtopo(m.mesh.desc());
    Ysvec<double> vh0, vh1(0, 3);
    positions(m, vh0);
    Ysubd_tdvs s0, s1;
    s0.dvs = Ysubd_dvs::next();
    EXPECT_TRUE(sd.calc_vh1_from_vh0(vh1, s1, vh0, s0));
    EXPECT_FALSE(sd.calc_vh1_from_vh0(vh1, s1, vh0, s0));
    s0.dvs = Ysubd_dvs::next();
    EXPECT_TRUE(sd.calc_vh1_from_vh0(vh1, s1, vh0, s0)) << "new data";
    const int ids[1] = {3};
    const double sharp[1] = {1};
    sd.c0_update(ids, sharp, 1);
    EXPECT_TRUE(sd.calc_vh1_from_vh0(vh1, s1, vh0, s0)) << "new topology stamp";
    EXPECT_EQ(s1.tvs, sd.tvs.stamp());
}

TEST(SubdStencils, ShortInputThrowsDataError) {
    const TestMesh m = cube();
    Ysubd sd(0);
    sd.buildtopo(m.mesh.desc());
    Ysvec<double> vh0(7, 3), vh1(0, 3);
    Ysubd_tdvs s0, s1;
    try {
        sd.calc_vh1_from_vh0(vh1, s1, vh0, s0);
        FAIL() << "no exception";
    } catch (const Ysubd_xc& x) {
        EXPECT_EQ(x.code, Ysubd_xc::XC_DATA);
    }
}

// ----- high valence: the common denominator capped to 32 bits -----

namespace {

/// A disc of n faces around vertex 0; face i has counts[i % counts.size()] corners.
TestMesh fan(int n, const std::vector<int>& counts) {
    TestMesh m;
    m.name = "fan";
    Jitter j(9);
    m.xyz = {0, 0, 0.3};
    const double pi = std::acos(-1.0);
    auto point = [&](double angle, double r) {
        m.xyz.push_back(r * std::cos(angle) + j.next(0.02));
        m.xyz.push_back(r * std::sin(angle) + j.next(0.02));
        m.xyz.push_back(j.next(0.2));
    };
    for (int i = 0; i < n; ++i) point(2 * pi * i / n, 1);
    std::vector<int32_t> face;
    for (int i = 0; i < n; ++i) {
        const int k = counts[size_t(i) % counts.size()];
        face = {0, 1 + i};
        for (int x = 0; x < k - 3; ++x) {
            face.push_back(int32_t(m.xyz.size() / 3));
            point(2 * pi * (i + (x + 1.0) / (k - 2)) / n, 1.5);
        }
        face.push_back(1 + (i + 1) % n);
        m.mesh.addface(face.data(), int(face.size()));
    }
    m.mesh.numv0 = int32_t(m.xyz.size() / 3);
    m.mesh.numberedges();
    return m;
}

std::vector<double> flat(const Ysvec<double>& v) {
    const double* p = static_cast<const double*>(v.data);
    return std::vector<double>(p, p + size_t(v.count) * 3);
}

void comparefan(const TestMesh& m, double tol) {
    Ysubd sd(0);
    sd.buildtopo(m.mesh.desc());
    Ysvec<double> vh0, vh1(0, 3), vl1(0, 3);
    positions(m, vh0);
    Ysubd_tdvs s0, s1, s2;
    s0.dvs = Ysubd_dvs::next();
    sd.calc_vh1_from_vh0(vh1, s1, vh0, s0);
    sd.calc_vl1_from_vh0(vl1, s2, vh0, s0);
    double sharp = 0;
    for (double x : m.mesh.creasevalues) sharp = std::max(sharp, x);
    OsdReference osd(m.mesh, OsdReference::levelsfor(sharp));
    const std::vector<double> l1 = osd.level1(sd, m.xyz, 3), lim = osd.limit(sd, m.xyz, 3);
    const std::vector<double> a = flat(vh1), b = flat(vl1);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_NEAR(a[i], l1[i], tol) << "level 1 at " << i / 3;
        ASSERT_NEAR(b[i], lim[i], tol) << "limit at " << i / 3;
    }
    const Ysubd_wi& centre = sd.wt_vh1->stencils[0];
    uint64_t sum = 0;
    for (uint32_t k = 0; k < centre.count(); ++k) sum += centre.numerators()[k];
    EXPECT_EQ(sum, centre.denominator()) << "the vertex absorbs the rounding";
}

}  // namespace

TEST(SubdStencils, HighValenceExact) {
    comparefan(fan(100, {3, 4, 5}), 1e-12);
}

TEST(SubdStencils, HighValenceCreasedVertex) {
    // A crease through a vertex of 300 faces: its ring of 601 limit weights lives on the heap.
    TestMesh m = fan(300, {4});
    m.mesh.addcrease(0, 1, 1.5);
    m.mesh.addcrease(0, 151, 1.5);
    comparefan(m, 1e-12);
}

TEST(SubdStencils, HighValenceCappedDenominatorIsClose) {
    // lcm(3, 4, 5, 7, 11, 13, 17) = 1,021,020 exceeds 0xFFFFFFFF / 100^2, so J is capped and the
    // face weights are rounded down to whole numerators.
    comparefan(fan(100, {3, 4, 5, 7, 11, 13, 17}), 1e-8);
}

// ----- the table's own operations -----

TEST(SubdWeightTable, ArithmeticHelpers) {
    EXPECT_EQ(Ysubd_wt::gcd(48, 36), 12u);
    EXPECT_EQ(Ysubd_wt::gcd(7, 0), 7u);
    uint32_t a[4] = {6, 6, 2, 2};
    EXPECT_EQ(Ysubd_wt::reduce_numerators(a, 4, 16), 8u);
    EXPECT_EQ(a[0], 3u);
    EXPECT_EQ(a[3], 1u);
    uint32_t b[3] = {2, 4, 1};
    EXPECT_EQ(Ysubd_wt::reduce_numerators(b, 3, 8), 8u) << "last numerator 1: unchanged";
    uint32_t c[1] = {5};
    EXPECT_EQ(Ysubd_wt::reduce_numerators(c, 1, 5), 1u);
    EXPECT_EQ(c[0], 1u);
    uint32_t d[3] = {0, 3, 4};
    Ysubd_wt::adjust_numerators(d, 3, 20);
    EXPECT_EQ(d[0], 13u);
    uint64_t e[2] = {6000000000ull, 3000000000ull};
    EXPECT_EQ(Ysubd_wt_compose::reduce_numerators64(e, 2, 9000000000ull), 3ull);
    EXPECT_EQ(e[0], 2ull);
    EXPECT_EQ(Ysubd_wt_compose::gcd64(1ull << 40, 3ull << 38), 1ull << 38);
}

TEST(SubdWeightTable, StorageAndEvaluation) {
    Ysubd_tvs tvs(77);
    Ysubd_wt wt(6, 4, tvs);
    const uint32_t num[3] = {1, 2, 3};
    int32_t* i0 = wt.alloc_copy(0, 3, 6, num);
    i0[0] = 0, i0[1] = 1, i0[2] = 2;
    int32_t* i1 = wt.alloc_average(1, 9);
    for (int k = 0; k < 9; ++k) i1[k] = k % 4;
    double* sw = nullptr;
    int32_t* i2 = wt.alloc_scaled(sw, 2, 2);
    sw[0] = Ysubd_wt::SWScale * 0.25;
    sw[1] = Ysubd_wt::SWScale * 0.75;
    i2[0] = 3, i2[1] = 1;
    int32_t* i3 = wt.alloc_copy(3, 1, 9, num);
    i3[0] = 2;
    wt.alloc_duplicate(4, wt.stencils[2]);
    // Stencil 5 stays empty.
    EXPECT_EQ(wt.stencils[3].record, Ysubd_wt_sup::identity);
    EXPECT_EQ(wt.stencils[1].count(), 9u);
    EXPECT_EQ(wt.stencils[1].denominator(), 9u);

    Ysvec<double> in(4, 2), out(0, 3);
    for (int i = 0; i < 4; ++i) {
        in[i][0] = i + 1;
        in[i][1] = 10 * (i + 1);
    }
    out.alloc(6);
    for (int i = 0; i < 6; ++i) out[i][2] = -5;
    Ysubd_tdvs si, so;
    si.dvs = 3;
    EXPECT_TRUE(wt.calc(out, so, in, si, -1)) << "a negative limit, taken unsigned, means all";
    ASSERT_EQ(out.count, 6);
    EXPECT_DOUBLE_EQ(out[0][0], (1 * 1 + 2 * 2 + 3 * 3) / 6.0);
    EXPECT_DOUBLE_EQ(out[1][1], 10 * (3 * 1 + 2 * 2 + 2 * 3 + 2 * 4) / 9.0);
    EXPECT_DOUBLE_EQ(out[2][0], 0.25 * 4 + 0.75 * 2);
    EXPECT_EQ(out[3][1], 30);
    EXPECT_DOUBLE_EQ(out[4][0], out[2][0]);
    EXPECT_EQ(out[5][0], 0);
    EXPECT_EQ(out[5][2], 0) << "a missing stencil zeroes every output component";
    EXPECT_EQ(out[0][2], -5) << "components beyond the input's are not written";
    EXPECT_EQ(so.tvs, 77u);
    EXPECT_EQ(so.dvs, 3);
    EXPECT_FALSE(wt.calc(out, so, in, si, 6));
    EXPECT_TRUE(wt.calc(out, so, in, si, 2));
    EXPECT_EQ(out.count, 2);

    Ysubd_wt other;
    other.replant(wt);
    EXPECT_EQ(wt.numout, 0);
    EXPECT_EQ(other.numout, 6);
    EXPECT_DOUBLE_EQ(other.stencils[4].weight(0), 0.25);
}

// A packed table evaluates as the same table unpacked (empty, single, rational with an exact and an
// inexact reciprocal, and scaled stencils, over three components); a stencil allocated after the
// packing is evaluated as it now is, not as it was packed.
TEST(SubdWeightTable, PackedTableFollowsLaterAllocations) {
    auto fill = [](Ysubd_wt& wt) {
        const uint32_t num[4] = {1, 2, 3, 2};
        int32_t* i0 = wt.alloc_copy(0, 3, 6, num);
        i0[0] = 0, i0[1] = 1, i0[2] = 2;
        int32_t* i1 = wt.alloc_copy(1, 4, 8, num);
        i1[0] = 3, i1[1] = 2, i1[2] = 1, i1[3] = 0;
        double* sw = nullptr;
        int32_t* i2 = wt.alloc_scaled(sw, 2, 2);
        sw[0] = Ysubd_wt::SWScale * 0.3;
        sw[1] = Ysubd_wt::SWScale * 0.7;
        i2[0] = 3, i2[1] = 1;
        wt.alloc_copy(3, 1, 9, num)[0] = 2;
        // Stencil 4 stays empty.
    };
    Ysubd_tvs tvs(5);
    Ysubd_wt plain(5, 4, tvs), packed(5, 4, tvs);
    fill(plain);
    fill(packed);
    packed.pack();
    Ysvec<double> in(4, 3);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) in[i][k] = 0.1 * (i + 1) + 1.7 * k + 0.013 * i * k;
    auto evaluate = [&](const Ysubd_wt& wt) {
        Ysvec<double> out(0, 3);
        Ysubd_tdvs si, so;
        si.dvs = 1;
        wt.calc(out, so, in, si, wt.numout);
        std::vector<double> v;
        for (int s = 0; s < out.count; ++s)
            for (int k = 0; k < 3; ++k) v.push_back(out[s][k]);
        return v;
    };
    EXPECT_EQ(evaluate(plain), evaluate(packed));
    for (Ysubd_wt* wt : {&plain, &packed}) {
        const uint32_t num[2] = {1, 3};
        int32_t* ix = wt->alloc_copy(1, 2, 4, num);
        ix[0] = 0, ix[1] = 3;
    }
    const std::vector<double> after = evaluate(packed);
    EXPECT_EQ(evaluate(plain), after);
    ASSERT_EQ(after.size(), 15u);
    EXPECT_DOUBLE_EQ(after[3], (1 * in[0][0] + 3 * in[3][0]) / 4);
}

// ----- limit weights beyond what a ring mesh can check -----

namespace {

std::vector<double> singlecrease(int n, double sharpness) {
    alignas(8) unsigned char block[12];
    Ysubd_wn wn;
    wn.numcreases = 1;
    wn.usealloca(block);
    wn.sharpness[0] = sharpness;
    wn.position[0] = 1;
    wn.partner[0] = -1;
    std::vector<double> out(size_t(2 * (2 * n + 1)));
    const double* w = Ysubd_wn::calclimitweights(out.data(), wn, n);
    return std::vector<double>(w, w + 2 * n + 1);
}

}  // namespace

TEST(SubdLimitWeights, CreaseLevelsStopAtEight) {
    // A crease of 9 is still sharp at level 8, where the levels stop: any sharper crease gives the
    // same nine matrices, while 8 is gone at level 8 and gives one matrix fewer.
    EXPECT_EQ(singlecrease(5, 9), singlecrease(5, 20));
    EXPECT_NE(singlecrease(5, 8), singlecrease(5, 9));
    // Without any sharp level the smooth limit mask remains.
    const std::vector<double> smooth = singlecrease(5, 1e-9);
    EXPECT_NEAR(smooth[0] / Ysubd_wt::SWScale, 25.0 / 50, 1e-8);
    EXPECT_NEAR(smooth[1] / Ysubd_wt::SWScale, 4.0 / 50, 1e-8);
    EXPECT_NEAR(smooth[6] / Ysubd_wt::SWScale, 1.0 / 50, 1e-8);
}

TEST(SubdLimitWeights, BoundaryClosedForm) {
    double w[3];
    Ysubd_wn::calclimitweights(w, 1.0);
    EXPECT_EQ(w[1], Ysubd_wt::SWScale / 12);
    EXPECT_EQ(w[2], w[1]);
    EXPECT_EQ(w[0], Ysubd_wt::SWScale - 2 * w[1]);
    Ysubd_wn::calclimitweights(w, 2.5);
    EXPECT_DOUBLE_EQ(w[1], Ysubd_wt::SWScale * 1.5 / 48);
    // Towards 0 it tends to the boundary limit rule 4, 1, 1 over 6.
    Ysubd_wn::calclimitweights(w, 1e-12);
    EXPECT_NEAR(w[1] / Ysubd_wt::SWScale, 1.0 / 6, 1e-12);
    EXPECT_NEAR(w[0] / Ysubd_wt::SWScale, 4.0 / 6, 1e-12);
}

// ----- evaluation rounds as one plain sum -----

namespace {

/// Applies a table the plainest way: each component summed from the last entry down to the first,
/// one rounding per operation, then divided by the record's denominator (or SWScale).
std::vector<double> plainsum(const Ysubd_wt& wt, const Ysvec<double>& in, int c) {
    std::vector<double> out(size_t(wt.numout) * size_t(c), 0.0);
    for (int s = 0; s < wt.numout; ++s) {
        const Ysubd_wi& w = wt.stencils[s];
        const int count = int(w.count());
        for (int k = 0; k < c && count > 0; ++k) {
            double sum = 0;
            for (int e = count - 1; e >= 0; --e) {
                const double x = w.isscaled() ? w.scaled()[e] : double(w.numerators()[e]);
                const double term = x * in[w.indices[e]][k];
                sum = e == count - 1 ? term : sum + term;
            }
            out[size_t(s) * size_t(c) + size_t(k)] =
                count == 1 ? in[w.indices[0]][k]
                           : sum / (w.isscaled() ? Ysubd_wt::SWScale : double(w.denominator()));
        }
    }
    return out;
}

}  // namespace

// The evaluation's shortcuts (two entries a turn, exact reciprocals of power-of-two denominators,
// strides fixed when compiling) change no bit: level-1 and limit tables over meshes with faces of
// 3 to 5 corners and a fractional crease, applied to 3, 4 and 2 components, equal the plain sum.
TEST(SubdStencils, EvaluationRoundsAsThePlainSum) {
    TestMesh creased = grid(5, 4, 9);
    creased.mesh.addcrease(2 * 6 + 1, 2 * 6 + 2, 0.5);
    creased.mesh.addcrease(2 * 6 + 2, 2 * 6 + 3, 2.25);
    for (const TestMesh& m : {mixedopen(), mixedclosed(), creased, torus(6, 5)}) {
        Ysubd sd(0);
        build(sd, m);
        Ysvec<double> vh0(0, 3);
        positions(m, vh0);
        for (int ic : {3, 4, 2}) {
            Ysvec<double> in(vh0.count, ic);
            Jitter j(uint32_t(ic * 31 + vh0.count));
            for (int i = 0; i < vh0.count; ++i)
                for (int k = 0; k < ic; ++k) in[i][k] = (k < 3 ? vh0[i][k] : 0.0) + j.next(0.3);
            for (const Ysubd_wt* wt : {sd.wt_vh1, sd.wt_vl1}) {
                SCOPED_TRACE(m.name + " components " + std::to_string(ic));
                const int c = ic < 3 ? ic : 3;
                Ysvec<double> out(0, 3);
                Ysubd_tdvs si, so;
                si.dvs = 1;
                wt->calc(out, so, in, si, wt->numout);
                const std::vector<double> expect = plainsum(*wt, in, c);
                int differ = 0;
                for (int s = 0; s < wt->numout; ++s)
                    for (int k = 0; k < c; ++k)
                        differ += out[s][k] != expect[size_t(s) * size_t(c) + size_t(k)];
                EXPECT_EQ(0, differ) << "of " << wt->numout << " stencils";
            }
        }
    }
}
