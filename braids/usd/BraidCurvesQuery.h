#ifndef TRELIXUSD_BRAIDCURVESQUERY_H
#define TRELIXUSD_BRAIDCURVESQUERY_H
// The reader between one braid-curves prim and the braid library's braid set: curve topology,
// points and samples of a time, reference curves, braid properties, render mode, time variance,
// time samples, the world transform and the local bounding box. Nothing here reports errors: a
// failed or inconsistent read empties what it feeds.
#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/range3d.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/timeCode.h>

#include <memory>
#include <vector>

#include "procedural/MavoXformQuery.h"

namespace jentra::trelix::usd {
class BraidCurves;
}

namespace orvo::trelix {
class BraidSet;
}

namespace orvo::trelix::usd {

/// The transform stack of a prim: the groom evaluation's, shared as it is.
using XformQuery = ::MavoXformQuery;

class BraidCurvesQuery {
public:
    explicit BraidCurvesQuery(const jentra::trelix::usd::BraidCurves& curves);
    ~BraidCurvesQuery();
    BraidCurvesQuery(const BraidCurvesQuery&) = delete;
    BraidCurvesQuery& operator=(const BraidCurvesQuery&) = delete;

    bool pointsAreTimeVarying() const;
    /// Whether any of the four sample value and parameter arrays may vary.
    bool samplesAreTimeVarying() const;
    /// Whether any entry of the transform walk may vary.
    bool xformIsTimeVarying() const;
    /// Whether the current and the reference topology agree.
    bool refCurvesAreValid() const;

    /// The points' and the sample arrays' time samples inside the interval; always true.
    bool getCurveTimeSamples(std::vector<double>& times, const PXR_NS::GfInterval& interval) const;
    /// The transform walk's time samples inside the interval; false when an entry cannot be read,
    /// with what was merged before it left in the list.
    bool getXformTimeSamples(std::vector<double>& times, const PXR_NS::GfInterval& interval) const;
    /// The world matrix at `time` as 16 row-major doubles (row vectors).
    bool getWorldXform(double* matrix, PXR_NS::UsdTimeCode time) const;
    const PXR_NS::UsdPrim& getBraidCurvesPrim() const;
    /// The points' box grown by the braid radius, in the prim's own space; the empty box (largest
    /// float to minus the largest float) without readable points.
    PXR_NS::GfRange3d getBoundingBox(PXR_NS::UsdTimeCode time) const;

    /// Sizes the braid set from the curve topology (read at the default time); an invalid topology
    /// leaves it without slots.
    void updateInputCurvesTopology(BraidSet& braids) const;
    /// Writes the points of `time` into the braids' control points; unreadable or too few points
    /// leave the set without slots.
    void updateInputCurvesPoints(BraidSet& braids, PXR_NS::UsdTimeCode time) const;
    /// Writes the normal and radius samples of `time`; a kind that is unusable stays empty.
    void updateInputCurvesSamples(BraidSet& braids, PXR_NS::UsdTimeCode time) const;
    void updateInputRenderMode(BraidSet& braids) const;
    void updateInputRefCurves(BraidSet& braids) const;
    void updateInputBraidProperties(BraidSet& braids) const;

    struct Internals;

private:
    std::unique_ptr<Internals> internals;
};

}  // namespace orvo::trelix::usd

#endif
