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

#define MAVO_AVX512 __attribute__((target("avx512f")))

bool haveVertexLanes() {
    static const bool have = __builtin_cpu_supports("avx512f");
    return have;
}

MAVO_AVX512 inline __m512d expPair8(__m512d r, int i) {
    return _mm512_add_pd(_mm512_mul_pd(r, _mm512_set1_pd(kExpCoefficients[i])),
                         _mm512_set1_pd(kExpCoefficients[i + 1]));
}

// expNonPositive on eight lanes, the scalar function's operations in its order.
MAVO_AVX512 inline __m512d expNonPositive8(__m512d x) {
    const __m512d limit = _mm512_set1_pd(-708.0);
    const __mmask8 below = _mm512_cmp_pd_mask(x, limit, _CMP_LT_OQ);
    const __m512d clamped = _mm512_mask_blend_pd(below, x, limit);
    const __m512d shifter = _mm512_set1_pd(6755399441055744.0);
    const __m512d kd = _mm512_add_pd(_mm512_mul_pd(clamped, _mm512_set1_pd(1.4426950408889634)), shifter);
    const __m512d k = _mm512_sub_pd(kd, shifter);
    const __m512d r =
        _mm512_sub_pd(_mm512_sub_pd(clamped, _mm512_mul_pd(k, _mm512_set1_pd(0.6931471803691238))),
                      _mm512_mul_pd(k, _mm512_set1_pd(1.9082149292705877e-10)));
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d r4 = _mm512_mul_pd(r2, r2);
    const __m512d r8 = _mm512_mul_pd(r4, r4);
    const __m512d e0 = _mm512_add_pd(_mm512_mul_pd(expPair8(r, 7), r2), expPair8(r, 9));
    const __m512d e1 = _mm512_add_pd(_mm512_mul_pd(expPair8(r, 3), r2), expPair8(r, 5));
    const __m512d e2 = _mm512_add_pd(_mm512_mul_pd(r2, _mm512_set1_pd(kExpCoefficients[0])), expPair8(r, 1));
    __m512d p = _mm512_add_pd(_mm512_mul_pd(e2, r8), _mm512_add_pd(_mm512_mul_pd(e1, r4), e0));
    for (int i = 11; i < 14; ++i) p = _mm512_add_pd(_mm512_mul_pd(p, r), _mm512_set1_pd(kExpCoefficients[i]));
    const __m512i e = _mm512_maskz_slli_epi64(
        0xFF, _mm512_sub_epi64(_mm512_castpd_si512(kd), _mm512_castpd_si512(shifter)), 52);
    const __m512d value = _mm512_castsi512_pd(_mm512_add_epi64(_mm512_castpd_si512(p), e));
    return _mm512_maskz_mov_pd(static_cast<__mmask8>(~below), value);
}

// The vector operations of the vertex-lane kernel on eight lanes (one 512-bit register) and on
// four (one 256-bit register, for the short last group of a strand's vertices).
struct EightLanes {
    typedef __m512d V;
    MAVO_AVX512 static V set1(double x) { return _mm512_set1_pd(x); }
    MAVO_AVX512 static V zero() { return _mm512_setzero_pd(); }
    MAVO_AVX512 static V add(V a, V b) { return _mm512_add_pd(a, b); }
    MAVO_AVX512 static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
    MAVO_AVX512 static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    MAVO_AVX512 static V div(V a, V b) { return _mm512_div_pd(a, b); }
    MAVO_AVX512 static V sqrt(V a) { return _mm512_maskz_sqrt_pd(0xFF, a); }
    MAVO_AVX512 static V exp(V a) { return expNonPositive8(a); }
    MAVO_AVX512 static V load(const double* p) { return _mm512_loadu_pd(p); }
    MAVO_AVX512 static void store(double* p, V a) { _mm512_storeu_pd(p, a); }
};

struct FourLanes {
    typedef __m256d V;
    MAVO_AVX512 static V set1(double x) { return _mm256_set1_pd(x); }
    MAVO_AVX512 static V zero() { return _mm256_setzero_pd(); }
    MAVO_AVX512 static V add(V a, V b) { return _mm256_add_pd(a, b); }
    MAVO_AVX512 static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    MAVO_AVX512 static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    MAVO_AVX512 static V div(V a, V b) { return _mm256_div_pd(a, b); }
    MAVO_AVX512 static V sqrt(V a) { return _mm256_sqrt_pd(a); }
    MAVO_AVX512 static V exp(V a) { return expNonPositive4(a); }
    MAVO_AVX512 static V load(const double* p) { return _mm256_loadu_pd(p); }
    MAVO_AVX512 static void store(double* p, V a) { _mm256_storeu_pd(p, a); }
};

// Coordinate c of the lanes' vertices carried by control point j's matrix.
template <class L>
MAVO_AVX512 inline typename L::V carried(const Arrays& a, std::size_t j, int c, typename L::V vx,
                                         typename L::V vy, typename L::V vz) {
    return L::add(L::add(L::add(L::mul(vx, L::set1(a.a[c][j])), L::mul(vy, L::set1(a.a[3 + c][j]))),
                         L::mul(vz, L::set1(a.a[6 + c][j]))),
                  L::set1(a.a[9 + c][j]));
}

// The weight and weighted carried point of control point j added into one part of the sums of
// the lanes' vertices, one vertex per lane.
template <class L>
MAVO_AVX512 inline void addControlPoint(const Arrays& a, std::size_t j, typename L::V vx, typename L::V vy,
                                        typename L::V vz, typename L::V minusLog, typename L::V& sw,
                                        typename L::V& sx, typename L::V& sy, typename L::V& sz) {
    const typename L::V dx = L::sub(vx, L::set1(a.bx[j]));
    const typename L::V dy = L::sub(vy, L::set1(a.by[j]));
    const typename L::V dz = L::sub(vz, L::set1(a.bz[j]));
    const typename L::V d2 = L::add(L::add(L::mul(dx, dx), L::mul(dy, dy)), L::mul(dz, dz));
    const typename L::V w = L::exp(L::mul(L::sqrt(d2), minusLog));
    sw = L::add(sw, w);
    sx = L::add(sx, L::mul(carried<L>(a, j, 0, vx, vy, vz), w));
    sy = L::add(sy, L::mul(carried<L>(a, j, 1, vx, vy, vz), w));
    sz = L::add(sz, L::mul(carried<L>(a, j, 2, vx, vy, vz), w));
}

// One register of vertices (lanes of x, y, z) against every control point of an affine curve without a
// pull: per lane the blended point and the sum of the weights.
template <class L>
MAVO_AVX512 void blendLanes(const Arrays& a, std::size_t m, const double* x, const double* y, const double* z,
                            double logSensitivity, double* sum, double* rx, double* ry, double* rz) {
    typedef typename L::V V;
    const V vx = L::load(x), vy = L::load(y), vz = L::load(z);
    const V minusLog = L::set1(-logSensitivity);
    // Part l of each sum takes control points l, l + 4, ...: the single-vertex kernel's order.
    // Written out part by part so that the sixteen sums stay in registers.
    const V zero = L::zero();
    V w0 = zero, w1 = zero, w2 = zero, w3 = zero, x0 = zero, x1 = zero, x2 = zero, x3 = zero;
    V y0 = zero, y1 = zero, y2 = zero, y3 = zero, z0 = zero, z1 = zero, z2 = zero, z3 = zero;
    std::size_t j = 0;
    for (; j + 4 <= m; j += 4) {
        addControlPoint<L>(a, j, vx, vy, vz, minusLog, w0, x0, y0, z0);
        addControlPoint<L>(a, j + 1, vx, vy, vz, minusLog, w1, x1, y1, z1);
        addControlPoint<L>(a, j + 2, vx, vy, vz, minusLog, w2, x2, y2, z2);
        addControlPoint<L>(a, j + 3, vx, vy, vz, minusLog, w3, x3, y3, z3);
    }
    if (j < m) addControlPoint<L>(a, j, vx, vy, vz, minusLog, w0, x0, y0, z0);
    if (j + 1 < m) addControlPoint<L>(a, j + 1, vx, vy, vz, minusLog, w1, x1, y1, z1);
    if (j + 2 < m) addControlPoint<L>(a, j + 2, vx, vy, vz, minusLog, w2, x2, y2, z2);
    const V total = L::add(L::add(w0, w1), L::add(w2, w3));
    const V inverse = L::div(L::set1(1.0), total);
    L::store(sum, total);
    L::store(rx, L::mul(L::add(L::add(x0, x1), L::add(x2, x3)), inverse));
    L::store(ry, L::mul(L::add(L::add(y0, y1), L::add(y2, y3)), inverse));
    L::store(rz, L::mul(L::add(L::add(z0, z1), L::add(z2, z3)), inverse));
}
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

bool blendCarriedVertices(const CurveKernel& k, const double* pb, std::size_t count, double logSensitivity,
                          bool* found, double* r) {
#ifdef MAVO_GCD_WIDE_KERNEL
    if (!k.affine || k.m == 0 || !haveVertexLanes()) return false;
    KernelScratch unused;
    Arrays arrays;
    arraysFor(k, unused, arrays);
    for (std::size_t first = 0; first < count;) {
        // Eight vertices at a time, four for a last group of four or fewer; a short group
        // repeats its last vertex in the spare lanes.
        const std::size_t width = count - first <= 4 ? 4 : 8;
        double x[8], y[8], z[8], sum[8], rx[8], ry[8], rz[8];
        for (std::size_t l = 0; l < width; ++l) {
            const std::size_t v = std::min(first + l, count - 1);
            x[l] = pb[3 * v];
            y[l] = pb[3 * v + 1];
            z[l] = pb[3 * v + 2];
        }
        if (width == 8)
            blendLanes<EightLanes>(arrays, k.m, x, y, z, logSensitivity, sum, rx, ry, rz);
        else
            blendLanes<FourLanes>(arrays, k.m, x, y, z, logSensitivity, sum, rx, ry, rz);
        for (std::size_t l = 0; l < width && first + l < count; ++l) {
            const std::size_t v = first + l;
            // As in the single-vertex kernel: no weight above 0, no target.
            found[v] = sum[l] > 0.0;
            r[3 * v] = found[v] ? rx[l] : 0.0;
            r[3 * v + 1] = found[v] ? ry[l] : 0.0;
            r[3 * v + 2] = found[v] ? rz[l] : 0.0;
        }
        first += width;
    }
    return true;
#else
    (void)k;
    (void)pb;
    (void)count;
    (void)logSensitivity;
    (void)found;
    (void)r;
    return false;
#endif
}

}  // namespace YMavoGuideCurveInternal
