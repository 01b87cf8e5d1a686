// Builds a stage from arbitrary usda text and reads every braid-curves prim in it into a braid set
// through the braid runtime's queries (topology, points, samples, reference curves, properties,
// render mode, wind, debris lists and settings, deformer bindings and pose), at the default time and
// at a sampled one, then asks for time samples, the transform and the box; prims small enough to
// evaluate quickly then run the procedural's update and its fiber, hull and debris outputs. Every
// input must be read or refused: no crash, no read past an array, no index past the matrices.
#include <core/BraidSet.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <schema/BraidCurves.h>
#include <schema/BraidDebris.h>
#include <usd/BraidCurvesQuery.h>
#include <usd/BraidDebrisQuery.h>
#include <usd/BraidDeformerQuery.h>
#include <usd/BraidProcedural.h>
#include <usd/BraidWindMotionQuery.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBraidBudget.h"
#include "FuzzBraidOutcome.h"
#include "FuzzSeeds.h"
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

// What one evaluation may cost: the braid library sizes its strands and fibers from the prim's
// settings, so a prim asking for billions of them is a test of the machine, not of the readers.
// The set must fit the budget (FuzzBraidBudget.h) at each time the procedural evaluates; `moved`
// is false where the curves are those of the last check. Larger prims still go through every
// query above.
bool smallEnough(const orvo::trelix::BraidSet& set, bool moved) {
    std::size_t cvs = 0;
    for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
        const orvo::trelix::SingleBraidData* b = set.getBraid(i);
        if (b) cvs += b->curve.cvs.size() / 4 + b->refCurve.cvs.size() / 4;
    }
    return set.getNumBraids() <= 8 && cvs <= 256 && (!moved || fuzzbraidbudget::Fits(set));
}

void checkOutputs(const orvo::trelix::usd::BraidProcedural& p) {
    std::size_t vertices = 0;
    for (int n : p.vertexCounts) vertices += std::size_t(n);
    if (p.renderMode == 2 && p.points.size() != vertices) __builtin_trap();
    for (const PXR_NS::VtArray<int>& list : p.debrisProtoIndices)
        for (int i : list)
            if (i < 0 || std::size_t(i) >= p.debrisXforms.size()) __builtin_trap();
    if (p.renderMode == 1)
        for (int i : p.faceVertexIndices)
            if (i < 0 || std::size_t(i) >= p.points.size()) __builtin_trap();
}

// True when a prim of the input was evaluated; false when every prim was refused or left
// unevaluated by the budget (so the seeds that must be taken show that the budget lets them in).
// Reached() holds "built" when every prim evaluated gave hulls and fibers at each time.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzbraidbudget::OneThread();
    fuzzbraidoutcome::Listen();
    UsdStageRefPtr stage = fuzzusd::StageFromInput(data, size, MAVO_SCHEMA_RESOURCES);
    if (!stage) return false;
    // The first byte picks the sampled time.
    const double time = double(data[0] % 8) * 0.5;
    TfErrorMark mark;
    std::size_t seen = 0;
    bool evaluated = false, built = true;
    for (const UsdPrim& prim : stage->Traverse()) {
        const jentra::trelix::usd::BraidCurves curves(prim);
        if (!curves || ++seen > 4) continue;
        const orvo::trelix::usd::BraidCurvesQuery q(curves);
        const orvo::trelix::usd::BraidWindMotionQuery wind(curves);
        const orvo::trelix::usd::BraidDebrisQuery debris(curves);
        std::vector<double> times;
        std::size_t grouped = 0;
        for (std::size_t i = 0; i < debris.getNumDebrisNodes(); ++i) {
            grouped += debris.getNumPrototypesPerDebris()[i];
            (void)orvo::trelix::usd::GetDebrisFrameAndSeed(jentra::trelix::usd::BraidDebris(debris.getAllDebrisPrims()[i]));
        }
        if (grouped != debris.getNumPrototypes()) __builtin_trap();
        const orvo::trelix::usd::BraidDeformerQuery deformer(curves);
        orvo::trelix::BraidSet set;
        bool evaluate = true;
        for (const UsdTimeCode t : {UsdTimeCode::Default(), UsdTimeCode(time)}) {
            q.updateInputCurvesTopology(set);
            q.updateInputRefCurves(set);
            q.updateInputBraidProperties(set);
            q.updateInputCurvesPoints(set, t);
            q.updateInputCurvesSamples(set, t);
            q.updateInputRenderMode(set);
            wind.updateInputWindMotionProperties(set, t);
            for (std::size_t i = 0; i <= debris.getNumDebrisNodes(); ++i) debris.updateInputDebrisProperties(set, i);
            for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
                const orvo::trelix::SingleBraidData* b = set.getBraid(i);
                if (b && b->debris.size() != debris.getNumDebrisNodes()) __builtin_trap();
            }
            // Without strands no fly-away can be bound; the pose step still walks the guides.
            deformer.updateDeformerBindings(set);
            deformer.updateDeformerPose(set, t, GfMatrix4d(data[0] & 1 ? 2.0 : 1.0));
            checkSet(set);
            const bool moved =
                t == UsdTimeCode::Default() || q.pointsAreTimeVarying() || q.samplesAreTimeVarying();
            evaluate = evaluate && smallEnough(set, moved);
        }
        (void)deformer.deformerIsTimeVarying();
        deformer.getDeformerTimeSamples(times, GfInterval(-10, 10));
        if (evaluate) {
            evaluated = true;
            for (const unsigned mode : {1u, 2u}) {
                orvo::trelix::usd::BraidProcedural p(curves, mode, data[0] >> 3);
                p.updateTimeVaryingProperties();
                for (const UsdTimeCode t : {UsdTimeCode::Default(), UsdTimeCode(time)}) {
                    p.update(t);
                    if (mode == 1) {
                        p.updateOutputHullMeshes();
                        p.updateOutputHullDebris();
                    } else {
                        p.updateOutputFibersAndDebris(true);
                    }
                    checkOutputs(p);
                    built = built && !p.points.empty();
                }
            }
        }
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
    if (evaluated && built) fuzzseeds::Reached().insert("built");
    return evaluated;
}

}  // namespace

MAVO_FUZZ_READER_REACHING(readsIn)
