#include "usd/CmdExport.h"

#include <pxr/base/gf/quath.h>
#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xformOp.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "commands/MavoCmdFrame.h"
#include "schema/BraidCurves.h"
#include "schema/BraidTokens.h"
#include "usd/BraidProcedural.h"
#include "usd/Primvars.h"
#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

namespace {

const char* const s_stringFromCmdExportResult[5] = {
    "", "Invalid input prim", "Invalid output prim type", "Could not create output prim",
    "Failed to execute procedural",
};

/// The default time (NaN) sorts before every number; comparisons are exact.
bool TimeCodeCmpLT(double a, double b) { return a < b || (std::isnan(a) && !std::isnan(b)); }
bool TimeCodeCmpEQ(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The output prim's points hold only what the export wrote. Written at the braid's own path, the
// prim spec keeps the braid's other opinions, and among them its curves' control points: a default
// beside the exported samples, or samples beside an exported default, which a reader then takes for
// the output's points, fewer than its topology indexes. That opinion of the edit-target layer goes
// (at the spec path the edit target maps the points to).
void KeepOnlyExportedPoints(const MavoUsdCmdFrame::Stages& stages, const SdfPath& out, bool sampled) {
    const UsdEditTarget& target = stages.target->GetEditTarget();
    const SdfLayerHandle layer = target.GetLayer();
    if (!layer || out.IsEmpty()) return;
    const SdfPath points = target.MapToSpecPath(out.AppendProperty(UsdGeomTokens->points));
    const TfToken& stale = sampled ? SdfFieldKeys->Default : SdfFieldKeys->TimeSamples;
    if (layer->HasField(points, stale)) layer->EraseField(points, stale);
}

// The properties the export can write on its output prim, in either render mode (a later export in
// the other mode must not leave the first one's behind): the fibers' curves, the hulls' mesh, their
// points and transform, and every primvar.
bool OutputProperty(const TfToken& name) {
    static const TfToken written[] = {UsdGeomTokens->type,
                                      UsdGeomTokens->basis,
                                      UsdGeomTokens->wrap,
                                      UsdGeomTokens->curveVertexCounts,
                                      UsdGeomTokens->widths,
                                      UsdGeomTokens->subdivisionScheme,
                                      UsdGeomTokens->faceVertexCounts,
                                      UsdGeomTokens->faceVertexIndices,
                                      UsdGeomTokens->points,
                                      UsdGeomTokens->xformOpOrder,
                                      TfToken("xformOp:transform")};
    return MavoUsdCmdFrame::PrimvarOrOneOf(name, written);
}

struct HullsAttrExporter {};
struct FibersAttrExporter {};

UsdGeomPrimvar CreatePrimvar(const UsdPrim& prim, const TfToken& name, const SdfValueTypeName& type,
                             const TfToken& interpolation) {
    return UsdGeomPrimvarsAPI(prim).CreatePrimvar(name, type, interpolation, 1);
}

void ExportDebrisInstanceXform(UsdTimeCode t, const BraidProcedural& p, UsdAttribute& positions,
                               UsdAttribute& orientations, UsdAttribute* scales) {
    const std::size_t m = p.debrisXforms.size();
    VtArray<GfVec3f> pos(m), scl(m);
    VtArray<GfQuath> rot(m);
    for (std::size_t i = 0; i < m; ++i) MavoUtils::SplitInstanceXform(p.debrisXforms[i], pos[i], scl[i], rot[i]);
    positions.Set(pos, t);
    orientations.Set(rot, t);
    if (scales) scales->Set(scl, t);
}

class TrelixExportCmd {
public:
    TrelixExportCmd(std::vector<UsdPrim>* outPrims, const UsdPrim& prim, const CmdExportParams& p)
        : outPrims(outPrims), prim(prim), params(p) {
        std::vector<double>& t = params.timeCodes;
        std::sort(t.begin(), t.end(), TimeCodeCmpLT);
        t.erase(std::unique(t.begin(), t.end(), TimeCodeCmpEQ), t.end());
    }

    int execute(const UsdStagePtr& stage) const {
        SdfPath out = prim.GetPath();
        if (!params.outPrimPath.empty()) {
            out = SdfPath(params.outPrimPath);
            if (!out.IsEmpty() && !out.IsAbsolutePath()) out = out.MakeAbsolutePath(prim.GetPath());
            if (!MavoUsdCmdFrame::OutputPathFits("Export", prim, out)) return 3;
        }
        const jentra::trelix::usd::TokensType& tk = *jentra::trelix::usd::Tokens;
        const TfToken mode(params.renderMode);
        bool fibers;
        if (mode == tk.renderModeStrands) {
            fibers = false;
        } else if (mode == tk.renderModeFibers) {
            fibers = true;
        } else {
            TfToken own;
            const UsdAttribute attr = prim.GetAttribute(tk.renderMode);
            if (!attr || !attr.Get(&own, UsdTimeCode::Default()) || own == tk.renderModeStrands)
                fibers = false;
            else if (own == tk.renderModeFibers)
                fibers = true;
            else
                return 2;
        }
        outputPath = out;
        return fibers ? exportFibers(stage, out) : exportStrandHulls(stage, out);
    }

    /// The output prim's path and whether its points went out as time samples (or else as one
    /// default value), once `execute` has written them.
    const SdfPath& writtenPath() const { return outputPath; }
    bool pointsSampled() const { return sampledPoints; }

private:
    std::vector<UsdPrim>* outPrims;
    UsdPrim prim;
    CmdExportParams params;
    mutable SdfPath outputPath;
    mutable bool sampledPoints = false;

    UsdGeomPointInstancer initDebrisInstancerPrim(const UsdStagePtr& stage, const SdfPath& out) const {
        if (!params.exportDebris) return UsdGeomPointInstancer();
        return UsdGeomPointInstancer::Define(stage, SdfPath("debris").MakeAbsolutePath(out));
    }

    // The prototypes the debris instances index: the braid's debris nodes, fixed over the export.
    void exportDebrisPrototypes(UsdGeomPointInstancer& instancer, const BraidProcedural& p) const {
        SdfPathVector targets;
        const UsdPrim* protos = p.debrisQuery.getAllPrototypesPrims();
        const std::size_t n = std::min(p.debrisProtoIndices.size(), p.debrisQuery.getNumPrototypes());
        for (std::size_t j = 0; j < n; ++j) targets.push_back(protos[j].GetPath());
        instancer.CreatePrototypesRel().SetTargets(targets);
    }

    // Each instance's prototype, from the procedural's per-prototype lists of instances.
    static VtArray<int> DebrisProtoIndices(const BraidProcedural& p) {
        const std::size_t lists = p.debrisProtoIndices.size();
        std::size_t total = 0;
        for (const VtArray<int>& l : p.debrisProtoIndices) total += l.size();
        VtArray<int> indices(total, -1);
        for (std::size_t i = 0; i < lists; ++i)
            for (int k : p.debrisProtoIndices[i])
                // The procedural keeps every index inside its matrices; one outside the list is
                // left out rather than written past it.
                if (k >= 0 && std::size_t(k) < total) indices[k] = int(i);
        return indices;
    }

    // The points and, with them, everything whose size follows the braid's curves: the topology,
    // the widths and the per-curve and per-vertex primvars (`writeTopology(t, previous)`), and the
    // debris instances. A braid's curve that changes length changes its sample and fiber counts, so
    // those go out as a default while they hold still and as time samples from the first time they
    // change, each time sample beside the points it fits.
    template <class Exporter, class Topology, class... Primvars>
    int exportAnimatedAttributes(UsdGeomPointBased& out, UsdGeomPointInstancer& instancer, BraidProcedural& p,
                                 Topology writeTopology, Primvars&... primvars) const {
        const UsdGeomXformOp matrix = out.MakeMatrixXform();
        UsdAttribute points = out.CreatePointsAttr();
        const bool debris = instancer && instancer.GetPrim().IsA<UsdGeomPointInstancer>();
        UsdAttribute positions, orientations, scales, protoIndices;
        if (debris) {
            protoIndices = instancer.CreateProtoIndicesAttr();
            positions = instancer.CreatePositionsAttr();
            orientations = instancer.CreateOrientationsAttr();
            scales = instancer.CreateScalesAttr();
        }
        std::vector<double> samples;
        std::vector<double> curveTimes = params.timeCodes;
        p.getCurveTimeSamples(samples, GfInterval::GetFullInterval());
        MavoUtils::ComputeRelevantEvaluationTimes(curveTimes, samples, params.interval);
        std::vector<double> xformTimes = params.timeCodes;
        samples.clear();
        p.getXformTimeSamples(samples, GfInterval::GetFullInterval());
        MavoUtils::ComputeRelevantEvaluationTimes(xformTimes, samples, params.interval);

        UsdTimeCode previous = UsdTimeCode::Default();
        auto writeCurves = [&](UsdTimeCode t) {
            if constexpr (std::is_same_v<Exporter, HullsAttrExporter>) {
                p.updateOutputHullMeshes();
                if (debris) p.updateOutputHullDebris();
            } else {
                p.updateOutputFibersAndDebris(true);
            }
            writeTopology(t, previous);
            points.Set(p.points, t);
            writeFiberPrimvars(p, t, primvars...);
            if (debris) {
                MavoUtils::PushAttrSample(protoIndices, DebrisProtoIndices(p), true, t, previous);
                ExportDebrisInstanceXform(t, p, positions, orientations, &scales);
            }
            previous = t;
        };
        sampledPoints = !curveTimes.empty();
        if (curveTimes.empty()) writeCurves(UsdTimeCode::Default());
        if (xformTimes.empty()) matrix.Set(p.worldXform, UsdTimeCode::Default());

        std::vector<double> all;
        std::merge(curveTimes.begin(), curveTimes.end(), xformTimes.begin(), xformTimes.end(), std::back_inserter(all),
                   TimeCodeCmpLT);
        all.erase(std::unique(all.begin(), all.end(), TimeCodeCmpEQ), all.end());
        std::size_t nextCurve = 0, nextXform = 0;
        for (const double t : all) {
            // A braid that cannot be evaluated at one time would be written there with the
            // previous time's curves.
            if (!p.update(UsdTimeCode(t))) return 4;
            if (nextCurve < curveTimes.size() && TimeCodeCmpEQ(curveTimes[nextCurve], t)) {
                writeCurves(UsdTimeCode(t));
                ++nextCurve;
            }
            if (nextXform < xformTimes.size() && TimeCodeCmpEQ(xformTimes[nextXform], t)) {
                matrix.Set(p.worldXform, UsdTimeCode(t));
                ++nextXform;
            }
        }
        out.SetResetXformStack(true);
        return 0;
    }

    static void writeFiberPrimvars(const BraidProcedural&, UsdTimeCode) {}
    static void writeFiberPrimvars(const BraidProcedural& p, UsdTimeCode t, UsdGeomPrimvar& frames,
                                   UsdGeomPrimvar& density, UsdGeomPrimvar& gradient) {
        if ((p.primvarFlags & PrimvarNormals) && frames) frames.Set(p.normals, t);
        if ((p.primvarFlags & PrimvarLocalDensity) && density) density.Set(p.localDensity, t);
        if ((p.primvarFlags & PrimvarLocalDensityGrad) && gradient) gradient.Set(p.localDensityGradient, t);
    }

    int exportFibers(const UsdStagePtr& stage, const SdfPath& out) const {
        UsdGeomBasisCurves curves = UsdGeomBasisCurves::Define(stage, out);
        if (!curves) return 3;
        if (outPrims) outPrims->push_back(curves.GetPrim());
        curves.CreateTypeAttr().Set(UsdGeomTokens->cubic);
        curves.CreateBasisAttr().Set(UsdGeomTokens->bspline);
        curves.CreateWrapAttr().Set(UsdGeomTokens->nonperiodic);
        UsdGeomPointInstancer instancer = initDebrisInstancerPrim(stage, out);
        if (outPrims && instancer) outPrims->push_back(instancer.GetPrim());
        const unsigned flags = GetPrimvarsFromString(params.primvars.c_str());
        BraidProcedural p(jentra::trelix::usd::BraidCurves(prim), 2, flags);
        p.updateTimeVaryingProperties();
        if (!p.update(UsdTimeCode::EarliestTime())) return 4;
        const UsdAttribute counts = curves.CreateCurveVertexCountsAttr(), widths = curves.CreateWidthsAttr();
        UsdPrim o = curves.GetPrim();
        const unsigned f = p.primvarFlags;
        const TfToken& uniform = UsdGeomTokens->uniform;
        UsdAttribute ids, groomLengths, lengths, refPose;
        if (f & PrimvarId)
            ids = CreatePrimvar(o, PrimvarTokenId, SdfValueTypeNames->IntArray, uniform).GetAttr();
        if (f & PrimvarGroomHairLength)
            groomLengths =
                CreatePrimvar(o, PrimvarTokenGroomHairLength, SdfValueTypeNames->FloatArray, uniform)
                    .GetAttr();
        if (f & PrimvarHairLength)
            lengths =
                CreatePrimvar(o, PrimvarTokenHairLength, SdfValueTypeNames->FloatArray, uniform).GetAttr();
        if (f & PrimvarRefPose)
            refPose =
                CreatePrimvar(o, PrimvarTokenRefPose, SdfValueTypeNames->Float3Array, UsdGeomTokens->vertex)
                    .GetAttr();
        const auto topology = [&](UsdTimeCode t, UsdTimeCode previous) {
            MavoUtils::PushAttrSample(counts, p.vertexCounts, true, t, previous);
            MavoUtils::PushAttrSample(widths, p.widths, true, t, previous);
            if (ids) MavoUtils::PushAttrSample(ids, p.fiberIds, true, t, previous);
            if (groomLengths) MavoUtils::PushAttrSample(groomLengths, p.fiberLengths, true, t, previous);
            if (lengths) MavoUtils::PushAttrSample(lengths, p.fiberLengths, true, t, previous);
            if (!refPose) return;
            // A vertex primvar must hold one value per point: a braid without a reference pose has
            // no reference fibers, and its reference-pose primvar is left out whole.
            if (p.refPoints.size() == p.points.size()) {
                MavoUtils::PushAttrSample(refPose, p.refPoints, true, t, previous);
                return;
            }
            TF_WARN(
                "%s: the reference-pose primvar \"%s\" is left out: the braid has %zu reference-pose points "
                "for "
                "%zu fiber points",
                prim.GetPath().GetText(), PrimvarTokenRefPose.GetText(), p.refPoints.size(), p.points.size());
            o.RemoveProperty(refPose.GetName());
            refPose = UsdAttribute();
        };
        if (instancer) {
            p.updateOutputFibersAndDebris(true);
            exportDebrisPrototypes(instancer, p);
        }
        UsdGeomPrimvar frames, density, gradient;
        if (f & PrimvarNormals)
            frames = CreatePrimvar(o, PrimvarTokenNormals, SdfValueTypeNames->Normal3fArray, UsdGeomTokens->vertex);
        if (f & PrimvarLocalDensity)
            density = CreatePrimvar(o, PrimvarTokenLocalDensity, SdfValueTypeNames->FloatArray, UsdGeomTokens->vertex);
        if (f & PrimvarLocalDensityGrad)
            gradient =
                CreatePrimvar(o, PrimvarTokenLocalDensityGrad, SdfValueTypeNames->Normal3fArray, UsdGeomTokens->vertex);
        UsdGeomPointBased based(curves.GetPrim());
        return exportAnimatedAttributes<FibersAttrExporter>(based, instancer, p, topology, frames, density,
                                                            gradient);
    }

    int exportStrandHulls(const UsdStagePtr& stage, const SdfPath& out) const {
        UsdGeomMesh mesh = UsdGeomMesh::Define(stage, out);
        if (!mesh) return 3;
        if (outPrims) outPrims->push_back(mesh.GetPrim());
        mesh.CreateSubdivisionSchemeAttr().Set(UsdGeomTokens->catmullClark);
        UsdGeomPointInstancer instancer = initDebrisInstancerPrim(stage, out);
        if (outPrims && instancer) outPrims->push_back(instancer.GetPrim());
        BraidProcedural p(jentra::trelix::usd::BraidCurves(prim), 1, 0);
        p.updateTimeVaryingProperties();
        if (!p.update(UsdTimeCode::EarliestTime())) return 4;
        const UsdAttribute counts = mesh.CreateFaceVertexCountsAttr(),
                           indices = mesh.CreateFaceVertexIndicesAttr();
        const auto topology = [&](UsdTimeCode t, UsdTimeCode previous) {
            MavoUtils::PushAttrSample(counts, p.vertexCounts, true, t, previous);
            MavoUtils::PushAttrSample(indices, p.faceVertexIndices, true, t, previous);
        };
        if (instancer) {
            p.updateOutputHullMeshes();
            p.updateOutputHullDebris();
            exportDebrisPrototypes(instancer, p);
        }
        UsdGeomPointBased based(mesh.GetPrim());
        return exportAnimatedAttributes<HullsAttrExporter>(based, instancer, p, topology);
    }
};

}  // namespace

int CmdExport(std::vector<UsdPrim>* outPrims, const UsdPrim& braidCurvesPrim, const CmdExportParams& params) {
    if (outPrims) outPrims->clear();
    if (!braidCurvesPrim.IsValid() || !jentra::trelix::usd::BraidCurves(braidCurvesPrim)) return 1;
    const MavoUsdCmdFrame::Stages stages = MavoUsdCmdFrame::ChooseStages(params.stage, braidCurvesPrim);
    std::vector<UsdPrim> made;
    MavoUsdCmdFrame::Outputs outputs;
    const TrelixExportCmd cmd(&made, braidCurvesPrim, params);
    // Through a staging stage even into another stage: an evaluation that fails part way, or the
    // braid library or USD giving up (code 4), must leave no half-written prims in the target.
    const int result =
        MavoUsdCmdFrame::RunThroughStaging(stages, 4, 3, outputs, [&](const UsdStageRefPtr& work) {
            const int code = cmd.execute(work);
            for (const UsdPrim& p : made)
                outputs.push_back({p.GetPath(),
                                   p.IsA<UsdGeomPointInstancer>() ? MavoUsdCmdFrame::DebrisInstancerProperty
                                                                  : OutputProperty,
                                   TfToken()});
            // A re-export without debris takes the instancer an earlier export wrote.
            if (!cmd.writtenPath().IsEmpty())
                MavoUsdCmdFrame::AddDebrisInstancerOutput(outputs, cmd.writtenPath());
            return code;
        });
    if (result != 0) {
        // The prims it had defined, of the staging stage, which is gone: each tests false.
        if (outPrims) *outPrims = made;
        return result;
    }
    // The prims were made on the staging stage; the caller gets the target's.
    MavoUsdCmdFrame::Stages merged = stages;
    merged.staged = true;
    if (outPrims)
        for (const UsdPrim& p : made) outPrims->push_back(MavoUsdCmdFrame::Resolve(merged, p));
    KeepOnlyExportedPoints(stages, cmd.writtenPath(), cmd.pointsSampled());
    return 0;
}

const char* CmdExportResultToString(int code) { return MavoUsdCmdFrame::ResultText(s_stringFromCmdExportResult, code); }

void MergePrimSpecsOntoLayer(const TfWeakPtr<SdfLayer>& source, const TfWeakPtr<SdfLayer>& destination) {
    if (!source || !destination) return;
    MavoUtils::MergePrimSpecsOntoLayer(source, destination);
}

}  // namespace orvo::trelix::usd
