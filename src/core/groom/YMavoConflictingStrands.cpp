#include "YMavoConflictingStrands.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "YHeap.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandSegmentBVH.h"

namespace {

using Pair = std::pair<double, unsigned long>;

void writeProgress(std::FILE* out, unsigned percent) {
    if (!out) return;
    std::fprintf(out, "\rymMavoConflictingStrands - %u%%", percent);
    std::fflush(out);
}

// The largest power of two not above m (0 for 0), as m with its mantissa cleared.
double binadeOf(double m) {
    if (!(m > 0.0)) return 0.0;
    std::uint64_t bits;
    std::memcpy(&bits, &m, sizeof bits);
    bits &= ~((std::uint64_t(1) << 52) - 1);
    double p;
    std::memcpy(&p, &bits, sizeof p);
    return p;
}

// The strands in the order the tree first meets them: each strand's first segment in leaf order is
// found on all threads, then the segments that are first of their strand are gathered in leaf order,
// chunk by chunk; strands without a segment in the tree (none finite) follow by index.
std::vector<std::uint32_t> searchOrder(const YMavoStrandSegmentBVH& tree, int threads) {
    const std::size_t strandCount = tree.strands().size();
    const long n = long(strandCount);
    std::vector<std::uint32_t> order(strandCount);
    const YMavoBVH::BVHArray<YMavoStrandSegmentBVH::SegmentInfo>& segments = tree.segments();
    const std::int64_t m = std::int64_t(segments.size());
    constexpr std::uint32_t None = ~0u;
    std::vector<std::atomic<std::uint32_t>> first(strandCount);
#pragma omp parallel
    {
#pragma omp for schedule(static)
        for (long i = 0; i < n; ++i) first[std::size_t(i)].store(None, std::memory_order_relaxed);
#pragma omp for schedule(static)
        for (std::int64_t p = 0; p < m; ++p) {
            std::atomic<std::uint32_t>& f = first[segments[std::size_t(p)].strand];
            std::uint32_t seen = f.load(std::memory_order_relaxed);
            while (std::uint32_t(p) < seen &&
                   !f.compare_exchange_weak(seen, std::uint32_t(p), std::memory_order_relaxed)) {
            }
        }
    }
    const auto isFirst = [&](std::int64_t p) {
        return first[segments[std::size_t(p)].strand].load(std::memory_order_relaxed) == std::uint32_t(p);
    };
    const std::int64_t chunks = std::int64_t(threads);
    std::vector<std::size_t> placed(std::size_t(chunks) + 1, 0);
#pragma omp parallel for schedule(static)
    for (std::int64_t c = 0; c < chunks; ++c) {
        std::size_t count = 0;
        for (std::int64_t p = m * c / chunks; p < m * (c + 1) / chunks; ++p) count += isFirst(p);
        placed[std::size_t(c) + 1] = count;
    }
    for (std::int64_t c = 0; c < chunks; ++c) placed[std::size_t(c) + 1] += placed[std::size_t(c)];
#pragma omp parallel for schedule(static)
    for (std::int64_t c = 0; c < chunks; ++c) {
        std::size_t at = placed[std::size_t(c)];
        for (std::int64_t p = m * c / chunks; p < m * (c + 1) / chunks; ++p)
            if (isFirst(p)) order[at++] = segments[std::size_t(p)].strand;
    }
    std::size_t at = placed.back();
    for (long i = 0; i < n; ++i)
        if (first[std::size_t(i)].load(std::memory_order_relaxed) == None) order[at++] = std::uint32_t(i);
    return order;
}

}  // namespace

std::size_t YMavoConflictGraph::memoryBytes() const {
    return start.capacity() * sizeof(std::uint64_t) + pairs.capacity() * sizeof(Pair) + key.capacity() * sizeof(double);
}

void yMavoBuildConflictGraph(const YMavoStrandSegmentBVH& tree, float radius, YMavoConflictGraph& graph,
                             std::FILE* progress) {
    const std::vector<const YMavoStrand*>& strands = tree.strands();
    const std::size_t strandCount = strands.size();
    const long n = long(strandCount);
    graph.start.assign(std::size_t(n) + 1, 0);
    graph.pairs.clear();
    graph.key.assign(std::size_t(n), 0.0);
    writeProgress(progress, 0);
    if (n == 0) {
        if (progress) std::fputc('\n', progress);
        return;
    }
    // Degrees first, then inclusive prefix sums, then range starts; atomics since pairs are counted for
    // both of their strands by whichever thread finds them.
    std::vector<std::atomic<std::uint64_t>> counter(std::size_t(n) + 1);
    for (auto& c : counter) c.store(0, std::memory_order_relaxed);
    std::vector<std::vector<Pair>> lists;
    lists.resize(strandCount);
    const int threads = std::max(1, omp_get_max_threads());
    std::vector<std::vector<Pair>> found(static_cast<std::size_t>(threads));
    std::atomic<long> done(0);
    long shown = 0;

    // Strands are searched in the order the tree first meets them, so that neighbouring searches walk
    // the same nodes while they are in cache; fur order scatters them over the whole groom. They are
    // handed out in small runs: how long a strand's search takes depends on how crowded its
    // neighbourhood is, and a thread the system holds back must not hold up the others. Where a
    // strand's pairs land does not depend on which thread found them (each range is sorted below).
    const std::vector<std::uint32_t> order = searchOrder(tree, threads);
#pragma omp parallel for schedule(dynamic, 256)
    for (long o = 0; o < n; ++o) {
        const long i = long(order[std::size_t(o)]);
        std::vector<Pair>& mine = found[std::size_t(omp_get_thread_num())];
        tree.nearestStrands(mine, *strands[std::size_t(i)], radius, true);
        lists[std::size_t(i)] = mine;
        for (const Pair& p : mine) counter[p.second].fetch_add(1, std::memory_order_relaxed);
        counter[std::size_t(i)].fetch_add(mine.size(), std::memory_order_relaxed);
        const long c = done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (progress && 100 * c / n > 100 * (c - 1) / n) {
            // One line at a time, and never a share below one already shown.
#pragma omp critical(yMavoConflictProgress)
            if (100 * c / n > shown) {
                shown = 100 * c / n;
                writeProgress(progress, unsigned(shown));
            }
        }
    }
    if (progress) std::fputc('\n', progress);

    std::uint64_t sum = 0;
    for (long i = 0; i <= n; ++i) {
        sum += counter[std::size_t(i)].load(std::memory_order_relaxed);
        counter[std::size_t(i)].store(sum, std::memory_order_relaxed);
    }
    graph.pairs.resize(sum);

#pragma omp parallel for schedule(static)
    for (long i = 0; i < n; ++i) {
        for (const Pair& p : lists[std::size_t(i)]) {
            const std::uint64_t a = counter[std::size_t(i)].fetch_sub(1, std::memory_order_relaxed) - 1;
            const std::uint64_t b = counter[p.second].fetch_sub(1, std::memory_order_relaxed) - 1;
            graph.pairs[a] = p;
            graph.pairs[b] = Pair(p.first, static_cast<unsigned long>(i));
        }
        std::vector<Pair>().swap(lists[std::size_t(i)]);
    }
    for (long i = 0; i <= n; ++i) graph.start[std::size_t(i)] = counter[std::size_t(i)].load(std::memory_order_relaxed);

    std::vector<double> largest(static_cast<std::size_t>(threads), 0.0);
#pragma omp parallel for schedule(static)
    for (long i = 0; i < n; ++i) {
        double s = 0.0;
        for (std::uint64_t k = graph.start[std::size_t(i)]; k < graph.start[std::size_t(i) + 1]; ++k)
            s += graph.pairs[k].first;
        double& m = largest[std::size_t(omp_get_thread_num())];
        m = std::max(m, s);
    }
    const double p = binadeOf(*std::max_element(largest.begin(), largest.end()));
    const double u = std::nextafter(p, std::numeric_limits<double>::infinity()) - p;

#pragma omp parallel for schedule(static)
    for (long i = 0; i < n; ++i) {
        // The slots of a range were taken in the order the threads came; sorted by neighbour, the
        // greedy zap updates its heap in one order whatever the thread count, so strands of equal keys
        // (the two of a pair that conflict only with each other) are chosen alike.
        std::sort(graph.pairs.begin() + std::ptrdiff_t(graph.start[std::size_t(i)]),
                  graph.pairs.begin() + std::ptrdiff_t(graph.start[std::size_t(i) + 1]),
                  [](const Pair& a, const Pair& b) { return a.second < b.second; });
        double key = 0.0;
        for (std::uint64_t k = graph.start[std::size_t(i)]; k < graph.start[std::size_t(i) + 1]; ++k) {
            const double v = graph.pairs[k].first;
            double q = (v + p) - p;
            if (q > v) q -= u;
            graph.pairs[k].first = q;
            key += q;
        }
        graph.key[std::size_t(i)] = key;
    }
}

std::vector<unsigned long> yMavoGreedyZap(const YMavoConflictGraph& graph, const std::vector<double>& lengths,
                                          std::size_t limit, double minOverlapRatio, std::size_t& conflicting) {
    std::vector<unsigned long> chosen;
    conflicting = 0;
    for (const double k : graph.key)
        if (k > 0.0) ++conflicting;
    YHeap<double, unsigned long> heap;
    heap.build(graph.key);
    while (!heap.empty() && heap.top().key > 0.0 && chosen.size() < limit) {
        const unsigned long i = heap.top().value;
        const double key = heap.top().key;
        const double length = i < lengths.size() ? lengths[i] : 0.0;
        if (length * minOverlapRatio > key) {
            heap.changeKey(i, 0.0);
            continue;
        }
        heap.remove(i);
        chosen.push_back(i);
        for (std::uint64_t k = graph.start[i]; k < graph.start[i + 1]; ++k) {
            const Pair& p = graph.pairs[k];
            if (heap.contains(p.second)) heap.changeKey(p.second, heap.key(p.second) - p.first);
        }
    }
    return chosen;
}

double yMavoConflictStrandLength(const YMavoStrandSegmentBVH& tree, unsigned long treeIndex) {
    const YMavoStrand& s = *tree.strands()[treeIndex];
    const Yvec3<float>* v = s.vertices();
    double length = 0.0;
    for (std::size_t k = 1; k < s.numVertices(); ++k) length += double((v[k] - v[k - 1]).length());
    return length;
}

std::vector<unsigned long> yMavoFindConflictingStrands(const YMavoFur& fur, const YMavoConflictSettings& settings,
                                                       std::FILE* out) {
    YMavoStrandSegmentBVH tree;
    tree.build(fur.strands(), true, -1.0f);
    const float radius = float(double(fur.width()) * settings.hairWidthScale);
    YMavoConflictGraph graph;
    yMavoBuildConflictGraph(tree, radius, graph, out);
    const std::size_t n = graph.numStrands();
    std::vector<double> lengths(n);
    for (std::size_t i = 0; i < n; ++i) lengths[i] = yMavoConflictStrandLength(tree, static_cast<unsigned long>(i));
    const std::size_t limit = std::size_t(double(n) * settings.maxGroomRatio);
    std::size_t conflicting = 0;
    std::vector<unsigned long> chosen = yMavoGreedyZap(graph, lengths, limit, settings.minHairOverlap, conflicting);
    for (unsigned long& i : chosen) i = static_cast<unsigned long>(tree.strands()[i]->index());
    if (out)
        std::fprintf(out, "ymMavoConflictingStrands -  total:%u  conflicting:%u  zap:%u\n", unsigned(n),
                     unsigned(conflicting), unsigned(chosen.size()));
    return chosen;
}
