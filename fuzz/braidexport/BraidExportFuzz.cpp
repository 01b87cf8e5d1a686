// Builds a stage from arbitrary usda text and runs the braid export on its braid-curves prims with
// options taken from the first byte (render mode, debris, sampled times, primvars, output path,
// output stage). The export may refuse a prim but not crash; what it writes must hold together
// (curve counts that add up to the points, faces within the points, instancer indices within its
// prototypes), and a refused export into another stage leaves that stage as it was.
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

#include <core/BraidSet.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "FuzzUsdStage.h"

PXR_NAMESPACE_USING_DIRECTIVE
namespace ot = orvo::trelix;

namespace {

// The braid library sizes fibers and samples from the prim's settings; an export asking for
// billions of them measures the machine, not the export. A curve is no longer than its control
// polygon, which bounds the samples its sampling rate gives. The prim is read as the export reads
// it: a version-1 prim's sampling rate comes from its sample count over the reference curve, and
// a braid posed from its reference takes the reference's samples (the default 500 samples make
// one export of such a braid take minutes in this build, in the hull rays between the strands).
bool cheapToExport(const jentra::trelix::usd::BraidCurves& curves) {
    ot::BraidSet set;
    const ot::usd::BraidCurvesQuery q(curves);
    q.updateInputCurvesTopology(set);
    q.updateInputRefCurves(set);
    q.updateInputBraidProperties(set);
    q.updateInputCurvesPoints(set, UsdTimeCode::Default());
    if (set.getNumBraids() > 8) return false;
    const auto polygon = [](const std::vector<double>& cv) {
        double length = 0.0;
        for (std::size_t k = 4; k + 3 < cv.size(); k += 4)
            length += std::sqrt((cv[k] - cv[k - 4]) * (cv[k] - cv[k - 4]) + (cv[k + 1] - cv[k - 3]) * (cv[k + 1] - cv[k - 3]) +
                                (cv[k + 2] - cv[k - 2]) * (cv[k + 2] - cv[k - 2]));
        return length;
    };
    for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
        const ot::SingleBraidData* b = set.getBraid(i);
        if (!b) continue;
        if (b->curve.cvs.size() > 4 * 64 || b->refCurve.cvs.size() > 4 * 64) return false;
        const double longest = std::max(polygon(b->curve.cvs), polygon(b->refCurve.cvs));
        const double samples = std::min(longest * b->curveProperties.SamplingRate + 1.5,
                                        double(b->curveProperties.MaxNumSamples));
        if (b->fiberProperties.NumFibers > 64 || !(samples <= 64.0)) return false;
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

void checkWritten(const UsdPrim& prim) {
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
        }
    } else if (const UsdGeomPointInstancer instancer{prim}) {
        SdfPathVector prototypes;
        instancer.GetPrototypesRel().GetTargets(&prototypes);
        VtArray<int> indices;
        instancer.GetProtoIndicesAttr().Get(&indices);
        for (int i : indices)
            if (i < 0 || std::size_t(i) >= prototypes.size()) __builtin_trap();
    }
}

// True when at least one prim was exported.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    UsdStageRefPtr stage = fuzzusd::StageFromInput(data, size, MAVO_SCHEMA_RESOURCES);
    if (!stage) return false;
    const std::uint8_t o = data[0];
    TfErrorMark mark;
    std::vector<UsdPrim> braids;
    for (const UsdPrim& prim : stage->Traverse())
        if (jentra::trelix::usd::BraidCurves(prim) && braids.size() < 2) braids.push_back(prim);
    bool exported = false;
    for (const UsdPrim& prim : braids) {
        if (!prim.IsValid() || !cheapToExport(jentra::trelix::usd::BraidCurves(prim))) continue;
        ot::usd::CmdExportParams params;
        static const char* const modes[] = {"", "RenderModeStrands", "RenderModeFibers", "RenderModeNone"};
        params.renderMode = modes[o & 3];
        params.exportDebris = (o & 4) != 0;
        if (o & 8) params.timeCodes = {0.0, 1.0, 2.5};
        if (o & 16) params.primvars = "*";
        static const char* const outputs[] = {"", "exported", "/Out/braid", "../sibling"};
        params.outPrimPath = outputs[(o >> 5) & 3];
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
            for (const UsdPrim& p : written)
                if (p.IsValid()) checkWritten(p);
        } else if (other) {
            std::string after;
            other->GetRootLayer()->ExportToString(&after);
            if (after != before) __builtin_trap();
        }
    }
    mark.Clear();
    return exported;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
