// Builds a stage from arbitrary usda text and reads every braid-curves prim in it into a braid set
// through the braid runtime's queries (topology, points, samples, reference curves, properties,
// render mode, wind, debris lists), at the default time and at a sampled one, then asks for time samples, the
// transform and the box. Every input must be read or refused: no crash, no read past an array.
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <schema/BraidCurves.h>
#include <schema/BraidDebris.h>
#include <usd/BraidCurvesQuery.h>
#include <usd/BraidDebrisQuery.h>
#include <usd/BraidWindMotionQuery.h>

#include <core/BraidSet.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzUsdStage.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Every braid's arrays agree with the counts the readers promise the braid library.
void checkSet(const orvo::trelix::BraidSet& set) {
    for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
        const orvo::trelix::SingleBraidData* b = set.getBraid(i);
        if (!b) continue;
        if (b->curve.cvs.size() % 4 || b->curve.normalValues.size() != 3 * b->curve.normalParams.size() ||
            b->curve.radiusValues.size() != b->curve.radiusParams.size())
            __builtin_trap();
        if (b->refCurve.cvs.size() % 4 || b->refCurve.normalValues.size() != 3 * b->refCurve.normalParams.size())
            __builtin_trap();
        if (b->windMotion && b->windMotion->curveVelocities.size() % 3) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UsdStageRefPtr stage = fuzzusd::StageFromInput(data, size, MAVO_SCHEMA_RESOURCES);
    if (!stage) return 0;
    // The first byte picks the sampled time.
    const double time = double(data[0] % 8) * 0.5;
    TfErrorMark mark;
    std::size_t seen = 0;
    for (const UsdPrim& prim : stage->Traverse()) {
        const jentra::trelix::usd::BraidCurves curves(prim);
        if (!curves || ++seen > 4) continue;
        const orvo::trelix::usd::BraidCurvesQuery q(curves);
        const orvo::trelix::usd::BraidWindMotionQuery wind(curves);
        const orvo::trelix::usd::BraidDebrisQuery debris(curves);
        std::size_t grouped = 0;
        for (std::size_t i = 0; i < debris.getNumDebrisNodes(); ++i) {
            grouped += debris.getNumPrototypesPerDebris()[i];
            (void)orvo::trelix::usd::GetDebrisFrameAndSeed(jentra::trelix::usd::BraidDebris(debris.getAllDebrisPrims()[i]));
        }
        if (grouped != debris.getNumPrototypes()) __builtin_trap();
        orvo::trelix::BraidSet set;
        for (const UsdTimeCode t : {UsdTimeCode::Default(), UsdTimeCode(time)}) {
            q.updateInputCurvesTopology(set);
            q.updateInputRefCurves(set);
            q.updateInputBraidProperties(set);
            q.updateInputCurvesPoints(set, t);
            q.updateInputCurvesSamples(set, t);
            q.updateInputRenderMode(set);
            wind.updateInputWindMotionProperties(set, t);
            checkSet(set);
        }
        std::vector<double> times;
        q.getCurveTimeSamples(times, GfInterval(-10, 10));
        q.getXformTimeSamples(times, GfInterval::GetFullInterval());
        wind.getWindMotionTimeSamples(times, GfInterval(0, 5));
        double m[16];
        q.getWorldXform(m, UsdTimeCode(time));
        (void)q.getBoundingBox(UsdTimeCode(time));
        (void)q.refCurvesAreValid();
        (void)q.pointsAreTimeVarying();
        (void)q.samplesAreTimeVarying();
        (void)q.xformIsTimeVarying();
        (void)wind.windMotionIsTimeVarying();
    }
    mark.Clear();
    return 0;
}
