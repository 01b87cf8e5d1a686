#include "commands/MavoCurveConvert.h"

#include <pxr/base/gf/vec2d.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "schema/furNode.h"

PXR_NAMESPACE_USING_DIRECTIVE

void ConverterTable::build(const VtArray<int>& counts, const TfToken& basis, const TfToken& wrap, unsigned long m) {
    M = m;
    const bool bezier = basis == UsdGeomTokens->bezier, pinned = wrap == UsdGeomTokens->pinned;
    const Ymat4<double>& source = bezier ? YBasisCurveConvert::Basis::Bezier
                                  : basis == UsdGeomTokens->catmullRom ? YBasisCurveConvert::Basis::CatmullRom
                                                                       : YBasisCurveConvert::Basis::BSpline;
    step = bezier ? 3 : 1;
    phantoms = !bezier && pinned ? 2 : 0;
    varyingOffset = bezier ? -1 : -3;
    const unsigned flags = !bezier && pinned ? 7u : 6u;
    int largest = 0;
    for (int c : counts) largest = std::max(largest, c);
    slots.clear();
    slots.resize(std::size_t(largest) + 1);
    for (int c : counts) {
        if (c <= 0 || slots[c]) continue;
        slots[c] = std::make_unique<Converters>();
        YBasisCurveConvert::MakeConverter(slots[c]->vertex, std::size_t(c + phantoms), source, unsigned(step), M + 2,
                                          YBasisCurveConvert::Basis::BSpline, 1, flags);
        const int varyingPoints = (c + phantoms + varyingOffset) / step + 3;
        if (varyingPoints > 0)
            YBasisCurveConvert::MakeConverter(slots[c]->varying, std::size_t(varyingPoints),
                                              YBasisCurveConvert::Basis::BSpline, 1, M + 2,
                                              YBasisCurveConvert::Basis::BSpline, 1, 7);
    }
}

std::size_t ConverterTable::varyingValues(int c) const {
    if (c <= 0) return 0;
    // The segment ends of the curve: its varying converter's source points less the two phantoms.
    const int ends = (c + phantoms + varyingOffset) / step + 1;
    return ends > 0 ? std::size_t(ends) : 0;
}

std::size_t ConverterTable::vertexTotal(const VtArray<int>& counts) const {
    std::size_t total = 0;
    for (int c : counts) total += vertexValues(c);
    return total;
}

std::size_t ConverterTable::varyingTotal(const VtArray<int>& counts) const {
    std::size_t total = 0;
    for (int c : counts) total += varyingValues(c);
    return total;
}

namespace {

void Write(jentra::MavoUsdFurNode& fur, const UsdGeomPrimvar& pv, const VtValue& value) {
    const TfToken name("mavoFur:groomPose:" + pv.GetPrimvarName().GetString());
    fur.GetPrim().CreateAttribute(name, pv.GetTypeName(), false, SdfVariabilityUniform).Set(value);
}

template <class T>
bool CopyOnly(jentra::MavoUsdFurNode& fur, const UsdGeomPrimvar& pv, const VtValue& value) {
    if (!value.IsHolding<VtArray<T>>()) return false;
    const TfToken interp = pv.GetInterpolation();
    if (interp == UsdGeomTokens->uniform || interp == UsdGeomTokens->faceVarying) Write(fur, pv, value);
    return true;
}

template <class T>
bool Converted(jentra::MavoUsdFurNode& fur, const UsdGeomPrimvar& pv, const VtValue& value,
               const VtArray<int>& counts, const ConverterTable& table) {
    if (!value.IsHolding<VtArray<T>>()) return false;
    const TfToken interp = pv.GetInterpolation();
    if (interp == UsdGeomTokens->constant) return true;
    if (interp == UsdGeomTokens->varying || interp == UsdGeomTokens->vertex) {
        VtArray<T> out;
        // An array shorter than its interpolation needs is passed over rather than read past.
        if (table.convert(out, value.UncheckedGet<VtArray<T>>(), counts, interp == UsdGeomTokens->varying))
            Write(fur, pv, VtValue(out));
        return true;
    }
    Write(fur, pv, value);
    return true;
}

}  // namespace

void ConvertCurvePrimvars(jentra::MavoUsdFurNode& fur, const std::vector<UsdGeomPrimvar>& primvars,
                          const VtArray<int>& counts, const ConverterTable& table) {
    for (const UsdGeomPrimvar& pv : primvars) {
        VtValue value;
        if (!pv.ComputeFlattened(&value, UsdTimeCode::EarliestTime())) continue;
        CopyOnly<int>(fur, pv, value) || CopyOnly<unsigned>(fur, pv, value) || CopyOnly<std::int64_t>(fur, pv, value) ||
            CopyOnly<std::uint64_t>(fur, pv, value) || CopyOnly<unsigned char>(fur, pv, value) ||
            Converted<float>(fur, pv, value, counts, table) || Converted<double>(fur, pv, value, counts, table) ||
            Converted<GfVec2f>(fur, pv, value, counts, table) || Converted<GfVec2d>(fur, pv, value, counts, table) ||
            Converted<GfVec3f>(fur, pv, value, counts, table) || Converted<GfVec3d>(fur, pv, value, counts, table);
    }
}
