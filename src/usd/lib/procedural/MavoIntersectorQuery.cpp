#include "procedural/MavoIntersectorQuery.h"

#include <YMavoSubd.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>

#include <cstdint>

#include "schema/furNode.h"
#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

MavoIntersectorQuery::MavoIntersectorQuery(const jentra::MavoUsdFurNode& furNode) {
    InitializeIntersectors(intersectorPrims, intersectorQueries, furNode);
}

void MavoIntersectorQuery::InitializeIntersectors(std::vector<UsdPrim>& prims,
                                                  std::vector<MavoFurGeoQuery>& queries,
                                                  const jentra::MavoUsdFurNode& furNode) {
    prims.clear();
    queries.clear();
    const UsdRelationship rel = furNode.GetIntersectorsRel();
    SdfPathVector targets;
    if (!rel || !rel.GetForwardedTargets(&targets) || targets.empty()) return;
    const UsdStageWeakPtr stage = rel.GetStage();
    prims.reserve(targets.size());
    queries.reserve(targets.size());
    for (const SdfPath& path : targets) {
        const UsdPrim prim = stage->GetPrimAtPath(path);
        const UsdGeomMesh mesh(prim);
        if (!mesh || !prim.IsActive()) continue;
        prims.push_back(prim);
        queries.emplace_back(mesh);
    }
}

namespace {

void clearTopology(YMavoSubd& surface) {
    surface.rebuildTopology(nullptr, nullptr, 0);
}

bool buildTopology(YMavoSubd& surface, const UsdGeomMesh& mesh) {
    std::vector<std::uint32_t> counts, indices;
    return MavoUtils::ReadMeshTopology(mesh, counts, indices) &&
           surface.rebuildTopology(counts.data(), indices.data(), counts.size()) && surface.numFaces() > 0;
}

}  // namespace

bool MavoIntersectorQuery::updateInputIntersector(YMavoSubd& surface, std::size_t index, UsdTimeCode time,
                                                  const GfMatrix4d& furWorldXform) const {
    if (index >= intersectorPrims.size()) {
        clearTopology(surface);
        return false;
    }
    if (surface.numFaces() == 0 && !buildTopology(surface, UsdGeomMesh(intersectorPrims[index]))) {
        clearTopology(surface);
        return false;
    }
    const MavoFurGeoQuery& query = intersectorQueries[index];
    VtArray<GfVec3f> points;
    if (!query.getPoints(points, time)) return false;
    // The surface reads one point per hull vertex: never past the end of a short array.
    if (points.size() < surface.numHullVertices()) return false;
    GfMatrix4d world(1.0);
    if (!query.getWorldXform(world, time)) return false;
    const GfMatrix4d m = world * furWorldXform.GetInverse(nullptr, 0.0);
    Ymat3<float> a;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a(r, c) = static_cast<float>(m[r][c]);
    const Yvec3<float> t(static_cast<float>(m[3][0]), static_cast<float>(m[3][1]),
                         static_cast<float>(m[3][2]));
    surface.updateVertices(reinterpret_cast<const float*>(points.cdata()), 3, a, t);
    return true;
}
