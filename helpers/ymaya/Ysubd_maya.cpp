// The mesh import: a Ysubd takes its topology, hull positions, texture coordinates and local-to-world
// matrix from Maya meshes, through the surface's host-independent mesh entry (frommesh, vh0_fromarray,
// uv0_fromarrays).
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericData.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>
#include <maya/MUintArray.h>
#include <ysubd/Ysubd.h>
#include <ysubd/Ysubd_uv.h>

#include <algorithm>
#include <vector>

namespace {

// A Maya array's values as a standard vector, through the array's own copy-out call.
template <class T, class Array>
std::vector<T> valuesOf(const Array& array) {
    std::vector<T> out(array.length());
    if (!out.empty()) array.get(out.data());
    return out;
}

// The arrays of a Maya mesh as the surface's mesh entry takes them.
struct MayaMesh {
    std::vector<int32_t> counts, verts, edges, creaseIds;
    std::vector<double> creaseValues;
    Ysubd_meshdesc desc;
};

void readMesh(const MFnMesh& fn, const MObject& mesh, MayaMesh& out) {
    MIntArray counts, verts;
    fn.getVertices(counts, verts);
    out.counts = valuesOf<int32_t>(counts);
    out.verts = valuesOf<int32_t>(verts);
    // Side edge ids per polygon: edge i joins corner i and corner i + 1.
    out.edges.clear();
    out.edges.reserve(out.verts.size());
    MIntArray sides;
    for (MItMeshPolygon it(mesh); !it.isDone(); it.next()) {
        it.getEdges(sides);
        for (unsigned int i = 0; i < sides.length(); ++i) out.edges.push_back(sides[i]);
    }
    MUintArray ids;
    MDoubleArray values;
    fn.getCreaseEdges(ids, values);
    const std::vector<unsigned int> creaseIds = valuesOf<unsigned int>(ids);
    out.creaseIds.assign(creaseIds.begin(), creaseIds.end());
    out.creaseValues = valuesOf<double>(values);
    Ysubd_meshdesc& d = out.desc;
    d.numf0 = fn.numPolygons();
    d.nume0 = fn.numEdges();
    d.numv0 = fn.numVertices();
    d.fvcounts = out.counts.data();
    d.fvverts = out.verts.data();
    d.fvedges = out.edges.size() == out.verts.size() ? out.edges.data() : nullptr;
    d.numcreases = static_cast<int32_t>(std::min(out.creaseIds.size(), out.creaseValues.size()));
    d.creaseids = out.creaseIds.data();
    d.creasevalues = out.creaseValues.data();
}

// True when the surface's faces have the mesh's corner counts, vertex ids and edge ids, in order.
bool sameLists(const Ysubd& sd, const Ysubd_meshdesc& d) {
    if (d.numf0 != sd.numf0 || d.nume0 != sd.nume0 || d.numv0 != sd.numv0 || !d.fvedges) return false;
    if (static_cast<int>(sd.v1array.count) < sd.numv0 + sd.numf0) return false;
    for (int f = 0; f < d.numf0; ++f)
        if (sd.v1array[sd.numv0 + f].count != d.fvcounts[f]) return false;
    const int edgeBase = sd.numv0 + sd.numf0;
    for (int i = 0; i < sd.numf1(); ++i) {
        const Ysubd_f1& q = sd.f1array[i];
        if (!q.vv1 || !q.ev1 || q.vv1->index != d.fvverts[i] || q.ev1->index - edgeBase != d.fvedges[i])
            return false;
    }
    return true;
}

bool heldTopology(const Ysubd& sd) {
    return sd.v1array.count > 0 && sd.f1array.count > 0;
}

bool emptied(Ysubd& sd) {
    const bool held = heldTopology(sd);
    sd.zap();
    return held;
}

Yhmat3<double> toYhmat(const MMatrix& m) {
    Yhmat3<double> y;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) y(r, c) = m(r, c);
    return y;
}

}  // namespace

bool Ysubd::_frommaya(const MFnMesh& fn, const MObject& mesh) {
    Ysubd& sd = *this;
    MayaMesh m;
    readMesh(fn, mesh, m);
    const Ysubd_meshdesc& d = m.desc;
    int64_t corners = 0;
    for (int32_t c : m.counts) corners += c;
    // Equal counts and creases are not enough: a changed polygon keeps every count, so the lists are
    // compared too and a difference rebuilds.
    if (d.numv0 > 0 && !(sd.rules & Ysubd::OPFLAG_REBUILD) && d.numf0 == sd.numf0 && d.nume0 == sd.nume0 &&
        d.numv0 == sd.numv0 && corners == sd.numf1() && sd.tvs.value != 0 &&
        sd.c0_matches(d.creaseids, d.creasevalues, d.numcreases) && !sameLists(sd, d)) {
        sd.buildtopo(d);
        return true;
    }
    return sd.frommesh(d);
}

bool Ysubd::frommaya(MFnMesh& fn, const MObject& mesh) {
    Ysubd& sd = *this;
    if (mesh.isNull() || !mesh.hasFn(MFn::kMesh)) return emptied(sd);
    fn.setObject(mesh);
    return _frommaya(fn, mesh);
}

bool Ysubd::frommaya(MFnMesh& fn, const MDagPath& path) {
    Ysubd& sd = *this;
    if (!path.isValid() || !path.hasFn(MFn::kMesh)) return emptied(sd);
    fn.setObject(path);
    return _frommaya(fn, path.node());
}

bool Ysubd::frommaya(MFnMesh& fn, MDataHandle& handle, MDataBlock& block, const MPlug& plug) {
    Ysubd& sd = *this;
    const bool clean = block.isClean(plug);
    handle = block.inputValue(plug);
    MObject mesh = handle.asMesh();
    if (mesh.isNull() || !mesh.hasFn(MFn::kMesh)) return emptied(sd);
    fn.setObject(mesh);
    if (clean && heldTopology(sd)) return false;
    _frommaya(fn, mesh);
    return true;
}

bool Ysubd::mat_frommaya(Ysubd_mat& m, const MDataHandle& h) {
    switch (h.type()) {
        case MFnData::kMesh:
            return m.setlwmat(toYhmat(h.geometryTransformMatrix()));
        case MFnData::kMatrix:
            return m.setlwmat(toYhmat(h.asMatrix()));
        case MFnData::kInvalid:
            if (h.isNumeric() && h.numericType() == MFnNumericData::kInvalid)
                return m.setlwmat(toYhmat(h.asMatrix()));
            return false;
        default:
            return false;
    }
}

bool Ysubd::mat_frommaya(Ysubd_mat& m, MDataBlock& block, const MObject& attribute) {
    return mat_frommaya(m, block.inputValue(attribute));
}

bool Ysubd::mat_frommaya(Ysubd_mat& m, MDataBlock& block, const MPlug& plug) {
    return mat_frommaya(m, block.inputValue(plug));
}

bool Ysubd::mat_frommaya(Ysubd_mat& m, const MDagPath& path) {
    return m.setlwmat(toYhmat(path.inclusiveMatrix()));
}

bool Ysubd::vh0_frommaya(Ysvec<double>& vh0, Ysubd_tdvs& stamps, const MFnMesh& fn, const Yhmat3<double>* m,
                         bool force, bool reread) const {
    const Ysubd& sd = *this;
    // Nothing is read when the stamps say the positions are current.
    if (!force && !reread && stamps.tvs == sd.tvs.stamp() && vh0.count == sd.numv0) return false;
    MPointArray points;
    fn.getPoints(points, MSpace::kObject);
    const int n = std::min(static_cast<int>(points.length()), sd.numv0 > 0 ? sd.numv0 : 0);
    std::vector<double> xyz(static_cast<size_t>(n) * 3);
    for (int i = 0; i < n; ++i) {
        xyz[3 * i] = points[i].x;
        xyz[3 * i + 1] = points[i].y;
        xyz[3 * i + 2] = points[i].z;
    }
    return sd.vh0_fromarray(vh0, stamps, xyz.data(), n, m, force, reread);
}

bool Ysubd::uv0_frommaya(Ysubd_uv0& uv0, const MFnMesh& fn, const MString* uvset, bool reread) const {
    const Ysubd& sd = *this;
    const int N = sd.numf1();
    const int U = uvset ? fn.numUVs(*uvset) : fn.numUVs();
    if (!reread && uv0.tvs == sd.tvs.stamp() && uv0.uvcount == static_cast<uint32_t>(N) && uv0.uvs.count == U)
        return false;
    MFloatArray us, vs;
    fn.getUVs(us, vs, uvset);
    MIntArray counts, ids;
    fn.getAssignedUVs(counts, ids, uvset);
    // One count per face of the surface: faces the mesh does not have are unassigned.
    std::vector<int> perFace(static_cast<size_t>(std::max(sd.numf0, 0)), 0);
    for (size_t f = 0; f < perFace.size() && f < counts.length(); ++f)
        perFace[f] = counts[static_cast<unsigned int>(f)];
    const int numuvs = static_cast<int>(std::min(us.length(), vs.length()));
    const std::vector<float> uvalues = valuesOf<float>(us), vvalues = valuesOf<float>(vs);
    const std::vector<int> idvalues = valuesOf<int>(ids);
    return sd.uv0_fromarrays(uv0, uvalues.data(), vvalues.data(), numuvs, perFace.data(), idvalues.data(),
                             static_cast<int>(idvalues.size()), reread);
}
