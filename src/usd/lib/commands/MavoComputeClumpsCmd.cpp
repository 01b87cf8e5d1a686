#include "commands/MavoComputeClumpsCmd.h"

#include <YMavoClump.h>
#include <YMavoClumpVolumes.h>
#include <YMavoFur.h>
#include <YMavoStrand.h>
#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xformOp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "commands/MavoCmdFrame.h"
#include "commands/MavoGroomPose.h"
#include "procedural/MavoProcedural.h"
#include "procedural/MavoXformQuery.h"
#include "schema/clumpRegion.h"
#include "schema/furNode.h"
#include "schema/skinningCurves.h"
#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The nearest ancestor of `path` that the stage holds; invalid above a root prim.
UsdPrim FindParentPrim(const UsdStagePtr& stage, const SdfPath& path) {
    if (path.IsRootPrimPath() || path.IsAbsoluteRootPath() || path.IsEmpty()) return UsdPrim();
    const SdfPath parent = path.GetParentPath();
    const UsdPrim prim = stage->GetPrimAtPath(parent);
    return prim ? prim : FindParentPrim(stage, parent);
}

// The clump count asked for as a share of the enabled strands, rounded to the nearest. A share that
// is not a number, or is not positive, asks for none. Detection lists the enabled strands only and
// makes no more clumps than it lists, so a larger count, up to an infinite share, is that count.
long long ClumpsByRatio(std::size_t enabledStrands, float ratio) {
    const double enabled = double(enabledStrands);
    const double count = enabled * double(ratio) + 0.5;
    if (!(count > 0.0)) return 0;
    if (count >= enabled) return static_cast<long long>(enabledStrands);
    return static_cast<long long>(count);
}

// K-means ends by itself once an iteration changes no clump; this bounds the iterations of one
// that keeps changing (a point that rounding moves back and forth), each a pass over every strand.
constexpr int MostKMeansIterations = 1000;

}  // namespace

MavoComputeClumpsCmd::MavoComputeClumpsCmd(const UsdPrim& furNodePrim, const MavoUsdCmd::ComputeClumpsParams& params)
    : furNodePrim(furNodePrim), params(params) {}

MavoComputeClumpsCmd::~MavoComputeClumpsCmd() = default;

int MavoComputeClumpsCmd::execute(UsdStageRefPtr workStage) {
    const jentra::MavoUsdFurNode fur(furNodePrim);
    if (!fur) return 1;
    procedural = std::make_unique<MavoProcedural>(fur, 0u);
    procedural->updateTimeVaryingProperties();
    // A groom that cannot be evaluated (a deformer that cannot be applied, say) would give clumps
    // and guides of strands the fur node never shows.
    if (!procedural->update(UsdTimeCode::EarliestTime())) return 5;
    clumpIds.clear();
    if (params.detectClumps)
        detectClumps(workStage);
    else if (params.buildClumpCurves != 0 || params.buildSurfaces)
        getClumpsFromAttr();
    else
        return 2;
    if (clumpIds.empty()) return 2;
    return params.buildClumpCurves != 0 ? buildCurves(workStage) : 0;
}

void MavoComputeClumpsCmd::detectClumps(UsdStageRefPtr& workStage) {
    YMavoFur* groom = procedural->fur.get();
    if (!groom) return;
    const long long N =
        std::max<long long>(params.numClumps, ClumpsByRatio(groom->numEnabledStrands(), params.clumpsRatio));
    if (N <= 0) {
        TF_WARN("ComputeClumps - %s: numClumps %d and clumpsRatio %s ask for no clumps; none are detected",
                furNodePrim.GetPath().GetText(), params.numClumps, TfStringify(params.clumpsRatio).c_str());
        return;
    }
    // The region the ids go to. An empty name reads as the default region wherever regions are
    // read, so it is written there too; a name that cannot name an instance of the region schema
    // gets no region, and the detection, which could be stored nowhere, is not run.
    const TfToken instance = params.regionName.empty() ? jentra::MavoUsdTokens->default_ : TfToken(params.regionName);
    if (!jentra::MavoUsdClumpRegion::CanApply(furNodePrim, instance)) return;
    const std::string name =
        params.regionName.empty() || params.regionName == "default" ? YMavoClump::DefaultAttrName : params.regionName;
    if (params.clusteringMode == 1 || params.clusteringMode == 2)
        YMavoClump::UpdateClumpsSpectral(*groom, static_cast<unsigned long>(N), params.radius,
                                         static_cast<unsigned>(std::max(params.numNgbs, 0)), params.rootTipBias,
                                         params.clusteringMode - 1, true, name.c_str());
    else {
        int iterations = std::max(params.numIterKMeans, 0);
        if (iterations > MostKMeansIterations) {
            TF_WARN(
                "ComputeClumps - %s: numIterKMeans %d is more than the %d k-means iterations run; %d are run "
                "(k-means stops early once no strand changes clump)",
                furNodePrim.GetPath().GetText(), iterations, MostKMeansIterations, MostKMeansIterations);
            iterations = MostKMeansIterations;
        }
        YMavoClump::UpdateClumpsKMeans(
            *groom, static_cast<unsigned long>(N), static_cast<unsigned long>(iterations),
            static_cast<unsigned>(params.strandModeKMeans), true, name.c_str(), true);
    }
    const YMavoStrandAttributes::Attribute<int>* attr = YMavoClump::GetAttrClumpId(*groom, name.c_str());
    if (!attr || attr->numStrands() == 0 || attr->values().empty()) return;
    clumpIds.assign(attr->values().begin(), attr->values().begin() + attr->numStrands());

    UsdPrim prim = workStage->GetPrimAtPath(furNodePrim.GetPath());
    if (!prim) prim = workStage->DefinePrim(furNodePrim.GetPath(), TfToken());
    const jentra::MavoUsdClumpRegion region = jentra::MavoUsdClumpRegion::Apply(prim, instance);
    if (!region || !region.CreateClumpIDsAttr().Set(clumpIds, UsdTimeCode::Default())) clumpIds.clear();
}

void MavoComputeClumpsCmd::getClumpsFromAttr() {
    clumpIds.clear();
    VtArray<int> ids;
    if (procedural->furNodeQuery.getClumpIDs(ids, TfToken(params.regionName))) clumpIds = ids;
}

int MavoComputeClumpsCmd::buildCurves(UsdStageRefPtr& workStage) {
    const YMavoFur* groom = procedural->fur.get();
    // The volumes read one id per strand: a region shorter than the groom is not clumping data.
    if (!groom || clumpIds.size() < groom->numStrands()) return 3;
    YMavoClumpVolumes volumes;
    if (!volumes.initialize(*groom, clumpIds.cdata(), true, -1.0f)) return 3;
    const std::size_t K = volumes.numClumps();
    // By strand index: an update that has to read the groom pose again replaces every strand, so
    // neither these nor the volumes' strands may be held across one as addresses.
    std::vector<std::vector<std::size_t>> selected(K);
    for (std::size_t c = 0; c < K; ++c) {
        std::vector<const YMavoStrand*> chosen;
        if (params.buildClumpCurves == 1) {
            if (const YMavoStrand* s = volumes.computeMedianCurveStrand(int(c), params.strandLengthThreshold))
                chosen.push_back(s);
        } else if (params.buildClumpCurves == 2) {
            volumes.computeMeanCurveStrands(chosen, int(c), params.strandLengthThreshold);
        }
        for (const YMavoStrand* s : chosen) selected[c].push_back(s->index());
    }
    YMavoFur::StrandList bound = groom->strands();

    const SdfPath path = params.outPrimPath.IsAbsolutePath() ? params.outPrimPath
                                                             : params.outPrimPath.MakeAbsolutePath(furNodePrim.GetPath());
    if (!MavoUsdCmdFrame::OutputPathFits("ComputeClumps", furNodePrim, path)) return 4;
    const UsdGeomBasisCurves curves = UsdGeomBasisCurves::Define(workStage, path);
    if (!curves) return 4;
    curves.CreateTypeAttr().Set(UsdGeomTokens->linear);
    curves.CreateBasisAttr().Set(UsdGeomTokens->bspline);
    curves.CreateWrapAttr().Set(UsdGeomTokens->nonperiodic);
    curves.ClearXformOpOrder();
    const jentra::MavoUsdSkinningCurves skinning = jentra::MavoUsdSkinningCurves::Apply(curves.GetPrim());
    skinning.CreateClumpRegionAttr().Set(TfToken(params.regionName));
    skinning.CreateDegreeAttr().Set(2);
    const UsdGeomXformOp xformOp = curves.MakeMatrixXform();

    std::vector<double> times = params.timeCodes, samples, xformSamples;
    MavoUtils::CleanUpTimeSamples(times);
    procedural->getPositionsTimeSamples(samples, GfInterval::GetFullInterval());
    procedural->getXformTimeSamples(xformSamples, GfInterval::GetFullInterval());
    MavoUtils::MergeTimeSamples(samples, xformSamples);
    MavoUtils::ComputeRelevantEvaluationTimes(times, samples, params.interval);

    MavoXformQuery::Stack parentStack;
    MavoXformQuery::InitializeXformQueryStack(parentStack, FindParentPrim(furNodePrim.GetStage(), path), 0);

    const UsdAttribute countsAttr = curves.CreateCurveVertexCountsAttr(), pointsAttr = curves.CreatePointsAttr();
    UsdTimeCode previous = UsdTimeCode::Default();
    for (const double tv : times) {
        const UsdTimeCode t(tv);
        // Of the steps that can fail, a later time runs only the skinning, which refuses only what
        // the first update fixed (the bindings, the groom's strand and vertex counts, the bones'
        // count); the check stays for any step that comes to read its input at the time.
        if (!procedural->update(t)) return 5;
        groom = procedural->fur.get();
        if (!groom) return 3;
        if (groom->strands() != bound) {
            if (clumpIds.size() < groom->numStrands() || !volumes.initialize(*groom, clumpIds.cdata(), true, -1.0f) ||
                volumes.numClumps() != K)
                return 3;
            bound = groom->strands();
        }
        const std::size_t n = groom->numVerticesPerStrand();
        VtArray<int> counts, guideIds;
        VtArray<GfVec3f> points;
        for (std::size_t c = 0; c < K; ++c) {
            if (params.buildClumpCurves == 1 || params.buildClumpCurves == 2) {
                if (selected[c].empty()) continue;
                const float inv = 1.0f / float(selected[c].size());
                bool held = true;
                for (std::size_t i : selected[c]) held = held && i < groom->numStrands();
                if (!held) return 3;
                for (std::size_t k = 0; k < n; ++k) {
                    Yvec3<float> sum(0.0f, 0.0f, 0.0f);
                    for (std::size_t i : selected[c]) sum += groom->strand(i)->vertices()[k];
                    sum = sum * inv;
                    points.push_back(GfVec3f(sum.x, sum.y, sum.z));
                }
                counts.push_back(int(n));
            } else {
                if (!volumes.evalLocalDensities(int(c), params.radius, 16777216ul, 0.25f, false)) continue;
                std::vector<Yvec3<float>> centre;
                volumes.computeCenterCurve(centre, 1.0f);
                for (const Yvec3<float>& q : centre) points.push_back(GfVec3f(q.x, q.y, q.z));
                counts.push_back(int(centre.size()));
            }
            guideIds.push_back(int(c));
        }
        MavoUtils::PushAttrSample(countsAttr, counts, true, t, previous);
        MavoUtils::PushAttrSample(pointsAttr, points, true, t, previous);
        const GfMatrix4d P = ComposeXformStack(parentStack, t), F = procedural->furWorldXform;
        const GfMatrix4d x = P == F ? GfMatrix4d(1.0) : F * P.GetInverse(nullptr, 0.0);
        MavoUtils::PushAttrSample(xformOp.GetAttr(), x, true, t, previous);
        if (previous.IsDefault())
            MavoUtils::PushAttrSample(skinning.CreateGuidePrimClumpIdsAttr(), guideIds, false, t, previous);
        previous = t;
    }
    return 0;
}

namespace MavoUsdCmd {

int ComputeClumps(const UsdPrim& furNodePrim, const ComputeClumpsParams& params) {
    if (!furNodePrim || !jentra::MavoUsdFurNode(furNodePrim)) return 1;
    // A negative share asks for no clumps by it (the default -1 leaves the count to numClumps) and
    // one past 1 for every enabled strand; a length ratio past 1 would keep no strand of any clump.
    const double inf = std::numeric_limits<double>::infinity(), largest = std::numeric_limits<double>::max();
    const auto fits = [&](const char* name, double value, double least, double most, const char* takes) {
        return MavoUsdCmdFrame::ParamFits("ComputeClumps", furNodePrim, name, value, least, most, takes);
    };
    if (!fits("clumpsRatio", params.clumpsRatio, -inf, inf, "a number") ||
        !fits("radius", params.radius, 0.0, inf, "a distance of 0 or more") ||
        !fits("rootTipBias", params.rootTipBias, -largest, largest, "a finite number") ||
        !fits("strandLengthThreshold", params.strandLengthThreshold, 0.0, 1.0, "a ratio from 0 to 1"))
        return 6;
    const MavoUsdCmdFrame::Stages stages = MavoUsdCmdFrame::ChooseStages(params.stage, furNodePrim);
    // An exception from the clump functions means they refused the groom: code 3, nothing kept.
    return MavoUsdCmdFrame::RunThroughStaging(stages, 3, 4, {}, [&](const UsdStageRefPtr& work) {
        MavoComputeClumpsCmd cmd(furNodePrim, params);
        return cmd.execute(work);
    });
}

}  // namespace MavoUsdCmd
