#pragma once

// The helper library's double-precision Catmull-Clark surface: the level-0 hull topology, its
// first subdivision step (level 1), semi-sharp creases and the cached weight tables that carry
// per-vertex values to level 1 and to the limit surface. Vertex values live outside the surface,
// in Ysvec<double> vectors stamped with Ysubd_tdvs.

#include <orvo/Yhmat3.h>
#include <orvo/Yvec2.h>
#include <ybarray/Ybarray.h>
#include <yexcept/Yexcept.h>
#include <ygmath/Ysvec_base.h>

#include <cstdint>

// Maya's classes live in a versioned namespace; its own header names them where the SDK is on the
// include path. The surface proper is built without Maya and only needs the names for the
// conversion members.
#if __has_include(<maya/MApiNamespace.h>)
#include <maya/MApiNamespace.h>
#else
class MDagPath;
class MDataBlock;
class MDataHandle;
class MFnMesh;
class MObject;
class MPlug;
class MString;
#endif

class Ybinwrite;
class Ysubd;
class Ysubd_uv0;
class Ysubd_uv1;
class Ysubd_wt;
struct Ysubd_c01;
struct Ysubd_f1;
struct Ysubd_meshdesc;

/// Topology stamp: 0 when empty, else a value of the global counter unique to one topology or
/// crease state of one surface.
class Ysubd_tvs {
public:
    static int32_t _lasttvs;

    Ysubd_tvs() = default;
    explicit Ysubd_tvs(int32_t v) : value(v) {}

    /// Takes the next value of the global counter.
    void renew() { value = int32_t(uint32_t(++_lasttvs)); }
    /// The stamp as value vectors carry it.
    uint32_t stamp() const { return uint32_t(value); }
    bool operator==(const Ysubd_tvs& o) const { return value == o.value; }
    bool operator!=(const Ysubd_tvs& o) const { return value != o.value; }

    int32_t value = 0;
};

/// Data stamp: a new value of its global counter whenever a level-0 value set is filled anew.
class Ysubd_dvs {
public:
    static int32_t _lastdvs;

    /// The next value of the global counter.
    static int32_t next() { return int32_t(uint32_t(++_lastdvs)); }
};

/// The stamps a value vector carries: the topology it was computed for, the data it came from.
struct Ysubd_tdvs {
    uint32_t tvs = 0;
    int32_t dvs = 0;
};

/// One level-1 vertex: a vertex point, face point or edge point.
struct Ysubd_v1 {
    enum FLAGS : uint8_t { V1_CREASED = 1 };

    Ysubd_f1*
        first;  ///< vertex point: first face of its ring; face point: first corner; edge point: first side
    int32_t index;  ///< own position in v1array
    int16_t
        count;  ///< vertex point: faces around; face point: corners; edge point: 1 on the boundary, else 2
    uint8_t flags;     ///< V1_CREASED
    uint8_t boundary;  ///< 1 for a boundary vertex or edge
};

/// One level-1 face, that is one corner of a level-0 face: the quad (face point, incoming edge
/// point, vertex point, outgoing edge point).
struct Ysubd_f1 {
    Ysubd_v1* fv1;    ///< face point of the level-0 face
    Ysubd_v1* ev1;    ///< edge point of the outgoing edge (this corner to the next)
    Ysubd_v1* vv1;    ///< vertex point of the corner vertex
    Ysubd_f1* vprev;  ///< previous face around the vertex (across the outgoing edge); null on a boundary
    Ysubd_f1* fnext;  ///< next corner of the same face
    Ysubd_f1* fprev;  ///< previous corner of the same face
    Ysubd_f1* vnext;  ///< next face around the vertex (across the incoming edge); null on a boundary
    Ysubd_c01* c01;   ///< crease record of the outgoing edge, or null
    int32_t index;    ///< own position in f1array, the face-vertex index

    /// The corner where the outgoing edge starts in the neighbouring face; null on a boundary.
    Ysubd_f1* twin() const { return fnext->vnext; }
    /// Edge point of the incoming edge.
    Ysubd_v1* inev1() const { return fprev->ev1; }
};

/// One semi-sharp crease edge.
struct Ysubd_c01 {
    double valuec0;     ///< sharpness as given
    double valuec1[2];  ///< level-1 sharpness of the half at the start vertex, then at the end vertex
    Ysubd_c01* prev;    ///< previous record of the chain (at this edge's start vertex), or null
    Ysubd_c01* next;    ///< next record of the chain (at this edge's end vertex), or null
    Ysubd_f1* f1;       ///< corner at the start vertex whose outgoing edge is this edge; null for a bad id

    /// Orders records by sharpness.
    struct valuec0_lt_t {
        bool operator()(const Ysubd_c01* a, const Ysubd_c01* b) const { return a->valuec0 < b->valuec0; }
    };
};

/// A local-to-world matrix with its inverse (row-vector convention).
struct Ysubd_mat {
    Yhmat3<double> lw;  ///< local to world
    Yhmat3<double> wl;  ///< world to local

    /// Stores m and its inverse; false when m equals the present matrix element by element.
    bool setlwmat(const Yhmat3<double>& m);
    /// Resets both to the identity; false when lw already is the identity.
    bool setidentity();
    void zap();
    /// Copies the other's matrices and resets the other's to the identity.
    void replant(Ysubd_mat& other);
    void swap(Ysubd_mat& other);
};

/// The exception of the subdivision code; its text is the newest reason of the reason chain.
class Ysubd_xc : public Yexcept {
public:
    enum CODE {
        XC_TOPOLOGY = 2,  ///< invalid topology
        XC_DATA = 3,      ///< a source value vector has fewer vectors than a weight table reads
        XC_INTERNAL = 4   ///< an inconsistency met by the evaluators or the tree builders
    };

    Ysubd_xc(const char* file, int line, int code_) : Yexcept(file, line), code(code_) {}

    /// Throws a Ysubd_xc with the given code (after the caller recorded its reason, if any).
    [[noreturn]] static void raise(const char* file, int line, int code);

    int32_t code;
};

/// The double-precision Catmull-Clark surface.
class Ysubd {
public:
    /// Rule flags.
    enum OPFLAG : uint16_t {
        OPFLAG_LINEAR =
            1,  ///< linear subdivision: centroids, midpoints, kept vertices; the limit is the hull
        OPFLAG_REBUILD = 4  ///< the mesh import rebuilds even when nothing changed
    };
    /// Corners of a level-1 face, in the order of its parameter square.
    enum CORNER {
        CORNER_V = 0,   ///< vertex point, parameter (0, 0)
        CORNER_E1 = 1,  ///< outgoing edge point, (1, 0)
        CORNER_F = 2,   ///< face point, (1, 1)
        CORNER_E0 = 3   ///< incoming edge point, (0, 1)
    };

    /// Empty surface with the given rule flags.
    explicit Ysubd(int rules);
    Ysubd(const Ysubd&) = delete;
    Ysubd& operator=(const Ysubd&) = delete;
    virtual ~Ysubd();

    /// Empties the surface; the rule flags stay.
    virtual void zap();
    /// Takes over the whole content of other and leaves it empty (keeping its rules).
    virtual void replant(Ysubd& other);
    /// Exchanges all members with other.
    virtual void swap(Ysubd& other);
    /// Sets the linear bit (only bit 0 is taken); true and tables dropped when it changed.
    virtual bool setrules(int rules);
    /// Hook called at the end of every topology build.
    virtual void _rebuild();

    // ----- topology (sd_topo.cpp, sd_mesh.cpp) -----

    /// Builds the topology from faces, edge ids and creases; throws Ysubd_xc XC_TOPOLOGY on bad
    /// input (the surface is then empty) or failed validation (see _validatetopo).
    void buildtopo(const Ysubd_meshdesc& mesh);
    /// The host-independent mesh entry that the mesh import also uses: skips the build (false)
    /// when the counts and creases already match and OPFLAG_REBUILD is clear; a mesh without
    /// vertices empties the surface.
    bool frommesh(const Ysubd_meshdesc& mesh);

    /// Sizes and zeroes the level-1 arrays and stores the counts (after the virtual zap).
    void _allocbasic(int faces, int edges, int vertices, int numf1, int numv1);
    /// Validates every vertex ring; throws Ysubd_xc XC_TOPOLOGY at the first invalid vertex.
    void _validatetopo();
    /// True when the ring of a vertex point is consistent.
    bool _validate_vv1(const Ysubd_v1* vv1) const;
    void _calcmaxvalences();

    // ----- creases (sd_crease.cpp) -----

    /// True when the crease list equals the records in order.
    bool c0_matches(const int* ids, const double* values, int n) const;
    /// Replaces the creases unless they match; true (with a new stamp) when they changed.
    bool c0_update(const int* ids, const double* values, int n);
    /// Rebuilds the crease records, chains and level-1 sharpness.
    void _c0_update(const int* ids, const double* values, int n);
    /// Numbers the boundary edges; returns e0_of_be0.
    const int32_t* _enumerate_be0() const;

    // ----- values (sd_mesh.cpp) -----

    /// Level-0 positions from numpoints (x, y, z) triples, optionally transformed by m; the
    /// import's rules for stamps, force and reread. True when vh0 changed.
    bool vh0_fromarray(Ysvec<double>& vh0, Ysubd_tdvs& stamps, const double* xyz, int numpoints,
                       const Yhmat3<double>* m, bool force, bool reread) const;
    /// Face-varying texture coordinates from coordinate arrays and per-face assignments (counts
    /// per face, ids consumed in face order). True when uv0 changed.
    bool uv0_fromarrays(Ysubd_uv0& uv0, const float* us, const float* vs, int numuvs, const int* uvcounts,
                        const int* uvids, int numuvids, bool reread) const;

    // ----- Maya mesh import (defined in the helper library's Maya-facing part, ymaya/Ysubd_maya.cpp) -----

    /// Builds the topology from the mesh `fn` is attached to; true when it rebuilt. A mesh whose counts
    /// and creases match is still rebuilt when its polygons' vertex or edge lists differ.
    bool _frommaya(const MFnMesh& fn, const MObject& mesh);
    /// _frommaya on a mesh object (fn is attached to it); anything else empties the surface and returns
    /// whether it held a topology.
    bool frommaya(MFnMesh& fn, const MObject& mesh);
    /// The same for a valid path to a mesh.
    bool frommaya(MFnMesh& fn, const MDagPath& path);
    /// The mesh of a plug in a data block: when the plug was clean and the surface holds a topology,
    /// false without reading; otherwise the topology is read and the result is true.
    bool frommaya(MFnMesh& fn, MDataHandle& handle, MDataBlock& block, const MPlug& plug);

    /// The matrix a handle holds (mesh data: its geometry matrix; matrix data or a numeric handle of
    /// numeric type 0: the matrix); true when it changed.
    static bool mat_frommaya(Ysubd_mat& m, const MDataHandle& h);
    static bool mat_frommaya(Ysubd_mat& m, MDataBlock& block, const MObject& attribute);
    static bool mat_frommaya(Ysubd_mat& m, MDataBlock& block, const MPlug& plug);
    /// The path's inclusive matrix.
    static bool mat_frommaya(Ysubd_mat& m, const MDagPath& path);

    /// Hull positions in object space (transformed by m when given and not the identity); see
    /// vh0_fromarray for force and reread. True when vh0 changed.
    bool vh0_frommaya(Ysvec<double>& vh0, Ysubd_tdvs& stamps, const MFnMesh& fn, const Yhmat3<double>* m,
                      bool force, bool reread) const;
    /// Face-varying texture coordinates of the named UV set (the current one when null); true when uv0
    /// changed.
    bool uv0_frommaya(Ysubd_uv0& uv0, const MFnMesh& fn, const MString* uvset, bool reread) const;

    // ----- weight tables (wt_rules.cpp) -----

    /// Builds wt_vh1 unless current; true when it built.
    bool prep_vh1_from_vh0();
    /// Builds wt_vh1 and (without OPFLAG_LINEAR) wt_vl1 unless current; true when it built.
    bool prep_vl1_from_vh0();
    /// Level-1 hull values from level-0 values; true when vh1 changed.
    bool calc_vh1_from_vh0(Ysvec<double>& vh1, Ysubd_tdvs& vh1stamps, const Ysvec<double>& vh0,
                           const Ysubd_tdvs& vh0stamps);
    /// Limit values of all level-1 vertices from level-0 values; true when vl1 changed.
    bool calc_vl1_from_vh0(Ysvec<double>& vl1, Ysubd_tdvs& vl1stamps, const Ysvec<double>& vh0,
                           const Ysubd_tdvs& vh0stamps);
    /// Limit values of the level-0 vertices; true when vl0 changed.
    bool calc_vl0_from_vh0(Ysvec<double>& vl0, Ysubd_tdvs& vl0stamps, const Ysvec<double>& vh0,
                           const Ysubd_tdvs& vh0stamps);

    // ----- texture coordinates (uv1_calc.cpp, quv1_c.cpp) -----

    /// Level-1 texture coordinates from level-0 ones; true when uv1 changed.
    bool calc_uv1_from_uv0(Ysubd_uv1& uv1, const Ysubd_uv0& uv0) const;
    /// Texture position of a face parameter on level-1 face f1; false when not fully assigned.
    static bool uv1_from_param(const Ysubd_uv1& uv1, Yvec2<float>& uv, const Yvec2<double>& param, int f1);
    /// Face parameter of a texture position on level-1 face f1; false when none is found.
    static bool param_from_uv1(const Ysubd_uv1& uv1, Yvec2<double>& param, const Yvec2<float>& uv, int f1);
    /// The face parameter of a point given relative to corner k.
    static Yvec2<double> localparam(const Yvec2<double>& p, CORNER k);

    // ----- binary records (sd_binary.cpp) -----

    /// Writes the topology record; true when the writer has a stream that is good afterwards.
    bool tobinary(Ybinwrite& out, bool withedges) const;
    /// Writes a vertex-value record of all vectors, as f64 or f32, transformed by m when given.
    static bool vg0_tobinary(const Ysvec<double>& values, Ybinwrite& out, bool doubles,
                             const Yhmat3<double>* m);
    /// Writes the face-varying texture-coordinate record for this surface's faces; faces with an
    /// unassigned or out-of-range corner are written without indices.
    bool uv0_tobinary(const Ysubd_uv0& uv, Ybinwrite& out) const;

    // ----- counts -----

    /// Level-1 faces, one per face-vertex.
    int numf1() const { return f1array.count; }
    /// Level-1 vertices: numv0 + numf0 + nume0.
    int numv1() const { return v1array.count; }

    Ybarray<Ysubd_v1> v1array;    ///< vertex points, then face points, then edge points
    Ybarray<Ysubd_f1> f1array;    ///< one per face-vertex, face after face
    Ybarray<Ysubd_c01> c01array;  ///< crease records in the order given
    Ysubd_wt* wt_vh1;             ///< level-1 values from level-0 values (owned, lazily built)
    Ysubd_wt* wt_vl1;             ///< limit values of level-1 vertices from level-0 values
    mutable int32_t* be0_of_e0;   ///< per edge: boundary-edge number or -1 (owned)
    mutable int32_t* e0_of_be0;   ///< per boundary edge: edge id (owned)
    Ysubd_tvs tvs;                ///< topology stamp, 0 when empty
    int32_t numf0;
    int32_t nume0;
    int32_t numv0;
    mutable int32_t numbe0;  ///< boundary edges (set by _enumerate_be0)
    int16_t maxfvalence;     ///< most corners of a face
    int16_t maxvvalence;     ///< most faces around a vertex, plus one on the boundary
    uint16_t rules;          ///< OPFLAG bits

protected:
    /// Deletes the cached weight tables.
    void _zaptables();
    /// Builds the level-1 arrays from a checked mesh; see buildtopo.
    void _buildtopo(const Ysubd_meshdesc& mesh, int numf1);
};

/// The arrays of a polygon mesh that the topology build takes; the caller keeps them alive.
struct Ysubd_meshdesc {
    int32_t numf0 = 0;                     ///< faces
    int32_t nume0 = 0;                     ///< edges
    int32_t numv0 = 0;                     ///< vertices
    const int32_t* fvcounts = nullptr;     ///< corners of each face
    const int32_t* fvverts = nullptr;      ///< vertex id of each face-vertex, face after face
    const int32_t* fvedges = nullptr;      ///< id of the edge from each corner to the next corner of its face
    int32_t numcreases = 0;                ///< crease entries
    const int32_t* creaseids = nullptr;    ///< edge id of each crease
    const double* creasevalues = nullptr;  ///< sharpness of each crease
};
