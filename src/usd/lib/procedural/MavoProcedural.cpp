// The fur-node procedural: construction and the staged update.
#include "procedural/MavoProcedural.h"

#include <YMavoClump.h>
#include <YMavoDebris.h>
#include <YMavoDebrisInstance.h>
#include <YMavoFur.h>
#include <YMavoFurColour.h>
#include <YMavoSkinning.h>
#include <YMavoStrand.h>
#include <YMavoStrandVertexBVH.h>
#include <YMavoSubd.h>
#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/usd/prim.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "procedural/MavoPrimvars.h"
#include "schema/furNode.h"
#include "schema/tokens.h"
#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Vertices per strand of a groom before its pose is read.
constexpr std::size_t kInitialVerticesPerStrand = 12;
// Output primvars whose values come from the groom pose: newly wanted, they make it re-read.
constexpr unsigned kPoseDerivedPrimvars = 0x20e;
constexpr unsigned kRefPositionPrimvars =
    MavoPrimvars::LocalDensity | MavoPrimvars::Pref | MavoPrimvars::BasePref;

}  // namespace

MavoProcedural::MavoProcedural(const jentra::MavoUsdFurNode& furNode, unsigned primvarFlags)
    : furNodeQuery(furNode),
      furGeoCache(furNode),
      intersectorQuery(furNode),
      cameraQuery(furNode.GetPrim().GetStage()),
      furWorldXform(1.0),
      authoredPrimvars(MavoPrimvars::GetAuthoredPrimvars(furNode.GetPrim())),
      fur(new YMavoFur(nullptr, kInitialVerticesPerStrand)),
      debrisQuery(furNode) {
    prototypeInstanceCounts.assign(debrisQuery.getNumPrototypes(), 0);
    setOutputPrimvars(primvarFlags | MavoPrimvars::GetEnforcedPrimvars(furNode.GetPrim()));
    InitializeSkinningCache(skinningCache, furNode);
    // The empty prototype slots only give each debris object its prototype count; the instancers
    // use the prototype prims themselves.
    for (std::size_t i = 0; i < debrisQuery.getNumDebrisNodes(); ++i) {
        debris.emplace_back(new YMavoDebris(fur.get()));
        debris.back()->editPrototypeSubdKits().assign(debrisQuery.getNumPrototypesPerDebris()[i], nullptr);
    }
}

MavoProcedural::~MavoProcedural() {
    // Every debris object goes before the groom it was made for.
    for (std::unique_ptr<YMavoDebris>& d : debris) {
        d->editPrototypeSubdKits().clear();
        d.reset();
    }
}

void MavoProcedural::setOutputPrimvars(unsigned flags) {
    if (flags & kPoseDerivedPrimvars & ~primvarCache.outputPrimvars) dirtyFlags |= GroomFile;
    primvarCache.outputPrimvars = flags;
}

unsigned MavoProcedural::detectTimeVaryingProperties() const {
    unsigned flags = 0;
    if (const MavoFurGeoQuery* q = furGeoCache.furGeoQuery.get()) {
        if (q->pointsMightBeTimeVarying()) flags |= FurGeoPose;
        if (q->xformMightBeTimeVarying()) flags |= FurGeoXform;
    }
    for (const MavoSkinningCacheEntry& e : skinningCache) {
        const MavoSkinningNodeQuery& q = *e.query;
        if ((q.envelopeAttr && q.envelopeAttr.ValueMightBeTimeVarying()) ||
            (q.clingPowerAttr && q.clingPowerAttr.ValueMightBeTimeVarying()) ||
            (q.wetnessBiasAttr && q.wetnessBiasAttr.ValueMightBeTimeVarying()))
            flags |= DeformerControls;
        if (q.pointsQuery.ValueMightBeTimeVarying()) flags |= DeformerPose;
    }
    for (const MavoFurGeoQuery& q : intersectorQuery.intersectorQueries)
        if (q.pointsMightBeTimeVarying() || q.xformMightBeTimeVarying()) {
            flags |= IntersectorPose;
            break;
        }
    if (cameraOptsAreEnabled() && (cameraQuery.cameraIsTimeVarying() || (flags & 0x510)))
        flags |= RenderedStrands;
    return flags;
}

unsigned MavoProcedural::getGeometricAttrsFromFlags(unsigned flags) const {
    unsigned attrs = 0;
    if (flags & 0x809)
        attrs = Topology | Points | CurveWidths | Primvars | DebrisIndices | DebrisXforms;
    else if (flags & Widths)
        attrs = CurveWidths;
    if (flags & Colors) attrs |= Primvars;
    if (flags & 0x7d0) {
        attrs |= Points | DebrisXforms;
        if (primvarCache.outputPrimvars & 0x43) attrs |= Primvars;
    }
    if (flags & FurGeoXform) attrs |= Transform | DebrisTransform;
    if (flags & DebrisStrandIDs) attrs |= DebrisIndices | DebrisXforms;
    if (flags & DebrisProperties) attrs |= DebrisXforms;
    return attrs;
}

bool MavoProcedural::cameraOptsAreEnabled() const {
    if (!cameraQuery.hasCamera()) return false;
    float scale = 1.0f;
    if (furNodeQuery.getBackFaceCullingDensityScale(scale) && scale < 1.0f) return true;
    return furNodeQuery.getFrustumCullingDensityScale(scale) && scale < 1.0f;
}

void MavoProcedural::getPositionsTimeSamples(std::vector<double>& times, const GfInterval& interval) const {
    times.clear();
    if (const MavoFurGeoQuery* q = furGeoCache.furGeoQuery.get()) {
        std::vector<double> samples;
        if (q->pointsQuery.GetTimeSamplesInInterval(interval, &samples))
            MavoUtils::MergeTimeSamples(times, samples);
    }
    // A groom animated only through its skinning geometry still moves at those samples.
    for (const MavoSkinningCacheEntry& e : skinningCache) {
        std::vector<double> samples;
        if (e.query->pointsQuery.GetTimeSamplesInInterval(interval, &samples))
            MavoUtils::MergeTimeSamples(times, samples);
    }
    if (cameraOptsAreEnabled()) {
        std::vector<double> samples;
        if (cameraQuery.getTimeSamples(samples, interval)) MavoUtils::MergeTimeSamples(times, samples);
    }
}

void MavoProcedural::getXformTimeSamples(std::vector<double>& times, const GfInterval& interval) const {
    times.clear();
    if (const MavoFurGeoQuery* q = furGeoCache.furGeoQuery.get())
        q->xformQuery.getTimeSamplesInInterval(interval, times);
}

GfRange3d MavoProcedural::getExtent() const {
    const Ybbox3<float>& box = fur->strandBoundingBox();
    return GfRange3d(GfVec3d(box.min.x, box.min.y, box.min.z), GfVec3d(box.max.x, box.max.y, box.max.z));
}

bool MavoProcedural::update(UsdTimeCode time) {
    if (!(time == lastTime)) {
        dirtyFlags |= timeVaryingFlags;
        lastTime = time;
    }
    return updateGroomFile() && updateWidths() && updateColors() && updateVisibleStrands() &&
           updatePrimvarCache() && updateDeformerBindings() && updateFurGeoPose(time) &&
           updateFurGeoXform(time) && updateDeformerControls(time) && updateDeformerPose(time) &&
           updateIntersectorPose(time) && updateRenderedStrands(time) && updateDebrisStrandIDs() &&
           updateDebrisProperties(time) && rerootStrands() && applyDeformers() && applyIntersectors(time) &&
           applyCameraBasedOptimisations(time) && computeDebrisInstances();
}

bool MavoProcedural::updateGroomFile() {
    // The bindings are made against the groom pose, so a pending rebinding re-reads it; the
    // ignored set is not consulted here.
    if (!(dirtyFlags & (GroomFile | DeformerBindings))) return true;
    clearPrimvarCache();
    if (!furNodeQuery.readGroomPose(*fur)) return false;
    fur->captureStrandsToSnapshot();
    fur->clearStrandsWrapData();
    TfToken mode;
    if (furNodeQuery.deformationModeAttr &&
        furNodeQuery.deformationModeAttr.Get(&mode, UsdTimeCode::Default()) &&
        mode == jentra::MavoUsdTokens->wrap)
        fur->captureStrandsWrapData(false);
    dirtyFlags &= ~GroomFile;
    dirtyFlags |= 0x1fe;
    return true;
}

bool MavoProcedural::updateWidths() {
    if (!due(Widths)) return true;
    if (!furNodeQuery.readStrandWidth(*fur)) return false;
    dirtyFlags &= ~Widths;
    return true;
}

bool MavoProcedural::updateColors() {
    if (!due(Colors)) return true;
    dirtyFlags &= ~Colors;
    TfToken property;
    if (furNodeQuery.displayPropertyAttr &&
        furNodeQuery.displayPropertyAttr.Get(&property, UsdTimeCode::Default()) && !property.IsEmpty()) {
        VtArray<int> ids;
        if (furNodeQuery.getClumpIDs(ids, property) && ids.size() >= fur->numStrands()) {
            YMavoFurColour::ColourStrandsFromAttrValues(*fur, ids.cdata(), 1);
            return true;
        }
        if (YMavoFurColour::ColourStrandsFromAttr(*fur, property.GetText())) return true;
    }
    GfVec3f root, tip;
    if (furNodeQuery.rootColorAttr && furNodeQuery.rootColorAttr.Get(&root, UsdTimeCode::Default()) &&
        furNodeQuery.tipColorAttr && furNodeQuery.tipColorAttr.Get(&tip, UsdTimeCode::Default())) {
        fur->displayRootColour(YMavoColour3<float>(root[0], root[1], root[2]));
        fur->displayTipColour(YMavoColour3<float>(tip[0], tip[1], tip[2]));
        fur->resetStrandColours(true);
    }
    return true;
}

bool MavoProcedural::updateVisibleStrands() {
    if (!due(VisibleStrands)) return true;
    dirtyFlags |= DeformerBindings | RenderedStrands | DebrisStrandIDs | RerootStrands;
    const std::size_t count = fur->numStrands();
    // Zapped ids outside the groom name no strand: they are dropped rather than handed on.
    VtArray<int> zapped;
    std::vector<unsigned> ids;
    if (furNodeQuery.zappedStrandsAttr && furNodeQuery.zappedStrandsAttr.Get(&zapped, UsdTimeCode::Default()))
        for (int z : zapped)
            if (z >= 0 && std::size_t(z) < count) ids.push_back(static_cast<unsigned>(z));
    fur->maskDisableStrandsInList(ids.data(), ids.size(), true);
    float scale = 1.0f;
    if (!furNodeQuery.densityScaleAttr || !furNodeQuery.densityScaleAttr.Get(&scale, UsdTimeCode::Default()))
        scale = 1.0f;
    scale = scale >= 0.0f ? std::min(scale, 1.0f) : (scale < 0.0f ? 0.0f : 1.0f);
    // The strand ratio thins the density further but never raises it.
    const float ratio = strandRatio * scale;
    scale = ratio >= 0.0f ? std::min(ratio, scale) : 0.0f;
    const std::size_t kept =
        std::min(count, static_cast<std::size_t>(std::floor(double(count) * double(scale) + 0.5)));
    ids.clear();
    for (std::size_t s = kept; s < count; ++s) ids.push_back(static_cast<unsigned>(s));
    if (!ids.empty()) fur->maskDisableStrandsInList(ids.data(), ids.size(), false);
    std::size_t enabled = 0;
    for (std::size_t s = 0; s < kept; ++s) enabled += fur->strand(s)->isEnabled() ? 1 : 0;
    visibleStrands.clear();
    visibleStrands.reserve(enabled);
    for (std::size_t s = 0; s < kept; ++s)
        if (fur->strand(s)->isEnabled()) visibleStrands.push_back(fur->strand(s));
    dirtyFlags &= ~VisibleStrands;
    clearPrimvarCache();
    renderedStrandsTime = UsdTimeCode::Default();
    return true;
}

bool MavoProcedural::updatePrimvarCache() {
    if ((primvarCache.outputPrimvars & kRefPositionPrimvars) && !primvarCache.refPositions) {
        const std::size_t n = fur->numVerticesPerStrand();
        std::unique_ptr<std::vector<float>> ref(new std::vector<float>());
        ref->reserve(visibleStrands.size() * n * 3);
        for (const YMavoStrand* s : visibleStrands) {
            const Yvec3<float>* v = s->vertices();
            for (std::size_t k = 0; k < n; ++k) ref->insert(ref->end(), {v[k].x, v[k].y, v[k].z});
        }
        primvarCache.refPositions = std::move(ref);
    }
    PrimvarCache& c = primvarCache;
    if ((c.outputPrimvars & MavoPrimvars::LocalDensity) && c.densityRange[0] == 0.0f &&
        c.densityRange[1] == 0.0f) {
        TfToken source;
        const auto& q = furNodeQuery;
        if (!(q.localDensityRadiusAttr &&
              q.localDensityRadiusAttr.Get(&c.densityRadius, UsdTimeCode::Default()) &&
              q.localDensityFractionOfStrandsAttr &&
              q.localDensityFractionOfStrandsAttr.Get(&c.densityFraction, UsdTimeCode::Default()) &&
              q.localDensitySourcePoseAttr &&
              q.localDensitySourcePoseAttr.Get(&source, UsdTimeCode::Default()))) {
            c.densityRadius = 1.0f;
            c.densityFraction = 1.0f;
            source = jentra::MavoUsdTokens->current;
        }
        YMavoStrandVertexBVH tree;
        tree.build(visibleStrands.data(), visibleStrands.size(), false, -1.0f);
        tree.fractionOfStrands() = std::min(std::max(double(c.densityFraction), 0.0), 1.0);
        std::vector<float> densities;
        std::vector<Yvec3<float>> gradients;
        const Yvec2<float> range =
            tree.computeLocalDensities(densities, gradients, c.densityRadius, true, nullptr);
        if (source == jentra::MavoUsdTokens->groom) {
            std::unique_ptr<std::vector<float>> cached(new std::vector<float>(densities));
            for (const Yvec3<float>& g : gradients) cached->insert(cached->end(), {g.x, g.y, g.z});
            c.groomDensities = std::move(cached);
        }
        c.densityRange[0] = range.x;
        c.densityRange[1] = range.y;
    }
    return true;
}

bool MavoProcedural::updateDeformerBindings() {
    if (!due(DeformerBindings)) return true;
    const int* groomIds = YMavoClump::GetClumpIdValues(*fur, "");
    // Every binding is made against the groom pose.
    fur->restoreStrandsFromSnapshot();
    dirtyFlags |= RerootStrands | ApplyDeformers;
    const std::size_t strands = fur->numStrands();
    for (MavoSkinningCacheEntry& e : skinningCache) {
        TfToken region;
        if (!e.query->clumpRegionAttr || !e.query->clumpRegionAttr.Get(&region, UsdTimeCode::Default()))
            region = TfToken();
        const bool isDefault = region.IsEmpty() || region == jentra::MavoUsdTokens->default_;
        // The controller reads one id per strand: a region that covers fewer strands is not used.
        VtArray<int> regionIds;
        std::vector<std::uint32_t> ids;
        if (furNodeQuery.getClumpIDs(regionIds, region) && !regionIds.empty() && regionIds.size() >= strands)
            ids.assign(regionIds.begin(), regionIds.begin() + std::ptrdiff_t(strands));
        else if (isDefault && groomIds)
            ids.assign(groomIds, groomIds + strands);
        e.controller->setClumpIDsForBindings(ids.empty() ? nullptr : ids.data());
        if (!e.query->updateBindings(*e.controller, *fur))
            std::fputs("  *** COULD NOT UPDATE BINDINGS\n", stderr);
        e.controller->setClumpIDsForBindings(nullptr);
    }
    dirtyFlags &= ~DeformerBindings;
    return true;
}

bool MavoProcedural::updateFurGeoPose(UsdTimeCode time) {
    if (!due(FurGeoPose)) return true;
    const MavoFurGeoQuery* query = furGeoCache.furGeoQuery.get();
    VtArray<GfVec3f> points;
    if (!query || !query->getPoints(points, time)) return true;
    YMavoSubd& surface = fur->subd();
    // A short array would be read past its end: the surface keeps its vertices.
    if (surface.numHullVertices() != 0 && points.size() < surface.numHullVertices()) return true;
    surface.updateVertices(reinterpret_cast<const float*>(points.cdata()), 3,
                           static_cast<const float*>(nullptr));
    dirtyFlags &= ~FurGeoPose;
    dirtyFlags |= RerootStrands;
    return true;
}

bool MavoProcedural::updateFurGeoXform(UsdTimeCode time) {
    if (!due(FurGeoXform)) return true;
    dirtyFlags |= DeformerXform;
    const MavoFurGeoQuery* query = furGeoCache.furGeoQuery.get();
    if (query && query->getWorldXform(furWorldXform, time)) {
        dirtyFlags &= ~FurGeoXform;
        return true;
    }
    furWorldXform.SetIdentity();
    return true;
}

bool MavoProcedural::updateDeformerControls(UsdTimeCode time) {
    if (!due(DeformerControls)) return true;
    for (MavoSkinningCacheEntry& e : skinningCache) e.query->updateControls(*e.controller, time);
    dirtyFlags &= ~DeformerControls;
    dirtyFlags |= DeformerPose;
    return true;
}

bool MavoProcedural::updateDeformerPose(UsdTimeCode time) {
    if (!(dirtyFlags & (DeformerPose | DeformerXform)) || (ignoredFlags & (DeformerPose | DeformerXform)))
        return true;
    // A deformer that cannot pose the groom fails the update: the strands would otherwise keep the
    // pose of the time before, or take a point that is not finite, and be shown as this time's.
    // The pose stays due, so the next time tries again.
    for (MavoSkinningCacheEntry& e : skinningCache) {
        std::string why;
        if (e.query->updatePose(*e.controller, time, furWorldXform, &why) &&
            !e.controller->updateBones(*fur, 1.0f))
            why = "its bones do not follow the guides";
        if (why.empty()) continue;
        TF_WARN("%s: the deformer %s cannot pose the groom at time %s: %s",
                furNodeQuery.furNodePrim().GetPath().GetText(), e.primPath.GetText(),
                TfStringify(time).c_str(), why.c_str());
        return false;
    }
    dirtyFlags &= ~(DeformerPose | DeformerXform);
    dirtyFlags |= RerootStrands | ApplyDeformers;
    return true;
}

bool MavoProcedural::updateIntersectorPose(UsdTimeCode) {
    if (!due(IntersectorPose)) return true;
    dirtyFlags &= ~IntersectorPose;
    dirtyFlags |= RerootStrands | ApplyIntersectors;
    return true;
}

bool MavoProcedural::updateRenderedStrands(UsdTimeCode time) {
    if (!due(RenderedStrands)) return true;
    // Every sample inside one frame's shutter interval shares one selection: snap to the opening
    // of the frame whose interval is centred nearest.
    double open = 0, close = 0;
    if (!cameraQuery.getShutterValues(open, close, time)) open = close = 0;
    UsdTimeCode snapped = time;
    if (time.IsNumeric()) {
        const double t = time.GetValue();
        const double d = std::floor(t + 0.5 - (open + close) * 0.5);
        if (open + d <= t && t <= close + d) snapped = UsdTimeCode(open + d);
    }
    if (!(snapped.IsNumeric() && renderedStrandsTime.IsNumeric() && snapped == renderedStrandsTime)) {
        renderedStrandsTime = snapped;
        dirtyFlags |= CameraBasedOptimisations;
    }
    dirtyFlags &= ~RenderedStrands;
    return true;
}

bool MavoProcedural::updateDebrisStrandIDs() {
    if (!due(DebrisStrandIDs)) return true;
    prototypeInstanceCounts.assign(debrisQuery.getNumPrototypes(), 0);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < debris.size(); ++i) {
        debrisQuery.updateInputStrandIDs(*debris[i], i);
        for (const auto& entry : debris[i]->debrisInstanceMap())
            for (const YMavoDebrisInstance& instance : entry.second) {
                const std::size_t slot = offset + std::size_t(instance.prototypeID());
                if (slot < prototypeInstanceCounts.size()) ++prototypeInstanceCounts[slot];
            }
        offset += debrisQuery.getNumPrototypesPerDebris()[i];
    }
    dirtyFlags &= ~DebrisStrandIDs;
    dirtyFlags |= DebrisInstances;
    return true;
}

bool MavoProcedural::updateDebrisProperties(UsdTimeCode time) {
    if (!due(DebrisProperties)) return true;
    for (std::size_t i = 0; i < debris.size(); ++i)
        debrisQuery.updateInputDebrisProperties(*debris[i], i, time);
    dirtyFlags &= ~DebrisProperties;
    dirtyFlags |= DebrisInstances;
    return true;
}

bool MavoProcedural::rerootStrands() {
    if (!due(RerootStrands)) return true;
    // From the snapshot, so deformation never accumulates from one update to the next.
    fur->rerootStrands(1.0f, true, true, false);
    dirtyFlags &= ~RerootStrands;
    dirtyFlags |= ApplyDeformers | ApplyIntersectors | DebrisInstances;
    return true;
}

bool MavoProcedural::applyDeformers() {
    if (!due(ApplyDeformers)) return true;
    for (const MavoSkinningCacheEntry& e : skinningCache)
        if (!e.controller->applySkinning(*fur)) {
            std::fputs("  *** COULD NOT APPLY SKINNING\n", stderr);
            // The retry re-roots first: the controllers before this one have already deformed
            // the strands, and deformation must never accumulate.
            dirtyFlags |= RerootStrands;
            return false;
        }
    dirtyFlags &= ~ApplyDeformers;
    dirtyFlags |= ApplyIntersectors | DebrisInstances;
    return true;
}

bool MavoProcedural::applyIntersectors(UsdTimeCode time) {
    if (!due(ApplyIntersectors)) return true;
    const std::size_t m = intersectorQuery.getNumIntersectors();
    if (m == 0) return true;
    std::vector<std::unique_ptr<YMavoSubd>> surfaces;
    std::vector<const YMavoSubd*> kept;
    for (std::size_t i = 0; i < m; ++i) {
        std::unique_ptr<YMavoSubd> s(new YMavoSubd());
        if (!intersectorQuery.updateInputIntersector(*s, i, time, furWorldXform)) continue;
        kept.push_back(s.get());
        surfaces.push_back(std::move(s));
    }
    fur->clipStrandsAgainstIntersectors(visibleStrands.data(), visibleStrands.size(), kept.data(),
                                        kept.size());
    dirtyFlags &= ~ApplyIntersectors;
    dirtyFlags |= DebrisInstances;
    return true;
}

bool MavoProcedural::applyCameraBasedOptimisations(UsdTimeCode time) {
    if (!due(CameraBasedOptimisations)) return true;
    const jentra::MavoUsdFurNode node(furNodeQuery.furNodePrim());
    auto read = [](const UsdAttribute& a, float& v) { return a && a.Get(&v, UsdTimeCode::Default()); };
    float e = 1.0f;
    if (!read(node.GetWidthCompensationAttr(), e)) e = 1.0f;
    // Written so that a NaN exponent falls to the floor too: std::max would keep it and make every width NaN.
    if (!(e >= 0.0001f)) e = 0.0001f;
    const std::size_t n = visibleStrands.size();
    std::vector<float> scales;
    if (cameraOptsAreEnabled()) {
        std::vector<std::uint64_t> bits;
        // Culled strands are thinned by the test's density scale; which survive depends on their
        // index alone, so a strand that stays culled keeps its fate from frame to frame.
        auto thin = [&](float scale) {
            scales.resize(n, 1.0f);
            const long total = static_cast<long>(std::min(n, bits.size() * 64));
#pragma omp parallel for schedule(static)
            for (long i = 0; i < total; ++i)
                if (bits[std::size_t(i) / 64] >> (std::size_t(i) % 64) & 1u) scales[std::size_t(i)] *= scale;
        };
        float b = 1, a = 0, f = 1, o = 0;
        if (read(node.GetBackFaceCullingDensityScaleAttr(), b) &&
            read(node.GetBackFaceCullingMinFaceAngleAttr(), a) && b < 1.0f &&
            cameraQuery.updateBackfaceCulledStrands(bits, visibleStrands.data(), n, furWorldXform, time, a))
            thin(b);
        bits.clear();
        if (read(node.GetFrustumCullingDensityScaleAttr(), f) &&
            read(node.GetFrustumCullingPlaneOffsetAttr(), o) && f < 1.0f &&
            cameraQuery.updateFrustumCulledStrands(bits, visibleStrands.data(), n, furWorldXform, time, o))
            thin(f);
    }
    float density = 1.0f;
    if (!read(furNodeQuery.densityScaleAttr, density)) density = 1.0f;
    density = density >= 0.0f ? std::min(density, 1.0f) : (density < 0.0f ? 0.0f : 1.0f);
    const float g = std::pow(density, e);
    renderedStrands.clear();
    renderedWidthFactors.clear();
    renderedStrands.reserve(n);
    renderedWidthFactors.reserve(n);
    const std::size_t scaled = std::min(n, scales.size());
    for (std::size_t i = 0; i < scaled; ++i) {
        const float s = scales[i];
        if (float(n) * s > float(i)) {
            renderedStrands.push_back(visibleStrands[i]);
            renderedWidthFactors.push_back(std::pow(s, e) * g);
        }
    }
    for (std::size_t i = scaled; i < n; ++i) {
        renderedStrands.push_back(visibleStrands[i]);
        renderedWidthFactors.push_back(g);
    }
    dirtyFlags &= ~CameraBasedOptimisations;
    return true;
}

bool MavoProcedural::computeDebrisInstances() {
    if (!due(DebrisInstances)) return true;
    for (std::unique_ptr<YMavoDebris>& d : debris) d->updateDebrisInstancesOnAllStrands();
    dirtyFlags &= ~DebrisInstances;
    return true;
}
