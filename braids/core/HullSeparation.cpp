#include "core/HullSeparation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/BVH.h"
#include "core/CpuFeatures.h"
#include "core/Strand.h"
#include "core/TeamAllocation.h"

namespace orvo::trelix {

namespace {

/// Passes over the strands; after the first only samples near rings that are not radial are
/// visited again, and those passes end as soon as one moves nothing.
constexpr int kMaxPasses = 8;
/// Hulls one vertex is pulled out of in turn.
constexpr int kMaxRounds = 64;
/// Inward steps, in fractions of the vertex's radius, that find a point outside the hull before
/// the root search: the first, doubling up to the last; only a stretch outside the hull thinner
/// than them could be stepped over.
constexpr double kMarchStep = 1.0 / 32.0;
constexpr double kLongestStep = 1.0 / 8.0;
/// The boundary search stops when the last point inside and the first outside are this close, in
/// fractions of the vertex's radius: the vertex goes to the point outside, far enough from the
/// boundary that writing it back as ring coordinates cannot round it inside again, and the hull
/// gives up no more than this.
constexpr double kBoundaryGap = 1e-6;
/// False-position steps before the search falls back to halving.
constexpr int kFalsePositionSteps = 24;
/// Below this many samples in every strand the vertices are tested on the calling thread.
constexpr std::int64_t kParallelSamples = 256;
/// Ring vertices whose box is tested against a section's planes before the vertices themselves.
constexpr std::size_t kRingBlock = 16;
constexpr std::uint32_t kNoStrand = std::numeric_limits<std::uint32_t>::max();

bool& wideHullKernelsAllowed() {
    static bool allowed = true;
    return allowed;
}

inline double dot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline double length3(const double* a) {
    return std::sqrt(dot3(a, a));
}

bool insideSection(const Strand& strand, std::uint32_t j, double reach, bool radial, const double point[3],
                   const double* circle, double* depth = nullptr);

/// The largest length of x n + y b over unit (x, y): the square root of the larger eigenvalue of
/// the frame's Gram matrix.
double frameStretch(const double* n, const double* b) {
    const double nn = dot3(n, n), bb = dot3(b, b), nb = dot3(n, b);
    const double half = 0.5 * (nn + bb), gap = std::hypot(0.5 * (nn - bb), nb);
    return std::sqrt(half + gap);
}

/// The hull between two samples of one strand, with a box holding every point the section test
/// can find inside it.
struct Section {
    std::uint32_t strand;  ///< position in the pool
    std::uint32_t index;   ///< the first of the two samples
    double reach;          ///< largest ring vertex radius at the two samples
    bool radial;           ///< both rings have vertex k on the ray at angle 2 pi k / h
};

struct Sections {
    std::vector<const Strand*> pool;
    std::vector<std::vector<double>> circles;  ///< each pool strand's ray directions at 2 pi v / h
    std::vector<Section> items;
    std::vector<double> boxes;  ///< 6 per item: min xyz, max xyz
    BVH bvh;
};

/// The largest std::hypot of a ring's h vertices (from 0, NaN values left out). Only the vertices
/// whose squared radius comes within a millionth of the largest can hold it: hypot and the square
/// root of the rounded sum of squares each lie within a few ulps of the true radius. Where squares
/// could overflow, underflow or be NaN every vertex takes hypot.
double ringRadius(const double* ring, std::size_t h) {
    double most = 0.0;
    bool plain = true;
    for (std::size_t v = 0; v < h; ++v) {
        const double x = ring[2 * v], y = ring[2 * v + 1], q = x * x + y * y;
        plain = plain && q <= 1e300;
        most = q > most ? q : most;
    }
    double reach = 0.0;
    const bool tiny = !(most >= 1e-280);
    for (std::size_t v = 0; v < h; ++v) {
        const double x = ring[2 * v], y = ring[2 * v + 1];
        if (plain && !tiny && !(x * x + y * y >= most * (1.0 - 1e-6))) continue;
        reach = std::max(reach, std::hypot(x, y));
    }
    return reach;
}

/// Whether every vertex of a ring lies on the ray at angle 2 pi v / h (`circle` holds the rays'
/// directions), to 1e-9 of its distance along it.
bool ringIsRadial(const double* ring, const double* circle, std::size_t h) {
    for (std::size_t v = 0; v < h; ++v) {
        const double ux = circle[2 * v], uy = circle[2 * v + 1];
        const double* r = ring + 2 * v;
        const double along = r[0] * ux + r[1] * uy, across = r[1] * ux - r[0] * uy;
        if (!(along > 0.0 && std::fabs(across) <= 1e-9 * along)) return false;
    }
    return true;
}

void buildSections(Sections& S, const Strand* const* others, std::uint64_t numOthers) {
    for (std::uint64_t k = 0; k < numOthers; ++k) {
        const Strand* s = others ? others[k] : nullptr;
        if (!s || s->hullTypes != 1 || s->numHullVertices == 0 || s->numSamples < 2) continue;
        if (std::find(S.pool.begin(), S.pool.end(), s) != S.pool.end()) continue;
        S.pool.push_back(s);
    }
    // Every strand's rings, then every strand's sections, numbered one after another, so that one
    // team measures them all.
    const std::size_t numPool = S.pool.size();
    std::vector<std::size_t> firstRing(numPool + 1, 0), firstSection(numPool + 1, 0);
    std::vector<std::vector<double>>& circles = S.circles;
    circles.resize(numPool);
    for (std::size_t k = 0; k < numPool; ++k) {
        const Strand& s = *S.pool[k];
        const std::size_t h = s.numHullVertices;
        firstRing[k + 1] = firstRing[k] + s.numSamples;
        firstSection[k + 1] = firstSection[k] + (s.numSamples - 1);
        std::vector<double>& circle = circles[k];
        circle.resize(2 * h);
        for (std::size_t v = 0; v < h; ++v) {
            const double angle = 6.283185307179586476925286766559 * double(v) / double(h);
            circle[2 * v] = std::cos(angle);
            circle[2 * v + 1] = std::sin(angle);
        }
    }
    const std::int64_t numRings = std::int64_t(firstRing[numPool]);
    const std::int64_t numSections = std::int64_t(firstSection[numPool]);
    std::vector<double> reaches(std::size_t(numSections), 0.0), boxes(6 * std::size_t(numSections), 0.0);
    std::vector<double> ringReach(std::size_t(numRings), 0.0);
    std::vector<char> radials(std::size_t(numSections), 0), kept(std::size_t(numSections), 0),
        ringRadial(std::size_t(numRings), 0);
    auto owner = [](const std::vector<std::size_t>& first, std::size_t at) {
        return std::size_t(std::upper_bound(first.begin(), first.end(), at) - first.begin()) - 1;
    };
#pragma omp parallel if (numSections >= kParallelSamples)
    {
        // The largest vertex radius of each ring once (a section's reach is the larger of its two
        // rings'; the maximum of values that are not NaN does not depend on their order), and
        // whether the ring is radial (a section is radial when both its rings are). A round ring
        // takes the root of every vertex and is tested all the way round, another stops early:
        // handed out in runs, not in equal shares.
#pragma omp for schedule(dynamic, 64)
        for (std::int64_t rr = 0; rr < numRings; ++rr) {
            const std::size_t k = owner(firstRing, std::size_t(rr)), j = std::size_t(rr) - firstRing[k];
            const Strand& s = *S.pool[k];
            const std::size_t h = s.numHullVertices;
            const double* ring = s.localHull(false) + 2 * j * h;
            ringReach[std::size_t(rr)] = ringRadius(ring, h);
            ringRadial[std::size_t(rr)] = ringIsRadial(ring, circles[k].data(), h);
        }
#pragma omp for schedule(static)
        for (std::int64_t ss = 0; ss < numSections; ++ss) {
            const std::size_t k = owner(firstSection, std::size_t(ss));
            const std::size_t j = std::size_t(ss) - firstSection[k], at = firstRing[k] + j;
            const Strand& s = *S.pool[k];
            const double reach = std::max(ringReach[at], ringReach[at + 1]);
            const double* Q0 = s.positions() + 3 * j;
            const double* Q1 = Q0 + 3;
            const double* N0 = s.normals() + 3 * j;
            const double* B0 = s.binormals() + 3 * j;
            const double d[3] = {Q1[0] - Q0[0], Q1[1] - Q0[1], Q1[2] - Q0[2]};
            // In the blended plane a point inside lies at most reach times the larger frame's
            // largest stretch from the blended centre (the stretch of a blend is at most the larger
            // of the two); the step between the planes bounds the rest.
            const double grow =
                reach * std::max(frameStretch(N0, B0), frameStretch(N0 + 3, B0 + 3)) + length3(d);
            if (!std::isfinite(grow) || reach == 0.0) continue;
            kept[std::size_t(ss)] = 1;
            reaches[std::size_t(ss)] = reach;
            radials[std::size_t(ss)] = ringRadial[at] && ringRadial[at + 1];
            double* box = &boxes[6 * std::size_t(ss)];
            for (int a = 0; a < 3; ++a) box[a] = std::min(Q0[a], Q1[a]) - grow;
            for (int a = 0; a < 3; ++a) box[3 + a] = std::max(Q0[a], Q1[a]) + grow;
        }
    }
    // The kept sections in order.
    for (std::size_t k = 0; k < numPool; ++k)
        for (std::size_t ss = firstSection[k]; ss < firstSection[k + 1]; ++ss) {
            if (!kept[ss]) continue;
            S.items.push_back({static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(ss - firstSection[k]),
                               reaches[ss], radials[ss] != 0});
            S.boxes.insert(S.boxes.end(), &boxes[6 * ss], &boxes[6 * ss] + 6);
        }
    // A braid's few thousand boxes are below the build's parallel threshold: it runs on this thread.
    BVHBuildFromBBoxes(S.bvh, reinterpret_cast<const double(*)[2][3]>(S.boxes.data()), S.items.size(), 4,
                       true);
}

/// The sections of strands other than `self` whose boxes meet [lo, hi], in leaf order.
void gatherSections(const Sections& S, const double* lo, const double* hi, std::uint32_t self,
                    std::vector<std::uint32_t>& out) {
    out.clear();
    if (S.bvh.nodes.empty()) return;
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const std::uint32_t k = stack[--top];
        const double* b = &S.bvh.bboxes[6 * std::size_t(k)];
        if (hi[0] < b[0] || hi[1] < b[1] || hi[2] < b[2] || lo[0] > b[3] || lo[1] > b[4] || lo[2] > b[5])
            continue;
        const BVHNode& node = S.bvh.nodes[k];
        if (node.leftOrBegin & kBVHLeafBit) {
            for (std::uint32_t slot = node.leftOrBegin & ~kBVHLeafBit; slot < node.rightOrEnd; ++slot) {
                const auto item = static_cast<std::uint32_t>(S.bvh.primitives[slot]);
                if (S.items[item].strand == self) continue;
                const double* c = &S.boxes[6 * std::size_t(item)];
                if (hi[0] < c[0] || hi[1] < c[1] || hi[2] < c[2] || lo[0] > c[3] || lo[1] > c[4] ||
                    lo[2] > c[5])
                    continue;
                out.push_back(item);
            }
            continue;
        }
        stack[top++] = node.rightOrEnd;
        stack[top++] = node.leftOrBegin;
    }
}

/// A section met by one sample's ring, with what that sample's tests read of it in one place:
/// its box, its strand and sample, and where its two planes' points and normals start.
struct Candidate {
    double box[6];
    const Strand* strand;
    const double* positions;  ///< the section's first sample's position, then the second's
    const double* tangents;   ///< likewise the planes' normals
    const double* circle;     ///< the strand's ray directions at 2 pi v / h
    double reach;
    std::uint32_t owner;  ///< the strand's position in the pool
    std::uint32_t index;
    bool radial;
};

inline bool boxHolds(const double* b, const double* p) {
    return p[0] >= b[0] && p[1] >= b[1] && p[2] >= b[2] && p[0] <= b[3] && p[1] <= b[4] && p[2] <= b[5];
}

/// The pool position of the strand of the first candidate among near[list[...]] whose section
/// holds `p`, or kNoStrand.
std::uint32_t insideOf(const Candidate* near, const std::vector<std::uint32_t>& list, const double* p) {
    for (std::uint32_t k : list) {
        const Candidate& c = near[k];
        if (!boxHolds(c.box, p)) continue;
        if (insideSection(*c.strand, c.index, c.reach, c.radial, p, c.circle)) return c.owner;
    }
    return kNoStrand;
}

/// What the choice of a vertex's line sections reads of one sample's candidates, as runs of
/// `stride` values: for each of the two planes the centre's offset, then the plane normal's three
/// components, then the magnitudes of the plane point's three coordinates.
struct LinePlanes {
    std::vector<double> runs;
    std::size_t stride = 0, n = 0;

    const double* run(int m, int r) const { return runs.data() + (7 * std::size_t(m) + std::size_t(r)) * stride; }

    void assign(const std::vector<Candidate>& near, const std::vector<double>& planes) {
        n = near.size();
        stride = (n + 7) / 8 * 8;
        runs.assign(14 * stride, 0.0);
        for (int m = 0; m < 2; ++m)
            for (std::size_t c = 0; c < n; ++c) {
                double* at = runs.data() + 7 * std::size_t(m) * stride + c;
                at[0] = planes[6 * c + 3 * std::size_t(m)];
                for (int a = 0; a < 3; ++a) {
                    at[(1 + a) * stride] = near[c].tangents[3 * m + a];
                    at[(4 + a) * stride] = std::fabs(near[c].positions[3 * m + a]);
                }
            }
    }
};

void lineSectionsWide(const LinePlanes& P, const double* o, const double* dir, std::vector<std::uint32_t>& line);

/// Whether the hull of pool strand `only` holds `p` (its sections among near[list[0 .. n)]), with
/// a signed depth for the root search: positive inside, negative outside, NaN where a section
/// that decides is not radial or none encloses the point near its ring.
bool depthIn(const Candidate* near, const std::vector<std::uint32_t>& list, const double* p, std::uint32_t only,
             double& depth) {
    double inside = -HUGE_VAL, outside = -HUGE_VAL;
    bool known = true, in = false;
    for (std::uint32_t k : list) {
        const Candidate& c = near[k];
        if (c.owner != only || !boxHolds(c.box, p)) continue;
        double d = std::numeric_limits<double>::quiet_NaN();
        const bool hit = insideSection(*c.strand, c.index, c.reach, c.radial, p, c.circle, &d);
        if (hit) {
            in = true;
            if (std::isnan(d)) known = false;
            inside = std::max(inside, d);
        } else if (!std::isnan(d)) {
            outside = std::max(outside, d);
        }
    }
    depth = in ? (known ? inside : std::numeric_limits<double>::quiet_NaN())
               : (outside > -HUGE_VAL ? outside : std::numeric_limits<double>::quiet_NaN());
    return in;
}

/// One ring's vertices in blocks of kRingBlock: their coordinates apart (zeros past the ring's
/// `h` vertices) and each block's box, as four runs of `numBlocks` values (least and most first
/// coordinate, least and most second).
struct RingBlocks {
    const double *x, *y, *boxes;
    std::size_t h, numBlocks;
};

/// Which vertices of each block the two planes of one section enclose, as the vertex test below
/// judges (bit v - the block's first vertex of masks[block]). `pl` holds the offsets of the ring's
/// centre from the section's two planes and the planes' slopes along the ring's two axes. A block
/// whose box lies wholly behind the first plane or beyond the second, with room for the rounding
/// and margins of the vertex test (a few ulps and 1e-9 of the sizes, covered by 4e-9 of the box's
/// sizes), holds no vertex that passes it.
void enclosedVertices(const RingBlocks& R, const double* pl, std::uint16_t* masks) {
    const std::size_t m = R.numBlocks;
    for (std::size_t bl = 0; bl < m; ++bl) {
        masks[bl] = 0;
        const double bx0 = R.boxes[bl], bx1 = R.boxes[m + bl], by0 = R.boxes[2 * m + bl], by1 = R.boxes[3 * m + bl];
        const double x0 = pl[1] * bx0, x1 = pl[1] * bx1, y0 = pl[2] * by0, y1 = pl[2] * by1;
        const double u0 = pl[4] * bx0, u1 = pl[4] * bx1, w0 = pl[5] * by0, w1 = pl[5] * by1;
        const double size0 =
            std::fabs(pl[0]) + std::max(std::fabs(x0), std::fabs(x1)) + std::max(std::fabs(y0), std::fabs(y1));
        const double size1 =
            std::fabs(pl[3]) + std::max(std::fabs(u0), std::fabs(u1)) + std::max(std::fabs(w0), std::fabs(w1));
        const double most0 = pl[0] + std::max(x0, x1) + std::max(y0, y1);
        const double least1 = pl[3] + std::min(u0, u1) + std::min(w0, w1);
        if (most0 + 4e-9 * size0 < 0.0 || least1 - 4e-9 * size1 > 0.0) continue;
        for (std::size_t v = bl * kRingBlock; v < std::min(R.h, (bl + 1) * kRingBlock); ++v) {
            const double a0 = pl[1] * R.x[v], b0 = pl[2] * R.y[v], a1 = pl[4] * R.x[v], b1 = pl[5] * R.y[v];
            const double o0 = pl[0] + a0 + b0, o1 = pl[3] + a1 + b1;
            const double e0 = 1e-9 * (std::fabs(pl[0]) + std::fabs(a0) + std::fabs(b0));
            const double e1 = 1e-9 * (std::fabs(pl[3]) + std::fabs(a1) + std::fabs(b1));
            if (o0 >= -e0 && o1 < e1) masks[bl] |= static_cast<std::uint16_t>(1u << (v - bl * kRingBlock));
        }
    }
}

#if defined(__x86_64__)
#define MAVO_SEPARATION_WIDE __attribute__((target("avx512f,avx512vl,avx512dq")))

bool haveWideSeparation() {
    return CpuHas(kCpuAvx512F | kCpuAvx512VL | kCpuAvx512DQ);
}

/// enclosedVertices on eight-double registers: eight blocks' boxes, then eight vertices, at a
/// time, each lane by the same operations in the same order. std::max(a, b) is (a < b ? b : a),
/// which is the instruction's max(b, a) (its second operand where the lanes compare unordered or
/// equal), and std::min(a, b) likewise min(b, a).
MAVO_SEPARATION_WIDE __attribute__((always_inline)) inline __m512d abs(__m512d x) {
    return _mm512_andnot_pd(_mm512_set1_pd(-0.0), x);
}

// The max and min instructions in their forms with a zeroing mask of all lanes (the same
// instruction): their plain forms start from an undefined register, which this compiler reports
// as used uninitialised.
MAVO_SEPARATION_WIDE __attribute__((always_inline)) inline __m512d larger(__m512d x, __m512d y) {
    return _mm512_maskz_max_pd(__mmask8(0xff), x, y);
}
MAVO_SEPARATION_WIDE __attribute__((always_inline)) inline __m512d smaller(__m512d x, __m512d y) {
    return _mm512_maskz_min_pd(__mmask8(0xff), x, y);
}

MAVO_SEPARATION_WIDE void enclosedVerticesWide(const RingBlocks& R, const double* pl, std::uint16_t* masks) {
    static_assert(kRingBlock == 16, "a block is two registers of vertices");
    const std::size_t m = R.numBlocks;
    const __m512d signBit = _mm512_set1_pd(-0.0), zero = _mm512_setzero_pd();
    const __m512d p0 = _mm512_set1_pd(pl[0]), p1 = _mm512_set1_pd(pl[1]), p2 = _mm512_set1_pd(pl[2]);
    const __m512d p3 = _mm512_set1_pd(pl[3]), p4 = _mm512_set1_pd(pl[4]), p5 = _mm512_set1_pd(pl[5]);
    const __m512d abs0 = abs(p0), abs3 = abs(p3);
    const __m512d blockRoom = _mm512_set1_pd(4e-9), vertexRoom = _mm512_set1_pd(1e-9);
    for (std::size_t first = 0; first < m; first += 8) {
        const __mmask8 lanes = static_cast<__mmask8>(m - first >= 8 ? 0xff : (1u << (m - first)) - 1);
        const __m512d bx0 = _mm512_maskz_loadu_pd(lanes, R.boxes + first);
        const __m512d bx1 = _mm512_maskz_loadu_pd(lanes, R.boxes + m + first);
        const __m512d by0 = _mm512_maskz_loadu_pd(lanes, R.boxes + 2 * m + first);
        const __m512d by1 = _mm512_maskz_loadu_pd(lanes, R.boxes + 3 * m + first);
        const __m512d x0 = _mm512_mul_pd(p1, bx0), x1 = _mm512_mul_pd(p1, bx1);
        const __m512d y0 = _mm512_mul_pd(p2, by0), y1 = _mm512_mul_pd(p2, by1);
        const __m512d u0 = _mm512_mul_pd(p4, bx0), u1 = _mm512_mul_pd(p4, bx1);
        const __m512d w0 = _mm512_mul_pd(p5, by0), w1 = _mm512_mul_pd(p5, by1);
        const __m512d size0 = _mm512_add_pd(_mm512_add_pd(abs0, larger(abs(x1), abs(x0))),
                                            larger(abs(y1), abs(y0)));
        const __m512d size1 = _mm512_add_pd(_mm512_add_pd(abs3, larger(abs(u1), abs(u0))),
                                            larger(abs(w1), abs(w0)));
        const __m512d most0 = _mm512_add_pd(_mm512_add_pd(p0, larger(x1, x0)), larger(y1, y0));
        const __m512d least1 = _mm512_add_pd(_mm512_add_pd(p3, smaller(u1, u0)), smaller(w1, w0));
        const __mmask8 behind =
            _mm512_cmp_pd_mask(_mm512_add_pd(most0, _mm512_mul_pd(blockRoom, size0)), zero, _CMP_LT_OQ);
        const __mmask8 beyond =
            _mm512_cmp_pd_mask(_mm512_sub_pd(least1, _mm512_mul_pd(blockRoom, size1)), zero, _CMP_GT_OQ);
        const unsigned open = static_cast<unsigned>(lanes & ~(behind | beyond));
        for (std::size_t k = 0; k < 8 && first + k < m; ++k) masks[first + k] = 0;
        for (unsigned bits = open; bits != 0; bits &= bits - 1) {
            const std::size_t bl = first + static_cast<std::size_t>(__builtin_ctz(bits));
            unsigned mask = 0;
            for (std::size_t half = 0; half < 2; ++half) {
                const std::size_t v = bl * kRingBlock + 8 * half;
                if (v >= R.h) break;
                const __mmask8 valid = static_cast<__mmask8>(R.h - v >= 8 ? 0xff : (1u << (R.h - v)) - 1);
                const __m512d x = _mm512_loadu_pd(R.x + v), y = _mm512_loadu_pd(R.y + v);
                const __m512d a0 = _mm512_mul_pd(p1, x), b0 = _mm512_mul_pd(p2, y);
                const __m512d a1 = _mm512_mul_pd(p4, x), b1 = _mm512_mul_pd(p5, y);
                const __m512d o0 = _mm512_add_pd(_mm512_add_pd(p0, a0), b0);
                const __m512d o1 = _mm512_add_pd(_mm512_add_pd(p3, a1), b1);
                const __m512d e0 = _mm512_mul_pd(vertexRoom, _mm512_add_pd(_mm512_add_pd(abs0, abs(a0)), abs(b0)));
                const __m512d e1 = _mm512_mul_pd(vertexRoom, _mm512_add_pd(_mm512_add_pd(abs3, abs(a1)), abs(b1)));
                const __mmask8 in = _mm512_mask_cmp_pd_mask(valid, o0, _mm512_xor_pd(e0, signBit), _CMP_GE_OQ) &
                                    _mm512_cmp_pd_mask(o1, e1, _CMP_LT_OQ);
                mask |= static_cast<unsigned>(in) << (8 * half);
            }
            masks[bl] = static_cast<std::uint16_t>(mask);
        }
    }
}

/// The choice of a vertex's line sections (the candidates whose planes can enclose a point of
/// the line from the ring's centre `o` to o + dir) on eight candidates a register, each lane by
/// the plain form's operations in its order; std::max(a, b) is the instruction's max(b, a) and
/// std::min(a, b) its min(b, a), as above.
MAVO_SEPARATION_WIDE void lineSectionsWide(const LinePlanes& P, const double* o, const double* dir,
                                           std::vector<std::uint32_t>& line) {
    line.clear();
    const __m512d signBit = _mm512_set1_pd(-0.0), room = _mm512_set1_pd(1e-9);
    const __m512d d0 = _mm512_set1_pd(dir[0]), d1 = _mm512_set1_pd(dir[1]), d2 = _mm512_set1_pd(dir[2]);
    const __m512d s0 = _mm512_set1_pd(std::fabs(o[0]) + std::fabs(dir[0]));
    const __m512d s1 = _mm512_set1_pd(std::fabs(o[1]) + std::fabs(dir[1]));
    const __m512d s2 = _mm512_set1_pd(std::fabs(o[2]) + std::fabs(dir[2]));
    for (std::size_t first = 0; first < P.n; first += 8) {
        const __mmask8 lanes = static_cast<__mmask8>(P.n - first >= 8 ? 0xff : (1u << (P.n - first)) - 1);
        __m512d at0[2], at1[2], rooms[2];
        for (int m = 0; m < 2; ++m) {
            const __m512d t0 = _mm512_loadu_pd(P.run(m, 1) + first), t1 = _mm512_loadu_pd(P.run(m, 2) + first),
                          t2 = _mm512_loadu_pd(P.run(m, 3) + first);
            at0[m] = _mm512_loadu_pd(P.run(m, 0) + first);
            const __m512d along =
                _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(d0, t0), _mm512_mul_pd(d1, t1)), _mm512_mul_pd(d2, t2));
            at1[m] = _mm512_add_pd(at0[m], along);
            const __m512d q0 = _mm512_add_pd(s0, _mm512_loadu_pd(P.run(m, 4) + first));
            const __m512d q1 = _mm512_add_pd(s1, _mm512_loadu_pd(P.run(m, 5) + first));
            const __m512d q2 = _mm512_add_pd(s2, _mm512_loadu_pd(P.run(m, 6) + first));
            const __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(q0, abs(t0)), _mm512_mul_pd(q1, abs(t1))),
                                              _mm512_mul_pd(q2, abs(t2)));
            rooms[m] = _mm512_mul_pd(room, sum);
        }
        const __mmask8 ahead =
            _mm512_cmp_pd_mask(larger(at1[0], at0[0]), _mm512_xor_pd(rooms[0], signBit), _CMP_LT_OQ);
        const __mmask8 past = _mm512_cmp_pd_mask(smaller(at1[1], at0[1]), rooms[1], _CMP_GT_OQ);
        for (unsigned bits = static_cast<unsigned>(lanes & ~(ahead | past)); bits != 0; bits &= bits - 1)
            line.push_back(static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(__builtin_ctz(bits)));
    }
}

#undef MAVO_SEPARATION_WIDE
#else
bool haveWideSeparation() {
    return false;
}
void enclosedVerticesWide(const RingBlocks& R, const double* pl, std::uint16_t* masks) {
    enclosedVertices(R, pl, masks);
}
void lineSectionsWide(const LinePlanes&, const double*, const double*, std::vector<std::uint32_t>&) {}
#endif

}  // namespace

void AllowWideHullKernels(bool allow) {
    wideHullKernelsAllowed() = allow;
}

bool WideHullKernels() {
    return wideHullKernelsAllowed() && haveWideSeparation();
}

bool PointInsideLocalHullSection(const Strand& strand, std::uint32_t j, double reach, const double point[3]) {
    return insideSection(strand, j, reach, false, point, nullptr);
}

namespace {

/// The sector of a radial ring of h vertices that the angle of (x, y) falls in, as
/// atan2(y, x) h / 2 pi (plus h below zero, at most h - 1) gives it. A point that lies by more
/// than 1e-9 of |x| + |y| on the inner side of both rays of a sector (`circle` holds their
/// directions) has an angle more than 1e-9 rad inside it, far beyond the rounding of atan2 and
/// of the scaling (some 1e-13 of a sector), so it takes that sector from the two cross products;
/// the sector tried first comes from a rough angle, then its two neighbours. Any other point (near
/// a ray, tiny, a ring of few vertices, no directions) takes atan2.
inline std::size_t sectorOf(double x, double y, std::size_t h, const double* circle) {
    const double ax = std::fabs(x), ay = std::fabs(y), size = ax + ay;
    if (circle && h >= 8 && size > 1e-200 && size < 1e200) {
        // atan of the smaller over the larger to about 2e-3 rad, then the quadrant.
        const double z = std::min(ax, ay) / std::max(ax, ay);
        double a = z * (0.7853981633974483 + (1.0 - z) * (0.2447 + 0.0663 * z));
        if (ay > ax) a = 1.5707963267948966 - a;
        if (x < 0.0) a = 3.141592653589793 - a;
        if (y < 0.0) a = 6.283185307179586 - a;
        const double guess = a * (double(h) / 6.283185307179586476925286766559);
        const std::size_t k0 = guess >= 0.0 && guess < double(h) ? static_cast<std::size_t>(guess) : 0;
        const double room = 1e-9 * size;
        for (std::size_t d : {std::size_t(0), h - 1, std::size_t(1)}) {
            const std::size_t k = (k0 + d) % h, l = k + 1 < h ? k + 1 : 0;
            if (circle[2 * k] * y - circle[2 * k + 1] * x > room && x * circle[2 * l + 1] - y * circle[2 * l] > room)
                return k;
        }
    }
    double sector = std::atan2(y, x) * (double(h) / 6.283185307179586476925286766559);
    if (sector < 0.0) sector += double(h);
    return std::min(h - 1, static_cast<std::size_t>(sector));
}

/// Where a point lies in one section, as far as the section test goes before it reads the ring
/// vertices: the blend's weight, the point's coordinates in the blended frame and, on radial
/// rings, the sector its angle falls in.
struct SectionPlace {
    const double* ring0;  ///< the section's first ring; the second follows it
    std::size_t h;
    std::size_t k;  ///< the sector's first vertex (radial rings)
    double f, x, y;
};

/// The section test up to the ring: false where the point lies outside the section without the
/// polygon test, else the place the polygon test takes.
inline bool placeInSection(const Strand& strand, std::uint32_t j, double reach, bool radial, const double point[3],
                           const double* circle, SectionPlace& at) {
    if (std::size_t(j) + 1 >= strand.numSamples || strand.numHullVertices == 0) return false;
    const std::size_t h = strand.numHullVertices;
    const double* Q0 = strand.positions() + 3 * std::size_t(j);
    const double* T0 = strand.tangents() + 3 * std::size_t(j);
    const double r0[3] = {point[0] - Q0[0], point[1] - Q0[1], point[2] - Q0[2]};
    const double r1[3] = {point[0] - Q0[3], point[1] - Q0[4], point[2] - Q0[5]};
    const double o0 = dot3(r0, T0), o1 = dot3(r1, T0 + 3);
    if (!(o0 >= 0.0 && o1 < 0.0)) return false;
    const double f = o0 / (o0 - o1);
    const double* N0 = strand.normals() + 3 * std::size_t(j);
    const double* B0 = strand.binormals() + 3 * std::size_t(j);
    double r[3], n[3], b[3];
    for (int c = 0; c < 3; ++c) {
        r[c] = point[c] - ((1 - f) * Q0[c] + f * Q0[3 + c]);
        n[c] = (1 - f) * N0[c] + f * N0[3 + c];
        b[c] = (1 - f) * B0[c] + f * B0[3 + c];
    }
    const double nn = dot3(n, n), nb = dot3(n, b), bb = dot3(b, b);
    const double rn = dot3(r, n), rb = dot3(r, b);
    const double det = nn * bb - nb * nb;
    if (!(det > 0.0)) return false;
    const double x = (rn * bb - rb * nb) / det, y = (rb * nn - rn * nb) / det;
    if (!(x * x + y * y <= reach * reach)) return false;
    at.ring0 = strand.localHull(false) + 2 * std::size_t(j) * h;
    at.h = h;
    at.f = f;
    at.x = x;
    at.y = y;
    at.k = 0;
    if (radial) at.k = sectorOf(x, y, h, circle);
    return true;
}

/// The rest of the section test: whether the place lies inside the blended ring polygon. On
/// radial rings the even-odd count is replaced by the one edge of the sector the point's angle
/// falls in (the polygon is star-shaped about the centre), which also gives the depth.
inline bool insideRing(const SectionPlace& at, bool radial, double* depth) {
    const std::size_t h = at.h;
    const double f = at.f, x = at.x, y = at.y;
    const double* ring0 = at.ring0;
    const double* ring1 = ring0 + 2 * h;
    if (radial) {
        const std::size_t k = at.k, l = k + 1 < h ? k + 1 : 0;
        const double xk = (1 - f) * ring0[2 * k] + f * ring1[2 * k],
                     yk = (1 - f) * ring0[2 * k + 1] + f * ring1[2 * k + 1];
        const double xl = (1 - f) * ring0[2 * l] + f * ring1[2 * l],
                     yl = (1 - f) * ring0[2 * l + 1] + f * ring1[2 * l + 1];
        const double ex = xl - xk, ey = yl - yk;
        const double point = ex * (y - yk) - ey * (x - xk), centre = ex * (-yk) - ey * (-xk);
        // The distance from the edge's line, positive on the centre's side.
        if (depth) *depth = (centre > 0.0 ? point : -point) / std::sqrt(ex * ex + ey * ey);
        return (point > 0.0 && centre > 0.0) || (point < 0.0 && centre < 0.0);
    }
    bool inside = false;
    for (std::size_t k = 0, l = h - 1; k < h; l = k++) {
        const double xk = (1 - f) * ring0[2 * k] + f * ring1[2 * k],
                     yk = (1 - f) * ring0[2 * k + 1] + f * ring1[2 * k + 1];
        const double xl = (1 - f) * ring0[2 * l] + f * ring1[2 * l],
                     yl = (1 - f) * ring0[2 * l + 1] + f * ring1[2 * l + 1];
        if ((yk > y) != (yl > y) && x < (xl - xk) * (y - yk) / (yl - yk) + xk) inside = !inside;
    }
    return inside;
}

/// PointInsideLocalHullSection, with the radial rings' sector test.
bool insideSection(const Strand& strand, std::uint32_t j, double reach, bool radial, const double point[3],
                   const double* circle, double* depth) {
    SectionPlace at;
    return placeInSection(strand, j, reach, radial, point, circle, at) && insideRing(at, radial, depth);
}

/// The order of the strands within one pass. Each strand's tests read the rings the strands before
/// it moved and the rings of the strands after it as they were before the pass; a sample only
/// moves its own ring. So a sample of strand k may be tested as soon as the samples of earlier
/// strands whose sections it reads are final, and its moves are held back until every earlier
/// strand is final (the strands after it must not see them sooner, nor the earlier strands'
/// tests, which read its rings as they were). The strands' loops then overlap where a barrier
/// stood between them, and every test reads what it read with the barrier.
class StrandOrder {
public:
    /// Where the moves of a sample are held until they may be written.
    struct Move {
        std::size_t sample, vertex;
        double t;
    };

    StrandOrder(Strand* const* strands, std::uint64_t count, const Sections& S) : count_(count) {
        position_.assign(S.pool.size(), kNoStrand);
        first_.assign(count + 1, 0);
        std::vector<const Strand*> seen;
        for (std::uint64_t k = 0; k < count; ++k) {
            const Strand* strand = strands[k];
            const bool used = strand && strand->hullTypes == 1 && strand->numHullVertices != 0;
            first_[k + 1] = first_[k] + (used ? std::size_t(strand->numSamples) : 0);
            if (!used) continue;
            // A strand listed twice reads its own earlier moves: its passes keep the barrier.
            if (std::find(seen.begin(), seen.end(), strand) != seen.end()) overlap_ = false;
            seen.push_back(strand);
            const auto it = std::find(S.pool.begin(), S.pool.end(), strand);
            if (it != S.pool.end()) position_[std::size_t(it - S.pool.begin())] = static_cast<std::uint32_t>(k);
        }
        final_.reset(new std::atomic<unsigned char>[first_[count] + 1]());
        left_.reset(new std::atomic<std::int64_t>[count + 1]());
    }

    bool overlaps() const { return overlap_; }

    /// Before a pass: no sample is final.
    void reset() {
        for (std::size_t n = 0; n < first_[count_]; ++n) final_[n].store(0, std::memory_order_relaxed);
        for (std::uint64_t k = 0; k < count_; ++k)
            left_[k].store(std::int64_t(first_[k + 1] - first_[k]), std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
    }

    /// Waits until the rings of samples `index` and index + 1 of every candidate's strand listed
    /// before strand `k` are final.
    void awaitSections(std::uint64_t k, const Candidate* near, std::size_t n) {
        if (!overlap_) return;
        for (std::size_t c = 0; c < n; ++c) {
            const std::uint32_t at = position_[near[c].owner];
            if (at == kNoStrand || at >= k) continue;
            const std::size_t f = first_[at] + near[c].index;
            auto ready = [&] {
                return final_[f].load(std::memory_order_acquire) && final_[f + 1].load(std::memory_order_acquire);
            };
            if (!ready()) await(ready);
        }
    }

    /// The end of sample `i` of strand `k`, which added the moves past `heldBefore` to `held`: a
    /// sample without moves is final at once; one with moves joins this thread's held samples,
    /// which are written and made final as soon as every strand before k is final.
    void finish(std::uint64_t k, std::size_t i, std::size_t heldBefore, std::vector<Move>& held,
                std::vector<std::size_t>& heldSamples, double* hull, std::size_t h) {
        if (held.size() > heldBefore)
            heldSamples.push_back(i);
        else
            markFinal(k, i);
        if (!held.empty() && earlierFinal(k)) write(k, held, heldSamples, hull, h);
    }

    /// The end of this thread's part of strand k's loop: its held moves are written once every
    /// earlier strand is final.
    void flush(std::uint64_t k, std::vector<Move>& held, std::vector<std::size_t>& heldSamples, double* hull,
               std::size_t h) {
        if (held.empty()) return;
        if (!earlierFinal(k)) await([&] { return earlierFinal(k); });
        write(k, held, heldSamples, hull, h);
    }

private:
    void write(std::uint64_t k, std::vector<Move>& held, std::vector<std::size_t>& heldSamples, double* hull,
               std::size_t h) {
        for (const Move& m : held) {
            double* L = hull + 2 * (m.sample * h + m.vertex);
            L[0] *= m.t;
            L[1] *= m.t;
        }
        held.clear();
        for (std::size_t i : heldSamples) markFinal(k, i);
        heldSamples.clear();
    }

    void markFinal(std::uint64_t k, std::size_t i) {
        final_[first_[k] + i].store(1, std::memory_order_release);
        left_[k].fetch_sub(1, std::memory_order_acq_rel);
        // Pairs with the fence in await: either the sleeper's count is seen here, or the sleeper
        // sees this sample final before it sleeps.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (waiting_.load() > 0) {
            { std::lock_guard<std::mutex> lock(mutex_); }
            wake_.notify_all();
        }
    }

    /// Whether every strand before k is final (all its samples are).
    bool earlierFinal(std::uint64_t k) {
        std::uint64_t d = done_.load(std::memory_order_acquire);
        while (d < k) {
            if (left_[d].load(std::memory_order_acquire) != 0) return false;
            if (done_.compare_exchange_weak(d, d + 1, std::memory_order_acq_rel, std::memory_order_acquire)) ++d;
        }
        return true;
    }

    /// Sleeps until `ready` holds (a sample's end wakes the sleepers), after a short spin.
    template <class Ready>
    void await(Ready ready) {
        for (int spin = 0; spin < 200; ++spin) {
#if defined(__x86_64__)
            _mm_pause();
#endif
            if (ready()) return;
        }
        waiting_.fetch_add(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, ready);
        }
        waiting_.fetch_sub(1);
    }

    std::uint64_t count_;
    bool overlap_ = true;
    std::vector<std::uint32_t> position_;  ///< each pool strand's place in the list, or kNoStrand
    std::vector<std::size_t> first_;       ///< each listed strand's first sample flag
    std::unique_ptr<std::atomic<unsigned char>[]> final_;
    std::unique_ptr<std::atomic<std::int64_t>[]> left_;  ///< samples of each listed strand not final
    std::atomic<std::uint64_t> done_{0};                 ///< leading strands known to be final
    std::atomic<int> waiting_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
};

}  // namespace

std::uint64_t SeparateLocalHulls(Strand* const* strands, std::uint64_t count,
                                 const std::int32_t* const* movable, const Strand* const* others,
                                 std::uint64_t numOthers) {
    if (!strands || count == 0) return 0;
    Sections S;
    buildSections(S, others, numOthers);
    if (S.items.empty()) return 0;
    // A vertex leaves a pass outside every hull as it was then, and a star-shaped ring whose
    // vertices only move in along their own rays only shrinks, so a vertex once outside stays
    // outside. Later passes therefore only revisit the samples near a ring that is not radial
    // (the tuft generator's rings and their blends).
    std::vector<std::vector<char>> recheck(count);
    StrandOrder order(strands, count, S);
    // A sample's scratch that cannot be allocated ends the separation; its moves are still handed
    // on (End), so no thread waits for them.
    TeamAllocation allocation;
    std::uint64_t total = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        std::uint64_t moved = 0;
        bool parallel = false;
        for (std::uint64_t k = 0; k < count; ++k) {
            const Strand* strand = strands[k];
            if (!strand || strand->hullTypes != 1 || strand->numHullVertices == 0) continue;
            if (pass == 0) recheck[k].assign(static_cast<std::size_t>(strand->numSamples), 0);
            parallel = parallel || std::int64_t(strand->numSamples) >= kParallelSamples;
        }
        const bool wide = WideHullKernels();
        order.reset();
        // The strands follow each other (each reads the rings the ones before it moved), but a
        // sample's rings move only by the other strands' hulls: one team takes the strands in
        // turn, a thread going on to the next strand's samples once the last of this strand's are
        // taken (StrandOrder keeps every test reading what it would read with a barrier between
        // the strands).
#pragma omp parallel if (parallel) reduction(+ : moved)
        {
            std::vector<std::uint32_t> candidates, line;
            std::vector<Candidate> near;
            LinePlanes linePlanes;
            std::vector<SectionPlace> places;
            std::vector<char> placed;
            std::vector<std::size_t> reaching;
            std::vector<double> planes, blockBoxes, ringX, ringY;
            std::vector<std::uint16_t> vertexMasks;
            std::vector<std::uint32_t> firstPair, byVertex, blockSections;
            std::vector<std::uint16_t> blockMasks;
            std::vector<StrandOrder::Move> held;
            std::vector<std::size_t> heldSamples;
            for (std::uint64_t k = 0; k < count; ++k) {
                Strand* strand = strands[k];
                if (!strand || strand->hullTypes != 1 || strand->numHullVertices == 0) continue;
                const auto it = std::find(S.pool.begin(), S.pool.end(), strand);
                const std::uint32_t self =
                    it == S.pool.end() ? kNoStrand : static_cast<std::uint32_t>(it - S.pool.begin());
                const std::int32_t* flags = movable ? movable[k] : nullptr;
                const std::int64_t N = strand->numSamples;
                char* again = recheck[k].data();
                const std::size_t h = strand->numHullVertices;
                double* hull = strand->localHull(false);
                const double* P = strand->positions();
                const double* Nm = strand->normals();
                const double* Bn = strand->binormals();
#pragma omp for schedule(dynamic, 16) nowait
                for (std::int64_t si = 0; si < N; ++si) {
                    const std::size_t i = static_cast<std::size_t>(si);
                    // However the sample ends, its moves are handed on.
                    struct End {
                        StrandOrder& order;
                        std::uint64_t k;
                        std::size_t i;
                        std::vector<StrandOrder::Move>& held;
                        std::vector<std::size_t>& heldSamples;
                        double* hull;
                        std::size_t h, heldBefore;
                        ~End() { order.finish(k, i, heldBefore, held, heldSamples, hull, h); }
                    } end{order, k, i, held, heldSamples, hull, h, held.size()};
                    if (allocation.failed()) continue;
                    try {
                        if ((flags && !flags[i]) || (pass > 0 && !again[i])) continue;
                        const double* o = P + 3 * i;
                        double lo[3] = {o[0], o[1], o[2]}, hi[3] = {o[0], o[1], o[2]};
                        for (std::size_t v = 0; v < h; ++v) {
                            const double* L = hull + 2 * (i * h + v);
                            for (int a = 0; a < 3; ++a) {
                                const double q = o[a] + L[0] * Nm[3 * i + a] + L[1] * Bn[3 * i + a];
                                lo[a] = std::min(lo[a], q);
                                hi[a] = std::max(hi[a], q);
                            }
                        }
                        gatherSections(S, lo, hi, self, candidates);
                        if (candidates.empty()) continue;
                        if (pass == 0)
                            for (std::uint32_t item : candidates)
                                if (!S.items[item].radial) again[i] = 1;
                        // What the tests below read of each candidate, packed in the candidates' order.
                        near.resize(candidates.size());
                        for (std::size_t c = 0; c < candidates.size(); ++c) {
                            const Section& sec = S.items[candidates[c]];
                            const Strand& other = *S.pool[sec.strand];
                            Candidate& nc = near[c];
                            std::copy_n(&S.boxes[6 * std::size_t(candidates[c])], 6, nc.box);
                            nc.strand = &other;
                            nc.positions = other.positions() + 3 * std::size_t(sec.index);
                            nc.tangents = other.tangents() + 3 * std::size_t(sec.index);
                            nc.circle = S.circles[sec.strand].data();
                            nc.reach = sec.reach;
                            nc.owner = sec.strand;
                            nc.index = sec.index;
                            nc.radial = sec.radial;
                        }
                        order.awaitSections(k, near.data(), near.size());
                        // The offsets of a ring vertex from a section's two planes are affine in its
                        // ring coordinates: a vertex is only tested against the sections whose planes
                        // enclose it (with room for rounding; the section test decides).
                        planes.resize(6 * candidates.size());
                        for (std::size_t c = 0; c < candidates.size(); ++c) {
                            for (int m = 0; m < 2; ++m) {
                                const double* Q = near[c].positions + 3 * m;
                                const double* T = near[c].tangents + 3 * m;
                                const double d[3] = {o[0] - Q[0], o[1] - Q[1], o[2] - Q[2]};
                                planes[6 * c + 3 * m] = dot3(d, T);
                                planes[6 * c + 3 * m + 1] = dot3(Nm + 3 * i, T);
                                planes[6 * c + 3 * m + 2] = dot3(Bn + 3 * i, T);
                            }
                        }
                        // A section whose planes cannot enclose any vertex of this ring, judged by the
                        // ring's largest coordinates with room to spare for the rounding of the test
                        // below, is left out of it: the test would refuse it for every vertex.
                        double M0 = 0.0, M1 = 0.0;
                        for (std::size_t v = 0; v < h; ++v) {
                            M0 = std::max(M0, std::fabs(hull[2 * (i * h + v)]));
                            M1 = std::max(M1, std::fabs(hull[2 * (i * h + v) + 1]));
                        }
                        reaching.clear();
                        for (std::size_t c = 0; c < candidates.size(); ++c) {
                            const double* pl = &planes[6 * c];
                            const double s0 = std::fabs(pl[1]) * M0 + std::fabs(pl[2]) * M1;
                            const double s1 = std::fabs(pl[4]) * M0 + std::fabs(pl[5]) * M1;
                            const bool behind = pl[0] + s0 + 1.5e-9 * (std::fabs(pl[0]) + s0) < 0.0;
                            const bool beyond = pl[3] - s1 - 1.5e-9 * (std::fabs(pl[3]) + s1) > 0.0;
                            if (!behind && !beyond) reaching.push_back(c);
                        }
                        // Which sections' planes enclose which vertices, section by section over
                        // blocks of neighbouring vertices: a block whose box of ring coordinates lies
                        // wholly behind a section's first plane or beyond its second, with room for
                        // the rounding and margins of the vertex test (a few ulps and 1e-9 of the
                        // sizes, covered by 4e-9 of the box's sizes), holds no vertex that passes it.
                        // Each vertex's list comes out in section order, as testing it on its own
                        // against every section gives.
                        const std::size_t numBlocks = (h + kRingBlock - 1) / kRingBlock;
                        ringX.resize(numBlocks * kRingBlock);
                        ringY.resize(numBlocks * kRingBlock);
                        for (std::size_t v = 0; v < numBlocks * kRingBlock; ++v) {
                            ringX[v] = v < h ? hull[2 * (i * h + v)] : 0.0;
                            ringY[v] = v < h ? hull[2 * (i * h + v) + 1] : 0.0;
                        }
                        blockBoxes.assign(4 * numBlocks, 0.0);
                        for (std::size_t bl = 0; bl < numBlocks; ++bl) {
                            double* box = &blockBoxes[bl];
                            const std::size_t m = numBlocks;
                            box[0] = box[2 * m] = HUGE_VAL;
                            box[m] = box[3 * m] = -HUGE_VAL;
                            for (std::size_t v = bl * kRingBlock; v < std::min(h, (bl + 1) * kRingBlock); ++v) {
                                box[0] = std::min(box[0], ringX[v]);
                                box[m] = std::max(box[m], ringX[v]);
                                box[2 * m] = std::min(box[2 * m], ringY[v]);
                                box[3 * m] = std::max(box[3 * m], ringY[v]);
                            }
                        }
                        const RingBlocks ringBlocks{ringX.data(), ringY.data(), blockBoxes.data(), h, numBlocks};
                        // Each reaching section's masks, then each vertex's sections read off them
                        // block by block, in section order, from the sections that hold some vertex
                        // of the block (written without branches: a slot is kept when the vertex's
                        // bit is set).
                        const std::size_t numReaching = reaching.size();
                        vertexMasks.resize(numReaching * numBlocks);
                        for (std::size_t r = 0; r < numReaching; ++r) {
                            std::uint16_t* masks = vertexMasks.data() + r * numBlocks;
                            if (wide)
                                enclosedVerticesWide(ringBlocks, &planes[6 * reaching[r]], masks);
                            else
                                enclosedVertices(ringBlocks, &planes[6 * reaching[r]], masks);
                        }
                        firstPair.resize(h + 1);
                        blockSections.resize(numReaching + 1);
                        blockMasks.resize(numReaching + 1);
                        std::size_t numPairs = 0;
                        for (std::size_t bl = 0; bl < numBlocks; ++bl) {
                            std::size_t numOpen = 0;
                            for (std::size_t r = 0; r < numReaching; ++r) {
                                const std::uint16_t mask = vertexMasks[r * numBlocks + bl];
                                blockSections[numOpen] = static_cast<std::uint32_t>(reaching[r]);
                                blockMasks[numOpen] = mask;
                                numOpen += mask != 0;
                            }
                            const std::size_t end = std::min(h, (bl + 1) * kRingBlock);
                            if (byVertex.size() < numPairs + kRingBlock * numOpen)
                                byVertex.resize(2 * (numPairs + kRingBlock * numOpen));
                            std::uint32_t* out = byVertex.data();
                            for (std::size_t v = bl * kRingBlock; v < end; ++v) {
                                firstPair[v] = static_cast<std::uint32_t>(numPairs);
                                const unsigned bit = static_cast<unsigned>(v - bl * kRingBlock);
                                for (std::size_t r = 0; r < numOpen; ++r) {
                                    out[numPairs] = blockSections[r];
                                    numPairs += (blockMasks[r] >> bit) & 1u;
                                }
                            }
                        }
                        firstPair[h] = static_cast<std::uint32_t>(numPairs);
                        // Each vertex's first test against the sections enclosing it runs in two
                        // sweeps: the first takes every pair as far as the section test goes before
                        // it reads the ring's vertices and asks for the lines of the sector it will
                        // read, the second reads them and decides. The tests read only the other
                        // strands' hulls, which the moves of this strand's vertices leave as they are,
                        // so the pairs do not depend on each other and their loads overlap.
                        bool linePlanesMade = false;  // made when a vertex of this ring first needs them
                        places.resize(numPairs);
                        placed.resize(numPairs);
                        for (std::size_t v = 0; v < h; ++v) {
                            const double* L = hull + 2 * (i * h + v);
                            if ((L[0] == 0.0 && L[1] == 0.0) || firstPair[v] == firstPair[v + 1]) continue;
                            const double dir[3] = {L[0] * Nm[3 * i] + L[1] * Bn[3 * i],
                                                   L[0] * Nm[3 * i + 1] + L[1] * Bn[3 * i + 1],
                                                   L[0] * Nm[3 * i + 2] + L[1] * Bn[3 * i + 2]};
                            const double q[3] = {o[0] + 1.0 * dir[0], o[1] + 1.0 * dir[1], o[2] + 1.0 * dir[2]};
                            for (std::uint32_t k = firstPair[v]; k < firstPair[v + 1]; ++k) {
                                const Candidate& c = near[byVertex[k]];
                                placed[k] = boxHolds(c.box, q) &&
                                            placeInSection(*c.strand, c.index, c.reach, c.radial, q, c.circle, places[k]);
                                if (placed[k] && c.radial) {
                                    const double* r0 = places[k].ring0 + 2 * places[k].k;
                                    const double* r1 = r0 + 2 * places[k].h;
                                    __builtin_prefetch(r0);
                                    __builtin_prefetch(r0 + 3);
                                    __builtin_prefetch(r1);
                                    __builtin_prefetch(r1 + 3);
                                }
                            }
                        }
                        for (std::size_t v = 0; v < h; ++v) {
                            double* L = hull + 2 * (i * h + v);
                            if (L[0] == 0.0 && L[1] == 0.0) continue;
                            const std::uint32_t* enclosing = byVertex.data() + firstPair[v];
                            const std::size_t numEnclosing = firstPair[v + 1] - firstPair[v];
                            if (numEnclosing == 0) continue;
                            const double dir[3] = {L[0] * Nm[3 * i] + L[1] * Bn[3 * i],
                                                   L[0] * Nm[3 * i + 1] + L[1] * Bn[3 * i + 1],
                                                   L[0] * Nm[3 * i + 2] + L[1] * Bn[3 * i + 2]};
                            double q[3];
                            auto at = [&](double t) {
                                for (int a = 0; a < 3; ++a) q[a] = o[a] + t * dir[a];
                                return q;
                            };
                            double t = 1.0;
                            bool lineKnown = false;
                            for (int round = 0; round < kMaxRounds; ++round) {
                                std::uint32_t other = kNoStrand;
                                if (round == 0) {
                                    for (std::size_t k = 0; k < numEnclosing && other == kNoStrand; ++k) {
                                        const std::size_t pair = firstPair[v] + k;
                                        const Candidate& c = near[enclosing[k]];
                                        if (placed[pair] && insideRing(places[pair], c.radial, nullptr)) other = c.owner;
                                    }
                                } else {
                                    other = insideOf(near.data(), line, at(t));
                                }
                                if (other == kNoStrand) break;
                                // Of the candidates only those whose planes enclose some point of the
                                // vertex's line, from the vertex (t = 1) to the centre (t = 0), can
                                // hold a point of it or give it a depth: the boundary search and the
                                // later rounds' tests, which take points of that line, read only them
                                // (in the candidates' order). The planes' offsets are affine in t; the
                                // section test's own rounding (a few ulps of the coordinates' sizes)
                                // lies far inside the 1e-9 of them left as room.
                                if (!lineKnown && wide) {
                                    if (!linePlanesMade) linePlanes.assign(near, planes);
                                    linePlanesMade = true;
                                    lineSectionsWide(linePlanes, o, dir, line);
                                    lineKnown = true;
                                }
                                if (!lineKnown) {
                                    line.clear();
                                    for (std::uint32_t c = 0; c < near.size(); ++c) {
                                        double offsetAt0[2], offsetAt1[2], room[2];
                                        for (int m = 0; m < 2; ++m) {
                                            const double* Q = near[c].positions + 3 * m;
                                            const double* T = near[c].tangents + 3 * m;
                                            // The offset of the sample's centre, as measured above.
                                            offsetAt0[m] = planes[6 * std::size_t(c) + 3 * std::size_t(m)];
                                            offsetAt1[m] = offsetAt0[m] + dot3(dir, T);
                                            room[m] = 1e-9 * ((std::fabs(o[0]) + std::fabs(dir[0]) + std::fabs(Q[0])) * std::fabs(T[0]) +
                                                              (std::fabs(o[1]) + std::fabs(dir[1]) + std::fabs(Q[1])) * std::fabs(T[1]) +
                                                              (std::fabs(o[2]) + std::fabs(dir[2]) + std::fabs(Q[2])) * std::fabs(T[2]));
                                        }
                                        const bool ahead = std::max(offsetAt0[0], offsetAt1[0]) < -room[0];
                                        const bool past = std::min(offsetAt0[1], offsetAt1[1]) > room[1];
                                        if (!ahead && !past) line.push_back(c);
                                    }
                                    lineKnown = true;
                                }
                                // Step inwards until the point leaves that hull, then search the
                                // boundary between the last point inside and the first outside.
                                double in = t, out = t, gIn = 0.0, gOut = 0.0;
                                depthIn(near.data(), line, at(in), other, gIn);
                                bool left = false;
                                for (double step = kMarchStep; out > 0.0;
                                     step = std::min(2.0 * step, kLongestStep)) {
                                    out = std::max(0.0, out - step);
                                    if (!depthIn(near.data(), line, at(out), other, gOut)) {
                                        left = true;
                                        break;
                                    }
                                    in = out;
                                    gIn = gOut;
                                }
                                if (!left) {
                                    t = 0.0;
                                    break;
                                }
                                // False position on the signed depth where it is known (the Illinois
                                // form: an end kept twice has its value halved), else halving.
                                int kept = 0;
                                for (int step = 0; in - out > kBoundaryGap; ++step) {
                                    double mid = 0.5 * (in + out);
                                    if (step < kFalsePositionSteps && gIn > 0.0 && gOut < 0.0) {
                                        const double w = in - out;
                                        mid = std::clamp(in - gIn * w / (gIn - gOut), out + 0.25 * kBoundaryGap,
                                                         in - 0.25 * kBoundaryGap);
                                        if (!(mid > out && mid < in)) mid = 0.5 * (in + out);
                                    }
                                    double g = 0.0;
                                    if (depthIn(near.data(), line, at(mid), other, g)) {
                                        in = mid;
                                        gIn = g;
                                        if (kept > 0) gOut *= 0.5;
                                        kept = kept > 0 ? kept + 1 : 1;
                                    } else {
                                        out = mid;
                                        gOut = g;
                                        if (kept < 0) gIn *= 0.5;
                                        kept = kept < 0 ? kept - 1 : -1;
                                    }
                                    if (std::isnan(gIn) || std::isnan(gOut)) step = kFalsePositionSteps;
                                }
                                t = out;
                            }
                            if (t < 1.0) {
                                held.push_back({i, v, t});
                                ++moved;
                            }
                        }
                    } catch (const std::bad_alloc&) {
                        allocation.fail();
                    }
                }
                order.flush(k, held, heldSamples, hull, h);
                if (!order.overlaps()) {
#pragma omp barrier
                }
            }
        }
        allocation.rethrow();
        total += moved;
        if (moved == 0) break;
        // Only samples near a ring that is not radial are visited again.
        bool anyAgain = false;
        for (const std::vector<char>& again : recheck)
            anyAgain = anyAgain || std::find(again.begin(), again.end(), char(1)) != again.end();
        if (!anyAgain) break;
    }
    return total;
}

}  // namespace orvo::trelix
