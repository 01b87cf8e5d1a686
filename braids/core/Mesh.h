#pragma once
// The braid library's triangle mesh: vertices in doubles, triangles as three 32-bit vertex indices,
// and optional edge data from which the triangle across any edge is found with one exclusive or.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::trelix {

/// Half-edge code: triangle index in bits 0-29, corner k (0..2) in bits 30-31. It names the edge of
/// triangle t running from its corner-k vertex to its corner-(k+1) vertex.
constexpr std::uint32_t HalfEdge(std::uint32_t t, std::uint32_t k) {
    return t | k << 30;
}
constexpr std::uint32_t HalfEdgeTriangle(std::uint32_t h) {
    return h & 0x3FFFFFFFu;
}
constexpr std::uint32_t HalfEdgeCorner(std::uint32_t h) {
    return h >> 30;
}

/// A triangle mesh. Edge data (`triangleEdges`, `edges`) is present exactly when `edges` is not
/// empty; it goes stale when triangles change, and owners that change triangles clear it.
///
/// Edge data packs vertex indices into 20 bits and triangle indices into 22 bits, so only meshes of
/// at most 1,048,576 vertices and 4,194,304 triangles get it (computeEdgeData refuses larger ones).
struct Mesh {
    /// 3 per vertex: x, y, z.
    std::vector<double> vertices;
    /// 3 per triangle: the vertex indices of corners 0, 1, 2.
    std::vector<std::uint32_t> triangles;
    /// 3 per triangle with edge data, else empty: the edge index of each corner's half-edge.
    std::vector<std::uint32_t> triangleEdges;
    /// 1 per edge: its neighbour code, 0 on a boundary, else (kA^kB) << 30 | (tA^tB) so that the
    /// half-edge across from h is h ^ code.
    std::vector<std::uint32_t> edges;

    static constexpr std::size_t MaxEdgeDataVertices = std::size_t(1) << 20;
    static constexpr std::size_t MaxEdgeDataTriangles = std::size_t(1) << 22;

    Mesh() = default;
    ~Mesh() = default;

    std::size_t numVertices() const { return vertices.size() / 3; }
    std::size_t numTriangles() const { return triangles.size() / 3; }
    std::size_t numEdges() const { return edges.size(); }
    bool hasEdgeData() const { return !edges.empty(); }

    /// Resizes the vertex array to 3n values, keeping existing ones; new ones are 0.
    void setNumVertices(std::size_t n);
    /// Resizes the triangle array to 3n values (and `triangleEdges` with it when edge data is
    /// present); nothing is recomputed.
    void setNumTriangles(std::size_t n);
    void setNumEdges(std::size_t n);

    /// Fills `triangleEdges` and `edges` from `triangles`: edges are numbered in ascending order of
    /// their (smaller, larger) vertex pair, half-edges on one pair paired two by two. False, with
    /// a "[Trelix] " line on standard error and the edge data left empty, when the mesh is beyond
    /// the edge-data limits or a triangle names a vertex beyond them.
    bool computeEdgeData();

    /// Replaces `out` by half-edge codes whose start vertices are the neighbours of h's start
    /// vertex: the forward fan from h's triangle, then (after a boundary) the backward fan. Needs
    /// edge data; without it, or for an h outside the mesh, `out` stays empty. A walk that does not
    /// come back (inconsistent orientation, non-manifold fans) stops after visiting as many
    /// triangles as the mesh holds.
    void getVertexNeighbours(std::vector<std::uint32_t>& out, std::uint32_t h) const;

    /// Axis-aligned bounds of all vertices; a mesh without vertices gives the inverted box
    /// (largest double in min, its negative in max).
    void computeBBox(double min[3], double max[3]) const;

    /// Triangulates polygons: quads as two triangles filled from the front in polygon order, every
    /// other polygon as a fan from its first vertex filled from the back. With `reverse` every
    /// polygon's vertex order is reversed first. Vertices and edge data are left as they are.
    /// `indices` must hold the sum of `counts`; indices are stored as given (the caller owns the
    /// vertex array). A polygon of fewer than three vertices makes no triangle (its indices are
    /// passed over).
    void buildTrianglesFromBuffers(const std::uint32_t* counts, const std::uint32_t* indices,
                                   std::size_t numPolygons, bool reverse);

    /// Builds the part of the polygon surface where the per-vertex `clip` value is above 0.5:
    /// polygons are cut along the half-value line, each cut edge getting one new vertex shared by
    /// the polygons on it. Replaces vertices and triangles and drops edge data. Vertex v is read at
    /// positions[v * stride .. v * stride + 2]; vertices at or beyond `numClip` are outside, and
    /// their clip value counts as 0 where a cut needs it (as does a NaN).
    ///
    /// Cut records pack two input vertex indices into 20 bits each and a triangle slot into 24
    /// bits; a cut beyond those limits, or a polygon index at or beyond `numVertices`, leaves the
    /// mesh empty with a "[Trelix] " line on standard error. Polygons of fewer than three
    /// vertices make nothing.
    void buildFromBuffers(const std::uint32_t* counts, const std::uint32_t* indices, std::size_t numPolygons,
                          const double* clip, std::size_t numClip, const double* positions,
                          std::size_t numVertices, std::size_t stride, bool reverse);
    /// Single-precision twin: clip compared against 0.5f, cut points interpolated in floats and
    /// widened to double.
    void buildFromBuffers(const std::uint32_t* counts, const std::uint32_t* indices, std::size_t numPolygons,
                          const float* clip, std::size_t numClip, const float* positions,
                          std::size_t numVertices, std::size_t stride, bool reverse);
};

/// Writes the mesh as OBJ text ("v" lines, then "f" lines with 1-based indices); false when the
/// file cannot be opened or a write fails.
bool ExportMeshOBJ(const char* path, const Mesh& mesh);

/// Fills the mesh with the built-in octahedron of radius 0.1 (six vertices, eight outward faces);
/// any edge data of its former triangles is dropped.
void MakeDefaultMesh(Mesh& mesh);

}  // namespace orvo::trelix
