#include "ysubd/Ysubd_wt.h"
#include "ysubd/detail/wt_arith.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// ----- shared records -----

namespace {

/// A shared record laid out as stored ones: header and numerators, then the numerators as doubles.
template <int N>
struct SupRecord {
    alignas(8) uint32_t r[2 + N + (N & 1)];
    double d[N];
};

template <int N>
constexpr SupRecord<N> sup(uint32_t den, const uint32_t (&num)[N]) {
    SupRecord<N> s{};
    s.r[0] = N;
    s.r[1] = den;
    for (int i = 0; i < N; ++i) {
        s.r[2 + i] = num[i];
        s.d[i] = double(num[i]);
    }
    return s;
}

constexpr SupRecord<1> kIdentity = sup<1>(1, {1});
constexpr SupRecord<2> kMidpoint = sup<2>(2, {1, 1});
constexpr SupRecord<3> kCentroid3 = sup<3>(3, {1, 1, 1});
constexpr SupRecord<4> kCentroid4 = sup<4>(4, {1, 1, 1, 1});
constexpr SupRecord<5> kCentroid5 = sup<5>(5, {1, 1, 1, 1, 1});
constexpr SupRecord<6> kCentroid6 = sup<6>(6, {1, 1, 1, 1, 1, 1});
constexpr SupRecord<3> kBoundary = sup<3>(8, {6, 1, 1});
constexpr SupRecord<4> kEdge33 = sup<4>(12, {5, 5, 1, 1});
constexpr SupRecord<5> kEdge34 = sup<5>(48, {19, 19, 4, 3, 3});
constexpr SupRecord<6> kEdge35 = sup<6>(60, {23, 23, 5, 3, 3, 3});
constexpr SupRecord<6> kEdge44 = sup<6>(16, {6, 6, 1, 1, 1, 1});
constexpr SupRecord<7> kEdge45 = sup<7>(80, {29, 29, 5, 5, 4, 4, 4});
constexpr SupRecord<8> kEdge55 = sup<8>(20, {7, 7, 1, 1, 1, 1, 1, 1});
constexpr SupRecord<7> kVertex3 = sup<7>(36, {15, 6, 6, 6, 1, 1, 1});
constexpr SupRecord<9> kVertex4 = sup<9>(64, {36, 6, 6, 6, 6, 1, 1, 1, 1});
constexpr SupRecord<11> kVertex5 = sup<11>(100, {65, 6, 6, 6, 6, 6, 1, 1, 1, 1, 1});
constexpr SupRecord<13> kVertex6 = sup<13>(144, {102, 6, 6, 6, 6, 6, 6, 1, 1, 1, 1, 1, 1});

}  // namespace

const uint32_t* const Ysubd_wt_sup::identity = kIdentity.r;
const uint32_t* const Ysubd_wt_sup::midpoint = kMidpoint.r;
const uint32_t* const Ysubd_wt_sup::centroid3 = kCentroid3.r;
const uint32_t* const Ysubd_wt_sup::centroid4 = kCentroid4.r;
const uint32_t* const Ysubd_wt_sup::centroid5 = kCentroid5.r;
const uint32_t* const Ysubd_wt_sup::centroid6 = kCentroid6.r;
const uint32_t* const Ysubd_wt_sup::boundary = kBoundary.r;
const uint32_t* const Ysubd_wt_sup::edge33 = kEdge33.r;
const uint32_t* const Ysubd_wt_sup::edge34 = kEdge34.r;
const uint32_t* const Ysubd_wt_sup::edge35 = kEdge35.r;
const uint32_t* const Ysubd_wt_sup::edge44 = kEdge44.r;
const uint32_t* const Ysubd_wt_sup::edge45 = kEdge45.r;
const uint32_t* const Ysubd_wt_sup::edge55 = kEdge55.r;
const uint32_t* const Ysubd_wt_sup::vertex3 = kVertex3.r;
const uint32_t* const Ysubd_wt_sup::vertex4 = kVertex4.r;
const uint32_t* const Ysubd_wt_sup::vertex5 = kVertex5.r;
const uint32_t* const Ysubd_wt_sup::vertex6 = kVertex6.r;

const uint32_t* Ysubd_wt_sup::average(int n) {
    switch (n) {
        case 1:
            return identity;
        case 2:
            return midpoint;
        case 3:
            return centroid3;
        case 4:
            return centroid4;
        case 5:
            return centroid5;
        case 6:
            return centroid6;
        default:
            return nullptr;
    }
}

double Ysubd_wi::weight(uint32_t i) const {
    if (isscaled()) return scaled()[i] / Ysubd_wt::SWScale;
    return double(numerators()[i]) / double(denominator());
}

// ----- storage -----

namespace {

// Records and index arrays up to this many entries share pool blocks.
constexpr int kPoolEntries = 25;
constexpr int kBlockSlots = 1018;

uint64_t hashrecord(const uint32_t* r) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t i = 0; i < r[0] + 2; ++i) h = (h ^ r[i]) * 1099511628211ull;
    return h ^ (h >> 29);
}

bool samerecord(const uint32_t* a, int count, uint32_t den, const uint32_t* nums) {
    return a[0] == uint32_t(count) && a[1] == den &&
           std::memcmp(a + 2, nums, sizeof(uint32_t) * size_t(count)) == 0;
}

}  // namespace

struct Ysubd_wt::Block {
    Block* next;
    uint32_t slots[kBlockSlots];
};

Ysubd_wt::Ysubd_wt() = default;

Ysubd_wt::Ysubd_wt(int numout_, int numsrc_, const Ysubd_tvs& tvs_) {
    alloc(numout_, numsrc_, tvs_);
}

Ysubd_wt::~Ysubd_wt() {
    zap();
}

void Ysubd_wt::zap() {
    delete[] stencils;
    stencils = nullptr;
    numout = numsrc = 0;
    tvs = Ysubd_tvs();
    while (_pool) {
        Block* next = _pool->next;
        std::free(_pool);
        _pool = next;
    }
    for (void* p : _singles) std::free(p);
    _singles.clear();
    _poolused = 0;
    _shared.clear();
    _sharedcount = 0;
    _sums.clear();
}

void Ysubd_wt::alloc(int numout_, int numsrc_, const Ysubd_tvs& tvs_) {
    zap();
    if (numout_ < 1 || numsrc_ < 1) return;
    stencils = new Ysubd_wi[size_t(numout_)];
    numout = numout_;
    numsrc = numsrc_;
    tvs = tvs_;
}

void Ysubd_wt::replant(Ysubd_wt& other) {
    if (&other == this) return;
    zap();
    swap(other);
}

void Ysubd_wt::swap(Ysubd_wt& other) {
    std::swap(stencils, other.stencils);
    std::swap(numout, other.numout);
    std::swap(numsrc, other.numsrc);
    std::swap(tvs, other.tvs);
    std::swap(_pool, other._pool);
    _singles.swap(other._singles);
    std::swap(_poolused, other._poolused);
    _shared.swap(other._shared);
    std::swap(_sharedcount, other._sharedcount);
    _sums.swap(other._sums);
}

int Ysubd_wt::_recordslots(int count, bool scaled) {
    return 2 + (scaled ? 2 * count : count + (count & 1) + 2 * count);
}

uint32_t* Ysubd_wt::_take(int nslots, bool single) {
    if (single || nslots > kBlockSlots) {
        void* p = std::malloc(sizeof(uint32_t) * size_t(nslots));
        if (!p) throw std::bad_alloc();
        _singles.push_back(p);
        return static_cast<uint32_t*>(p);
    }
    // Every allocation starts on an 8-byte boundary so that doubles in records are aligned.
    _poolused = (_poolused + 1) & ~1;
    if (!_pool || _poolused + nslots > kBlockSlots) {
        Block* b = static_cast<Block*>(std::malloc(sizeof(Block)));
        if (!b) throw std::bad_alloc();
        b->next = _pool;
        _pool = b;
        _poolused = 0;
    }
    uint32_t* p = _pool->slots + _poolused;
    _poolused += nslots;
    return p;
}

int32_t* Ysubd_wt::_indices(int index, int count) {
    int32_t* p = reinterpret_cast<int32_t*>(_take(count, count > kPoolEntries));
    stencils[index].indices = p;
    _sums.clear();
    return p;
}

void Ysubd_wt::_growshared() {
    std::vector<const uint32_t*> old;
    old.swap(_shared);
    _shared.assign(old.empty() ? 256 : old.size() * 2, nullptr);
    const size_t mask = _shared.size() - 1;
    for (const uint32_t* r : old) {
        if (!r) continue;
        size_t h = size_t(hashrecord(r)) & mask;
        while (_shared[h]) h = (h + 1) & mask;
        _shared[h] = r;
    }
}

const uint32_t* Ysubd_wt::_storerational(int count, uint32_t den, const uint32_t* nums) {
    const bool shareable = count >= 2 && count <= 16;
    size_t slot = 0;
    if (shareable) {
        if (size_t(_sharedcount + 1) * 2 > _shared.size()) _growshared();
        uint32_t key[18];
        key[0] = uint32_t(count);
        key[1] = den;
        std::memcpy(key + 2, nums, sizeof(uint32_t) * size_t(count));
        const size_t mask = _shared.size() - 1;
        slot = size_t(hashrecord(key)) & mask;
        while (_shared[slot]) {
            if (samerecord(_shared[slot], count, den, nums)) return _shared[slot];
            slot = (slot + 1) & mask;
        }
    }
    uint32_t* r = _take(_recordslots(count, false), count > kPoolEntries);
    r[0] = uint32_t(count);
    r[1] = den;
    std::memcpy(r + 2, nums, sizeof(uint32_t) * size_t(count));
    double* d = reinterpret_cast<double*>(r + 2 + count + (count & 1));
    for (int i = 0; i < count; ++i) d[i] = double(nums[i]);
    if (shareable) {
        _shared[slot] = r;
        ++_sharedcount;
    }
    return r;
}

int32_t* Ysubd_wt::alloc_common(int index, const uint32_t* record) {
    stencils[index].record = record;
    return _indices(index, int(record[0]));
}

int32_t* Ysubd_wt::alloc_copy(int index, int count, uint32_t denominator, const uint32_t* numerators) {
    if (count < 2) return alloc_common(index, Ysubd_wt_sup::identity);
    stencils[index].record = _storerational(count, denominator, numerators);
    return _indices(index, count);
}

int32_t* Ysubd_wt::alloc_average(int index, int n) {
    if (const uint32_t* r = Ysubd_wt_sup::average(n)) return alloc_common(index, r);
    std::vector<uint32_t> ones(size_t(n > 0 ? n : 0), 1u);
    return alloc_copy(index, n, uint32_t(n), ones.data());
}

int32_t* Ysubd_wt::alloc_scaled(double*& weights, int index, int count) {
    uint32_t* r = _take(_recordslots(count, true), count > kPoolEntries);
    r[0] = uint32_t(count);
    r[1] = 0;
    weights = reinterpret_cast<double*>(r + 2);
    stencils[index].record = r;
    return _indices(index, count);
}

int32_t* Ysubd_wt::alloc_scaled_copy(int index, int count, const double* weights) {
    double* w = nullptr;
    int32_t* ix = alloc_scaled(w, index, count);
    std::memcpy(w, weights, sizeof(double) * size_t(count));
    return ix;
}

int32_t* Ysubd_wt::alloc_duplicate(int index, const Ysubd_wi& s) {
    const int count = int(s.count());
    int32_t* ix = s.isscaled() ? alloc_scaled_copy(index, count, s.scaled())
                               : alloc_copy(index, count, s.denominator(), s.numerators());
    std::memcpy(ix, s.indices, sizeof(int32_t) * size_t(count));
    return ix;
}

// ----- exact arithmetic -----

uint32_t Ysubd_wt::gcd(uint32_t a, uint32_t b) {
    return ysubd_internal::gcd(a, b);
}

void Ysubd_wt::adjust_numerators(uint32_t* numerators, int count, uint32_t total) {
    uint32_t rest = 0;
    for (int i = 1; i < count; ++i) rest += numerators[i];
    numerators[0] = total - rest;
}

uint32_t Ysubd_wt::reduce_numerators(uint32_t* numerators, int count, uint32_t denominator) {
    return ysubd_internal::reduce_numerators(numerators, count, denominator);
}

// ----- evaluation -----

namespace {

/// Three components of one stencil: summed from the last entry down to the first, then divided by
/// `div`, or (Divide false) multiplied by `div`, the exact reciprocal of a power of two.
/// x and y travel as one SSE2 pair; every lane rounds as the scalar operations would.
/// A stride of 3 known when compiling spares the multiplication of every index.
template <bool Divide, int Stride = 0>
inline void sum3(double* dst, const double* src, const int32_t* ix, const double* w, int count, int stride,
                 double div) {
    const int64_t ic = Stride > 0 ? Stride : stride;
    const double* p = src + ix[count - 1] * ic;
#if defined(__SSE2__)
    // Two entries a turn (fewer instructions an entry); each sum still adds its entries one by one
    // from the last down, so every lane rounds as before. z rides in the low lane of its own pair.
    int e = count - 1;
    __m128d wv = _mm_load1_pd(w + e);
    __m128d xy = _mm_mul_pd(wv, _mm_loadu_pd(p));
    __m128d z = _mm_mul_sd(wv, _mm_load_sd(p + 2));
    for (e -= 1; e >= 1; e -= 2) {
        const double* p1 = src + ix[e] * ic;
        const double* p0 = src + ix[e - 1] * ic;
        const __m128d w1 = _mm_load1_pd(w + e);
        const __m128d w0 = _mm_load1_pd(w + e - 1);
        xy = _mm_add_pd(xy, _mm_mul_pd(w1, _mm_loadu_pd(p1)));
        z = _mm_add_sd(z, _mm_mul_sd(w1, _mm_load_sd(p1 + 2)));
        xy = _mm_add_pd(xy, _mm_mul_pd(w0, _mm_loadu_pd(p0)));
        z = _mm_add_sd(z, _mm_mul_sd(w0, _mm_load_sd(p0 + 2)));
    }
    if (e == 0) {
        p = src + ix[0] * ic;
        wv = _mm_load1_pd(w);
        xy = _mm_add_pd(xy, _mm_mul_pd(wv, _mm_loadu_pd(p)));
        z = _mm_add_sd(z, _mm_mul_sd(wv, _mm_load_sd(p + 2)));
    }
    const __m128d d = _mm_set1_pd(div);
    if (Divide) {
        _mm_storeu_pd(dst, _mm_div_pd(xy, d));
        _mm_store_sd(dst + 2, _mm_div_sd(z, d));
    } else {
        _mm_storeu_pd(dst, _mm_mul_pd(xy, d));
        _mm_store_sd(dst + 2, _mm_mul_sd(z, d));
    }
#else
    double wt = w[count - 1];
    double x = wt * p[0], y = wt * p[1], z = wt * p[2];
    for (int e = count - 2; e >= 0; --e) {
        p = src + ix[e] * ic;
        wt = w[e];
        x += wt * p[0];
        y += wt * p[1];
        z += wt * p[2];
    }
    if (Divide) {
        dst[0] = x / div;
        dst[1] = y / div;
        dst[2] = z / div;
    } else {
        dst[0] = x * div;
        dst[1] = y * div;
        dst[2] = z * div;
    }
#endif
}

/// The exact reciprocal of a power of two d (at most 2^31), built from its exponent: a division
/// here sat on every stencil's path.
inline double reciprocal_pow2(uint32_t d) {
    const uint64_t bits = uint64_t(1023 - __builtin_ctz(d)) << 52;
    double r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}

/// What the evaluation reads of each of the n stencils.
void sumsof(const Ysubd_wi* stencils, int n, std::vector<Ysubd_wsum>& sums) {
    sums.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const Ysubd_wi& wi = stencils[i];
        Ysubd_wsum& s = sums[size_t(i)];
        s = Ysubd_wsum();
        if (!wi.indices || wi.count() == 0) continue;
        s.indices = wi.indices;
        s.count = int32_t(wi.count());
        if (s.count < 2) continue;
        if (wi.isscaled()) {
            s.weights = wi.scaled();
            s.factor = Ysubd_wt::SWScale;
            s.divide = 1;
            continue;
        }
        // Most rules' denominators are powers of two, whose reciprocals are exact: multiplying by
        // one rounds as dividing does and costs a fraction of it.
        const uint32_t d = wi.denominator();
        s.weights = wi.numeratorsd();
        s.divide = (d & (d - 1)) != 0;
        s.factor = s.divide ? double(d) : reciprocal_pow2(d);
    }
}

#if defined(__SSE2__)
/// One stencil's sum over sources of 3 components, from its entries and weights.
struct Sum3 {
    const int32_t* ix;
    const double* w;

    void first(int e, const double* src, __m128d& xy, __m128d& z) const {
        const double* p = src + int64_t(ix[e]) * 3;
        const __m128d wv = _mm_load1_pd(w + e);
        xy = _mm_mul_pd(wv, _mm_loadu_pd(p));
        z = _mm_mul_sd(wv, _mm_load_sd(p + 2));
    }
    void add(int e, const double* src, __m128d& xy, __m128d& z) const {
        const double* p = src + int64_t(ix[e]) * 3;
        const __m128d wv = _mm_load1_pd(w + e);
        xy = _mm_add_pd(xy, _mm_mul_pd(wv, _mm_loadu_pd(p)));
        z = _mm_add_sd(z, _mm_mul_sd(wv, _mm_load_sd(p + 2)));
    }
};

/// Writes a sum times its stencil's factor (or divided by it); both products are made before
/// either store, which may alias the stencil's fields as far as the compiler knows.
inline void store3(const Ysubd_wsum& s, double* dst, __m128d xy, __m128d z) {
    const __m128d f = _mm_set1_pd(s.factor);
    const bool divide = s.divide != 0;
    const __m128d rxy = divide ? _mm_div_pd(xy, f) : _mm_mul_pd(xy, f);
    const __m128d rz = divide ? _mm_div_sd(z, f) : _mm_mul_sd(z, f);
    _mm_storeu_pd(dst, rxy);
    _mm_store_sd(dst + 2, rz);
}

/// Writes a stencil without a sum over sources of 3 components (zeros for an empty stencil, the
/// source for a single one); false for one with a sum.
inline bool trivial3(const Ysubd_wsum& s, const double* src, double* dst, int oc) {
    if (s.count == 0) {
        for (int k = 0; k < oc; ++k) dst[k] = 0;
        return true;
    }
    if (s.count == 1) {
        const double* p = src + int64_t(s.indices[0]) * 3;
        dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
        return true;
    }
    return false;
}

// The AVX clone is picked by a resolver the loader runs while it relocates the program, before any
// sanitizer's runtime is set up; ThreadSanitizer instruments that resolver too, and the program dies
// in the loader. Its builds keep the default clone (the same operations, the same results).
#if defined(__SANITIZE_THREAD__)
#define YSUBD_AVX_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define YSUBD_AVX_CLONES
#endif
#endif
#ifndef YSUBD_AVX_CLONES
#define YSUBD_AVX_CLONES __attribute__((target_clones("avx", "default")))
#endif

/// Applies stencils over sources of 3 components, two at a time: their sums are independent,
/// so the processor overlaps them, and each still adds its entries one by one from the last down.
/// A stencil's count, weights, factor and indices come from one array read in order, so a stencil
/// costs a handful of loads besides its entries'. Where the processor has AVX its three-operand,
/// unaligned-operand forms save a third of the instructions of an entry; the operations and their
/// rounding are the same (no fused ones).
YSUBD_AVX_CLONES void apply3(const Ysubd_wsum* sums, int n, const double* src, double* dst, int oc) {
    for (int s = 0; s < n;) {
        // The index arrays sit apart from the stencils: fetched a few stencils ahead.
        if (s + 8 < n) __builtin_prefetch(sums[s + 8].indices);
        if (s + 9 < n) __builtin_prefetch(sums[s + 9].indices);
        const Ysubd_wsum& sa = sums[s];
        if (trivial3(sa, src, dst, oc)) {
            ++s, dst += oc;
            continue;
        }
        const bool pair = s + 1 < n && !trivial3(sums[s + 1], src, dst + oc, oc);
        const Sum3 a{sa.indices, sa.weights};
        int ea = sa.count - 1;
        __m128d xa, za;
        a.first(ea--, src, xa, za);
        if (pair) {
            const Ysubd_wsum& sb = sums[s + 1];
            const Sum3 b{sb.indices, sb.weights};
            int eb = sb.count - 1;
            __m128d xb, zb;
            b.first(eb--, src, xb, zb);
            for (; ea >= 0 && eb >= 0; --ea, --eb) {
                a.add(ea, src, xa, za);
                b.add(eb, src, xb, zb);
            }
            for (; eb >= 0; --eb) b.add(eb, src, xb, zb);
            store3(sb, dst + oc, xb, zb);
        }
        for (; ea >= 0; --ea) a.add(ea, src, xa, za);
        store3(sa, dst, xa, za);
        // A second stencil without a sum was written by trivial3.
        const int done = s + 1 < n ? 2 : 1;
        s += done, dst += done * oc;
    }
}

#endif

}  // namespace

void Ysubd_wt::pack() {
    sumsof(stencils, numout, _sums);
}

bool Ysubd_wt::calc(Ysvec<double>& out, Ysubd_tdvs& outstamps, const Ysvec<double>& in,
                    const Ysubd_tdvs& instamps, int limit) const {
    const int n = int(uint32_t(limit) < uint32_t(numout) ? uint32_t(limit) : uint32_t(numout));
    if (outstamps.tvs == tvs.stamp() && outstamps.dvs == instamps.dvs && out.count == n) return false;
    if (in.count < numsrc) Ysubd_xc::raise(__FILE__, __LINE__, Ysubd_xc::XC_DATA);
    out.alloc(n);
    const int oc = out.numcomp;
    const int ic = in.numcomp;
    const int c = oc < ic ? oc : ic;
    const double* src = static_cast<const double*>(in.data);
    double* dst = static_cast<double*>(out.data);
#if defined(__SSE2__)
    if (c == 3 && ic == 3) {
        std::vector<Ysubd_wsum> made;
        if (_sums.size() != size_t(numout)) sumsof(stencils, numout, made);
        apply3(made.empty() ? _sums.data() : made.data(), n, src, dst, oc);
        outstamps.tvs = tvs.stamp();
        outstamps.dvs = instamps.dvs;
        return true;
    }
#endif
    for (int s = 0; s < n; ++s, dst += oc) {
        // The index arrays sit apart from the stencil records: fetched a few stencils ahead.
        if (s + 8 < n) __builtin_prefetch(stencils[s + 8].indices);
        const Ysubd_wi& w = stencils[s];
        const int count = int(w.count());
        if (count == 0 || !w.indices) {
            for (int k = 0; k < oc; ++k) dst[k] = 0;
            continue;
        }
        const int32_t* ix = w.indices;
        if (count == 1) {
            const double* p = src + int64_t(ix[0]) * ic;
            for (int k = 0; k < c; ++k) dst[k] = p[k];
            continue;
        }
        // Sums run from the last entry down to the first, then divide once.
        const bool scaled = w.isscaled();
        const double div = scaled ? SWScale : double(w.denominator());
        const double* wd = scaled ? w.scaled() : w.numeratorsd();
        if (c == 3) {
            // Most rules' denominators are powers of two, whose reciprocals are exact: multiplying
            // by one rounds as dividing does and costs a fraction of it.
            const uint32_t d = scaled ? 0u : w.denominator();
            const bool exact = d != 0 && (d & (d - 1)) == 0;
            if (ic == 3) {
                if (exact)
                    sum3<false, 3>(dst, src, ix, wd, count, ic, 1.0 / double(d));
                else
                    sum3<true, 3>(dst, src, ix, wd, count, ic, div);
            } else {
                if (exact)
                    sum3<false>(dst, src, ix, wd, count, ic, 1.0 / double(d));
                else
                    sum3<true>(dst, src, ix, wd, count, ic, div);
            }
            continue;
        }
        for (int k = 0; k < c; ++k) dst[k] = wd[count - 1] * src[int64_t(ix[count - 1]) * ic + k];
        for (int e = count - 2; e >= 0; --e) {
            const double wt = wd[e];
            const double* p = src + int64_t(ix[e]) * ic;
            for (int k = 0; k < c; ++k) dst[k] += wt * p[k];
        }
        for (int k = 0; k < c; ++k) dst[k] /= div;
    }
    outstamps.tvs = tvs.stamp();
    outstamps.dvs = instamps.dvs;
    return true;
}
