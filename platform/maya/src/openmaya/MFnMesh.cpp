/*
 * Implements the mesh function set on top of a plain geometry struct, MeshGeom, reached through
 * the function set's fObject and fPath. Queries call read() and fail with kInvalidParameter when
 * no mesh is there. Edits call write(), check their arguments, change the geometry and finish with
 * commit(), so an edit that is refused returns before the commit. The create overloads and copy
 * build a whole MeshGeom first and hand it to placeAndAttach together with fObject and fPath.
 * Points are stored untransformed as packed floats, and a matrix is applied on the way out, or its
 * inverse on the way in, when the requested space needs one.
 */
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>

#include <algorithm>
#include <cmath>

#include "HostText.h"
#include "detail/Access.h"
#include "detail/GeometryAccess.h"
#include "detail/MeshOps.h"
#include "detail/StatusReport.h"

using namespace MayaInternal;

namespace {

using Access = GeometryAccess<MeshData>;

// The three strings name the node type and its input and output mesh attributes. placeAndAttach is
// given the same three in create and copy, so they have to be changed together.
Access accessFor(const MObject& object, const MDagPath& path) {
    return Access(object, path, "mesh", "inMesh", "outMesh");
}

// Divides out the homogeneous weight: (2, 4, 6, w=2) becomes (1, 2, 3) with w back at 1. A weight
// of 0 can't be divided by, so x, y and z are then kept as they are.
MPoint cartesian(const MPoint& p) {
    return p.w != 0 && p.w != 1 ? MPoint(p.x / p.w, p.y / p.w, p.z / p.w) : MPoint(p.x, p.y, p.z);
}

// Checks and builds a mesh from the arrays create() takes.
bool buildMesh(int numVertices, int numPolygons, const std::vector<MPoint>& points, const MIntArray& counts,
               const MIntArray& connects, const MFloatArray* u, const MFloatArray* v, MeshGeom& g) {
    // The arrays may be longer than the two counts, and the surplus points and polygon counts are
    // ignored; shorter arrays are refused. With both counts 0, empty arrays pass this check.
    if (numVertices < 0 || numPolygons < 0 || static_cast<int>(points.size()) < numVertices ||
        static_cast<int>(counts.length()) < numPolygons)
        return false;
    // The coordinates are stored as two parallel arrays read with one index, so unequal lengths
    // are refused before g is touched.
    if (u && v && u->length() != v->length()) return false;
    // Starts from a fresh geometry, so nothing the caller left in g survives into the new mesh.
    // The writes to uvSets[0] below rely on a default MeshGeom already having one UV set.
    g = MeshGeom();
    g.points.reserve(static_cast<size_t>(numVertices) * 3);
    for (int i = 0; i < numVertices; ++i) {
        const MPoint p = cartesian(points[i]);
        g.points.push_back(static_cast<float>(p.x));
        g.points.push_back(static_cast<float>(p.y));
        g.points.push_back(static_cast<float>(p.z));
    }
    // Only the first numPolygons entries describe faces: with numPolygons 2 and counts {4, 4, 3}
    // the topology is built from {4, 4}. The connects array is passed on whole, and setTopology
    // decides whether the two fit together.
    std::vector<int> c(MayaInternal::ApiAccess::items(counts).begin(),
                       MayaInternal::ApiAccess::items(counts).begin() + numPolygons);
    if (!g.setTopology(c, MayaInternal::ApiAccess::items(connects))) return false;
    // The create overloads without UVs arrive here with two empty arrays rather than null
    // pointers, so the first set then simply gets no coordinates.
    if (u && v) {
        g.uvSets[0].u = MayaInternal::ApiAccess::items(*u);
        g.uvSets[0].v = MayaInternal::ApiAccess::items(*v);
    }
    return true;
}

std::vector<MPoint> toPoints(const MFloatPointArray& a) {
    std::vector<MPoint> out;
    for (const MFloatPoint& p : a) out.emplace_back(p.x, p.y, p.z, p.w);
    return out;
}

// A null name means the current set, which needs currentUVSet to be a valid index into a non-empty
// uvSets. A given name that matches no set yields null, and callers turn that into a failure
// status.
const UVSetData* findSet(const MeshGeom& g, const MString* name) {
    return name ? g.uvSet(name->asChar()) : &g.uvSets[static_cast<size_t>(g.currentUVSet)];
}

// The same lookup for edits; the pointer leads into g.uvSets, so it must not be kept across adding
// or erasing a set.
UVSetData* findSet(MeshGeom& g, const MString* name) {
    return name ? g.uvSet(name->asChar()) : &g.uvSets[static_cast<size_t>(g.currentUVSet)];
}

// Hit data into the function's outputs.
void storeHit(const meshops::Hit& h, MFloatPoint& hitPoint, float* hitRayParam, int* hitFace,
              int* hitTriangle, float* hitBary1, float* hitBary2) {
    // The point is written for each hit, while the other outputs are optional and skipped when
    // their pointer is null. Doubles are narrowed to float here, after the intersection work is
    // done.
    hitPoint = MFloatPoint(static_cast<float>(h.point.x), static_cast<float>(h.point.y),
                           static_cast<float>(h.point.z));
    if (hitRayParam) *hitRayParam = static_cast<float>(h.t);
    if (hitFace) *hitFace = h.face;
    if (hitTriangle) *hitTriangle = h.triangle;
    if (hitBary1) *hitBary1 = static_cast<float>(h.b1);
    if (hitBary2) *hitBary2 = static_cast<float>(h.b2);
}

}  // namespace

// The geometry to read, or an early failure.
#define MAYA_MESH_READ(fail)                       \
    auto data_ = accessFor(fObject, fPath).read(); \
    if (!data_) return fail;                       \
    const MeshGeom& g = data_->geom;

// The geometry is built in a local first, so arrays that don't fit together are reported as
// kInvalidParameter and nothing is placed. The other overloads all end up here.
MObject MFnMesh::create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                        const MFloatArray& uArray, const MFloatArray& vArray, MObject parentOrOwner,
                        MStatus* status) {
    MeshGeom built;
    if (!buildMesh(numVertices, numPolygons, MayaInternal::ApiAccess::items(vertexArray), polygonCounts,
                   polygonConnects, &uArray, &vArray, built)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return placeAndAttach<MeshData>(std::move(built), parentOrOwner, "mesh", "inMesh", "outMesh", fObject,
                                    fPath, status);
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                        const MFloatArray& uArray, const MFloatArray& vArray, MObject parentOrOwner,
                        MStatus* status) {
    // Converts the points to double precision and forwards, so validation lives in one place. The
    // weight w is carried along and divided out later in buildMesh.
    return create(numVertices, numPolygons,
                  MayaInternal::ApiAccess::array<MPointArray>(toPoints(vertexArray)), polygonCounts,
                  polygonConnects, uArray, vArray, parentOrOwner, status);
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                        MObject parentOrOwner, MStatus* status) {
    // Passing empty UV arrays satisfies the equal-length check and leaves the first UV set without
    // coordinates.
    return create(numVertices, numPolygons, vertexArray, polygonCounts, polygonConnects, MFloatArray(),
                  MFloatArray(), parentOrOwner, status);
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                        MObject parentOrOwner, MStatus* status) {
    return create(numVertices, numPolygons,
                  MayaInternal::ApiAccess::array<MPointArray>(toPoints(vertexArray)), polygonCounts,
                  polygonConnects, MFloatArray(), MFloatArray(), parentOrOwner, status);
}

MObject MFnMesh::copy(const MObject& source, MObject parentOrOwner, MStatus* status) {
    MDagPath sourcePath;
    // A path is looked up only when the source is a DAG object. For other sources, such as mesh
    // data, sourcePath stays empty and the access works from the object alone.
    if (dagOf(source)) MDagPath::getAPathTo(source, sourcePath);
    auto from = accessFor(source, sourcePath).read();
    if (!from) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    // The geometry is copied before it is placed: the owner may be the source's own data.
    return placeAndAttach<MeshData>(from->geom, parentOrOwner, "mesh", "inMesh", "outMesh", fObject, fPath,
                                    status);
}

// Zero is returned both for a mesh without vertices and for a missing mesh; only the status tells
// them apart. The other counting queries work the same way.
int MFnMesh::numVertices(MStatus* status) const {
    auto d = accessFor(fObject, fPath).read();
    report(status, d ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return d ? d->geom.numVertices() : 0;
}

int MFnMesh::numEdges(MStatus* status) const {
    auto d = accessFor(fObject, fPath).read();
    report(status, d ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return d ? d->geom.numEdges() : 0;
}

int MFnMesh::numPolygons(MStatus* status) const {
    auto d = accessFor(fObject, fPath).read();
    report(status, d ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return d ? d->geom.numPolygons() : 0;
}

int MFnMesh::numFaceVertices(MStatus* status) const {
    auto d = accessFor(fObject, fPath).read();
    report(status, d ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return d ? d->geom.numFaceVertices() : 0;
}

// The id is checked before the lookup because counts is indexed directly. A return of 0 goes with
// a failure status.
int MFnMesh::polygonVertexCount(int polygonId, MStatus* status) const {
    auto d = accessFor(fObject, fPath).read();
    if (!d || polygonId < 0 || polygonId >= d->geom.numPolygons()) {
        report(status, MStatus::kInvalidParameter);
        return 0;
    }
    report(status, MStatus::kSuccess);
    return d->geom.counts[polygonId];
}

MStatus MFnMesh::getPoints(MPointArray& points, MSpace::Space space) const {
    points.clear();
    // The access object is kept, not just its data, because spaceMatrix needs it as well.
    const Access acc = accessFor(fObject, fPath);
    // The macro leaves two names in this scope: data_, which holds the result of read(), and g, a
    // reference into it. It returns from the function on failure, and it can be used only once per
    // scope.
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    MMatrix storage;
    const MMatrix* m;
    // On success m is either null, meaning the stored coordinates are used as they are, or a
    // matrix to apply. The local storage must outlive each use of m.
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    // Counts full point array copies. The float overload goes through this method and is counted
    // too, whereas getPoint and getRawPoints are not.
    ++meshops::pointArrayCopies();
    points.setLength(static_cast<unsigned int>(g.numVertices()));
    for (int i = 0; i < g.numVertices(); ++i) points[i] = meshops::vertex(g, i, m);
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPoints(MFloatPointArray& points, MSpace::Space space) const {
    MPointArray d;
    // On failure d comes back empty, so the caller's array ends up cleared and the original status
    // is passed on.
    MStatus s = getPoints(d, space);
    points.clear();
    for (const MPoint& p : d)
        points.append(MFloatPoint(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
    return s;
}

MStatus MFnMesh::setPoints(MPointArray& points, MSpace::Space space) {
    const Access acc = accessFor(fObject, fPath);
    MMatrix storage;
    const MMatrix* m;
    // The space is resolved before write() is called, so a space that can't be served is refused
    // without asking for writable data.
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    auto data = acc.write();
    if (!data) return MStatus::kInvalidParameter;
    MeshGeom& g = data->geom;
    // Incoming points are in the requested space while the storage is untransformed, hence the
    // inverse. It is computed once here and not for each vertex.
    const MMatrix inverse = m ? m->inverse() : MMatrix();
    // The mesh is never resized: 5 points given to a mesh of 8 vertices move the first 5 and leave
    // 3 alone, and surplus points are ignored. Both cases return success.
    const int n = std::min(g.numVertices(), static_cast<int>(points.length()));
    for (int i = 0; i < n; ++i) {
        MPoint p = cartesian(points[i]);
        // The weight is divided out again after the product, because only x, y and z are stored
        // and a matrix may change w.
        if (m) p = cartesian(p * inverse);
        // Vertex i occupies three consecutive floats, so vertex 2 fills points[6], points[7] and
        // points[8].
        for (int c = 0; c < 3; ++c) g.points[3 * i + c] = static_cast<float>(p[c]);
    }
    acc.commit();
    return MStatus::kSuccess;
}

MStatus MFnMesh::setPoints(MFloatPointArray& points, MSpace::Space space) {
    // The double overload takes a non-const reference, so the converted array needs a named local.
    MPointArray d = MayaInternal::ApiAccess::array<MPointArray>(toPoints(points));
    return setPoints(d, space);
}

MStatus MFnMesh::getPoint(int vertexId, MPoint& point, MSpace::Space space) const {
    const Access acc = accessFor(fObject, fPath);
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    if (vertexId < 0 || vertexId >= g.numVertices()) return MStatus::kInvalidParameter;
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    point = meshops::vertex(g, vertexId, m);
    return MStatus::kSuccess;
}

// Follows the same route as setPoints for a single vertex, but an id out of range is an error here
// and nothing is stored or committed.
MStatus MFnMesh::setPoint(int vertexId, const MPoint& point, MSpace::Space space) {
    const Access acc = accessFor(fObject, fPath);
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    auto data = acc.write();
    if (!data || vertexId < 0 || vertexId >= data->geom.numVertices()) return MStatus::kInvalidParameter;
    MPoint p = cartesian(point);
    if (m) p = cartesian(p * m->inverse());
    for (int c = 0; c < 3; ++c) data->geom.points[3 * vertexId + c] = static_cast<float>(p[c]);
    acc.commit();
    return MStatus::kSuccess;
}

// Hands out the packed x, y, z floats directly, without a copy and without any space conversion;
// vertex i starts at offset 3 * i. A mesh without points gives null with a success status, so null
// alone doesn't mean failure.
const float* MFnMesh::getRawPoints(MStatus* status) const {
    auto d = accessFor(fObject, fPath).read();
    report(status, d ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return d && !d->geom.points.empty() ? d->geom.points.data() : nullptr;
}

// The two arrays belong together: vertexCount says how many consecutive entries of vertexList each
// polygon takes.
MStatus MFnMesh::getVertices(MIntArray& vertexCount, MIntArray& vertexList) const {
    vertexCount.clear();
    vertexList.clear();
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    vertexCount = MayaInternal::ApiAccess::array<MIntArray>(g.counts);
    vertexList = MayaInternal::ApiAccess::array<MIntArray>(g.connects);
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonVertices(int polygonId, MIntArray& vertexList) const {
    vertexList.clear();
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    if (polygonId < 0 || polygonId >= g.numPolygons()) return MStatus::kInvalidParameter;
    // offsets holds where a polygon's corners start in connects. With counts {4, 3} and offsets
    // {0, 4}, polygon 1 reads connects[4] to connects[6].
    for (int i = 0; i < g.counts[polygonId]; ++i) vertexList.append(g.connects[g.offsets[polygonId] + i]);
    return MStatus::kSuccess;
}

// The output is written only after the id has been checked, so a failed call leaves the caller's
// pair as it was.
MStatus MFnMesh::getEdgeVertices(int edgeId, int2& vertexList) const {
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    if (edgeId < 0 || edgeId >= g.numEdges()) return MStatus::kInvalidParameter;
    vertexList[0] = g.edges[edgeId][0];
    vertexList[1] = g.edges[edgeId][1];
    return MStatus::kSuccess;
}

// Adds one count per polygon and three vertex ids per triangle, in polygon order. A face that
// gives 2 triangles therefore adds a single 2 to the counts and 6 ids to the vertices, and a
// reader can walk both arrays in step.
MStatus MFnMesh::getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const {
    triangleCounts.clear();
    triangleVertices.clear();
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    for (int f = 0; f < g.numPolygons(); ++f) {
        const int n = meshops::triangleCount(g, f);
        triangleCounts.append(n);
        for (int k = 0; k < n; ++k) {
            int tv[3];
            meshops::triangleVertices(g, f, k, tv);
            for (int v : tv) triangleVertices.append(v);
        }
    }
    return MStatus::kSuccess;
}

// triangleId counts within the polygon, not over the whole mesh, so its upper limit comes from
// that polygon's own triangle count. The polygon id has to be checked first, since triangleCount
// is called with it.
MStatus MFnMesh::getPolygonTriangleVertices(int polygonId, int triangleId, int vertexList[3]) const {
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    if (polygonId < 0 || polygonId >= g.numPolygons() || triangleId < 0 ||
        triangleId >= meshops::triangleCount(g, polygonId))
        return MStatus::kInvalidParameter;
    meshops::triangleVertices(g, polygonId, triangleId, vertexList);
    return MStatus::kSuccess;
}

MStatus MFnMesh::getVertexNormal(int vertexId, bool angleWeighted, MVector& normal,
                                 MSpace::Space space) const {
    const Access acc = accessFor(fObject, fPath);
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    if (vertexId < 0 || vertexId >= g.numVertices()) return MStatus::kInvalidParameter;
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    // The normal is worked out on the stored points and only then converted with m, where null
    // again means no conversion.
    normal = meshops::toSpace(meshops::vertexNormal(g, vertexId, angleWeighted), m);
    return MStatus::kSuccess;
}

// Appends one normal for each entry vertexNormals returns, in its order, computing them in a
// single call and not by repeating getVertexNormal.
MStatus MFnMesh::getVertexNormals(bool angleWeighted, MFloatVectorArray& normals, MSpace::Space space) const {
    normals.clear();
    const Access acc = accessFor(fObject, fPath);
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    for (const MVector& n : meshops::vertexNormals(g, angleWeighted))
        normals.append(MFloatVector(meshops::toSpace(n, m)));
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space) const {
    const Access acc = accessFor(fObject, fPath);
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    if (polygonId < 0 || polygonId >= g.numPolygons()) return MStatus::kInvalidParameter;
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    // As with vertex normals, the face normal is taken from the untransformed geometry and
    // converted afterwards.
    normal = meshops::toSpace(meshops::faceNormal(g, polygonId), m);
    return MStatus::kSuccess;
}

namespace {

// The hits of a ray on the function set's mesh, for the three intersection queries; false with
// `status` set when there is no mesh or world space is asked without a matrix.
bool hitsOf(const MObject& object, const MDagPath& path, const MFloatPoint& source,
            const MFloatVector& direction, const MIntArray* faceIds, const MIntArray* triIds,
            MSpace::Space space, float maxParam, bool both, float tolerance, std::vector<meshops::Hit>& hits,
            MStatus* status) {
    const Access acc = accessFor(object, path);
    auto data = acc.read();
    if (!data) {
        report(status, MStatus::kInvalidParameter);
        return false;
    }
    const MeshGeom& g = data->geom;
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) {
        report(status, MStatus::kInvalidParameter);
        return false;
    }
    // The source's weight is not used, only its x, y and z. The ray stays in the caller's space,
    // and intersect receives m to bring mesh and ray together.
    meshops::Ray ray{MPoint(source.x, source.y, source.z), MVector(direction.x, direction.y, direction.z),
                     maxParam, both, tolerance};
    // A null id list is passed on as null, which keeps "no list given" distinct from an empty
    // list.
    hits = meshops::intersect(g, m, ray, faceIds ? &MayaInternal::ApiAccess::items(*faceIds) : nullptr,
                              triIds ? &MayaInternal::ApiAccess::items(*triIds) : nullptr);
    // A ray that misses still counts as success, so callers get an empty hits vector with
    // kSuccess. That lets them separate a miss from a missing mesh.
    report(status, MStatus::kSuccess);
    return true;
}

}  // namespace

// Collects all hits and picks the nearest one. False with kSuccess means the ray hit nothing, and
// the outputs are then left untouched. The unnamed bool and the acceleration parameters don't
// influence the result.
bool MFnMesh::closestIntersection(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                                  const MIntArray* faceIds, const MIntArray* triIds, bool,
                                  MSpace::Space space, float maxParam, bool testBothDirections,
                                  MMeshIsectAccelParams*, MFloatPoint& hitPoint, float* hitRayParam,
                                  int* hitFace, int* hitTriangle, float* hitBary1, float* hitBary2,
                                  float tolerance, MStatus* status) {
    std::vector<meshops::Hit> hits;
    if (!hitsOf(fObject, fPath, raySource, rayDirection, faceIds, triIds, space, maxParam, testBothDirections,
                tolerance, hits, status) ||
        hits.empty())
        return false;
    // Distance is compared by absolute value because testing both directions can give negative
    // parameters. With hits at t = -3 and t = 1 the one at 1 wins. On a tie the earlier hit in the
    // list is kept.
    const auto best = std::min_element(
        hits.begin(), hits.end(),
        [](const meshops::Hit& a, const meshops::Hit& b) { return std::fabs(a.t) < std::fabs(b.t); });
    storeHit(*best, hitPoint, hitRayParam, hitFace, hitTriangle, hitBary1, hitBary2);
    return true;
}

bool MFnMesh::anyIntersection(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                              const MIntArray* faceIds, const MIntArray* triIds, bool, MSpace::Space space,
                              float maxParam, bool testBothDirections, MMeshIsectAccelParams*,
                              MFloatPoint& hitPoint, float* hitRayParam, int* hitFace, int* hitTriangle,
                              float* hitBary1, float* hitBary2, float tolerance, MStatus* status) {
    std::vector<meshops::Hit> hits;
    if (!hitsOf(fObject, fPath, raySource, rayDirection, faceIds, triIds, space, maxParam, testBothDirections,
                tolerance, hits, status) ||
        hits.empty())
        return false;
    // Takes the first hit in the order intersect returned them, with no search for the nearest.
    storeHit(hits.front(), hitPoint, hitRayParam, hitFace, hitTriangle, hitBary1, hitBary2);
    return true;
}

bool MFnMesh::allIntersections(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                               const MIntArray* faceIds, const MIntArray* triIds, bool, MSpace::Space space,
                               float maxParam, bool testBothDirections, MMeshIsectAccelParams*, bool sortHits,
                               MFloatPointArray& hitPoints, MFloatArray* hitRayParams, MIntArray* hitFaces,
                               MIntArray* hitTriangles, MFloatArray* hitBary1s, MFloatArray* hitBary2s,
                               float tolerance, MStatus* status) {
    // The outputs are emptied before the query, so a failure or a miss leaves no results from an
    // earlier call. The optional arrays that are given stay parallel to hitPoints.
    hitPoints.clear();
    for (auto* a : {hitRayParams, hitBary1s, hitBary2s})
        if (a) a->clear();
    for (auto* a : {hitFaces, hitTriangles})
        if (a) a->clear();
    std::vector<meshops::Hit> hits;
    if (!hitsOf(fObject, fPath, raySource, rayDirection, faceIds, triIds, space, maxParam, testBothDirections,
                tolerance, hits, status))
        return false;
    // Sorts by the signed parameter, unlike closestIntersection: hits at 1 and -3 come out as -3,
    // 1, so the first entry need not be the nearest. The stable sort keeps hits with equal
    // parameters in their found order.
    if (sortHits)
        std::stable_sort(hits.begin(), hits.end(),
                         [](const meshops::Hit& a, const meshops::Hit& b) { return a.t < b.t; });
    for (const meshops::Hit& h : hits) {
        MFloatPoint p;
        float t, b1, b2;
        int f, k;
        // All five pointers are non-null here, so storeHit fills each local before it is read
        // below.
        storeHit(h, p, &t, &f, &k, &b1, &b2);
        hitPoints.append(p);
        if (hitRayParams) hitRayParams->append(t);
        if (hitFaces) hitFaces->append(f);
        if (hitTriangles) hitTriangles->append(k);
        if (hitBary1s) hitBary1s->append(b1);
        if (hitBary2s) hitBary2s->append(b2);
    }
    return !hits.empty();
}

MMeshIsectAccelParams MFnMesh::autoUniformGridParams() {
    return MMeshIsectAccelParams();
}

MMeshIsectAccelParams MFnMesh::uniformGridParams(int xDivs, int yDivs, int zDivs) {
    return MMeshIsectAccelParams(xDivs, yDivs, zDivs);
}

int MFnMesh::numUVSets(MStatus* status) const {
    auto d = accessFor(fObject, fPath).read();
    report(status, d ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return d ? static_cast<int>(d->geom.uvSets.size()) : 0;
}

int MFnMesh::numUVs(MStatus* status) const {
    auto d = accessFor(fObject, fPath).read();
    // A missing mesh and a missing set both end as a null set, so the single check on set covers
    // the two cases.
    const UVSetData* set = d ? findSet(d->geom, nullptr) : nullptr;
    report(status, set ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return set ? static_cast<int>(set->u.size()) : 0;
}

int MFnMesh::numUVs(const MString& uvSet, MStatus* status) const {
    auto d = accessFor(fObject, fPath).read();
    const UVSetData* set = d ? findSet(d->geom, &uvSet) : nullptr;
    report(status, set ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return set ? static_cast<int>(set->u.size()) : 0;
}

MStatus MFnMesh::getUVSetNames(MStringArray& setNames) const {
    setNames.clear();
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    for (const UVSetData& s : g.uvSets) setNames.append(MayaInternal::toMString(s.name));
    return MStatus::kSuccess;
}

MString MFnMesh::currentUVSetName(MStatus* status, int) const {
    auto d = accessFor(fObject, fPath).read();
    report(status, d ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return d ? MayaInternal::toMString(d->geom.uvSets[static_cast<size_t>(d->geom.currentUVSet)].name)
             : MString();
}

// Looks for an exact name match and stores its index. An unknown name leaves the current set
// unchanged and returns without a commit.
MStatus MFnMesh::setCurrentUVSetName(const MString& setName, MDGModifier*, MSelectionList*) {
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    if (!d) return MStatus::kInvalidParameter;
    for (size_t i = 0; i < d->geom.uvSets.size(); ++i)
        if (d->geom.uvSets[i].name == setName.asChar()) {
            d->geom.currentUVSet = static_cast<int>(i);
            acc.commit();
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}

MString MFnMesh::createUVSetWithName(const MString& setName, MDGModifier*, MStatus* status,
                                     const MUintArray*) {
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    if (!d || setName.length() == 0) {
        report(status, MStatus::kInvalidParameter);
        return MString();
    }
    // A taken name gets a number, as new node names do.
    std::string name = setName.asChar();
    // The number is always added to the requested name, not to the previous attempt: if "a" and
    // "a1" are taken, the result is "a2". The name actually used is returned, so callers must use
    // that and not the one they asked for.
    for (int k = 1; d->geom.uvSet(name); ++k) name = std::string(setName.asChar()) + std::to_string(k);
    // The new set starts without coordinates or assignments and does not become the current one.
    d->geom.uvSets.push_back(UVSetData{name, {}, {}, {}, {}});
    acc.commit();
    report(status, MStatus::kSuccess);
    return MayaInternal::toMString(name);
}

MStatus MFnMesh::deleteUVSet(const MString& setName, MDGModifier*, MSelectionList*) {
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    // The last remaining set can't be deleted, because lookups of the current set index uvSets
    // without checking for an empty list.
    if (!d || d->geom.uvSets.size() < 2) return MStatus::kInvalidParameter;
    auto& sets = d->geom.uvSets;
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i].name == setName.asChar()) {
            sets.erase(sets.begin() + static_cast<std::ptrdiff_t>(i));
            if (d->geom.currentUVSet >= static_cast<int>(sets.size()) ||
                d->geom.currentUVSet == static_cast<int>(i))
                d->geom.currentUVSet = 0;
            acc.commit();
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}

MStatus MFnMesh::getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet) const {
    uArray.clear();
    vArray.clear();
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    const UVSetData* set = findSet(g, uvSet);
    if (!set) return MStatus::kInvalidParameter;
    uArray = MayaInternal::ApiAccess::array<MFloatArray>(set->u);
    vArray = MayaInternal::ApiAccess::array<MFloatArray>(set->v);
    return MStatus::kSuccess;
}

// Replaces the coordinates but leaves the set's counts and ids alone. Set the coordinates before
// calling assignUVs, which checks its ids against the current length of u.
MStatus MFnMesh::setUVs(const MFloatArray& uArray, const MFloatArray& vArray, const MString* uvSet) {
    if (uArray.length() != vArray.length()) return MStatus::kInvalidParameter;
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    UVSetData* set = d ? findSet(d->geom, uvSet) : nullptr;
    if (!set) return MStatus::kInvalidParameter;
    set->u = MayaInternal::ApiAccess::items(uArray);
    set->v = MayaInternal::ApiAccess::items(vArray);
    acc.commit();
    return MStatus::kSuccess;
}

MStatus MFnMesh::clearUVs(const MString* uvSet) {
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    UVSetData* set = d ? findSet(d->geom, uvSet) : nullptr;
    if (!set) return MStatus::kInvalidParameter;
    set->u.clear();
    set->v.clear();
    // The assignments go with the coordinates, since their ids would otherwise refer to entries
    // that no longer exist. The set itself and its name remain.
    set->counts.clear();
    set->ids.clear();
    acc.commit();
    return MStatus::kSuccess;
}

MStatus MFnMesh::assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* uvSet) {
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    UVSetData* set = d ? findSet(d->geom, uvSet) : nullptr;
    if (!set) return MStatus::kInvalidParameter;
    const MeshGeom& g = d->geom;
    // One count per polygon is required, including a 0 for those without coordinates. All checks
    // run before the set is changed, so a refused assignment keeps the old one.
    if (static_cast<int>(uvCounts.length()) != g.numPolygons()) return MStatus::kInvalidParameter;
    size_t total = 0;
    for (int f = 0; f < g.numPolygons(); ++f) {
        // A polygon has coordinates on all of its corners or on none.
        if (uvCounts[f] != 0 && uvCounts[f] != g.counts[f]) return MStatus::kInvalidParameter;
        total += static_cast<size_t>(uvCounts[f]);
    }
    // The ids must be exactly as many as the counts add up to: for polygons of 4 and 3 corners,
    // uvCounts {4, 0} needs 4 ids. getPolygonUVid depends on this when it indexes ids.
    if (total != uvIds.length()) return MStatus::kInvalidParameter;
    for (int id : uvIds)
        if (id < 0 || id >= static_cast<int>(set->u.size())) return MStatus::kInvalidParameter;
    set->counts = MayaInternal::ApiAccess::items(uvCounts);
    set->ids = MayaInternal::ApiAccess::items(uvIds);
    acc.commit();
    return MStatus::kSuccess;
}

MStatus MFnMesh::getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* uvSet) const {
    uvCounts.clear();
    uvIds.clear();
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    const UVSetData* set = findSet(g, uvSet);
    if (!set) return MStatus::kInvalidParameter;
    if (set->counts.size() == static_cast<size_t>(g.numPolygons())) {
        uvCounts = MayaInternal::ApiAccess::array<MIntArray>(set->counts);
        uvIds = MayaInternal::ApiAccess::array<MIntArray>(set->ids);
    } else {
        // A set that was never assigned, or was cleared, has no counts of its own. It is reported
        // as one 0 per polygon with no ids, so the caller can still index uvCounts by polygon.
        uvCounts = MIntArray(static_cast<unsigned int>(g.numPolygons()), 0);
    }
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonUVid(int polygonId, int vertexIndex, int& uvId, const MString* uvSet) const {
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    const UVSetData* set = findSet(g, uvSet);
    if (!set || polygonId < 0 || polygonId >= g.numPolygons() || vertexIndex < 0 ||
        vertexIndex >= g.counts[polygonId])
        return MStatus::kInvalidParameter;
    // Valid arguments on a polygon without coordinates give kFailure, while bad ids or an unknown
    // set give kInvalidParameter.
    if (set->counts.size() != static_cast<size_t>(g.numPolygons()) || set->counts[polygonId] == 0)
        return MStatus::kFailure;
    // The start of the polygon's ids is the sum of the counts before it. With counts {4, 0, 4},
    // corner 1 of polygon 2 is ids[4 + 0 + 1] = ids[5]. The cost grows with polygonId, so visiting
    // all polygons this way is quadratic; getAssignedUVs returns everything at once.
    int at = 0;
    for (int f = 0; f < polygonId; ++f) at += set->counts[f];
    uvId = set->ids[at + vertexIndex];
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonUV(int polygonId, int vertexIndex, float& u, float& v,
                              const MString* uvSet) const {
    int id = -1;
    // The inner status is passed through unchanged, so callers can still tell an unmapped corner
    // from a bad argument. u and v are not written in either case.
    if (MStatus s = getPolygonUVid(polygonId, vertexIndex, id, uvSet); !s) return s;
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    const UVSetData* set = findSet(g, uvSet);
    u = set->u[id];
    v = set->v[id];
    return MStatus::kSuccess;
}

// Lists only edges with a stored crease, as pairs at matching positions in the two arrays.
MStatus MFnMesh::getCreaseEdges(MUintArray& edgeIds, MDoubleArray& creaseData) const {
    edgeIds.clear();
    creaseData.clear();
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    for (const auto& c : g.creases) {
        edgeIds.append(static_cast<unsigned int>(c.first));
        creaseData.append(c.second);
    }
    return MStatus::kSuccess;
}

MStatus MFnMesh::setCreaseEdges(const MUintArray& edgeIds, const MDoubleArray& creaseData) {
    if (edgeIds.length() != creaseData.length()) return MStatus::kInvalidParameter;
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    if (!d) return MStatus::kInvalidParameter;
    // The ids are all checked before the first change, so one bad id leaves every crease as it
    // was.
    for (unsigned int e : edgeIds)
        if (e >= static_cast<unsigned int>(d->geom.numEdges())) return MStatus::kInvalidParameter;
    // A crease of 0 is no crease.
    for (unsigned int i = 0; i < edgeIds.length(); ++i) {
        // Entries are applied in order, so the last one wins for a repeated edge: ids {3, 3} with
        // values {2, 0} leave edge 3 uncreased. Negative values remove a crease too. Edges not
        // listed keep theirs.
        if (creaseData[i] > 0)
            d->geom.creases[static_cast<int>(edgeIds[i])] = creaseData[i];
        else
            d->geom.creases.erase(static_cast<int>(edgeIds[i]));
    }
    acc.commit();
    return MStatus::kSuccess;
}

MStatus MFnMesh::setEdgeSmoothing(int edgeId, bool smooth) {
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    if (!d || edgeId < 0 || edgeId >= d->geom.numEdges()) return MStatus::kInvalidParameter;
    std::vector<unsigned char>& soft = d->geom.smoothEdges;
    // The flags grow only as far as needed, with 0 for the edges in between: setting edge 5 on an
    // empty list makes 6 entries, of which 0 to 4 are not smooth.
    if (soft.size() <= static_cast<std::size_t>(edgeId)) soft.resize(static_cast<std::size_t>(edgeId) + 1, 0);
    soft[static_cast<std::size_t>(edgeId)] = smooth ? 1 : 0;
    acc.commit();
    return MStatus::kSuccess;
}

bool MFnMesh::isEdgeSmooth(int edgeId, MStatus* status) const {
    auto d = accessFor(fObject, fPath).read();
    const bool valid = d && edgeId >= 0 && edgeId < d->geom.numEdges();
    if (status) *status = valid ? MStatus::kSuccess : MStatus::kInvalidParameter;
    // The flag list may be shorter than the number of edges, so an edge beyond its end counts as
    // not smooth. False is also returned for an invalid edge, which only the status reveals.
    return valid && static_cast<std::size_t>(edgeId) < d->geom.smoothEdges.size() &&
           d->geom.smoothEdges[static_cast<std::size_t>(edgeId)] != 0;
}

// Smoothing is kept per edge as it is set; there is nothing to settle afterwards.
MStatus MFnMesh::cleanupEdgeSmoothing() {
    return accessFor(fObject, fPath).read() ? MStatus::kSuccess : MStatus::kInvalidParameter;
}

MStatus MFnMesh::getCreaseVertices(MUintArray& vertexIds, MDoubleArray& creaseData) const {
    vertexIds.clear();
    creaseData.clear();
    MAYA_MESH_READ(MStatus::kInvalidParameter)
    for (const auto& c : g.vertexCreases) {
        vertexIds.append(static_cast<unsigned int>(c.first));
        creaseData.append(c.second);
    }
    return MStatus::kSuccess;
}

MStatus MFnMesh::subdivideFaces(const MIntArray& faceList, int divisions) {
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    if (!d) return MStatus::kInvalidParameter;
    // Works on a copy, so a subdivision that fails partway leaves the mesh as it was. The result
    // replaces the geometry only on success.
    MeshGeom g = d->geom;
    if (!meshops::subdivideFaces(g, MayaInternal::ApiAccess::items(faceList), divisions))
        return MStatus::kInvalidParameter;
    d->geom = std::move(g);
    acc.commit();
    return MStatus::kSuccess;
}

// Commits without changing the geometry itself, after checking that there is a mesh to commit.
MStatus MFnMesh::updateSurface() {
    const Access acc = accessFor(fObject, fPath);
    if (!acc.read()) return MStatus::kInvalidParameter;
    acc.commit();
    return MStatus::kSuccess;
}

// Points fObject at a new, empty mesh data object and returns that same object, so later calls on
// this function set work on it.
MObject MFnMeshData::create(MStatus* status) {
    fObject = MayaInternal::ApiAccess::object(std::make_shared<MeshData>());
    if (status) *status = MStatus::kSuccess;
    return fObject;
}
