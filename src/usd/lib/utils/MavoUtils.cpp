#include "utils/MavoUtils.h"

#include <YMavoSubd.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>

#include <algorithm>
#include <iterator>

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUtils {

bool ReadMeshTopology(const UsdGeomMesh& mesh, std::vector<std::uint32_t>& counts,
                      std::vector<std::uint32_t>& indices) {
    const UsdAttribute indicesAttr = mesh.GetFaceVertexIndicesAttr(),
                       countsAttr = mesh.GetFaceVertexCountsAttr();
    if (!indicesAttr || !countsAttr) return false;
    VtArray<int> idx, cnt;
    if (!indicesAttr.Get(&idx, UsdTimeCode::Default()) || !countsAttr.Get(&cnt, UsdTimeCode::Default()))
        return false;
    std::size_t corners = 0;
    for (int c : cnt) {
        if (c < 0) return false;
        corners += static_cast<std::size_t>(c);
    }
    if (corners != idx.size()) return false;
    if (std::any_of(idx.begin(), idx.end(), [](int i) { return i < 0; })) return false;
    counts.assign(cnt.begin(), cnt.end());
    indices.assign(idx.begin(), idx.end());
    return true;
}

bool UsdMeshToSubd(YMavoSubd& subd, const UsdPrim& prim) {
    const UsdGeomMesh mesh(prim);
    if (!mesh) return false;
    std::vector<std::uint32_t> counts, indices;
    if (!ReadMeshTopology(mesh, counts, indices)) return false;
    VtArray<GfVec3f> points;
    const UsdAttribute pointsAttr = mesh.GetPointsAttr();
    if (!pointsAttr || !pointsAttr.Get(&points, UsdTimeCode::EarliestTime())) return false;
    // The surface reads one point per vertex its indices name: refuse a mesh whose points fall short.
    const std::uint32_t vertices =
        indices.empty() ? 0u : *std::max_element(indices.begin(), indices.end()) + 1u;
    if (points.size() < vertices) return false;
    YMavoSubd built;
    if (!built.rebuildTopology(counts.data(), indices.data(), counts.size())) return false;
    built.updateVertices(reinterpret_cast<const float*>(points.cdata()), 3,
                         static_cast<const float*>(nullptr));
    const UsdGeomPrimvarsAPI primvars(prim);
    for (const char* name : {"map1", "st"}) {
        const UsdGeomPrimvar pv = primvars.GetPrimvar(TfToken(name));
        VtArray<GfVec2f> uvs;
        VtArray<int> uvIndices;
        if (!pv || !pv.Get(&uvs, UsdTimeCode::Default()) || uvs.empty()) continue;
        if (!pv.GetIndices(&uvIndices, UsdTimeCode::Default()) || uvIndices.empty()) continue;
        const std::size_t n = built.numCorners();
        std::vector<std::uint32_t> ids(n);
        bool added = false;
        for (std::size_t k = 0; k < n; ++k) {
            // A corner past the index array, or naming no value, takes the (0, 0) appended below.
            const bool have =
                k < uvIndices.size() && uvIndices[k] >= 0 && std::size_t(uvIndices[k]) < uvs.size();
            ids[k] = have ? static_cast<std::uint32_t>(uvIndices[k]) : static_cast<std::uint32_t>(uvs.size());
            added |= !have;
        }
        std::vector<GfVec2f> values(uvs.begin(), uvs.end());
        if (added) values.emplace_back(0.0f, 0.0f);
        const float* uv = reinterpret_cast<const float*>(values.data());
        built.updateUVs(ids.data(), values.size(), uv, uv + 1, 2, 2);
        break;
    }
    subd = std::move(built);
    return true;
}

void MergeTimeSamples(std::vector<double>& times, const std::vector<double>& more) {
    if (more.empty()) return;
    std::vector<double> merged;
    merged.reserve(times.size() + more.size());
    std::set_union(times.begin(), times.end(), more.begin(), more.end(), std::back_inserter(merged));
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    times.swap(merged);
}

}  // namespace MavoUtils
