// Builds a stage from arbitrary usda text and runs the braid export on its braid-curves prims with
// options taken from the first byte (render mode, debris, sampled times, primvars, output path,
// output stage). The export may refuse a prim but not crash; what it writes must hold together
// (curve counts that add up to the points, faces within the points, instancer indices within its
// prototypes), and a refused export into another stage leaves that stage as it was.
#include <core/BraidSet.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <schema/BraidCurves.h>
#include <usd/BraidCurvesQuery.h>
#include <usd/CmdExport.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBraidBudget.h"
#include "FuzzBraidOutcome.h"
#include "FuzzSeeds.h"
#include "FuzzUsdStage.h"

PXR_NAMESPACE_USING_DIRECTIVE
namespace ot = orvo::trelix;

namespace {

// The braid library sizes strands and fibers from the prim's settings; an export asking for
// billions of them measures the machine, not the export. The prim is read as the export reads it
// (a version-1 prim's sampling rate comes from its sample count over the reference curve), at
// every time the export evaluates, and each must fit the budget (FuzzBraidBudget.h).
bool cheapToExport(const jentra::trelix::usd::BraidCurves& curves, const std::vector<double>& timeCodes) {
    ot::BraidSet set;
    const ot::usd::BraidCurvesQuery q(curves);
    q.updateInputCurvesTopology(set);
    q.updateInputRefCurves(set);
    q.updateInputBraidProperties(set);
    if (set.getNumBraids() > 8) return false;
    std::vector<UsdTimeCode> times{UsdTimeCode::Default()};
    for (double t : timeCodes) times.emplace_back(t);
    for (const UsdTimeCode t : times) {
        q.updateInputCurvesPoints(set, t);
        q.updateInputCurvesSamples(set, t);
        for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
            const ot::SingleBraidData* b = set.getBraid(i);
            if (b && (b->curve.cvs.size() > 4 * 64 || b->refCurve.cvs.size() > 4 * 64)) return false;
        }
        if (!fuzzbraidbudget::Fits(set)) return false;
    }
    return true;
}

template <class T>
std::vector<double> timesOf(const UsdAttribute& a) {
    std::vector<double> t;
    a.GetTimeSamples(&t);
    if (t.empty()) t.push_back(UsdTimeCode::Default().GetValue());
    return t;
}

// The points written (curves or mesh) at their first time, or 0.
std::size_t checkWritten(const UsdPrim& prim) {
    std::size_t written = 0;
    if (const UsdGeomBasisCurves curves{prim}) {
        VtArray<int> counts;
        curves.GetCurveVertexCountsAttr().Get(&counts);
        std::size_t total = 0;
        for (int c : counts) {
            if (c < 0) __builtin_trap();
            total += std::size_t(c);
        }
        for (double t : timesOf<GfVec3f>(curves.GetPointsAttr())) {
            VtArray<GfVec3f> points;
            curves.GetPointsAttr().Get(&points, UsdTimeCode(t));
            if (!points.empty() && points.size() != total) __builtin_trap();
            written = written ? written : points.size();
        }
    } else if (const UsdGeomMesh mesh{prim}) {
        VtArray<int> indices;
        mesh.GetFaceVertexIndicesAttr().Get(&indices);
        for (double t : timesOf<GfVec3f>(mesh.GetPointsAttr())) {
            VtArray<GfVec3f> points;
            mesh.GetPointsAttr().Get(&points, UsdTimeCode(t));
            if (points.empty()) continue;
            for (int i : indices)
                if (i < 0 || std::size_t(i) >= points.size()) __builtin_trap();
            written = written ? written : points.size();
        }
    } else if (const UsdGeomPointInstancer instancer{prim}) {
        SdfPathVector prototypes;
        instancer.GetPrototypesRel().GetTargets(&prototypes);
        VtArray<int> indices;
        instancer.GetProtoIndicesAttr().Get(&indices);
        for (int i : indices)
            if (i < 0 || std::size_t(i) >= prototypes.size()) __builtin_trap();
    }
    return written;
}

// True when at least one prim was exported; Reached() holds "built" when every export wrote curves
// or a mesh with points.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzbraidbudget::OneThread();
    fuzzbraidoutcome::Listen();
    UsdStageRefPtr stage = fuzzusd::StageFromInput(data, size, MAVO_SCHEMA_RESOURCES);
    if (!stage) return false;
    const std::uint8_t o = data[0];
    TfErrorMark mark;
    std::vector<UsdPrim> braids;
    for (const UsdPrim& prim : stage->Traverse())
        if (jentra::trelix::usd::BraidCurves(prim) && braids.size() < 2) braids.push_back(prim);
    bool exported = false, built = true;
    for (const UsdPrim& prim : braids) {
        if (!prim.IsValid()) continue;
        ot::usd::CmdExportParams params;
        static const char* const modes[] = {"", "RenderModeStrands", "RenderModeFibers", "RenderModeNone"};
        params.renderMode = modes[o & 3];
        params.exportDebris = (o & 4) != 0;
        if (o & 8) params.timeCodes = {0.0, 1.0, 2.5};
        if (o & 16) params.primvars = "*";
        static const char* const outputs[] = {"", "exported", "/Out/braid", "../sibling"};
        params.outPrimPath = outputs[(o >> 5) & 3];
        if (!cheapToExport(jentra::trelix::usd::BraidCurves(prim), params.timeCodes)) continue;
        UsdStageRefPtr other;
        std::string before;
        if (o & 128) {
            other = UsdStage::CreateInMemory();
            other->GetRootLayer()->ExportToString(&before);
            params.stage = other;
        }
        std::vector<UsdPrim> written;
        const int code = ot::usd::CmdExport(&written, prim, params);
        if (code == 0) {
            exported = true;
            std::size_t points = 0;
            for (const UsdPrim& p : written)
                if (p.IsValid()) points += checkWritten(p);
            built = built && points != 0;
        } else if (other) {
            std::string after;
            other->GetRootLayer()->ExportToString(&after);
            if (after != before) __builtin_trap();
        }
    }
    mark.Clear();
    if (exported && built) fuzzseeds::Reached().insert("built");
    return exported;
}

}  // namespace

MAVO_FUZZ_READER_REACHING(readsIn)
