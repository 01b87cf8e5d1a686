#pragma once
// The restricted power diagram: sites spread evenly over a triangle mesh by centroidal relaxation,
// each owning a connected cell grown over the surface, with a loop around its cell boundary and an
// algebraic sphere fitted under it. The scalp partitions the head with it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::trelix {

struct Mesh;

/// In/out record of one update. The caller fills the inputs; the update points the outputs into
/// the builder's storage, valid until the builder's next update or its deletion.
struct RestrictedPowerDiagram {
    /// 3 per site; on return the relaxed positions.
    double* sites = nullptr;
    /// 1 per site, the mesh triangle each site lies on (required with sites); on return the
    /// triangle of each relaxed position.
    std::uint64_t* siteTriangles = nullptr;
    /// 1 per site, loop points wanted; null means 16 each. On return the counts used.
    std::uint64_t* loopCounts = nullptr;
    /// Out: all loops, site after site, 3 doubles per point.
    double* loopPoints = nullptr;
    /// Out: per loop point the triangle it was found in; values at or above the mesh's triangle
    /// count name triangles of the temporary site insertion, which callers ignore.
    std::uint64_t* loopTriangles = nullptr;
    std::uint64_t numSites = 0;
    /// Half-spaces a·x + b·y + c·z + d >= 0 that confine each site's motion, all sites' planes one
    /// after the other; used only when `planesPerSite` is given too.
    const double* planes = nullptr;
    const std::uint64_t* planesPerSite = nullptr;
    /// Out: 5 per site, (u4, u1, u2, u3, u0) of u0 + u1 x + u2 y + u3 z + u4 (x² + y² + z²) = 0.
    double* spheres = nullptr;
};

/// One entry of the propagation heap: site `site` has reached half-edge `halfEdge` at squared
/// distance `distance`.
struct Record {
    std::uint32_t halfEdge;
    std::uint32_t site;
    double distance;
};

/// Heap order that keeps the nearest record on top.
inline bool RecordCompare(const Record& a, const Record& b) {
    return a.distance > b.distance;
}

/// A site list embedded in an array: heads at fixed indices, overflow appended behind them.
struct SiteListElt {
    std::uint32_t site;
    std::uint32_t next;
};

struct Vec3dWrapper {
    double v[3];
};
struct Vec4dWrapper {
    double v[4];
};

/// A cell corner. Code bits 0-19 site a, 20-39 site b, 40-62 a third index, 63 a flag: with the
/// flag set the point lies on mesh edge (third index) where cells a and b meet; clear, it is where
/// cells a, b and c (third index) meet inside a triangle.
struct BoundaryVertex {
    double position[3];
    std::uint64_t code;
};

constexpr std::uint64_t kBoundaryOnEdge = std::uint64_t(1) << 63;
/// Site indices live in 20 bits of a corner's code, edge indices in 23.
constexpr std::uint64_t kMaxDiagramSites = std::uint64_t(1) << 20;
constexpr std::uint64_t kMaxDiagramEdges = std::uint64_t(1) << 23;

inline std::uint32_t BoundarySiteA(std::uint64_t code) {
    return static_cast<std::uint32_t>(code & 0xFFFFF);
}
inline std::uint32_t BoundarySiteB(std::uint64_t code) {
    return static_cast<std::uint32_t>((code >> 20) & 0xFFFFF);
}
inline std::uint32_t BoundaryThird(std::uint64_t code) {
    return static_cast<std::uint32_t>((code >> 40) & 0x7FFFFF);
}

/// Per-site sums over the triangles its cell touches, from which the sphere is fitted: m0-m2 the
/// area-weighted centroids, m3-m5 the normals, m6 the second moment, m7 the normals' offsets, m8
/// the weights (twice the areas).
struct SphereEqn {
    double m[9];
};

/// The builder's storage, reused from update to update.
struct RPDBuilder {
    std::vector<Record> heap;
    std::vector<SiteListElt> triangleSites;
    std::vector<SiteListElt> edgeSites;
    std::vector<std::uint32_t> edgeSiteCounts;
    std::vector<std::uint32_t> triangleSiteMasks;
    std::vector<double> cellMoments;
    std::vector<Vec3dWrapper> currentPositions;
    std::vector<std::uint64_t> currentTriangles;
    std::vector<Vec3dWrapper> nextPositions;
    std::vector<std::uint64_t> nextTriangles;
    std::vector<BoundaryVertex> boundaryVertices;
    std::vector<std::uint64_t> boundaryVertexTriangles;
    std::vector<Vec3dWrapper> segmentPoints;
    std::vector<std::uint32_t> segmentSites;
    std::vector<std::uint64_t> segmentOffsets;
    std::vector<Vec3dWrapper> loopPoints;
    std::vector<std::uint64_t> loopTriangles;
    std::vector<std::uint64_t> loopCounts;
    std::vector<Vec4dWrapper> planes;
    std::vector<std::uint64_t> planeOffsets;
    std::vector<SphereEqn> sphereEqns;
    std::vector<double> spheres;
    Vec3dWrapper* positions = nullptr;
    std::vector<std::uint32_t> bestTriangles;
    std::vector<std::uint32_t> chainScratch;
    /// The inputs of the last update that ran to its end, byte for byte (sites, triangles, loop
    /// counts, planes and the whole mesh), while the outputs above are still theirs: a scalp
    /// recomputes its partition from the same strands and head at every update that cannot use
    /// stored connections, and the same bytes give the same diagram. One set only, the size of
    /// one update's inputs.
    std::vector<unsigned char> lastInputs;
    bool lastInputsValid = false;
    std::vector<unsigned char> inputScratch;
};

/// The algebraic sphere whose gradient best matches the normals of a set of triangles, from their
/// summed moments (as `SphereEqn`). False, with `u` left alone, when the moments leave it open (no
/// area, or all area at one point) or give a non-finite or all-zero sphere.
bool FitSphereFromMoments(double u[5], const double m[9]);
/// The plane through `point` along the normal of mesh triangle t ((0, 0, 1) for a triangle
/// without area or outside the mesh), as a sphere record: the fit's finite stand-in.
void PlaneSphereThrough(double u[5], const double point[3], const Mesh& mesh, std::size_t t);

RPDBuilder* RPDBuilderMake();
/// Frees the builder; null is ignored.
void RPDBuilderDelete(RPDBuilder* builder);

/// Ten relaxation iterations of the sites over `mesh`, then loops and spheres. The mesh is
/// extended and restored inside the call and comes back with the same vertices, triangles and
/// edge data (edge data is computed when missing). A null builder leaves the record untouched, as
/// do (with a "[Trelix] " line) more sites than a corner code holds, a site triangle outside the
/// mesh and a mesh whose edge data cannot be computed or whose edges outgrow a corner code.
/// Inputs equal byte for byte to those of the builder's last completed update give that update's
/// outputs again without relaxing anew.
void RPDBuilderUpdate(RestrictedPowerDiagram& diagram, RPDBuilder* builder, Mesh& mesh);

namespace rpddetail {

/// Divides the extended mesh's triangles among the sites' cells, records corners (and in the last
/// iteration the cell-boundary segments), masks, sphere moments, and moves each site to the point
/// of its cell's triangles nearest to the cell's centroid.
void ComputeCentroids(RPDBuilder& builder, const Mesh& mesh, std::size_t numSites, bool lastIteration);

/// Loops of each site's loop count around its cell, by rays from the site clipped at the cell
/// boundary and the mesh border.
void ComputePowerLoops(RPDBuilder& builder, const Mesh& mesh, std::size_t numSites);

/// Closest point of a triangle to p with its barycentric coordinates (b1, b2) with respect to the
/// corners: q = C0 + b1 (C1 - C0) + b2 (C2 - C0).
void ClosestPointOnTriangle(double q[3], double bary[2], const double p[3], const double C0[3],
                            const double C1[3], const double C2[3]);

}  // namespace rpddetail

}  // namespace orvo::trelix
