// Adding and editing a million strands of 12 vertices on a 100 x 100 quad surface.
//
// Counters: ns/strand and bytes/strand (heap growth of the fur per strand, from mallinfo2).
// BM_CopyBaseline writes the same vertex bytes into plain arrays: the floor of any fill.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "BenchGrid.h"
#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"

namespace {

constexpr std::size_t VerticesPerStrand = 12;

// Has no matrices or viewport to offer and ignores update requests, so the fur's notifications add
// next to nothing to the timings.
struct CountingOwner : YMavoFurOwner {
    std::size_t calls = 0, strands = 0;
    void ownerActivateUpdate(const YMavoStrand* const*, std::size_t count, unsigned int) override {
        ++calls;
        // Sums batch sizes, so a strand reported in two batches counts twice.
        strands += count;
    }
    void ownerUpdate() override {}
    const Yhmat3<float>* projectionMatrix() const override { return nullptr; }
    const Yhmat3<float>* modelViewMatrix() const override { return nullptr; }
    const std::uint32_t* viewport() const override { return nullptr; }
};

// Roots and vertex lists prepared once, outside the timings.
struct Input {
    std::vector<YSubdF1Index> faces;
    std::vector<Yvec2<double>> params;
    std::vector<std::vector<YMavoVertex>> vertices;
};

// Keeps the data for one count at a time. Asking for another count replaces it, which invalidates
// references returned earlier.
const Input& input(std::size_t count) {
    static std::unique_ptr<Input> cached;
    if (cached && cached->faces.size() == count) return *cached;
    cached = std::make_unique<Input>();
    // The fixed seed gives the same roots in each process, so runs can be compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    cached->faces.resize(count);
    cached->params.resize(count);
    cached->vertices.resize(count, std::vector<YMavoVertex>(VerticesPerStrand));
    for (std::size_t k = 0; k < count; ++k) {
        // Faces range over 0 to 9999, matching the 100 × 100 quads that buildFur makes, and the
        // second index over 0 to 3. A grid of another size needs another modulus.
        cached->faces[k] = YSubdF1Index(static_cast<std::uint32_t>(rng() % 10000), rng() % 4);
        cached->params[k] = Yvec2<double>(unit(rng), unit(rng));
        for (std::size_t i = 0; i < VerticesPerStrand; ++i) {
            YMavoVertex& v = cached->vertices[k][i];
            // Strands stand straight up, from y = 0 to about 1.1 at the twelfth vertex. Strand
            // 123456 gets x = 56 and, by integer division, z = 12. These positions are independent
            // of the random face and parameters chosen above.
            v.position = Yvec3<float>(float(k % 100), 0.1f * float(i), float(k / 10000));
            v.distanceFromRoot = 0;
            v.packedDirection = YMavoVertex::ZeroDirection;
            v.r = v.g = v.b = 128;
        }
    }
    return *cached;
}

std::size_t heapBytes() {
    // uordblks counts bytes in use within malloc's arenas and hblkhd those in blocks mapped
    // directly. Large arrays usually land in the latter, so both are needed.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The surface must be in place before strands are rooted on it, so the grid is built and set
// first. Strands are then added inside one start/stop batch. The owner is held by plain pointer
// here and the callers keep it alive longer than the fur.
std::unique_ptr<YMavoFur> buildFur(YMavoFurOwner* owner, std::size_t count) {
    const Input& in = input(count);
    auto fur = std::make_unique<YMavoFur>(owner, VerticesPerStrand);
    mavobench::makeGrid(fur->subd(), 100);
    fur->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur->reserveStrands(count);
    fur->startUpdatingStrands();
    for (std::size_t k = 0; k < count; ++k)
        fur->addStrand(in.vertices[k], in.faces[k], in.params[k], Yvec2<float>(0.5f, 0.5f), 0x1B, 1.0f, 1.0f);
    fur->stopUpdatingStrands(0x3);
    return fur;
}

void BM_AddStrands(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    // Fills the cache before the loop, so that generating the input counts neither as time nor as
    // heap growth in the first iteration.
    input(count);
    CountingOwner owner;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = heapBytes();
        auto fur = buildFur(&owner, count);
        // The difference covers everything buildFur leaves allocated, including the grid and the
        // fur's fixed parts, which are spread over the strand count below. The last iteration's
        // figure is the one reported.
        bytes = heapBytes() - before;
        benchmark::DoNotOptimize(fur->numStrands());
        state.PauseTiming();
        // Destroyed with the timer stopped, since only building is measured. It also releases this
        // fur before the next iteration takes its starting heap size.
        fur.reset();
        state.ResumeTiming();
    }
    // The rate flag gives strands per second over all iterations and kInvert turns that into
    // seconds per strand. One million strands in 0.5 s per iteration gives 5e-7 s, shown as 500n.
    state.counters["ns/strand"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes/strand"] = double(bytes) / double(count);
}
BENCHMARK(BM_AddStrands)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyBaseline(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const Input& in = input(count);
    for (auto _ : state) {
        // Allocated within the timed loop on purpose of comparison: building a fur pays for its
        // fresh memory too.
        std::vector<Yvec3<float>> positions;
        std::vector<std::uint32_t> colours;
        positions.reserve(count * VerticesPerStrand);
        colours.reserve(count * VerticesPerStrand);
        for (std::size_t k = 0; k < count; ++k)
            for (const YMavoVertex& v : in.vertices[k]) {
                positions.push_back(v.position);
                // Packs red into the low byte, then green and blue. The prepared colour 128, 128,
                // 128 becomes 0x808080.
                colours.push_back(std::uint32_t(v.r) | std::uint32_t(v.g) << 8 | std::uint32_t(v.b) << 16);
            }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(colours.data());
    }
    state.counters["ns/strand"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyBaseline)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One batch over every strand: each strand scaled about its root, closed with the positions flag.
void BM_EditAllStrands(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    CountingOwner owner;
    auto fur = buildFur(&owner, count);
    const long n = static_cast<long>(count);
    float s = 1.0001f;
    for (auto _ : state) {
        // The batch is opened and closed by one thread, outside the parallel loop. Inside it each
        // k touches a different strand, and the loop's implicit barrier ensures that all scaling
        // is done before the batch closes.
        fur->startUpdatingStrands();
#pragma omp parallel for schedule(static)
        for (long k = 0; k < n; ++k) fur->strand(static_cast<std::size_t>(k))->scaleFromRoot(s);
        fur->stopUpdatingStrands(0x2);
        // Alternates between 1.0001 and about 0.9999, so each pair of iterations brings the
        // strands back to nearly their first size instead of letting them drift over a long run.
        s = 1.0f / s;
    }
    state.counters["ns/strand"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EditAllStrands)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A tool-sized batch: every tenth strand lengthened along its shape, closed with the strand list.
void BM_EditListedStrands(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    CountingOwner owner;
    auto fur = buildFur(&owner, count);
    std::vector<YMavoStrand*> listed;
    // Collected once, as the loop adds and removes no strands. One million strands give 100,000
    // entries, for k = 0, 10, 20 and so on.
    for (std::size_t k = 0; k < count; k += 10) listed.push_back(fur->strand(k));
    double s = 1.05;
    for (auto _ : state) {
        fur->startUpdatingStrands();
        for (YMavoStrand* strand : listed) strand->fitToScale(s, 0.35);
        fur->stopUpdatingStrands(listed, 0x2);
        // The next pass undoes this one: 1.05 is followed by about 0.952.
        s = 1.0 / s;
    }
    // Divides by the strands edited, not by all those in the fur, so the figure also carries any
    // cost that closing a batch has for the unlisted ones.
    state.counters["ns/strand"] = benchmark::Counter(
        double(listed.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EditListedStrands)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Display colours repainted on every strand, and a vertex-count change resampling every strand.
void BM_ColoursAndResample(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    CountingOwner owner;
    auto fur = buildFur(&owner, count);
    std::size_t n = VerticesPerStrand;
    for (auto _ : state) {
        fur->resetStrandColours(true);
        // Switches 12 to 8 and back, so that each iteration asks for a real change of vertex
        // count. Shrinking and growing passes are averaged together.
        n = n == VerticesPerStrand ? 8 : VerticesPerStrand;
        fur->numVerticesPerStrand(n);
    }
    // One figure for both steps: the time of recolouring plus resampling, per strand.
    state.counters["ns/strand"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ColoursAndResample)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
