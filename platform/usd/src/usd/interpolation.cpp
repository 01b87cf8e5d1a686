// Blending of time samples. Floating-point scalars, vectors, matrices and quaternions (and
// arrays of them of equal length) blend; everything else, and arrays whose lengths differ,
// holds the earlier sample, as USD does.
#include "usdInternal.h"

#include "pxr/base/gf/half.h"
#include "pxr/base/gf/matrix2d.h"
#include "pxr/base/gf/matrix2f.h"
#include "pxr/base/gf/matrix3d.h"
#include "pxr/base/gf/matrix3f.h"
#include "pxr/base/gf/matrix4d.h"
#include "pxr/base/gf/matrix4f.h"
#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/quatf.h"
#include "pxr/base/gf/quath.h"
#include "pxr/base/gf/vec2d.h"
#include "pxr/base/gf/vec2f.h"
#include "pxr/base/gf/vec2h.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/vec3h.h"
#include "pxr/base/gf/vec4d.h"
#include "pxr/base/gf/vec4f.h"
#include "pxr/base/gf/vec4h.h"
#include "pxr/base/vt/array.h"
#include "pxr/base/vt/types.h"

// Computes the value between two neighbouring time samples. Usd_Interpolate tries a fixed list of
// element types through blendAny, and tryBlend handles a single type, both as a scalar and as an
// array, with lerp doing the arithmetic. If the interpolation is not linear, or no type in the
// list fits both samples, the earlier sample is returned unchanged.
PXR_NAMESPACE_OPEN_SCOPE

namespace {

// The weight a runs from 0 at x to 1 at y: with a = 0.25, x = 2 and y = 6 the result is 2 * 0.75 +
// 6 * 0.25 = 3. It is not clamped here, so a weight outside that range extrapolates.
template <class T>
T lerp(double a, const T &x, const T &y) {
    return x * (1.0 - a) + y * a;
}
// The sum is formed in double and narrowed once at the end.
template <>
float lerp(double a, const float &x, const float &y) {
    return static_cast<float>(x * (1.0 - a) + y * a);
}
template <>
GfHalf lerp(double a, const GfHalf &x, const GfHalf &y) {
    return GfHalf(static_cast<float>(float(x) * (1.0 - a) + float(y) * a));
}
// Quaternions turn along the arc between the two rotations; a componentwise blend of unit
// quaternions would not keep unit length.
template <>
GfQuatd lerp(double a, const GfQuatd &x, const GfQuatd &y) {
    return GfSlerp(a, x, y);
}
template <>
GfQuatf lerp(double a, const GfQuatf &x, const GfQuatf &y) {
    return GfSlerp(a, x, y);
}
template <>
GfQuath lerp(double a, const GfQuath &x, const GfQuath &y) {
    return GfSlerp(a, x, y);
}

// Returns true when T settles the result, which includes holding the earlier sample, and false
// when T does not fit both values and the next type should be tried. out is written only when it
// returns true.
template <class T>
bool tryBlend(double a, const VtValue &lo, const VtValue &hi, VtValue *out) {
    if (lo.IsHolding<T>() && hi.IsHolding<T>()) {
        *out = VtValue(lerp(a, lo.UncheckedGet<T>(), hi.UncheckedGet<T>()));
        return true;
    }
    using A = VtArray<T>;
    if (lo.IsHolding<A>() && hi.IsHolding<A>()) {
        const A &x = lo.UncheckedGet<A>();
        const A &y = hi.UncheckedGet<A>();
        // Elements cannot be paired when the lengths differ, so the earlier array is held.
        // Returning true ends the search, since no other element type could match these values.
        if (x.size() != y.size()) {
            *out = lo;
            return true;
        }
        A r(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            r[i] = lerp(a, x[i], y[i]);
        *out = VtValue(r);
        return true;
    }
    return false;
}

template <class... T>
bool blendAny(double a, const VtValue &lo, const VtValue &hi, VtValue *out) {
    // The fold stops at the first type that returns true. A VtValue holds one type at a time, so
    // the order of the list affects speed and not the result.
    return (tryBlend<T>(a, lo, hi, out) || ...);
}

}  // namespace

VtValue Usd_Interpolate(UsdInterpolationType type, double alpha, const VtValue &lo, const VtValue &hi) {
    VtValue out;
    if (type == UsdInterpolationTypeLinear &&
        blendAny<double, float, GfHalf, GfVec2d, GfVec2f, GfVec2h, GfVec3d, GfVec3f, GfVec3h, GfVec4d, GfVec4f,
                 GfVec4h, GfMatrix2d, GfMatrix3d, GfMatrix4d, GfMatrix2f, GfMatrix3f, GfMatrix4f, GfQuatd, GfQuatf,
                 GfQuath>(alpha, lo, hi, &out))
        return out;
    // Reached for held interpolation, for types outside the list such as strings or ints, and for
    // two samples of different types.
    return lo;
}

PXR_NAMESPACE_CLOSE_SCOPE
