#include "YMavoClumpedStrand.h"

#include <maya/MVector.h>

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <ygmath/Ymath.h>

#include "YMavoClumpRotation.h"
#include "YMavoStrand.h"
#include "nurbs/Ynunbsc.h"

namespace {

// Vectors are made unit only when they have a direction to keep.
template <class T>
Yvec3<T> unitOrSame(Yvec3<T> v) {
    const T l2 = v.length2();
    if (l2 > T(1e-20)) v /= std::sqrt(l2);
    return v;
}

// The extension of a strand is made of mean-length steps; a target far beyond any groom's scale would
// otherwise make it without end.
constexpr std::size_t kMaxExtensionPoints = 1u << 16;
// The dense resampling of a shrink is twice the target's steps; bounded for the same reason.
constexpr long long kMaxShrinkSamples = 1 << 20;


// Each thread's working storage for length fixing: grown to the largest strand it has seen and then
// reused, so fixing a strand's length allocates nothing. Storage grown far past a groom's strands (a
// long extension, a deep shrink) is given back after use.
struct LengthScratch {
    std::vector<Yvec3<double>> q;        // the double copies a curve is built from
    Ynunbsc curve;                       // the curve through them
    std::vector<Yvec3<float>> through;   // the points a new curve goes through
    std::vector<Yvec3<float>> points;    // a resampled shape before it is accepted
    std::vector<double> directions;      // a shape's unit segment directions (x and y paired, then z)
    std::vector<float> segments;         // a resampled shape's segments (x, y, z and length rows)

    static constexpr std::size_t kKeep = 4096;
    void trim() {
        if (q.capacity() > kKeep) std::vector<Yvec3<double>>().swap(q);
        if (through.capacity() > kKeep) std::vector<Yvec3<float>>().swap(through);
        if (points.capacity() > kKeep) std::vector<Yvec3<float>>().swap(points);
        if (directions.capacity() > 3 * kKeep) std::vector<double>().swap(directions);
        if (segments.capacity() > 4 * kKeep) std::vector<float>().swap(segments);
        if (curve.cvcapacity > std::int32_t(kKeep)) curve.zap();
    }
};

LengthScratch& lengthScratch() {
    thread_local LengthScratch scratch;
    return scratch;
}

// The unit directions (`unitOrSame` in double) of the segments of `points` (at least two), two segments
// at a time in SSE2 lanes with the scalar operations in the same order: segment j's x and y at 2j and
// 2j + 1, its z at 2m + j of the m segments.
void unitDirections(const std::vector<Yvec3<float>>& points, std::vector<double>& out) {
    const std::size_t m = points.size() - 1;
    out.resize(3 * m);
    double* xy = out.data();
    double* z = out.data() + 2 * m;
    const __m128d tiny = _mm_set1_pd(1e-20);
    std::size_t j = 0;
    for (; j + 1 < m; j += 2) {
        const Yvec3<double> u(points[j + 1] - points[j]), v(points[j + 2] - points[j + 1]);
        const __m128d x = _mm_set_pd(v.x, u.x), y = _mm_set_pd(v.y, u.y), w = _mm_set_pd(v.z, u.z);
        const __m128d l2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(w, w));
        const __m128d keep = _mm_cmpgt_pd(l2, tiny);
        const __m128d r = _mm_sqrt_pd(l2);
        auto pick = [&](__m128d c) { return _mm_or_pd(_mm_and_pd(keep, _mm_div_pd(c, r)), _mm_andnot_pd(keep, c)); };
        alignas(16) double px[2], py[2], pz[2];
        _mm_store_pd(px, pick(x));
        _mm_store_pd(py, pick(y));
        _mm_store_pd(pz, pick(w));
        xy[2 * j] = px[0];
        xy[2 * j + 1] = py[0];
        xy[2 * j + 2] = px[1];
        xy[2 * j + 3] = py[1];
        z[j] = pz[0];
        z[j + 1] = pz[1];
    }
    if (j < m) {
        const Yvec3<double> u = unitOrSame(Yvec3<double>(points[j + 1] - points[j]));
        xy[2 * j] = u.x;
        xy[2 * j + 1] = u.y;
        z[j] = u.z;
    }
}

// The double copies of the points into `q`.
void copyToDouble(const std::vector<Yvec3<float>>& points, LengthScratch& s) {
    s.q.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) s.q[i] = Yvec3<double>(points[i]);
}

// The centripetal Bessel cubic through the points of `q` into `curve`, or an invalid curve below two points.
void curveThroughCopies(LengthScratch& s) {
    if (s.q.size() < 2) {
        s.curve.alloc_noinit(0, 0);
        return;
    }
    s.curve.centripetalbesselcubicinterp(s.q.data(), static_cast<int>(s.q.size()));
}

// The same through the points.
void curveThrough(const std::vector<Yvec3<float>>& points, LengthScratch& s) {
    copyToDouble(points, s);
    curveThroughCopies(s);
}

// Two doubles worked side by side, each lane with the scalar operation (SSE2 is IEEE double per lane).
struct Lanes {
    __m128d v;
    friend Lanes operator+(Lanes a, Lanes b) { return {_mm_add_pd(a.v, b.v)}; }
    friend Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_pd(a.v, b.v)}; }
    friend Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_pd(a.v, b.v)}; }
};

// x / y, or 0 where y is 0 (an empty knot span weighs nothing).
inline double ratioOf(double x, double y) { return y != 0.0 ? x / y : 0.0; }
inline Lanes ratioOf(Lanes x, Lanes y) {
    return {_mm_and_pd(_mm_cmpneq_pd(y.v, _mm_setzero_pd()), _mm_div_pd(x.v, y.v))};
}

// The four cubic basis weights of the span whose knots k[-2] .. k[3] surround t (weight i for CV
// s + 1 - i): Cox-de Boor up to degree 3, each level as `Yknotseq::levelstep` makes it (its
// zero-started sums kept, as they decide the sign of a zero), then the last weight as 1 minus the
// others, as `Yknotseq::calcbasis` gives them.
template <class D>
void cubicWeights(D t, const D* k, D zero, D one, D* w) {
    // Degree 1.
    D a = ratioOf(t - k[0], k[1] - k[0]) * one;
    D v1 = zero + (one - a);
    D v0 = a;
    // Degree 2.
    a = ratioOf(t - k[-1], k[1] - k[-1]) * v1;
    const D v2 = zero + (v1 - a);
    D u1 = a;
    a = ratioOf(t - k[0], k[2] - k[0]) * v0;
    u1 = u1 + (v0 - a);
    v0 = a;
    v1 = u1;
    // Degree 3.
    a = ratioOf(t - k[-2], k[1] - k[-2]) * v2;
    D u2 = a;
    a = ratioOf(t - k[-1], k[2] - k[-1]) * v1;
    u2 = u2 + (v1 - a);
    u1 = a;
    a = ratioOf(t - k[0], k[3] - k[0]) * v0;
    u1 = u1 + (v0 - a);
    w[0] = a;
    w[1] = u1;
    w[2] = u2;
    w[3] = one - (((zero + w[0]) + w[1]) + w[2]);
}

// Points of a curve at ascending parameters. Cubic curves (every curve made here) are evaluated with
// the operations of `Ynunbsc::calcpoint` in the same order, two parameters at a time, their spans
// found by walking on from the last one instead of a search from scratch (the same span for ascending
// knots); other curves through `calcpoint` itself.
class CurveWalk {
public:
    explicit CurveWalk(const Ynunbsc& curve)
        : c_(curve), k_(curve.knots()), cv_(curve.cvs), cubic_(curve.degree() == 3 && curve.ncv() > 3), span_(2),
          last_(curve.ncv() - 2) {}

    Yvec3<double> at(double t) {
        if (!cubic_) {
            Yvec3<double> p;
            c_.calcpoint(p, t);
            return p;
        }
        const int s = spanOf(t);
        double w[4];
        cubicWeights(t, k_ + s, 0.0, 1.0, w);
        return combine(w, s);
    }

    // The points at two ascending parameters.
    void at(double ta, double tb, Yvec3<double>& a, Yvec3<double>& b) {
        if (!cubic_) {
            c_.calcpoint(a, ta);
            c_.calcpoint(b, tb);
            return;
        }
        const int sa = spanOf(ta), sb = spanOf(tb);
        Lanes k[6];
        for (int i = 0; i < 6; ++i) k[i].v = _mm_set_pd(k_[sb - 2 + i], k_[sa - 2 + i]);
        Lanes w[4];
        cubicWeights(Lanes{_mm_set_pd(tb, ta)}, k + 2, Lanes{_mm_setzero_pd()}, Lanes{_mm_set1_pd(1.0)}, w);
        // `combine` for both points: each point's x and y in two lanes, both points' z side by side.
        __m128d axy = _mm_setzero_pd(), bxy = _mm_setzero_pd(), z = _mm_setzero_pd();
        for (int i = 0; i <= 3; ++i) {
            const Yvec3<double>& ca = cv_[sa + 1 - i];
            const Yvec3<double>& cb = cv_[sb + 1 - i];
            axy = _mm_add_pd(axy, _mm_mul_pd(_mm_unpacklo_pd(w[i].v, w[i].v), _mm_loadu_pd(&ca.x)));
            bxy = _mm_add_pd(bxy, _mm_mul_pd(_mm_unpackhi_pd(w[i].v, w[i].v), _mm_loadu_pd(&cb.x)));
            z = _mm_add_pd(z, _mm_mul_pd(w[i].v, _mm_loadh_pd(_mm_load_sd(&ca.z), &cb.z)));
        }
        _mm_storeu_pd(&a.x, axy);
        _mm_storeu_pd(&b.x, bxy);
        _mm_storel_pd(&a.z, z);
        _mm_storeh_pd(&b.z, z);
    }

private:
    int spanOf(double t) {
        int s = span_;
        if (t >= k_[s]) {
            while (s + 1 <= last_ && t >= k_[s + 1]) ++s;
        } else {
            while (s > 2 && t < k_[s]) --s;
        }
        return span_ = s;
    }
    Yvec3<double> combine(const double* w, int s) const {
        Yvec3<double> p(0.0, 0.0, 0.0);
        for (int i = 0; i <= 3; ++i) p += w[i] * cv_[s + 1 - i];
        return p;
    }
    const Ynunbsc& c_;
    const double* k_;
    const Yvec3<double>* cv_;
    bool cubic_;
    int span_;
    int last_;  // the last span
};

// Resamples `shape` from the curve through `through`; a curve that cannot be made, or a result that is
// not finite (coincident points give no parameters), leaves the shape as it was.
// The same with the points already copied into `q`.
bool resampleFromCopies(float targetLength, std::vector<Yvec3<float>>& shape, LengthScratch& s) {
    curveThroughCopies(s);
    if (!s.curve.valid()) return false;
    // The resampling reads only the first point and writes every other one.
    s.points.resize(shape.size());
    if (!shape.empty()) s.points[0] = shape[0];
    YMavoClumpedStrand::samplePtsFromNurbs(s.curve, targetLength, s.points);
    if (!yClumpAllFinite(s.points.data(), s.points.size())) return false;
    std::copy(s.points.begin(), s.points.end(), shape.begin());
    return true;
}

bool resampleFrom(const std::vector<Yvec3<float>>& through, float targetLength, std::vector<Yvec3<float>>& shape,
                  LengthScratch& s) {
    copyToDouble(through, s);
    return resampleFromCopies(targetLength, shape, s);
}

}  // namespace

float yClumpPolylineLength(const Yvec3<float>* points, std::size_t count) {
    float sum = 0;
    for (std::size_t i = 1; i < count; ++i) sum += (points[i] - points[i - 1]).length();
    return sum;
}

static_assert(sizeof(Yvec3<float>) == 3 * sizeof(float) && std::is_trivially_copyable<Yvec3<float>>::value,
              "a point list is read as a list of floats");

bool yClumpAllFinite(const Yvec3<float>* points, std::size_t count) {
    // A float is an infinity or NaN when all its exponent bits are set; four at a time in SSE2 registers.
    const float* f = count ? &points[0].x : nullptr;
    const std::size_t floats = 3 * count;
    const __m128i exponent = _mm_set1_epi32(0x7f800000);
    __m128i bad = _mm_setzero_si128();
    std::size_t j = 0;
    for (; j + 4 <= floats; j += 4) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + j));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent));
    }
    bool finite = _mm_movemask_epi8(bad) == 0;
    for (; j < floats; ++j) {
        std::uint32_t bits;
        std::memcpy(&bits, f + j, sizeof bits);
        finite &= (bits & 0x7f800000u) != 0x7f800000u;
    }
    return finite;
}

float yClumpPolylineLength(const std::vector<Yvec3<float>>& points) {
    return yClumpPolylineLength(points.data(), points.size());
}

void YMavoClumpedStrand::restoreOriginalShape(YMavoStrand* strand) const {
    const std::size_t k = originalShape.size();
    if (k <= 1 || !strand) return;
    Yvec3<float>* v = strand->vertices();
    const std::size_t n = std::min(k, strand->numVertices());
    for (std::size_t i = 1; i < n; ++i) v[i] = originalShape[i];
}

float YMavoClumpedStrand::length() const { return yClumpPolylineLength(currentShape); }

void YMavoClumpedStrand::samplePtsFromNurbs(const Ynunbsc& curve, float targetLength,
                                            std::vector<Yvec3<float>>& points) {
    const std::size_t n = points.size();
    if (n < 2 || !curve.valid()) return;
    const double h = double(n - 1);
    const double tStart = curve.knots()[curve.degree() - 1];
    const double tEnd = curve.knots()[curve.ncv() - 1];
    auto param = [&](std::size_t i) { return i == n - 1 ? tEnd : std::min(tEnd, tStart + double(i) / h); };
    // The sampled segments, kept aside as the respacing overwrites the points: x, y, z and length, each
    // in its own row of a multiple of four (the rows' ends zero), worked four at a time in SSE lanes
    // with the scalar operations in the same order.
    const std::size_t m = n - 1, w = (m + 3) & ~std::size_t(3);
    std::vector<float>& rows = lengthScratch().segments;
    rows.resize(4 * w);
    float* dx = rows.data();
    float* dy = dx + w;
    float* dz = dy + w;
    float* len = dz + w;
    // The rows' ends first: the last group of four of each row is zeroed, then the segments overwrite it.
    _mm_storeu_ps(dx + w - 4, _mm_setzero_ps());
    _mm_storeu_ps(dy + w - 4, _mm_setzero_ps());
    _mm_storeu_ps(dz + w - 4, _mm_setzero_ps());
    // Each sample (in float, as it would be stored) gives the segment from the one before; the samples
    // themselves are not kept, as the respacing makes every point anew.
    Yvec3<float> before = points[0];
    auto segmentTo = [&](std::size_t v, const Yvec3<double>& at) {
        const Yvec3<float> p(at);
        const Yvec3<float> d = p - before;
        dx[v - 1] = d.x;
        dy[v - 1] = d.y;
        dz[v - 1] = d.z;
        before = p;
    };
    CurveWalk walk(curve);
    std::size_t v = 1;
    // Parameters v and v + 1 below the last side by side: min(tEnd, tStart + i / h) in each lane (minpd
    // gives its second operand, as std::min its first, where the sum is not below tEnd or is NaN).
    const __m128d t0 = _mm_set1_pd(tStart), t1 = _mm_set1_pd(tEnd), steps = _mm_set1_pd(h);
    for (; v + 2 < n; v += 2) {
        alignas(16) double t[2];
        _mm_store_pd(t, _mm_min_pd(_mm_add_pd(t0, _mm_div_pd(_mm_set_pd(double(v + 1), double(v)), steps)), t1));
        Yvec3<double> a, b;
        walk.at(t[0], t[1], a, b);
        segmentTo(v, a);
        segmentTo(v + 1, b);
    }
    for (; v + 1 < n; v += 2) {
        Yvec3<double> a, b;
        walk.at(param(v), param(v + 1), a, b);
        segmentTo(v, a);
        segmentTo(v + 1, b);
    }
    if (v < n) segmentTo(v, walk.at(param(v)));
    for (std::size_t j = 0; j < w; j += 4) {
        const __m128 x = _mm_loadu_ps(dx + j), y = _mm_loadu_ps(dy + j), z = _mm_loadu_ps(dz + j);
        _mm_storeu_ps(len + j, _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z))));
    }
    float sampled = 0;
    for (std::size_t i = 0; i < m; ++i) sampled += len[i];
    // The difference between the wanted and the sampled length is spread evenly over the segments; each
    // segment keeps the direction it was sampled with.
    const float spread = (targetLength - sampled) / float(h);
    const __m128 tiny = _mm_set1_ps(Ymath<float>::Min), more = _mm_set1_ps(spread);
    for (std::size_t j = 0; j < w; j += 4) {
        const __m128 l = _mm_loadu_ps(len + j);
        const __m128 over = _mm_add_ps(l, tiny), to = _mm_add_ps(l, more);
        _mm_storeu_ps(dx + j, _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(dx + j), over), to));
        _mm_storeu_ps(dy + j, _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(dy + j), over), to));
        _mm_storeu_ps(dz + j, _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(dz + j), over), to));
    }
    for (std::size_t i = 1; i < n; ++i) points[i] = points[i - 1] + Yvec3<float>(dx[i - 1], dy[i - 1], dz[i - 1]);
}

void YMavoClumpedStrand::extendStrand(float targetLength) { extendStrand(targetLength, length()); }

void YMavoClumpedStrand::extendStrand(float targetLength, float L) {
    std::vector<Yvec3<float>>& P = currentShape;
    const std::size_t n = P.size();
    if (n < 2 || (n <= 2 && L >= targetLength)) return;
    LengthScratch& s = lengthScratch();
    Yvec3<float> dir = unitOrSame(P[n - 1] - P[n - 2]);
    // A two-point strand has no bend to continue: it goes on straight.
    Yvec3<float> prev = n >= 3 ? unitOrSame(P[n - 2] - P[n - 3]) : dir;
    const float step = L / float(n - 1);
    // The turn of each new segment: the strand's mean bend (its total turning over its segments) about
    // the axis of the last bend, the sine and cosine of the half angle made once, at the first turn;
    // a strand that goes on straight never needs them.
    bool turnReady = false;
    double halfSin = 0, halfCos = 1;
    auto turnAngle = [&]() {
        // Each segment's direction serves as the end of one bend and the start of the next.
        double turning = 0;
        if (n >= 3) {
            const std::size_t segments = n - 1;
            unitDirections(P, s.directions);
            const double* d = s.directions.data();
            for (std::size_t k = 1; k < segments; ++k) {
                const double c = (d[2 * k - 2] * d[2 * k] + d[2 * k - 1] * d[2 * k + 1]) + d[2 * segments + k - 1] * d[2 * segments + k];
                if (c <= -0.99999) turning += M_PI;
                else if (c < 0.99999) turning += std::acos(c);
            }
        }
        const double angle = turning / double(n - 1);
        halfSin = std::sin(angle / 2);
        halfCos = std::cos(angle / 2);
        turnReady = true;
    };
    Yvec3<float> end = P[n - 1];
    float added = 0;
    // The curve goes through the strand's points and the new ones, taken straight into its double copies.
    copyToDouble(P, s);
    std::vector<Yvec3<double>>& through = s.q;
    while (added + L < targetLength && through.size() - n < kMaxExtensionPoints) {
        Yvec3<float> newDir = dir;
        if (std::fabs(y_dot(dir, prev)) < 0.99999f) {
            if (!turnReady) turnAngle();
            const Yvec3<float> axis = y_cross(prev, dir);
            // The host's turn of `dir` by the quaternion of that angle about the axis (made unit), the same
            // operations in the same order, with our own arithmetic.
            const YMavoClumpRotation::Axis a = YMavoClumpRotation::axisOf(MVector(axis.x, axis.y, axis.z));
            newDir = Yvec3<float>(Yvec3<double>(dir) * YMavoClumpRotation::turnMatrix(a, halfSin, halfCos));
        }
        added += step;
        newDir = unitOrSame(newDir);
        const float total = added + L;
        const float thisStep = total > targetLength ? targetLength - (total - step) : step;
        if (std::fabs(thisStep) <= 1e-6f) break;
        end = end + newDir * thisStep;
        through.push_back(Yvec3<double>(end));
        prev = dir;
        dir = newDir;
        if (!(total < targetLength)) break;
    }
    resampleFromCopies(targetLength, P, s);
    s.trim();
}

void YMavoClumpedStrand::shrinkStrand(float targetLength) { shrinkStrand(targetLength, length()); }

void YMavoClumpedStrand::shrinkStrand(float targetLength, float L) {
    std::vector<Yvec3<float>>& P = currentShape;
    const std::size_t n = P.size();
    if (n < 2 || !(targetLength >= 0.001f) || (targetLength > L && n <= 2)) return;
    LengthScratch& s = lengthScratch();
    curveThrough(P, s);
    const Ynunbsc& curve = s.curve;
    if (!curve.valid()) return;
    const double m = std::floor(double((L + L) / (targetLength / float(n - 1))));
    const int samples = int(std::min<double>(m, double(kMaxShrinkSamples)));
    if (samples < 2) return;
    // The dense samples at `samples` parameters evenly spaced over the domain (the knots of
    // `Ynunbsc::calcpointsuniform`), made as the walk reaches them: the walk stops at
    // the target, and the samples beyond it are never needed.
    const double t0 = curve.knotseq.start(), t1 = curve.knotseq.end();
    const int spans = samples - 1;
    const double spacing = (t1 - t0) / spans;
    auto param = [&](int j) { return j == spans ? t1 : t0 + j * spacing; };
    CurveWalk walk(curve);
    std::vector<Yvec3<float>>& kept = s.through;
    kept.clear();
    double acc = 0;
    Yvec3<double> a = walk.at(t0);
    // The next samples, made two at a time.
    Yvec3<double> ahead[2];
    int have = 0, used = 0;
    for (int j = 0; j + 1 < samples; ++j) {
        if (used == have) {
            used = 0;
            have = j + 2 < samples ? 2 : 1;
            if (have == 2) walk.at(param(j + 1), param(j + 2), ahead[0], ahead[1]);
            else ahead[0] = walk.at(param(j + 1));
        }
        const Yvec3<double> b = ahead[used++];
        const double seg = (b - a).length();
        acc += seg;
        kept.push_back(Yvec3<float>(a));
        if (acc > targetLength) {
            const float before = float(acc - seg);
            if (std::fabs(before - targetLength) > 1e-6f)
                kept.push_back(Yvec3<float>(a + (b - a) / (seg + Ymath<double>::Min) * double(targetLength - before)));
            break;
        }
        a = b;
    }
    resampleFrom(kept, targetLength, P, s);
    s.trim();
}

void YMavoClumpedStrand::fixLength(float ratio) { fixLength(ratio, length()); }

void YMavoClumpedStrand::fixLength(float ratio, float L) {
    const float target = ratio * originalLength;
    if (std::fabs(L - target) < 1e-6f) return;
    if (L > target) shrinkStrand(target, L);
    else extendStrand(target, L);
}

void YMavoClumpedStrand::followEarlierShape(const Yvec3<float>* earlier, std::size_t n, const Yvec3<float>& root) {
    n = std::min(n, originalShape.size());
    // A strand reset to a length keeps it: the factor is the one that brings the earlier shape to that
    // length, found from that shape alone, so that re-applying without a change gives the same shape bit
    // for bit whatever came before.
    if (resetLength > 0.0 && n >= 2) {
        const float now = yClumpPolylineLength(earlier, n);
        if (now > 1e-6f) lengthScale = resetLength / double(now);
    }
    if (lengthScale == 1.0) {
        unscaledShape.clear();
        for (std::size_t i = 1; i < n; ++i) originalShape[i] = earlier[i];
    } else {
        if (earlier != unscaledShape.data()) unscaledShape.assign(earlier, earlier + n);
        const Yvec3<double> r(root);
        for (std::size_t i = 1; i < n; ++i)
            originalShape[i] = Yvec3<float>(r + (Yvec3<double>(unscaledShape[i]) - r) * lengthScale);
    }
    originalLength = yClumpPolylineLength(originalShape);
}

void YMavoClumpedStrand::scaleLength(double factor, const Yvec3<float>& root) {
    // A record scaled without the shape it was scaled from (none kept) is scaled from the shape it has.
    if (lengthScale == 1.0 || unscaledShape.size() != originalShape.size()) {
        unscaledShape = originalShape;
        lengthScale = 1.0;
    }
    lengthScale *= factor;
    resetLength *= factor;
    // followEarlierShape lets go of `unscaledShape` when the scale comes back to 1: it reads a copy.
    const std::vector<Yvec3<float>> unscaled = unscaledShape;
    followEarlierShape(unscaled.data(), unscaled.size(), root);
}

void YMavoClumpedStrand::resetLengthTo(double length, const Yvec3<float>& root) {
    // A scaling by 1 with the length kept finds the factor that brings the shape before the scaling to it.
    resetLength = length;
    scaleLength(1.0, root);
}

void YMavoClumpedStrand::numCVsChanged(std::uint64_t newCount) {
    if (newCount == originalShape.size()) return;
    const std::size_t count = static_cast<std::size_t>(newCount);
    // A shape without a second point has no curve to resample: it grows by repeating its root.
    auto resize = [count](std::vector<Yvec3<float>>& shape, float targetLength) {
        if (shape.size() < 2) {
            shape.resize(count, shape.empty() ? Yvec3<float>(0, 0, 0) : shape.front());
            return;
        }
        const std::vector<Yvec3<float>> old = shape;
        shape.resize(count, Yvec3<float>(0, 0, 0));
        LengthScratch& s = lengthScratch();
        if (!resampleFrom(old, targetLength, shape, s)) {
            shape = old;
            shape.resize(count, old.back());
        }
        s.trim();
    };
    resize(originalShape, originalLength);
    resize(currentShape, length());
    // The shape before a jitter's scaling goes with the others; and the length clumping brings the strand
    // back to is that of the resampled shape, as a record read back from a scene at the new count has it.
    if (!unscaledShape.empty()) resize(unscaledShape, yClumpPolylineLength(unscaledShape));
    originalLength = yClumpPolylineLength(originalShape);
}
