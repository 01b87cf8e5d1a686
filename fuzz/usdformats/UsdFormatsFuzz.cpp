// Outside bytes as the sources the USD file formats present as layers: a groom file, a debris
// bake file or a folder of OBJ files behind the groom's debris format, and a bake file behind the
// braid's. The first byte picks the source; OBJ files are cut from the rest at "\n#--\n". Reading
// may refuse the source but not crash or run away, and a layer it gives holds only meshes whose
// faces name points they have and curves whose counts add up to their points.
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <usdsim/DiagnosticCapture.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "FuzzSeeds.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

const std::string& scratchFolder() {
    static char name[] = "/tmp/usdformats-fuzz-XXXXXX";
    static const std::string folder = [] {
        if (!mkdtemp(name)) std::abort();
        std::atexit([] { rmdir(name); });
        return std::string(name);
    }();
    return folder;
}

void writeFile(const std::string& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(size));
}

// The sum of a prim's counts; a negative count is a fault of the format.
std::size_t sumOf(const VtArray<int>& counts) {
    std::size_t total = 0;
    for (int c : counts) {
        if (c < 0) __builtin_trap();
        total += std::size_t(c);
    }
    return total;
}

// Every mesh's faces lie within its points, every curves prim's counts add up to its points.
bool checkLayer(const SdfLayerRefPtr& layer) {
    UsdStageRefPtr stage = UsdStage::Open(layer);
    if (!stage) __builtin_trap();
    bool prims = false;
    for (const UsdPrim& prim : stage->Traverse()) {
        prims = true;
        if (const UsdGeomMesh mesh{prim}) {
            VtArray<GfVec3f> points;
            VtArray<int> counts, indices;
            mesh.GetPointsAttr().Get(&points);
            mesh.GetFaceVertexCountsAttr().Get(&counts);
            mesh.GetFaceVertexIndicesAttr().Get(&indices);
            const std::size_t total = sumOf(counts);
            if (total != indices.size()) __builtin_trap();
            for (int i : indices)
                if (i < 0 || std::size_t(i) >= points.size()) __builtin_trap();
        } else if (const UsdGeomBasisCurves curves{prim}) {
            VtArray<GfVec3f> points;
            VtArray<int> counts;
            curves.GetPointsAttr().Get(&points);
            curves.GetCurveVertexCountsAttr().Get(&counts);
            const std::size_t total = sumOf(counts);
            if (total != points.size()) __builtin_trap();
        }
    }
    return prims;
}

// True when the source was presented as a layer with prims.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static usdsim::DiagnosticCapture* quiet = new usdsim::DiagnosticCapture(false);
    (void)quiet;
    static const bool silenced = fuzzquiet::silence();
    (void)silenced;
    static const bool registered = [] {
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        return true;
    }();
    (void)registered;
    if (size < 1) return false;
    // A fresh name per input: an open layer is found again by its path and arguments.
    static unsigned long serial = 0;
    const std::string base = scratchFolder() + "/" + std::to_string(++serial);
    const char* body = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    std::vector<std::string> written;
    SdfLayerRefPtr layer;
    TfErrorMark mark;
    switch (data[0] % 4) {
    case 0: {
        const std::string groom = base + ".mv";
        writeFile(groom, body, length);
        written.push_back(groom);
        layer = SdfLayer::FindOrOpen(groom);
        break;
    }
    case 1:
    case 3: {
        const bool braid = data[0] % 4 == 3;
        const std::string bake = base + ".bake", placeholder = base + (braid ? ".braidDebris" : ".mavoDebris");
        writeFile(bake, body, length);
        writeFile(placeholder, "# placeholder\n", 14);
        written = {bake, placeholder};
        layer = SdfLayer::FindOrOpen(placeholder, {{braid ? "prototypesFilePath" : "mavoDebrisBakeFilePath", bake}});
        break;
    }
    default: {
        const std::string folder = base + ".objs", placeholder = base + ".mavoDebris";
        if (mkdir(folder.c_str(), 0700) != 0) return false;
        const std::string text(body, length), cut = "\n#--\n";
        std::size_t from = 0;
        for (int k = 0; k < 4 && from <= text.size(); ++k) {
            std::size_t to = text.find(cut, from);
            if (to == std::string::npos || k == 3) to = text.size();
            const std::string obj = folder + "/piece" + std::to_string(k) + ".obj";
            writeFile(obj, text.data() + from, to - from);
            written.push_back(obj);
            from = to + cut.size();
        }
        writeFile(placeholder, "# placeholder\n", 14);
        written.push_back(placeholder);
        layer = SdfLayer::FindOrOpen(placeholder, {{"mavoDebrisOBJsFolderPath", folder}});
        for (const std::string& f : written) std::remove(f.c_str());
        written.clear();
        rmdir(folder.c_str());
        break;
    }
    }
    const bool taken = layer && checkLayer(layer);
    layer.Reset();
    for (const std::string& f : written) std::remove(f.c_str());
    mark.Clear();
    return taken;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
