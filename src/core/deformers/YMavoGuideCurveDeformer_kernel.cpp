#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "detail/YMavoGuideCurveKernel.h"

namespace YMavoGuideCurveInternal {

namespace {

typedef double V2d __attribute__((vector_size(16)));
typedef long long V2i __attribute__((vector_size(16)));

// 64-bit patterns of two lanes.
struct LaneBits {
    static V2i toBits(V2d v) { return (V2i)v; }
    static V2d fromBits(V2i b) { return (V2d)b; }
};

inline V2d expNonPositive2(V2d x) {
    return expNonPositiveSteps<V2d, LaneBits>(x);
}

// The distance weight and carried point of control point j, one lane.
inline void carryOne(const CurveKernel& k, std::size_t j, double pbx, double pby, double pbz,
                     double logSensitivity, KernelScratch& s) {
    const double dx = pbx - k.bx[j], dy = pby - k.by[j], dz = pbz - k.bz[j];
    const double d = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(dx * dx + dy * dy + dz * dz)));
    s.w[j] = expNonPositive(-d * logSensitivity);
    s.px[j] = pbx * k.a[0][j] + pby * k.a[4][j] + pbz * k.a[8][j] + k.a[12][j];
    s.py[j] = pbx * k.a[1][j] + pby * k.a[5][j] + pbz * k.a[9][j] + k.a[13][j];
    s.pz[j] = pbx * k.a[2][j] + pby * k.a[6][j] + pbz * k.a[10][j] + k.a[14][j];
}

inline V2d load(const std::vector<double>& v, std::size_t j) {
    return (V2d)_mm_loadu_pd(v.data() + j);
}

inline void store(std::vector<double>& v, std::size_t j, V2d x) {
    _mm_storeu_pd(v.data() + j, (__m128d)x);
}

// Raw arrays of one kernel call, so that the wide loop below touches no shared inline code that
// could be emitted with its instruction set.
struct Arrays {
    const double *bx, *by, *bz;
    const double* a[12];  // elements 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14
    double *w, *px, *py, *pz;
};

#if defined(__x86_64__)
#define MAVO_GCD_WIDE_KERNEL 1
#define MAVO_AVX2 __attribute__((target("avx2")))

// Coefficient i times r plus coefficient i + 1 of the exponential's polynomial, on four lanes.
MAVO_AVX2 inline __m256d expPair4(__m256d r, int i) {
    return _mm256_add_pd(_mm256_mul_pd(r, _mm256_set1_pd(kExpCoefficients[i])),
                         _mm256_set1_pd(kExpCoefficients[i + 1]));
}

// expNonPositive on four lanes, with the same operations in the same order (no fused
// multiply-adds), so that a lane gives the scalar function's value to the bit.
MAVO_AVX2 inline __m256d expNonPositive4(__m256d x) {
    const __m256d limit = _mm256_set1_pd(-708.0);
    const __m256d below = _mm256_cmp_pd(x, limit, _CMP_LT_OQ);
    const __m256d clamped = _mm256_blendv_pd(x, limit, below);
    const __m256d shifter = _mm256_set1_pd(6755399441055744.0);
    const __m256d kd = _mm256_add_pd(_mm256_mul_pd(clamped, _mm256_set1_pd(1.4426950408889634)), shifter);
    const __m256d k = _mm256_sub_pd(kd, shifter);
    const __m256d r =
        _mm256_sub_pd(_mm256_sub_pd(clamped, _mm256_mul_pd(k, _mm256_set1_pd(0.6931471803691238))),
                      _mm256_mul_pd(k, _mm256_set1_pd(1.9082149292705877e-10)));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d r8 = _mm256_mul_pd(r4, r4);
    const __m256d e0 = _mm256_add_pd(_mm256_mul_pd(expPair4(r, 7), r2), expPair4(r, 9));
    const __m256d e1 = _mm256_add_pd(_mm256_mul_pd(expPair4(r, 3), r2), expPair4(r, 5));
    const __m256d e2 = _mm256_add_pd(_mm256_mul_pd(r2, _mm256_set1_pd(kExpCoefficients[0])), expPair4(r, 1));
    const __m256d high = _mm256_add_pd(_mm256_mul_pd(e2, r8), _mm256_add_pd(_mm256_mul_pd(e1, r4), e0));
    __m256d p = high;
    for (int i = 11; i < 14; ++i) p = _mm256_add_pd(_mm256_mul_pd(p, r), _mm256_set1_pd(kExpCoefficients[i]));
    const __m256i e =
        _mm256_slli_epi64(_mm256_sub_epi64(_mm256_castpd_si256(kd), _mm256_castpd_si256(shifter)), 52);
    const __m256d value = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(p), e));
    return _mm256_andnot_pd(below, value);
}

// Four control points at a time from 0 on, for V vertices against the same curve; returns where
// it stopped. It also adds the weights and weighted points into their four interleaved parts
// (sums[v][4q + l] for vertex v, quantity q, part l) in the order the plain sum takes, which saves
// a second pass over the control points when nothing changes the points afterwards. With two
// vertices their chains of dependent steps are independent, so the processor overlaps them.
template <int V>
MAVO_AVX2 std::size_t carryFour(const Arrays* arrays, std::size_t m, const double* pb, double logSensitivity,
                                double* const* sums) {
    const __m256d minusLog = _mm256_set1_pd(-logSensitivity);
    // Private copies of the array pointers: the stores below cannot change them, so they stay in
    // registers instead of being read again after every store. The vertices share the curve.
    const Arrays* a = arrays;
    const double *bx = a[0].bx, *by = a[0].by, *bz = a[0].bz;
    const double* e[12];
    for (int i = 0; i < 12; ++i) e[i] = a[0].a[i];
    double *w[V], *out[V][3];
    __m256d vx[V], vy[V], vz[V], acc[V][4];
    for (int v = 0; v < V; ++v) {
        w[v] = a[v].w;
        out[v][0] = a[v].px;
        out[v][1] = a[v].py;
        out[v][2] = a[v].pz;
        vx[v] = _mm256_set1_pd(pb[3 * v]);
        vy[v] = _mm256_set1_pd(pb[3 * v + 1]);
        vz[v] = _mm256_set1_pd(pb[3 * v + 2]);
        for (int q = 0; q < 4; ++q) acc[v][q] = _mm256_setzero_pd();
    }
    std::size_t j = 0;
    for (; j + 4 <= m; j += 4) {
        const __m256d cbx = _mm256_loadu_pd(bx + j), cby = _mm256_loadu_pd(by + j),
                      cbz = _mm256_loadu_pd(bz + j);
        for (int v = 0; v < V; ++v) {
            const __m256d dx = _mm256_sub_pd(vx[v], cbx);
            const __m256d dy = _mm256_sub_pd(vy[v], cby);
            const __m256d dz = _mm256_sub_pd(vz[v], cbz);
            const __m256d d2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                             _mm256_mul_pd(dz, dz));
            const __m256d wv = expNonPositive4(_mm256_mul_pd(_mm256_sqrt_pd(d2), minusLog));
            _mm256_storeu_pd(w[v] + j, wv);
            acc[v][0] = _mm256_add_pd(acc[v][0], wv);
            for (int c = 0; c < 3; ++c) {
                const __m256d t = _mm256_add_pd(
                    _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(vx[v], _mm256_loadu_pd(e[c] + j)),
                                                _mm256_mul_pd(vy[v], _mm256_loadu_pd(e[3 + c] + j))),
                                  _mm256_mul_pd(vz[v], _mm256_loadu_pd(e[6 + c] + j))),
                    _mm256_loadu_pd(e[9 + c] + j));
                _mm256_storeu_pd(out[v][c] + j, t);
                acc[v][1 + c] = _mm256_add_pd(acc[v][1 + c], _mm256_mul_pd(t, wv));
            }
        }
    }
    for (int v = 0; v < V; ++v)
        for (int q = 0; q < 4; ++q) _mm256_storeu_pd(sums[v] + 4 * q, acc[v][q]);
    return j;
}

bool haveWideKernel() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// With the instruction set's extension the vertex lanes run in stages (blendBlockStaged, and
// blendBlockTwelve for nine to twelve vertices) on eight-lane registers: a processor with
// full-width units does twice the work per instruction, and the square root, whose unit takes as
// long for eight lanes as for four, is the stages' slowest step. Even a block of up to four
// vertices runs faster on one eight-lane register in stages than on four lanes with chains of
// whole control points side by side.
#define MAVO_AVX512 __attribute__((target("avx512f,avx512vl")))

bool haveVertexLanes() {
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return have;
}

// The same steps on the sixteen registers of the plain four-lane instruction set, for processors
// without the extension: in stages (blendBlockStaged), one to three registers of vertices per
// block. Chains of whole control points side by side did not fit the sixteen registers: they
// took about a quarter longer per vertex.
#define MAVO_AVX2_LANES __attribute__((target("avx2")))

// The register steps of the vertex lanes, one overload per register type, so that the same
// lane code runs on four lanes and on eight. Each is one instruction doing the scalar operation on
// every lane. Lane code names its register by its width W in lanes (LaneRegister<W>::type).
template <int W>
struct LaneRegister;
template <>
struct LaneRegister<4> {
    typedef __m256d type;
    typedef __m256d mask;  ///< all bits set in a lane that is in the mask
};
template <>
struct LaneRegister<8> {
    typedef __m512d type;
    typedef __mmask8 mask;
};
template <int W>
typename LaneRegister<W>::type lanesSplat(double v);
template <int W>
typename LaneRegister<W>::type lanesLoad(const double* p);

#define MAVO_STEP4 __attribute__((target("avx2"), always_inline)) inline
MAVO_STEP4 __m256d lanesAdd(__m256d x, __m256d y) { return _mm256_add_pd(x, y); }
MAVO_STEP4 __m256d lanesSub(__m256d x, __m256d y) { return _mm256_sub_pd(x, y); }
MAVO_STEP4 __m256d lanesMul(__m256d x, __m256d y) { return _mm256_mul_pd(x, y); }
MAVO_STEP4 __m256d lanesDiv(__m256d x, __m256d y) { return _mm256_div_pd(x, y); }
MAVO_STEP4 __m256d lanesSqrt(__m256d x) { return _mm256_sqrt_pd(x); }
template <>
MAVO_STEP4 __m256d lanesSplat<4>(double v) {
    return _mm256_set1_pd(v);
}
template <>
MAVO_STEP4 __m256d lanesLoad<4>(const double* p) {
    return _mm256_loadu_pd(p);
}
MAVO_STEP4 void lanesStore(double* p, __m256d x) { _mm256_storeu_pd(p, x); }
MAVO_STEP4 __m256d lanesBelow(__m256d x, __m256d limit) { return _mm256_cmp_pd(x, limit, _CMP_LT_OQ); }
// Per lane: `ifSet` where the mask is set, `otherwise` elsewhere.
MAVO_STEP4 __m256d lanesSelect(__m256d mask, __m256d ifSet, __m256d otherwise) {
    return _mm256_blendv_pd(otherwise, ifSet, mask);
}
MAVO_STEP4 __m256d lanesZeroWhere(__m256d mask, __m256d x) { return _mm256_andnot_pd(mask, x); }
// p times 2 to the power held in the low bits of kd's pattern (the exponential's last step).
MAVO_STEP4 __m256d lanesScaleByPowerOfTwo(__m256d p, __m256d kd) {
    const __m256i e = _mm256_slli_epi64(_mm256_castpd_si256(kd), 52);
    return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(p), e));
}
#undef MAVO_STEP4

// The eight-lane steps. The square root and the shift are taken in their forms with a zeroing
// mask of all lanes (the same instruction): their plain forms start from an undefined register,
// which this compiler reports as used uninitialised.
#define MAVO_STEP8 __attribute__((target("avx512f"), always_inline)) inline
MAVO_STEP8 __m512d lanesAdd(__m512d x, __m512d y) { return _mm512_add_pd(x, y); }
MAVO_STEP8 __m512d lanesSub(__m512d x, __m512d y) { return _mm512_sub_pd(x, y); }
MAVO_STEP8 __m512d lanesMul(__m512d x, __m512d y) { return _mm512_mul_pd(x, y); }
MAVO_STEP8 __m512d lanesDiv(__m512d x, __m512d y) { return _mm512_div_pd(x, y); }
MAVO_STEP8 __m512d lanesSqrt(__m512d x) { return _mm512_maskz_sqrt_pd(__mmask8(0xff), x); }
template <>
MAVO_STEP8 __m512d lanesSplat<8>(double v) {
    return _mm512_set1_pd(v);
}
template <>
MAVO_STEP8 __m512d lanesLoad<8>(const double* p) {
    return _mm512_loadu_pd(p);
}
MAVO_STEP8 void lanesStore(double* p, __m512d x) { _mm512_storeu_pd(p, x); }
MAVO_STEP8 __mmask8 lanesBelow(__m512d x, __m512d limit) { return _mm512_cmp_pd_mask(x, limit, _CMP_LT_OQ); }
MAVO_STEP8 __m512d lanesSelect(__mmask8 mask, __m512d ifSet, __m512d otherwise) {
    return _mm512_mask_blend_pd(mask, otherwise, ifSet);
}
MAVO_STEP8 __m512d lanesZeroWhere(__mmask8 mask, __m512d x) { return _mm512_maskz_mov_pd(__mmask8(~mask), x); }
MAVO_STEP8 __m512d lanesScaleByPowerOfTwo(__m512d p, __m512d kd) {
    const __m512i e = _mm512_maskz_slli_epi64(__mmask8(0xff), _mm512_castpd_si512(kd), 52);
    return _mm512_castsi512_pd(_mm512_add_epi64(_mm512_castpd_si512(p), e));
}
#undef MAVO_STEP8

namespace lanes512 {
#define MAVO_LANES MAVO_AVX512
#define MAVO_LANES_STEP MAVO_AVX512 inline __attribute__((always_inline))
#include "detail/YMavoGuideCurveLanes.inc"

// Element e of control points j (the low four lanes) and k (the high four).
MAVO_LANES_STEP __m512d elementPair(const PackedControlPoint* c, std::size_t j, std::size_t k, int e) {
    return _mm512_maskz_insertf64x4(__mmask8(0xff), _mm512_set1_pd(c[j].v[e]), _mm256_set1_pd(c[k].v[e]), 1);
}

// The low (h = 0) or high four lanes, taken in the form with a zeroing mask of all lanes, as the
// steps above.
MAVO_LANES_STEP __m256d half(__m512d v, int h) {
    return h == 0 ? _mm512_maskz_extractf64x4_pd(__mmask8(0xff), v, 0)
                  : _mm512_maskz_extractf64x4_pd(__mmask8(0xff), v, 1);
}

// The weight's exponent and the weighted carried point of one register of vertices against the
// elements el of one control point (or of a pair on the two halves).
MAVO_LANES_STEP __m512d exponentOf(__m512d vx, __m512d vy, __m512d vz, const __m512d* el, __m512d minusLog) {
    const __m512d dx = lanesSub(vx, el[0]);
    const __m512d dy = lanesSub(vy, el[1]);
    const __m512d dz = lanesSub(vz, el[2]);
    const __m512d d2 = lanesAdd(lanesAdd(lanesMul(dx, dx), lanesMul(dy, dy)), lanesMul(dz, dz));
    return lanesMul(lanesSqrt(d2), minusLog);
}
MAVO_LANES_STEP void weightedOf(__m512d vx, __m512d vy, __m512d vz, const __m512d* el, __m512d weight,
                                __m512d* weighted) {
    for (int q = 0; q < 3; ++q) {
        const __m512d carried =
            lanesAdd(lanesAdd(lanesAdd(lanesMul(vx, el[3 + q]), lanesMul(vy, el[6 + q])), lanesMul(vz, el[9 + q])),
                     el[12 + q]);
        weighted[q] = lanesMul(carried, weight);
    }
}

// blendBlockStaged for a block of nine to twelve vertices: vertices 0 to 7 on one eight-lane
// register, and 8 to 11 on both halves of a second that takes two control points at a time
// (control point j on its low four lanes, j + 1 on its high four): eighteen registers' work for
// twelve control points where two full registers take 24. Each lane takes the same operations in
// the same order as in blendBlockStaged; the second register's sums of parts l and l + 1 share a
// register (parts 0 and 1, then 2 and 3), each half taking its part's control points in order.
MAVO_LANES void blendBlockTwelve(const PackedControlPoint* a, std::size_t m, const double* x, const double* y,
                                 const double* z, double logSensitivity, double* sum, double* rx, double* ry,
                                 double* rz) {
    typedef __m512d R;
    constexpr std::size_t kChunk = 16;
    const R vx = _mm512_loadu_pd(x), vy = _mm512_loadu_pd(y), vz = _mm512_loadu_pd(z);
    const R wx = _mm512_maskz_broadcast_f64x4(__mmask8(0xff), _mm256_loadu_pd(x + 8));
    const R wy = _mm512_maskz_broadcast_f64x4(__mmask8(0xff), _mm256_loadu_pd(y + 8));
    const R wz = _mm512_maskz_broadcast_f64x4(__mmask8(0xff), _mm256_loadu_pd(z + 8));
    const R minusLog = _mm512_set1_pd(-logSensitivity);
    // Per item, control point j of the chunk on the first register (item j), then pair p of
    // control points 2p and 2p + 1 on the second (item count + p; a chunk of odd length ends with
    // a pair whose high half repeats its control point and is summed nowhere): the exponent, then
    // the weight. The carried points are weighted as the sums take them: staged in an array as
    // well, their stores and loads cost about a sixth of the block's time.
    R weight[kChunk + kChunk / 2];
    // First register: part[l][q], part l of quantity q (weight, x, y, z). Second: pairs[h][q],
    // parts 2h and 2h + 1 of quantity q in its low and high halves.
    R part[4][4], pairs[2][4];
    for (auto& l : part)
        for (R& s : l) s = _mm512_setzero_pd();
    for (auto& h : pairs)
        for (R& s : h) s = _mm512_setzero_pd();
    for (std::size_t first = 0; first < m; first += kChunk) {
        const std::size_t count = std::min(kChunk, m - first);
        const std::size_t numPairs = (count + 1) / 2;
        const std::size_t items = count + numPairs;
        const PackedControlPoint* c = a + first;
        for (std::size_t j = 0; j < count; ++j) {
            R el[3];
            for (int e = 0; e < 3; ++e) el[e] = _mm512_set1_pd(c[j].v[e]);
            weight[j] = exponentOf(vx, vy, vz, el, minusLog);
        }
        for (std::size_t p = 0; p < numPairs; ++p) {
            R el[3];
            for (int e = 0; e < 3; ++e) el[e] = elementPair(c, 2 * p, std::min(2 * p + 1, count - 1), e);
            weight[count + p] = exponentOf(wx, wy, wz, el, minusLog);
        }
        std::size_t i = 0;
        for (; i + 3 <= items; i += 3) {
            Chains<3, 8> e;
            for (int q = 0; q < 3; ++q) e.v[q] = weight[i + q];
            e = exp(e);
            for (int q = 0; q < 3; ++q) weight[i + q] = e.v[q];
        }
        for (; i < items; ++i) {
            Chains<1, 8> e;
            e.v[0] = weight[i];
            weight[i] = exp(e).v[0];
        }
        for (std::size_t l = 0; l < 4; ++l) {
            R s[4] = {part[l][0], part[l][1], part[l][2], part[l][3]};
            for (std::size_t j = l; j < count; j += 4) {
                R el[15], weighted[3];
                for (int e = 3; e < 15; ++e) el[e] = _mm512_set1_pd(c[j].v[e]);
                weightedOf(vx, vy, vz, el, weight[j], weighted);
                s[0] = lanesAdd(s[0], weight[j]);
                for (int q = 0; q < 3; ++q) s[1 + q] = lanesAdd(s[1 + q], weighted[q]);
            }
            for (int q = 0; q < 4; ++q) part[l][q] = s[q];
        }
        // Pair p holds control points 2p (part 2p % 4) and 2p + 1: pairs h, h + 2, ... go to
        // pairs[h].
        for (std::size_t h = 0; h < 2; ++h) {
            R s[4] = {pairs[h][0], pairs[h][1], pairs[h][2], pairs[h][3]};
            for (std::size_t p = h; p < numPairs; p += 2) {
                const std::size_t i = count + p;
                R el[15], weighted[3];
                for (int e = 3; e < 15; ++e) el[e] = elementPair(c, 2 * p, std::min(2 * p + 1, count - 1), e);
                weightedOf(wx, wy, wz, el, weight[i], weighted);
                // The repeated control point of an odd chunk adds to the low half only.
                const __mmask8 halves = 2 * p + 1 < count ? 0xff : 0x0f;
                s[0] = _mm512_mask_add_pd(s[0], halves, s[0], weight[i]);
                for (int q = 0; q < 3; ++q)
                    s[1 + q] = _mm512_mask_add_pd(s[1 + q], halves, s[1 + q], weighted[q]);
            }
            for (int q = 0; q < 4; ++q) pairs[h][q] = s[q];
        }
    }
    R total[4];
    for (int q = 0; q < 4; ++q)
        total[q] = lanesAdd(lanesAdd(part[0][q], part[1][q]), lanesAdd(part[2][q], part[3][q]));
    const R inverse = lanesDiv(_mm512_set1_pd(1.0), total[0]);
    lanesStore(sum, total[0]);
    lanesStore(rx, lanesMul(total[1], inverse));
    lanesStore(ry, lanesMul(total[2], inverse));
    lanesStore(rz, lanesMul(total[3], inverse));
    __m256d pairTotal[4];
    for (int q = 0; q < 4; ++q)
        pairTotal[q] = lanesAdd(lanesAdd(half(pairs[0][q], 0), half(pairs[0][q], 1)),
                                lanesAdd(half(pairs[1][q], 0), half(pairs[1][q], 1)));
    const __m256d pairInverse = lanesDiv(_mm256_set1_pd(1.0), pairTotal[0]);
    lanesStore(sum + 8, pairTotal[0]);
    lanesStore(rx + 8, lanesMul(pairTotal[1], pairInverse));
    lanesStore(ry + 8, lanesMul(pairTotal[2], pairInverse));
    lanesStore(rz + 8, lanesMul(pairTotal[3], pairInverse));
}

// Lanes `left` to `width` - 1 of a block (8 or 16 lanes from x) set to `last`, a register at a
// time. Copied lane by lane, the block's register loads that follow each spanned several
// narrow stores, which the processor cannot forward: every load waited for the stores to
// leave for the cache.
MAVO_LANES void fillSpareLanes(double* x, std::size_t left, std::size_t width, double last) {
    const __m512d v = _mm512_set1_pd(last);
    for (std::size_t h = 0; 8 * h < width; ++h) {
        if (left >= 8 * (h + 1)) continue;
        const std::size_t from = left > 8 * h ? left - 8 * h : 0;
        const __mmask8 spare = __mmask8(0xffu << from);
        double* at = x + 8 * h;
        _mm512_storeu_pd(at, _mm512_mask_mov_pd(_mm512_loadu_pd(at), spare, v));
    }
}
#undef MAVO_LANES_STEP
#undef MAVO_LANES
}  // namespace lanes512

// Here the compiler left the steps as calls, passing the chains through memory: they are
// inlined by force.
namespace lanes256 {
#define MAVO_LANES MAVO_AVX2_LANES
#define MAVO_LANES_STEP MAVO_AVX2_LANES inline __attribute__((always_inline))
#include "detail/YMavoGuideCurveLanes.inc"
#undef MAVO_LANES_STEP
#undef MAVO_LANES
}  // namespace lanes256
#endif

#ifdef MAVO_GCD_WIDE_KERNEL
// The arrays of one kernel call. Filled field by field: a brace initialiser zeroes the whole
// record first, which showed in the profile.
void arraysFor(const CurveKernel& k, KernelScratch& s, Arrays& arrays) {
    static const int rows[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    arrays.bx = k.bx.data();
    arrays.by = k.by.data();
    arrays.bz = k.bz.data();
    for (int i = 0; i < 12; ++i) arrays.a[i] = k.a[rows[i]].data();
    arrays.w = s.w.data();
    arrays.px = s.px.data();
    arrays.py = s.py.data();
    arrays.pz = s.pz.data();
}
#endif

// The control points from j on, then the blend. `sums` holds the four interleaved parts of the
// sums of the first `summed` control points (undefined when none).
bool finishBlend(const CurveKernel& k, double pbx, double pby, double pbz, double logSensitivity,
                 const double* pull, KernelScratch& s, std::size_t j, std::size_t summed, double* sums,
                 double& rx, double& ry, double& rz) {
    const std::size_t m = k.m;
    const V2d vx = {pbx, pbx}, vy = {pby, pby}, vz = {pbz, pbz},
              minusLog = {-logSensitivity, -logSensitivity};
    // Zeroed only when the wide carry did not fill them: zeroing on every call compiled to a
    // string store whose start-up cost showed in the profile.
    if (summed == 0) std::fill(sums, sums + 16, 0.0);
    for (; j + 2 <= m; j += 2) {
        const V2d dx = vx - load(k.bx, j), dy = vy - load(k.by, j), dz = vz - load(k.bz, j);
        const V2d d = (V2d)_mm_sqrt_pd((__m128d)(dx * dx + dy * dy + dz * dz));
        store(s.w, j, expNonPositive2(d * minusLog));
        store(s.px, j, vx * load(k.a[0], j) + vy * load(k.a[4], j) + vz * load(k.a[8], j) + load(k.a[12], j));
        store(s.py, j, vx * load(k.a[1], j) + vy * load(k.a[5], j) + vz * load(k.a[9], j) + load(k.a[13], j));
        store(s.pz, j,
              vx * load(k.a[2], j) + vy * load(k.a[6], j) + vz * load(k.a[10], j) + load(k.a[14], j));
    }
    for (; j < m; ++j) carryOne(k, j, pbx, pby, pbz, logSensitivity, s);
    double* w = s.w.data();
    double* px = s.px.data();
    double* py = s.py.data();
    double* pz = s.pz.data();
    if (!k.affine) {
        const double* a3 = k.a[3].data();
        const double* a7 = k.a[7].data();
        const double* a11 = k.a[11].data();
        const double* a15 = k.a[15].data();
        for (std::size_t j = 0; j < m; ++j) {
            const double q = pbx * a3[j] + pby * a7[j] + pbz * a11[j] + a15[j];
            px[j] /= q;
            py[j] /= q;
            pz[j] /= q;
        }
    }
    if (pull) {
        const double* cx = k.cx.data();
        const double* cy = k.cy.data();
        const double* cz = k.cz.data();
        for (std::size_t j = 0; j < m; ++j) {
            const double b = pull[j], keep = 1.0 - b;
            px[j] = px[j] * keep + cx[j] * b;
            py[j] = py[j] * keep + cy[j] * b;
            pz[j] = pz[j] * keep + cz[j] * b;
        }
    }
    // Sums in four interleaved parts (control points j, j + 4, ... in part j % 4), added pairwise
    // at the end: a fixed order that vectorises without reassociating anything.
    double* sw = sums;
    double* sx = sums + 4;
    double* sy = sums + 8;
    double* sz = sums + 12;
    std::size_t j4 = summed;
    for (; j4 + 4 <= m; j4 += 4)
        for (int l = 0; l < 4; ++l) {
            const double wj = w[j4 + l];
            sw[l] += wj;
            sx[l] += px[j4 + l] * wj;
            sy[l] += py[j4 + l] * wj;
            sz[l] += pz[j4 + l] * wj;
        }
    for (; j4 < m; ++j4) {
        const std::size_t l = j4 & 3;
        sw[l] += w[j4];
        sx[l] += px[j4] * w[j4];
        sy[l] += py[j4] * w[j4];
        sz[l] += pz[j4] * w[j4];
    }
    const double sum = (sw[0] + sw[1]) + (sw[2] + sw[3]);
    // Far from every control point all weights underflow: the curve then says nothing about the
    // vertex, rather than pulling it to the origin.
    if (!(sum > 0.0)) return false;
    const double inverse = 1.0 / sum;
    const double x = ((sx[0] + sx[1]) + (sx[2] + sx[3])) * inverse;
    const double y = ((sy[0] + sy[1]) + (sy[2] + sy[3])) * inverse;
    const double z = ((sz[0] + sz[1]) + (sz[2] + sz[3])) * inverse;
    rx = x;
    ry = y;
    rz = z;
    return true;
}

}  // namespace

bool blendCarriedVertex(const CurveKernel& k, double pbx, double pby, double pbz, double logSensitivity,
                        const double* pull, KernelScratch& s, double& rx, double& ry, double& rz) {
    // Four control points at a time where the processor can, then two, then one: every lane takes
    // the same operations, so the values do not depend on the width that computed them.
    std::size_t j = 0, summed = 0;
    // The four interleaved parts of each sum: weights, then the weighted x, y and z.
    double sums[16];
#ifdef MAVO_GCD_WIDE_KERNEL
    if (k.m >= 4 && haveWideKernel()) {
        Arrays arrays;
        arraysFor(k, s, arrays);
        const double pb[3] = {pbx, pby, pbz};
        double* const out[1] = {sums};
        j = carryFour<1>(&arrays, k.m, pb, logSensitivity, out);
        // Points that are divided or pulled afterwards are summed afterwards.
        if (k.affine && !pull) summed = j;
    }
#endif
    return finishBlend(k, pbx, pby, pbz, logSensitivity, pull, s, j, summed, sums, rx, ry, rz);
}

void blendCarriedVertexPair(const CurveKernel& k, const double* pb, double logSensitivity, KernelScratch* s,
                            bool* found, double* r) {
    s[0].reserve(k.m);
    s[1].reserve(k.m);
    std::size_t j = 0, summed = 0;
    double sums[2][16];
#ifdef MAVO_GCD_WIDE_KERNEL
    if (k.m >= 4 && haveWideKernel()) {
        Arrays arrays[2];
        arraysFor(k, s[0], arrays[0]);
        arraysFor(k, s[1], arrays[1]);
        double* const out[2] = {sums[0], sums[1]};
        j = carryFour<2>(arrays, k.m, pb, logSensitivity, out);
        if (k.affine) summed = j;
    }
#endif
    for (int v = 0; v < 2; ++v)
        found[v] = finishBlend(k, pb[3 * v], pb[3 * v + 1], pb[3 * v + 2], logSensitivity, nullptr, s[v], j,
                               summed, sums[v], r[3 * v], r[3 * v + 1], r[3 * v + 2]);
}

bool haveWideLanes() {
#ifdef MAVO_GCD_WIDE_KERNEL
    return haveVertexLanes() || haveWideKernel();
#else
    return false;
#endif
}

bool blendCarriedLanes(const CurveKernel& k, double* x, double* y, double* z, std::size_t count,
                       double logSensitivity, double* sum, double* rx, double* ry, double* rz) {
    if (!k.affine || k.m == 0 || k.packed.size() != k.m) return false;
    return blendPackedLanes(k.packed.data(), k.m, x, y, z, count, logSensitivity, sum, rx, ry, rz);
}

bool blendPackedLanes(const PackedControlPoint* a, std::size_t m, double* x, double* y, double* z,
                      std::size_t count, double logSensitivity, double* sum, double* rx, double* ry,
                      double* rz) {
#ifdef MAVO_GCD_WIDE_KERNEL
    if (m == 0) return false;
    const bool extended = haveVertexLanes();
    if (!extended && !haveWideKernel()) return false;
    // With the extension, blocks of sixteen lanes (two eight-lane registers), then eight for the
    // rest; without it, blocks of twelve, then eight or four.
    for (std::size_t first = 0; first < count;) {
        // A short block repeats its last vertex in the spare lanes.
        const std::size_t left = count - first;
        const std::size_t width = extended ? (left > 8 ? 16 : 8) : left > 8 ? 12 : left > 4 ? 8 : 4;
        if (extended && left < width) {
            const double lastX = x[count - 1], lastY = y[count - 1], lastZ = z[count - 1];
            lanes512::fillSpareLanes(x + first, left, width, lastX);
            lanes512::fillSpareLanes(y + first, left, width, lastY);
            lanes512::fillSpareLanes(z + first, left, width, lastZ);
        }
        for (std::size_t l = left; !extended && l < width; ++l) {
            x[first + l] = x[count - 1];
            y[first + l] = y[count - 1];
            z[first + l] = z[count - 1];
        }
        const std::size_t f = first;
        if (extended) {
            if (width == 16 && left <= 12)
                lanes512::blendBlockTwelve(a, m, x + f, y + f, z + f, logSensitivity, sum + f, rx + f, ry + f,
                                           rz + f);
            else if (width == 16)
                lanes512::blendBlockStaged<2, 8>(a, m, x + f, y + f, z + f, logSensitivity, sum + f, rx + f,
                                                 ry + f, rz + f);
            else
                lanes512::blendBlockStaged<1, 8>(a, m, x + f, y + f, z + f, logSensitivity, sum + f, rx + f,
                                                 ry + f, rz + f);
        } else if (width == 12) {
            lanes256::blendBlockStaged<3>(a, m, x + f, y + f, z + f, logSensitivity, sum + f, rx + f, ry + f,
                                          rz + f);
        } else if (width == 8) {
            lanes256::blendBlockStaged<2>(a, m, x + f, y + f, z + f, logSensitivity, sum + f, rx + f, ry + f,
                                          rz + f);
        } else {
            lanes256::blendBlockStaged<1>(a, m, x + f, y + f, z + f, logSensitivity, sum + f, rx + f, ry + f,
                                          rz + f);
        }
        first += width;
    }
    return true;
#else
    (void)a;
    (void)m;
    (void)x;
    (void)y;
    (void)z;
    (void)count;
    (void)logSensitivity;
    (void)sum;
    (void)rx;
    (void)ry;
    (void)rz;
    return false;
#endif
}

bool blendCarriedVertices(const CurveKernel& k, const double* pb, std::size_t count, double logSensitivity,
                          bool* found, double* r) {
    std::vector<double> lanes(7 * (count + kLanePadding));
    double* x = lanes.data();
    double* y = x + count + kLanePadding;
    double* z = y + count + kLanePadding;
    double* sum = z + count + kLanePadding;
    double* rx = sum + count + kLanePadding;
    double* ry = rx + count + kLanePadding;
    double* rz = ry + count + kLanePadding;
    for (std::size_t v = 0; v < count; ++v) {
        x[v] = pb[3 * v];
        y[v] = pb[3 * v + 1];
        z[v] = pb[3 * v + 2];
    }
    if (!blendCarriedLanes(k, x, y, z, count, logSensitivity, sum, rx, ry, rz)) return false;
    for (std::size_t v = 0; v < count; ++v) {
        // As in the single-vertex kernel: no weight above 0, no target.
        found[v] = sum[v] > 0.0;
        r[3 * v] = found[v] ? rx[v] : 0.0;
        r[3 * v + 1] = found[v] ? ry[v] : 0.0;
        r[3 * v + 2] = found[v] ? rz[v] : 0.0;
    }
    return true;
}

}  // namespace YMavoGuideCurveInternal
