#include "core/FlyAways.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/BVH.h"
#include "core/BraidRandom.h"
#include "core/FiberBundle.h"

namespace orvo::trelix {

template <int N>
void SymMtx<N>::MaxEigenVec(double* out, const double* packed) {
    double M[N][N];
    for (int i = 0, k = 0; i < N; ++i)
        for (int j = i; j < N; ++j, ++k) M[i][j] = M[j][i] = packed[k];
    double A[N][N], S[N][N];
    auto square = [&](double (*X)[N], double (*Y)[N]) {
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                double s = 0;
                for (int k = 0; k < N; ++k) s += X[i][k] * X[k][j];
                Y[i][j] = s;
            }
    };
    square(M, A);
    for (int it = 0; it < 4; ++it) {
        square(A, S);
        double t = 0;
        for (int i = 0; i < N; ++i) t += S[i][i];
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) A[i][j] = t != 0 ? S[i][j] / t : S[i][j];
    }
    int r = 0;
    for (int i = 1; i < N; ++i)
        if (A[i][i] > A[r][r]) r = i;
    double l = 0;
    for (int j = 0; j < N; ++j) l += A[r][j] * A[r][j];
    l = std::sqrt(l);
    for (int j = 0; j < N; ++j) out[j] = l > 0 ? A[r][j] / l : (j == r ? 1.0 : 0.0);
}

template struct SymMtx<6>;

std::int64_t BVHNearestPoint(const BVH& bvh, const double (*points)[3], const double q[3]) {
    if (bvh.nodes.empty() || bvh.bboxes.size() < 6 * bvh.nodes.size()) return -1;
    double best = 3.4028234663852886e38;
    std::int64_t found = -1;
    std::uint32_t stack[32];
    int top = 0;
    stack[top++] = 0;
    auto boxDistance = [&](std::uint32_t node) {
        const double* b = &bvh.bboxes[6 * std::size_t(node)];
        double d = 0;
        for (int a = 0; a < 3; ++a) {
            const double c = std::clamp(q[a], b[a], b[3 + a]) - q[a];
            d += c * c;
        }
        return d;
    };
    while (top > 0) {
        const BVHNode& n = bvh.nodes[stack[--top]];
        if (n.leftOrBegin & kBVHLeafBit) {
            for (std::uint32_t s = n.leftOrBegin & ~kBVHLeafBit; s < n.rightOrEnd; ++s) {
                const std::uint64_t p = bvh.primitives[s];
                const double dx = points[p][0] - q[0], dy = points[p][1] - q[1], dz = points[p][2] - q[2];
                const double d = dx * dx + dy * dy + dz * dz;
                if (d < best) {
                    best = d;
                    found = static_cast<std::int64_t>(p);
                }
            }
            continue;
        }
        const std::uint32_t a = n.leftOrBegin, b = n.rightOrEnd;
        const double da = boxDistance(a), db = boxDistance(b);
        // The nearer child is pushed last so it is popped first; on a tie the second child.
        const bool aNearer = da < db;
        const std::uint32_t nearer = aNearer ? a : b, farther = aNearer ? b : a;
        const double dn = aNearer ? da : db, df = aNearer ? db : da;
        if (df < best) {
            if (top == 32) break;
            stack[top++] = farther;
        }
        if (dn < best) {
            if (top == 32) break;
            stack[top++] = nearer;
        }
    }
    return found;
}

void ExtractFlyAways(std::vector<FlyAwayTopo>& out, const FiberBundle& bundle) {
    out.clear();
    if (!bundle.flyAwayMask) return;
    const std::uint32_t* words = bundle.flyAwayMask;
    // Count first, so the list is allocated once.
    std::size_t total = 0, w = 0;
    for (std::size_t s = 0; s < bundle.numStrands; ++s) {
        const std::size_t per = (bundle.samplesPerFiber[s] + 31) / 32;
        for (std::size_t f = 0; f < bundle.fibersPerStrand[s]; ++f) {
            std::uint32_t carry = 0;
            std::size_t changes = 0;
            for (std::size_t k = 0; k < per; ++k, ++w) {
                const std::uint32_t x = words[w];
                changes += static_cast<std::size_t>(__builtin_popcount(x ^ ((x << 1) | carry)));
                carry = x >> 31;
            }
            total += (changes + 1) / 2;
        }
    }
    out.reserve(total);
    w = 0;
    for (std::size_t s = 0; s < bundle.numStrands; ++s) {
        const std::size_t S = bundle.samplesPerFiber[s], per = (S + 31) / 32;
        // The record's fields hold 256 strands and 65535 vertices; runs past them are left out,
        // never wrapped into another strand's or fiber's.
        const bool listed = s < 256 && S <= 65535;
        for (std::size_t f = 0; f < bundle.fibersPerStrand[s]; ++f) {
            std::uint32_t carry = 0;
            bool inside = false;
            std::size_t begin = 0;
            const bool fiberListed = listed && f < (std::size_t(1) << 24);
            for (std::size_t k = 0; k < per; ++k, ++w) {
                const std::uint32_t x = words[w];
                std::uint32_t change = x ^ ((x << 1) | carry);
                carry = x >> 31;
                while (change) {
                    const std::size_t v = 32 * k + static_cast<std::size_t>(__builtin_ctz(change));
                    change &= change - 1;
                    if (v > S) break;
                    if (!inside) {
                        begin = v;
                        inside = true;
                    } else {
                        inside = false;
                        if (fiberListed)
                            out.push_back({static_cast<std::uint32_t>(s | (f << 8)), static_cast<std::uint16_t>(begin),
                                           static_cast<std::uint16_t>(v), -1});
                    }
                }
            }
            if (inside && fiberListed)
                out.push_back({static_cast<std::uint32_t>(s | (f << 8)), static_cast<std::uint16_t>(begin),
                               static_cast<std::uint16_t>(S), -1});
        }
    }
}

void FlyAwayRunEmbedding(double x[6], const FlyAwayTopo& r, const FiberBundle& b) {
    const std::size_t s = r.fiberId & 0xff, f = r.fiberId >> 8;
    const std::size_t base = b.vertexOffsets[s] + f * b.samplesPerFiber[s];
    const float* root = b.positions[base + r.begin];
    const float* tip = b.positions[base + (r.end > 0 ? r.end - 1 : 0)];
    for (int a = 0; a < 3; ++a) {
        x[a] = root[a];
        x[3 + a] = tip[a];
    }
}

void ComputeFlyAwayBasis(double (*basis)[6], const FlyAwayTopo* runs, std::size_t count, const FiberBundle& b) {
    double mean[6] = {0, 0, 0, 0, 0, 0}, x[6];
    for (std::size_t i = 0; i < count; ++i) {
        FlyAwayRunEmbedding(x, runs[i], b);
        for (int a = 0; a < 6; ++a) mean[a] += x[a];
    }
    for (double& m : mean) m /= static_cast<double>(count);
    double C[6][6] = {};
    for (std::size_t i = 0; i < count; ++i) {
        FlyAwayRunEmbedding(x, runs[i], b);
        for (int a = 0; a < 6; ++a)
            for (int c = 0; c < 6; ++c) C[a][c] += (x[a] - mean[a]) * (x[c] - mean[c]);
    }
    double t = 0;
    for (int a = 0; a < 6; ++a) t += C[a][a];
    const double reg = t == 0 ? 0.00016666666666666666 : t / 6000;
    for (int a = 0; a < 6; ++a) C[a][a] += reg;
    double packed[21];
    for (int k = 0; k < 3; ++k) {
        for (int i = 0, p = 0; i < 6; ++i)
            for (int j = i; j < 6; ++j, ++p) packed[p] = C[i][j];
        SymMtx<6>::MaxEigenVec(basis[k], packed);
        const double* v = basis[k];
        double Cv[6] = {}, lambda = 0;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) Cv[i] += C[i][j] * v[j];
        for (int i = 0; i < 6; ++i) lambda += v[i] * Cv[i];
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) C[i][j] -= lambda * v[i] * v[j];
    }
}

namespace {

// A k-means pass's costs, in picoseconds of one core, as measured on the fly-away runs of ordinary
// braids: a run's feature read, its assignment and its share of the sums; each level of the
// nearest-centroid descent; a centroid's share of the tree built over them, per level.
constexpr double kRunPassPicoseconds = 20000.0;
constexpr double kRunLevelPicoseconds = 15000.0;
constexpr double kCentroidPassPicoseconds = 50000.0;

// The clumps one strand's runs ask for at `ratio`: one at the least.
std::size_t ClumpCount(std::size_t n, float ratio) {
    const float product = ratio * static_cast<float>(n);
    return std::max<std::size_t>(1, product >= 1 ? static_cast<std::size_t>(product) : 0);
}

// The work of one k-means pass over a strand's n runs into k clumps, in picoseconds of one core: the
// tree over the centroids built, each run's nearest centroid found through it (a descent of log2 k
// levels) and the sums taken.
std::uint64_t PassWork(std::size_t n, std::size_t k) {
    const double levels = std::log2(static_cast<double>(k) + 1.0) + 1.0;
    const double ps = static_cast<double>(n) * (kRunPassPicoseconds + kRunLevelPicoseconds * levels) +
                      static_cast<double>(k) * kCentroidPassPicoseconds * levels;
    return ps >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(ps);
}

std::uint32_t ComputeFlyAwayClumpIds(std::uint32_t* ids, std::uint64_t& state, const FlyAwayTopo* runs,
                                     std::size_t n, const FiberBundle& b, float ratio,
                                     std::uint32_t iterations, bool& converged, std::uint32_t& passes) {
    double basis[3][6];
    ComputeFlyAwayBasis(basis, runs, n, b);
    std::vector<double> features(3 * n);
    double x[6];
    for (std::size_t i = 0; i < n; ++i) {
        FlyAwayRunEmbedding(x, runs[i], b);
        for (int k = 0; k < 3; ++k) {
            double d = 0;
            for (int a = 0; a < 6; ++a) d += basis[k][a] * x[a];
            features[3 * i + k] = d;
        }
    }
    const std::size_t k = ClumpCount(n, ratio);
    std::vector<double> centroids(3 * k);
    std::vector<bool> alive(k, true);
    const std::size_t small = n / k, extra = n % k;
    for (std::size_t c = 0, startRun = 0; c < k; ++c) {
        const std::size_t size = small + (c < extra ? 1 : 0);
        state = LcgStep(state);
        const std::size_t pick = startRun + static_cast<std::size_t>((std::uint64_t(size) * (state >> 32)) >> 32);
        std::copy(&features[3 * pick], &features[3 * pick] + 3, &centroids[3 * c]);
        startRun += size;
    }
    std::vector<std::int64_t> member(n, -1);
    std::vector<std::size_t> order;  // alive centroids, front-compacted
    BVH bvh;
    converged = false;
    passes = 0;
    for (std::uint32_t it = 0; it < iterations; ++it) {
        ++passes;
        order.clear();
        for (std::size_t c = 0; c < k; ++c)
            if (alive[c]) order.push_back(c);
        std::vector<double> compact(3 * order.size());
        for (std::size_t j = 0; j < order.size(); ++j)
            std::copy(&centroids[3 * order[j]], &centroids[3 * order[j]] + 3, &compact[3 * j]);
        const auto* pts = reinterpret_cast<const double(*)[3]>(compact.data());
        BVHBuildFromPoints(bvh, pts, order.size(), 16);
        const long long numRuns = static_cast<long long>(n);
        long long changed = 0;
#pragma omp parallel for schedule(static) reduction(+ : changed)
        for (long long i = 0; i < numRuns; ++i) {
            const std::int64_t j = BVHNearestPoint(bvh, pts, &features[3 * std::size_t(i)]);
            const std::int64_t c =
                j >= 0 ? static_cast<std::int64_t>(order[static_cast<std::size_t>(j)]) : -1;
            if (c != member[i]) ++changed;
            member[i] = c;
        }
        // The same assignment gives the same centroids: every later pass would repeat this one.
        if (changed == 0 && it > 0) {
            converged = true;
            break;
        }
        std::vector<double> sums(3 * k, 0.0);
        std::vector<std::size_t> counts(k, 0);
        for (std::size_t i = 0; i < n; ++i) {
            if (member[i] < 0) continue;
            const std::size_t c = static_cast<std::size_t>(member[i]);
            for (int a = 0; a < 3; ++a) sums[3 * c + a] += features[3 * i + a];
            ++counts[c];
        }
        for (std::size_t c = 0; c < k; ++c) {
            if (!alive[c]) continue;
            if (counts[c] == 0) {
                alive[c] = false;
                continue;
            }
            for (int a = 0; a < 3; ++a) centroids[3 * c + a] = sums[3 * c + a] / static_cast<double>(counts[c]);
        }
    }
    std::vector<std::int64_t> number(k, -1);
    std::uint32_t numAlive = 0;
    for (std::size_t c = 0; c < k; ++c)
        if (alive[c]) number[c] = numAlive++;
    for (std::size_t i = 0; i < n; ++i)
        ids[i] = member[i] >= 0 && number[static_cast<std::size_t>(member[i])] >= 0
                     ? static_cast<std::uint32_t>(number[static_cast<std::size_t>(member[i])])
                     : 0xffffffffu;
    return numAlive;
}

}  // namespace

void GenerateGuideCurves(std::vector<float>& cvs, std::vector<std::uint32_t>& counts,
                         const std::vector<FlyAwayTopo>& runs, const FiberBundle& bundle) {
    cvs.clear();
    counts.clear();
    auto inside = [&](const FlyAwayTopo& r) {
        const std::size_t s = r.fiberId & 0xff, f = r.fiberId >> 8;
        return bundle.positions && s < bundle.numStrands && f < bundle.fibersPerStrand[s] && r.begin < r.end &&
               r.end <= bundle.samplesPerFiber[s];
    };
    std::int32_t last = -1;
    for (const FlyAwayTopo& r : runs)
        if (inside(r)) last = std::max(last, r.clumpId);
    const std::size_t K = static_cast<std::size_t>(last + 1);
    std::vector<std::int64_t> representative(K, -1);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const FlyAwayTopo& r = runs[i];
        if (r.clumpId < 0 || !inside(r)) continue;
        std::int64_t& best = representative[static_cast<std::size_t>(r.clumpId)];
        if (best < 0 || r.end - r.begin > runs[static_cast<std::size_t>(best)].end - runs[static_cast<std::size_t>(best)].begin)
            best = static_cast<std::int64_t>(i);
    }
    counts.assign(K, 0);
    for (std::size_t c = 0; c < K; ++c) {
        if (representative[c] < 0) continue;
        const FlyAwayTopo& r = runs[static_cast<std::size_t>(representative[c])];
        const std::size_t s = r.fiberId & 0xff, f = r.fiberId >> 8;
        const std::size_t base = bundle.vertexOffsets[s] + f * bundle.samplesPerFiber[s];
        counts[c] = static_cast<std::uint32_t>(r.end - r.begin);
        for (std::size_t v = r.begin; v < r.end; ++v)
            cvs.insert(cvs.end(), bundle.positions[base + v], bundle.positions[base + v] + 3);
    }
}

std::uint32_t ComputeFlyAwayClumps(std::vector<FlyAwayTopo>& runs, const FiberBundle& bundle, float ratio,
                                   std::uint32_t iterations, std::string* why, std::uint64_t maxWork,
                                   FlyAwayClumpWork* work) {
    // Every loop ends: no pass is taken as one, and more clumps than runs as one per run.
    iterations = std::max<std::uint32_t>(iterations, 1);
    if (!(ratio <= 1.0f)) ratio = 1.0f;
    if (work) {
        work->taken = 0;
        work->leftOut = false;
    }
    if (runs.empty() || !bundle.positions) return 0;
    // The passes the operation's work bound holds: each pass costs every strand's runs, so the strands
    // that have not settled yet all stop after the same pass.
    const auto strandEnd = [&](std::size_t first) {
        const std::uint32_t strand = runs[first].fiberId & 0xff;
        std::size_t last = first + 1;
        while (last < runs.size() && (runs[last].fiberId & 0xff) == strand) ++last;
        return last;
    };
    std::uint64_t passWork = 0;
    for (std::size_t first = 0; first < runs.size();) {
        const std::size_t last = strandEnd(first);
        const std::uint64_t w = PassWork(last - first, ClumpCount(last - first, ratio));
        passWork = passWork > UINT64_MAX - w ? UINT64_MAX : passWork + w;
        first = last;
    }
    // What the clumpings before this one in the operation left of its bound; one alone always takes a pass.
    const std::uint64_t before = work ? std::min(work->before, maxWork) : 0;
    const std::uint64_t left = maxWork - before;
    if (before != 0 && left < passWork) {
        for (FlyAwayTopo& r : runs) r.clumpId = -1;
        work->leftOut = true;
        // Picoseconds of one core, given in nanoseconds.
        if (why)
            *why = "one k-means pass over " + std::to_string(runs.size()) + " fly-away runs would take " +
                   std::to_string(passWork / 1000u) + " ns of one core, more than the " +
                   std::to_string(left / 1000u) + " ns left of the " + std::to_string(maxWork / 1000u) +
                   " ns one operation may take (" + std::to_string(before / 1000u) +
                   " ns of it taken by the fly-away passes before it); its fly-away guides are left out";
        return 0;
    }
    const std::uint64_t affordable = std::max<std::uint64_t>(1, left / std::max<std::uint64_t>(passWork, 1));
    const std::uint32_t asked = iterations;
    iterations = static_cast<std::uint32_t>(std::min<std::uint64_t>(iterations, affordable));
    bool unsettled = false;
    std::uint64_t state = 305419896;
    std::uint32_t total = 0;
    std::vector<std::uint32_t> ids;
    for (std::size_t first = 0; first < runs.size();) {
        const std::size_t last = strandEnd(first);
        ids.resize(last - first);
        bool converged = false;
        std::uint32_t passes = 0;
        const std::uint32_t k = ComputeFlyAwayClumpIds(ids.data(), state, runs.data() + first, last - first,
                                                       bundle, ratio, iterations, converged, passes);
        if (work) {
            const std::uint64_t w = PassWork(last - first, ClumpCount(last - first, ratio));
            const std::uint64_t spent = w > UINT64_MAX / passes ? UINT64_MAX : w * passes;
            work->taken = work->taken > UINT64_MAX - spent ? UINT64_MAX : work->taken + spent;
        }
        if (!converged && iterations < asked) unsettled = true;
        for (std::size_t i = first; i < last; ++i)
            runs[i].clumpId = ids[i - first] == 0xffffffffu ? -1 : static_cast<std::int32_t>(ids[i - first] + total);
        total += k;
        first = last;
    }
    if (unsettled && why) {
        // Picoseconds of one core, given in nanoseconds.
        *why = std::to_string(asked) + " k-means passes over " + std::to_string(runs.size()) +
               " fly-away runs would take " + std::to_string(passWork / 1000u) +
               " ns of one core each, past the " + std::to_string(maxWork / 1000u) +
               " ns one operation may take" +
               (before != 0 ? " (" + std::to_string(before / 1000u) +
                                  " ns of it taken by the fly-away passes before it)"
                            : std::string()) +
               "; the clumps stopped after " + std::to_string(iterations) + " passes, before they settled";
    }
    return total;
}

}  // namespace orvo::trelix
