// The deformation pass: every bound strand follows the frames of its guide curves' control points.
#include <omp.h>

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <thread>

#include "YMavoFur.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoMath.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubdPatchEval.h"
#include "detail/YMavoGuideCurveKernel.h"
#include "detail/YMavoGuideCurveMessages.h"
#include "detail/YMavoGuideCurvePass.h"
#include "detail/YMavoGuideCurveSmoothing.h"
#include "detail/YMavoGuideCurveWetness.h"

using YMavoGuideCurveInternal::says;

namespace {

constexpr double kSmallestNormalDouble = 2.2250738585072014e-308;

Yvec3<double> widen(const Yvec3<float>& p) {
    return Yvec3<double>(p.x, p.y, p.z);
}

Yhmat3<double> widen(const Yhmat3<float>& m) {
    Yhmat3<double> r;
    for (int i = 0; i < 16; ++i) r.m[i] = m.m[i];
    return r;
}

Yvec3<double> normalised(const Yvec3<double>& v) {
    const double n = v.length() + kSmallestNormalDouble;
    return Yvec3<double>(v.x / n, v.y / n, v.z / n);
}

// The tangent at control point j of m: central differences inside, one-sided at the ends.
Yvec3<double> tangentAt(const std::vector<Yvec3<double>>& p, std::size_t j) {
    const std::size_t m = p.size();
    if (m < 2) return Yvec3<double>(0, 0, 0);
    if (j == 0) return normalised(p[1] - p[0]);
    if (j == m - 1) return normalised(p[j] - p[j - 1]);
    return normalised(p[j + 1] - p[j - 1]);
}

// The inner loop's arrays of one curve's frames.
void makeKernel(const YMavoGuideCurveDeformer::CurvePoseData& data, YMavoGuideCurveInternal::CurveKernel& k) {
    const std::size_t m = data.bindToCurrent.size();
    k.m = m;
    k.affine = true;
    k.bx.resize(m);
    k.by.resize(m);
    k.bz.resize(m);
    k.cx.resize(m);
    k.cy.resize(m);
    k.cz.resize(m);
    for (auto& a : k.a) a.resize(m);
    for (std::size_t j = 0; j < m; ++j) {
        k.bx[j] = data.bindCVs[j].x;
        k.by[j] = data.bindCVs[j].y;
        k.bz[j] = data.bindCVs[j].z;
        k.cx[j] = data.currentCVs[j].x;
        k.cy[j] = data.currentCVs[j].y;
        k.cz[j] = data.currentCVs[j].z;
        const double* e = data.bindToCurrent[j].m;
        for (int i = 0; i < 16; ++i) k.a[i][j] = e[i];
        if (e[3] != 0.0 || e[7] != 0.0 || e[11] != 0.0 || e[15] != 1.0) k.affine = false;
    }
    k.pack();
}

// Asks for the cache line holding p. GCC's mod-ref analysis takes a function whose only
// statements are __builtin_prefetch calls (prefetchKernel, prefetchLines, the strand loop's
// lookahead lambdas) for one without effects and drops every call to it: the strand loop then
// asked for nothing ahead. An asm statement is an effect it keeps.
inline void prefetchLine(const void* p) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// Asks for what the strand loop reads of a curve's kernel: its record (unless null), then the
// first two of its packed control points (two cache lines each). The blend walks the control
// points in order, and the processor's own prefetching brings the later lines while it works on
// the first: asking for all of them (24 lines for a 12-point curve, every strand) held the loop
// up whenever the lines came from the shared cache, each request waiting for a free fill slot.
constexpr std::size_t kKernelLinesAhead = 4;
void prefetchKernel(const YMavoGuideCurveInternal::CurveKernel* k, const void* packed, std::size_t m) {
    if (k) prefetchLine(k);
    const char* p = static_cast<const char*>(packed);
    const std::size_t lines = std::min(2 * m, kKernelLinesAhead);
    for (std::size_t line = 0; line < lines; ++line) prefetchLine(p + 64 * line);
}

// Asks for every cache line of `count` points from p.
void prefetchLines(const Yvec3<float>* p, std::size_t count) {
    if (count == 0) return;
    const char* begin = reinterpret_cast<const char*>(p);
    const std::size_t bytes = count * sizeof(Yvec3<float>);
    for (std::size_t at = 0; at < bytes; at += 64) prefetchLine(begin + at);
    prefetchLine(begin + bytes - 1);
}

// Waits until `done` reaches `count`. A thread that has finished its share of one step spins on
// the counter instead of sleeping in a barrier: waking a sleeping thread costs up to a scheduler
// tick (4 ms) whenever another process holds its processor, a tenth of a frame on 16 threads. It
// yields while the last share is still being worked on by a thread that was descheduled.
void waitFor(const std::atomic<long>& done, long count) {
    for (unsigned spins = 0; done.load(std::memory_order_acquire) < count; ++spins) {
        if (spins < 16384)
            _mm_pause();
        else
            std::this_thread::yield();
    }
}

// True when every carrying matrix and control point of the curve is finite.
bool framesAreFinite(const YMavoGuideCurveDeformer::CurvePoseData& data) {
    for (const Yhmat3<double>& m : data.bindToCurrent)
        for (double e : m.m)
            if (!std::isfinite(e)) return false;
    for (const auto* points : {&data.bindCVs, &data.currentCVs})
        for (const Yvec3<double>& p : *points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return std::isfinite(data.bindKeyCV.x) && std::isfinite(data.bindKeyCV.y) &&
           std::isfinite(data.bindKeyCV.z);
}

// The settings the flexible target reads, gathered once per pass.
struct FlexibleSettings {
    double logSensitivity;
    float wetnessBias, wetnessPower, shortLength, longLength, scraggle;
};

// True when the wetness settings may pull carried points towards the current control points.
bool pulled(const FlexibleSettings& f, float wetness) {
    return (wetness > 0.0f || f.wetnessBias != 0.0f) && f.wetnessPower >= 0.01f;
}

// The flexible target of vertex i of n for one curve (see calculateNewStrandVertex_flexibleVersion).
bool flexibleTarget(const FlexibleSettings& f, std::size_t i, std::size_t n, float wetness, float bindLength,
                    const YMavoGuideCurveInternal::CurveKernel& k, const Yvec3<double>& pb,
                    YMavoGuideCurveInternal::KernelScratch& scratch, std::vector<double>& pull,
                    Yvec3<double>& result) {
    using namespace YMavoGuideCurveInternal;
    result = Yvec3<double>(0, 0, 0);
    if (k.m < 2 || n < 2) return false;
    const double t = static_cast<double>(i) / static_cast<double>(n - 1);
    // The wetness pull towards the current control points: rises to full at a wetness of 0.85
    // and falls back to nothing at 1, along the strand by the power's shape.
    double along = 0.0;
    if (pulled(f, wetness)) {
        const double p = wetnessPull(static_cast<double>(wetness) + static_cast<double>(f.wetnessBias));
        along = wetnessStrength(p, t, f.wetnessPower) *
                wetnessLengthFactor(bindLength, f.shortLength, f.longLength);
    }
    const double* pulls = nullptr;
    if (along != 0.0) {
        if (pull.size() < k.m) pull.resize(k.m);
        const double sc = f.scraggle;
        for (std::size_t j = 0; j < k.m; ++j) {
            const double r = firstDrand48(static_cast<long>(i * k.m + j));
            pull[j] = std::min(1.0, std::max(0.0, (1.0 - sc + r * sc) * along));
        }
        pulls = pull.data();
    }
    scratch.reserve(k.m);
    // A bind pose that is not finite (a damaged file) has no target either.
    return blendCarriedVertex(k, pb.x, pb.y, pb.z, f.logSensitivity, pulls, scratch, result.x, result.y,
                              result.z) &&
           std::isfinite(result.x + result.y + result.z);
}

// The flexible targets of vertices i[0] and i[1] for one curve: the same values as two
// flexibleTarget calls, computed side by side when there is no wetness pull.
void flexibleTargetPair(const FlexibleSettings& f, const std::size_t* i, std::size_t n, float wetness,
                        float bindLength, const YMavoGuideCurveInternal::CurveKernel& k,
                        const std::vector<Yvec3<double>>& bind,
                        YMavoGuideCurveInternal::KernelScratch* scratch, std::vector<double>& pull,
                        bool* found, Yvec3<double>* result) {
    if (pulled(f, wetness)) {
        for (int v = 0; v < 2; ++v)
            found[v] =
                flexibleTarget(f, i[v], n, wetness, bindLength, k, bind[i[v]], scratch[v], pull, result[v]);
        return;
    }
    result[0] = result[1] = Yvec3<double>(0, 0, 0);
    found[0] = found[1] = false;
    if (k.m < 2 || n < 2) return;
    const double pb[6] = {bind[i[0]].x, bind[i[0]].y, bind[i[0]].z, bind[i[1]].x, bind[i[1]].y, bind[i[1]].z};
    double r[6];
    YMavoGuideCurveInternal::blendCarriedVertexPair(k, pb, f.logSensitivity, scratch, found, r);
    for (int v = 0; v < 2; ++v) {
        if (!found[v]) continue;
        result[v] = Yvec3<double>(r[3 * v], r[3 * v + 1], r[3 * v + 2]);
        // A bind pose that is not finite (a damaged file) has no target either.
        found[v] = std::isfinite(r[3 * v] + r[3 * v + 1] + r[3 * v + 2]);
        if (!found[v]) result[v] = Yvec3<double>(0, 0, 0);
    }
}


#if defined(__x86_64__)
#define MAVO_STRAND_LANES 1
#define MAVO_AVX512_STRAND __attribute__((target("avx512f,avx512vl")))

static_assert(sizeof(Yvec3<float>) == 3 * sizeof(float), "a strand's vertices are packed floats");

// A strand of n <= 17 vertices on the vertex lanes when each of its moved vertices 1 to n - 1 has a
// strength above 0 (every strand of a groom without zeroes in its preservation ramp): its bind
// positions are taken into the lanes and its moved vertices written back a register at a time,
// 16 vertices (48 floats, up to four registers) at once. The per-vertex loop took each vertex
// and coordinate on its own (five stores and a test to stage it, a dozen scalar steps to write
// it), and the kernel's register loads that followed the staging's narrow stores could not be
// forwarded from them. Each coordinate takes the per-vertex loop's operations in its order.
struct StrandLanes {
    bool usable = false;
    std::size_t n = 0, count = 0;  ///< vertices, and moved vertices (n - 1)
    alignas(64) int take[3][16];   ///< float of the strand's first 64 taken into lane w, per coordinate
    __mmask16 takeHigh[3];         ///< lanes taken from floats 32 to 63
    alignas(64) double preservation[16];
    /// Per register of 16 floats: which coordinate register (0 x, 1 y, 2 z) and lane each float
    /// comes from on the way back (x and y through one two-source permute, z through another).
    alignas(64) int putXY[4][16];
    alignas(64) int putZ[4][16];
    __mmask16 fromZ[4];
    __mmask16 moved[4];            ///< floats of vertices 1 to n - 1
    alignas(64) unsigned char lane[4][16];  ///< moved vertex of each float (255: none)
    std::size_t registers = 0;     ///< registers of 16 floats the strand spans
};

void prepareStrandLanes(StrandLanes& L, std::size_t n, const std::vector<double>& preservation) {
    L.usable = n >= 2 && n <= 17 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    if (!L.usable) return;
    L.n = n;
    L.count = n - 1;
    const std::size_t floats = 3 * n;
    L.registers = (floats + 15) / 16;
    for (int c = 0; c < 3; ++c) {
        L.takeHigh[c] = 0;
        for (std::size_t w = 0; w < 16; ++w) {
            const std::size_t f = w < L.count ? 3 * (w + 1) + std::size_t(c) : 0;
            L.take[c][w] = static_cast<int>(f & 31);
            if (f >= 32) L.takeHigh[c] = __mmask16(L.takeHigh[c] | (1u << w));
        }
    }
    for (std::size_t w = 0; w < 16; ++w) L.preservation[w] = w < L.count ? preservation[w + 1] : 1.0;
    for (std::size_t r = 0; r < 4; ++r) {
        L.fromZ[r] = 0;
        L.moved[r] = 0;
        for (std::size_t b = 0; b < 16; ++b) {
            const std::size_t f = 16 * r + b;
            L.putXY[r][b] = 0;
            L.putZ[r][b] = 0;
            L.lane[r][b] = 255;
            if (f < 3 || f >= floats) continue;
            const std::size_t w = f / 3 - 1, c = f % 3;
            L.lane[r][b] = static_cast<unsigned char>(w);
            L.moved[r] = __mmask16(L.moved[r] | (1u << b));
            if (c == 2) {
                L.putZ[r][b] = static_cast<int>(w);
                L.fromZ[r] = __mmask16(L.fromZ[r] | (1u << b));
            } else {
                L.putXY[r][b] = static_cast<int>(w + 16 * c);
            }
        }
    }
}

// Quarter q of v, and v with quarter q replaced by x.
MAVO_AVX512_STRAND inline __m128 quarter(__m512 v, std::size_t q) {
    switch (q) {
        case 0: return _mm512_maskz_extractf32x4_ps(__mmask8(0xff), v, 0);
        case 1: return _mm512_maskz_extractf32x4_ps(__mmask8(0xff), v, 1);
        case 2: return _mm512_maskz_extractf32x4_ps(__mmask8(0xff), v, 2);
        default: return _mm512_maskz_extractf32x4_ps(__mmask8(0xff), v, 3);
    }
}
MAVO_AVX512_STRAND inline __m512 withQuarter(__m512 v, std::size_t q, __m128 x) {
    switch (q) {
        case 0: return _mm512_maskz_insertf32x4(__mmask16(0xffff), v, x, 0);
        case 1: return _mm512_maskz_insertf32x4(__mmask16(0xffff), v, x, 1);
        case 2: return _mm512_maskz_insertf32x4(__mmask16(0xffff), v, x, 2);
        default: return _mm512_maskz_insertf32x4(__mmask16(0xffff), v, x, 3);
    }
}

// The first `count` floats from p (1 to 16), the rest zero, read with loads that end where the
// strand ends. A load reaching past it (a masked register load) overlaps the next strand's
// vertices, and a masked store of the strand before reaching into this one: the processor then
// holds the load until the store has left, whatever the masks.
MAVO_AVX512_STRAND inline __m512 loadFloats(const float* p, std::size_t count) {
    if (count >= 16) return _mm512_loadu_ps(p);
    __m512 r = _mm512_setzero_ps();
    for (std::size_t q = 0; 4 * q < count; ++q) {
        const float* at = p + 4 * q;
        const std::size_t left = count - 4 * q;
        __m128 x;
        if (left >= 4)
            x = _mm_loadu_ps(at);
        else if (left == 1)
            x = _mm_load_ss(at);
        else if (left == 2)
            x = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
        else
            x = _mm_insert_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))),
                              _mm_load_ss(at + 2), 0x20);
        r = withQuarter(r, q, x);
    }
    return r;
}

// Stores the first `count` floats of v at p, with stores that end there.
MAVO_AVX512_STRAND inline void storeFloats(float* p, __m512 v, std::size_t count) {
    if (count >= 16) {
        _mm512_storeu_ps(p, v);
        return;
    }
    for (std::size_t q = 0; 4 * q < count; ++q) {
        float* at = p + 4 * q;
        const std::size_t left = count - 4 * q;
        const __m128 x = quarter(v, q);
        if (left >= 4) {
            _mm_storeu_ps(at, x);
        } else if (left == 1) {
            _mm_store_ss(at, x);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_castps_si128(x));
            if (left == 3) _mm_store_ss(at + 2, _mm_movehl_ps(x, x));
        }
    }
}

// Floats of register k of a strand of `floats` floats.
inline std::size_t floatsOf(std::size_t floats, std::size_t k) {
    return floats > 16 * k ? std::min<std::size_t>(16, floats - 16 * k) : 0;
}

// The strand's floats (3n from p) in four registers, those past its end zero.
MAVO_AVX512_STRAND inline void loadStrand(const StrandLanes& L, const float* p, __m512* r) {
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t count = floatsOf(3 * L.n, k);
        r[k] = count ? loadFloats(p + 16 * k, count) : _mm512_setzero_ps();
    }
}

// Coordinate c of moved vertices 1 to 16 on 16 float lanes.
MAVO_AVX512_STRAND inline __m512 coordinate(const StrandLanes& L, const __m512* r, int c) {
    const __m512i take = _mm512_load_si512(L.take[c]);
    const __m512 low = _mm512_permutex2var_ps(r[0], take, r[1]);
    if (!L.takeHigh[c]) return low;
    return _mm512_mask_mov_ps(low, L.takeHigh[c], _mm512_permutex2var_ps(r[2], take, r[3]));
}

MAVO_AVX512_STRAND inline __m512d lowHalf(__m512 v) {
    return _mm512_maskz_cvtps_pd(
        __mmask8(0xff), _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(__mmask8(0xff), _mm512_castps_pd(v), 0)));
}
MAVO_AVX512_STRAND inline __m512d highHalf(__m512 v) {
    return _mm512_maskz_cvtps_pd(
        __mmask8(0xff), _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(__mmask8(0xff), _mm512_castps_pd(v), 1)));
}

// Stages the strand's moved vertices' bind positions into the lanes (16, or 8 for a strand of up to
// 9 vertices) and their strengths; false, with nothing staged, when one strength is not above 0.
MAVO_AVX512_STRAND bool stageStrandLanes(const StrandLanes& L, const Yvec3<float>* bind, double flex,
                                         bool separated, double* x, double* y, double* z) {
    const __m512d f = _mm512_set1_pd(flex);
    const __m512d a0 = _mm512_mul_pd(separated ? _mm512_set1_pd(1.0) : _mm512_load_pd(L.preservation), f);
    const __m512d a1 = _mm512_mul_pd(separated ? _mm512_set1_pd(1.0) : _mm512_load_pd(L.preservation + 8), f);
    const unsigned notAbove = unsigned(_mm512_cmp_pd_mask(a0, _mm512_setzero_pd(), _CMP_LE_OQ)) |
                              unsigned(_mm512_cmp_pd_mask(a1, _mm512_setzero_pd(), _CMP_LE_OQ)) << 8;
    if ((notAbove & ((1u << L.count) - 1)) != 0) return false;
    __m512 r[4];
    loadStrand(L, reinterpret_cast<const float*>(bind), r);
    double* const out[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        const __m512 v = coordinate(L, r, c);
        _mm512_storeu_pd(out[c], lowHalf(v));
        if (L.count > 8) _mm512_storeu_pd(out[c] + 8, highHalf(v));
    }
    return true;
}

// Results of 8 lanes from p (the blend stores 4 at p for a block of up to 12 vertices: a wider load
// would span that store and older memory, which cannot be forwarded).
MAVO_AVX512_STRAND inline __m512d results(const double* p, bool four) {
    return four ? _mm512_maskz_insertf64x4(__mmask8(0xff), _mm512_setzero_pd(), _mm256_loadu_pd(p), 0)
                : _mm512_loadu_pd(p);
}

// Writes the moved vertices of the blend's results back into out, as the per-vertex loop does
// for one clump of weight 1: a vertex without a weight above 0 or with a result that is not
// finite is left as it is.
MAVO_AVX512_STRAND void writeStrandLanes(const StrandLanes& L, double flex, bool separated, const double* sum,
                                         const double* rx, const double* ry, const double* rz,
                                         const Yvec3<float>* current, Yvec3<float>* out) {
    const __m512d f = _mm512_set1_pd(flex);
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d infinity = _mm512_set1_pd(std::numeric_limits<double>::infinity());
    const __m512 zeroF = _mm512_setzero_ps();
    // The clump's weight is the whole of each moved vertex's weight sum.
    const __m512d cw = _mm512_set1_pd(1.0);
    const __m512 share = _mm512_set1_ps(static_cast<float>(1.0 / (0.0 + 1.0)));
    __m512 r[4], o[4];
    loadStrand(L, reinterpret_cast<const float*>(current), r);
    if (current != out)
        loadStrand(L, reinterpret_cast<const float*>(out), o);
    else
        for (int k = 0; k < 4; ++k) o[k] = r[k];
    __m512 p[3], old[3];
    for (int c = 0; c < 3; ++c) {
        p[c] = coordinate(L, r, c);
        old[c] = current != out ? coordinate(L, o, c) : p[c];
    }
    const std::size_t halves = L.count > 8 ? 2 : 1;
    const bool four = L.count <= 12;
    __m512 next[3];
    unsigned found = 0;
    for (std::size_t h = 0; h < halves; ++h) {
        const std::size_t at = 8 * h;
        const bool narrow = h == 1 && four;
        const __m512d a = _mm512_mul_pd(separated ? one : _mm512_load_pd(L.preservation + at), f);
        const __m512d s = results(sum + at, narrow);
        const __m512d t[3] = {results(rx + at, narrow), results(ry + at, narrow), results(rz + at, narrow)};
        const __m512d total = _mm512_add_pd(_mm512_add_pd(t[0], t[1]), t[2]);
        const __m512d magnitude = _mm512_castsi512_pd(
            _mm512_and_si512(_mm512_castpd_si512(total), _mm512_set1_epi64(0x7fffffffffffffffll)));
        const unsigned halfFound = unsigned(_mm512_cmp_pd_mask(s, zero, _CMP_GT_OQ) &
                                            _mm512_cmp_pd_mask(magnitude, infinity, _CMP_LT_OQ));
        found |= halfFound << at;
        const __m512d keep = _mm512_sub_pd(one, a);
        for (int c = 0; c < 3; ++c) {
            const __m512d pc = h == 0 ? lowHalf(p[c]) : highHalf(p[c]);
            const __m512d change =
                _mm512_mul_pd(_mm512_sub_pd(_mm512_add_pd(_mm512_mul_pd(t[c], a), _mm512_mul_pd(pc, keep)), pc), cw);
            const __m256 narrowed = _mm512_maskz_cvtpd_ps(__mmask8(0xff), change);
            const __m512 wide = _mm512_castpd_ps(
                _mm512_maskz_insertf64x4(__mmask8(0xff), _mm512_setzero_pd(), _mm256_castps_pd(narrowed), 0));
            if (h == 0)
                next[c] = wide;
            else
                next[c] = _mm512_castpd_ps(_mm512_maskz_insertf64x4(__mmask8(0xff), _mm512_castps_pd(next[c]),
                                                                     _mm256_castps_pd(narrowed), 1));
        }
    }
    for (int c = 0; c < 3; ++c)
        next[c] = _mm512_add_ps(old[c], _mm512_mul_ps(_mm512_add_ps(zeroF, next[c]), share));
    found &= (1u << L.count) - 1;
    const bool all = found == (1u << L.count) - 1;
    float* const to = reinterpret_cast<float*>(out);
    for (std::size_t k = 0; k < L.registers; ++k) {
        __mmask16 write = L.moved[k];
        if (!all) {
            write = 0;
            for (unsigned b = 0; b < 16; ++b)
                if (L.lane[k][b] != 255 && ((found >> L.lane[k][b]) & 1u)) write = __mmask16(write | (1u << b));
        }
        if (!write) continue;
        __m512 v = _mm512_permutex2var_ps(next[0], _mm512_load_si512(L.putXY[k]), next[1]);
        v = _mm512_mask_permutexvar_ps(v, L.fromZ[k], _mm512_load_si512(L.putZ[k]), next[2]);
        // The floats not moved (the root's, those without a target) keep what they hold.
        storeFloats(to + 16 * k, _mm512_mask_mov_ps(o[k], write, v), floatsOf(3 * L.n, k));
    }
}
#endif
}  // namespace

bool YMavoGuideCurveDeformer::deform() {
    if (!m_state[kState_HaveClumps] || !m_state[kState_HaveBindPoseCurves] ||
        !m_state[kState_HaveBindPoseStrands]) {
        says(yMavoError, "deform", m_name)
            << " Can't deform, because not ready. State -"
            << " haveClumps:" << int(m_state[kState_HaveClumps])
            << " haveBindPoseCurves:" << int(m_state[kState_HaveBindPoseCurves])
            << " haveBindPoseStrands:" << int(m_state[kState_HaveBindPoseStrands]) << std::endl;
        return false;
    }
    if (!m_fur || m_fur->numVerticesPerStrand() == 0 || m_fur->numStrands() == 0) return false;
    if (m_gcdCurves.empty()) {
        says(yMavoError, "deform", m_name)
            << " See earlier error. The deformer is not being given any curves. (2)" << std::endl;
        return false;
    }
    m_reportedErrors = 0;
    m_matricesToDraw.clear();
    if (!m_doShiftCurrentPoseGCDCurvesWithSurface)
        says(yMavoWarn, "deform", m_name) << " 'curves follow surface' is off" << std::endl;
    // The curves come into the groom's space in the pass's own loop over the curves (the
    // expansion reads only their bind pose).
    expandBinding();
    doDeform(!m_currentPoseCurvesInFurSpace);
    if (m_smoothingRadius > 0.001f && m_smoothingCount > 1 && m_smoothingPower > 0.001f) {
        std::vector<int> strands(m_fur->numStrands());
        for (std::size_t s = 0; s < strands.size(); ++s) strands[s] = static_cast<int>(s);
        YMavoGuideCurveSmoothingTask task(this);
        if (m_smoothingThreads == 0)
            task.execute(strands.cbegin(), strands.cend());
        else
            task.execute(strands.cbegin(), strands.cend(), m_smoothingThreads);
    }
    return true;
}

void YMavoGuideCurveDeformer::getCurvePoseData(const YMavoGCDCurve& curve, CurvePoseData& data) const {
    const std::size_t m = curve.numCVs();
    data.bindFrames.resize(m);
    data.inverseBindFrames.resize(m);
    data.currentFrames.resize(m);
    data.inverseCurrentFrames.resize(m);
    data.bindToCurrent.resize(m);
    data.bindCVs.resize(m);
    data.currentCVs.resize(m);
    data.bindSurfaceMatrix = widen(curve.surfaceMatrix(YMavoGCD::kPose_Bind));
    data.currentSurfaceMatrix = widen(curve.surfaceMatrix(YMavoGCD::kPose_Current));
    data.inverseBindSurfaceMatrix.assign_inverse(data.bindSurfaceMatrix);
    data.inverseCurrentSurfaceMatrix.assign_inverse(data.currentSurfaceMatrix);
    data.bindLength = curve.length(YMavoGCD::kPose_Bind);
    for (std::size_t j = 0; j < m; ++j) {
        data.bindCVs[j] = widen(curve.cv(YMavoGCD::kPose_Bind, j));
        data.currentCVs[j] = widen(curve.cv(YMavoGCD::kPose_Current, j));
    }
    if (m == 0) return;
    data.bindRootCV = data.bindCVs[0];
    data.currentRootCV = data.currentCVs[0];
    data.bindKeyCV = data.bindCVs[m_expandedBindingKey != 0 ? m - 1 : 0];

    // Bind frames: transported along the bind curve from the bind surface frame, each turned by the
    // smallest rotation from the previous tangent to its own.
    Yvec3<double> x = YMavoMath::xAxisFromMatrix(data.bindSurfaceMatrix, YMavoMath::RowMajor);
    Yvec3<double> prevY = YMavoMath::yAxisFromMatrix(data.bindSurfaceMatrix, YMavoMath::RowMajor);
    Yhmat3<double> turn;
    for (std::size_t j = 0; j < m; ++j) {
        const Yvec3<double> t = m > 1 ? tangentAt(data.bindCVs, j) : prevY;
        turn.r_rotate(prevY, t);
        x = normalised(y_xformdir(x, turn));
        const Yvec3<double> z = normalised(y_cross(x, t));
        prevY = t;
        data.bindFrames[j] =
            YMavoMath::coordinateSystemToTransformationMatrix(x, t, z, data.bindCVs[j], YMavoMath::RowMajor);
        data.inverseBindFrames[j].assign_inverse(data.bindFrames[j]);
    }

    // Current frames: the current curve seen as if the surface had not moved, each frame the bind
    // frame of its control point turned onto the current tangent.
    Yhmat3<double> currentToBind;
    currentToBind.assign_prod(data.inverseCurrentSurfaceMatrix, data.bindSurfaceMatrix);
    std::vector<Yvec3<double>> q(m);
    for (std::size_t j = 0; j < m; ++j) q[j] = data.currentCVs[j] * currentToBind;
    Yhmat3<double> bindSurfaceToCurrent;
    bindSurfaceToCurrent.assign_prod(data.inverseBindSurfaceMatrix, data.currentSurfaceMatrix);
    for (std::size_t j = 0; j < m; ++j) {
        const Yvec3<double> yb = data.bindFrames[j].row(1);
        const Yvec3<double> t = m > 1 ? tangentAt(q, j) : yb;
        turn.r_rotate(yb, t);
        const Yvec3<double> cx = normalised(y_xformdir(data.bindFrames[j].row(0), turn));
        const Yvec3<double> cz = normalised(y_cross(cx, t));
        data.currentFrames[j] =
            YMavoMath::coordinateSystemToTransformationMatrix(cx, t, cz, q[j], YMavoMath::RowMajor);
        data.inverseCurrentFrames[j].assign_inverse(data.currentFrames[j]);
        Yhmat3<double> step;
        step.assign_prod(data.inverseBindFrames[j], data.currentFrames[j]);
        data.bindToCurrent[j].assign_prod(step, bindSurfaceToCurrent);
    }
}

void YMavoGuideCurveDeformer::getStrandPoseData(YMavoStrand& strand, const YMavoGCDStrand& bound,
                                                const YMavoSubdPatchEval& patch, StrandPoseData& data) const {
    const std::size_t n = m_fur ? m_fur->numVerticesPerStrand() : bound.numVertices();
    const std::size_t have = std::min(n, static_cast<std::size_t>(bound.numVertices()));
    data.bindVertices.resize(have);
    for (std::size_t i = 0; i < have; ++i) data.bindVertices[i] = widen(bound.vertices()[i]);
    if (have == 0) return;
    data.bindRoot = data.bindVertices[0];
    data.bindKeyVertex = data.bindVertices[m_expandedBindingKey != 0 ? have - 1 : 0];
    const Yvec2<float>& uv = strand.rootSubdF1Params();
    data.currentRoot = widen(patch.computePoint(uv));
}

bool YMavoGuideCurveDeformer::calculateNewStrandVertex_flexibleVersion(
    unsigned long vertex, const YMavoStrand& strand, const StrandPoseData& strandData,
    const YMavoGCDCurve& curve, const CurvePoseData& curveData, std::vector<Yvec3<double>>& perPoint,
    std::vector<double>& weights, Yvec3<double>& result) const {
    (void)curve;
    result = Yvec3<double>(0, 0, 0);
    const std::size_t n = strandData.bindVertices.size();
    if (vertex >= n) return false;
    YMavoGuideCurveInternal::CurveKernel kernel;
    makeKernel(curveData, kernel);
    YMavoGuideCurveInternal::KernelScratch scratch;
    std::vector<double> pull;
    const FlexibleSettings settings{m_logOfClumpSensitivity, m_wetnessBias,       m_wetnessPower,
                                    m_wetnessShortLength,    m_wetnessLongLength, m_wetnessScragglePower};
    const float wetness = m_fur->attributes().wetnessAttr()->values()[strand.index()].asFloat();
    const bool found = flexibleTarget(settings, vertex, n, wetness, curveData.bindLength, kernel,
                                      strandData.bindVertices[vertex], scratch, pull, result);
    perPoint.resize(kernel.m);
    weights.resize(kernel.m);
    double sum = 0.0;
    for (std::size_t j = 0; j < kernel.m && found; ++j) sum += scratch.w[j];
    for (std::size_t j = 0; j < kernel.m && found; ++j) {
        perPoint[j] = Yvec3<double>(scratch.px[j], scratch.py[j], scratch.pz[j]);
        weights[j] = scratch.w[j] / sum;
    }
    return found;
}

void YMavoGuideCurveDeformer::calculateNewStrandVertex_rigidVersion(unsigned long vertex,
                                                                    const YMavoStrand& strand,
                                                                    const StrandPoseData& strandData,
                                                                    const CurvePoseData& curveData,
                                                                    Yvec3<double>& result) const {
    (void)strand;
    Ymat3<double> bindLinear = curveData.bindSurfaceMatrix.linear(), inverse;
    inverse.assign_inverse(bindLinear);
    Yhmat3<double> current = curveData.currentSurfaceMatrix;
    YMavoMath::zeroTranslationInMatrix(current);
    const Yvec3<double> local = (strandData.bindVertices[vertex] - strandData.bindRoot) * inverse;
    result = local * current + strandData.currentRoot;
}

void YMavoGuideCurveDeformer::doDeform(bool curvesToFurSpace) {
    YMavoFur& fur = *m_fur;
    const std::size_t n = fur.numVerticesPerStrand();
    const std::size_t numStrands = fur.numStrands();
    if (n < 2 || numStrands == 0) {
        if (curvesToFurSpace) transformCurrentPoseGCDCurvesToFurSpace(m_doShiftCurrentPoseGCDCurvesWithSurface);
        return;
    }
    const double envelope = m_envelope;
    const double radius = std::max(0.0, static_cast<double>(m_expandedBindingRadius));
    const double power = std::max(0.0001, static_cast<double>(m_expandedBindingPower));

    // Every curve's frames once for the pass; the strands then only read them.
    std::vector<int> keys;
    std::vector<YMavoGCDCurve*> curves;
    for (auto& entry : m_gcdCurves) {
        keys.push_back(entry.first);
        curves.push_back(&entry.second);
        // A curve not linked to the surface says so here, in key order, and stays as it is.
        if (curvesToFurSpace && !entry.second.isLinkedToSurface())
            entry.second.transformCurrentPoseToFurSpace(m_fur, m_doShiftCurrentPoseGCDCurvesWithSurface);
    }
    if (!m_pass) m_pass.reset(new PassStorage);
    std::vector<CurvePoseData>& curveData = m_pass->curveData;
    curveData.resize(curves.size());
    const long numCurves = static_cast<long>(curves.size());
    // A curve whose frames cannot be inverted or are not finite (a damaged bind-pose file, a
    // degenerate surface frame) moves no strand; nothing may leave the parallel region.
    std::vector<char> broken(curves.size(), 0);
    std::vector<YMavoGuideCurveInternal::CurveKernel>& kernels = m_pass->kernels;
    kernels.resize(curves.size());
    const FlexibleSettings settings{m_logOfClumpSensitivity, m_wetnessBias,       m_wetnessPower,
                                    m_wetnessShortLength,    m_wetnessLongLength, m_wetnessScragglePower};
    const YFraction1* wetnessValues = fur.attributes().wetnessAttr()->values().data();
    // Curve keys are mostly the indices 0 to count - 1: a table then replaces the search, whose
    // unpredictable branches showed in the strand loop.
    std::vector<int> slots;
    const long lowest = keys.empty() ? 0 : keys.front();
    if (!keys.empty() &&
        static_cast<long>(keys.back()) - lowest < 4 * static_cast<long>(keys.size()) + 1024) {
        slots.assign(std::size_t(static_cast<long>(keys.back()) - lowest + 1), -1);
        for (std::size_t c = 0; c < keys.size(); ++c)
            slots[std::size_t(keys[c] - lowest)] = static_cast<int>(c);
    }
    // A curve key's place in the curve arrays, -1 for a key naming no curve.
    auto slotOf = [&](int key) -> int {
        if (!slots.empty()) {
            const long at = static_cast<long>(key) - lowest;
            return at < 0 || at >= static_cast<long>(slots.size()) ? -1 : slots[std::size_t(at)];
        }
        auto at = std::lower_bound(keys.begin(), keys.end(), key);
        return at != keys.end() && *at == key ? static_cast<int>(at - keys.begin()) : -1;
    };

    // The bound strands in strand order, built when the binding changed; their clumps' curves
    // found again when the curves' keys changed.
    PassStorage::FlatBinding& flat = m_pass->flat;
    if (m_bindingChanged || !flat.built || flat.numVertices != n || flat.numStrands != numStrands) {
        flat.built = false;
        flat.numVertices = n;
        flat.numStrands = numStrands;
        flat.entry.assign(numStrands, -1);
        // The bound strands are laid out in key order by parts of the key range, each walked by
        // one thread: first to count its strands and clumps, then, from the counts of the parts
        // before it, to write them. One thread walking the tree of a million bound strands was
        // the first frame's longest serial step after the binding changed.
        const std::size_t numParts =
            std::min<std::size_t>(std::max(1, omp_get_max_threads()) * std::size_t(8), numStrands / 1024 + 1);
        using BoundIt = std::map<int, YMavoGCDStrand>::const_iterator;
        const std::map<int, YMavoGCDStrand>& bound = m_gcdStrands;
        // Part p walks the keys from its first (0 for the first part) below the next part's.
        auto partStart = [&](std::size_t p) -> BoundIt {
            const std::size_t key = p * numStrands / numParts;
            if (key > std::size_t(std::numeric_limits<int>::max())) return bound.end();
            return bound.lower_bound(static_cast<int>(key));
        };
        auto laidOut = [&](const YMavoGCDStrand& b) {
            return b.principleClumpIndex() != -1 && b.numVertices() == n;
        };
        std::vector<std::size_t> partEntries(numParts + 1, 0), partClumps(numParts + 1, 0);
        const long partCount = static_cast<long>(numParts);
#pragma omp parallel for schedule(dynamic, 1)
        for (long p = 0; p < partCount; ++p) {
            const BoundIt end = partStart(std::size_t(p) + 1);
            for (BoundIt at = partStart(std::size_t(p)); at != end; ++at)
                if (laidOut(at->second)) {
                    ++partEntries[std::size_t(p) + 1];
                    partClumps[std::size_t(p) + 1] += at->second.clumpIndices().size();
                }
        }
        for (std::size_t p = 0; p < numParts; ++p) {
            partEntries[p + 1] += partEntries[p];
            partClumps[p + 1] += partClumps[p];
        }
        const std::size_t count = partEntries[numParts];
        flat.bind.resize(count * n);
        flat.clumpStart.resize(count + 1);
        flat.clumpStart[0] = 0;
        flat.clumpKeys.resize(partClumps[numParts]);
#pragma omp parallel for schedule(dynamic, 1)
        for (long p = 0; p < partCount; ++p) {
            std::size_t e = partEntries[std::size_t(p)];
            std::size_t clumps = partClumps[std::size_t(p)];
            const BoundIt end = partStart(std::size_t(p) + 1);
            for (BoundIt at = partStart(std::size_t(p)); at != end; ++at) {
                const YMavoGCDStrand& b = at->second;
                if (!laidOut(b)) continue;
                flat.entry[std::size_t(at->first)] = static_cast<int>(e);
                std::copy(b.vertices().begin(), b.vertices().end(),
                          flat.bind.begin() + std::ptrdiff_t(e * n));
                std::copy(b.clumpIndices().begin(), b.clumpIndices().end(),
                          flat.clumpKeys.begin() + std::ptrdiff_t(clumps));
                clumps += b.clumpIndices().size();
                flat.clumpStart[++e] = clumps;
            }
        }
        flat.curveKeys.clear();
        flat.clumpCurves.clear();
        flat.links.clear();
        flat.built = true;
        m_bindingChanged = false;
    }
    if (flat.curveKeys != keys || flat.clumpCurves.size() != flat.clumpKeys.size() ||
        flat.links.size() != numStrands) {
        flat.clumpCurves.resize(flat.clumpKeys.size());
        const long count = static_cast<long>(flat.clumpKeys.size());
#pragma omp parallel for schedule(static)
        for (long k = 0; k < count; ++k)
            flat.clumpCurves[std::size_t(k)] = slotOf(flat.clumpKeys[std::size_t(k)]);
        flat.links.resize(numStrands);
        const long strandCount = static_cast<long>(numStrands);
#pragma omp parallel for schedule(static)
        for (long s = 0; s < strandCount; ++s) {
            PassStorage::FlatBinding::StrandLink& link = flat.links[std::size_t(s)];
            link = PassStorage::FlatBinding::StrandLink();
            link.entry = flat.entry[std::size_t(s)];
            if (link.entry < 0) continue;
            link.clumpFirst = flat.clumpStart[std::size_t(link.entry)];
            link.numClumps = flat.clumpStart[std::size_t(link.entry) + 1] - link.clumpFirst;
            if (link.numClumps > 0) link.principal = flat.clumpCurves[link.clumpFirst];
        }
        flat.curveKeys = keys;
    }
    const PassStorage::FlatBinding::StrandLink* const links = flat.links.data();
    const Yvec3<float>* const bindVertices = flat.bind.data();
    const int* const clumpCurves = flat.clumpCurves.data();
    const std::size_t numClumpCurves = flat.clumpCurves.size();

    YMavoStrandAttributes& attributes = fur.attributes();
    const unsigned char* flags = attributes.flagsAttr()->values().data();
    const YFraction1* flexibility = attributes.flexibilityAttr()->values().data();

    // Threads take contiguous runs of strand indices, one run at a time as they become free, and
    // read the vertex buffer, the attributes and the flat binding in the order they lie in
    // memory; a thread that is slowed (by other work on the machine) simply takes fewer runs.
    // Each strand is computed by one thread in a fixed order of clumps and vertices, so the
    // result does not depend on the thread count. A run is a fraction of a millisecond of work,
    // so the threads finish within about that of each other; runs of 2,048 strands left them
    // finishing up to 2 ms apart, a few per cent of a frame on 16 threads.
    constexpr std::size_t kRun = 256;
    // A strand's principal curve kernel is asked for this many strands ahead of the strand
    // computed: a curve's kernel is a few dozen cache lines, usually from the shared cache or
    // memory, and arrives while earlier strands are computed. The strand's record in the groom
    // is asked for at the same time, its vertices later, once the record (which says where they
    // are) has arrived, and its bind vertices with them.
    constexpr std::size_t kFetchAhead = 8;
    constexpr std::size_t kGroomAhead = kFetchAhead / 2;
    // The per-strand arrays (attributes, records, the flat binding's lists) are asked for this
    // many strands ahead: a few cache lines of each.
    constexpr std::size_t kStreamAhead = 64;
    // Where each curve's packed control points lie and whether a strand on it alone takes the
    // vertex lanes, in a table small enough to stay near: the lookahead then asks for the records
    // without first waiting for the kernel's own, and such a strand never reads the kernel (the
    // kernels' records were the strand loop's most frequent cache miss).
    struct LaneCurve {
        const YMavoGuideCurveInternal::PackedControlPoint* packed;
        std::size_t m;
        bool lanes;  ///< affine, packed and at least two control points
    };
    const bool wideLanes = YMavoGuideCurveInternal::haveWideLanes();
    std::vector<LaneCurve> laneCurves(kernels.size());
    // The ramp per vertex, read once: a ramp of the wrong size then says so once per pass.
    std::vector<double> preservation(n, 1.0);
    for (std::size_t i = 1; i < n; ++i)
        preservation[i] =
            clumpPreservationValue(static_cast<float>(static_cast<double>(i) / static_cast<double>(n - 1)));
#ifdef MAVO_STRAND_LANES
    StrandLanes strandLanes;
    if (wideLanes) prepareStrandLanes(strandLanes, n, preservation);
#endif
    // No kernel has more control points than its curve.
    std::size_t largest = 0;
    for (const YMavoGCDCurve* curve : curves) largest = std::max<std::size_t>(largest, curve->numCVs());
    const long numRuns = static_cast<long>((numStrands + kRun - 1) / kRun);
    // Strand s's vertices at s * n when the groom lays them out so (as every groom it builds):
    // no strand's record is read then, which was a chain of two dependent loads a strand (its
    // pointer, then its offset) on streams of their own.
    Yvec3<float>* const ordered = fur.verticesInStrandOrder();
    YMavoStrand* const* const strandRecords = fur.strands().data();
    auto verticesOf = [&](std::size_t s) -> Yvec3<float>* {
        return ordered ? ordered + s * n : strandRecords[s]->vertices();
    };
    // The curves whose kernels are made: the strands start once all are.
    std::atomic<long> curvesDone(0);
    // One team for the curves and the strands: the threads are woken once per pass, and each
    // makes its working storage once it has made its share of the kernels.
#pragma omp parallel
    {
        long made = 0;
#pragma omp for schedule(dynamic, 4) nowait
        for (long c = 0; c < numCurves; ++c) {
            ++made;
            try {
                if (curvesToFurSpace && curves[c]->isLinkedToSurface())
                    curves[c]->transformCurrentPoseToFurSpace(m_fur, m_doShiftCurrentPoseGCDCurvesWithSurface);
                // A curve without control points leaves its key point unset: start it afresh.
                if (curves[c]->numCVs() == 0) curveData[c] = CurvePoseData();
                getCurvePoseData(*curves[c], curveData[c]);
                broken[c] = !framesAreFinite(curveData[c]);
            } catch (...) {
                broken[c] = 1;
            }
            if (broken[c]) curveData[c] = CurvePoseData();
            YMavoGuideCurveInternal::CurveKernel& k = kernels[c];
            makeKernel(curveData[c], k);
            laneCurves[c] = {k.packed.data(), k.packed.size(),
                             wideLanes && k.affine && k.m >= 2 && k.packed.size() == k.m};
        }
        curvesDone.fetch_add(made, std::memory_order_release);
        StrandPoseData strandData;
        strandData.bindVertices.resize(n);
        YMavoGuideCurveInternal::KernelScratch scratch[2];
        scratch[0].reserve(largest);
        scratch[1].reserve(largest);
        // The vertices of one strand and curve that need a target, taken two at a time.
        std::vector<std::size_t> wanted;
        wanted.reserve(n);
        // The wanted vertices of a strand on the lanes alone, and their strengths.
        std::vector<std::size_t> laneVertices(n);
        std::vector<double> laneStrength(n);
        std::vector<double> pull(largest);
        // Targets of the wanted vertices.
        std::vector<Yvec3<double>> targets;
        std::vector<char> found;
        // The wanted vertices' bind positions and results on the vertex lanes, one array each.
        const std::size_t laneEntries = n + YMavoGuideCurveInternal::kLanePadding;
        std::vector<double> laneStorage(7 * laneEntries);
        double* const lx = laneStorage.data();
        double* const ly = lx + laneEntries;
        double* const lz = ly + laneEntries;
        double* const lsum = lz + laneEntries;
        double* const lrx = lsum + laneEntries;
        double* const lry = lrx + laneEntries;
        double* const lrz = lry + laneEntries;
        std::vector<Yvec3<float>> displacement(n);
        std::vector<double> weightSum(n);
        waitFor(curvesDone, numCurves);
#pragma omp for schedule(dynamic, 1) nowait
        for (long run = 0; run < numRuns; ++run) {
            const std::size_t first = static_cast<std::size_t>(run) * kRun;
            const std::size_t last = std::min(numStrands, first + kRun);
            // Asks for strand s's principal curve kernel and its record in the groom.
            auto fetch = [&](std::size_t s) {
                if (s >= last || links[s].entry < 0) return;
                if (!ordered) prefetchLine(strandRecords[s]);
                const int c = links[s].principal;
                if (c >= 0) {
                    const LaneCurve& lane = laneCurves[std::size_t(c)];
                    prefetchKernel(lane.lanes ? nullptr : &kernels[std::size_t(c)], lane.packed, lane.m);
                }
            };
            // Asks for strand s's vertices in the groom, through its record asked for earlier, and
            // its bind vertices.
            auto fetchGroom = [&](std::size_t s) {
                if (s < last && links[s].entry >= 0) {
                    if (ordered || strandRecords[s]) prefetchLines(verticesOf(s), n);
                    prefetchLines(bindVertices + std::size_t(links[s].entry) * n, n);
                }
            };
            // Asks for the per-strand arrays' entries of strand s and, through the clumps of the
            // strand computed (clump lists rise with the strands), the clump lists further on:
            // fetch reads them for the lookahead, where a miss would hold the strand loop up.
            // With a dozen arrays streamed by every thread, the processor's own prefetching does
            // not keep up. The groom's vertices (on 4 KB pages, about 31 strands a page) are
            // asked for here too, a line a strand: the page's translation is then found this far
            // ahead, not when fetchGroom asks for the strand's lines a few strands ahead.
            auto fetchStreams = [&](std::size_t s, const PassStorage::FlatBinding::StrandLink& link) {
                if (s >= numStrands) return;
                prefetchLine(links + s);
                prefetchLine(flags + s);
                prefetchLine(flexibility + s);
                prefetchLine(wetnessValues + s);
                if (!ordered) prefetchLine(strandRecords + s);
                if (ordered) prefetchLine(ordered + s * n);
                if (link.entry < 0 || numClumpCurves == 0) return;
                prefetchLine(clumpCurves + std::min(numClumpCurves - 1, link.clumpFirst + kStreamAhead));
            };
            for (std::size_t k = 0; k < kFetchAhead; ++k) fetch(first + k);
            for (std::size_t k = 0; k < kGroomAhead; ++k) fetchGroom(first + k);
            for (std::size_t s = first; s < last; ++s) {
                const PassStorage::FlatBinding::StrandLink& link = links[s];
                const int e = link.entry;
                fetchStreams(s + kStreamAhead, link);
                fetch(s + kFetchAhead);
                fetchGroom(s + kGroomAhead);
                if (e < 0 || (flags[s] & 0x13) != 0x13) continue;
                Yvec3<float>* const vertices = verticesOf(s);
                const Yvec3<float>* const bind = bindVertices + std::size_t(e) * n;
                const int* const clumps = clumpCurves + link.clumpFirst;
                const std::size_t numClumps = link.numClumps;
                const float wetness = wetnessValues[s].asFloat();
                // One curve without a pull on a processor with vertex lanes: the lanes take the
                // bind positions as they are stored, with no widened copy.
                const bool lanes = numClumps == 1 && !pulled(settings, wetness) && link.principal >= 0 &&
                                   laneCurves[std::size_t(link.principal)].lanes;
                bool widened = false;
                auto widenBind = [&]() {
                    for (std::size_t i = 0; i < n; ++i) strandData.bindVertices[i] = widen(bind[i]);
                    strandData.bindRoot = strandData.bindVertices[0];
                    strandData.bindKeyVertex = strandData.bindVertices[m_expandedBindingKey != 0 ? n - 1 : 0];
                    widened = true;
                };
                if (!lanes) widenBind();
                const Yvec3<float>* cached = fur.getTransformedStrandCache(s);
                const Yvec3<float>* current = cached ? cached : vertices;
                const double flex = static_cast<double>(flexibility[s].asFloat()) * envelope;
                const bool separated = (flags[s] & 0x4) != 0;
                if (lanes) {
                    // The loop below for one clump of weight 1 on the lanes, with the same
                    // operations on each vertex and none of its bookkeeping.
                    const LaneCurve& curve = laneCurves[std::size_t(link.principal)];
#ifdef MAVO_STRAND_LANES
                    if (strandLanes.usable && stageStrandLanes(strandLanes, bind, flex, separated, lx, ly, lz)) {
                        if (YMavoGuideCurveInternal::blendPackedLanes(curve.packed, curve.m, lx, ly, lz,
                                                                      strandLanes.count, settings.logSensitivity,
                                                                      lsum, lrx, lry, lrz)) {
                            writeStrandLanes(strandLanes, flex, separated, lsum, lrx, lry, lrz, current, vertices);
                            continue;
                        }
                    } else
#endif
                    {
                    std::size_t count = 0;
                    bool held = false;  // a vertex of strength 0
                    for (std::size_t i = 1; i < n; ++i) {
                        const double a = (separated ? 1.0 : preservation[i]) * flex;
                        held = held || a == 0.0;
                        if (a <= 0.0) continue;
                        laneVertices[count] = i;
                        laneStrength[count] = a;
                        lx[count] = bind[i].x;
                        ly[count] = bind[i].y;
                        lz[count] = bind[i].z;
                        ++count;
                    }
                    if (count == 0 || YMavoGuideCurveInternal::blendPackedLanes(
                                          curve.packed, curve.m, lx, ly, lz, count, settings.logSensitivity,
                                          lsum, lrx, lry, lrz)) {
                        Yvec3<float>* out = vertices;
                        // The clump's weight is the whole of each moved vertex's weight sum.
                        const double cw = 1.0;
                        const float share = static_cast<float>(1.0 / (0.0 + cw));
                        for (std::size_t i = 1; held && i < n; ++i)
                            if ((separated ? 1.0 : preservation[i]) * flex == 0.0)
                                out[i] += Yvec3<float>(0, 0, 0) * share;
                        for (std::size_t w = 0; w < count; ++w) {
                            // No weight above 0, or a bind pose that is not finite: no target.
                            if (!(lsum[w] > 0.0 && std::isfinite(lrx[w] + lry[w] + lrz[w]))) continue;
                            const std::size_t i = laneVertices[w];
                            const Yvec3<double> target(lrx[w], lry[w], lrz[w]);
                            const double a = laneStrength[w];
                            const Yvec3<double> p = widen(current[i]);
                            const Yvec3<double> change = (target * a + p * (1.0 - a) - p) * cw;
                            Yvec3<float> moved(0, 0, 0);
                            moved += Yvec3<float>(static_cast<float>(change.x), static_cast<float>(change.y),
                                                  static_cast<float>(change.z));
                            out[i] += moved * share;
                        }
                        continue;
                    }
                    }
                }
                std::fill(displacement.begin(), displacement.end(), Yvec3<float>(0, 0, 0));
                std::fill(weightSum.begin(), weightSum.end(), 0.0);
                for (std::size_t c = 0; c < numClumps; ++c) {
                    // A guide curve of one point has no direction to follow. (Its kernel has one
                    // control point per frame, and is near at hand where the pose data is not.)
                    if (clumps[c] < 0 || kernels[std::size_t(clumps[c])].m < 2) continue;
                    const std::size_t ci = std::size_t(clumps[c]);
                    const CurvePoseData* cd = &curveData[ci];
                    double cw = 1.0;
                    if (c > 0) {
                        const double d = (strandData.bindKeyVertex - cd->bindKeyCV).length();
                        const double q = d / radius;
                        cw = radius == 0.0 || q < -1.0 || q > 1.0
                                 ? 0.0
                                 : std::pow(0.5 * std::cos(3.141592653589793 * q) + 0.5, 1.0 / power);
                    }
                    wanted.clear();
                    for (std::size_t i = 1; i < n; ++i) {
                        const double a = (separated ? 1.0 : preservation[i]) * flex;
                        // A negative strength has no sensible target: no contribution at all.
                        if (a < 0.0) continue;
                        if (a == 0.0)
                            weightSum[i] += cw;
                        else
                            wanted.push_back(i);
                    }
                    // Every vertex gathers its own sums, so taking them side by side changes no value.
                    found.assign(wanted.size(), 0);
                    targets.resize(wanted.size());
                    bool together = false;
                    if (!pulled(settings, wetness) && !wanted.empty()) {
                        for (std::size_t w = 0; w < wanted.size(); ++w) {
                            lx[w] = bind[wanted[w]].x;
                            ly[w] = bind[wanted[w]].y;
                            lz[w] = bind[wanted[w]].z;
                        }
                        together = YMavoGuideCurveInternal::blendCarriedLanes(
                            kernels[ci], lx, ly, lz, wanted.size(), settings.logSensitivity, lsum, lrx, lry,
                            lrz);
                        for (std::size_t w = 0; together && w < wanted.size(); ++w) {
                            // No weight above 0, or a bind pose that is not finite (a damaged
                            // file): no target.
                            found[w] = lsum[w] > 0.0 && std::isfinite(lrx[w] + lry[w] + lrz[w]);
                            targets[w] =
                                found[w] ? Yvec3<double>(lrx[w], lry[w], lrz[w]) : Yvec3<double>(0, 0, 0);
                        }
                    }
                    if (!together && !wanted.empty() && !widened) widenBind();
                    // The curve's length counts only with a pull: read from its pose data (far
                    // from the kernel) only then.
                    const float bindLength = !together && pulled(settings, wetness) ? cd->bindLength : 0.0f;
                    for (std::size_t w = 0; !together && w < wanted.size(); w += 2) {
                        const int count = w + 1 < wanted.size() ? 2 : 1;
                        bool pair[2];
                        if (count == 2)
                            flexibleTargetPair(settings, &wanted[w], n, wetness, bindLength, kernels[ci],
                                               strandData.bindVertices, scratch, pull, pair, &targets[w]);
                        else
                            pair[0] = flexibleTarget(settings, wanted[w], n, wetness, bindLength,
                                                     kernels[ci], strandData.bindVertices[wanted[w]],
                                                     scratch[0], pull, targets[w]);
                        for (int v = 0; v < count; ++v) found[w + v] = pair[v];
                    }
                    for (std::size_t v = 0; v < wanted.size(); ++v) {
                        if (!found[v]) continue;
                        const std::size_t i = wanted[v];
                        const Yvec3<double>& target = targets[v];
                        const double a = (separated ? 1.0 : preservation[i]) * flex;
                        const Yvec3<double> p = widen(current[i]);
                        weightSum[i] += cw;
                        const Yvec3<double> change = (target * a + p * (1.0 - a) - p) * cw;
                        displacement[i] +=
                            Yvec3<float>(static_cast<float>(change.x), static_cast<float>(change.y),
                                         static_cast<float>(change.z));
                    }
                }
                Yvec3<float>* out = vertices;
                for (std::size_t i = 1; i < n; ++i)
                    if (weightSum[i] > 0.0)
                        out[i] += displacement[i] * static_cast<float>(1.0 / weightSum[i]);
            }
        }
    }
    if (curvesToFurSpace) m_currentPoseCurvesInFurSpace = true;
    for (std::size_t c = 0; c < curves.size(); ++c)
        if (broken[c])
            says(yMavoError, "deform", m_name)
                << "Guide curve " << keys[c]
                << " has a bind or current pose whose frames cannot be inverted; it moves no strand." << std::endl;
}
