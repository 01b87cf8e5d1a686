#ifndef TRELIXUSD_BRAIDDEFORMERQUERY_H
#define TRELIXUSD_BRAIDDEFORMERQUERY_H
// The fly-away deformer of a braid-curves prim: the curves prim its "Deformer:Node" names, which
// carries the braid deformer API and holds every braid's guide curves. Binds each braid's
// fly-aways to its guides in their reference pose, and hands each braid its guides' current pose
// in the braid-curves prim's own space.
#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/matrix4d.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/timeCode.h>

#include <vector>

namespace jentra::trelix::usd {
class BraidCurves;
}

namespace orvo::trelix {
class BraidSet;
}

namespace orvo::trelix::usd {

class BraidDeformerQuery {
public:
    /// Only the first target counts, and only when it is an active curves prim with the braid
    /// deformer API (or its legacy form) applied.
    explicit BraidDeformerQuery(const jentra::trelix::usd::BraidCurves& curves);
    ~BraidDeformerQuery();
    BraidDeformerQuery(const BraidDeformerQuery&) = delete;
    BraidDeformerQuery& operator=(const BraidDeformerQuery&) = delete;

    /// Whether the guide points may vary (envelope, bias and transforms do not count).
    bool deformerIsTimeVarying() const;
    /// The guide points' time samples inside the interval; false, with the list untouched,
    /// without a deformer.
    bool getDeformerTimeSamples(std::vector<double>& times, const PXR_NS::GfInterval& interval) const;
    /// Binds every braid's fly-aways to its share of the reference guides; guide arrays that do
    /// not fit the braids remove every braid's deformer data.
    void updateDeformerBindings(BraidSet& braids) const;
    /// Writes the guides' pose of `time`, moved into the braid-curves prim's space by
    /// `curvesWorld` (its local-to-world matrix), with the envelope and profile bias into every
    /// braid that has deformer data; guide arrays that do not fit change nothing.
    void updateDeformerPose(BraidSet& braids, PXR_NS::UsdTimeCode time, const PXR_NS::GfMatrix4d& curvesWorld) const;

    const PXR_NS::UsdPrim& getDeformerPrim() const { return deformerPrim; }

private:
    PXR_NS::UsdPrim deformerPrim;
};

}  // namespace orvo::trelix::usd

#endif
