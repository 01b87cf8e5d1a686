#include "commands/MavoExportCmd.h"

#include <YMavoFur.h>
#include <pxr/base/gf/quath.h>
#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xformOp.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "commands/MavoCmdFrame.h"
#include "procedural/MavoPrimvars.h"
#include "procedural/MavoProcedural.h"
#include "schema/furNode.h"
#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

UsdGeomPrimvar Primvar(const UsdPrim& prim, const char* name, const SdfValueTypeName& type, const TfToken& interp) {
    return UsdGeomPrimvarsAPI(prim).CreatePrimvar(TfToken(name), type, interp, 1);
}

// The properties an export can write on its curves: the strands' own, the transform and every
// primvar (the groom's extra strand primvars come under any name).
bool CurvesProperty(const TfToken& name) {
    static const TfToken written[] = {UsdGeomTokens->type,         UsdGeomTokens->basis,
                                      UsdGeomTokens->wrap,         UsdGeomTokens->curveVertexCounts,
                                      UsdGeomTokens->points,       UsdGeomTokens->widths,
                                      UsdGeomTokens->xformOpOrder, TfToken("xformOp:transform")};
    return MavoUsdCmdFrame::PrimvarOrOneOf(name, written);
}

}  // namespace

UsdGeomPointInstancer MavoExportCmd::initDebrisInstancerPrim(TfWeakPtr<UsdStage> stage, const SdfPath& curvesPath,
                                                             const MavoProcedural& procedural) const {
    if (!params.exportDebris || procedural.debrisQuery.getNumDebrisNodes() == 0) return UsdGeomPointInstancer();
    return UsdGeomPointInstancer::Define(stage, SdfPath("debris").MakeAbsolutePath(curvesPath));
}

int MavoExportCmd::execute(TfRefPtr<UsdStage> workStage) {
    const SdfPath furPath = furNodePrim.GetPath();
    const SdfPath outPath = params.outPrimPath.IsEmpty() ? furPath : params.outPrimPath.MakeAbsolutePath(furPath);
    if (!MavoUsdCmdFrame::OutputPathFits("Export", furNodePrim, outPath)) return 2;
    const UsdGeomBasisCurves curves = UsdGeomBasisCurves::Define(workStage, outPath);
    if (!curves) return 2;
    if (outPrims) outPrims->push_back(curves.GetPrim());
    const UsdPrim out = curves.GetPrim();

    curves.CreateTypeAttr(VtValue(params.asCubic ? UsdGeomTokens->cubic : UsdGeomTokens->linear));
    curves.CreateBasisAttr(VtValue(UsdGeomTokens->bspline));
    curves.CreateWrapAttr(VtValue(UsdGeomTokens->nonperiodic));

    const unsigned primvarFlags = MavoPrimvars::GetPrimvarsFromString(params.primvars.c_str());
    MavoProcedural procedural{jentra::MavoUsdFurNode(furNodePrim), primvarFlags};
    procedural.basis = params.asCubic ? 1u : 0u;
    procedural.strandRatio = params.exportRatio;

    const UsdGeomPointInstancer instancer = initDebrisInstancerPrim(workStage, outPath, procedural);
    if (instancer && outPrims) outPrims->push_back(instancer.GetPrim());

    const unsigned varying = procedural.getGeometricAttrsFromFlags(procedural.updateTimeVaryingProperties());

    std::vector<double> times = params.timeCodes, samples, xformSamples;
    MavoUtils::CleanUpTimeSamples(times);
    procedural.getPositionsTimeSamples(samples, GfInterval::GetFullInterval());
    procedural.getXformTimeSamples(xformSamples, GfInterval::GetFullInterval());
    MavoUtils::MergeTimeSamples(samples, xformSamples);
    MavoUtils::ComputeRelevantEvaluationTimes(times, samples, params.interval);

    const UsdGeomXformOp xformOp = curves.MakeMatrixXform();
    const UsdAttribute countsAttr = curves.CreateCurveVertexCountsAttr(), pointsAttr = curves.CreatePointsAttr(),
                       widthsAttr = curves.CreateWidthsAttr();
    unsigned mask = ~0u;
    UsdTimeCode previous = UsdTimeCode::Default();
    for (const double tv : times) {
        const UsdTimeCode t(tv);
        // The fur node must evaluate at every export time: a groom that fails at one time would
        // otherwise be written with stale or partial strands and reported as exported.
        if (!procedural.update(t)) {
            TF_WARN("%s cannot be evaluated at time %s; nothing is exported", furPath.GetText(),
                    TfStringify(t).c_str());
            return 3;
        }
        auto push = [&](unsigned group, const UsdAttribute& attr, const auto& value) {
            MavoUtils::PushAttrSample(attr, value, (varying & group) != 0, t, previous);
        };
        if (mask & MavoProcedural::Topology) {
            VtArray<int> counts;
            procedural.getCurveVertexCounts(counts);
            push(MavoProcedural::Topology, countsAttr, counts);
        }
        if (mask & MavoProcedural::Points) {
            VtArray<GfVec3f> points;
            procedural.getVertexPositions(points);
            // Whatever made a point that is not finite (a damaged input the evaluation took), the
            // file must not hold it as this time's strands.
            const auto bad = std::find_if(points.cbegin(), points.cend(), [](const GfVec3f& p) {
                return !std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]);
            });
            if (bad != points.cend()) {
                TF_WARN(
                    "%s: the strands at time %s hold a point that is not finite (point %zu); nothing is "
                    "exported",
                    furPath.GetText(), TfStringify(t).c_str(), std::size_t(bad - points.cbegin()));
                return 3;
            }
            push(MavoProcedural::Points, pointsAttr, points);
        }
        if (mask & MavoProcedural::CurveWidths) {
            if (params.exportWidths) {
                VtArray<float> widths;
                procedural.getVertexWidths(widths);
                push(MavoProcedural::CurveWidths, widthsAttr, widths);
                widthsAttr.SetMetadata(UsdGeomTokens->interpolation, UsdGeomTokens->vertex);
            } else {
                const VtArray<float> width{procedural.fur ? procedural.fur->width() : 0.0f};
                MavoUtils::PushAttrSample(widthsAttr, width, false, t, previous);
                widthsAttr.SetMetadata(UsdGeomTokens->interpolation, UsdGeomTokens->constant);
            }
        }
        if (mask & MavoProcedural::Primvars) {
            const unsigned g = MavoProcedural::Primvars;
            const TfToken& vtx = UsdGeomTokens->vertex;
            const TfToken& uni = UsdGeomTokens->uniform;
            if (params.exportColors) {
                VtArray<GfVec3f> colors;
                procedural.getVertexColors(colors);
                push(g, Primvar(out, "displayColor", SdfValueTypeNames->Color3fArray, vtx).GetAttr(), colors);
            }
            if (primvarFlags & 0x4) {
                VtArray<GfVec3f> v;
                procedural.getVertexRefPose(v);
                push(g, Primvar(out, "pref", SdfValueTypeNames->Float3Array, vtx).GetAttr(), v);
            }
            if (primvarFlags & 0x8) {
                VtArray<GfVec3f> v;
                procedural.getUniformBaseRefPose(v);
                push(g, Primvar(out, "base_pref", SdfValueTypeNames->Float3Array, uni).GetAttr(), v);
            }
            if (primvarFlags & 0x10) {
                VtArray<int> v;
                procedural.getUniformStrandIds(v);
                push(g, Primvar(out, "id", SdfValueTypeNames->IntArray, uni).GetAttr(), v);
            }
            if (primvarFlags & 0x20) {
                VtArray<float> v;
                procedural.getUniformHairLength(v);
                push(g, Primvar(out, "lengthref", SdfValueTypeNames->FloatArray, uni).GetAttr(), v);
                push(g, Primvar(out, "length", SdfValueTypeNames->FloatArray, uni).GetAttr(), v);
            }
            if (primvarFlags & 0x80) {
                VtArray<GfVec2f> v;
                procedural.getUniformSurfaceUVs(v);
                push(g, Primvar(out, "base_st", SdfValueTypeNames->TexCoord2fArray, uni).GetAttr(), v);
            }
            if (primvarFlags & 0x100) {
                VtArray<int> v;
                procedural.getUniformMapId(v);
                push(g, Primvar(out, "base_st_mapId", SdfValueTypeNames->IntArray, uni).GetAttr(), v);
            }
            if (primvarFlags & 0x200) {
                VtArray<float> v;
                procedural.getUniformWorldToTextureSpaceFaceAreaRatio(v);
                push(g, Primvar(out, "worldToTextureSpaceFaceAreaRatio", SdfValueTypeNames->FloatArray, uni).GetAttr(),
                     v);
            }
            if (primvarFlags & 0x1) {
                VtArray<GfVec3f> v;
                procedural.getVertexNormals(v);
                push(g, Primvar(out, "frame_m1", SdfValueTypeNames->Normal3fArray, vtx).GetAttr(), v);
            }
            if (primvarFlags & 0x2) {
                VtArray<float> d;
                VtArray<GfVec3f> grad;
                procedural.getVertexDensities(d, grad);
                push(g, Primvar(out, "localDensity", SdfValueTypeNames->FloatArray, vtx).GetAttr(), d);
                push(g, Primvar(out, "localDensityGradient", SdfValueTypeNames->Normal3fArray, vtx).GetAttr(), grad);
            }
            if (primvarFlags & 0x40) {
                VtArray<GfVec3f> p, n;
                procedural.getUniformStrandBase(p, n);
                push(g, Primvar(out, "base_points", SdfValueTypeNames->Point3fArray, uni).GetAttr(), p);
                push(g, Primvar(out, "base_normals", SdfValueTypeNames->Normal3fArray, uni).GetAttr(), n);
            }
            std::vector<TfToken> uniform, vertex;
            procedural.getExtraStrandPrimvars(uniform, vertex);
            for (int pass = 0; pass < 2; ++pass)
                for (const TfToken& name : pass == 0 ? uniform : vertex) {
                    const VtValue value = procedural.getExtraStrandPrimvarValue(name.GetText());
                    const SdfValueTypeName type = SdfGetValueTypeNameForValue(value);
                    if (value.IsEmpty() || !type) continue;
                    const UsdGeomPrimvar pv = UsdGeomPrimvarsAPI(out).CreatePrimvar(name, type, pass == 0 ? uni : vtx, 1);
                    if (pv) MavoUtils::PushAttrSample(pv.GetAttr(), value, false, t, previous);
                }
        }
        if (mask & MavoProcedural::Transform) push(MavoProcedural::Transform, xformOp.GetAttr(), procedural.furWorldXform);
        if (instancer && (mask & MavoProcedural::DebrisIndices)) {
            std::vector<VtArray<int>> perPrototype;
            procedural.getDebrisProtoIndices(perPrototype);
            std::size_t total = 0;
            for (const VtArray<int>& list : perPrototype) total += list.size();
            VtArray<int> indices(total, -1);
            for (std::size_t p = 0; p < perPrototype.size(); ++p)
                for (int k : perPrototype[p])
                    if (k >= 0 && std::size_t(k) < total) indices[k] = int(p);
            push(MavoProcedural::DebrisIndices, instancer.CreateProtoIndicesAttr(), indices);
        }
        if (instancer && (mask & MavoProcedural::DebrisXforms)) {
            VtArray<GfMatrix4d> xforms;
            procedural.getDebrisInstanceXforms(xforms);
            VtArray<GfVec3f> positions(xforms.size()), scales(xforms.size());
            VtArray<GfQuath> orientations(xforms.size());
            for (std::size_t i = 0; i < xforms.size(); ++i) MavoUtils::SplitInstanceXform(xforms[i], positions[i], scales[i], orientations[i]);
            const unsigned g = MavoProcedural::DebrisXforms;
            push(g, instancer.CreatePositionsAttr(), positions);
            push(g, instancer.CreateOrientationsAttr(), orientations);
            push(g, instancer.CreateScalesAttr(), scales);
        }
        mask = varying;
        previous = t;
    }
    if (instancer) {
        SdfPathVector targets;
        const UsdPrim* protos = procedural.debrisQuery.getAllPrototypesPrims();
        for (std::size_t i = 0; protos && i < procedural.debrisQuery.getNumPrototypes(); ++i)
            targets.push_back(protos[i].GetPath());
        instancer.CreatePrototypesRel().SetTargets(targets);
    }
    curves.SetResetXformStack(true);
    return 0;
}

namespace MavoUsdCmd {

int Export(std::vector<UsdPrim>* outPrims, const UsdPrim& furNodePrim, const ExportParams& params) {
    if (outPrims) outPrims->clear();
    if (!furNodePrim || !jentra::MavoUsdFurNode(furNodePrim)) return 1;
    // A share below 0 is none; 0 exports no strand and one past 1 every strand.
    if (!MavoUsdCmdFrame::ParamFits("Export", furNodePrim, "exportRatio", params.exportRatio, 0.0,
                                    std::numeric_limits<double>::infinity(),
                                    "a share of the strands, 0 or more"))
        return 4;
    const MavoUsdCmdFrame::Stages stages = MavoUsdCmdFrame::ChooseStages(params.stage, furNodePrim);
    std::vector<UsdPrim> made;
    MavoUsdCmdFrame::Outputs outputs;
    // Through a staging stage even into another stage: an evaluation that fails part way through the
    // times must not leave half-written prims in the target.
    const int code =
        MavoUsdCmdFrame::RunThroughStaging(stages, 3, 2, outputs, [&](const UsdStageRefPtr& work) {
            MavoExportCmd cmd(&made, furNodePrim, params);
            const int result = cmd.execute(work);
            for (const UsdPrim& p : made)
                outputs.push_back(
                    {p.GetPath(),
                     p.IsA<UsdGeomBasisCurves>() ? CurvesProperty : MavoUsdCmdFrame::DebrisInstancerProperty,
                     TfToken()});
            // A re-export without debris takes the instancer an earlier export wrote.
            if (!made.empty()) MavoUsdCmdFrame::AddDebrisInstancerOutput(outputs, made.front().GetPath());
            return result;
        });
    if (code != 0) return code;
    // The prims were made on the staging stage; the caller gets the target's.
    MavoUsdCmdFrame::Stages merged = stages;
    merged.staged = true;
    if (outPrims)
        for (const UsdPrim& p : made) outPrims->push_back(MavoUsdCmdFrame::Resolve(merged, p));
    return 0;
}

}  // namespace MavoUsdCmd
