// Builds a stage from arbitrary usda text and runs the groom's USD evaluation and authoring on
// its fur-node prims: the procedural (fur geometry, groom pose, skinning, debris and intersector
// meshes) and every output it hands out, then the export, compute-clumps and attach-deformer
// commands with options from the first byte. Each may refuse a prim but not crash or run away;
// the curves it hands out hold together, and a refused command leaves the stage it wrote to as it
// was.
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <commands/MavoUsdCmd.h>
#include <procedural/MavoProcedural.h>
#include <schema/furNode.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "FuzzSeeds.h"
#include "FuzzUsdStage.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The groom's size comes from the prim's own pose or file; a prim claiming millions of strands
// measures the machine, not the readers. The groom file is read only when the pose is absent.
bool cheapToEvaluate(const UsdPrim& fur) {
    const UsdAttribute points = fur.GetAttribute(TfToken("mavoFur:groomPose:points"));
    VtArray<GfVec3f> p;
    if (points && points.Get(&p) && p.size() > 4096) return false;
    std::vector<double> times;
    if (points) points.GetTimeSamples(&times);
    return times.size() <= 8;
}

void checkOutputs(const MavoProcedural& p) {
    VtArray<int> counts;
    VtArray<GfVec3f> points, colors, normals;
    VtArray<float> widths, densities;
    VtArray<GfVec3f> gradients;
    p.getCurveVertexCounts(counts);
    p.getVertexPositions(points);
    std::size_t total = 0;
    for (int c : counts) {
        if (c < 0) __builtin_trap();
        total += std::size_t(c);
    }
    if (total != points.size()) __builtin_trap();
    p.getVertexWidths(widths);
    p.getVertexColors(colors);
    p.getVertexNormals(normals);
    p.getVertexDensities(densities, gradients);
    VtArray<GfVec3f> ref, base, baseNormals;
    p.getVertexRefPose(ref);
    p.getUniformBaseRefPose(base);
    p.getUniformStrandBase(base, baseNormals);
    VtArray<int> ids;
    p.getUniformStrandIds(ids);
    p.getUniformMapId(ids);
    VtArray<float> lengths;
    p.getUniformHairLength(lengths);
    p.getUniformWorldToTextureSpaceFaceAreaRatio(lengths);
    VtArray<GfVec2f> uvs;
    p.getUniformSurfaceUVs(uvs);
    std::vector<TfToken> uniform, vertex;
    p.getExtraStrandPrimvars(uniform, vertex);
    for (const TfToken& name : uniform) (void)p.getExtraStrandPrimvarValue(name.GetText());
    for (const TfToken& name : vertex) (void)p.getExtraStrandPrimvarValue(name.GetText());
    std::vector<VtArray<int>> proto;
    VtArray<GfMatrix4d> xforms;
    p.getDebrisProtoIndices(proto);
    p.getDebrisInstanceXforms(xforms);
    for (const VtArray<int>& list : proto)
        for (int i : list)
            if (i < 0 || std::size_t(i) >= xforms.size()) __builtin_trap();
    (void)p.getExtent();
    std::vector<double> times;
    p.getPositionsTimeSamples(times, GfInterval(-10, 10));
    p.getXformTimeSamples(times, GfInterval(-10, 10));
}

// True when a fur node was evaluated to strands.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool silenced = fuzzquiet::silence();
    (void)silenced;
    UsdStageRefPtr stage = fuzzusd::StageFromInput(data, size, MAVO_SCHEMA_RESOURCES);
    if (!stage) return false;
    const std::uint8_t o = data[0];
    TfErrorMark mark;
    std::vector<UsdPrim> furs, others;
    for (const UsdPrim& prim : stage->Traverse()) {
        if (jentra::MavoUsdFurNode(prim)) {
            if (furs.size() < 2) furs.push_back(prim);
        } else if ((UsdGeomBasisCurves(prim) || UsdGeomMesh(prim)) && others.size() < 2) {
            others.push_back(prim);
        }
    }
    bool strands = false;
    for (const UsdPrim& prim : furs) {
        if (!prim.IsValid() || !cheapToEvaluate(prim)) continue;
        {
            MavoProcedural p(jentra::MavoUsdFurNode(prim), o & 1 ? 0x3ffu : 0u);
            p.updateTimeVaryingProperties();
            for (const UsdTimeCode t : {UsdTimeCode::Default(), UsdTimeCode(double(o >> 5))}) {
                p.update(t);
                checkOutputs(p);
            }
            VtArray<int> counts;
            p.getCurveVertexCounts(counts);
            strands = strands || !counts.empty();
        }
        // Each command writes into a stage of its own or the prim's; the prim's stage is
        // compared whole when the command refuses.
        UsdStageRefPtr other = o & 2 ? UsdStage::CreateInMemory() : UsdStageRefPtr();
        const UsdStageRefPtr target = other ? other : stage;
        {
            MavoUsdCmd::ExportParams params;
            params.stage = other;
            params.asCubic = o & 4;
            params.exportWidths = o & 8;
            params.exportColors = o & 8;
            params.exportDebris = o & 16;
            if (o & 16) params.timeCodes = {0.0, 1.0};
            params.primvars = o & 1 ? "*" : "";
            params.outPrimPath = SdfPath(o & 4 ? "exported" : "/Out/curves");
            const std::string before = fuzzusd::LayerText(target);
            std::vector<UsdPrim> written;
            const int code = MavoUsdCmd::Export(&written, prim, params);
            if (code != 0 && fuzzusd::LayerText(target) != before) __builtin_trap();
            if (code == 0)
                for (const UsdPrim& w : written)
                    if (w.IsValid()) fuzzusd::CheckCurves(w);
        }
        if (!prim.IsValid()) continue;
        {
            MavoUsdCmd::ComputeClumpsParams params;
            params.stage = other;
            params.detectClumps = o & 4;
            params.buildClumpCurves = (o >> 3) & 3;
            params.numClumps = 1 + (o >> 5);
            // Counts a user may type: none, negative, the default, past the bound and the largest.
            static const int iterations[] = {4, 0, -1, 20, 1001, 2147483647, -2147483647 - 1};
            params.numIterKMeans = iterations[(o ^ (o >> 4)) % 7];
            params.clusteringMode = (o >> 6) & 1;
            const std::string before = fuzzusd::LayerText(target);
            if (MavoUsdCmd::ComputeClumps(prim, params) != 0 && fuzzusd::LayerText(target) != before) __builtin_trap();
        }
        for (const UsdPrim& skinning : others) {
            if (!prim.IsValid() || !skinning.IsValid()) break;
            MavoUsdCmd::AttachDeformerParams params;
            params.stage = other;
            params.detachExisting = o & 8;
            params.updateBindings = o & 16;
            params.bindPoseTime = double(o >> 5);
            const std::string before = fuzzusd::LayerText(target);
            if (MavoUsdCmd::AttachDeformer(prim, skinning, params) != 0 && fuzzusd::LayerText(target) != before)
                __builtin_trap();
        }
    }
    mark.Clear();
    return strands;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
