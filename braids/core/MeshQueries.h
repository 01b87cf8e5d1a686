#pragma once
// Geometric queries against a triangle mesh and the BVH over its triangles: closest point and
// signed distance, ray crossings, clamping a point to a plane's side of a triangle, and dropping a
// segment's inner points onto the mesh.
#include <cstddef>
#include <cstdint>

namespace orvo::trelix {

struct Mesh;
struct BVH;

/// Signed distance from `point` to the mesh: positive on the side the closest triangle's normal
/// (V1 - V0) x (V2 - V0) faces. `direction` is the unit vector from the closest point towards the
/// point (the triangle's unit normal when the point is within 1e-3 of the surface), so
/// point - result * direction is the closest point. The mesh needs a triangle and `bvh` its
/// triangle hierarchy.
double PointToMeshDistance(double direction[3], const double point[3], const Mesh& mesh, const BVH& bvh,
                           std::uint32_t* triangle);

/// Moves (u, v) in triangle (V0, V1, V2) onto the part where a x + b y + c z + d >= 0; false when
/// the whole triangle is on the negative side.
bool ClampPointOnTriangleToPositivePlane(double uv[2], const double plane[4], const double V0[3], const double V1[3],
                                         const double V2[3]);

/// The nearest crossings of the line origin + t direction with the mesh: bit 1 of the result for
/// one ahead (slot 1 of the outputs), bit 0 for one behind (slot 0). `t` gives the search range
/// [t[0], t[1]] and receives the crossings' parameters; any output may be null.
int ComputeRayMeshIntersection(std::uint64_t triangles[2], double coords[2][2], double t[2], const double origin[3],
                               const double direction[3], const Mesh& mesh, const BVH& bvh);

/// The n evenly spaced inner points of the segment p0-p1 dropped onto the mesh along one common
/// direction (perpendicular to `side` x segment when a side vector is given).
void ProjectSegmentOnMesh(double (*out)[3], std::size_t n, const double p0[3], const double p1[3], const Mesh& mesh,
                          const BVH& bvh, const double side[3]);

}  // namespace orvo::trelix
