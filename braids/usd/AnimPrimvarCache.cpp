/*
 * Evaluates a braid procedural at the times a camera shutter covers and hands the resulting arrays
 * out as motion samples. updateCacheWithProcedural comes first for a new time: it builds the time
 * lists, sizes the vectors of the animated outputs, then steps the procedural through the times
 * and stores its arrays by index. The copy methods answer from these vectors, and an empty one is
 * filled with the procedural's current array on first request. A filled sample vector shares its
 * indices with its time list.
 */
#include "usd/AnimPrimvarCache.h"

#include <pxr/base/gf/interval.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
#include <limits>

#include "procedural/MavoAnimPrimvarCache.h"
#include "usd/BraidProcedural.h"
#include "usd/Primvars.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

namespace {

// Only these outputs get motion samples. Other dirty flags are masked off, so zero after the mask
// means that nothing sampled is animated.
constexpr unsigned kSampledOutputs = OutputHullPoints | OutputFiberPoints | OutputDebrisXforms;
constexpr unsigned kFrameM1 = 0x80, kLocalDensity = 0x10, kLocalDensityGradient = 0x20;

bool hullsActive(const BraidProcedural& p, unsigned out) {
    return p.renderMode == 1 && (out & OutputHullPoints);
}
bool fibersActive(const BraidProcedural& p, unsigned out) {
    return p.renderMode == 2 && (out & OutputFiberPoints);
}

void produceOutputs(BraidProcedural& p) {
    if (p.renderMode == 1) {
        p.updateOutputHullMeshes();
        p.updateOutputHullDebris();
    } else if (p.renderMode == 2) {
        p.updateOutputFibersAndDebris(true);
    }
}

template <class Array>
void store(std::vector<Array>& samples, std::size_t i, const Array& current) {
    // A vector that wasn't sized is left alone, since the index is out of range. IsIdentical
    // compares the shared storage, not the elements. If the procedural later writes to its own
    // array, that array detaches, so the stored sample keeps its values.
    if (i < samples.size() && !samples[i].IsIdentical(current)) samples[i] = current;
}

// A vector that took no part in the update answers with the procedural's current array, once.
template <class Array>
std::size_t transfer(std::vector<Array>& samples, const Array& current, const std::vector<double>& times,
                     UsdTimeCode time, std::size_t maxNumSamples, float* sampleTimes, VtValue* sampleValues) {
    // Tested before the vector is filled, so a call with no room for an answer doesn't fix the
    // current array as the sample.
    if (maxNumSamples == 0) return 0;
    if (samples.empty()) samples.push_back(current);
    return MavoTransferPrimvarSamples(samples, times, time, maxNumSamples, sampleTimes, sampleValues);
}

template <class Array>
std::size_t single(const Array& value, std::size_t maxNumSamples, float* sampleTimes, VtValue* sampleValues) {
    if (maxNumSamples == 0) return 0;
    sampleTimes[0] = 0.0f;
    sampleValues[0] = VtValue(value);
    return 1;
}

}  // namespace

void AnimPrimvarCache::updateCacheWithProcedural(BraidProcedural& p, UsdTimeCode time,
                                                 const SdfPath* cameraPath) {
    *this = AnimPrimvarCache();
    const unsigned outputFlags =
        p.identifyDirtyOutputFlags(p.detectTimeVaryingProperties()) & kSampledOutputs;

    // Stays invalid unless the path leads to a camera on the braid's stage; the time lists are
    // then empty and only the requested time is evaluated.
    UsdGeomCamera camera;
    if (cameraPath && !cameraPath->IsEmpty()) {
        const UsdPrim& braid = p.curvesQuery.getBraidCurvesPrim();
        if (braid) {
            const UsdPrim prim = braid.GetStage()->GetPrimAtPath(*cameraPath);
            if (prim && prim.IsA<UsdGeomCamera>()) camera = UsdGeomCamera(prim);
        }
    }
    if (camera) {
        double open = 0.0, close = 0.0;
        if (!camera.GetShutterOpenAttr().Get(&open, time)) open = 0.0;
        if (!camera.GetShutterCloseAttr().Get(&close, time)) close = 0.0;
        if (time.IsDefault()) {
            // UsdTimeCode stores the default time as NaN, so these values turn back into the
            // default time code when the samples are evaluated.
            open = close = std::numeric_limits<double>::quiet_NaN();
        } else {
            open += time.GetValue();
            close += time.GetValue();
        }
        // Both ends are excluded because they are added by hand below. At time 10, with a shutter
        // from -0.25 to 0.25 and a curve sample at 10, the list becomes 9.75, 10, 10.25. With the
        // ends included, a sample lying on one would appear twice.
        const GfInterval interval(open, close, false, false);
        p.getCurveTimeSamples(curveSampleTimes, interval);
        p.getXformTimeSamples(xformSampleTimes, interval);
        curveSampleTimes.insert(curveSampleTimes.begin(), open);
        xformSampleTimes.insert(xformSampleTimes.begin(), open);
        if (close != open && outputFlags != 0) {
            curveSampleTimes.push_back(close);
            xformSampleTimes.push_back(close);
        }
        resizePrimvarSamples(p, outputFlags);
    }

    // The requested time itself is evaluated last, whether or not it is a sample time.
    std::size_t current = curveSampleTimes.size();
    for (std::size_t i = 0; i < curveSampleTimes.size(); ++i) {
        // A sample at the requested time is skipped here and its index kept. For 9.75, 10, 10.25
        // at time 10, the order of evaluation is 9.75, 10.25, 10, and the last is stored at index
        // 1. This leaves the procedural at the requested time without evaluating that time twice.
        if (!time.IsDefault() && curveSampleTimes[i] == time.GetValue()) {
            current = i;
            continue;
        }
        p.update(UsdTimeCode(curveSampleTimes[i]));
        produceOutputs(p);
        pushPrimvarSamples(p, outputFlags, i);
    }
    p.update(time);
    produceOutputs(p);
    if (current < curveSampleTimes.size()) pushPrimvarSamples(p, outputFlags, current);

    xformSamples.reserve(xformSampleTimes.size());
    // The transforms are read through the curves query with no call to update, which would move
    // the procedural off the requested time.
    for (double t : xformSampleTimes) {
        GfMatrix4d m(1.0);
        p.curvesQuery.getWorldXform(m.data(), UsdTimeCode(t));
        xformSamples.push_back(m);
    }
}

void AnimPrimvarCache::resizePrimvarSamples(const BraidProcedural& p, unsigned out) {
    const std::size_t n = curveSampleTimes.size();
    if (hullsActive(p, out)) {
        hullPointSamples.resize(n);
        hullNormalSamples.resize(n);
    }
    if (fibersActive(p, out)) {
        fiberPointSamples.resize(n);
        if (p.primvarFlags & kFrameM1) fiberNormalSamples.resize(n);
        if (p.primvarFlags & kLocalDensity) localDensitySamples.resize(n);
        if (p.primvarFlags & kLocalDensityGradient) localDensityGradientSamples.resize(n);
    }
    if (out & OutputDebrisXforms) debrisXformSamples.resize(n);
}

// Hulls and fibers both arrive in the procedural's `points` and `normals`, so the render mode
// decides which vectors take them. The conditions must match those in resizePrimvarSamples, as
// store drops an output that wasn't sized there.
void AnimPrimvarCache::pushPrimvarSamples(const BraidProcedural& p, unsigned out, std::size_t i) {
    if (hullsActive(p, out)) {
        store(hullPointSamples, i, p.points);
        store(hullNormalSamples, i, p.normals);
    }
    if (fibersActive(p, out)) {
        store(fiberPointSamples, i, p.points);
        if (p.primvarFlags & kFrameM1) store(fiberNormalSamples, i, p.normals);
        if (p.primvarFlags & kLocalDensity) store(localDensitySamples, i, p.localDensity);
        if (p.primvarFlags & kLocalDensityGradient)
            store(localDensityGradientSamples, i, p.localDensityGradient);
    }
    if (out & OutputDebrisXforms) store(debrisXformSamples, i, p.debrisXforms);
}

std::size_t AnimPrimvarCache::copyXformSamples(const BraidProcedural& p, UsdTimeCode time,
                                               std::size_t maxNumSamples, float* sampleTimes,
                                               GfMatrix4d* sampleValues) const {
    if (maxNumSamples == 0) return 0;
    const double base = time.IsDefault() ? 0.0 : time.GetValue();
    // Without a camera there are no samples, and the procedural's current transform goes out alone
    // at offset 0.
    if (xformSampleTimes.empty() || xformSamples.empty()) {
        sampleTimes[0] = 0.0f;
        sampleValues[0] = p.worldXform;
        return 1;
    }
    const std::size_t m = std::min({maxNumSamples, xformSampleTimes.size(), xformSamples.size()});
    for (std::size_t i = 0; i < m; ++i) {
        // Subtracting in double before narrowing keeps small shutter offsets exact at large time
        // codes. Samples 9.75, 10 and 10.25 at time 10 give -0.25, 0 and 0.25; with room for two,
        // the last is left out.
        sampleTimes[i] = float(xformSampleTimes[i] - base);
        sampleValues[i] = xformSamples[i];
    }
    return m;
}

std::size_t AnimPrimvarCache::copyPrimvarSamples(const TfToken& key, const BraidProcedural& p,
                                                 UsdTimeCode time, std::size_t maxNumSamples,
                                                 float* sampleTimes, VtValue* sampleValues) {
    if (maxNumSamples == 0) return 0;
    // Authored primvars win over computed ones: an authored `displayColor` hides the procedural's
    // colors. They are read at the requested time only, and a failed read still counts as one
    // sample, holding an empty value.
    for (const UsdGeomPrimvar& pv : p.authoredPrimvars) {
        if (pv.GetPrimvarName() != key) continue;
        VtValue value;
        if (!pv.Get(&value, time)) value = VtValue();
        sampleValues[0] = value;
        sampleTimes[0] = 0.0f;
        return 1;
    }
    const std::vector<double>& T = curveSampleTimes;
    if (p.renderMode == 1) {
        if (key == UsdGeomTokens->points)
            return transfer(hullPointSamples, p.points, T, time, maxNumSamples, sampleTimes, sampleValues);
        if (key == UsdGeomTokens->normals)
            return transfer(hullNormalSamples, p.normals, T, time, maxNumSamples, sampleTimes, sampleValues);
        return 0;
    }
    if (p.renderMode != 2) return 0;
    if (key == UsdGeomTokens->points)
        return transfer(fiberPointSamples, p.points, T, time, maxNumSamples, sampleTimes, sampleValues);
    // Values passed to single have no motion samples; they come from the procedural as it was last
    // evaluated.
    if (key == UsdGeomTokens->widths) return single(p.widths, maxNumSamples, sampleTimes, sampleValues);
    if (key == HdTokens->displayColor) return single(p.colors, maxNumSamples, sampleTimes, sampleValues);
    if (key == PrimvarTokenId) return single(p.fiberIds, maxNumSamples, sampleTimes, sampleValues);
    if (key == PrimvarTokenGroomHairLength || key == PrimvarTokenHairLength)
        return single(p.fiberLengths, maxNumSamples, sampleTimes, sampleValues);
    if (key == PrimvarTokenRefPose) return single(p.refPoints, maxNumSamples, sampleTimes, sampleValues);
    // If the primvar's flag was off during the update, its vector is empty and transfer answers
    // with the current array; the two density keys below work the same way.
    if (key == PrimvarTokenNormals)
        return transfer(fiberNormalSamples, p.normals, T, time, maxNumSamples, sampleTimes, sampleValues);
    if (key == PrimvarTokenLocalDensity)
        return transfer(localDensitySamples, p.localDensity, T, time, maxNumSamples, sampleTimes,
                        sampleValues);
    if (key == PrimvarTokenLocalDensityGrad)
        return transfer(localDensityGradientSamples, p.localDensityGradient, T, time, maxNumSamples,
                        sampleTimes, sampleValues);
    return 0;
}

std::size_t AnimPrimvarCache::copyDebrisSamples(const BraidProcedural& p, UsdTimeCode time,
                                                std::size_t maxNumSamples, float* sampleTimes,
                                                VtValue* sampleValues) {
    // Neither render mode nor key is checked here; without stored samples the current matrices go
    // out as a single sample.
    return transfer(debrisXformSamples, p.debrisXforms, curveSampleTimes, time, maxNumSamples, sampleTimes,
                    sampleValues);
}

}  // namespace orvo::trelix::usd
