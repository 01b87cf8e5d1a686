// Builds a stage from arbitrary usda text, hands it to Hydra through the scene delegate and asks
// the fur-node and braid prim adapters for every value a render delegate asks for: topology,
// extent, points, widths, transform and each primvar they declare, as values and as motion
// samples, at the default time and at a time from the first byte. No answer may crash, read past
// an array or hand back more samples than were asked for.
#include <core/BraidSet.h>
#include <core/CurveGenerator.h>
#include <omp.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <schema/BraidCurves.h>
#include <schema/furNode.h>
#include <usd/BraidCurvesQuery.h>
#include <usdsim/ImagingDriver.h>
#include <usdsim/TestRenderDelegates.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzQuiet.h"
#include "FuzzSeeds.h"
#include "FuzzUsdStage.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The samples the braid library takes along a strand of this curve: its count over the curve's
// world-space control points (row vectors through `M`, 16 row-major doubles); 0 when unusable.
unsigned long samplesAlong(const orvo::trelix::CurveGenerator& g, const orvo::trelix::CurveData& c,
                           const double* M) {
    if (!c.isUsable()) return 0;
    std::vector<double> w(c.cvs);
    for (std::size_t i = 0; M && i < c.numCVs(); ++i) {
        const double* v = &c.cvs[4 * i];
        for (int k = 0; k < 3; ++k)
            w[4 * i + k] = v[0] * M[k] + v[1] * M[4 + k] + v[2] * M[8 + k] + v[3] * M[12 + k];
    }
    const unsigned degree = static_cast<unsigned>(c.knots.size() - c.numCVs() + 1);
    return g.estimateOutputNumSamples(reinterpret_cast<const double(*)[4]>(w.data()),
                                      static_cast<unsigned>(c.numCVs()), c.knots.data(), degree);
}

// Whether the braid library samples every strand of the braid prim at most `limit` times, at the
// default time and at `t`. Prims of the first schema version give a sample count that the library
// turns into a rate over the rest curve, at most 5000 samples whatever the prim's own maximum says:
// the count is measured here as the library takes it (the posed curve in world space, and the rest
// curve, whose count the posed curve takes when it is valid).
bool fewSamples(const UsdPrim& prim, UsdTimeCode t, unsigned long limit) {
    const orvo::trelix::usd::BraidCurvesQuery q{jentra::trelix::usd::BraidCurves(prim)};
    orvo::trelix::BraidSet set;
    q.updateInputCurvesTopology(set);
    q.updateInputRefCurves(set);
    q.updateInputBraidProperties(set);
    for (const UsdTimeCode time : {UsdTimeCode::Default(), t}) {
        q.updateInputCurvesPoints(set, time);
        double M[16];
        const bool placed = q.getWorldXform(M, time);
        for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
            const orvo::trelix::SingleBraidData* b = set.getBraid(i);
            if (!b) continue;
            orvo::trelix::CurveGenerator g;
            g.setCurveProperties(b->curveProperties);
            if (std::max(samplesAlong(g, b->curve, placed ? M : nullptr),
                         samplesAlong(g, b->refCurve, nullptr)) > limit)
                return false;
        }
    }
    return true;
}

// The adapters evaluate what they image; grooms and braids asking for millions of strands or
// fibers measure the machine, not the adapters.
bool cheapToImage(const UsdStageRefPtr& stage, UsdTimeCode t) {
    std::size_t prims = 0;
    for (const UsdPrim& prim : stage->Traverse()) {
        if (jentra::MavoUsdFurNode(prim)) {
            VtArray<GfVec3f> p;
            const UsdAttribute points = prim.GetAttribute(TfToken("mavoFur:groomPose:points"));
            if (points && points.Get(&p) && p.size() > 4096) return false;
            ++prims;
        } else if (jentra::trelix::usd::BraidCurves(prim)) {
            // Fibers and samples are counted by the braid library from settings the text gives;
            // only braids that name both within bounds, and whose strands the library samples
            // within them, are imaged.
            int fibers = 1 << 30, samples = 1 << 30;
            prim.GetAttribute(TfToken("BraidProperties:NumFibers")).Get(&fibers);
            prim.GetAttribute(TfToken("BraidProperties:MaxNumSamples")).Get(&samples);
            if (fibers > 64 || samples > 64 || fibers < 0 || samples < 0) return false;
            // A hull fit costs more than in proportion to the samples along a braid: the closer a
            // neighbour's samples lie, the more of its segments each section ray meets. Along a
            // braid three units long one fit under the sanitizers took 0.7 s at 500 samples, 10 s
            // at 2000 and 64 s at 5000, which prims of the first schema version reach whatever
            // their MaxNumSamples says; each curve of a prim is a braid of its own.
            if (!fewSamples(prim, t, 64)) return false;
            ++prims;
        }
    }
    return prims > 0 && prims <= 4;
}

void ask(usdsim::ImagingDriver& driver, const SdfPath& path, UsdTimeCode t) {
    (void)driver.GetTopology(path, t);
    (void)driver.GetExtent(path, t);
    for (const TfToken& key : {HdTokens->points, HdTokens->widths, HdTokens->transform, HdTokens->displayColor}) {
        (void)driver.Get(path, key, t);
    }
    constexpr std::size_t kMax = 4;
    float times[kMax];
    VtValue values[kMax];
    for (const HdPrimvarDescriptor& d : driver.Primvars(path)) {
        (void)driver.Get(path, d.name, t);
        const std::size_t n = driver.SamplePrimvar(path, d.name, t, kMax, times, values);
        // More samples may exist than fit; the count says so, but only kMax were written.
        (void)n;
    }
}

// True when a fur-node or braid prim was imaged.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool silenced = [] {
        // One thread: the braids are small, and under the sanitizers the hull fit's workers slow
        // each other down: a braid of 500 samples took 0.7 s on one thread, 16 s on sixteen.
        omp_set_num_threads(1);
        return fuzzquiet::silence();
    }();
    (void)silenced;
    UsdStageRefPtr stage = fuzzusd::StageFromInput(data, size, MAVO_SCHEMA_RESOURCES);
    if (!stage) return false;
    const UsdTimeCode later(double(data[0] % 8) * 0.5);
    if (!cheapToImage(stage, later)) return false;
    TfErrorMark mark;
    usdsim::HdPlainTestRenderDelegate delegate;
    usdsim::ImagingDriver driver(stage, &delegate);
    driver.Populate();
    bool imaged = false;
    for (const UsdTimeCode t : {UsdTimeCode::Default(), later}) {
        driver.UpdateForTime(t);
        for (const SdfPath& path : driver.CachePaths()) {
            const UsdPrim prim = driver.Prim(path);
            if (jentra::MavoUsdFurNode(prim) || jentra::trelix::usd::BraidCurves(prim)) imaged = true;
            ask(driver, path, t);
        }
    }
    mark.Clear();
    return imaged;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
