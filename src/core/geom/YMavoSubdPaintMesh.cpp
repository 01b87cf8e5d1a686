#include "YMavoSubdPaintMesh.h"

#include <orvo/Yvec2.h>

#include "YMavoSubd.h"

namespace {

// The level-1 quads of the surface, face after face and corner after corner, with four UVs of
// their own each.
void level1Quads(const YMavoSubd& s, std::vector<std::uint32_t>& counts, std::vector<std::uint32_t>& indices,
                 std::vector<float>& u, std::vector<float>& v, std::vector<std::uint32_t>& uvIndices) {
    counts.clear();
    indices.clear();
    u.clear();
    v.clear();
    uvIndices.clear();
    for (std::uint32_t f = 0; f < s.numFaces(); ++f)
        for (std::uint32_t k = 0; k < s.faceCornerCount(f); ++k) {
            std::uint32_t quad[4];
            s.getF1Indices(quad, f, k);
            Yvec2<float> uv[4];
            if (!s.getF1UVs(uv, f, k))
                for (Yvec2<float>& c : uv) c = Yvec2<float>(0.0f, 0.0f);
            counts.push_back(4);
            for (int c = 0; c < 4; ++c) {
                indices.push_back(quad[c]);
                uvIndices.push_back(std::uint32_t(u.size()));
                u.push_back(uv[c].x);
                v.push_back(uv[c].y);
            }
        }
}

}  // namespace

bool YMavoSubdPaintMesh::build(YMavoSubd& surface, int level) {
    points.clear();
    counts.clear();
    indices.clear();
    u.clear();
    v.clear();
    uvIndices.clear();
    for (int pass = 1; pass < level; ++pass) {
        if (!surface.hasPositions()) break;
        std::vector<std::uint32_t> quadCounts, quadIndices, quadUVIndices;
        std::vector<float> qu, qv;
        level1Quads(surface, quadCounts, quadIndices, qu, qv, quadUVIndices);
        // The control points, not their limits: the next pass refines the control mesh.
        const Yvec3<float> o = surface.localOrigin;
        std::vector<float> next;
        next.reserve(3 * std::size_t(surface.numLevel1Points()));
        for (std::uint32_t i = 0; i < surface.numLevel1Points(); ++i) {
            const Yvec3<float>& p = surface.vh1()[i];
            next.push_back(p.x + o.x);
            next.push_back(p.y + o.y);
            next.push_back(p.z + o.z);
        }
        if (!surface.rebuildTopology(quadCounts.data(), quadIndices.data(), quadCounts.size())) break;
        surface.updateUVs(quadUVIndices.data(), qu.size(), qu.data(), qv.data(), 1, 1);
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        surface.updateVertices(next.data(), 3, zero);
    }
    if (!surface.hasPositions() || surface.numHullVertices() == 0 || surface.numFaces() == 0) return false;

    const Yvec3<float> o = surface.localOrigin;
    const Yvec3<float>* limits = surface.vl1();
    if (level <= 0) {
        for (std::uint32_t i = 0; i < surface.numHullVertices(); ++i) points.push_back(limits[i] + o);
        for (std::uint32_t f = 0; f < surface.numFaces(); ++f) counts.push_back(surface.faceCornerCount(f));
        indices = surface.faceVertices;
        if (surface.faceUVIndices.size() == surface.faceVertices.size()) {
            uvIndices = surface.faceUVIndices;
            for (const Yvec2<float>& uv : surface.uvs) {
                u.push_back(uv.x);
                v.push_back(uv.y);
            }
        }
        return true;
    }
    for (std::uint32_t i = 0; i < surface.numLevel1Points(); ++i) points.push_back(limits[i] + o);
    level1Quads(surface, counts, indices, u, v, uvIndices);
    return true;
}
