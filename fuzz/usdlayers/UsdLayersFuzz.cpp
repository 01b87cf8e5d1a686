// Outside bytes as the file behind a layer of one of the library's file formats: byte 0 picks the
// groom format (the bytes are the ".mv" file), the debris format or the braid debris format (the
// bytes are the bake file their argument names). Opening may refuse, but never crash, hang or
// half-fill a layer: a groom layer holds a surface and strands whose counts cover their points,
// every debris mesh's indices name its own points.
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <usdsim/DiagnosticCapture.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzQuiet.h"
#include "FuzzSeeds.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

std::string tempPath(const char* extension) {
    return "/tmp/usdlayers-fuzz." + std::to_string(getpid()) + extension;
}

bool write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

// Every mesh's counts and indices fit its points; gives the number of meshes.
std::size_t checkMeshes(const UsdStageRefPtr& stage) {
    std::size_t meshes = 0;
    for (const UsdPrim& prim : stage->Traverse()) {
        const UsdGeomMesh mesh(prim);
        if (!mesh) continue;
        VtArray<GfVec3f> points;
        VtArray<int> counts, indices;
        mesh.GetPointsAttr().Get(&points);
        mesh.GetFaceVertexCountsAttr().Get(&counts);
        mesh.GetFaceVertexIndicesAttr().Get(&indices);
        std::size_t corners = 0;
        for (int c : counts) {
            if (c < 0) __builtin_trap();
            corners += std::size_t(c);
        }
        if (corners != indices.size()) __builtin_trap();
        for (int i : indices)
            if (i < 0 || std::size_t(i) >= points.size()) __builtin_trap();
        ++meshes;
    }
    return meshes;
}

bool groom(const std::uint8_t* data, std::size_t size) {
    const std::string path = tempPath(".mv");
    if (!write(path, data, size)) return false;
    bool taken = false;
    if (SdfLayerRefPtr layer = SdfLayer::FindOrOpen(path)) {
        UsdStageRefPtr stage = UsdStage::Open(layer);
        if (!stage) __builtin_trap();
        const UsdGeomBasisCurves strands(stage->GetPrimAtPath(SdfPath("/mavo/strands")));
        if (!stage->GetPrimAtPath(SdfPath("/mavo/furGeo")) || !strands) __builtin_trap();
        VtArray<GfVec3f> points;
        VtArray<int> counts;
        strands.GetPointsAttr().Get(&points);
        strands.GetCurveVertexCountsAttr().Get(&counts);
        std::size_t total = 0;
        for (int c : counts) {
            if (c < 2) __builtin_trap();
            total += std::size_t(c);
        }
        if (total != points.size()) __builtin_trap();
        checkMeshes(stage);
        taken = true;
    }
    std::remove(path.c_str());
    return taken;
}

bool debris(const std::uint8_t* data, std::size_t size, bool braid) {
    // The layer's own file only carries the extension; the bake file is named by an argument.
    const std::string layerPath = tempPath(braid ? ".braidDebris" : ".mavoDebris");
    const std::string bake = tempPath(".bake");
    static const std::uint8_t kPlaceholder[] = "# debris\n";
    if (!write(layerPath, kPlaceholder, sizeof kPlaceholder - 1) || !write(bake, data, size)) return false;
    const SdfLayer::FileFormatArguments args{
        {braid ? "prototypesFilePath" : "mavoDebrisBakeFilePath", bake}};
    bool taken = false;
    if (SdfLayerRefPtr layer = SdfLayer::FindOrOpen(layerPath, args)) {
        UsdStageRefPtr stage = UsdStage::Open(layer);
        if (!stage) __builtin_trap();
        const std::size_t meshes = checkMeshes(stage);
        // A bake file the braid format cannot read gives its default prototype alone.
        taken = meshes > 0 && !(braid && stage->GetPrimAtPath(SdfPath("/prototypes/default")));
    }
    std::remove(layerPath.c_str());
    std::remove(bake.c_str());
    return taken;
}

// True when the file opened as a layer of what it holds.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        fuzzquiet::once();
        static usdsim::DiagnosticCapture* quiet = new usdsim::DiagnosticCapture(false);
        (void)quiet;
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 256 * 1024) return false;
    TfErrorMark mark;
    bool taken = false;
    switch (data[0] % 3) {
        case 0:
            taken = groom(data + 1, size - 1);
            break;
        case 1:
            taken = debris(data + 1, size - 1, false);
            break;
        default:
            taken = debris(data + 1, size - 1, true);
            break;
    }
    mark.Clear();
    return taken;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
