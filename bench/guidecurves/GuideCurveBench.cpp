// A groom of 1M strands x 12 vertices bound to 1,000 guide curves of 12 control points: binding,
// one deformation per frame on 1 to 16 threads (smoothing off), and one memcpy of the groom's
// vertex bytes, the floor any pass that writes every vertex cannot go below. Each frame reports
// x_memcpy (its time over the copy's in the same run) and speedup (the one-thread frame's time
// over its own). Beside them, the frame's blend kernel alone on data that stays in each core's
// cache: its speedup is what the machine gives a compute-bound loop of the frame's size at that
// moment (clock rates and other work on the machine included), the ceiling for the frame's own;
// and the frame's memory traffic alone (its vertex and bind streams with no blend), whose speedup
// is what the machine gives the part of the frame that waits on memory.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "BenchThreads.h"
#include "YMavoFur.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "detail/YMavoGuideCurveKernel.h"
#include "mavotest/QuadGrid.h"

namespace {

constexpr std::size_t kStrands = 1000000;
constexpr unsigned kGrid = 40;     // faces per side of the surface
constexpr unsigned kGuidesX = 40;  // guides per row
constexpr unsigned kGuidesZ = 25;  // rows of guides: 1,000 in all
constexpr unsigned kGuideCVs = 12;

void makeSurface(YMavoFur& fur) {
    // A gently uneven grid, so that the surface frames under the guides differ.
    const mavotest::QuadGrid grid(kGrid, kGrid);
    std::vector<float> points;
    for (unsigned z = 0; z <= kGrid; ++z)
        for (unsigned x = 0; x <= kGrid; ++x)
            points.insert(points.end(), {float(x), 0.05f * float((x * 7 + z * 3) % 5), float(z)});
    YMavoSubd& s = fur.subd();
    s.rebuildTopology(grid.counts.data(), grid.indices.data(), grid.counts.size());
    s.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    s.updateLimitVertices();
    s.updateUVs(grid.indices.data(), grid.u.size(), grid.u.data(), grid.v.data(), 1, 1);
    fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
}

Yvec3<float> guidePoint(unsigned gx, unsigned gz, unsigned j, float bend) {
    const float h = float(j) / float(kGuideCVs - 1);
    const float x = (float(gx) + 0.5f) * float(kGrid) / kGuidesX;
    const float z = (float(gz) + 0.5f) * float(kGrid) / kGuidesZ;
    return Yvec3<float>(x + bend * h * h, 2.0f * h, z + 0.3f * bend * h);
}

struct Scene {
    YMavoFur fur{nullptr, 12};
    YMavoGuideCurveDeformer deformer;
    std::vector<Yvec3<float>> rest;

    Scene() {
        makeSurface(fur);
        fur.startUpdatingStrands();
        fur.addRandomStraightStrands(kStrands, nullptr);
        for (std::size_t k = 0; k < fur.numStrands(); ++k) {
            Yvec3<float>* p = fur.strand(k)->vertices();
            for (int i = 1; i < 12; ++i) p[i].x += 0.004f * float(i * i) * float(k % 7);
        }
        fur.stopUpdatingStrands(0x4F);
        deformer.name() = "bench";
        deformer.fur(fur);
        deformer.smoothingRadius() = 0.0f;
        setCurves(0.0f);
        bind();
        const auto& p = fur.vertexBuffer().positions;
        rest.assign(p.begin(), p.end());
    }

    void setCurves(float bend) {
        auto& curves = deformer.gcdCurvesEdit();
        for (unsigned gz = 0; gz < kGuidesZ; ++gz)
            for (unsigned gx = 0; gx < kGuidesX; ++gx) {
                const int index = int(gz * kGuidesX + gx);
                YMavoGCDCurve& c = curves[index];
                c.index() = index;
                c.numCVs(kGuideCVs);
                for (unsigned j = 0; j < kGuideCVs; ++j)
                    c.cv(YMavoGCD::kPose_Current, j) = guidePoint(gx, gz, j, bend);
            }
        deformer.currentPoseCurvesInFurSpace() = false;
    }

    bool bind() {
        if (!deformer.snapshot()) return false;
        std::vector<int> clumps(fur.numStrands());
        for (std::size_t s = 0; s < clumps.size(); ++s) {
            const Yvec3<float> r = fur.strand(s)->vertices()[0];
            const unsigned gx = std::min(kGuidesX - 1, unsigned(r.x * kGuidesX / kGrid));
            const unsigned gz = std::min(kGuidesZ - 1, unsigned(r.z * kGuidesZ / kGrid));
            clumps[s] = int(gz * kGuidesX + gx);
        }
        if (!deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand, clumps))
            return false;
        return deformer.discardUnboundGCDStrands();
    }
};

Scene& scene() {
    static Scene* s = new Scene();
    return *s;
}

// Seconds per copy of the vertex bytes and per one-thread frame, from the latest runs of those
// benchmarks in this process: the frames report their time against both.
double g_copySeconds = 0.0;
double g_oneThreadFrameSeconds = 0.0;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds the process has used so far, all threads together.
double processorSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The counters of a row from its passes' summed wall and processor seconds (the first argument is
// the thread count): speedup over the one-thread row of its kind, whose time per pass is kept in
// oneThread when this is that row; with againstCopy, x_memcpy, the pass over the copy measured in
// this run; and cpu_ms, the processor time of all threads per pass in ms: the work (and the
// waiting the threads spin through), which other processes on the machine do not stretch the way
// they stretch the wall time by taking the threads' processors.
void reportPass(benchmark::State& state, double seconds, double processor, double& oneThread, bool againstCopy) {
    const double passes = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double pass = seconds / passes;
    if (state.range(0) == 1) oneThread = pass;
    if (oneThread > 0.0) state.counters["speedup"] = oneThread / pass;
    if (againstCopy && g_copySeconds > 0.0) state.counters["x_memcpy"] = pass / g_copySeconds;
    state.counters["cpu_ms"] = 1e3 * processor / passes;
}

void BM_GuideCurveBind(benchmark::State& state) {
    Scene& s = scene();
    mavobench::Threads threads(state.range(0));
    for (auto _ : state) {
        s.setCurves(0.0f);
        if (!s.bind()) state.SkipWithError("bind failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kStrands));
}

// Frames on state.range(0) threads, each after `before` (untimed: the rest pose is put back
// first, so that each frame deforms the same input); their summed wall and processor seconds.
template <class Before>
void timeFrames(benchmark::State& state, Scene& s, Before before, double& seconds, double& processor) {
    mavobench::Threads threads(state.range(0));
    auto& positions = s.fur.vertexBuffer().positions;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(positions.data(), s.rest.data(), s.rest.size() * sizeof(s.rest[0]));
        before();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double processorStart = processorSeconds();
        if (!s.deformer.deform()) state.SkipWithError("deform failed");
        seconds += secondsSince(start);
        processor += processorSeconds() - processorStart;
    }
}

// One frame: the curves take a new pose and every strand follows.
void BM_GuideCurveDeform(benchmark::State& state) {
    Scene& s = scene();
    float bend = 0.1f;
    double seconds = 0.0, processor = 0.0;
    timeFrames(
        state, s,
        [&]() {
            s.setCurves(bend);
            bend = bend > 0.5f ? 0.1f : bend + 0.05f;
        },
        seconds, processor);
    state.SetBytesProcessed(state.iterations() * static_cast<long>(s.rest.size() * sizeof(s.rest[0])));
    // The frame against the copy measured in this run (the memory floor), and the speed-up over
    // the one-thread frame.
    reportPass(state, seconds, processor, g_oneThreadFrameSeconds, true);
}

// The first frame after the strands are bound again: the frame lays the binding out afresh (its
// bind vertices, clump lists and links) before it moves the strands. The binding is made outside
// the timing; the frame is against the copy as the others are.
void BM_GuideCurveRebindFrame(benchmark::State& state) {
    Scene& s = scene();
    double seconds = 0.0, processor = 0.0, unused = 0.0;
    timeFrames(
        state, s,
        [&]() {
            s.setCurves(0.0f);
            if (!s.bind()) state.SkipWithError("bind failed");
            s.setCurves(0.3f);
        },
        seconds, processor);
    reportPass(state, seconds, processor, unused, true);
}

// The memory floor: one copy of the groom's vertex bytes into a buffer already touched.
void BM_MemcpyVertexBytes(benchmark::State& state) {
    Scene& s = scene();
    const auto& positions = s.fur.vertexBuffer().positions;
    std::vector<Yvec3<float>> target(positions.size(), Yvec3<float>(1, 1, 1));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(target.data(), positions.data(), positions.size() * sizeof(positions[0]));
        benchmark::ClobberMemory();
    }
    g_copySeconds = secondsSince(start) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetBytesProcessed(state.iterations() * static_cast<long>(positions.size() * sizeof(positions[0])));
}

// The frame's memory traffic alone: every strand's moved vertices read and written in place and
// its bind vertices read (a flat copy of the rest pose in strand order, as the frame's binding
// keeps them), in runs of 256 strands handed out as the frame hands them out, with one add per
// coordinate and no other arithmetic. Its speedup is what the machine gives the streams the frame
// cannot do without; the part of the frame's time they take that its arithmetic does not hide
// scales by that, not by the kernel's speedup.
// With `records`, each strand's vertices are found as the frame finds them, through its record
// in the groom, and its flag, flexibility and wetness read: the per-strand streams the frame reads
// besides the vertex and bind streams (its binding's own per-strand lists are not reachable here).
double g_oneThreadBytesSeconds[2] = {0.0, 0.0};

void frameBytesPass(benchmark::State& state, bool records) {
    Scene& s = scene();
    mavobench::Threads threads(state.range(0));
    auto& positions = s.fur.vertexBuffer().positions;
    static std::vector<Yvec3<float>> bind;
    if (bind.size() != s.rest.size()) bind.assign(s.rest.begin(), s.rest.end());
    const std::size_t n = s.fur.numVerticesPerStrand();
    const std::size_t numStrands = positions.size() / n;
    const long runs = long((numStrands + 255) / 256);
    double seconds = 0.0, processor = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(positions.data(), s.rest.data(), s.rest.size() * sizeof(s.rest[0]));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double processorStart = processorSeconds();
        Yvec3<float>* const p = positions.data();
        const Yvec3<float>* const b = bind.data();
        YMavoStrandAttributes& attributes = s.fur.attributes();
        const unsigned char* const flags = attributes.flagsAttr()->values().data();
        const YFraction1* const flexibility = attributes.flexibilityAttr()->values().data();
        const YFraction1* const wetness = attributes.wetnessAttr()->values().data();
#pragma omp parallel for schedule(dynamic, 1)
        for (long run = 0; run < runs; ++run)
            for (std::size_t k = std::size_t(run) * 256; k < std::min(numStrands, std::size_t(run + 1) * 256); ++k) {
                Yvec3<float>* const vertices = records ? s.fur.strand(k)->vertices() : p + k * n;
                // The attributes' bytes go into the add, so that they are read; they are all
                // far below a vertex's last bit.
                const float carried =
                    records ? 1e-30f * float(1 + (flags[k] & 1) + flexibility[k].asFloat() + wetness[k].asFloat())
                            : 1e-30f;
                for (std::size_t i = 1; i < n; ++i) {
                    Yvec3<float>& v = vertices[i];
                    const Yvec3<float>& w = b[k * n + i];
                    v.x += w.x * carried;
                    v.y += w.y * carried;
                    v.z += w.z * carried;
                }
            }
        benchmark::ClobberMemory();
        seconds += secondsSince(start);
        processor += processorSeconds() - processorStart;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(3 * s.rest.size() * sizeof(s.rest[0])));
    reportPass(state, seconds, processor, g_oneThreadBytesSeconds[records ? 1 : 0], true);
}

void BM_FrameBytes(benchmark::State& state) {
    frameBytesPass(state, false);
}

void BM_FrameBytesWithRecords(benchmark::State& state) {
    frameBytesPass(state, true);
}

// The frame's blend for every strand on its own (11 moved vertices against a 12-point curve, as
// in the frame), with each thread's vertices in its own arrays: no vertex traffic, the same
// instructions. Strands are handed out in runs of 256, as in the frame. The second argument is
// the number of curves: with 1 the curve stays in each core's cache; with 1,000 (copies of the
// same curve, so the same arithmetic) each strand takes one of them at random, as the frame's
// strands do, and the curves' records (1.5 KB each, 1.5 MB in all, more than a core's
// second-level cache) come from the shared cache: the kernel's cost of the frame's curve traffic.
double g_oneThreadKernelSeconds[2] = {0.0, 0.0};

void BM_KernelCeiling(benchmark::State& state) {
    namespace gi = YMavoGuideCurveInternal;
    mavobench::Threads threads(state.range(0));
    if (!gi::haveWideLanes()) {
        state.SkipWithError("no vertex lanes on this processor");
        return;
    }
    // A curve standing up from the origin, each control point carrying bind-pose points by a
    // slight shear and lift.
    std::vector<gi::PackedControlPoint> curve(kGuideCVs);
    for (unsigned j = 0; j < kGuideCVs; ++j) {
        double* v = curve[j].v;
        std::fill(v, v + 16, 0.0);
        v[1] = 2.0 * double(j) / double(kGuideCVs - 1);
        v[3] = 1.0;            // element 0
        v[4] = 0.01 * double(j);  // element 1
        v[7] = 1.0;            // element 5
        v[11] = 1.0;           // element 10
        v[12] = 0.02 * double(j);  // element 12: the translation
        v[13] = 0.01;
    }
    constexpr std::size_t kMoved = 11;
    const std::size_t numCurves = std::size_t(std::max<long>(1, state.range(1)));
    std::vector<gi::PackedControlPoint> curves(curve.size() * numCurves);
    for (std::size_t c = 0; c < numCurves; ++c)
        std::copy(curve.begin(), curve.end(), curves.begin() + std::ptrdiff_t(c * curve.size()));
    // Strand s's curve: a fixed scramble, the same on every thread count.
    auto curveOf = [&](std::size_t s) { return curves.data() + ((s * 7919) % numCurves) * curve.size(); };
    const long runs = long((kStrands + 255) / 256);
    double seconds = 0.0, processor = 0.0, sink = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double processorStart = processorSeconds();
        double total = 0.0;
#pragma omp parallel reduction(+ : total)
        {
            std::vector<double> lanes(7 * (kMoved + gi::kLanePadding));
            double* const x = lanes.data();
            double* const y = x + kMoved + gi::kLanePadding;
            double* const z = y + kMoved + gi::kLanePadding;
            double* const sum = z + kMoved + gi::kLanePadding;
            double* const rx = sum + kMoved + gi::kLanePadding;
            double* const ry = rx + kMoved + gi::kLanePadding;
            double* const rz = ry + kMoved + gi::kLanePadding;
#pragma omp for schedule(dynamic, 1) nowait
            for (long run = 0; run < runs; ++run)
                for (std::size_t s = std::size_t(run) * 256; s < std::min(kStrands, std::size_t(run + 1) * 256); ++s) {
                    for (std::size_t i = 0; i < kMoved; ++i) {
                        x[i] = 0.001 * double(s % 97);
                        y[i] = 0.2 * double(i + 1);
                        z[i] = 0.001 * double(s % 89);
                    }
                    if (gi::blendPackedLanes(curveOf(s), curve.size(), x, y, z, kMoved, 2.0, sum, rx, ry, rz))
                        total += rx[s % kMoved];
                }
        }
        seconds += secondsSince(start);
        processor += processorSeconds() - processorStart;
        sink += total;
    }
    benchmark::DoNotOptimize(sink);
    reportPass(state, seconds, processor, g_oneThreadKernelSeconds[numCurves > 1 ? 1 : 0], false);
}

}  // namespace

BENCHMARK(BM_MemcpyVertexBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GuideCurveBind)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GuideCurveDeform)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GuideCurveRebindFrame)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameBytes)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameBytesWithRecords)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KernelCeiling)
    ->Args({1, 1})
    ->Args({16, 1})
    ->Args({1, 1000})
    ->Args({16, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
