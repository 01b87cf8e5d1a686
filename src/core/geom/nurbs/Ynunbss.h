#pragma once
// Non-rational B-spline surface: a grid of double-precision CVs with a knot sequence per
// direction, version stamps, evaluation, side addressing, lofts and seam joins.

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <atomic>
#include <cstdint>

#include "nurbs/Yknotseq.h"
#include "nurbs/Ynunbsc.h"

// Maya's classes live in a versioned namespace; its own header names them where the SDK is on the include
// path. The geometry library proper is built without Maya and only needs the names for the conversion
// members.
#if __has_include(<maya/MApiNamespace.h>)
#include <maya/MApiNamespace.h>
#else
class MDagPath;
class MDataBlock;
class MDataHandle;
class MFnNurbsSurface;
class MObject;
class MPlug;
class MStatus;
#endif

// Next value of a process-wide stamp counter. Surfaces on several threads take stamps at once,
// so the counter is atomic; it wraps past 2^32 and never hands out 0, which means "no stamp".
inline std::int32_t Ynubs_nextstamp(std::atomic<std::uint32_t>& counter) {
    std::uint32_t stamp;
    do {
        stamp = counter.fetch_add(1, std::memory_order_relaxed) + 1u;
    } while (stamp == 0u);
    return static_cast<std::int32_t>(stamp);
}

// Process-wide counter of topology stamps (counts, degrees, knots).
struct Ynubs_tvs {
    static std::atomic<std::uint32_t> _lasttvs;
    static std::int32_t next() { return Ynubs_nextstamp(_lasttvs); }
};

// Process-wide counter of data stamps (CV values).
struct Ynubs_dvs {
    static std::atomic<std::uint32_t> _lastdvs;
    static std::int32_t next() { return Ynubs_nextstamp(_lastdvs); }
};

// The transform of a surface: local-to-world matrix and its inverse.
class Ynubs_mat {
public:
    Yhmat3<double> lwmat;
    Yhmat3<double> wlmat;

    Ynubs_mat() = default;
    // Empties shape and stamps; owned storage is freed, borrowed storage stays attached.
    void zap();
    bool setidentity();
    bool setlwmat(const Yhmat3<double>& m);
    void replant(Ynubs_mat& o);
    void swap(Ynubs_mat& o);
};

// B-spline surface; CV (i, j) (u index i, v index j) is cvs[i * nv + j].
class Ynunbss {
public:
    // A parameter direction.
    enum PARM { PARM_U = 0, PARM_V = 1 };
    // A side of the grid and its local frame (i along the side, j inwards); bit 0 selects the
    // direction i runs along (0 u, 1 v), bit 1 says that i runs against the parameter.
    enum SIDE { SIDE_VMIN = 0, SIDE_UMAX = 1, SIDE_VMAX = 2, SIDE_UMIN = 3 };

    // Caller scratch block: 3 * ncv doubles of CVs, then nuknots u knots, then nvknots v knots.
    struct alloca_t {
        double* block;
        std::uint32_t bytes;
        std::int32_t ncv;
        std::int32_t nuknots;
        std::int32_t nvknots;
    };

    Yvec3<double>* cvs = nullptr;
    Yknotseq uknotseq;
    Yknotseq vknotseq;
    // > 0 owned, < 0 borrowed (minus the CVs available), 0 none.
    std::int32_t cvcapacity = 0;
    std::int32_t tvs = 0;  // topology stamp, 0 = none
    std::int32_t dvs = 0;  // data stamp, 0 = none

    Ynunbss() = default;
    explicit Ynunbss(alloca_t& a) { usealloca(a); }
    Ynunbss(const Yvec3<double>* c, const double* ku, const double* kv, int nu, int nv, int du, int dv) {
        build(c, ku, kv, nu, nv, du, dv);
    }
    Ynunbss(const Ynunbss& o);
    Ynunbss& operator=(const Ynunbss& o);
    ~Ynunbss() { _zapcv(); }

    int nu() const { return uknotseq.ncv; }
    int nv() const { return vknotseq.ncv; }
    int du() const { return uknotseq.degree; }
    int dv() const { return vknotseq.degree; }
    bool valid() const;
    Yvec3<double>& CV(int i, int j) { return cvs[i * vknotseq.ncv + j]; }
    const Yvec3<double>& CV(int i, int j) const { return cvs[i * vknotseq.ncv + j]; }
    const Yknotseq& knotseq(PARM p) const { return p == PARM_U ? uknotseq : vknotseq; }
    Yknotseq& knotseq(PARM p) { return p == PARM_U ? uknotseq : vknotseq; }

    // Storage management; each returns whether counts, storage or values changed.
    void zap();
    // Copies CVs and knots, writing from the first difference; new stamps for what changed.
    bool build(const Yvec3<double>* c, const double* ku, const double* kv, int nu, int nv, int du, int dv);
    // As alloc_noinit, zero-filling the entries that do not stay in place.
    bool alloc(int nu, int nv, int du, int dv);
    // Counts, degrees and storage for the shape, values undefined.
    bool alloc_noinit(int nu, int nv, int du, int dv);
    // Reserves storage for the shape and leaves the surface empty.
    bool prealloc(int nu, int nv, int du, int dv);
    // Reshapes to ku.ncv x kv.ncv CVs and takes copies of both sequences.
    Ynunbss& operator()(const Yknotseq& ku, const Yknotseq& kv);
    // Borrows the caller's three arrays for exactly that shape, with new stamps.
    void adopt(Yvec3<double>* c, double* ku, double* kv, int nu, int nv, int du, int dv);
    // Borrows a caller block for later shapes.
    void usealloca(alloca_t& a);
    // Moves borrowed CVs and knots into owned storage.
    void useheap();
    // Takes over the other surface's storage and stamps, leaving it empty.
    void replant(Ynunbss& o);
    // Exchanges storage and stamps.
    void swap(Ynunbss& o);
    // Takes over two knot sequences, backing their grid of CVs.
    void replant(Yknotseq& ku, Yknotseq& kv);
    // Exchanges the knot sequences with ku and kv, backing their grid.
    void swap(Yknotseq& ku, Yknotseq& kv);

    // Geometry.
    // Transforms every CV as a point (row vector, divided by its weight).
    Ynunbss& operator*=(const Yhmat3<double>& m);
    // The surface point at (u, v).
    void calcpoint(Yvec3<double>& P, double u, double v) const;
    // Point and first partials per span-normalised parameter, and the span lengths.
    void calcpoint(Yvec3<double>& P, Yvec3<double>& Pu, Yvec3<double>& Pv, double& hu, double& hv, double u,
                   double v) const;
    // Also the three second partials.
    void calcpoint(Yvec3<double>& P, Yvec3<double>& Pu, Yvec3<double>& Pv, Yvec3<double>& Puu,
                   Yvec3<double>& Puv, Yvec3<double>& Pvv, double& hu, double& hv, double u, double v) const;
    // out = the grid evaluated at n parameters of direction p for every CV across.
    void calcpoints(Ynunbss& out, const double* t, int n, PARM p) const;
    // out = the a x b grid of surface points.
    void calcpoints(Ynunbss& out, const double* us, const double* vs, int a, int b) const;
    // The curve at constant parameter t of direction p.
    void isoparm(Ynunbsc& c, double t, PARM p) const;
    // Also the curve of the derivative across it.
    void isoparm(Ynunbsc& c, Ynunbsc& dc, double t, PARM p) const;
    // Runs direction p backwards (parameter negated).
    void reverse(PARM p);

    // Side addressing; strides are in bytes.
    // Edit points along the side.
    int numeponside(int side) const;
    // CVs along the side.
    int numcvonside(int side) const;
    // The CV at local (i, j) of the side's frame and the byte strides of i and j.
    Yvec3<double>* access(long& si, long& sj, int i, int j, SIDE side);
    // The same, read-only.
    const Yvec3<double>* access(long& si, long& sj, int i, int j, SIDE side) const;
    // The knot of edit point i along the side and its byte stride.
    const double* accessknots(long& s, int i, SIDE side) const;
    // The u and v knots of edit point (i, j) of the frame and their byte strides.
    void accessknots(const double*& ku, const double*& kv, long& sui, long& svi, long& suj, long& svj, int i,
                     int j, SIDE side) const;

    // Extraction and injection of rows, knot ranges and sub-grids in a side's frame.
    // The curve along row j of the frame over spans s0 to s1 - 1 (rev: run backwards).
    void extract(Ynunbsc& c, int s0, int s1, int j, SIDE side, bool rev) const;
    // The whole row j of the frame as a curve.
    void extract(Ynunbsc& c, int j, SIDE side, bool rev) const;
    // Only the knots of that curve.
    void extract(Yknotseq& k, int s0, int s1, SIDE side, bool rev) const;
    // The knots along the whole side.
    void extract(Yknotseq& k, SIDE side, bool rev) const;
    // The knots along i and along j of a sub-grid of the frame.
    void extract(Yknotseq& ki, Yknotseq& kj, int i0, int i1, int j0, int j1, SIDE side) const;
    // out = the sub-surface over those spans in the frame's orientation.
    void extract(Ynunbss& out, int i0, int i1, int j0, int j1, SIDE side) const;
    // Writes g's grid at local (i0, j0) of the frame.
    void inject(const Ynunbss& g, int i0, int j0, SIDE side);
    // Writes c's CVs along row j from local i0 (rev: the last first).
    void inject(const Ynunbsc& c, int i0, int j, SIDE side, bool rev);
    // Writes c's CVs along the whole row j.
    void inject(const Ynunbsc& c, int j, SIDE side, bool rev);

    // Knot refinement, removal, clamping and Bezier form.
    // this = src with the ascending knots x inserted into direction p.
    void addknots(const Ynunbss& src, const double* x, int m, PARM p);
    // Inserts into both directions, cheaper order first.
    void addknots(const Ynunbss& src, const double* xu, const double* xv, int mu, int mv);
    // Inserts into p the knots of k that src lacks.
    void addknotstomatch(const Ynunbss& src, const Yknotseq& k, PARM p);
    // The same for both directions.
    void addknotstomatch(const Ynunbss& src, const Yknotseq& ku, const Yknotseq& kv);
    // Removes the knots x from direction p, row by row.
    void remknots(const double* x, int m, PARM p);
    // Removes from both directions, cheaper order first.
    void remknots(const double* xu, const double* xv, int mu, int mv);
    // Removes from p the knots that k lacks.
    void remknotstomatch(const Yknotseq& k, PARM p);
    // The same for both directions.
    void remknotstomatch(const Yknotseq& ku, const Yknotseq& kv);
    // Clamps one end: bit 0 the direction (u, v), bit 1 the end (start, finish).
    void clampfirst(int e);
    // Clamps both ends of direction p.
    void clamp(PARM p);
    // Clamps all four ends.
    void clamp();
    // Unclamps one end (coded as for clampfirst), the freed knots taken from t.
    void unclampfirst(const Yknotseq& t, int e);
    // Unclamps both ends of direction p.
    void unclamp(const Yknotseq& t, int p);
    // Unclamps all four ends.
    void unclamp(const Yknotseq& tu, const Yknotseq& tv);
    // this = src in Bezier form; false when it already was, for this version of src.
    bool buildbezier(const Ynunbss& src);

    // Lofts through curves and G2 seam joins.
    // Degree-1 loft through n curves at u = 0 .. n - 1.
    void uniformlinearloft(const Ynunbsc* c, int n);
    // The same on a given common knot sequence.
    void _uniformlinearloft(const Yknotseq& k, const Ynunbsc* c, int n);
    // Cubic loft, natural uniform interpolation across the curves.
    void uniformcubicloft(const Ynunbsc* c, int n);
    // Cubic loft at k's parameters with start and end handles from the curves t0 and t1.
    void cubicloft(const Ynunbsc* c, const Ynunbsc& t0, const Ynunbsc& t1, const Yknotseq& k);
    // Cubic loft at k's parameters with Bessel ends.
    void besselcubicloft(const Ynunbsc* c, const Yknotseq& k);
    // Cubic loft at centripetal parameters from the curves' spacing.
    void centripetalbesselcubicloft(const Ynunbsc* c, int n);
    // The 7-CV seam curve of row j across the last span of s1 and the first of s2.
    static void extractbetween(Ynunbsc& c, const Ynunbss& s1, const Ynunbss& s2, double r1, double r2, int j,
                               SIDE side1, SIDE side2);
    // Writes a seam curve back into row j of both surfaces.
    static void injectbetween(const Ynunbsc& c, Ynunbss& s1, Ynunbss& s2, int j, SIDE side1, SIDE side2);
    // Joins rows j0 .. j1 with continuous curvature, speeds in the ratio of the weights.
    static void makeg2(Ynunbss& s1, Ynunbss& s2, double r1, double r2, int j0, int j1, SIDE side1,
                       SIDE side2);
    // The same with weights blended from the start pair to the end pair.
    static void makeg2(Ynunbss& s1, Ynunbss& s2, double r1s, double r2s, double r1e, double r2e, int j0,
                       int j1, SIDE side1, SIDE side2);

    // Maya conversion, defined in the Maya-facing geometry library (ymGeomMaya), which its callers link.
    // Maya's CV (u, v) is CV(i = u, j = v); the stamps follow what a read changed.
    // Reads the surface of the function set; force counts every CV as changed.
    bool frommaya(const MFnNurbsSurface& fn, const Yhmat3<double>* m, bool force);
    // Reads a surface object; anything else empties the surface and tells whether it held a shape before.
    bool frommaya(const MObject& o, const Yhmat3<double>* m, bool force);
    // Reads the surface at a DAG path; an invalid path or another kind empties the surface as above.
    bool frommaya(const MDagPath& path, const Yhmat3<double>* m, bool force);
    // Reads the input surface of a plug unless the surface is valid and the plug clean; true when it read.
    bool frommaya(MDataBlock& b, const MPlug& plug, const Yhmat3<double>* m, bool force);
    // As the data-block form in world space, forced: m becomes the data's geometry transform.
    bool frommayaworld(Yhmat3<double>& m, MDataBlock& b, const MPlug& plug);
    // Creates a rational Maya surface (every weight 1) under parent, each direction open or periodic.
    MStatus tomaya(MObject& result, MObject& parent, bool periodicU, bool periodicV,
                   const Yhmat3<double>* m) const;
    // data = a new surface data object owning the created surface.
    MStatus tomaya(MObject& data, bool periodicU, bool periodicV, const Yhmat3<double>* m) const;
    // Sets the handle to new surface data; a failed creation leaves the handle untouched.
    MStatus tomaya(MDataHandle& h, bool periodicU, bool periodicV, const Yhmat3<double>* m) const;

    // Surface transforms; each is true when t's local-to-world matrix changed.
    // From surface data (its geometry transform) or a matrix handle; any other handle changes nothing.
    static bool mat_frommaya(Ynubs_mat& t, const MDataHandle& h);
    // From the input value of an attribute, read every time.
    static bool mat_frommaya(Ynubs_mat& t, MDataBlock& b, const MObject& attr);
    // From the input value of a plug, read every time.
    static bool mat_frommaya(Ynubs_mat& t, MDataBlock& b, const MPlug& plug);
    // From the path's inclusive (local-to-world) matrix.
    static bool mat_frommaya(Ynubs_mat& t, const MDagPath& path);

    // Internal storage steps.
    bool _alloccv_noinit(int nu, int nv);
    bool _alloccv(int nu, int nv);
    bool _buildcv(const Yvec3<double>* c, int count, int held);
    bool _prealloccv(int nu, int nv) { return _alloccv_noinit(nu, nv); }
    void _zapcv();

private:
    void emptyshape();
    void newstamps();
    bool reshape(int nu, int nv, int du, int dv, bool zerofill);
    void takeknots(Yknotseq& ku, Yknotseq& kv, bool exchange);
};
