#pragma once
// The hull mesh that wraps a braid: rings of four corners along the whole base curve, sized by the
// strands' spread at the start and the hull settings, joined by quads, with a cap at the end ring.

#include <orvo/Yvec3.h>

#include <cstdint>
#include <string>
#include <vector>

class Ybraid;

struct YbraidHullOptions {
    bool internalFaces = false;  ///< caps at the inner rings too (never at ring 0)
    bool taper = false;          ///< rings follow the tail scale
    bool squeeze = false;        ///< rings follow the squeeze ramp
    int segments = 8;            ///< S: S + 1 rings
    float width = 1, height = 1;
    float halfWidth = 0, halfHeight = 0;  ///< the strand profile's e and h
};

/// The mesh in Maya's polygon form: vertex 4i + c is corner c of ring i; UV index = vertex index.
struct YbraidHullMesh {
    std::vector<Yvec3<double>> points;
    std::vector<int> faceCounts, faceConnects;
    std::vector<float> u, v;
};

/// The most segments a hull may have: its face-vertex list (16 entries per segment, 4 per cap, a cap
/// at every ring with internal faces) must stay within the int count of a Maya mesh.
constexpr int kBraidHullMaxSegments = (2147483647 - 4) / 20;

/// The vertices, faces and face-vertex entries of the hull of `options` (segments at least 1).
struct YbraidHullCounts {
    std::uint64_t vertices = 0, faces = 0, faceVertices = 0;
};
YbraidHullCounts yBraidHullCounts(const YbraidHullOptions& options);

/// The bytes a built YbraidHullMesh of `options` holds (its vectors sized exactly).
std::uint64_t yBraidHullMeshBytes(const YbraidHullOptions& options);

/// Builds the hull of a computed braid. False, with the reason in `why` and the mesh empty, when the
/// braid has no samples, the base curve has no length or segments is below 1 or above
/// kBraidHullMaxSegments.
bool yBraidHull(const Ybraid& braid, const YbraidHullOptions& options, YbraidHullMesh& mesh, std::string& why);
