/*
 * Walks a mesh's polygons, either the whole mesh or the faces named by a component, and reads data
 * of the current one. fPos is the position in the walk, bounded by fCount, and current() turns it
 * into a polygon number, directly or through fFaces. Geometry queries open the mesh through
 * accessFor() at each call and keep nothing between calls. Those using MAYA_POLY_READ also check
 * the polygon number against the mesh as it then is, since fCount dates from start() or
 * setIndex().
 */
#include <maya/MFnMesh.h>
#include <maya/MItMeshPolygon.h>

#include "detail/Component.h"
#include "detail/GeometryAccess.h"
#include "detail/MeshOps.h"
#include "detail/StatusReport.h"

using namespace MayaInternal;

namespace {

GeometryAccess<MeshData> accessFor(const MObject& object, const MDagPath& path) {
    return GeometryAccess<MeshData>(object, path, "mesh", "inMesh", "outMesh");
}

}  // namespace

MItMeshPolygon::MItMeshPolygon(const MObject& polyObject, MStatus* status) : fObject(polyObject) {
    if (dagOf(polyObject)) MDagPath::getAPathTo(polyObject, fPath);
    report(status, start());
}

MItMeshPolygon::MItMeshPolygon(const MDagPath& polyObject, MObject& component, MStatus* status)
    : fPath(polyObject) {
    fObject = polyObject.node();
    // An object that holds no component leaves the walk on the whole mesh, while a component of
    // another kind is refused before start(). Faces are visited in the component's element order.
    if (auto c = componentOf(component)) {
        if (c->apiType() != MFn::kMeshPolygonComponent) {
            report(status, MStatus::kInvalidParameter);
            return;
        }
        fAll = false;
        for (const auto& e : c->elements) fFaces.push_back(e[0]);
    }
    report(status, start());
}

MStatus MItMeshPolygon::start() {
    auto d = accessFor(fObject, fPath).read();
    // Both are zeroed before the access is checked, so a failed start leaves a walk that is
    // already done.
    fPos = 0;
    fCount = 0;
    if (!d) return MStatus::kInvalidParameter;
    fCount = fAll ? d->geom.numPolygons() : static_cast<int>(fFaces.size());
    return MStatus::kSuccess;
}

int MItMeshPolygon::current() const {
    return fAll ? fPos : fFaces[static_cast<size_t>(fPos)];
}

bool MItMeshPolygon::isDone(MStatus* status) {
    report(status, MStatus::kSuccess);
    return fPos >= fCount;
}

MStatus MItMeshPolygon::next() {
    if (fPos >= fCount) return MStatus::kFailure;
    ++fPos;
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::reset() {
    return start();
}

int MItMeshPolygon::count(MStatus* status) {
    report(status, MStatus::kSuccess);
    return fCount;
}

int MItMeshPolygon::index(MStatus* status) {
    report(status, fPos < fCount ? MStatus::kSuccess : MStatus::kFailure);
    return fPos < fCount ? current() : -1;
}

MStatus MItMeshPolygon::setIndex(int index, int& prevIndex) {
    auto d = accessFor(fObject, fPath).read();
    if (!d || index < 0 || index >= d->geom.numPolygons()) return MStatus::kInvalidParameter;
    // Read before the lines below, because current() depends on the fAll and fFaces they replace.
    // It is -1 if the walk was over. From here on the walk covers the whole mesh, even if it began
    // on a component.
    prevIndex = fPos < fCount ? current() : -1;
    fAll = true;
    fFaces.clear();
    fCount = d->geom.numPolygons();
    fPos = index;
    return MStatus::kSuccess;
}

// The mesh and the current polygon, or an early failure.
#define MAYA_POLY_READ(fail)                       \
    auto data_ = accessFor(fObject, fPath).read(); \
    if (!data_ || fPos >= fCount) return fail;     \
    const MeshGeom& g = data_->geom;               \
    const int f = current();                       \
    if (f < 0 || f >= g.numPolygons()) return fail;

// MAYA_POLY_READ can return from the middle of a function, so failure is reported ahead of it and
// success only once the read has gone through.
unsigned int MItMeshPolygon::polygonVertexCount(MStatus* status) {
    report(status, MStatus::kFailure);
    MAYA_POLY_READ(0u)
    report(status, MStatus::kSuccess);
    return static_cast<unsigned int>(g.counts[f]);
}

int MItMeshPolygon::vertexIndex(int index, MStatus* status) {
    report(status, MStatus::kFailure);
    MAYA_POLY_READ(-1)
    if (index < 0 || index >= g.counts[f]) return -1;
    report(status, MStatus::kSuccess);
    // offsets[f] is where the polygon's corners begin in the flat list: with an offset of 4,
    // corner 2 reads connects[6]. fvEdges is indexed the same way.
    return g.connects[g.offsets[f] + index];
}

MStatus MItMeshPolygon::getVertices(MIntArray& vertices) {
    vertices.clear();
    MAYA_POLY_READ(MStatus::kFailure)
    for (int i = 0; i < g.counts[f]; ++i) vertices.append(g.connects[g.offsets[f] + i]);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getEdges(MIntArray& edges) {
    edges.clear();
    MAYA_POLY_READ(MStatus::kFailure)
    for (int i = 0; i < g.counts[f]; ++i) edges.append(g.fvEdges[g.offsets[f] + i]);
    return MStatus::kSuccess;
}

MPoint MItMeshPolygon::point(int index, MSpace::Space space, MStatus* status) {
    report(status, MStatus::kFailure);
    MAYA_POLY_READ(MPoint())
    if (index < 0 || index >= g.counts[f]) return MPoint();
    MMatrix storage;
    const MMatrix* m;
    if (!accessFor(fObject, fPath).spaceMatrix(space, storage, m)) return MPoint();
    report(status, MStatus::kSuccess);
    return meshops::vertex(g, g.connects[g.offsets[f] + index], m);
}

MStatus MItMeshPolygon::getPoints(MPointArray& points, MSpace::Space space) {
    points.clear();
    MStatus s;
    const unsigned int n = polygonVertexCount(&s);
    // The loop stops once a corner fails, so the array is complete only when the returned status
    // is success.
    for (unsigned int i = 0; s && i < n; ++i) points.append(point(static_cast<int>(i), space, &s));
    return s;
}

MPoint MItMeshPolygon::center(MSpace::Space space, MStatus* status) {
    MPointArray pts;
    MStatus s = getPoints(pts, space);
    report(status, s);
    if (!s || pts.length() == 0) return MPoint();
    // The plain average of the corners, not weighted by area: (0,0,0), (2,0,0), (2,2,0) and
    // (0,2,0) sum to (4,4,0), which divided by 4 gives (1,1,0).
    MVector sum;
    for (const MPoint& p : pts) sum += MVector(p);
    return MPoint(sum / pts.length());
}

MStatus MItMeshPolygon::getNormal(MVector& normal, MSpace::Space space) {
    MAYA_POLY_READ(MStatus::kFailure)
    MMatrix storage;
    const MMatrix* m;
    if (!accessFor(fObject, fPath).spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    normal = meshops::toSpace(meshops::faceNormal(g, f), m);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::numTriangles(int& count) {
    MAYA_POLY_READ(MStatus::kFailure)
    count = meshops::triangleCount(g, f);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getArea(double& area, MSpace::Space space) {
    MPointArray pts;
    const MStatus s = getPoints(pts, space);
    if (!s) return s;
    // The fan of triangles from the first corner, each triangle's area added.
    double sum = 0.0;
    // A square with sides of 2 gives two triangles of area 2 each, so 4. Writing the test as i + 1
    // < length, not i < length - 1, keeps the unsigned count from wrapping when there are no
    // points, and fewer than three points give 0.
    for (unsigned int i = 1; i + 1 < pts.length(); ++i)
        sum += 0.5 * ((pts[i] - pts[0]) ^ (pts[i + 1] - pts[0])).length();
    area = sum;
    return MStatus::kSuccess;
}

// Asks about corner 0 alone and turns a failure into a plain false, so the status is success
// either way, also past the end of the walk.
bool MItMeshPolygon::hasUVs(MStatus* status) {
    int id = -1;
    MStatus s = getUVIndex(0, id, nullptr);
    report(status, MStatus::kSuccess);
    return s == MStatus::kSuccess;
}

bool MItMeshPolygon::hasUVs(const MString& uvSet, MStatus* status) {
    int id = -1;
    MStatus s = getUVIndex(0, id, &uvSet);
    report(status, MStatus::kSuccess);
    return s == MStatus::kSuccess;
}

MStatus MItMeshPolygon::getUVIndex(int vertex, int& index, const MString* uvSet) {
    if (fPos >= fCount) return MStatus::kFailure;
    MFnMesh fn;
    if (fPath.isValid())
        fn.setObject(fPath);
    else
        fn.setObject(fObject);
    return fn.getPolygonUVid(current(), vertex, index, uvSet);
}

bool MItMeshPolygon::onBoundary(MStatus* status) {
    report(status, MStatus::kFailure);
    MAYA_POLY_READ(false)
    report(status, MStatus::kSuccess);
    // An edge used by one polygon only is a border edge.
    for (int i = 0; i < g.counts[f]; ++i) {
        const int e = g.fvEdges[g.offsets[f] + i];
        int uses = 0;
        // Scans the edge list of the whole mesh for each corner, so the cost grows with the
        // polygon's corners times the mesh's total corners.
        for (int k : g.fvEdges) uses += k == e;
        if (uses < 2) return true;
    }
    return false;
}
