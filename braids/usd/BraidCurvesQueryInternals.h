#ifndef TRELIXUSD_BRAIDCURVESQUERYINTERNALS_H
#define TRELIXUSD_BRAIDCURVESQUERYINTERNALS_H
// What the braid curves query resolves once, and the sample-array reading that its current and
// reference curves share.
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/tf/token.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/attributeQuery.h>
#include <pxr/usd/usd/prim.h>

#include <cstdint>

#include "core/BraidSet.h"
#include "schema/BraidTokens.h"
#include "usd/BraidCurvesQuery.h"

namespace orvo::trelix::usd {

struct BraidCurvesQuery::Internals {
    PXR_NS::UsdPrim prim;
    PXR_NS::UsdAttribute curveVertexCountsAttr;
    PXR_NS::UsdAttribute orderAttr;
    PXR_NS::UsdAttribute knotsAttr;
    PXR_NS::UsdAttribute normalCountsAttr;
    PXR_NS::UsdAttribute radiusCountsAttr;
    PXR_NS::UsdAttributeQuery pointsQuery;
    PXR_NS::UsdAttributeQuery normalValuesQuery;
    PXR_NS::UsdAttributeQuery normalParamsQuery;
    PXR_NS::UsdAttributeQuery radiusValuesQuery;
    PXR_NS::UsdAttributeQuery radiusParamsQuery;
    XformQuery xformQuery;

    /// Reads the topology at the default time; true when it is usable for braids: as many orders
    /// as vertex counts, every order 4, every count at least 4, and CV count + 4 knots per curve.
    /// When false, `why` (when given) says what is wrong, empty when the attributes cannot be read.
    bool readTopology(PXR_NS::VtIntArray& counts, PXR_NS::VtIntArray& orders, PXR_NS::VtDoubleArray& knots,
                      std::string* why = nullptr) const;
    bool refCurvesAreValid() const;
    void updateRefCurves(BraidSet& braids) const;
    void updateBraidProperties(BraidSet& braids) const;
};

/// The attribute `name` of `prim` read as T at the default time, else `fallback`.
template <class T>
T ReadOr(const PXR_NS::UsdPrim& prim, const PXR_NS::TfToken& name, T fallback) {
    const PXR_NS::UsdAttribute attr = prim.GetAttribute(name);
    T value;
    if (attr && attr.Get(&value, PXR_NS::UsdTimeCode::Default())) return value;
    return fallback;
}

inline void AppendDoubles(std::vector<double>& out, const double* v, std::size_t n) { out.assign(v, v + n); }
inline void AppendDoubles(std::vector<double>& out, const PXR_NS::GfVec3d* v, std::size_t n) {
    out.resize(3 * n);
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) out[3 * i + k] = v[i][k];
}

/// One kind of curve samples (normals or radii) of every braid: per-braid counts, then the
/// values and parameters of all braids one after the other.
template <class V>
struct SampleArrays {
    PXR_NS::VtIntArray counts;
    PXR_NS::VtArray<V> values;
    PXR_NS::VtDoubleArray params;
    bool usable = false;

    /// Counts at the default time, values and parameters at `time` (through attributes or
    /// attribute queries); usable when every read succeeds, there are `numBraids` counts, none is
    /// negative and their sum is the number of values and of parameters.
    template <class Reader>
    void read(const PXR_NS::UsdAttribute& countsAttr, const Reader& valuesReader, const Reader& paramsReader,
              PXR_NS::UsdTimeCode time, std::size_t numBraids) {
        usable = false;
        if (!countsAttr || !countsAttr.Get(&counts, PXR_NS::UsdTimeCode::Default())) return;
        if (!valuesReader.Get(&values, time) || !paramsReader.Get(&params, time)) return;
        if (counts.size() != numBraids) return;
        std::uint64_t sum = 0;
        for (int c : counts) {
            if (c < 0) return;
            sum += static_cast<std::uint64_t>(c);
        }
        usable = sum == values.size() && sum == params.size();
    }

    /// Gives each present braid its slice (nothing when the kind is unusable); positions advance
    /// over empty slots too.
    void distribute(BraidSet& braids, std::vector<double> CurveData::*valuesMember,
                    std::vector<double> CurveData::*paramsMember, CurveData InputBraidData::*curveMember) const {
        std::size_t pos = 0;
        for (std::size_t i = 0; i < braids.getNumBraids(); ++i) {
            const std::size_t c = usable ? static_cast<std::size_t>(counts[i]) : 0;
            if (braids.getBraid(i)) {
                CurveData& curve = braids.editBraidData(i)->*curveMember;
                (curve.*valuesMember).clear();
                (curve.*paramsMember).clear();
                if (c > 0) {
                    AppendDoubles(curve.*valuesMember, values.cdata() + pos, c);
                    AppendDoubles(curve.*paramsMember, params.cdata() + pos, c);
                }
            }
            pos += c;
        }
    }
};

}  // namespace orvo::trelix::usd

#endif
