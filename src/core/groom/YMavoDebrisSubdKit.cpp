/*
 * Derives from a prototype's subdivision surface its bounding box, a normal for each level-1 point
 * and a triangle list. The box is stored in the kit and has to be recomputed after the surface
 * changes, while normals and indices are worked out on each call. The caller provides those output
 * arrays: one normal per level-1 point, and six indices per face corner.
 */
#include "YMavoDebrisSubdKit.h"

#include <algorithm>

#include <ygmath/Ymath.h>

#include "YMavoSubdPatchEval.h"

// The empty box has its minimum above its maximum, so the first point taken in replaces both.
YMavoDebrisSubdKit::YMavoDebrisSubdKit(const std::string& name)
    : sourceName(name),
      boundingBoxMin(Ymath<float>::PMax, Ymath<float>::PMax, Ymath<float>::PMax),
      boundingBoxMax(Ymath<float>::NMax, Ymath<float>::NMax, Ymath<float>::NMax) {}

YMavoDebrisSubdKit::~YMavoDebrisSubdKit() = default;

std::uint32_t YMavoDebrisSubdKit::numLevel1Points() const {
    return surface.hasTopology() ? surface.numLevel1Points() : 0u;
}

void YMavoDebrisSubdKit::computeL1Normals(Yvec3<float>* out) const {
    const std::uint32_t n = numLevel1Points();
    for (std::uint32_t i = 0; i < n; ++i) out[i] = Yvec3<float>(0.0f, 0.0f, 0.0f);
    // Without positions the normals stay the zeros just written, so the output is defined either
    // way.
    if (!surface.hasPositions()) return;
    // The patch parameters of the level-1 points that getF1Indices lists (V, E_k, F, E_k-1): u runs
    // from the corner along the outgoing edge, v along the incoming one. Each point takes the
    // normal of every level-1 face at the corner where that face touches it.
    static const Yvec2<float> corners[4] = {Yvec2<float>(0.0f, 0.0f), Yvec2<float>(1.0f, 0.0f),
                                            Yvec2<float>(1.0f, 1.0f), Yvec2<float>(0.0f, 1.0f)};
    for (std::uint32_t f = 0; f < surface.numFaces(); ++f) {
        // Each corner of a base face owns one level-1 face: a cube gives 6 * 4 = 24.
        for (std::uint32_t k = 0; k < surface.faceCornerCount(f); ++k) {
            std::uint32_t idx[4];
            surface.getF1Indices(idx, f, k);
            const YMavoSubdPatchEval patch(surface, f, k);
            for (int c = 0; c < 4; ++c) {
                Yvec3<float> du, dv;
                patch.computePointLocal(du, dv, corners[c]);
                // Normalising before the sum gives each level-1 face the same weight, whatever its
                // size.
                out[idx[c]] += y_normalize(y_cross(du, dv));
            }
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) out[i] = y_normalize(out[i]);
}

void YMavoDebrisSubdKit::computeBoundingBox() {
    boundingBoxMin = Yvec3<float>(Ymath<float>::PMax, Ymath<float>::PMax, Ymath<float>::PMax);
    boundingBoxMax = Yvec3<float>(Ymath<float>::NMax, Ymath<float>::NMax, Ymath<float>::NMax);
    for (std::uint32_t i = 0; i < surface.numHullVertices(); ++i) {
        const Yvec3<float>& p = surface.vh0()[i];
        for (int c = 0; c < 3; ++c) {
            boundingBoxMin[c] = std::min(boundingBoxMin[c], p[c]);
            boundingBoxMax[c] = std::max(boundingBoxMax[c], p[c]);
        }
    }
}

void YMavoDebrisSubdKit::computeL1TriangleIndices(std::uint32_t* out, std::uint32_t indexOffset) const {
    if (!surface.hasTopology()) return;
    for (std::uint32_t f = 0; f < surface.numFaces(); ++f) {
        for (std::uint32_t k = 0; k < surface.faceCornerCount(f); ++k) {
            std::uint32_t idx[4];
            surface.getF1Indices(idx, f, k);
            // Both triangles share the diagonal from 0 to 2 and run round the face in the same
            // direction. The cube's 24 level-1 faces write 144 indices.
            const std::uint32_t order[6] = {0, 1, 2, 3, 0, 2};
            for (std::uint32_t j : order) *out++ = idx[j] + indexOffset;
        }
    }
}
