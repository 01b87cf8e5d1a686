#include <field/YSymmetrixMtx.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "YLargePageAllocator.h"
#include "YMavoBVH.h"
#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "detail/YMavoClumpStrandLists.h"

namespace YMavoClump {

namespace {

constexpr int NumPositions(unsigned int m) {
    return int((m & 1u) + ((m >> 1) & 1u) + ((m >> 2) & 1u));
}

// Feature vector of a strand: its root, middle and tip positions as the mask selects them.
template <unsigned int M>
void Feature(double* f, const YMavoStrand& strand) {
    const std::size_t nv = strand.numVertices();
    const Yvec3<float>* v = strand.vertices();
    int k = 0;
    auto put = [&](std::size_t i) {
        for (int a = 0; a < 3; ++a) f[k++] = v[i][a];
    };
    if (M & 1u) put(0);
    if (M & 2u) put(nv / 2);
    if (M & 4u) put(nv - 1);
}

template <unsigned int M>
void ProjectFeatures(Yvec3<float>* points, const YMavoStrand* const* strands, unsigned long numStrands,
                     const YMavoStrand* const* seeds, Yvec3<float>* seedPoints, unsigned long numSeeds,
                     double* axesOut) {
    constexpr int D = 3 * NumPositions(M);
    using Mtx = YSymmetrixMtx::SymMtx<D>;

    // The strands' vectors, gathered once on all threads, one array per element (element a of
    // strand i at features[a * n + i]): the sums below then read in order only the elements they
    // need instead of chasing every strand again. The array is left unset until the threads fill
    // it, on huge pages where the system offers them: its pages are then first touched (and
    // cleared by the system) on all threads, a few large ones rather than thousands that the
    // threads fault in one at a time, and not by a zero fill on one.
    const long n = long(numStrands);
    const std::size_t stride = std::size_t(numStrands);
    std::vector<float, YLargePageAllocator<float>> features(stride * D);
#pragma omp parallel for schedule(static)
    for (long i = 0; i < n; ++i) {
        double f[D];
        Feature<M>(f, *strands[i]);
        for (int a = 0; a < D; ++a) features[std::size_t(a) * stride + std::size_t(i)] = float(f[a]);
    }
    auto element = [&](int a) { return features.data() + std::size_t(a) * stride; };

    // Every sum runs in strand order, so the rounding is that of one thread whatever the thread
    // count: threads share out the sums (each element's mean, each entry of the covariance),
    // never the strands of one sum.
    double mean[D] = {};
#pragma omp parallel for schedule(static, 1)
    for (int a = 0; a < D; ++a) {
        const float* f = element(a);
        double sum = 0.0;
        for (unsigned long i = 0; i < numStrands; ++i) sum += double(f[i]);
        mean[a] = sum;
    }
    if (numStrands > 0)
        for (int a = 0; a < D; ++a) mean[a] /= double(numStrands);
    // The entries of the upper triangle in threes: each three's sums side by side in one pass
    // (independent chains of additions), the threes spread over the threads.
    constexpr int Entries = D * (D + 1) / 2;
    constexpr int PerTask = 3;
    int rowOf[Entries], columnOf[Entries];
    for (int a = 0, e = 0; a < D; ++a)
        for (int b = a; b < D; ++b, ++e) {
            rowOf[e] = a;
            columnOf[e] = b;
        }
    double c[Mtx::Size] = {};
#pragma omp parallel for schedule(dynamic, 1)
    for (int task = 0; task < (Entries + PerTask - 1) / PerTask; ++task) {
        const int first = task * PerTask, count = std::min(PerTask, Entries - first);
        const float *fa[PerTask], *fb[PerTask];
        double ma[PerTask], mb[PerTask], sums[PerTask] = {};
        for (int e = 0; e < PerTask; ++e) {
            // Spare chains repeat the task's first entry and are dropped.
            const int entry = first + (e < count ? e : 0);
            fa[e] = element(rowOf[entry]);
            fb[e] = element(columnOf[entry]);
            ma[e] = mean[rowOf[entry]];
            mb[e] = mean[columnOf[entry]];
        }
        for (unsigned long i = 0; i < numStrands; ++i)
            for (int e = 0; e < PerTask; ++e) sums[e] += (double(fa[e][i]) - ma[e]) * (double(fb[e][i]) - mb[e]);
        for (int e = 0; e < count; ++e) c[Mtx::Index(rowOf[first + e], columnOf[first + e])] = sums[e];
    }

    // A small ridge keeps the deflated matrices away from zero when the strands span fewer than
    // three directions.
    double trace = 0.0;
    for (int a = 0; a < D; ++a) trace += c[Mtx::Index(a, a)];
    const double factor = 1.0 / (1000.0 * D);
    const double ridge = trace == 0.0 ? factor : trace * factor;
    for (int a = 0; a < D; ++a) c[Mtx::Index(a, a)] += ridge;

    double axes[3][D];
    for (int e = 0; e < 3; ++e) {
        Mtx::MaxEigenVec(axes[e], c);
        if (e == 2) break;
        double ce[D];
        Mtx::VecProd(ce, c, axes[e], 0.0);
        double lambda = 0.0;
        for (int a = 0; a < D; ++a) lambda += axes[e][a] * ce[a];
        for (int a = 0; a < D; ++a)
            for (int b = a; b < D; ++b) c[Mtx::Index(a, b)] -= lambda * axes[e][a] * axes[e][b];
    }
    if (axesOut)
        for (int e = 0; e < 3; ++e)
            for (int a = 0; a < 9; ++a) axesOut[e * 9 + a] = a < D ? axes[e][a] : 0.0;

    auto project = [&](Yvec3<float>& p, const double* g) {
        for (int e = 0; e < 3; ++e) {
            double s = 0.0;
            for (int a = 0; a < D; ++a) s += g[a] * axes[e][a];
            p[e] = float(s);
        }
    };
#pragma omp parallel for schedule(static)
    for (long i = 0; i < n; ++i) {
        double g[D];
        for (int a = 0; a < D; ++a) g[a] = double(element(a)[i]);
        project(points[i], g);
    }
    for (unsigned long s = 0; s < numSeeds; ++s) {
        double g[D];
        Feature<M>(g, *seeds[s]);
        project(seedPoints[s], g);
    }
}

void Project(unsigned int mask, Yvec3<float>* points, const YMavoStrand* const* strands,
             unsigned long numStrands, const YMavoStrand* const* seeds, Yvec3<float>* seedPoints,
             unsigned long numSeeds, double* axes) {
    // One instance per mask; a mask of 0 selects the root like 0x1.
    using Projection = void (*)(Yvec3<float>*, const YMavoStrand* const*, unsigned long,
                                const YMavoStrand* const*, Yvec3<float>*, unsigned long, double*);
    static const Projection byMask[8] = {ProjectFeatures<1>, ProjectFeatures<1>, ProjectFeatures<2>,
                                         ProjectFeatures<3>, ProjectFeatures<4>, ProjectFeatures<5>,
                                         ProjectFeatures<6>, ProjectFeatures<7>};
    byMask[mask & 7u](points, strands, numStrands, seeds, seedPoints, numSeeds, axes);
}

}  // namespace

unsigned int SelectStrandMaskFromPositionSubset(unsigned int subset) {
    static const unsigned int masks[8] = {0x4, 0x5, 0x7, 0x3, 0x6, 0x3, 0x6, 0x7};
    return subset >= 1 && subset <= 8 ? masks[subset - 1] : 0x1;
}

void ProjectStrandFeatures(Yvec3<float>* points, const YMavoStrand* const* strands, unsigned long numStrands,
                           unsigned int mask, double* axes) {
    Project(mask, points, strands, numStrands, nullptr, nullptr, 0, axes);
}

namespace {

constexpr unsigned int NoClump = 0xFFFFFFFFu;

// Rebuilds the partition over the live centres (weight above 0).
void PartitionLiveCentres(YMavoBVH::PointsPartition& partition, const Yvec4<float>* centres,
                          unsigned long numClumps) {
    partition.points.clear();
    for (unsigned long c = 0; c < numClumps; ++c)
        if (centres[c].w > 0.0f)
            partition.points.emplace_back(Yvec3<float>(centres[c].x, centres[c].y, centres[c].z),
                                          std::uint32_t(c));
    if (!partition.points.empty()) partition.build(16);
}

// Nearest live centre of one point, as the partition's nearest search gives it.
unsigned int NearestCentre(const YMavoBVH::PointsPartition& partition, const Yvec3<float>& point) {
    YMavoBVH::SearchRecord found;
    return YMavoBVH::FindNearest(found, partition, partition.bvh, point.data())
               ? partition.points[found.index].second
               : NoClump;
}

// Reused buffers of MoveCentres: the strands' points and weights grouped by centre.
struct GroupedPoints {
    std::vector<unsigned long> counts;  // per block of strands, per centre: then where it writes
    std::vector<unsigned long> start;   // per centre, and one past the last
    std::vector<Yvec4<float>, YLargePageAllocator<Yvec4<float>>> grouped;  // x, y, z, weight
    std::vector<Yvec3<float>, YLargePageAllocator<Yvec3<float>>> unweighted;  // x, y, z without weights
};

// A grouped point and its weight: without weights every weight is 1 (and w * x is x), so the
// points are grouped without one.
inline float WeightOf(const Yvec4<float>& p) { return p.w; }
inline float WeightOf(const Yvec3<float>&) { return 1.0f; }
inline void Place(Yvec4<float>& to, const Yvec3<float>& p, const float* weights, unsigned long i) {
    to = Yvec4<float>(p.x, p.y, p.z, weights[i]);
}
inline void Place(Yvec3<float>& to, const Yvec3<float>& p, const float*, unsigned long) { to = p; }

// The strands of each block counted by centre, placed centre by centre (each group in strand
// order), and each centre summed over its own group.
template <class G>
void GroupAndSum(G* grouped, Yvec4<float>* centres, unsigned int k, std::size_t blocks,
                 std::vector<unsigned long>& counts, std::vector<unsigned long>& start, const unsigned int* clumpIds,
                 const Yvec3<float>* points, unsigned long numStrands, const float* weights) {
    auto block = [&](std::size_t b, unsigned long& first, unsigned long& end) {
        first = numStrands * b / blocks;
        end = numStrands * (b + 1) / blocks;
    };
#pragma omp parallel
    {
#pragma omp for schedule(static, 1)
        for (long b = 0; b < long(blocks); ++b) {
            unsigned long first, end;
            block(std::size_t(b), first, end);
            unsigned long* count = counts.data() + std::size_t(b) * k;
            for (unsigned long i = first; i < end; ++i)
                if (clumpIds[i] < k) ++count[clumpIds[i]];
        }
#pragma omp single
        {
            // Centre by centre, block by block: the place each block's first point of a centre
            // goes to.
            unsigned long at = 0;
            for (unsigned int c = 0; c < k; ++c) {
                start[c] = at;
                for (std::size_t b = 0; b < blocks; ++b) {
                    const unsigned long here = counts[b * k + c];
                    counts[b * k + c] = at;
                    at += here;
                }
            }
            start[k] = at;
        }
#pragma omp for schedule(static, 1)
        for (long b = 0; b < long(blocks); ++b) {
            unsigned long first, end;
            block(std::size_t(b), first, end);
            unsigned long* next = counts.data() + std::size_t(b) * k;
            for (unsigned long i = first; i < end; ++i) {
                const unsigned int id = clumpIds[i];
                if (id >= k) continue;
                Place(grouped[next[id]++], points[i], weights, i);
            }
        }
#pragma omp for schedule(dynamic, 8)
        for (long c = 0; c < long(k); ++c) {
            Yvec4<float> sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (unsigned long g = start[std::size_t(c)]; g < start[std::size_t(c) + 1]; ++g) {
                const G& p = grouped[g];
                const float w = WeightOf(p);
                sum.x += w * p.x;
                sum.y += w * p.y;
                sum.z += w * p.z;
                sum.w += w;
            }
            centres[c] = sum;
        }
    }
}

// Moves every centre to the weighted mean of its points, or kills it (all zero) when it got no
// weight. Each centre is summed in strand order, which fixes the rounding whatever the thread
// count. On several threads the points are first grouped by centre, each group in strand order
// (threads count and place the strands of their own block), and each centre then sums its own
// group: every point is read once, where a pass over all strands per share of the centres read
// them all on every thread.
void MoveCentres(Yvec4<float>* centres, unsigned long numClumps, const unsigned int* clumpIds,
                 const Yvec3<float>* points, unsigned long numStrands, const float* weights,
                 GroupedPoints& scratch) {
    for (unsigned long c = 0; c < numClumps; ++c) centres[c] = Yvec4<float>(0.0f, 0.0f, 0.0f, 0.0f);
    const unsigned int k = static_cast<unsigned int>(std::min<unsigned long>(numClumps, NoClump));
    if (numStrands < 65536 || omp_get_max_threads() == 1) {
        for (unsigned long i = 0; i < numStrands; ++i) {
            const unsigned int id = clumpIds[i];
            if (id >= k) continue;
            const float w = weights ? weights[i] : 1.0f;
            Yvec4<float>& c = centres[id];
            c.x += w * points[i].x;
            c.y += w * points[i].y;
            c.z += w * points[i].z;
            c.w += w;
        }
    } else {
        // One block per thread, fewer when there are so many centres that the counts would
        // outweigh the strands.
        const std::size_t blocks = std::max<std::size_t>(
            1, std::min<std::size_t>(std::size_t(omp_get_max_threads()), 4 * numStrands / k));
        std::vector<unsigned long>& counts = scratch.counts;
        std::vector<unsigned long>& start = scratch.start;
        counts.assign(blocks * k, 0);
        start.assign(std::size_t(k) + 1, 0);
        if (weights) {
            if (scratch.grouped.size() < numStrands) scratch.grouped.resize(numStrands);
            GroupAndSum(scratch.grouped.data(), centres, k, blocks, counts, start, clumpIds, points, numStrands,
                        weights);
        } else {
            if (scratch.unweighted.size() < numStrands) scratch.unweighted.resize(numStrands);
            GroupAndSum(scratch.unweighted.data(), centres, k, blocks, counts, start, clumpIds, points, numStrands,
                        weights);
        }
    }
    for (unsigned long c = 0; c < numClumps; ++c) {
        Yvec4<float>& centre = centres[c];
        if (!(centre.w > 0.0f)) continue;
        const float inv = 1.0f / centre.w;
        centre = Yvec4<float>(centre.x * inv, centre.y * inv, centre.z * inv, 1.0f);
    }
}

}  // namespace

void KMeansIteration(unsigned int* clumpIds, YMavoBVH::PointsPartition& partition, Yvec4<float>* centres,
                     unsigned long numClumps, const Yvec3<float>* points, unsigned long numStrands,
                     const float* weights) {
    PartitionLiveCentres(partition, centres, numClumps);

    // Each thread writes only its own range of ids; the partition is only read.
    const long n = long(numStrands);
#pragma omp parallel for schedule(static)
    for (long i = 0; i < n; ++i) clumpIds[i] = NearestCentre(partition, points[i]);

    GroupedPoints scratch;
    MoveCentres(centres, numClumps, clumpIds, points, numStrands, weights, scratch);
}

namespace {

// Distances below are Euclidean (not squared), in double, and every bound is widened by a relative
// and an absolute slack that covers the rounding of the float distances the search compares: a
// point is only left where it is when no other centre can come as near in float.
constexpr double RelativeSlack = 1e-12;
constexpr double TinyDistance = 1e-18;
// The float squared distance has at most a few roundings of 2^-24 each.
constexpr double FloatSlack = 4e-6;

double Distance(const Yvec3<float>& p, const Yvec4<float>& c) {
    const double dx = double(p.x) - double(c.x), dy = double(p.y) - double(c.y), dz = double(p.z) - double(c.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The distance from a point to a centre, rounded up.
double UpperDistance(const Yvec3<float>& p, const Yvec4<float>& c) {
    return Distance(p, c) * (1.0 + RelativeSlack) + TinyDistance;
}

// Bounds from the float squared distances a search compares: at least the nearest's distance, and
// at most the next one's (infinite when the search found no other).
double UpperOfSquared(float best) { return std::sqrt(double(best) * (1.0 + FloatSlack)) + TinyDistance; }
double LowerOfSquared(float second) {
    return second == std::numeric_limits<float>::max()
               ? std::numeric_limits<double>::infinity()
               : std::max(0.0, std::sqrt(double(second) * (1.0 - FloatSlack)) - TinyDistance);
}

// Nearest live centre of a point and a lower bound of its distance to every other live one.
struct TwoNearest {
    unsigned int id;
    double upper;  // at least the distance to the nearest
    double lower;  // at most the distance to any other
};

// Without a reach the lower bound is the distance to the second nearest centre. With a reach
// (squared, above the nearest centre's distance) centres beyond it are not looked for, and the
// bound is at most the reach: nodes farther away are left out from the start. The nearest centre
// is the same; ties for it are found either way and left to the nearest search.
TwoNearest SearchTwoNearest(const YMavoBVH::PointsPartition& partition, const Yvec3<float>& point,
                            float reach2 = std::numeric_limits<float>::max()) {
    const float* q = point.data();
    float best = reach2, second = reach2;
    std::int32_t bestIndex = -1;
    if (!partition.bvh.empty() && YMavoBVH::detail::IsFinitePoint(q))
        // The nearest search's walk with a wider admission: it meets every element the nearest
        // search meets, in the same order, so the first of the nearest among equals is the same.
        YMavoBVH::detail::Traverse(
            partition.bvh, q, [&second](float d) { return d < second; },
            [&](std::uint32_t first, std::uint32_t end) {
                for (std::uint32_t j = first; j < end; ++j) {
                    const float d = partition(j, q);
                    if (d < best) {
                        second = best;
                        best = d;
                        bestIndex = std::int32_t(j);
                    } else if (d < second) {
                        second = d;
                    }
                }
            });
    if (bestIndex < 0)
        return reach2 < std::numeric_limits<float>::max()
                   ? SearchTwoNearest(partition, point)
                   : TwoNearest{NoClump, std::numeric_limits<double>::infinity(), 0.0};
    TwoNearest r{partition.points[std::size_t(bestIndex)].second, 0.0, 0.0};
    if (!(best < second)) {
        // A tie: no bound can keep the point where it is; the nearest search settles it.
        r.id = NearestCentre(partition, point);
        r.upper = std::numeric_limits<double>::infinity();
        return r;
    }
    r.upper = UpperOfSquared(best);
    r.lower = LowerOfSquared(second);
    return r;
}

}  // namespace

namespace {

// Centres counted as a centre's neighbours: the lower bounds of its points shrink by the largest
// move among them, and by the largest move of all only as far as the neighbours reach.
constexpr std::size_t Neighbours = 24;

// A parallel region costs more than the search of a few thousand points or a few hundred centres,
// and far more on a busy machine, where its barrier waits for threads to be scheduled, once per
// iteration: smaller sets are searched on one thread. Each element is found alone, so the result
// is the same either way.
constexpr long ParallelMinPoints = 8192;
constexpr long ParallelMinCentres = 512;

// Each live centre's nearest live centres (itself among them), the distance beyond which every
// other lies (rounded down; infinite when all are neighbours) and half the distance to the nearest
// other (rounded down).
struct Neighbourhoods {
    std::vector<std::uint32_t> ids;  // Neighbours + 1 per centre, NoClump past the end of a list
    std::vector<double> reach, half;

    void find(const YMavoBVH::PointsPartition& partition, unsigned long numClumps) {
        constexpr std::size_t K = Neighbours + 1;
        ids.assign(numClumps * K, NoClump);
        reach.assign(numClumps, 0.0);
        half.assign(numClumps, 0.0);
        const long live = long(partition.points.size());
#pragma omp parallel if (live >= ParallelMinCentres)
        {
            std::vector<YMavoBVH::SearchRecord> found;
#pragma omp for schedule(dynamic, 16)
            for (long j = 0; j < live; ++j) {
                const std::uint32_t c = partition.points[std::size_t(j)].second;
                YMavoBVH::FindNearest(found, partition, partition.bvh, partition.points[std::size_t(j)].first.data(),
                                      0.0f, std::int32_t(K), true);
                float farthest = 0.0f, nearestOther = std::numeric_limits<float>::infinity();
                for (std::size_t r = 0; r < found.size(); ++r) {
                    const std::uint32_t id = partition.points[std::size_t(found[r].index)].second;
                    ids[c * K + r] = id;
                    farthest = std::max(farthest, found[r].distSq);
                    if (id != c) nearestOther = std::min(nearestOther, found[r].distSq);
                }
                reach[c] = found.size() < K || partition.points.size() <= K
                               ? std::numeric_limits<double>::infinity()
                               : std::max(0.0, std::sqrt(double(farthest) * (1.0 - FloatSlack)) - TinyDistance);
                half[c] = std::isinf(nearestOther)
                              ? std::numeric_limits<double>::infinity()
                              : std::max(0.0, 0.5 * std::sqrt(double(nearestOther) * (1.0 - FloatSlack)) -
                                                  TinyDistance);
            }
        }
    }
};

// The nearest live centre of a point among the current neighbours of its centre a, when no other
// centre can come as near: every other lies beyond a's reach, so at least that minus the point's
// distance to a from it. The distances are the float ones the search compares, so a nearest found
// here is the search's; a tie among the neighbours is left to the search. False when the
// neighbours do not settle it.
bool NearestAmongNeighbours(TwoNearest& r, const Neighbourhoods& hood, unsigned int a, const Yvec4<float>* centres,
                            const Yvec3<float>& point) {
    constexpr std::size_t K = Neighbours + 1;
    const std::uint32_t* list = hood.ids.data() + std::size_t(a) * K;
    const float* q = point.data();
    float best = std::numeric_limits<float>::max(), second = best;
    std::uint32_t bestId = NoClump;
    for (std::size_t j = 0; j < K && list[j] != NoClump; ++j) {
        const Yvec4<float>& c = centres[list[j]];
        // The partition's own squared distance, term for term.
        const float dx = c.x - q[0], dy = c.y - q[1], dz = c.z - q[2];
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            second = best;
            best = d;
            bestId = list[j];
        } else if (d < second) {
            second = d;
        }
    }
    if (bestId == NoClump || !(best < second)) return false;
    const double upper = UpperOfSquared(best);
    double beyond = std::numeric_limits<double>::infinity();
    const double reach = hood.reach[a];
    if (!std::isinf(reach)) {
        const double u = UpperDistance(point, centres[a]);
        beyond = reach - u - RelativeSlack * (reach + u) - TinyDistance;
        if (!(upper * (1.0 + FloatSlack) + TinyDistance < beyond)) return false;
    }
    r = TwoNearest{bestId, upper, std::min(LowerOfSquared(second), beyond)};
    return true;
}

// A point's bounds side by side in float: half the memory a pass over all points reads and writes.
// Each is widened before it is rounded, by more than the rounding can take back (a relative 2^-24
// for normal floats, an absolute 2^-150 below them), so that it stays a bound; no branch on the
// rounding, which goes either way at random. Upper bounds are distances (not negative), and every
// finite bound is a distance between float points, far inside the float range; a lower bound is
// infinite when no other centre is live, and minus infinity (no bound) after a tie. Points far out
// (coordinates near the largest float) give distances beyond the float range: such an upper bound
// becomes infinite and such a lower one the largest float, both still bounds, where a conversion
// from outside the range would be undefined.
struct Bounds {
    float upper, lower;

    void set(double u, double l) {
        constexpr double Relative = 0x1p-22, Absolute = 0x1p-140;
        constexpr double Largest = std::numeric_limits<float>::max();
        constexpr double Infinite = std::numeric_limits<double>::infinity();
        const double wideUpper = u + u * Relative + Absolute;
        const double wideLower = l - std::fabs(l) * Relative - Absolute;
        upper = float(wideUpper > Largest ? Infinite : wideUpper);
        lower = float(l == Infinite ? Infinite : wideLower < -Largest ? -Infinite : std::min(wideLower, Largest));
    }
};

}  // namespace

unsigned long KMeansIterations(unsigned int* clumpIds, Yvec4<float>* centres, unsigned long numClumps,
                               const Yvec3<float>* points, unsigned long numStrands, const float* weights,
                               unsigned long numIterations) {
    // Hamerly's bounds: for each point an upper bound of its distance to its centre and a lower
    // bound of its distance to every other. When centres move, the upper bound grows by its
    // centre's move; the lower one shrinks by the largest move of the centre's neighbours, and
    // other centres, which lay beyond the neighbours, are at least that far minus the upper bound
    // and the largest move of all. A point whose upper bound stays below its lower one, or below
    // half the distance from its centre to the nearest other centre, keeps its centre without a
    // search. The others look among their centre's neighbours, which settle most of them, or else
    // search the centres as the plain iteration does; either finds the plain iteration's nearest
    // centre, so ids and centres are that iteration's to the bit.
    YMavoBVH::PointsPartition partition;
    // Bounds of every point, all set by the first iteration's search (on all threads).
    std::vector<Bounds, YLargePageAllocator<Bounds>> bounds(numStrands);
    std::vector<Yvec4<float>> previous(numClumps);
    std::vector<double> drift(numClumps), nearMoves(numClumps);
    Neighbourhoods now, before;
    GroupedPoints grouped;
    const long n = long(numStrands);
    const long k = long(numClumps);
    for (unsigned long it = 0; it < numIterations; ++it) {
        PartitionLiveCentres(partition, centres, numClumps);
        now.find(partition, numClumps);
        // Whether an id differs from the last iteration's. The centres are the means of the ids
        // alone, so an iteration that changes none moves every centre to where it already is, and
        // every later one would repeat it: the ids and centres are final.
        bool changed = false;
        if (it == 0 || partition.bvh.empty()) {
#pragma omp parallel for schedule(dynamic, 4096) reduction(|| : changed) if (n >= ParallelMinPoints)
            for (long i = 0; i < n; ++i) {
                const TwoNearest r = SearchTwoNearest(partition, points[i]);
                changed = changed || clumpIds[i] != r.id;
                clumpIds[i] = r.id;
                bounds[i].set(r.upper, r.lower);
            }
        } else {
            // The moves of live centres, rounded up, and the largest.
            double most = 0.0;
            for (unsigned long c = 0; c < numClumps; ++c) {
                drift[c] = 0.0;
                if (!(centres[c].w > 0.0f)) continue;
                const Yvec3<float> was(previous[c].x, previous[c].y, previous[c].z);
                drift[c] = Distance(was, centres[c]) * (1.0 + RelativeSlack) + TinyDistance;
                most = std::max(most, drift[c]);
            }
            // The largest move among each centre's neighbours of the last iteration but itself
            // (centres that died since are no longer candidates).
            for (long c = 0; c < k; ++c) {
                double m = 0.0;
                for (std::size_t r = 0; r <= Neighbours; ++r) {
                    const std::uint32_t o = before.ids[std::size_t(c) * (Neighbours + 1) + r];
                    if (o != NoClump && o != std::uint32_t(c)) m = std::max(m, drift[o]);
                }
                nearMoves[c] = m;
            }
            const double* half = now.half.data();
#pragma omp parallel for schedule(dynamic, 4096) reduction(|| : changed) if (n >= ParallelMinPoints)
            for (long i = 0; i < n; ++i) {
                const unsigned int a = clumpIds[i];
                if (a < numClumps && centres[a].w > 0.0f) {
                    const double upper = bounds[i].upper;
                    double u = (upper + drift[a]) * (1.0 + RelativeSlack) + TinyDistance;
                    // An infinite lower bound (no other live centre) stays so: centres only die.
                    double l = bounds[i].lower;
                    if (!std::isinf(l)) {
                        const double moved = nearMoves[a];
                        l = l - moved - RelativeSlack * (l + moved) - TinyDistance;
                        const double reach = before.reach[a];
                        if (!std::isinf(reach)) {
                            const double less = upper + most;
                            l = std::min(l, reach - less - RelativeSlack * (reach + less) - TinyDistance);
                        }
                    }
                    // Whether u, the bound of the point's distance to its centre, keeps it there:
                    // with the float rounding the search would meet, no other centre comes nearer.
                    auto stays = [&](double bound) {
                        return u * (1.0 + FloatSlack) + TinyDistance < std::max(bound, half[a]);
                    };
                    if (stays(l)) {
                        bounds[i].set(u, l);
                        continue;
                    }
                    u = UpperDistance(points[i], centres[a]);
                    if (stays(l)) {
                        bounds[i].set(u, l);
                        continue;
                    }
                }
                // A point that searches lies near the edge of its centre's cell, so its nearest
                // centre is most often one of its centre's neighbours, which settle it when every
                // other centre lies farther. Else the partition is searched: a lower bound of twice
                // its distance there keeps it in later iterations unless centres move far.
                float reach2 = std::numeric_limits<float>::max();
                if (a < numClumps && centres[a].w > 0.0f) {
                    TwoNearest r;
                    if (NearestAmongNeighbours(r, now, a, centres, points[i])) {
                        changed = changed || r.id != a;
                        clumpIds[i] = r.id;
                        bounds[i].set(r.upper, r.lower);
                        continue;
                    }
                    const double u = UpperDistance(points[i], centres[a]);
                    reach2 = float(std::min(4.0 * u * u * (1.0 + FloatSlack), double(reach2)));
                }
                const TwoNearest r = SearchTwoNearest(partition, points[i], reach2);
                changed = changed || r.id != a;
                clumpIds[i] = r.id;
                bounds[i].set(r.upper, r.lower);
            }
        }
        // The first iteration's ids follow the seeds, which are not the means of anything.
        if (it > 0 && !changed) return it;
        std::swap(now, before);
        std::copy(centres, centres + numClumps, previous.begin());
        MoveCentres(centres, numClumps, clumpIds, points, numStrands, weights, grouped);
    }
    return numIterations;
}

void ComputeClumpsKMeans(unsigned int* clumpIds, const YMavoStrand* const* strands, unsigned long numStrands,
                         const YMavoStrand* const* seeds, unsigned long numClumps,
                         unsigned long numIterations, unsigned int mask, const float* weights, bool compact) {
    // Every point is set by the projection (on all threads).
    std::vector<Yvec3<float>, YLargePageAllocator<Yvec3<float>>> points(numStrands);
    std::vector<Yvec3<float>> seedPoints(numClumps);
    Project(mask, points.data(), strands, numStrands, seeds, seedPoints.data(), numClumps, nullptr);
    std::vector<Yvec4<float>> centres(numClumps);
    for (unsigned long c = 0; c < numClumps; ++c)
        centres[c] = Yvec4<float>(seedPoints[c].x, seedPoints[c].y, seedPoints[c].z, 1.0f);

    KMeansIterations(clumpIds, centres.data(), numClumps, points.data(), numStrands, weights, numIterations);

    if (compact && numIterations > 0) {
        std::vector<unsigned int> renumber(numClumps, 0);
        for (unsigned long i = 0; i < numStrands; ++i)
            if (clumpIds[i] < numClumps) renumber[clumpIds[i]] = 1;
        unsigned int next = 0;
        for (unsigned long c = 0; c < numClumps; ++c) {
            const unsigned int used = renumber[c];
            renumber[c] = next;
            next += used;
        }
        for (unsigned long i = 0; i < numStrands; ++i)
            if (clumpIds[i] < numClumps) clumpIds[i] = renumber[clumpIds[i]];
    }
}

bool UpdateClumpsKMeans(YMavoFur& fur, unsigned long numClumps, unsigned long numIterations,
                        unsigned int mask, bool enabledOnly, const char* attrName, bool compact) {
    YMavoStrandAttributes::Attribute<int>* attr = GetAttrClumpId(fur, attrName);
    if (!attr) return false;
    std::vector<int>& values = attr->values();
    std::fill(values.begin(), values.end(), -1);
    const std::vector<const YMavoStrand*> list = detail::ListStrands(fur, enabledOnly);
    const unsigned long count = list.size();
    std::vector<unsigned int> ids(count, 0xFFFFFFFFu);
    ComputeClumpsKMeans(ids.data(), list.data(), count, list.data(), std::min(numClumps, count),
                        numIterations, mask, nullptr, compact);
    for (unsigned long i = 0; i < count; ++i) values[list[i]->index()] = static_cast<int>(ids[i]);
    return true;
}

}  // namespace YMavoClump
