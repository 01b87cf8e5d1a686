#ifndef TRELIXUSD_BRAIDWINDMOTIONQUERY_H
#define TRELIXUSD_BRAIDWINDMOTIONQUERY_H
// The wind on a braid-curves prim's fly-aways: the wind-motion prim its "WindMotion:Node" names
// (found once), and the prim's curve velocities, written into every braid's wind data at a time.
#include <pxr/base/gf/interval.h>
#include <pxr/usd/usd/timeCode.h>

#include <memory>
#include <vector>

namespace jentra::trelix::usd {
class BraidCurves;
}

namespace orvo::trelix {
class BraidSet;
}

namespace orvo::trelix::usd {

class BraidWindMotionQuery {
public:
    explicit BraidWindMotionQuery(const jentra::trelix::usd::BraidCurves& curves);
    ~BraidWindMotionQuery();
    BraidWindMotionQuery(const BraidWindMotionQuery&) = delete;
    BraidWindMotionQuery& operator=(const BraidWindMotionQuery&) = delete;

    /// Whether the velocities or any wind setting may vary; false without a wind-motion prim.
    bool windMotionIsTimeVarying() const;
    /// The velocities' and the wind settings' time samples inside the interval; false, with the
    /// list left as it was, without a wind-motion prim.
    bool getWindMotionTimeSamples(std::vector<double>& times, const PXR_NS::GfInterval& interval) const;
    /// Every braid's wind settings and its share of the velocities at `time`; without a
    /// wind-motion prim every braid's wind data is released.
    void updateInputWindMotionProperties(BraidSet& braids, PXR_NS::UsdTimeCode time) const;

private:
    struct Internals;
    std::unique_ptr<Internals> internals;
};

}  // namespace orvo::trelix::usd

#endif
