/*
 * Builds small in-memory stages and the driver that images them for the fur adapter's tests. Call
 * registerPlugins first, so that the schemas and both adapters are known before prims are defined
 * and populated. The stage builders then author a growth quad, a groom pose, debris prototypes and
 * a camera with fixed, easily computed values. Imaging joins such a stage to a render delegate and
 * a driver, and its lookups read back the adapters and the recorded calls.
 */
#include "FurImagingSupport.h"

#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/type.h>
#include <pxr/usd/usd/relationship.h>

#include <cstdlib>

PXR_NAMESPACE_USING_DIRECTIVE

TF_REGISTRY_FUNCTION(TfType) {
    // The type name and base must agree with the plug-in description written below. The factory is
    // what lets the adapter be constructed from that type.
    TfType::Define<FurTestMeshAdapter, TfType::Bases<UsdImagingPrimAdapter>>()
        .SetFactory<UsdImagingPrimAdapterFactory<FurTestMeshAdapter>>();
}

namespace furimaging {

// Safe to call from each test: the static initializer runs its body once per process.
void registerPlugins() {
    registerGroomSchemas();
    static mavotest::TempDir* dir = [] {
        // Never deleted, so the folder with the plug-in description is not removed while the
        // process still runs.
        auto* d = new mavotest::TempDir;
        mavotest::writeFile(d->file("plugInfo.json"),
                            R"({"Plugins": [{"Type": "resource", "Name": "furImagingTest", "Info": {"Types": {
                "FurTestMeshAdapter": {"bases": ["UsdImagingPrimAdapter"], "primTypeName": "Mesh"}}}}]})");
        PlugRegistry::GetInstance().RegisterPlugins(d->path());
        return d;
    }();
    (void)dir;
}

// A unit square in the z = 0 plane, one face with four corners.
UsdGeomMesh quad(const UsdStageRefPtr& stage, const char* path) {
    UsdGeomMesh m = UsdGeomMesh::Define(stage, SdfPath(path));
    m.CreatePointsAttr(VtValue(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    m.CreateFaceVertexCountsAttr(VtValue(VtArray<int>{4}));
    m.CreateFaceVertexIndicesAttr(VtValue(VtArray<int>{0, 1, 2, 3}));
    return m;
}

jentra::MavoUsdFurNode furNode(const UsdStageRefPtr& stage, const char* path, const char* geo, std::size_t strands,
                               std::size_t t) {
    // A mesh already at the path is kept, so a test can author its own surface first, and two fur
    // nodes can share one.
    if (!stage->GetPrimAtPath(SdfPath(geo))) {
        jentra::MavoUsdFurGeo g = jentra::MavoUsdFurGeo::Define(stage, SdfPath(geo));
        g.CreateFaceVertexCountsAttr(VtValue(VtArray<int>{4}));
        g.CreateFaceVertexIndicesAttr(VtValue(VtArray<int>{0, 1, 2, 3}));
        UsdAttribute pts = g.CreatePointsAttr(VtValue(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
        for (double time : {1.0, 2.0, 3.0}) {
            // The whole quad lies at z = 0, 1 and 2 at times 1, 2 and 3, while its default value
            // stays at z = 0.
            const float z = float(time - 1.0);
            pts.Set(VtArray<GfVec3f>{{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}, time);
        }
    }
    jentra::MavoUsdFurNode fur = jentra::MavoUsdFurNode::Define(stage, SdfPath(path));
    fur.CreateFurGeoRel().AddTarget(SdfPath(geo));
    fur.CreateWidthAttr(VtValue(0.01f));
    fur.CreateTipScaleAttr(VtValue(1.0f));
    fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
    UsdPrim prim = fur.GetPrim();
    auto set = [&](const char* name, const SdfValueTypeName& type, const VtValue& value) {
        prim.CreateAttribute(TfToken(std::string("mavoFur:groomPose:") + name), type).Set(value);
    };
    VtArray<GfVec3f> points;
    // Vertices are stored strand after strand. With the defaults of 6 strands and 4 vertices there
    // are 24 points, and strand 3 stands at x = 0.1 + 0.8 * 3 / 6 = 0.5 with z from 0 to 0.3. The
    // arrays set below hold one entry per strand, equal for all strands.
    for (std::size_t s = 0; s < strands; ++s)
        for (std::size_t k = 0; k < t; ++k)
            points.push_back(GfVec3f(0.1f + 0.8f * float(s) / float(strands), 0.5f, 0.1f * float(k)));
    set("points", SdfValueTypeNames->Point3fArray, VtValue(points));
    set("Flags", SdfValueTypeNames->UCharArray, VtValue(VtArray<unsigned char>(strands, 0x13)));
    set("RootSubdF1Index", SdfValueTypeNames->UIntArray, VtValue(VtArray<unsigned int>(strands, 0u)));
    set("RootSubdF1Params", SdfValueTypeNames->Float2Array,
        VtValue(VtArray<GfVec2f>(strands, GfVec2f(0.5f, 0.5f))));
    set("RootSubdTextureUV", SdfValueTypeNames->TexCoord2fArray,
        VtValue(VtArray<GfVec2f>(strands, GfVec2f(0.2f, 0.3f))));
    return fur;
}

jentra::MavoUsdDebrisNode debrisNode(const UsdStageRefPtr& stage, const char* path, int prototypes,
                                     VtArray<int> strands) {
    jentra::MavoUsdDebrisNode node = jentra::MavoUsdDebrisNode::Define(stage, SdfPath(path));
    UsdRelationship rel = node.CreatePrototypesRel();
    // With zero prototypes the relationship exists but has no targets, which the population tests
    // use.
    for (int i = 0; i < prototypes; ++i) {
        const std::string p = std::string(path) + "/p" + std::to_string(i);
        quad(stage, p.c_str());
        rel.AddTarget(SdfPath(p));
    }
    node.CreateStrandIDsAttr(VtValue(strands));
    node.CreateSeedAttr(VtValue(5));
    return node;
}

UsdGeomCamera renderCamera(const UsdStageRefPtr& stage, double open, double close) {
    UsdGeomCamera cam = UsdGeomCamera::Define(stage, SdfPath("/Cam"));
    cam.CreateShutterOpenAttr(VtValue(open));
    cam.CreateShutterCloseAttr(VtValue(close));
    UsdRenderSettings settings = UsdRenderSettings::Define(stage, SdfPath("/Render/Settings"));
    settings.CreateCameraRel().SetTargets({SdfPath("/Cam")});
    return cam;
}

// The driver holds a raw pointer to the delegate, so the delegate is declared before it: it is
// built first and destroyed last.
Imaging::Imaging(const UsdStageRefPtr& s, std::unique_ptr<HdRenderDelegate> rd)
    : stage(s), renderDelegate(std::move(rd)), driver(s, renderDelegate.get()) {}

std::shared_ptr<MavoFurNodePrimAdapter> Imaging::adapter(const SdfPath& cachePath) const {
    return std::dynamic_pointer_cast<MavoFurNodePrimAdapter>(driver.Adapter(cachePath));
}

std::shared_ptr<MavoFurNodePrimAdapter> Imaging::furAdapter() const {
    // The first path that belongs to a fur adapter decides. This serves tests that cannot know the
    // cache path beforehand, such as those populating under an instancer.
    for (const SdfPath& p : driver.CachePaths())
        if (auto a = adapter(p)) return a;
    return nullptr;
}

// Returns copies in recorded order, so a result stays usable after the driver's calls are cleared.
std::vector<usdsim::ImagingDriver::Call> Imaging::calls(const std::string& name) const {
    std::vector<usdsim::ImagingDriver::Call> out;
    for (const auto& c : driver.Calls())
        if (c.call == name) out.push_back(c);
    return out;
}

}  // namespace furimaging
