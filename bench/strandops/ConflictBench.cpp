// The conflict search of ymMavoConflictingStrands (segment tree build and conflict graph) on a groom of
// 1M strands x 12 vertices at 1 and 16 threads, beside FCL's dynamic AABB tree manager gathering the
// same segment pairs within the same distance: one axis-aligned box per segment, grown by half the
// distance on every side, a self-collision pass over the manager, and the segment pairs its callback
// is handed run through the same overlap test the search uses. The boxes are made once; the manager's
// set-up (its tree build) and the pass are timed. The greedy zap over the graph and the graph's memory
// are reported apart.
//
// FCL's manager keeps several hundred bytes per box: the run needs about 6 GB. Run it with
// --benchmark_repetitions for medians and state the machine's load (uptime) with them.

#include <benchmark/benchmark.h>

#include <fcl/broadphase/broadphase_dynamic_AABB_tree.h>
#include <fcl/geometry/shape/box.h>
#include <fcl/narrowphase/collision_object.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "BenchGrooms.h"
#include "BenchThreads.h"
#include "YMavoConflictingStrands.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandSegmentBVH.h"

namespace {

constexpr std::size_t kStrands = 1000000;
// The search distance: the fur's strand width at a scale that makes a few conflicts per strand on
// this groom.
constexpr float kRadiusScale = 4.0f;

YMavoFur& groom() {
    static std::unique_ptr<YMavoFur> fur;
    return strandopsbench::groomIn(fur, kStrands, 7);
}

float searchRadius() {
    return groom().width() * kRadiusScale;
}

// The search as the command runs it, without the zap: the tree over the enabled strands and the graph.
void search(YMavoStrandSegmentBVH& tree, YMavoConflictGraph& graph) {
    tree.build(groom().strands(), true, -1.0f);
    yMavoBuildConflictGraph(tree, searchRadius(), graph, nullptr);
}

void BM_ConflictSearch(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    groom();
    YMavoConflictGraph graph;
    for (auto _ : state) {
        YMavoStrandSegmentBVH tree;
        search(tree, graph);
        benchmark::DoNotOptimize(graph.pairs.data());
    }
    std::size_t conflicting = 0;
    for (const double k : graph.key) conflicting += k > 0.0;
    state.counters["strand_pairs"] = double(graph.pairs.size() / 2);
    state.counters["conflicting"] = double(conflicting);
    state.counters["graph_MB"] = double(graph.memoryBytes()) / 1e6;
}
BENCHMARK(BM_ConflictSearch)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The segment tree alone, the part of the search that does not depend on the distance.
void BM_SegmentTreeBuild(benchmark::State& state) {
    mavobench::Threads threads(state.range(0));
    groom();
    for (auto _ : state) {
        YMavoStrandSegmentBVH tree;
        tree.build(groom().strands(), true, -1.0f);
        benchmark::DoNotOptimize(tree.segments().data());
    }
}
BENCHMARK(BM_SegmentTreeBuild)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GreedyZap(benchmark::State& state) {
    groom();
    YMavoStrandSegmentBVH tree;
    YMavoConflictGraph graph;
    search(tree, graph);
    std::vector<double> lengths(graph.numStrands());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = yMavoConflictStrandLength(tree, static_cast<unsigned long>(i));
    std::size_t chosen = 0;
    for (auto _ : state) {
        std::size_t conflicting = 0;
        chosen = yMavoGreedyZap(graph, lengths, graph.numStrands(), 0.0, conflicting).size();
        benchmark::DoNotOptimize(chosen);
    }
    state.counters["zapped"] = double(chosen);
}
BENCHMARK(BM_GreedyZap)->Unit(benchmark::kMillisecond)->UseRealTime();

using Box = fcl::Boxf;
using Object = fcl::CollisionObjectf;

struct SegmentRef {
    const YMavoStrand* strand;
    std::uint32_t segment;
};

struct FclInput {
    std::vector<SegmentRef> refs;
    std::vector<std::unique_ptr<Object>> objects;
};

const FclInput& fclInput() {
    static std::unique_ptr<FclInput> input;
    if (input) return *input;
    input = std::make_unique<FclInput>();
    const float grow = 0.5f * searchRadius();
    for (const YMavoStrand* s : groom().strands()) {
        if (!s->isEnabled()) continue;
        for (std::uint32_t k = 1; k < s->numVertices(); ++k) input->refs.push_back(SegmentRef{s, k - 1});
    }
    input->objects.reserve(input->refs.size());
    for (SegmentRef& ref : input->refs) {
        const Yvec3<float>& a = ref.strand->vertices()[ref.segment];
        const Yvec3<float>& b = ref.strand->vertices()[ref.segment + 1];
        const Yvec3<float> lo = y_min(a, b), hi = y_max(a, b);
        auto box = std::make_shared<Box>(hi.x - lo.x + 2.0f * grow, hi.y - lo.y + 2.0f * grow,
                                         hi.z - lo.z + 2.0f * grow);
        fcl::Transform3f at = fcl::Transform3f::Identity();
        at.translation() = fcl::Vector3f(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z));
        auto object = std::make_unique<Object>(box, at);
        object->setUserData(&ref);
        input->objects.push_back(std::move(object));
    }
    return *input;
}

struct Gathered {
    double radiusSq;
    // (overlap, lower strand index, higher strand index) of each segment pair that overlaps.
    std::vector<std::pair<double, std::pair<std::size_t, std::size_t>>> pairs;
};

bool gather(Object* o1, Object* o2, void* data) {
    auto& g = *static_cast<Gathered*>(data);
    const auto& a = *static_cast<const SegmentRef*>(o1->getUserData());
    const auto& b = *static_cast<const SegmentRef*>(o2->getUserData());
    const std::size_t ia = a.strand->index(), ib = b.strand->index();
    if (ia == ib) return false;
    const double ov = YMavoStrandSegmentBVH::PairOverlap(
        a.strand->vertices()[a.segment], a.strand->vertices()[a.segment + 1], b.strand->vertices()[b.segment],
        b.strand->vertices()[b.segment + 1], g.radiusSq);
    if (ov > 0.0) g.pairs.emplace_back(ov, std::make_pair(std::min(ia, ib), std::max(ia, ib)));
    return false;  // never stop early
}

void BM_FclDynamicAABBTreePairs(benchmark::State& state) {
    const FclInput& input = fclInput();
    std::vector<Object*> objects;
    objects.reserve(input.objects.size());
    for (const auto& o : input.objects) objects.push_back(o.get());
    Gathered gathered;
    const double radius = searchRadius();
    gathered.radiusSq = radius * radius;
    for (auto _ : state) {
        fcl::DynamicAABBTreeCollisionManagerf manager;
        manager.registerObjects(objects);
        manager.setup();
        gathered.pairs.clear();
        manager.collide(&gathered, gather);
        benchmark::DoNotOptimize(gathered.pairs.data());
    }
    std::set<std::pair<std::size_t, std::size_t>> strandPairs;
    for (const auto& p : gathered.pairs) strandPairs.insert(p.second);
    state.counters["segment_pairs"] = double(gathered.pairs.size());
    state.counters["strand_pairs"] = double(strandPairs.size());
    state.SetLabel("reference: FCL dynamic AABB tree, same segments and distance");
}
BENCHMARK(BM_FclDynamicAABBTreePairs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
