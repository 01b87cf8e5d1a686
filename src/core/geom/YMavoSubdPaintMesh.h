#pragma once
// The polygon mesh an artist paints strand values on at a finer resolution than the surface a
// groom grows on: the surface's layout refined by Catmull-Clark up to a few times, every vertex on
// the limit surface, UVs refined linearly.
#include <orvo/Yvec3.h>

#include <cstdint>
#include <vector>

class YMavoSubd;

struct YMavoSubdPaintMesh {
    std::vector<Yvec3<float>> points;
    std::vector<std::uint32_t> counts;   ///< corners per face
    std::vector<std::uint32_t> indices;  ///< each face's vertices, one face after the other
    std::vector<float> u, v;             ///< UV values
    std::vector<std::uint32_t> uvIndices;  ///< one per face corner; empty when the surface has no UVs

    /// Fills the mesh of `level` (0: the surface's own faces) from a surface whose topology,
    /// positions and, where it has them, UVs are set. The surface is refined in place level - 1
    /// times. Faces whose UVs are missing get (0, 0) at every corner from level 1 on. False, the
    /// mesh empty, when the surface has no vertices.
    bool build(YMavoSubd& surface, int level);
};
