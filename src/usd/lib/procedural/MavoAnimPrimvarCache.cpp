/*
 * Fills a per-time cache of motion samples for one fur node and answers sample requests from it.
 * An update empties the arrays, picks sample times across the shutter, evaluates the procedural at
 * those times and stores the outputs that vary. A copy call then hands over the stored arrays, or
 * fills one sample from the procedural's current state when an output was not sampled. That
 * fallback is why the update must end with the procedural evaluated at the requested time. The
 * sample arrays run parallel to sampleTimes, while xforms runs parallel to xformTimes.
 */
#include "procedural/MavoAnimPrimvarCache.h"

#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/usd/usdGeom/tokens.h>

#include "procedural/MavoPrimvars.h"
#include "procedural/MavoProcedural.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The geometric outputs that are motion-sampled: points, primvars, the transforms and the debris
// instance transforms.
constexpr unsigned kSampledGeometry = 0xDA;

// One sample, from the procedural's current state, for an output that the update did not sample.
template <class Array, class Get>
void ensureOne(std::vector<Array>& samples, Get get) {
    // Arrays already stored by the update win. A sample filled here stays in the cache, so later
    // requests share it until the next update clears it.
    if (!samples.empty()) return;
    samples.emplace_back();
    get(samples.back());
}

// A single sample computed afresh: offset 0, result 1.
template <class Array, class Get>
std::size_t single(std::size_t maxSamples, float* times, VtValue* values, Get get) {
    // Nothing is kept in the cache on this path: the array is computed again at each request and
    // reflects whatever time the procedural was last evaluated at.
    if (maxSamples == 0) return 0;
    Array a;
    get(a);
    times[0] = 0.0f;
    values[0] = VtValue(a);
    return 1;
}

}  // namespace

// Gives a slot per sample time to the outputs selected by both masks. The others stay empty, which
// is the signal the copy methods use to compute a single sample on demand. With three sample times
// and just the Points bit set in geo, points gets three slots and normals none.
void MavoAnimPrimvarCache::resizePrimvarSamples(unsigned geo, unsigned out) {
    const std::size_t n = sampleTimes.size();
    if (geo & MavoProcedural::Points) points.resize(n);
    if (geo & MavoProcedural::DebrisXforms) debrisXforms.resize(n);
    if (geo & MavoProcedural::Primvars) {
        if (out & MavoPrimvars::FrameM1) normals.resize(n);
        // Densities and gradients must be sized together, because pushPrimvarSamples checks k
        // against densities alone before it indexes both. The strand base points and normals below
        // are tied in the same way.
        if (out & MavoPrimvars::LocalDensity) {
            densities.resize(n);
            densityGradients.resize(n);
        }
        if (out & MavoPrimvars::BasePoints) {
            strandBasePoints.resize(n);
            strandBaseNormals.resize(n);
        }
    }
}

// Stores the procedural's present state in slot k, so the caller must have evaluated it at
// sampleTimes[k] just before. The size checks make this do nothing for outputs that
// resizePrimvarSamples left empty.
void MavoAnimPrimvarCache::pushPrimvarSamples(const MavoProcedural& p, std::size_t k, unsigned geo,
                                              unsigned out) {
    if ((geo & MavoProcedural::Points) && k < points.size()) p.getVertexPositions(points[k]);
    if ((geo & MavoProcedural::DebrisXforms) && k < debrisXforms.size())
        p.getDebrisInstanceXforms(debrisXforms[k]);
    if (geo & MavoProcedural::Primvars) {
        if ((out & MavoPrimvars::FrameM1) && k < normals.size()) p.getVertexNormals(normals[k]);
        if ((out & MavoPrimvars::LocalDensity) && k < densities.size())
            p.getVertexDensities(densities[k], densityGradients[k]);
        if ((out & MavoPrimvars::BasePoints) && k < strandBasePoints.size())
            p.getUniformStrandBase(strandBasePoints[k], strandBaseNormals[k]);
    }
}

void MavoAnimPrimvarCache::updateCacheWithProcedural(MavoProcedural& p, UsdTimeCode time,
                                                     const SdfPath& camera) {
    // Outputs that do not vary this time are not refilled below, so anything left here would be
    // handed out as if it belonged to the new time.
    xformTimes.clear();
    sampleTimes.clear();
    xforms.clear();
    points.clear();
    normals.clear();
    densities.clear();
    densityGradients.clear();
    strandBasePoints.clear();
    strandBaseNormals.clear();
    debrisXforms.clear();
    // An output is sampled over the shutter when something it depends on varies in time; for
    // primvars, out further limits the work to those the procedural is set to output.
    const unsigned geo = p.getGeometricAttrsFromFlags(p.detectTimeVaryingProperties()) & kSampledGeometry;
    const unsigned out = p.getOutputPrimvars();
    if (!camera.IsEmpty() && p.cameraQuery.hasCamera() && camera == p.cameraQuery.cameraPrim.GetPath()) {
        // Zeros matter when the shutter query fails before writing: start and end then coincide
        // and one sample time results.
        double open = 0, close = 0;
        p.cameraQuery.getShutterValues(open, close, time);
        // The shutter values are offsets from the frame. At time 10 with open -0.25 and close
        // 0.25, start is 9.75 and end is 10.25. A default time has no frame to offset, so both
        // ends stay at default and are treated as 0 below.
        const UsdTimeCode start = time.IsNumeric() ? UsdTimeCode(time.GetValue() + open) : time;
        const UsdTimeCode end = time.IsNumeric() ? UsdTimeCode(time.GetValue() + close) : time;
        const double a = start.IsNumeric() ? start.GetValue() : 0.0,
                     b = end.IsNumeric() ? end.GetValue() : 0.0;
        // Both ends are open because the shutter ends are added by hand below; a closed interval
        // would list an authored sample at 9.75 twice. With an authored sample at 10, the times
        // become 9.75, 10 and 10.25.
        const GfInterval inside(a, b, false, false);
        p.getPositionsTimeSamples(sampleTimes, inside);
        p.getXformTimeSamples(xformTimes, inside);
        sampleTimes.insert(sampleTimes.begin(), a);
        xformTimes.insert(xformTimes.begin(), a);
        // The closing time is added when the shutter has a width and some sampled geometry varies.
        // Otherwise the opening sample is enough to describe a still node.
        if (!(start == end) && geo != 0) {
            sampleTimes.push_back(b);
            xformTimes.push_back(b);
        }
        // This has to follow the last change to sampleTimes, since the arrays are sized from its
        // length.
        resizePrimvarSamples(geo, out);
    }
    // One camera-based selection per update: made afresh at the first evaluation, then kept.
    p.renderedStrandsTime = UsdTimeCode::Default();
    bool haveCurrent = false;
    std::size_t current = 0;
    for (std::size_t k = 0; k < sampleTimes.size(); ++k) {
        // The sample that falls on the requested time is put off to the final evaluation, which is
        // needed anyway. For times 9.75, 10 and 10.25 at time 10, the order is 9.75, 10.25, 10,
        // and slot 1 is filled last.
        if (time.IsNumeric() && sampleTimes[k] == time.GetValue()) {
            haveCurrent = true;
            current = k;
            continue;
        }
        p.update(sampleTimes[k]);
        pushPrimvarSamples(p, k, geo, out);
        // From the second evaluation on, the strand selection made by the first is reused.
        // Choosing strands again per sample could change the strand count between samples, and
        // motion samples must match element by element.
        p.setIgnoredFlags(MavoProcedural::RenderedStrands);
    }
    // Runs even when there are no sample times, and leaves the procedural at the requested time
    // for the outputs that are computed on demand.
    p.update(time);
    if (haveCurrent) pushPrimvarSamples(p, current, geo, out);
    // The ignored flag must not outlive this update, or the next one would keep the old strand
    // selection.
    p.setIgnoredFlags(0);
    for (double t : xformTimes) {
        GfMatrix4d m(1.0);
        const MavoFurGeoQuery* q = p.furGeoCache.furGeoQuery.get();
        // A missing query or a failed lookup gives identity, so xforms keeps one entry per
        // transform time and the two vectors stay aligned.
        if (q && !q->getWorldXform(m, t)) m.SetIdentity();
        xforms.push_back(m);
    }
}

std::size_t MavoAnimPrimvarCache::copyXformSamples(const MavoProcedural& p, UsdTimeCode time,
                                                   std::size_t maxSamples, float* times,
                                                   GfMatrix4d* values) const {
    if (maxSamples == 0) return 0;
    // Without shutter samples, the procedural's current world transform stands in as one sample at
    // offset 0.
    if (xforms.empty()) {
        times[0] = 0.0f;
        values[0] = p.furWorldXform;
        return 1;
    }
    // When the buffers are too small, the latest samples are the ones dropped.
    const std::size_t count = std::min(maxSamples, xforms.size());
    // For times 9.75 and 10.25 requested at 10, the offsets are -0.25 and 0.25. A default time
    // subtracts nothing.
    const double base = time.IsNumeric() ? time.GetValue() : 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        times[k] = xformTimes.empty() ? 0.0f : static_cast<float>(xformTimes[k] - base);
        values[k] = xforms[k];
    }
    return count;
}

std::size_t MavoAnimPrimvarCache::copyDebrisSamples(const MavoProcedural& p, UsdTimeCode time,
                                                    std::size_t maxSamples, float* times, VtValue* values) {
    if (maxSamples == 0) return 0;
    ensureOne(debrisXforms, [&](VtArray<GfMatrix4d>& a) { p.getDebrisInstanceXforms(a); });
    return MavoTransferPrimvarSamples(debrisXforms, sampleTimes, time, maxSamples, times, values);
}

std::size_t MavoAnimPrimvarCache::copyPrimvarSamples(const TfToken& name, const MavoProcedural& p,
                                                     UsdTimeCode time, std::size_t maxSamples, float* times,
                                                     VtValue* values) {
    using Vec3Array = VtArray<GfVec3f>;
    if (maxSamples == 0) return 0;
    // The order of the name tests sets priority. Points and widths are tested before the authored
    // primvars, so an authored primvar of either name does not replace them, whereas one named
    // displayColor, or like a generated primvar below, is returned instead of the computed value.
    if (name == UsdGeomTokens->points) {
        ensureOne(points, [&](Vec3Array& a) { p.getVertexPositions(a); });
        return MavoTransferPrimvarSamples(points, sampleTimes, time, maxSamples, times, values);
    }
    if (name == UsdGeomTokens->widths)
        return single<VtArray<float>>(maxSamples, times, values,
                                      [&](VtArray<float>& a) { p.getVertexWidths(a); });
    if (const UsdGeomPrimvar* authored = MavoPrimvars::FindPrimvar(p.authoredPrimvars, name)) {
        VtValue v;
        authored->Get(&v, time);
        times[0] = 0.0f;
        values[0] = v;
        return 1;
    }
    static const TfToken displayColor("displayColor");
    if (name == displayColor)
        return single<Vec3Array>(maxSamples, times, values, [&](Vec3Array& a) { p.getVertexColors(a); });
    const MavoPrimvars pv;
    if (name == pv.frame_m1) {
        ensureOne(normals, [&](Vec3Array& a) { p.getVertexNormals(a); });
        return MavoTransferPrimvarSamples(normals, sampleTimes, time, maxSamples, times, values);
    }
    if (name == pv.localDensity || name == pv.localDensityGradient) {
        // One call produces both arrays, so both are rebuilt if either is missing, and asking for
        // one also prepares the other.
        if (densities.empty() || densityGradients.empty()) {
            densities.assign(1, VtArray<float>());
            densityGradients.assign(1, Vec3Array());
            p.getVertexDensities(densities[0], densityGradients[0]);
        }
        return name == pv.localDensity
                   ? MavoTransferPrimvarSamples(densities, sampleTimes, time, maxSamples, times, values)
                   : MavoTransferPrimvarSamples(densityGradients, sampleTimes, time, maxSamples, times,
                                                values);
    }
    if (name == pv.base_points || name == pv.base_normals) {
        // Base points and base normals also come from a single call and are replaced as a pair.
        if (strandBasePoints.empty() || strandBaseNormals.empty()) {
            strandBasePoints.assign(1, Vec3Array());
            strandBaseNormals.assign(1, Vec3Array());
            p.getUniformStrandBase(strandBasePoints[0], strandBaseNormals[0]);
        }
        return MavoTransferPrimvarSamples(name == pv.base_points ? strandBasePoints : strandBaseNormals,
                                          sampleTimes, time, maxSamples, times, values);
    }
    // From here on the outputs have no motion samples: one array is computed per request and
    // returned at offset 0.
    if (name == pv.pref)
        return single<Vec3Array>(maxSamples, times, values, [&](Vec3Array& a) { p.getVertexRefPose(a); });
    if (name == pv.base_pref)
        return single<Vec3Array>(maxSamples, times, values,
                                 [&](Vec3Array& a) { p.getUniformBaseRefPose(a); });
    if (name == pv.id)
        return single<VtArray<int>>(maxSamples, times, values,
                                    [&](VtArray<int>& a) { p.getUniformStrandIds(a); });
    if (name == pv.base_st)
        return single<VtArray<GfVec2f>>(maxSamples, times, values,
                                        [&](VtArray<GfVec2f>& a) { p.getUniformSurfaceUVs(a); });
    if (name == pv.base_st_mapId)
        return single<VtArray<int>>(maxSamples, times, values,
                                    [&](VtArray<int>& a) { p.getUniformMapId(a); });
    if (name == pv.worldToTextureSpaceFaceAreaRatio)
        return single<VtArray<float>>(maxSamples, times, values, [&](VtArray<float>& a) {
            p.getUniformWorldToTextureSpaceFaceAreaRatio(a);
        });
    // Both names are answered with the same hair length array.
    if (name == pv.lengthref || name == pv.length)
        return single<VtArray<float>>(maxSamples, times, values,
                                      [&](VtArray<float>& a) { p.getUniformHairLength(a); });
    // Any other groom attribute the adapter declared: one sample of the procedural's current value.
    values[0] = p.getExtraStrandPrimvarValue(name.GetText());
    times[0] = 0.0f;
    // An empty value is reported as no samples, although the first slot of both buffers has been
    // written by then.
    return values[0].IsEmpty() ? 0 : 1;
}
