#pragma once
// One view of the three kinds of geometry the vertex-copy command and node work on: point k of a
// polygon mesh (vertex k), a NURBS curve (CV k) or a NURBS surface (CV (k / nvcv, k % nvcv)),
// read and written as a double 3-vector in object space, and the UV table of a mesh's vertices.

#include <maya/MApiNamespace.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MObject.h>
#include <orvo/Yvec3.h>

#include "vertcopy/YmVertUV.h"

class Yfrange_bv;

namespace ymVertCopy {

class vertacc_t;

/// The getters, setters and UV-table builders an accessor points at; no_op ones stand for a
/// capability the accessor lacks.
class vertacc_friend_t {
public:
    static void noop_getvertex(const vertacc_t&, Yvec3<double>&, int) {}
    static void noop_setvertex(vertacc_t&, const Yvec3<double>&, int) {}
    static void noop_builduvtable(vertacc_t&, auvva_t&, const MString&, const Yfrange_bv&) {}
    static void mesh_getvertex(const vertacc_t& a, Yvec3<double>& p, int k);
    static void mesh_setvertex(vertacc_t& a, const Yvec3<double>& p, int k);
    static void mesh_builduvtable(vertacc_t& a, auvva_t& table, const MString& uvset, const Yfrange_bv& vertset);
    static void curv_getvertex(const vertacc_t& a, Yvec3<double>& p, int k);
    static void curv_setvertex(vertacc_t& a, const Yvec3<double>& p, int k);
    static void curv_builduvtable(vertacc_t& a, auvva_t& table, const MString& uvset, const Yfrange_bv& vertset);
    static void surf_getvertex(const vertacc_t& a, Yvec3<double>& p, int k);
    static void surf_setvertex(vertacc_t& a, const Yvec3<double>& p, int k);
    static void surf_builduvtable(vertacc_t& a, auvva_t& table, const MString& uvset, const Yfrange_bv& vertset);
};

/// Reads and writes the points of one geometry. Callers pass 0 <= k < nvert; nothing checks it.
class vertacc_t {
public:
    /// Reading and UV tables (getter and UV-table builder) on a geometry object.
    explicit vertacc_t(MObject& geo);
    /// Reading only, on the geometry a data handle holds.
    explicit vertacc_t(const MDataHandle& h);
    /// Reading and writing on the geometry a data handle holds.
    explicit vertacc_t(MDataHandle& h);
    vertacc_t(const vertacc_t&) = delete;
    vertacc_t& operator=(const vertacc_t&) = delete;
    ~vertacc_t() = default;

    bool isvalid() const {
        return getfn != &vertacc_friend_t::noop_getvertex || setfn != &vertacc_friend_t::noop_setvertex;
    }
    void getvertex(Yvec3<double>& p, int k) const { getfn(*this, p, k); }
    void setvertex(const Yvec3<double>& p, int k) { setfn(*this, p, k); }
    void builduvtable(auvva_t& table, const MString& uvset, const Yfrange_bv& vertset) {
        uvfn(*this, table, uvset, vertset);
    }

    int nvert = 0;  ///< vertices, CVs, or CVs in U times CVs in V
    int nvcv = 1;   ///< surface CVs in V; 1 for the other kinds

private:
    friend class vertacc_friend_t;
    enum class Kind { None, Mesh, Curve, Surface };
    Kind p_handle(const MDataHandle& h);
    void p_install(Kind kind, bool get, bool set, bool uv);

    void (*getfn)(const vertacc_t&, Yvec3<double>&, int) = &vertacc_friend_t::noop_getvertex;
    void (*setfn)(vertacc_t&, const Yvec3<double>&, int) = &vertacc_friend_t::noop_setvertex;
    void (*uvfn)(vertacc_t&, auvva_t&, const MString&, const Yfrange_bv&) = &vertacc_friend_t::noop_builduvtable;
    MObject geo;
    // Function sets are declared after the object so that they are destroyed before it.
    MFnMesh fnmesh;
    MFnNurbsCurve fncurve;
    MFnNurbsSurface fnsurf;
};

}  // namespace ymVertCopy
