// Level-1 stencils and limit stencils of the surface against OpenSubdiv's StencilTableFactory and
// LimitStencilTableFactory (double precision) on a mesh of about 100,000 faces: building the
// tables, and applying them to positions. The paired rows apply both libraries' tables in one loop,
// in turn, the one that goes first changing every iteration, and give the median ratio of the pairs
// (ours over OpenSubdiv's) per repetition, nine repetitions with their median, least and largest:
// a load that comes and goes slows both sides of a pair alike.

#include <benchmark/benchmark.h>
#include <opensubdiv/far/ptexIndices.h>
#include <opensubdiv/far/stencilTable.h>
#include <opensubdiv/far/stencilTableFactory.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>
#include <ysubd/Ysubd.h>
#include <ysubd/Ysubd_mesh.h>
#include <ysubd/Ysubd_wt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "BenchSpread.h"
#include "BenchStats.h"

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

namespace {

constexpr int kRing = 300;  // a torus of 300 x 300 cells, every tenth split into two triangles

struct Point {
    double x, y, z;
    void Clear(void* = nullptr) { x = y = z = 0; }
    void AddWithWeight(const Point& s, double w) {
        x += w * s.x;
        y += w * s.y;
        z += w * s.z;
    }
};

/// The benchmark mesh, its positions and both libraries' ready topology.
struct Scene {
    Ysubd_mesh mesh;
    std::vector<double> xyz;
    std::unique_ptr<Ysubd> sd;
    std::unique_ptr<Far::TopologyRefiner> uniform;   // refined once
    std::unique_ptr<Far::TopologyRefiner> adaptive;  // isolated for limit stencils
    Far::LimitStencilTableFactoryReal<double>::LocationArrayVec locations;
    std::vector<double> s, t;

    Scene() {
        const double pi = std::acos(-1.0);
        for (int v = 0; v < kRing; ++v) {
            for (int u = 0; u < kRing; ++u) {
                const double a = 2 * pi * u / kRing, b = 2 * pi * v / kRing, r = 3 + std::cos(b);
                xyz.insert(xyz.end(), {r * std::cos(a), r * std::sin(a), std::sin(b)});
            }
        }
        auto id = [](int u, int v) { return (v % kRing) * kRing + (u % kRing); };
        int cell = 0;
        for (int v = 0; v < kRing; ++v) {
            for (int u = 0; u < kRing; ++u, ++cell) {
                const int a = id(u, v), b = id(u + 1, v), c = id(u + 1, v + 1), d = id(u, v + 1);
                if (cell % 10 == 3) {
                    mesh.addface({a, b, c});
                    mesh.addface({a, c, d});
                } else {
                    mesh.addface({a, b, c, d});
                }
            }
        }
        mesh.numberedges();
        sd.reset(new Ysubd(0));
        sd->buildtopo(mesh.desc());

        Far::TopologyDescriptor desc;
        desc.numVertices = mesh.numv0;
        desc.numFaces = int(mesh.fvcounts.size());
        desc.numVertsPerFace = mesh.fvcounts.data();
        desc.vertIndicesPerFace = mesh.fvverts.data();
        Sdc::Options options;
        options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
        options.SetCreasingMethod(Sdc::Options::CREASE_CHAIKIN);
        using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
        uniform.reset(Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options)));
        uniform->RefineUniform(Far::TopologyRefiner::UniformOptions(1));
        adaptive.reset(Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options)));
        adaptive->RefineAdaptive(Far::TopologyRefiner::AdaptiveOptions(2));
        makelocations();
    }

    /// One limit location per level-1 vertex, in the surface's order: quads are one ptex face,
    /// other faces one per corner with (0, 0) at the corner, (1, 0) and (0, 1) at the edge midpoints
    /// and (1, 1) at the centre.
    void makelocations() {
        Far::PtexIndices ptex(*adaptive);
        const Ysubd& S = *sd;
        s.resize(size_t(S.numv1()));
        t.resize(size_t(S.numv1()));
        std::vector<int> face(size_t(S.numv1()));
        static const double cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
        auto place = [&](int out, const Ysubd_f1* g, int kind) {
            const int f = g->fv1->index - S.numv0;
            const int corner = g->index - g->fv1->first->index;
            if (g->fv1->count == 4) {
                face[size_t(out)] = ptex.GetFaceId(f);
                const int n = (corner + 1) % 4;
                s[size_t(out)] = kind == 0 ? cu[corner] : kind == 1 ? (cu[corner] + cu[n]) / 2 : 0.5;
                t[size_t(out)] = kind == 0 ? cv[corner] : kind == 1 ? (cv[corner] + cv[n]) / 2 : 0.5;
            } else {
                face[size_t(out)] = ptex.GetFaceId(f) + corner;
                s[size_t(out)] = kind == 0 ? 0 : 1;
                t[size_t(out)] = kind == 2 ? 1 : 0;
            }
        };
        for (int i = 0; i < S.numv1(); ++i) {
            const Ysubd_v1& p = S.v1array[i];
            place(i, p.first, i < S.numv0 ? 0 : i < S.numv0 + S.numf0 ? 2 : 1);
        }
        for (int i = 0; i < S.numv1(); ++i) {
            Far::LimitStencilTableFactoryReal<double>::LocationArray a;
            a.ptexIdx = face[size_t(i)];
            a.numLocations = 1;
            a.s = &s[size_t(i)];
            a.t = &t[size_t(i)];
            locations.push_back(a);
        }
    }
};

Scene& scene() {
    static Scene sc;
    return sc;
}

/// OpenSubdiv's level-1 stencils (only the last level, with offsets for evaluation).
const Far::StencilTableReal<double>* osdlevel1(const Scene& sc) {
    Far::StencilTableFactoryReal<double>::Options o;
    o.generateIntermediateLevels = false;
    o.generateOffsets = true;
    o.maxLevel = 1;
    return Far::StencilTableFactoryReal<double>::Create(*sc.uniform, o);
}

/// OpenSubdiv's limit stencils of positions at every level-1 vertex.
const Far::LimitStencilTableReal<double>* osdlimit(const Scene& sc) {
    Far::LimitStencilTableFactoryReal<double>::Options o;
    o.generate1stDerivatives = false;
    return Far::LimitStencilTableFactoryReal<double>::Create(*sc.adaptive, sc.locations, nullptr, nullptr, o);
}

/// Applies an OpenSubdiv table to the positions, as often as the benchmark asks.
template <class Table>
void osdapply(benchmark::State& st, const Table& table) {
    const Point* src = reinterpret_cast<const Point*>(scene().xyz.data());
    std::vector<Point> dst(size_t(table.GetNumStencils()));
    for (auto _ : st) {
        table.UpdateValues(src, dst.data());
        benchmark::DoNotOptimize(dst.data());
    }
    const auto& sizes = table.GetSizes();
    st.counters["entries"] = double(std::accumulate(sizes.begin(), sizes.end(), 0ll));
}

/// Applies one of the surface's tables to the positions (new data every time).
/// The surface's positions, ready to apply one of its tables to as new data every time.
struct YsubdApply {
    Scene& sc = scene();
    Ysvec<double> vh0{0, 3}, out{0, 3};
    Ysubd_tdvs s0, s1;

    YsubdApply() {
        sc.sd->vh0_fromarray(vh0, s0, sc.xyz.data(), sc.mesh.numv0, nullptr, false, false);
        sc.sd->prep_vl1_from_vh0();
    }
    void operator()(bool limit) {
        s0.dvs = Ysubd_dvs::next();
        if (limit)
            sc.sd->calc_vl1_from_vh0(out, s1, vh0, s0);
        else
            sc.sd->calc_vh1_from_vh0(out, s1, vh0, s0);
        benchmark::DoNotOptimize(out.data);
    }
};

void ysubdapply(benchmark::State& st, bool limit) {
    Scene& sc = scene();
    YsubdApply apply;
    for (auto _ : st) apply(limit);
    const Ysubd_wt& wt = limit ? *sc.sd->wt_vl1 : *sc.sd->wt_vh1;
    long long entries = 0;
    for (int i = 0; i < wt.numout; ++i) entries += wt.stencils[i].count();
    st.counters["entries"] = double(entries);
}

/// Applies one of the surface's tables and OpenSubdiv's equivalent in turn, alternating which goes
/// first; the iteration time is ours, the counters each side's median and the pairs' median ratio.
template <class Table>
void pairedapply(benchmark::State& st, bool limit, const Table& table) {
    using Clock = std::chrono::steady_clock;
    YsubdApply apply;
    const Point* src = reinterpret_cast<const Point*>(apply.sc.xyz.data());
    std::vector<Point> dst(size_t(table.GetNumStencils()));
    auto ours = [&] {
        const auto t0 = Clock::now();
        apply(limit);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto theirs = [&] {
        const auto t0 = Clock::now();
        table.UpdateValues(src, dst.data());
        benchmark::DoNotOptimize(dst.data());
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> a, b, ratio;
    bool oursFirst = true;
    for (auto _ : st) {
        double ta, tb;
        if (oursFirst) {
            ta = ours();
            tb = theirs();
        } else {
            tb = theirs();
            ta = ours();
        }
        oursFirst = !oursFirst;
        a.push_back(ta);
        b.push_back(tb);
        ratio.push_back(ta / tb);
        st.SetIterationTime(ta);
    }
    st.counters["ysubd_ms"] = 1e3 * mavobench::Median(a);
    st.counters["osd_ms"] = 1e3 * mavobench::Median(b);
    st.counters["ratio"] = mavobench::Median(ratio);
}

/// Builds the level-1 table, or both tables (the limit table needs the level-1 one), from scratch.
void ysubdbuild(benchmark::State& st, bool limit) {
    Ysubd& sd = *scene().sd;
    for (auto _ : st) {
        // Switching the rules back and forth drops the cached tables.
        sd.setrules(Ysubd::OPFLAG_LINEAR);
        sd.setrules(0);
        benchmark::DoNotOptimize(limit ? sd.prep_vl1_from_vh0() : sd.prep_vh1_from_vh0());
    }
    st.counters["stencils"] = sd.numv1();
}

// ----- level-1 stencils -----

void BM_Level1Build_Ysubd(benchmark::State& st) {
    ysubdbuild(st, false);
}

void BM_Level1Build_OpenSubdiv(benchmark::State& st) {
    Scene& sc = scene();
    for (auto _ : st) {
        std::unique_ptr<const Far::StencilTableReal<double>> table(osdlevel1(sc));
        benchmark::DoNotOptimize(table.get());
    }
}

void BM_Level1Apply_Ysubd(benchmark::State& st) {
    ysubdapply(st, false);
}

void BM_Level1Apply_OpenSubdiv(benchmark::State& st) {
    std::unique_ptr<const Far::StencilTableReal<double>> table(osdlevel1(scene()));
    osdapply(st, *table);
}

void BM_Level1ApplyPaired(benchmark::State& st) {
    std::unique_ptr<const Far::StencilTableReal<double>> table(osdlevel1(scene()));
    pairedapply(st, false, *table);
}

// ----- limit stencils of every level-1 vertex -----

void BM_LimitBuild_Ysubd(benchmark::State& st) {
    ysubdbuild(st, true);
}

void BM_LimitBuild_OpenSubdiv(benchmark::State& st) {
    Scene& sc = scene();
    for (auto _ : st) {
        std::unique_ptr<const Far::LimitStencilTableReal<double>> table(osdlimit(sc));
        benchmark::DoNotOptimize(table.get());
    }
    st.counters["stencils"] = double(sc.locations.size());
}

void BM_LimitApply_Ysubd(benchmark::State& st) {
    ysubdapply(st, true);
}

void BM_LimitApply_OpenSubdiv(benchmark::State& st) {
    std::unique_ptr<const Far::LimitStencilTableReal<double>> table(osdlimit(scene()));
    osdapply(st, *table);
}

void BM_LimitApplyPaired(benchmark::State& st) {
    std::unique_ptr<const Far::LimitStencilTableReal<double>> table(osdlimit(scene()));
    pairedapply(st, true, *table);
}

/// Nine repetitions of a paired row, with their median, least, largest and spread.
void Repeated(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(9)->ReportAggregatesOnly(true);
    mavobench::WithSpread(b);
}

}  // namespace

BENCHMARK(BM_Level1Build_Ysubd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level1Build_OpenSubdiv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level1Apply_Ysubd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level1Apply_OpenSubdiv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitBuild_Ysubd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitBuild_OpenSubdiv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitApply_Ysubd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitApply_OpenSubdiv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level1ApplyPaired)->Apply(Repeated);
BENCHMARK(BM_LimitApplyPaired)->Apply(Repeated);

BENCHMARK_MAIN();
