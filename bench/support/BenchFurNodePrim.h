#pragma once
// The fur-node prim the USD benchmarks export, evaluate and bind: /Fur on a growth mesh /Geo of
// grid x grid unit-square quads in x and y, with `perSubFace` strands of `vertices` vertices on each
// level-1 face, standing straight up from its centre.

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/usd/stage.h>
#include <schema/furGeo.h>
#include <schema/furNode.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace mavobench {

/// The growth mesh's points at a frame: the grid with a wave travelling across it.
inline PXR_NS::VtArray<PXR_NS::GfVec3f> furGeoPoints(int grid, int frame) {
    PXR_NS::VtArray<PXR_NS::GfVec3f> p;
    for (int j = 0; j <= grid; ++j)
        for (int i = 0; i <= grid; ++i) {
            const float x = float(i) / float(grid), y = float(j) / float(grid);
            p.push_back(PXR_NS::GfVec3f(x, y, 0.05f * std::sin(6.0f * x + 0.3f * float(frame)) * std::cos(4.0f * y)));
        }
    return p;
}

/// Defines /Geo (topology only: the caller gives its points) and /Fur with its groom pose, widths and
/// tip scales; answers the fur-node prim. At most 64 strands per level-1 face.
inline PXR_NS::UsdPrim defineFurNodePrim(const PXR_NS::UsdStageRefPtr& stage, int grid, int perSubFace, int vertices) {
    using namespace PXR_NS;
    jentra::MavoUsdFurGeo geo = jentra::MavoUsdFurGeo::Define(stage, SdfPath("/Geo"));
    VtArray<int> counts, indices;
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i) {
            const int a = j * (grid + 1) + i;
            counts.push_back(4);
            for (int k : {a, a + 1, a + grid + 2, a + grid + 1}) indices.push_back(k);
        }
    geo.CreateFaceVertexCountsAttr(VtValue(counts));
    geo.CreateFaceVertexIndicesAttr(VtValue(indices));
    jentra::MavoUsdFurNode node = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur"));
    node.CreateFurGeoRel().AddTarget(SdfPath("/Geo"));
    node.CreateWidthAttr(VtValue(0.01f));
    node.CreateTipScaleAttr(VtValue(0.2f));
    node.CreateTipScaleOffsetAttr(VtValue(0.3f));
    const std::size_t n = std::size_t(grid) * std::size_t(grid) * 4 * std::size_t(perSubFace);
    const int rows = (perSubFace + 7) / 8;
    VtArray<unsigned char> flags(n, 0x13);
    VtArray<unsigned int> roots(n);
    VtArray<GfVec2f> params(n), uvs(n);
    VtArray<GfVec3f> pose(n * std::size_t(vertices));
    std::size_t s = 0;
    for (int face = 0; face < grid * grid; ++face) {
        const float fx = float(face % grid) / float(grid), fy = float(face / grid) / float(grid);
        for (int sub = 0; sub < 4; ++sub)
            for (int k = 0; k < perSubFace; ++k, ++s) {
                roots[s] = unsigned(face << 4 | sub);
                params[s] = GfVec2f((float(k % 8) + 0.5f) / 8.0f, (float(k / 8) + 0.5f) / float(rows));
                uvs[s] = GfVec2f(fx, fy);
                for (int v = 0; v < vertices; ++v)
                    pose[s * std::size_t(vertices) + std::size_t(v)] =
                        GfVec3f(fx + 0.5f / float(grid), fy + 0.5f / float(grid), 0.01f * float(v));
            }
    }
    UsdPrim fur = node.GetPrim();
    auto set = [&](const char* name, const SdfValueTypeName& type, const VtValue& v) {
        fur.CreateAttribute(TfToken(std::string("mavoFur:groomPose:") + name), type).Set(v);
    };
    set("points", SdfValueTypeNames->Point3fArray, VtValue(pose));
    set("Flags", SdfValueTypeNames->UCharArray, VtValue(flags));
    set("RootSubdF1Index", SdfValueTypeNames->UIntArray, VtValue(roots));
    set("RootSubdF1Params", SdfValueTypeNames->Float2Array, VtValue(params));
    set("RootSubdTextureUV", SdfValueTypeNames->TexCoord2fArray, VtValue(uvs));
    return fur;
}

}  // namespace mavobench
