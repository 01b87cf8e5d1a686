#include <omp.h>
#include <solvers/YLOBPCG.h>
#include <solvers/YLaplPrecond.h>
#include <solvers/YSpectralClustering.h>
#include <solvers/detail/YParallelRows.h>
#include <solvers/detail/YSpectralClusteringDetail.h>
#include <solvers/detail/YUnionFind.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <parallel/algorithm>
#include <utility>

namespace YSpectralClustering {
namespace internal {

using YSolvers::internal::FindRoot;

using YSolvers::internal::ParallelRows;

RowLaplacian::RowLaplacian(const LaplacianFunctor& op) : m_start(std::size_t(op.end - op.begin) + 1, 0) {
    const uint32_t m = op.end - op.begin;
    for (uint32_t t = op.first; t < op.last; ++t) {
        ++m_start[op.local(op.triplets[t].row) + 1];
        ++m_start[op.local(op.triplets[t].column) + 1];
    }
    for (uint32_t r = 0; r < m; ++r) m_start[r + 1] += m_start[r];
    m_terms.resize(m_start[m]);
    std::vector<std::size_t> fill(m_start.begin(), m_start.end() - 1);
    for (uint32_t t = op.first; t < op.last; ++t) {
        const uint32_t r = op.local(op.triplets[t].row), c = op.local(op.triplets[t].column);
        const double w = op.triplets[t].weight;
        m_terms[fill[r]++] = Term{c, 0, w};
        m_terms[fill[c]++] = Term{r, 1, w};
    }
}

void RowLaplacian::operator()(const double* x, double* y) const {
    const long m = long(m_start.size()) - 1;
#pragma omp parallel for schedule(static, 1024) if (std::size_t(m) >= ParallelRows)
    for (long i = 0; i < m; ++i) {
        double s = 0.0;
        for (std::size_t p = m_start[std::size_t(i)]; p < m_start[std::size_t(i) + 1]; ++p) {
            const Term& t = m_terms[p];
            if (t.asColumn)
                s -= (x[t.other] - x[i]) * t.weight;
            else
                s += (x[i] - x[t.other]) * t.weight;
        }
        y[i] = s;
    }
}

Bisection SortSubset(Permutation& perm, uint32_t begin, uint32_t end, double* const eigen[2],
                     YMavoTriplet* triplets, uint32_t first, uint32_t last) {
    const uint32_t m = end - begin;
    const LaplacianFunctor op{triplets, begin, end, first, last};

    // Two lowest non-constant eigenvectors of the subset's Laplacian.
    {
        std::vector<MavoPreconditioner::Triplet> local(last - first);
#pragma omp parallel for schedule(static) if (last - first >= ParallelRows)
        for (long t = first; t < long(last); ++t)
            local[t - first] = {op.local(triplets[t].row), op.local(triplets[t].column), triplets[t].weight};
        MavoPreconditioner::LaplacianPrec prec;
        prec.initialize(m, local.data(), local.size());
        double* x[2] = {eigen[0] + begin, eigen[1] + begin};
        const RowLaplacian rows(op);
        YLOBPCG::ComputeMinEigenvectors<const RowLaplacian, 2, MavoPreconditioner::LaplacianPrec>(x, m, rows,
                                                                                                  &prec);
    }
    const double* f0 = eigen[0] + begin;
    const double* f1 = eigen[1] + begin;
    auto dist2 = [&](uint32_t a, uint32_t b) {
        const double d0 = f0[a] - f0[b], d1 = f1[a] - f1[b];
        return d0 * d0 + d1 * d1;
    };

    // Seeds at the two extremes of the Fiedler vector (local indices).
    uint32_t g = 0, e = m - 1;
    for (uint32_t q = 0; q < m; ++q) {
        if (f0[q] < f0[g]) g = q;
        if (f0[q] > f0[e]) e = q;
    }

    // Seeded single linkage in the embedding, shortest edges first.
    const uint32_t seedA = m, seedB = m + 1;
    std::vector<uint32_t> parent(size_t(m) + 2);
    for (uint32_t q = 0; q < m + 2; ++q) parent[q] = q;
    parent[g] = seedA;
    parent[e] = seedB;
    if (m > 2) {
        std::vector<std::pair<double, uint32_t>> edges(last - first);
#pragma omp parallel for schedule(static) if (last - first >= ParallelRows)
        for (long i = first; i < long(last); ++i) {
            const uint32_t t = uint32_t(i);
            const double l = dist2(op.local(triplets[t].row), op.local(triplets[t].column));
            // A non-finite embedding must not break the sort's ordering.
            edges[t - first] = {std::isnan(l) ? std::numeric_limits<double>::infinity() : l, t};
        }
        // The pairs are distinct (one per triplet) and totally ordered, so every correct sort,
        // however it shares the work among threads, gives this one order.
        __gnu_parallel::sort(edges.begin(), edges.end());
        uint32_t components = m;
        for (const auto& edge : edges) {
            const YMavoTriplet& t = triplets[edge.second];
            const uint32_t ra = FindRoot(parent, op.local(t.row));
            const uint32_t rb = FindRoot(parent, op.local(t.column));
            if (ra == rb) continue;
            const bool aSeed = ra >= m, bSeed = rb >= m;
            if (aSeed && bSeed) continue;
            if (aSeed)
                parent[rb] = ra;
            else if (bSeed)
                parent[ra] = rb;
            else
                parent[std::max(ra, rb)] = std::min(ra, rb);
            if (--components == 2) break;
        }
    }

    // Components not reached from a seed follow their lowest item (the root), ties to B.
    std::vector<uint8_t> inA(m);
    for (uint32_t q = 0; q < m; ++q) {
        const uint32_t r = FindRoot(parent, q);
        if (r == seedA)
            inA[q] = 1;
        else if (r == seedB)
            inA[q] = 0;
        else
            inA[q] = dist2(r, e) <= dist2(r, g) ? 0 : 1;
    }

    // Move the first half to the front in one pass of swaps.
    std::vector<uint32_t> origin(m), newPosition(m);
    for (uint32_t q = 0; q < m; ++q) origin[q] = q;
    uint32_t front = 0;
    for (uint32_t q = 0; q < m; ++q)
        if (inA[origin[q]]) {
            std::swap(perm.positionToItem[begin + front], perm.positionToItem[begin + q]);
            std::swap(origin[front], origin[q]);
            ++front;
        }
    for (uint32_t q = 0; q < m; ++q) {
        newPosition[origin[q]] = begin + q;
        perm.itemToPosition[perm.positionToItem[begin + q]] = begin + q;
    }
    const uint32_t split = begin + front;

    // Renumber the triplets and group them: first half, second half, crossing.
    uint32_t endA = first, endB = first;
    double crossing = 0.0;
    for (uint32_t i = first; i < last; ++i) {
        YMavoTriplet t = triplets[i];
        t.row = newPosition[op.local(t.row)];
        t.column = newPosition[op.local(t.column)];
        const bool rowA = t.row < split, colA = t.column < split;
        if (rowA && colA) {
            triplets[i] = triplets[endB];
            triplets[endB] = triplets[endA];
            triplets[endA] = t;
            ++endA;
            ++endB;
        } else if (!rowA && !colA) {
            triplets[i] = triplets[endB];
            triplets[endB] = t;
            ++endB;
        } else {
            triplets[i] = t;
            crossing += t.weight;
        }
    }
    const double score = crossing * (1.0 / double(end - split) + 1.0 / double(split - begin));
    return Bisection{split, score, endA - first, endB - endA};
}

namespace {

// Shared state of one clustering call.
struct Work {
    Permutation perm;
    std::vector<double> eigenStorage;
    double* eigen[2];
    YMavoTriplet* triplets;

    Work(std::size_t n, YMavoTriplet* t) : eigenStorage(2 * n), triplets(t) {
        perm.positionToItem.resize(n);
        perm.itemToPosition.resize(n);
        for (std::size_t i = 0; i < n; ++i) perm.positionToItem[i] = perm.itemToPosition[i] = i;
        eigen[0] = eigenStorage.data();
        eigen[1] = eigenStorage.data() + n;
    }

    SubsetCut cut(uint32_t begin, uint32_t end, uint32_t tripletBegin, uint32_t tripletEnd) {
        if (end - begin < 2)
            return SubsetCut{begin,      end, begin, tripletBegin,
                             tripletEnd, 0,   0,     std::numeric_limits<float>::max()};
        const Bisection b = SortSubset(perm, begin, end, eigen, triplets, tripletBegin, tripletEnd);
        return SubsetCut{begin,          end,           b.split, tripletBegin, tripletEnd, b.numTripletsA,
                         b.numTripletsB, float(b.score)};
    }
};

// A large subset is bisected with its rows shared among the threads; smaller ones are bisected side
// by side, one thread each.
bool SharesRows(std::size_t items) {
    return items >= ParallelRows;
}

// Runs make(i) for i in [0, count), where size(i) is subset i's item count: the subsets that share
// their rows one after another, then the others side by side. Each call must touch only its own subset's
// positions, items, eigenvector entries and triplets (subsets in a list are disjoint), so the results are
// those of the calls made one after another. The first exception, by index, is rethrown.
template <class Size, class Make>
void ForEachSubset(std::size_t count, const Size& size, const Make& make) {
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::size_t> small;
    for (std::size_t i = 0; i < count; ++i) {
        if (!SharesRows(size(i))) {
            small.push_back(i);
            continue;
        }
        try {
            make(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    }
#pragma omp parallel for schedule(dynamic, 1) if (small.size() > 1)
    for (long k = 0; k < long(small.size()); ++k) {
        const std::size_t i = small[std::size_t(k)];
        try {
            make(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    }
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
}

// Clusters are numbered in the order of their position ranges.
template <class Leaf>
void Label(uint32_t* labels, std::size_t n, const Work& w, const std::vector<Leaf>& leaves) {
    std::fill(labels, labels + n, 0u);
    for (const Leaf& l : leaves) labels[w.perm.positionToItem[l.begin]] = 1;
    uint32_t counter = 0xFFFFFFFFu;
    for (std::size_t p = 0; p < n; ++p) {
        uint32_t& label = labels[w.perm.positionToItem[p]];
        counter += label;
        label = counter;
    }
}

}  // namespace

template <class Leaf>
void ExtractClustersGen(uint32_t* labels, std::size_t n, YMavoTriplet* triplets, std::size_t numTriplets,
                        uint32_t maxClusters);

template <>
void ExtractClustersGen<SimpleCluster>(uint32_t* labels, std::size_t n, YMavoTriplet* triplets,
                                       std::size_t numTriplets, uint32_t maxClusters) {
    Work w(n, triplets);
    std::vector<SimpleCluster> heap;
    heap.reserve(std::min<std::size_t>(maxClusters, n));
    heap.push_back(SimpleCluster{0, uint32_t(n), 0, uint32_t(numTriplets)});
    // Bisections made before their subset's turn, by the subset's first position. A bisection depends
    // only on its own subset, so making it early changes nothing; one made for a subset that ends as a
    // cluster only reorders that cluster's positions and triplets, which the labels do not see.
    std::map<uint32_t, Bisection> ready;
    const std::size_t threads = std::size_t(std::max(1, omp_get_max_threads()));
    while (heap.size() < maxClusters) {
        std::pop_heap(heap.begin(), heap.end(), CmpClusters);
        const SimpleCluster top = heap.back();
        if (top.end - top.begin < 2) break;  // stays in the list as a leaf
        heap.pop_back();
        auto made = ready.find(top.begin);
        if (made == ready.end()) {
            // This subset and, unless it shares its rows among the threads, on the other threads the
            // largest others still to be bisected, no more than the splits left can use.
            std::vector<SimpleCluster> batch{top};
            std::vector<SimpleCluster> others;
            if (!SharesRows(top.end - top.begin))
                for (const SimpleCluster& c : heap)
                    if (c.end - c.begin >= 2 && ready.find(c.begin) == ready.end()) others.push_back(c);
            std::sort(others.begin(), others.end(), [](const SimpleCluster& a, const SimpleCluster& b) {
                return a.end - a.begin != b.end - b.begin ? a.end - a.begin > b.end - b.begin
                                                          : a.begin < b.begin;
            });
            const std::size_t splitsLeft = maxClusters - heap.size() - 1;
            const std::size_t room = std::min(threads, splitsLeft);
            for (std::size_t i = 0; i < others.size() && batch.size() < room; ++i) batch.push_back(others[i]);
            std::vector<Bisection> bisections(batch.size());
            ForEachSubset(
                batch.size(), [&](std::size_t i) { return std::size_t(batch[i].end - batch[i].begin); },
                [&](std::size_t i) {
                    const SimpleCluster& c = batch[i];
                    bisections[i] =
                        SortSubset(w.perm, c.begin, c.end, w.eigen, triplets, c.tripletBegin, c.tripletEnd);
                });
            for (std::size_t i = 0; i < batch.size(); ++i) ready.emplace(batch[i].begin, bisections[i]);
            made = ready.find(top.begin);
        }
        const Bisection b = made->second;
        ready.erase(made);
        const uint32_t midTriplet = top.tripletBegin + b.numTripletsA;
        heap.push_back(SimpleCluster{top.begin, b.split, top.tripletBegin, midTriplet});
        std::push_heap(heap.begin(), heap.end(), CmpClusters);
        heap.push_back(SimpleCluster{b.split, top.end, midTriplet, midTriplet + b.numTripletsB});
        std::push_heap(heap.begin(), heap.end(), CmpClusters);
    }
    Label(labels, n, w, heap);
}

template <>
void ExtractClustersGen<SubsetCut>(uint32_t* labels, std::size_t n, YMavoTriplet* triplets,
                                   std::size_t numTriplets, uint32_t maxClusters) {
    Work w(n, triplets);
    std::vector<SubsetCut> heap;
    heap.reserve(std::min<std::size_t>(maxClusters, n) + 1);
    heap.push_back(w.cut(0, uint32_t(n), 0, uint32_t(numTriplets)));
    while (heap.size() < maxClusters) {
        std::pop_heap(heap.begin(), heap.end(), CmpCuts);
        const SubsetCut top = heap.back();
        if (top.end - top.begin < 2) break;  // stays in the list as a leaf
        heap.pop_back();
        const uint32_t midTriplet = top.tripletBegin + top.numTripletsA;
        // The two halves are disjoint: their cuts are made at once or, when large, one after the other.
        SubsetCut halves[2];
        ForEachSubset(
            2,
            [&](std::size_t i) { return std::size_t(i == 0 ? top.split - top.begin : top.end - top.split); },
            [&](std::size_t i) {
                halves[i] = i == 0 ? w.cut(top.begin, top.split, top.tripletBegin, midTriplet)
                                   : w.cut(top.split, top.end, midTriplet, midTriplet + top.numTripletsB);
            });
        heap.push_back(halves[0]);
        std::push_heap(heap.begin(), heap.end(), CmpCuts);
        heap.push_back(halves[1]);
        std::push_heap(heap.begin(), heap.end(), CmpCuts);
    }
    Label(labels, n, w, heap);
}

}  // namespace internal

void ExtractClusters(uint32_t* labels, std::size_t n, YMavoTriplet* triplets, std::size_t numTriplets,
                     uint32_t maxClusters, ClusterBisectionMode mode) {
    if (n == 0) return;
    if (mode == Largest)
        internal::ExtractClustersGen<internal::SimpleCluster>(labels, n, triplets, numTriplets, maxClusters);
    else if (mode == MinCut)
        internal::ExtractClustersGen<internal::SubsetCut>(labels, n, triplets, numTriplets, maxClusters);
}

}  // namespace YSpectralClustering
