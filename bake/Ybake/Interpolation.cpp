// The six playback operations of every typed data attribute.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "MatrixInterpolation.h"
#include "Rotation.h"
#include "Scene.h"

namespace Ybake {

namespace {

// The arithmetic of interpolate and interpolateSubFrame; the other operations follow the scalar type.
enum class Kind { Single, DoubleSingleWeights, DoubleDoubleWeights, IntRounded };

/// Components of an element type: their scalar, count, and which arithmetic each operation uses.
template <typename T> struct Comp;
// T must consist of exactly N consecutive scalars S, because load and store copy it as such an
// array. Quaternions and matrices have no row here; the operations handle them in branches of
// their own before Comp is used.
#define YBAKE_COMP(T, S, N, KL, BT)                                                            \
    template <> struct Comp<T> {                                                                 \
        using Scalar = S;                                                                        \
        static constexpr int n = N;                                                              \
        static constexpr Kind lerpKind = KL; /* interpolate, interpolateSubFrame */              \
        static constexpr bool blendTruncates = BT;                                               \
    };
// A single int and the int vectors share the rounded interpolation but differ in blending: the
// single int rounds the scaled difference, the vectors truncate it.
YBAKE_COMP(int, int, 1, Kind::IntRounded, false)
YBAKE_COMP(float, float, 1, Kind::Single, false)
YBAKE_COMP(double, double, 1, Kind::DoubleSingleWeights, false)
YBAKE_COMP(Yvec2<int>, int, 2, Kind::IntRounded, true)
YBAKE_COMP(Yvec2<float>, float, 2, Kind::Single, false)
YBAKE_COMP(Yvec2<double>, double, 2, Kind::DoubleSingleWeights, false)
YBAKE_COMP(Yvec3<int>, int, 3, Kind::IntRounded, true)
YBAKE_COMP(Yvec3<float>, float, 3, Kind::Single, false)
YBAKE_COMP(Yvec3<double>, double, 3, Kind::DoubleSingleWeights, false)
YBAKE_COMP(Yhvec3<float>, float, 4, Kind::Single, false)
YBAKE_COMP(Yhvec3<double>, double, 4, Kind::DoubleDoubleWeights, false)
#undef YBAKE_COMP

template <typename T>
using Arr = std::array<typename Comp<T>::Scalar, Comp<T>::n>;

// Copies bytes instead of casting the pointer, because an element inside a packed record need not
// be aligned for its scalar type.
template <typename T>
Arr<T> load(const unsigned char* p) {
    Arr<T> a;
    std::memcpy(a.data(), p, sizeof(a));
    return a;
}
template <typename T>
void store(unsigned char* p, const Arr<T>& a) {
    std::memcpy(p, a.data(), sizeof(a));
}

// nearbyint follows the current rounding mode; in the default mode ties go to the even neighbour,
// so 2.5 gives 2 and 3.5 gives 4.
int roundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
// The sum is formed in unsigned arithmetic because signed overflow is undefined; the largest int
// plus 1 becomes the smallest int.
int wrapAdd(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }
int wrapSub(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)); }

// Weights o by 1 - t and b by 1 - (1 - t), which is not always t: for t = 1e-9 the float 1 - t
// rounds to 1, so b gets weight 0. At t = 0 and t = 1 the weights are exactly 0 and 1. The kind k
// matters only for double scalars.
template <typename S>
S lerp1(Kind k, S o, S b, float t) {
    if constexpr (std::is_same<S, int>::value) {
        // Integers are weighted in single precision and rounded once at the end: 1 and 4 at t =
        // 0.5 give 2.5, which becomes 2.
        const float u = 1.0f - t, v = 1.0f - (1.0f - t);
        return roundToInt(static_cast<float>(o) * u + static_cast<float>(b) * v);
    } else if constexpr (std::is_same<S, float>::value) {
        return o * (1.0f - t) + b * (1.0f - (1.0f - t));
    } else {
        if (k == Kind::DoubleDoubleWeights) {
            // t is widened first, so both weights carry double precision.
            const double td = t;
            return o * (1.0 - td) + b * (1.0 - (1.0 - td));
        }
        // Here the weights are rounded to float before they are widened, so the results can differ
        // in the low digits from the branch above. Merging the two would change the output.
        const double u = static_cast<float>(1.0f - t), v = static_cast<float>(1.0f - (1.0f - t));
        return o * u + b * v;
    }
}

// Weighted sum of four values, c[0] belonging to p0 and so on. The parentheses fix the order of
// the additions, since floating-point sums depend on it. The weights are used as given and are not
// normalised.
template <typename S>
S cr1(S p0, S p1, S p2, S p3, const float (&c)[4]) {
    if constexpr (std::is_same<S, int>::value) {
        return roundToInt(((static_cast<float>(p0) * c[0] + static_cast<float>(p1) * c[1]) +
                           static_cast<float>(p2) * c[2]) + static_cast<float>(p3) * c[3]);
    } else {
        using W = S;
        return ((p0 * W(c[0]) + p1 * W(c[1])) + p2 * W(c[2])) + p3 * W(c[3]);
    }
}

// Adds diff scaled by x to o. For int with o = 10, diff = 3 and x = 0.5 the step is 1.5:
// truncation gives 11, while rounding gives 12.
template <typename S>
S blend1(bool truncates, S o, S diff, float x) {
    if constexpr (std::is_same<S, int>::value) {
        if (truncates) return wrapAdd(o, static_cast<int>(std::trunc(static_cast<double>(diff) * static_cast<double>(x))));
        return wrapAdd(o, roundToInt(static_cast<float>(diff) * x));
    } else {
        return o + diff * S(x);
    }
}

// Integer differences wrap around instead of overflowing, and wrapAdd in blend1 wraps in the same
// way.
template <typename S>
S sub1(S a, S b) {
    if constexpr (std::is_same<S, int>::value) return wrapSub(a, b);
    else return a - b;
}

// These traits pick the branch at compile time. Scalar exists only in the true specialisations, so
// code that names it has to stay inside the matching if constexpr branch.
template <typename T> struct IsQuat : std::false_type {};
template <typename S> struct IsQuat<Yquat<S>> : std::true_type { using Scalar = S; };
template <typename T> struct IsMat : std::false_type {};
template <typename S> struct IsMat<Yhmat3<S>> : std::true_type { using Scalar = S; };

// Copies the whole object, where load copies only scalars; used for quaternions and matrices,
// again without assuming alignment.
template <typename T>
T loadT(const unsigned char* p) {
    T v;
    std::memcpy(static_cast<void*>(&v), p, sizeof(T));
    return v;
}
template <typename T>
void storeT(unsigned char* p, const T& v) {
    std::memcpy(p, static_cast<const void*>(&v), sizeof(T));
}

// This and vaddScaled work on the three-component logarithms of rotations, where differences can
// be subtracted and scaled like ordinary vectors.
template <typename S>
Yvec3<S> vsub(const Yvec3<S>& a, const Yvec3<S>& b) { return Yvec3<S>(a.x - b.x, a.y - b.y, a.z - b.z); }
template <typename S>
Yvec3<S> vaddScaled(const Yvec3<S>& a, const Yvec3<S>& d, S x) {
    return Yvec3<S>(a.x + d.x * x, a.y + d.y * x, a.z + d.z * x);
}

// Element-wise blend from a towards b by t (slerp for rotations) into o, elements `stride` bytes
// apart. Every element is read before it is written, so o may be a.
template <typename T>
void blendElements(unsigned char* o, const unsigned char* pa, const unsigned char* pb, std::uint32_t n,
                   std::size_t stride, float t) {
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * stride;
        if constexpr (IsQuat<T>::value) {
            const T qa = loadT<T>(pa + at), qb = loadT<T>(pb + at);
            // The slerp runs in single precision even for double quaternions; the result is only
            // widened again when it is stored.
            const Yquat<float> r = y_slerp(Yquat<float>(qa.x, qa.y, qa.z, qa.w), Yquat<float>(qb.x, qb.y, qb.z, qb.w), t);
            using S = typename IsQuat<T>::Scalar;
            storeT(o + at, Yquat<S>(r.x, r.y, r.z, r.w));
        } else if constexpr (IsMat<T>::value) {
            // y_lerp splits both matrices into translation, rotation and scale-shear parts and
            // interpolates each, so a rotation is not flattened as it would be by mixing the 16
            // entries.
            storeT(o + at, y_lerp(loadT<T>(pa + at), loadT<T>(pb + at), t));
        } else {
            Arr<T> r = load<T>(pa + at);
            const Arr<T> bb = load<T>(pb + at);
            for (int c = 0; c < Comp<T>::n; ++c) r[c] = lerp1(Comp<T>::lerpKind, r[c], bb[c], t);
            store<T>(o + at, r);
        }
    }
}

}  // namespace

// Returns the address of the first of n elements in sub-frame k, after checking that the whole run
// lies inside the frame's buffer. Sub-frames follow one another, n strides each. With n = 10, k =
// 2, a stride of 16 and 4-byte elements, the run starts at off + 320 and must end by off + 468.
template <typename T>
const unsigned char* TypedDataAttr<T>::walkStart(const Frame& f, std::uint32_t n, std::uint32_t k) const {
    const std::uint64_t off = getOffset(f);
    // The last element counts with its own bytes, not a full stride, so the final member of a
    // packed record is not asked for room past its end.
    const std::uint64_t end = off + (static_cast<std::uint64_t>(k) * n + n - 1) * getStride() + getBytesPerElement();
    // With n = 0 the unsigned sum above has wrapped, but end is not used. The pointer returned may
    // be null, which is harmless to callers because their loops run zero times.
    if (n == 0) return f.getData();
    if (off == NoOffset || !f.getData() || end > f.getBufferSize() || getSize(f) < n)
        throw InternalException("frame does not hold %u elements of '%s' (sub-frame %u)", n,
                                getPathName(false).c_str(), k);
    return f.getData() + off + static_cast<std::uint64_t>(k) * n * getStride();
}

// Every element computed from its own values alone, so an output that is also an input is fine.
#define YBAKE_WALK(n, ...)                                                         \
    for (std::uint32_t i_ = 0; i_ < (n); ++i_) {                                   \
        const std::size_t at_ = static_cast<std::size_t>(i_) * getStride();        \
        __VA_ARGS__                                                                \
    }

// out is both the first input and the result. Its element count decides how many elements are
// processed, and b must hold at least that many.
template <typename T>
void TypedDataAttr<T>::interpolate(Frame* out, const Frame* b, float t) const {
    const std::uint32_t n = getSize(*out);
    unsigned char* o = const_cast<unsigned char*>(walkStart(*out, n, 0));
    blendElements<T>(o, o, walkStart(*b, n, 0), n, getStride(), t);
}

// Mixes sub-frames a and b of one frame and writes to sub-frame 0 of out. The count comes from in,
// so out must already have room for that many elements.
template <typename T>
void TypedDataAttr<T>::interpolateSubFrame(Frame* out, const Frame* in, unsigned int a, unsigned int b,
                                           float t) const {
    const std::uint32_t n = getSize(*in);
    const unsigned char* pa = walkStart(*in, n, a);
    const unsigned char* pb = walkStart(*in, n, b);
    blendElements<T>(const_cast<unsigned char*>(walkStart(*out, n, 0)), pa, pb, n, getStride(), t);
}

// out holds the first of the four control frames on entry and receives the result. The other three
// must each hold at least as many elements as out.
template <typename T>
void TypedDataAttr<T>::catmullRom(Frame* out, const Frame* p1, const Frame* p2, const Frame* p3,
                                  const float (&w)[4]) const {
    const std::uint32_t n = getSize(*out);
    unsigned char* o = const_cast<unsigned char*>(walkStart(*out, n, 0));
    const unsigned char* a1 = walkStart(*p1, n, 0);
    const unsigned char* a2 = walkStart(*p2, n, 0);
    const unsigned char* a3 = walkStart(*p3, n, 0);
    // The loop body is a macro argument. YBAKE_WALK takes it as __VA_ARGS__, so commas outside
    // parentheses, as in the declarations below, do not break it.
    YBAKE_WALK(n, {
        if constexpr (IsQuat<T>::value) {
            // The rotation spline needs the parameter itself, so it is recovered from the weights.
            // The usual Catmull-Rom weights for 0.5 are -0.0625, 0.5625, 0.5625 and -0.0625, which
            // give 0.625 - 0.125 = 0.5.
            const float s = (w[2] - w[0]) + 2.0f * w[3];
            auto wide = [](const T& q) { return Yquat<double>(q.x, q.y, q.z, q.w); };
            const Yquat<double> r = y_scatmullrom(wide(loadT<T>(o + at_)), wide(loadT<T>(a1 + at_)),
                                                  wide(loadT<T>(a2 + at_)), wide(loadT<T>(a3 + at_)),
                                                  static_cast<double>(s));
            using S = typename IsQuat<T>::Scalar;
            // The spline was evaluated in double even for float quaternions; the precision is
            // reduced only here.
            storeT(o + at_, Yquat<S>(S(r.x), S(r.y), S(r.z), S(r.w)));
        } else if constexpr (IsMat<T>::value) {
            using S = typename IsMat<T>::Scalar;
            Yvec3<S> tr[4];
            Yquat<S> q[4];
            S m[4][9];
            const unsigned char* src[4] = {o + at_, a1 + at_, a2 + at_, a3 + at_};
            // All four matrices are taken apart before anything is written, since the first of
            // them lies where the result goes.
            for (int k = 0; k < 4; ++k) y_rdecompose(loadT<T>(src[k]), tr[k], q[k], m[k]);
            const S c0 = w[0], c1 = w[1], c2 = w[2], c3 = w[3];
            const Yvec3<S> t((((tr[0].x * c0 + tr[1].x * c1) + tr[2].x * c2) + tr[3].x * c3),
                             (((tr[0].y * c0 + tr[1].y * c1) + tr[2].y * c2) + tr[3].y * c3),
                             (((tr[0].z * c0 + tr[1].z * c1) + tr[2].z * c2) + tr[3].z * c3));
            S sm[9];
            // Translation and the remaining 3x3 part are summed with the four weights directly;
            // only the rotation goes through the spline with the recovered parameter.
            for (int e = 0; e < 9; ++e) sm[e] = ((m[0][e] * c0 + m[1][e] * c1) + m[2][e] * c2) + m[3][e] * c3;
            const S s = static_cast<S>((w[2] - w[0]) + 2.0f * w[3]);
            storeT(o + at_, y_reassemble(t, y_scatmullrom(q[0], q[1], q[2], q[3], s), sm));
        } else {
            Arr<T> r = load<T>(o + at_);
            const Arr<T> q1 = load<T>(a1 + at_), q2 = load<T>(a2 + at_), q3 = load<T>(a3 + at_);
            for (int c = 0; c < Comp<T>::n; ++c) r[c] = cr1(r[c], q1[c], q2[c], q3[c], w);
            store<T>(o + at_, r);
        }
    })
}

// Adds x times the difference between layer and base to what out already holds, so several layers
// can be applied one after another. With x = 0 out keeps its values, apart from rounding in the
// rotations.
template <typename T>
void TypedDataAttr<T>::blend(Frame* out, const Frame* base, const Frame* layer, float x) const {
    const std::uint32_t n = getSize(*out);
    unsigned char* o = const_cast<unsigned char*>(walkStart(*out, n, 0));
    const unsigned char* pb = walkStart(*base, n, 0);
    const unsigned char* pl = walkStart(*layer, n, 0);
    YBAKE_WALK(n, {
        if constexpr (IsQuat<T>::value) {
            using S = typename IsQuat<T>::Scalar;
            // For rotations the difference is taken between logarithms, then scaled, added to the
            // logarithm of the current value and turned back by y_exp.
            const Yvec3<S> d = vsub(y_log(loadT<T>(pl + at_)), y_log(loadT<T>(pb + at_)));
            storeT(o + at_, y_exp(vaddScaled(y_log(loadT<T>(o + at_)), d, S(x))));
        } else if constexpr (IsMat<T>::value) {
            // Element by element, as the difference operations of matrices are.
            using S = typename IsMat<T>::Scalar;
            T r = loadT<T>(o + at_);
            const T bb = loadT<T>(pb + at_), ll = loadT<T>(pl + at_);
            for (int c = 0; c < 16; ++c) r.m[c] = r.m[c] + (ll.m[c] - bb.m[c]) * S(x);
            storeT(o + at_, r);
        } else {
            Arr<T> r = load<T>(o + at_);
            const Arr<T> b = load<T>(pb + at_), l = load<T>(pl + at_);
            for (int c = 0; c < Comp<T>::n; ++c) r[c] = blend1(Comp<T>::blendTruncates, r[c], sub1(l[c], b[c]), x);
            store<T>(o + at_, r);
        }
    })
}

// Stores to minus from in out, the form that blendDelta expects. Only the element count of out
// matters on entry, not its values.
template <typename T>
void TypedDataAttr<T>::delta(Frame* out, const Frame* from, const Frame* to) const {
    const std::uint32_t n = getSize(*out);
    unsigned char* o = const_cast<unsigned char*>(walkStart(*out, n, 0));
    const unsigned char* pf = walkStart(*from, n, 0);
    const unsigned char* pt = walkStart(*to, n, 0);
    YBAKE_WALK(n, {
        if constexpr (IsQuat<T>::value) {
            // The logarithmic difference is stored as a quaternion, so it fits the same element
            // type; blendDelta takes its logarithm again before scaling.
            storeT(o + at_, y_exp(vsub(y_log(loadT<T>(pt + at_)), y_log(loadT<T>(pf + at_)))));
        } else if constexpr (IsMat<T>::value) {
            T f = loadT<T>(pf + at_), r = loadT<T>(pt + at_);
            for (int c = 0; c < 16; ++c) r.m[c] = r.m[c] - f.m[c];
            storeT(o + at_, r);
        } else {
            const Arr<T> f = load<T>(pf + at_), t = load<T>(pt + at_);
            Arr<T> r;
            for (int c = 0; c < Comp<T>::n; ++c) r[c] = sub1(t[c], f[c]);
            store<T>(o + at_, r);
        }
    })
}

// Second half of blend for a difference made beforehand: delta from base to layer, followed by
// this, applies the same formula with the subtraction already done.
template <typename T>
void TypedDataAttr<T>::blendDelta(Frame* out, const Frame* d, float x) const {
    const std::uint32_t n = getSize(*out);
    unsigned char* o = const_cast<unsigned char*>(walkStart(*out, n, 0));
    const unsigned char* pd = walkStart(*d, n, 0);
    YBAKE_WALK(n, {
        if constexpr (IsQuat<T>::value) {
            using S = typename IsQuat<T>::Scalar;
            storeT(o + at_, y_exp(vaddScaled(y_log(loadT<T>(o + at_)), y_log(loadT<T>(pd + at_)), S(x))));
        } else if constexpr (IsMat<T>::value) {
            using S = typename IsMat<T>::Scalar;
            T r = loadT<T>(o + at_);
            const T dd = loadT<T>(pd + at_);
            for (int c = 0; c < 16; ++c) r.m[c] = r.m[c] + dd.m[c] * S(x);
            storeT(o + at_, r);
        } else {
            Arr<T> r = load<T>(o + at_);
            const Arr<T> dd = load<T>(pd + at_);
            for (int c = 0; c < Comp<T>::n; ++c) r[c] = blend1(Comp<T>::blendTruncates, r[c], dd[c], x);
            store<T>(o + at_, r);
        }
    })
}

#undef YBAKE_WALK

// The bodies above are visible only in this source file, so each operation is instantiated here
// for the types that YBAKE_DATA_TYPES lists. A type added there must be a quaternion, a matrix or
// have a YBAKE_COMP row, or this fails to compile.
#define YBAKE_INSTANTIATE_OPS(T, code)                                                                         \
    template void TypedDataAttr<T>::interpolate(Frame*, const Frame*, float) const;                           \
    template void TypedDataAttr<T>::interpolateSubFrame(Frame*, const Frame*, unsigned int, unsigned int, float) const; \
    template void TypedDataAttr<T>::catmullRom(Frame*, const Frame*, const Frame*, const Frame*, const float (&)[4]) const; \
    template void TypedDataAttr<T>::blend(Frame*, const Frame*, const Frame*, float) const;                   \
    template void TypedDataAttr<T>::delta(Frame*, const Frame*, const Frame*) const;                          \
    template void TypedDataAttr<T>::blendDelta(Frame*, const Frame*, float) const;                            \
    template const unsigned char* TypedDataAttr<T>::walkStart(const Frame&, std::uint32_t, std::uint32_t) const;
YBAKE_DATA_TYPES(YBAKE_INSTANTIATE_OPS)
#undef YBAKE_INSTANTIATE_OPS

}  // namespace Ybake
