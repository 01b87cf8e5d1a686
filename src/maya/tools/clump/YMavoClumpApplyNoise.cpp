// Clump application's random stream and gradient noise. The noise of one strand's samples is made
// eight samples at a time with AVX2 where the processor has it: each lane does the one-sample
// formula's float operations in the same order (no fused operations), and a lane's octaves are summed
// in octave order, so the lanes give the bits of `noise` sample by sample.

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "YCPUSupports.h"
#include "YLcg64.h"
#include "YMavoClumpApply.h"

namespace YMavoClumpApply {

namespace {

// The jumps to the first draws, which the noise's lattice gradients address over and over, looked up
// instead of rebuilt (multipliers and increments apart, for vector loads), and the jumps by whole
// multiples of the table's size, so that a draw below 2^24 (a strand's draws in any groom) takes two
// look-ups. The arithmetic is exact modulo 2^64 and the steps are powers of one map, so a looked-up
// state equals a jumped one.
constexpr std::uint64_t kJumpTableSize = 4096;
struct JumpTable {
    std::uint64_t mult[kJumpTableSize], plus[kJumpTableSize];
    std::uint64_t farMult[kJumpTableSize], farPlus[kJumpTableSize];
    JumpTable() {
        for (std::uint64_t m = 0; m < kJumpTableSize; ++m) {
            const YLcg64::Step s = YLcg64::stepOf(m), far = YLcg64::stepOf(m * kJumpTableSize);
            mult[m] = s.mult;
            plus[m] = s.plus;
            farMult[m] = far.mult;
            farPlus[m] = far.plus;
        }
    }
};
const JumpTable& jumpTable() {
    static const JumpTable table;
    return table;
}

std::uint64_t stateAt(const JumpTable& table, std::uint64_t seed, std::uint64_t draw) {
    if (draw < kJumpTableSize) return table.mult[draw] * seed + table.plus[draw];
    if (draw < kJumpTableSize * kJumpTableSize) {
        const std::uint64_t near = draw % kJumpTableSize, far = draw / kJumpTableSize;
        return table.farMult[far] * (table.mult[near] * seed + table.plus[near]) + table.farPlus[far];
    }
    return YLcg64::jump(seed, draw);
}

double valueOf(std::uint64_t state) {
    // The state as a double from its exact halves, rounded once by the sum: the same double as the
    // direct conversion, without the branch on the top bit that the direct one compiles to.
    const double exact = double(std::uint32_t(state >> 32)) * 0x1p32 + double(std::uint32_t(state));
    // The states nearest 2^64 round up to it: the draw stays below 1.
    return std::min(exact * 0x1p-64, 0x1.fffffffffffffp-1);
}

// A lattice gradient from its draw: 2u - 1 in double, then rounded to float.
float gradientOf(std::uint64_t state) {
    return float(2.0 * valueOf(state) - 1.0);
}

// The stream seed of one octave of one id: o OR (id << 16), kept to 32 bits.
std::uint64_t octaveSeed(std::uint64_t id, unsigned octave) {
    return static_cast<std::uint32_t>(octave | static_cast<std::uint32_t>(id << 16));
}

// The six gradients of one octave about lattice point k (channels 0..2 at k, then at k + 1): draws
// 3k + 5 ... 3k + 10 are consecutive, so one jump, then single steps.
void latticeGradients(const JumpTable& table, std::uint64_t seed, std::uint64_t k, float (&g)[6]) {
    std::uint64_t state = stateAt(table, seed, 3 * k + 5);
    for (int d = 0; d < 6; ++d) {
        g[d] = gradientOf(state);
        state = YLcg64::next(state);
    }
}

// One sample of noise; `cache` (one entry per octave, or null) keeps the last lattice point's
// gradients, which the next sample along a strand mostly shares.
struct OctaveCache {
    std::uint64_t k = 0;
    bool valid = false;
    float g[6];
};
constexpr unsigned kCachedOctaves = 32;

// A lattice point beyond any strand's reach gives no gradient rather than an undefined index: the
// sample's octaves stop there (and, the frequency only growing, stay stopped).
bool onLattice(float whole) {
    return whole >= 0.0f && whole < 1.8e19f;
}

Yvec3<float> noiseAt(const JumpTable& table, std::uint64_t id, float s, unsigned octaves, float period,
                     float ratio, OctaveCache* cache) {
    float sum[3] = {0, 0, 0};
    float a = 1.0f, f = 1.0f / period;
    for (unsigned o = 0; o < octaves; ++o) {
        const float x = s * f;
        const float whole = std::floor(x);
        if (!onLattice(whole)) break;
        const std::uint64_t k = static_cast<std::uint64_t>(whole);
        const float phi = x - whole;
        const std::uint64_t seed = octaveSeed(id, o);
        const float fade = phi * phi * phi * (phi * (6.0f * phi - 15.0f) + 10.0f);
        float local[6];
        const float* g = local;
        if (cache && o < kCachedOctaves) {
            OctaveCache& c = cache[o];
            if (!c.valid || c.k != k) {
                latticeGradients(table, seed, k, c.g);
                c.k = k;
                c.valid = true;
            }
            g = c.g;
        } else {
            latticeGradients(table, seed, k, local);
        }
        for (int c = 0; c < 3; ++c)
            sum[c] += (g[c] * phi * (1.0f - fade) + g[c + 3] * (phi - 1.0f) * fade) * a;
        a *= ratio;
        f *= 2.0f;
    }
    return Yvec3<float>(sum[0], sum[1], sum[2]);
}

void noiseAlongOneByOne(const JumpTable& table, std::uint64_t id, const float* s, std::size_t count,
                        unsigned octaves, float period, float ratio, Yvec3<float>* out) {
    OctaveCache cache[kCachedOctaves];
    for (std::size_t i = 0; i < count; ++i) out[i] = noiseAt(table, id, s[i], octaves, period, ratio, cache);
}

// ---- Eight samples a lane ----

#define MAVO_CLUMP_AVX2 __attribute__((target("avx2")))

// Samples are taken 16 at a time (two vectors of eight), which share one table of lattice gradients
// per octave.
constexpr int kLanes = 16;
// The widest run of lattice points one table holds; samples spread wider take their gradients one
// lattice point at a time.
constexpr int kMaxSpan = 126;
constexpr int kTableFloats = 3 * (kMaxSpan + 2) + 4;

// Gradients of draws m0 ... m0 + count - 1 of the seed's stream into g, four states at a time: the
// 64-bit product of a table multiplier and a 32-bit seed from two 32 x 32-bit products, then the
// halves of the state as exact doubles (the exponent of 2^52 laid over them), summed, scaled and
// rounded as `gradientOf` does.
MAVO_CLUMP_AVX2 void gradientsFromTable(const JumpTable& table, std::uint64_t seed, std::uint64_t m0,
                                        int count, float* g) {
    const __m256i seedv = _mm256_set1_epi64x(static_cast<long long>(seed));
    const __m256i low32 = _mm256_set1_epi64x(0xffffffffLL);
    const __m256i magic = _mm256_set1_epi64x(0x4330000000000000LL);
    const __m256d two52 = _mm256_set1_pd(0x1p52), two32 = _mm256_set1_pd(0x1p32),
                  two64inv = _mm256_set1_pd(0x1p-64);
    const __m256d belowOne = _mm256_set1_pd(0x1.fffffffffffffp-1), two = _mm256_set1_pd(2.0),
                  one = _mm256_set1_pd(1.0);
    for (int d = 0; d < count; d += 4) {
        const __m256i mult = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.mult + m0 + d));
        const __m256i plus = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.plus + m0 + d));
        const __m256i lo = _mm256_mul_epu32(mult, seedv);
        const __m256i hi = _mm256_mul_epu32(_mm256_srli_epi64(mult, 32), seedv);
        const __m256i state = _mm256_add_epi64(_mm256_add_epi64(lo, _mm256_slli_epi64(hi, 32)), plus);
        const __m256d top =
            _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(state, 32), magic)), two52);
        const __m256d bottom =
            _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(state, low32), magic)), two52);
        const __m256d exact = _mm256_add_pd(_mm256_mul_pd(top, two32), bottom);
        const __m256d u = _mm256_min_pd(_mm256_mul_pd(exact, two64inv), belowOne);
        _mm_storeu_ps(g + d, _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(two, u), one)));
    }
}

MAVO_CLUMP_AVX2 void noiseAlongLanes(const JumpTable& table, std::uint64_t id, const float* s,
                                     std::size_t count, unsigned octaves, float period, float ratio,
                                     Yvec3<float>* out) {
    const __m256 zero = _mm256_setzero_ps(), beyond = _mm256_set1_ps(1.8e19f),
                 wide = _mm256_set1_ps(1073741824.0f);
    const __m256 c6 = _mm256_set1_ps(6.0f), c15 = _mm256_set1_ps(15.0f), c10 = _mm256_set1_ps(10.0f),
                 c1 = _mm256_set1_ps(1.0f);
    alignas(32) float g[kTableFloats];
    for (std::size_t base = 0; base < count; base += kLanes) {
        const int m = int(std::min<std::size_t>(kLanes, count - base));
        alignas(32) float lanes[kLanes] = {};
        alignas(32) std::int32_t live[kLanes] = {};
        for (int l = 0; l < m; ++l) lanes[l] = s[base + l], live[l] = -1;
        __m256 sv[2], alive[2], sum[2][3];
        for (int h = 0; h < 2; ++h) {
            sv[h] = _mm256_load_ps(lanes + 8 * h);
            alive[h] = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(live + 8 * h)));
            sum[h][0] = sum[h][1] = sum[h][2] = zero;
        }
        float a = 1.0f, f = 1.0f / period;
        for (unsigned o = 0; o < octaves; ++o) {
            __m256 whole[2], phi[2], fade[2];
            int anyAlive = 0, anyWide = 0;
            const __m256 fv = _mm256_set1_ps(f);
            for (int h = 0; h < 2; ++h) {
                const __m256 x = _mm256_mul_ps(sv[h], fv);
                whole[h] = _mm256_round_ps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
                const __m256 on = _mm256_and_ps(_mm256_cmp_ps(whole[h], zero, _CMP_GE_OQ),
                                                _mm256_cmp_ps(whole[h], beyond, _CMP_LT_OQ));
                alive[h] = _mm256_and_ps(alive[h], on);
                anyAlive |= _mm256_movemask_ps(alive[h]);
                anyWide |=
                    _mm256_movemask_ps(_mm256_and_ps(alive[h], _mm256_cmp_ps(whole[h], wide, _CMP_GE_OQ)));
                phi[h] = _mm256_sub_ps(x, whole[h]);
                const __m256 p = phi[h];
                fade[h] = _mm256_mul_ps(
                    _mm256_mul_ps(_mm256_mul_ps(p, p), p),
                    _mm256_add_ps(_mm256_mul_ps(p, _mm256_sub_ps(_mm256_mul_ps(c6, p), c15)), c10));
            }
            if (!anyAlive) break;
            const std::uint64_t seed = octaveSeed(id, o);
            // Each alive lane's six gradients, from one table over the lanes' lattice points or one
            // lattice point at a time.
            __m256 g0[2][3], g1[2][3];
            alignas(32) std::int32_t k[kLanes];
            int kmin = INT_MAX, kmax = INT_MIN;
            if (!anyWide) {
                // Dead lanes count as lattice point 0 and are left out of the range.
                __m256i lowest = _mm256_set1_epi32(INT_MAX), highest = _mm256_set1_epi32(INT_MIN);
                for (int h = 0; h < 2; ++h) {
                    const __m256i ki = _mm256_cvttps_epi32(_mm256_and_ps(whole[h], alive[h]));
                    _mm256_store_si256(reinterpret_cast<__m256i*>(k + 8 * h), ki);
                    const __m256i on = _mm256_castps_si256(alive[h]);
                    lowest = _mm256_min_epi32(lowest, _mm256_blendv_epi8(_mm256_set1_epi32(INT_MAX), ki, on));
                    highest =
                        _mm256_max_epi32(highest, _mm256_blendv_epi8(_mm256_set1_epi32(INT_MIN), ki, on));
                }
                __m128i lo =
                    _mm_min_epi32(_mm256_castsi256_si128(lowest), _mm256_extracti128_si256(lowest, 1));
                __m128i hi =
                    _mm_max_epi32(_mm256_castsi256_si128(highest), _mm256_extracti128_si256(highest, 1));
                lo = _mm_min_epi32(lo, _mm_shuffle_epi32(lo, 0x4e));
                hi = _mm_max_epi32(hi, _mm_shuffle_epi32(hi, 0x4e));
                lo = _mm_min_epi32(lo, _mm_shuffle_epi32(lo, 0xb1));
                hi = _mm_max_epi32(hi, _mm_shuffle_epi32(hi, 0xb1));
                kmin = _mm_cvtsi128_si32(lo);
                kmax = _mm_cvtsi128_si32(hi);
            }
            const int draws = anyWide || kmax - kmin > kMaxSpan ? 0 : 3 * (kmax - kmin + 2);
            const std::uint64_t m0 = 3 * std::uint64_t(std::max(kmin, 0)) + 5;
            if (draws > 0 && m0 + std::uint64_t((draws + 3) & ~3) <= kJumpTableSize) {
                gradientsFromTable(table, seed, m0, draws, g);
            } else if (draws > 0) {
                std::uint64_t state = stateAt(table, seed, m0);
                for (int d = 0; d < draws; ++d, state = YLcg64::next(state)) g[d] = gradientOf(state);
            }
            if (draws > 0) {
                const __m256i kminv = _mm256_set1_epi32(kmin), three = _mm256_set1_epi32(3);
                if (kmax - kmin < 7) {
                    // At most eight lattice points: each channel's gradients in one register, picked
                    // by lane (the entries past the run are never picked; they are set all the same).
                    for (int d = draws; d < 24; ++d) g[d] = 0.0f;
                    const __m256i rows = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
                    __m256 channel[3];
                    for (int c = 0; c < 3; ++c) channel[c] = _mm256_i32gather_ps(g + c, rows, 4);
                    const __m256i next = _mm256_set1_epi32(1);
                    for (int h = 0; h < 2; ++h) {
                        const __m256i ki = _mm256_load_si256(reinterpret_cast<const __m256i*>(k + 8 * h));
                        const __m256i at =
                            _mm256_and_si256(_mm256_sub_epi32(ki, kminv), _mm256_castps_si256(alive[h]));
                        const __m256i after = _mm256_add_epi32(at, next);
                        for (int c = 0; c < 3; ++c) {
                            g0[h][c] = _mm256_permutevar8x32_ps(channel[c], at);
                            g1[h][c] = _mm256_permutevar8x32_ps(channel[c], after);
                        }
                    }
                } else {
                    for (int h = 0; h < 2; ++h) {
                        const __m256i ki = _mm256_load_si256(reinterpret_cast<const __m256i*>(k + 8 * h));
                        // Dead lanes read the table's first entries.
                        const __m256i at =
                            _mm256_and_si256(_mm256_mullo_epi32(_mm256_sub_epi32(ki, kminv), three),
                                             _mm256_castps_si256(alive[h]));
                        for (int c = 0; c < 3; ++c) {
                            g0[h][c] = _mm256_i32gather_ps(g + c, at, 4);
                            g1[h][c] = _mm256_i32gather_ps(g + 3 + c, at, 4);
                        }
                    }
                }
            } else {
                alignas(32) float wholes[kLanes], each[6][kLanes] = {};
                _mm256_store_ps(wholes, whole[0]);
                _mm256_store_ps(wholes + 8, whole[1]);
                const int mask = _mm256_movemask_ps(alive[0]) | _mm256_movemask_ps(alive[1]) << 8;
                for (int l = 0; l < kLanes; ++l) {
                    if (!(mask >> l & 1)) continue;
                    float six[6];
                    latticeGradients(table, seed, static_cast<std::uint64_t>(wholes[l]), six);
                    for (int d = 0; d < 6; ++d) each[d][l] = six[d];
                }
                for (int h = 0; h < 2; ++h)
                    for (int c = 0; c < 3; ++c) {
                        g0[h][c] = _mm256_load_ps(each[c] + 8 * h);
                        g1[h][c] = _mm256_load_ps(each[c + 3] + 8 * h);
                    }
            }
            const __m256 av = _mm256_set1_ps(a);
            for (int h = 0; h < 2; ++h) {
                const __m256 down = _mm256_sub_ps(phi[h], c1);
                for (int c = 0; c < 3; ++c) {
                    // (g(k) phi (1 - F) + g(k + 1) (phi - 1) F) a, grouped as the one-sample formula.
                    const __m256 t0 =
                        _mm256_mul_ps(_mm256_mul_ps(g0[h][c], phi[h]), _mm256_sub_ps(c1, fade[h]));
                    const __m256 t1 = _mm256_mul_ps(_mm256_mul_ps(g1[h][c], down), fade[h]);
                    const __m256 term = _mm256_mul_ps(_mm256_add_ps(t0, t1), av);
                    sum[h][c] = _mm256_blendv_ps(sum[h][c], _mm256_add_ps(sum[h][c], term), alive[h]);
                }
            }
            a *= ratio;
            f *= 2.0f;
        }
        alignas(32) float channel[3][kLanes];
        for (int h = 0; h < 2; ++h)
            for (int c = 0; c < 3; ++c) _mm256_store_ps(channel[c] + 8 * h, sum[h][c]);
        for (int l = 0; l < m; ++l) out[base + l] = Yvec3<float>(channel[0][l], channel[1][l], channel[2][l]);
    }
}

#undef MAVO_CLUMP_AVX2

bool haveNoiseLanes() {
    static const bool have = YCPUSupports::supports(YCPUSupports::AVX | YCPUSupports::AVX2);
    return have;
}

}  // namespace

std::uint64_t streamState(std::uint64_t seed, std::uint64_t draw) {
    return stateAt(jumpTable(), seed, draw);
}

double streamValue(std::uint64_t seed, std::uint64_t draw) {
    return valueOf(streamState(seed, draw));
}

void streamValues(std::uint64_t seed, std::uint64_t first, std::size_t count, double* out) {
    std::uint64_t state = streamState(seed, first);
    for (std::size_t d = 0; d < count; ++d, state = YLcg64::next(state)) out[d] = valueOf(state);
}

Yvec3<float> noise(std::uint64_t id, float s, unsigned octaves, float period, float ratio) {
    return noiseAt(jumpTable(), id, s, octaves, period, ratio, nullptr);
}

void noiseAlong(std::uint64_t id, const float* s, std::size_t count, unsigned octaves, float period,
                float ratio, Yvec3<float>* out) {
    if (haveNoiseLanes())
        noiseAlongLanes(jumpTable(), id, s, count, octaves, period, ratio, out);
    else
        noiseAlongOneByOne(jumpTable(), id, s, count, octaves, period, ratio, out);
}

bool noiseAlongInLanes() {
    return haveNoiseLanes();
}

}  // namespace YMavoClumpApply
