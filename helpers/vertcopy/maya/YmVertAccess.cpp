/*
 * Gives meshes, NURBS curves and NURBS surfaces one indexed point interface by choosing function
 * pointers once, at construction. Each constructor identifies the geometry, binds the matching
 * function set, counts the points, and then has p_install replace the no-op pointers with those
 * its access mode permits. The counts must be known before p_install runs, since it leaves an
 * empty geometry on the no-ops. For meshes, the UV builder also fills the table that matchByUV
 * works on.
 */
#include "vertcopy/maya/YmVertAccess.h"

#include <maya/MDataHandle.h>
#include <maya/MFloatArray.h>
#include <maya/MFnData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPoint.h>
#include <maya/MString.h>
#include <yfrange/Yfrange.h>

#include <vector>

namespace ymVertCopy {

// Both the handle's data type and the object's function set must agree before anything is bound.
// On failure nvert keeps its 0, so p_install changes nothing and isvalid returns false.
vertacc_t::Kind vertacc_t::p_handle(const MDataHandle& h) {
    switch (h.type()) {
    case MFnData::kNurbsCurve:
        geo = h.asNurbsCurve();
        if (!geo.isNull() && geo.hasFn(MFn::kNurbsCurve)) {
            fncurve.setObject(geo);
            nvert = fncurve.numCVs();
            return Kind::Curve;
        }
        break;
    case MFnData::kNurbsSurface:
        geo = h.asNurbsSurface();
        if (!geo.isNull() && geo.hasFn(MFn::kNurbsSurface)) {
            fnsurf.setObject(geo);
            nvcv = fnsurf.numCVsInV();
            nvert = fnsurf.numCVsInU() * nvcv;
            return Kind::Surface;
        }
        break;
    case MFnData::kMesh:
        geo = h.asMesh();
        if (!geo.isNull() && geo.hasFn(MFn::kMesh)) {
            fnmesh.setObject(geo);
            nvert = fnmesh.numVertices();
            return Kind::Mesh;
        }
        break;
    default:
        break;
    }
    return Kind::None;
}

void vertacc_t::p_install(Kind kind, bool get, bool set, bool uv) {
    // A geometry without vertices keeps the no-ops.
    if (nvert <= 0) return;
    using F = vertacc_friend_t;
    switch (kind) {
    case Kind::Mesh:
        if (get) getfn = &F::mesh_getvertex;
        if (set) setfn = &F::mesh_setvertex;
        if (uv) uvfn = &F::mesh_builduvtable;
        break;
    case Kind::Curve:
        if (get) getfn = &F::curv_getvertex;
        if (set) setfn = &F::curv_setvertex;
        if (uv) uvfn = &F::curv_builduvtable;
        break;
    case Kind::Surface:
        if (get) getfn = &F::surf_getvertex;
        if (set) setfn = &F::surf_setvertex;
        if (uv) uvfn = &F::surf_builduvtable;
        break;
    case Kind::None:
        break;
    }
}

vertacc_t::vertacc_t(MObject& object) : geo(object) {
    Kind kind = Kind::None;
    if (geo.isNull()) return;
    if (geo.hasFn(MFn::kMesh)) {
        fnmesh.setObject(geo);
        nvert = fnmesh.numVertices();
        kind = Kind::Mesh;
    } else if (geo.hasFn(MFn::kNurbsCurve)) {
        fncurve.setObject(geo);
        nvert = fncurve.numCVs();
        kind = Kind::Curve;
    } else if (geo.hasFn(MFn::kNurbsSurface)) {
        fnsurf.setObject(geo);
        nvcv = fnsurf.numCVsInV();
        nvert = fnsurf.numCVsInU() * nvcv;
        kind = Kind::Surface;
    }
    p_install(kind, true, false, true);
}

// Overload choice follows the constness of the handle: a const handle gets a getter only, a
// non-const one also gets the setter. Neither installs a UV builder.
vertacc_t::vertacc_t(const MDataHandle& h) {
    p_install(p_handle(h), true, false, false);
}

vertacc_t::vertacc_t(MDataHandle& h) {
    p_install(p_handle(h), true, true, false);
}

void vertacc_friend_t::mesh_getvertex(const vertacc_t& a, Yvec3<double>& p, int k) {
    MPoint q;
    a.fnmesh.getPoint(k, q);
    p = Yvec3<double>(q.x, q.y, q.z);
}

void vertacc_friend_t::mesh_setvertex(vertacc_t& a, const Yvec3<double>& p, int k) {
    a.fnmesh.setPoint(k, MPoint(p.x, p.y, p.z, 1.0));
}

void vertacc_friend_t::curv_getvertex(const vertacc_t& a, Yvec3<double>& p, int k) {
    MPoint q;
    a.fncurve.getCV(unsigned(k), q);
    // CVs are taken as premultiplied by their weight, so a CV read as (2, 4, 6, 2) yields the
    // point (1, 2, 3). The setter multiplies again.
    p = Yvec3<double>(q.x / q.w, q.y / q.w, q.z / q.w);
}

void vertacc_friend_t::curv_setvertex(vertacc_t& a, const Yvec3<double>& p, int k) {
    // The CV keeps its weight.
    MPoint q;
    a.fncurve.getCV(unsigned(k), q);
    a.fncurve.setCV(unsigned(k), MPoint(p.x * q.w, p.y * q.w, p.z * q.w, q.w));
}

void vertacc_friend_t::surf_getvertex(const vertacc_t& a, Yvec3<double>& p, int k) {
    MPoint q;
    // V runs fastest: with nvcv = 4, k = 9 is CV (2, 1). The divisor cannot be 0 here, because a
    // surface with no CVs in V has nvert 0 and never gets this function.
    a.fnsurf.getCV(unsigned(k / a.nvcv), unsigned(k % a.nvcv), q);
    p = Yvec3<double>(q.x / q.w, q.y / q.w, q.z / q.w);
}

void vertacc_friend_t::surf_setvertex(vertacc_t& a, const Yvec3<double>& p, int k) {
    MPoint q;
    const unsigned u = unsigned(k / a.nvcv), v = unsigned(k % a.nvcv);
    a.fnsurf.getCV(u, v, q);
    a.fnsurf.setCV(u, v, MPoint(p.x * q.w, p.y * q.w, p.z * q.w, q.w));
}

// The table is left untouched, so a new one still has no vertex records, and matchByUV returns an
// empty map when it is side A.
void vertacc_friend_t::curv_builduvtable(vertacc_t&, auvva_t&, const MString&, const Yfrange_bv&) {
    MGlobal::displayWarning("Version ymMavo 1.0.0-beta.1 of ymVertCopy does not support matching nurbs curves by UV");
}

void vertacc_friend_t::surf_builduvtable(vertacc_t&, auvva_t&, const MString&, const Yfrange_bv&) {
    MGlobal::displayWarning(
        "Version ymMavo 1.0.0-beta.1 of ymVertCopy does not support matching nurbs surfaces by UV");
}

void vertacc_friend_t::mesh_builduvtable(vertacc_t& a, auvva_t& table, const MString& uvset,
                                         const Yfrange_bv& vertset) {
    const int n = a.nvert;
    table.allocv(n);
    MString set = uvset.length() ? uvset : a.fnmesh.currentUVSetName();
    // Every face corner's coordinates, gathered per vertex in face order.
    std::vector<std::vector<float>> us(static_cast<size_t>(n)), vs(static_cast<size_t>(n));
    const int nf = a.fnmesh.numPolygons();
    MIntArray verts;
    for (int f = 0; f < nf; ++f) {
        a.fnmesh.getPolygonVertices(f, verts);
        for (unsigned c = 0; c < verts.length(); ++c) {
            const int v = verts[c];
            float u = 0, w = 0;
            // A corner without coordinates in this set is skipped, so a vertex that has none at
            // any corner adds no record and stays unused. The two vectors grow together and keep
            // equal lengths.
            if (v < 0 || v >= n || !a.fnmesh.getPolygonUV(f, int(c), u, w, &set)) continue;
            us[size_t(v)].push_back(u);
            vs[size_t(v)].push_back(w);
        }
    }
    // An inverted range means that no vertex is marked, which is read as no restriction. Otherwise
    // only marked vertices contribute, and the bounds checks in the loop drop marks below 0 or at
    // n and above, such as those from a set made for a larger mesh.
    const bool all = vertset.highest < vertset.lowest;
    const int first = all ? 0 : vertset.lowest;
    const int last = all ? n - 1 : vertset.highest;
    for (int i = first; i <= last && i < n; ++i) {
        if (i < 0 || (!all && !vertset.ismarked(i))) continue;
        table.addvertexuvs(i, us[size_t(i)].data(), vs[size_t(i)].data(), int(us[size_t(i)].size()));
    }
}

}  // namespace ymVertCopy
