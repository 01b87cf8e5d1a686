#pragma once
// The UV tables of the vertex-copy node (every distinct texture coordinate of each vertex of a
// mesh) and the matcher that pairs the vertices of two meshes by their texture coordinates. The
// map is indexed by side A; entry k is the side-B vertex paired with A vertex k, or -1.

#include <orvo/Ybbox2.h>
#include <ygarray/Ygarray.h>

#include <vector>

namespace ymVertCopy {

struct avert_t;

/// One texture coordinate of a vertex.
struct auv_t {
    float u;
    float v;
    auv_t* next;    ///< next record of a list or of a hash chain
    avert_t* vert;  ///< the vertex it belongs to
};

/// One vertex of a UV table.
struct avert_t {
    float best;     ///< -max without coordinates in the table, +max while free, else the squared distance to its partner
    auv_t* match;   ///< the record of the other side it is paired with
};

/// The UV table of one shape. Records never move once appended, so the pointers into it stay valid
/// while it grows.
class auvva_t {
public:
    auvva_t();
    auvva_t(const auvva_t&) = delete;
    auvva_t& operator=(const auvva_t&) = delete;
    virtual ~auvva_t();

    /// Exactly n vertex records, each without coordinates and unmatched.
    void allocv(int n);
    /// Vertex k contributes coordinates.
    void usev(int k) { verts[k].best = kFree; }
    /// Appends one record.
    void appenduv(float u, float v, avert_t* vert);
    /// The coordinates Maya gives for vertex k (one per face corner), each distinct pair once, in
    /// the order given; a vertex with any becomes used.
    void addvertexuvs(int k, const float* us, const float* vs, int count);
    /// Box of all records; empty (min +max, max -max) without records.
    Ybbox2<float> bbox() const;
    /// Links the records in array order and returns the first, or null.
    auv_t* makelist();
    /// Hashes every record into `table` by the cell of its coordinates relative to box.min.
    void fillhashtable(std::vector<auv_t*>& table, const Ybbox2<float>& box, float cell);

    int numuvs() const { return uvs.count; }
    auv_t& uv(int i) { return uvs[i]; }
    int numverts() const { return nverts; }
    avert_t* vert(int k) { return verts + k; }

    /// The bucket of cell (cu, cv) in a table of n buckets.
    static int bucket(int cu, int cv, int n);
    /// The cell index of an offset from the box's minimum; 0 when cell is not above 0 or the
    /// offset is not a number, and at most 2^30.
    static int cellof(float offset, float cell);

    static constexpr float kFree = 3.402823466e+38f;
    static constexpr float kUnused = -3.402823466e+38f;

private:
    static void _cfun(void* element, int index);

    Ygarray<auv_t> uvs;
    avert_t* verts = nullptr;
    int capacity = 0;
    int nverts = 0;
    bool borrowed = true;
};

/// Pairs A's vertices with B's by texture coordinates within the tolerance (`maxdist`, or
/// 1/10000 of the summed extents of both tables' box when negative), searching a radius that
/// doubles per pass. Returns the map, without trailing -1 entries; empty when A has no vertex
/// records. A box of no extent is searched once.
std::vector<int> matchByUV(auvva_t& A, auvva_t& B, double maxdist);

}  // namespace ymVertCopy
