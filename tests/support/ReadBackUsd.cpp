// The USD side of the read-back check, written against the API the real USD 21.08 has as well, so
// that it builds over the layer and over the real pxr.
#include <pxr/base/gf/quatf.h>
#include <pxr/base/gf/quath.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec4f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/curves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <pxr/usd/usdGeom/points.h>
#include <pxr/usd/usdGeom/primvar.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "mavotest/ReadBack.h"

// Walks the prims of a USD stage and collects in a ReadBack the paths of its curves, meshes,
// points and point instancers, the number of times sampled and a text for each fault found.
// readBackUsd opens the layer and passes its stage to readBackUsdStage, which runs one PrimCheck
// method per prim by schema. That method joins the sample times of the prim's attributes and, at
// each time, reads the arrays and compares their lengths; curves, meshes and points then measure
// their primvars against a Sizes built from those arrays. Faults are appended, not thrown, so a
// bad array costs only the checks that depend on it.
PXR_NAMESPACE_USING_DIRECTIVE

namespace mavotest {

namespace {

// The element counts each interpolation asks for on one prim at one time; 0 where the prim has no
// such elements or the count cannot be known.
struct Sizes {
    std::size_t uniform = 0, varying = 0, vertex = 0, faceVarying = 0;
    // Stays false until the counts are filled in; CheckInterpolation passes over a Sizes left so,
    // as zeros there would read as real counts.
    bool known = false;
};

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(double v) {
    return std::isfinite(v);
}
bool Finite(const GfVec2f& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]);
}
bool Finite(const GfVec3f& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}
bool Finite(const GfVec4f& v) {
    return Finite(GfVec3f(v[0], v[1], v[2])) && std::isfinite(v[3]);
}
bool Finite(const GfQuatf& q) {
    return Finite(q.GetImaginary()) && std::isfinite(q.GetReal());
}
// Widened to float first, which holds every half exactly, so an infinite or NaN half stays one and
// no finite half turns into one.
bool Finite(const GfQuath& q) {
    const GfVec3h i = q.GetImaginary();
    return Finite(GfVec4f(float(i[0]), float(i[1]), float(i[2]), float(q.GetReal())));
}

// Tests for exactly VtArray<T>, with no cast, so a value of another type gives false just as an
// all-finite one does. The overload of Finite follows from T. `at` is written only when the result
// is true.
template <class T>
bool FirstNotFinite(const VtValue& value, std::size_t& at) {
    if (!value.IsHolding<VtArray<T>>()) return false;
    const VtArray<T>& a = value.UncheckedGet<VtArray<T>>();
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!Finite(a[k])) {
            at = k;
            return true;
        }
    return false;
}

// The first element of a floating-point array value that is not finite; false when all are (or the
// value holds no floating-point array).
bool NotFinite(const VtValue& v, std::size_t& at) {
    // A value holds one type, so at most one of these probes looks at elements and the rest return
    // at once. Integer arrays such as ids match none of them and give false.
    return FirstNotFinite<float>(v, at) || FirstNotFinite<double>(v, at) || FirstNotFinite<GfVec2f>(v, at) ||
           FirstNotFinite<GfVec3f>(v, at) || FirstNotFinite<GfVec4f>(v, at) ||
           FirstNotFinite<GfQuatf>(v, at) || FirstNotFinite<GfQuath>(v, at);
}

// The interpolation of a schema's widths: authored as the attribute's metadata, vertex when not (the
// metadata field's own fallback, constant, is a primvar's).
TfToken WidthsInterpolation(const UsdAttribute& widths) {
    TfToken interpolation;
    if (!widths.HasAuthoredMetadata(UsdGeomTokens->interpolation) ||
        !widths.GetMetadata(UsdGeomTokens->interpolation, &interpolation) || interpolation.IsEmpty())
        return UsdGeomTokens->vertex;
    return interpolation;
}

// std::to_string writes six decimals, so time 1.5 reads as 1.500000 in a fault.
std::string TimeName(UsdTimeCode t) {
    return t.IsDefault() ? std::string("default") : std::to_string(t.GetValue());
}

// Checks one prim and appends what it finds to a ReadBack it refers to but does not own, so that
// ReadBack must outlive it. Curves, Mesh, Points and Instancer are the entry points, each valid
// only for a prim of its own schema; the other methods are the steps they share.
class PrimCheck {
public:
    PrimCheck(const UsdPrim& prim, ReadBack& out)
        : _prim(prim), _out(out), _name(prim.GetPath().GetString()) {}

    // Every time any of `attrs` holds a sample at, or the default alone when none is animated.
    static std::vector<UsdTimeCode> Times(const std::vector<UsdAttribute>& attrs) {
        // The set both sorts the times and drops repeats: samples at 1 and 2 on one attribute and
        // at 2 and 3 on another give 1, 2, 3. At a time where an attribute has no sample of its
        // own, USD gives it a held or interpolated value, so arrays that change out of step are
        // still compared with each other.
        std::set<double> times;
        for (const UsdAttribute& a : attrs) {
            std::vector<double> at;
            if (a && a.GetTimeSamples(&at)) times.insert(at.begin(), at.end());
        }
        std::vector<UsdTimeCode> out;
        for (double t : times) out.emplace_back(t);
        // Without this a prim with no animation would give an empty list, and the loops over it
        // would check nothing.
        if (out.empty()) out.push_back(UsdTimeCode::Default());
        return out;
    }

    void Fault(UsdTimeCode t, const std::string& what) {
        _out.faults.push_back(_name + " at time " + TimeName(t) + ": " + what);
    }

    // The attribute's array at `t`; empty when it has no value (a prim with no geometry authored
    // is an empty one, and one array authored without the other fails their count check); false
    // when the value is not an array of the schema's type.
    template <class T>
    bool Read(const UsdAttribute& a, UsdTimeCode t, VtArray<T>& v) {
        // Cleared first, so that the returns below that find no value leave an empty array and not
        // what the caller had in it.
        v = VtArray<T>();
        if (!a || !a.HasValue()) return true;
        VtValue value;
        if (!a.Get(&value, t)) return true;
        // Read through a VtValue and not straight into a VtArray<T>, so that a wrong type can be
        // told from a missing value: the first is a fault and returns false, the second is an
        // empty array and returns true.
        if (!value.IsHolding<VtArray<T>>()) {
            Fault(t, a.GetName().GetString() + " is not of its schema's type");
            return false;
        }
        v = value.UncheckedGet<VtArray<T>>();
        return true;
    }

    // Widths are optional: false where none are authored.
    bool ReadWidths(const UsdAttribute& a, UsdTimeCode t, VtArray<float>& v) {
        // Also false when the widths are of the wrong type; Read has then recorded that fault, and
        // the caller skips the count check that would add a second one.
        return a && a.HasValue() && Read(a, t, v);
    }

    // Reports the first bad element only. The type is not judged here: a value that is no
    // floating-point array passes, and Read is what reports a type that is not the schema's.
    void CheckFinite(const UsdAttribute& a, UsdTimeCode t) {
        if (!a || !a.HasValue()) return;
        VtValue value;
        std::size_t at = 0;
        if (a.Get(&value, t) && NotFinite(value, at))
            Fault(t, a.GetName().GetString() + " element " + std::to_string(at) + " is not finite");
    }

    // Counts of at least `least` that sum to `want` (the points or the face indices).
    bool CheckCounts(const VtArray<int>& counts, std::size_t want, const char* what, const char* of,
                     UsdTimeCode t, int least = 0) {
        std::uint64_t sum = 0;
        for (std::size_t c = 0; c < counts.size(); ++c) {
            // Must come before the sum: `least` is 0 or 1 in the calls here, so a negative count
            // is refused before the cast below could turn it into a huge unsigned number.
            if (counts[c] < least) {
                Fault(t,
                      std::string(what) + " " + std::to_string(c) + " counts " + std::to_string(counts[c]));
                return false;
            }
            sum += std::uint64_t(counts[c]);
        }
        // Counts of 4 and 3 need exactly 7 elements; with 8 held, the last would belong to no
        // curve or face, and with 6 the last curve or face would run past the end.
        if (sum != want) {
            Fault(t, std::string("the ") + what + " counts sum to " + std::to_string(sum) + " but " +
                         std::to_string(want) + " " + of + " are held");
            return false;
        }
        return true;
    }

    // A value of `held` elements with `interpolation` fits `sizes` (elementSize values each).
    void CheckInterpolation(const std::string& what, std::size_t held, const TfToken& interpolation,
                            int elementSize, const Sizes& sizes, UsdTimeCode t) {
        if (!sizes.known) return;
        std::size_t want = 0;
        if (interpolation == UsdGeomTokens->constant)
            want = 1;
        else if (interpolation == UsdGeomTokens->uniform)
            want = sizes.uniform;
        else if (interpolation == UsdGeomTokens->varying)
            want = sizes.varying;
        else if (interpolation == UsdGeomTokens->vertex)
            want = sizes.vertex;
        else if (interpolation == UsdGeomTokens->faceVarying)
            want = sizes.faceVarying;
        else {
            // An unknown interpolation gives no number to compare with, so it is a fault by itself
            // and the count is left alone.
            Fault(t, what + " has the interpolation \"" + interpolation.GetString() + "\"");
            return;
        }
        // An element size below 1 is taken as 1. With 8 points, vertex interpolation and an
        // element size of 3, the value must hold 24 entries.
        want *= std::size_t(std::max(elementSize, 1));
        if (held != want)
            Fault(t, std::to_string(held) + " " + what + " where their " + interpolation.GetString() +
                         " interpolation asks for " + std::to_string(want));
    }

    // Every primvar of the prim: its values (or, when indexed, its indices) fit its interpolation,
    // the indices are within its values, and floating-point values are finite.
    void CheckPrimvars(const std::vector<UsdGeomPrimvar>& primvars, const Sizes& sizes, UsdTimeCode t) {
        for (const UsdGeomPrimvar& pv : primvars) {
            if (!pv.HasValue()) continue;
            const std::string what = pv.GetAttr().GetName().GetString();
            VtValue value;
            // A primvar with no value at this time is passed over, not reported.
            if (!pv.Get(&value, t)) continue;
            std::size_t at = 0;
            if (NotFinite(value, at)) Fault(t, what + " element " + std::to_string(at) + " is not finite");
            // A single value has no element count to hold against the interpolation, so only
            // arrays go on.
            if (!value.IsArrayValued()) continue;
            std::size_t held = value.GetArraySize();
            VtIntArray indices;
            // Here `held` is still the number of values, which is the bound for the indices. With
            // 4 values, the indices 0, 3, 4 give a fault at index 2. Only the first bad index is
            // reported, so that one wrong array does not flood the list.
            if (pv.IsIndexed() && pv.GetIndices(&indices, t)) {
                for (std::size_t k = 0; k < indices.size(); ++k)
                    if (indices[k] < 0 || std::size_t(indices[k]) >= held) {
                        Fault(t, what + " index " + std::to_string(k) + " is " + std::to_string(indices[k]) +
                                     " past its " + std::to_string(held) + " values");
                        break;
                    }
                // Once indexed, it is the indices that are spread over the prim, one per element,
                // so their number replaces that of the values: 4 values under 24 indices are
                // measured as 24.
                held = indices.size();
            }
            CheckInterpolation(what, held, pv.GetInterpolation(), pv.GetElementSize(), sizes, t);
        }
    }

    // The indices are an attribute of their own and may be animated while the values are not;
    // listing them too makes Times visit the times at which only they change.
    std::vector<UsdAttribute> PrimvarAttrs(const std::vector<UsdGeomPrimvar>& primvars) {
        std::vector<UsdAttribute> attrs;
        for (const UsdGeomPrimvar& pv : primvars) {
            attrs.push_back(pv.GetAttr());
            if (pv.IsIndexed()) attrs.push_back(pv.GetIndicesAttr());
        }
        return attrs;
    }

    // The varying count of cubic curves: one value per segment end of each curve.
    static std::size_t CubicVarying(const VtArray<int>& counts, const TfToken& basis, bool periodic) {
        std::size_t total = 0;
        for (int n : counts) {
            std::size_t segments = 0;
            // A bezier segment takes 4 vertices and each further one 3 more, sharing an end: 7
            // vertices make (7 - 4) / 3 + 1 = 2 segments. A periodic curve closes on its first
            // vertex, so 6 vertices make 2.
            if (basis == UsdGeomTokens->bezier)
                segments = periodic ? std::size_t(n) / 3 : (n >= 4 ? std::size_t(n - 4) / 3 + 1 : 0);
            else
                segments = periodic ? std::size_t(n) : (n >= 4 ? std::size_t(n - 3) : 0);
            // An open curve has one more segment end than segments, so 2 segments take 3 values;
            // in a periodic one the last end is the first again, so 2 segments take 2.
            total += periodic ? segments : segments + 1;
        }
        return total;
    }

    // Takes any UsdGeomCurves prim; the point and count checks are the same for all, and only the
    // varying count depends on the kind of curve.
    void Curves() {
        const UsdGeomCurves curves(_prim);
        const std::vector<UsdGeomPrimvar> primvars = UsdGeomPrimvarsAPI(_prim).GetPrimvars();
        std::vector<UsdAttribute> attrs = PrimvarAttrs(primvars);
        attrs.insert(attrs.end(),
                     {curves.GetPointsAttr(), curves.GetCurveVertexCountsAttr(), curves.GetWidthsAttr(),
                      curves.GetNormalsAttr(), curves.GetVelocitiesAttr()});
        // Read once, outside the loop over times, because the schema declares these three as
        // uniform, that is, not animated. For curves that are not basis curves they stay empty and
        // are not used.
        TfToken type, basis, wrap;
        const bool basisCurves = _prim.IsA<UsdGeomBasisCurves>();
        if (basisCurves) {
            const UsdGeomBasisCurves b(_prim);
            b.GetTypeAttr().Get(&type);
            b.GetBasisAttr().Get(&basis);
            b.GetWrapAttr().Get(&wrap);
        }
        for (UsdTimeCode t : Times(attrs)) {
            // Counted before the reads, so a time whose arrays turn out unreadable is still
            // included.
            ++_out.samples;
            VtArray<GfVec3f> points;
            VtArray<int> counts;
            if (!Read(curves.GetPointsAttr(), t, points) ||
                !Read(curves.GetCurveVertexCountsAttr(), t, counts)) {
                // Read has already recorded the fault, and with no usable points or counts the
                // checks below would only repeat it in other words.
                continue;
            }
            CheckFinite(curves.GetPointsAttr(), t);
            CheckFinite(curves.GetWidthsAttr(), t);
            // A curve a renderer draws holds a vertex at least; an empty prim (a path of no extent) holds
            // no points and may count a curve of none.
            if (!CheckCounts(counts, points.size(), "curve vertex", "points", t, points.empty() ? 0 : 1))
                continue;
            Sizes sizes;
            sizes.known = true;
            sizes.uniform = counts.size();
            sizes.vertex = points.size();
            // Linear curves vary per vertex; cubic ones per segment end.
            sizes.varying = !basisCurves || type != UsdGeomTokens->cubic
                                ? points.size()
                                : CubicVarying(counts, basis, wrap == UsdGeomTokens->periodic);
            // Curves have no faces, so face-varying is given the same count as varying.
            sizes.faceVarying = sizes.varying;
            VtArray<float> widths;
            if (ReadWidths(curves.GetWidthsAttr(), t, widths))
                CheckInterpolation("widths", widths.size(), WidthsInterpolation(curves.GetWidthsAttr()), 1,
                                   sizes, t);
            CheckPrimvars(primvars, sizes, t);
        }
    }

    // Works as Curves does, with the sizes taken from the topology. A cube of 8 points, 6 faces
    // and 24 face indices asks for 6 uniform, 8 vertex or varying and 24 face-varying values.
    void Mesh() {
        const UsdGeomMesh mesh(_prim);
        const std::vector<UsdGeomPrimvar> primvars = UsdGeomPrimvarsAPI(_prim).GetPrimvars();
        std::vector<UsdAttribute> attrs = PrimvarAttrs(primvars);
        attrs.insert(attrs.end(), {mesh.GetPointsAttr(), mesh.GetFaceVertexCountsAttr(),
                                   mesh.GetFaceVertexIndicesAttr(), mesh.GetNormalsAttr()});
        for (UsdTimeCode t : Times(attrs)) {
            ++_out.samples;
            VtArray<GfVec3f> points;
            VtArray<int> counts, indices;
            if (!Read(mesh.GetPointsAttr(), t, points) || !Read(mesh.GetFaceVertexCountsAttr(), t, counts) ||
                !Read(mesh.GetFaceVertexIndicesAttr(), t, indices)) {
                continue;
            }
            CheckFinite(mesh.GetPointsAttr(), t);
            CheckFinite(mesh.GetNormalsAttr(), t);
            // The counts split the index array into faces, so they are summed against the indices
            // and not against the points.
            if (!CheckCounts(counts, indices.size(), "face vertex", "face indices", t)) continue;
            // A bad index does not end this time's work: the sizes below need only the lengths of
            // the arrays, so the primvars can still be judged.
            for (std::size_t k = 0; k < indices.size(); ++k)
                if (indices[k] < 0 || std::size_t(indices[k]) >= points.size()) {
                    Fault(t, "face index " + std::to_string(k) + " is " + std::to_string(indices[k]) +
                                 " past the " + std::to_string(points.size()) + " points");
                    break;
                }
            Sizes sizes;
            sizes.known = true;
            sizes.uniform = counts.size();
            sizes.vertex = sizes.varying = points.size();
            sizes.faceVarying = indices.size();
            CheckPrimvars(primvars, sizes, t);
        }
    }

    void Points() {
        const UsdGeomPoints points(_prim);
        const std::vector<UsdGeomPrimvar> primvars = UsdGeomPrimvarsAPI(_prim).GetPrimvars();
        std::vector<UsdAttribute> attrs = PrimvarAttrs(primvars);
        attrs.insert(attrs.end(), {points.GetPointsAttr(), points.GetWidthsAttr(), points.GetIdsAttr()});
        for (UsdTimeCode t : Times(attrs)) {
            ++_out.samples;
            VtArray<GfVec3f> p;
            if (!Read(points.GetPointsAttr(), t, p)) {
                continue;
            }
            CheckFinite(points.GetPointsAttr(), t);
            CheckFinite(points.GetWidthsAttr(), t);
            Sizes sizes;
            sizes.known = true;
            // Each point is an element of its own, so every interpolation but constant asks for
            // one value per point.
            sizes.uniform = sizes.vertex = sizes.varying = sizes.faceVarying = p.size();
            VtArray<float> widths;
            if (ReadWidths(points.GetWidthsAttr(), t, widths))
                CheckInterpolation("widths", widths.size(), WidthsInterpolation(points.GetWidthsAttr()), 1,
                                   sizes, t);
            // Held as a VtValue since only the number of ids matters here. Ids that have a value
            // must match the points one for one, so an empty array beside points is a fault.
            VtValue ids;
            if (points.GetIdsAttr().HasValue() && points.GetIdsAttr().Get(&ids, t) &&
                ids.GetArraySize() != p.size())
                Fault(t, std::to_string(ids.GetArraySize()) + " ids for " + std::to_string(p.size()) +
                             " points");
            CheckPrimvars(primvars, sizes, t);
        }
    }

    void Instancer() {
        const UsdGeomPointInstancer instancer(_prim);
        // Attributes that give one element per instance. They share one loop below through
        // VtValue, although their element types differ.
        const std::vector<UsdAttribute> perInstance = {instancer.GetOrientationsAttr(),
                                                       instancer.GetScalesAttr(),
                                                       instancer.GetVelocitiesAttr(), instancer.GetIdsAttr()};
        std::vector<UsdAttribute> attrs = perInstance;
        attrs.insert(attrs.end(), {instancer.GetPositionsAttr(), instancer.GetProtoIndicesAttr()});
        SdfPathVector prototypes;
        // Relationship targets do not vary with time, so one list serves all samples. Its order
        // matters, as a prototype index is a position in it.
        instancer.GetPrototypesRel().GetTargets(&prototypes);
        for (UsdTimeCode t : Times(attrs)) {
            ++_out.samples;
            VtArray<GfVec3f> positions;
            VtArray<int> proto;
            if (!Read(instancer.GetPositionsAttr(), t, positions) ||
                !Read(instancer.GetProtoIndicesAttr(), t, proto)) {
                continue;
            }
            CheckFinite(instancer.GetPositionsAttr(), t);
            if (proto.size() != positions.size())
                Fault(t, std::to_string(proto.size()) + " prototype indices for " +
                             std::to_string(positions.size()) + " positions");
            // With 2 prototypes the valid indices are 0 and 1. This runs even when the number of
            // indices is wrong, since each index can be judged alone.
            for (std::size_t k = 0; k < proto.size(); ++k)
                if (proto[k] < 0 || std::size_t(proto[k]) >= prototypes.size()) {
                    Fault(t, "prototype index " + std::to_string(k) + " is " + std::to_string(proto[k]) +
                                 " past the " + std::to_string(prototypes.size()) + " prototypes");
                    break;
                }
            for (const UsdAttribute& a : perInstance) {
                VtValue v;
                if (!a.HasValue() || !a.Get(&v, t)) continue;
                std::size_t at = 0;
                if (NotFinite(v, at))
                    Fault(t, a.GetName().GetString() + " element " + std::to_string(at) + " is not finite");
                // An empty array counts as not given and is accepted; any other length must equal
                // the number of positions, which stands for the number of instances.
                if (v.GetArraySize() != 0 && v.GetArraySize() != positions.size())
                    Fault(t, std::to_string(v.GetArraySize()) + " " + a.GetName().GetString() + " for " +
                                 std::to_string(positions.size()) + " instances");
            }
        }
    }

private:
    UsdPrim _prim;
    ReadBack& _out;
    std::string _name;
};

}  // namespace

ReadBack readBackUsdStage(const UsdStageRefPtr& stage) {
    ReadBack out;
    if (!stage) {
        out.faults.push_back("no stage to read back");
        return out;
    }
    // Traverse uses USD's default predicate, so inactive, unloaded, undefined and abstract prims
    // are not visited and appear neither in the objects nor in the faults.
    for (const UsdPrim& prim : stage->Traverse()) {
        // IsA accepts derived schemas, so basis curves count as curves. None of the four schemas
        // derives from another, so at most one of the checks below runs for a prim.
        const bool curves = prim.IsA<UsdGeomCurves>(), mesh = prim.IsA<UsdGeomMesh>(),
                   points = prim.IsA<UsdGeomPoints>(), instancer = prim.IsA<UsdGeomPointInstancer>();
        if (!curves && !mesh && !points && !instancer) continue;
        out.objects.push_back(prim.GetPath().GetString());
        PrimCheck check(prim, out);
        if (curves) check.Curves();
        if (mesh) check.Mesh();
        if (points) check.Points();
        if (instancer) check.Instancer();
    }
    return out;
}

ReadBack readBackUsd(const std::string& path) {
    ReadBack out;
    try {
        // A layer of that path already open in the process would be read as it is held, not as
        // written: callers read back files they exported, which no layer has open.
        const SdfLayerRefPtr layer = SdfLayer::FindOrOpen(path);
        if (!layer) {
            out.faults.push_back(path + ": does not open as a USD layer");
            return out;
        }
        // A stage that fails to open comes back null, which readBackUsdStage turns into a fault.
        return readBackUsdStage(UsdStage::Open(layer));
    } catch (const std::exception& e) {
        // The ReadBack being filled inside the call is lost with the exception, so the result then
        // holds this one fault and no objects.
        out.faults.push_back(path + ": does not read: " + e.what());
    }
    return out;
}

}  // namespace mavotest
