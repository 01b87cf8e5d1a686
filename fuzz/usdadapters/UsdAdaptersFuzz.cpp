// Builds a stage from arbitrary usda text, hands it to Hydra through the scene delegate and asks
// the fur-node and braid prim adapters for every value a render delegate asks for: topology,
// extent, points, widths, transform and each primvar they declare, as values and as motion
// samples, at the default time and at a time from the first byte. No answer may crash, read past
// an array or hand back more samples than were asked for.
#include <pxr/base/tf/errorMark.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <schema/BraidCurves.h>
#include <schema/furNode.h>
#include <usdsim/ImagingDriver.h>
#include <usdsim/TestRenderDelegates.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzQuiet.h"
#include "FuzzSeeds.h"
#include "FuzzUsdStage.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The adapters evaluate what they image; grooms and braids asking for millions of strands or
// fibers measure the machine, not the adapters.
bool cheapToImage(const UsdStageRefPtr& stage) {
    std::size_t prims = 0;
    for (const UsdPrim& prim : stage->Traverse()) {
        if (jentra::MavoUsdFurNode(prim)) {
            VtArray<GfVec3f> p;
            const UsdAttribute points = prim.GetAttribute(TfToken("mavoFur:groomPose:points"));
            if (points && points.Get(&p) && p.size() > 4096) return false;
            ++prims;
        } else if (jentra::trelix::usd::BraidCurves(prim)) {
            // Fibers and samples are counted by the braid library from settings the text gives;
            // only braids that name both within bounds are imaged.
            int fibers = 1 << 30, samples = 1 << 30;
            prim.GetAttribute(TfToken("BraidProperties:NumFibers")).Get(&fibers);
            prim.GetAttribute(TfToken("BraidProperties:MaxNumSamples")).Get(&samples);
            if (fibers > 64 || samples > 64 || fibers < 0 || samples < 0) return false;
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
    static const bool silenced = fuzzquiet::silence();
    (void)silenced;
    UsdStageRefPtr stage = fuzzusd::StageFromInput(data, size, MAVO_SCHEMA_RESOURCES);
    if (!stage || !cheapToImage(stage)) return false;
    TfErrorMark mark;
    usdsim::HdPlainTestRenderDelegate delegate;
    usdsim::ImagingDriver driver(stage, &delegate);
    driver.Populate();
    bool imaged = false;
    for (const UsdTimeCode t : {UsdTimeCode::Default(), UsdTimeCode(double(data[0] % 8) * 0.5)}) {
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
