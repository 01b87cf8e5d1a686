// Subdivision surface: build and vertex update against OpenSubdiv's level-1 refinement with limit
// positions, and nearest-point and ray queries on a surface of 100,000 faces. OpenSubdiv runs on one
// thread: the surface's build and update run on one thread beside it, and on 16.
#include <benchmark/benchmark.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "BenchThreads.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"

namespace {

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

// A closed torus of nu x nv quads with a wavy tube, every fifth row of quads split into triangles
// so that irregular faces and vertices take part.
struct Mesh {
    std::vector<std::uint32_t> counts, indices;
    std::vector<float> points;
};

Mesh torus(int nu, int nv) {
    Mesh m;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            const double a = 2 * pi * i / nu, b = 2 * pi * j / nv, r = 1.0 + 0.1 * std::sin(7 * a + 3 * b);
            m.points.push_back(float((3 + r * std::cos(b)) * std::cos(a)));
            m.points.push_back(float((3 + r * std::cos(b)) * std::sin(a)));
            m.points.push_back(float(r * std::sin(b)));
        }
    }
    auto v = [&](int i, int j) { return std::uint32_t((i % nu) * nv + j % nv); };
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            if (i % 5 == 0) {
                m.counts.insert(m.counts.end(), {3, 3});
                m.indices.insert(m.indices.end(), {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j),
                                                   v(i + 1, j + 1), v(i, j + 1)});
            } else {
                m.counts.push_back(4);
                m.indices.insert(m.indices.end(), {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j + 1)});
            }
        }
    }
    return m;
}

const Mesh& bigMesh() {
    static const Mesh m = torus(400, 225);  // 90,000 quads, 18,000 of them split: 108,000 faces
    return m;
}

struct OsdPoint {
    float p[3];
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0; }
    void AddWithWeight(const OsdPoint& s, float w) {
        p[0] += w * s.p[0];
        p[1] += w * s.p[1];
        p[2] += w * s.p[2];
    }
};

Far::TopologyRefiner* osdRefiner(const Mesh& m) {
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
    Far::TopologyDescriptor desc;
    desc.numVertices = int(m.points.size() / 3);
    desc.numFaces = int(m.counts.size());
    desc.numVertsPerFace = reinterpret_cast<const int*>(m.counts.data());
    desc.vertIndicesPerFace = reinterpret_cast<const int*>(m.indices.data());
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    Far::TopologyRefiner* r = Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options));
    Far::TopologyRefiner::UniformOptions uniform(1);
    uniform.fullTopologyInLastLevel = true;
    r->RefineUniform(uniform);
    return r;
}

void osdPositions(const Far::TopologyRefiner& r, const Mesh& m, std::vector<OsdPoint>& level1,
                  std::vector<OsdPoint>& limit) {
    const OsdPoint* src = reinterpret_cast<const OsdPoint*>(m.points.data());
    OsdPoint* dst = level1.data();
    OsdPoint* lim = limit.data();
    Far::PrimvarRefiner primvars(r);
    primvars.Interpolate(1, src, dst);
    primvars.Limit(dst, lim);
}

void BM_SurfaceBuild(benchmark::State& state) {
    const Mesh& m = bigMesh();
    mavobench::Threads threads(state.range(0));
    for (auto _ : state) {
        YMavoSubd s;
        s.rebuildTopology(m.counts.data(), m.indices.data(), m.counts.size());
        s.updateVertices(m.points.data(), 3, static_cast<const float*>(nullptr));
        benchmark::DoNotOptimize(s.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m.counts.size()));
}
BENCHMARK(BM_SurfaceBuild)->ArgName("threads")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenSubdivBuild(benchmark::State& state) {
    const Mesh& m = bigMesh();
    for (auto _ : state) {
        std::unique_ptr<Far::TopologyRefiner> r(osdRefiner(m));
        std::vector<OsdPoint> level1(r->GetLevel(1).GetNumVertices()), limit(level1.size());
        osdPositions(*r, m, level1, limit);
        benchmark::DoNotOptimize(limit.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m.counts.size()));
}
BENCHMARK(BM_OpenSubdivBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SurfaceVertexUpdate(benchmark::State& state) {
    const Mesh& m = bigMesh();
    mavobench::Threads threads(state.range(0));
    YMavoSubd s;
    s.rebuildTopology(m.counts.data(), m.indices.data(), m.counts.size());
    for (auto _ : state) {
        s.updateVertices(m.points.data(), 3, static_cast<const float*>(nullptr));
        benchmark::DoNotOptimize(s.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m.counts.size()));
}
BENCHMARK(BM_SurfaceVertexUpdate)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OpenSubdivVertexUpdate(benchmark::State& state) {
    const Mesh& m = bigMesh();
    std::unique_ptr<Far::TopologyRefiner> r(osdRefiner(m));
    std::vector<OsdPoint> level1(r->GetLevel(1).GetNumVertices()), limit(level1.size());
    for (auto _ : state) {
        osdPositions(*r, m, level1, limit);
        benchmark::DoNotOptimize(limit.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m.counts.size()));
}
BENCHMARK(BM_OpenSubdivVertexUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The surface with its partition, built once for the query benchmarks.
struct Queried {
    YMavoSubd surface;
    std::unique_ptr<YMavoSubdPartition> partition;
    Queried() {
        const Mesh& m = bigMesh();
        surface.rebuildTopology(m.counts.data(), m.indices.data(), m.counts.size());
        surface.updateVertices(m.points.data(), 3, static_cast<const float*>(nullptr));
        partition.reset(new YMavoSubdPartition(surface));
        partition->update();
    }
};
Queried& queried() {
    static Queried q;
    return q;
}

void BM_PartitionUpdate(benchmark::State& state) {
    Queried& q = queried();
    for (auto _ : state) {
        q.partition->setDirty();
        q.partition->update();
        benchmark::DoNotOptimize(q.partition->bvh.nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(q.surface.numCorners()));
}
BENCHMARK(BM_PartitionUpdate)->Unit(benchmark::kMillisecond);

// Queries near the surface (hull points moved off it by up to 0.2), as strand roots are.
std::vector<Yvec3<float>> nearSurfaceQueries(std::size_t n) {
    const Mesh& m = bigMesh();
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::size_t> pick(0, m.points.size() / 3 - 1);
    std::uniform_real_distribution<float> off(-0.2f, 0.2f);
    std::vector<Yvec3<float>> q(n);
    for (auto& p : q) {
        const std::size_t i = pick(rng);
        p = Yvec3<float>(m.points[3 * i] + off(rng), m.points[3 * i + 1] + off(rng),
                         m.points[3 * i + 2] + off(rng));
    }
    return q;
}

void BM_NearestPoint(benchmark::State& state) {
    Queried& q = queried();
    const std::vector<Yvec3<float>> queries = nearSurfaceQueries(4096);
    std::size_t i = 0;
    Yvec3<float> point;
    std::uint32_t face, sub;
    Yvec2<float> uv;
    for (auto _ : state) {
        benchmark::DoNotOptimize(q.partition->nearestPoint(point, face, sub, uv, queries[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestPoint);

void BM_IntersectRay(benchmark::State& state) {
    Queried& q = queried();
    const std::vector<Yvec3<float>> targets = nearSurfaceQueries(4096);
    std::size_t i = 0;
    std::uint32_t face, sub;
    Yvec2<float> uv;
    for (auto _ : state) {
        const Yvec3<float>& t = targets[i++ & 4095];
        Yvec2<float> range(0.0f, 1e30f);
        const Yvec3<float> origin(t.x * 2, t.y * 2, 5.0f);
        benchmark::DoNotOptimize(q.partition->intersectRay(face, sub, uv, range, origin, t - origin));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntersectRay);

}  // namespace

BENCHMARK_MAIN();
