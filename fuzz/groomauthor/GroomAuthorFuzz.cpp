// Builds a stage from arbitrary usda text (curves and mesh prims with primitive variables and
// widths) and runs the create command on every curves prim with the first mesh, staged and into
// another stage, then exports each fur node it made. Every input must be converted or refused
// with a result code that has a text: no crash, no read past an array.
#include <commands/MavoUsdCmd.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/curves.h>
#include <pxr/usd/usdGeom/mesh.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzUsdStage.h"
#include "FuzzSeeds.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

void checkText(const char* text) {
    if (!text) __builtin_trap();
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    UsdStageRefPtr stage = fuzzusd::StageFromInput(data, size, MAVO_SCHEMA_RESOURCES);
    if (!stage) return false;
    // The first byte picks the strand vertex count and the export options.
    const std::uint8_t options = data[0];
    TfErrorMark mark;
    std::vector<UsdPrim> curves;
    UsdPrim mesh;
    for (const UsdPrim& prim : stage->Traverse()) {
        if (prim.IsA<UsdGeomCurves>() && curves.size() < 4) curves.push_back(prim);
        if (!mesh && prim.IsA<UsdGeomMesh>()) mesh = prim;
    }
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    bool created = false;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        MavoUsdCmd::CreateParams cp;
        cp.numCVsPerStrand = options & 0xF;
        if (i % 2) cp.stage = other;
        cp.outPrimPath = SdfPath("fur" + std::to_string(i));
        UsdPrim fur;
        const int code = MavoUsdCmd::Create(&fur, curves[i], mesh, cp);
        if (code < 0 || code > 4) __builtin_trap();
        checkText(MavoUsdCmd::CreateResultToString(code));
        if (code != 0) continue;
        if (!fur) __builtin_trap();
        created = true;
        MavoUsdCmd::ExportParams ep;
        ep.asCubic = options & 0x10;
        ep.exportWidths = options & 0x20;
        ep.exportColors = options & 0x40;
        ep.primvars = options & 0x80 ? "*" : "id";
        ep.outPrimPath = SdfPath("exported");
        std::vector<UsdPrim> out;
        const int e = MavoUsdCmd::Export(&out, fur, ep);
        if (e < 0 || e > 3) __builtin_trap();
        checkText(MavoUsdCmd::ExportResultToString(e));
        if (e == 0 && out.empty()) __builtin_trap();
    }
    mark.Clear();
    return created;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
