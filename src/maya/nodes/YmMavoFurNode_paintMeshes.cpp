// Moving one kind of strand value between the strands and a paint mesh's per-vertex array, through a
// strand-to-vertex map kept until the paint mesh or the growth settings change. Strand roots and mesh
// vertices are compared in world space.
#include "YmMavoFurNode.h"

#include "YCRC32C.h"
#include "YMavoBVH.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoHelpers.h"

#include <maya/MDagPath.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <cstring>

namespace {

constexpr const char* kSource = "src/maya/nodes/YmMavoFurNode_paintMeshes";

// Prints a failed status with its source line and carries on. It returns nothing, so each caller
// must cope with the failed result itself.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kSource, line);
}

// The mesh's vertices in world space; empty when the mesh cannot be read.
std::vector<Yvec3<float>> worldVertices(const MObject& mesh) {
    MStatus status;
    MDagPath path;
    status = MFnDagNode(mesh).getPath(path);
    report(status, __LINE__);
    // The mesh is opened through its DAG path and not its object, because Maya can give
    // world-space points only when it knows the path. If any step fails, points stays empty and so
    // does the result.
    const MFnMesh fn(path, &status);
    report(status, __LINE__);
    MPointArray points;
    if (status) report(fn.getPoints(points, MSpace::kWorld), __LINE__);
    std::vector<Yvec3<float>> out;
    out.reserve(points.length());
    for (unsigned int i = 0; i < points.length(); ++i)
        out.emplace_back(static_cast<float>(points[i].x), static_cast<float>(points[i].y),
                         static_cast<float>(points[i].z));
    return out;
}

// Each point is stored with its index in the input list, so a search can be traced back to a mesh
// vertex or a strand. Returns false when the tree could not be built, and callers must then not
// search it.
bool buildPartition(YMavoBVH::PointsPartition& partition, const std::vector<Yvec3<float>>& points) {
    partition.points.clear();
    partition.points.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        partition.points.emplace_back(points[i], static_cast<std::uint32_t>(i));
    return partition.build(16);
}

// The id of the partition's point nearest to p, or -1.
std::int64_t nearest(const YMavoBVH::PointsPartition& partition, const Yvec3<float>& p) {
    const float query[3] = {p.x, p.y, p.z};
    YMavoBVH::SearchRecordT<float> found;
    if (!YMavoBVH::FindNearest(found, partition, partition.bvh, query)) return -1;
    // found.index is a position in partition.points, while the stored id is the index in the
    // caller's list. Returning the id keeps the answer right whatever order the points have after
    // the build.
    return partition.points[static_cast<std::size_t>(found.index)].second;
}

}  // namespace

// Gives one world-space root per strand, in strand order, so entry k belongs to strand k. With
// surfacePositions the root is computed from the growth surface; without it, it is the strand's
// first vertex.
std::vector<Yvec3<float>> YmMavoFurNode::worldRootPositions(bool surfacePositions) const {
    const double* m = mFur.surfaceMatrix().m;
    std::vector<Yvec3<float>> out(mFur.numStrands());
    for (std::size_t k = 0; k < out.size(); ++k) {
        const YMavoStrand* strand = mFur.strand(k);
        const Yvec3<float> p = surfacePositions ? strand->calculateSurfacePosition() : strand->vertices()[0];
        float w[3];
        // The point is a row vector multiplied from the left, so the translation sits in m[12] to
        // m[14]. With an identity rotation and a translation of (5, 0, 0), the point (1, 2, 3)
        // becomes (6, 2, 3).
        for (int c = 0; c < 3; ++c) w[c] = static_cast<float>(p.x * m[c] + p.y * m[4 + c] + p.z * m[8 + c] + m[12 + c]);
        out[k] = Yvec3<float>(w[0], w[1], w[2]);
    }
    return out;
}

// Fills the array from the strands: each mesh vertex takes the value of the strand whose root is
// nearest. This is the opposite search to the one in makeStrandToPaintMeshVertexMap, so several
// vertices can share one strand, and a strand that is nearest to no vertex does not show up on the
// mesh.
MStatus YmMavoFurNode::transferStrandValuesToArtisanMeshVertexArray(MObject mesh, PaintMeshType type,
                                                                    MDoubleArray& values) {
    values.clear();
    const std::vector<Yvec3<float>> vertices = worldVertices(mesh);
    // The array has been cleared by now, so without strands the caller gets an empty array along
    // with the failure.
    if (mFur.numStrands() == 0) {
        yMavoMsg << yMavoWarn << "YmMavoFurNode::transferStrandsToPaintMeshPerVertexArray() - fur has no strands"
                 << std::endl;
        return MStatus::kFailure;
    }
    YMavoBVH::PointsPartition roots;
    if (!buildPartition(roots, worldRootPositions(false))) return MStatus::kFailure;
    values.setLength(static_cast<unsigned int>(vertices.size()));
    // Vertices skipped in the loop below keep this zero.
    for (unsigned int j = 0; j < values.length(); ++j) values[j] = 0.0;
    const YMavoStrandAttributes& attributes = mFur.attributes();
    for (std::size_t j = 0; j < vertices.size(); ++j) {
        const std::int64_t k = nearest(roots, vertices[j]);
        if (k < 0) continue;
        const auto s = static_cast<std::size_t>(k);
        const YMavoStrand* strand = mFur.strand(s);
        // The vertex stays at zero here; the next nearest strand is not tried.
        if (strand->isSeparated()) continue;
        const YMavoStrandAttributes::Attribute<YFraction1>* byte = nullptr;
        switch (type) {
        case kPaintDensityScale:
            byte = attributes.densityScaleAttr();
            break;
        case kPaintWidthScale:
            byte = attributes.widthScaleAttr();
            break;
        case kPaintWetness:
            byte = attributes.wetnessAttr();
            break;
        case kPaintFlexibility:
            byte = attributes.flexibilityAttr();
            break;
        case kPaintMaskEnabled:
            // The mask is a flag on the strand and not a strand attribute, so it is written here.
            // byte stays null and the shared write after the switch is skipped.
            values[static_cast<unsigned int>(j)] = strand->isMaskEnabled() ? 1.0 : 0.0;
            break;
        }
        if (byte && s < byte->numStrands()) values[static_cast<unsigned int>(j)] = byte->value(s).asFloat();
    }
    return MStatus::kSuccess;
}

// Density is looked at first and width only when density has no connection, so when both are
// connected the density mesh is the one used.
MObject YmMavoFurNode::findConnectedPaintMeshNodeObj() const {
    MPlug plug(thisMObject(), ia_paintMesh_densityScales);
    if (!plug.isConnected()) plug = MPlug(thisMObject(), ia_paintMesh_widthScales);
    if (!plug.isConnected()) return MObject::kNullObj;
    MStatus status;
    MPlugArray sources;
    plug.connectedTo(sources, true, false, &status);
    report(status, __LINE__);
    return sources.length() > 0 ? sources[0].node() : MObject::kNullObj;
}

// Condenses the growth seed and the two density settings into one number, so that
// makeStrandToPaintMeshVertexMap can tell when its map is out of date. A further setting that
// should invalidate the map has to be added to these bytes.
std::uint32_t YmMavoFurNode::furNodeStamp() const {
    const std::int32_t seed = MPlug(thisMObject(), ia_growthSeed).asInt();
    const float master = MPlug(thisMObject(), ia_masterDensity).asFloat();
    const float groom = MPlug(thisMObject(), ia_groomDensityScale).asFloat();
    std::uint32_t words[3];
    std::memcpy(&words[0], &seed, 4);
    // Copying the bits lets any change in the float's stored value reach the checksum, which a
    // conversion to an integer would lose.
    std::memcpy(&words[1], &master, 4);
    std::memcpy(&words[2], &groom, 4);
    unsigned char bytes[12];
    // The bytes are laid out lowest first, so the stamp does not depend on the machine's byte
    // order. A density of 1.0 is 0x3F800000 and is written as 00 00 80 3F.
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) bytes[4 * w + b] = static_cast<unsigned char>(words[w] >> (8 * b));
    return ~YCRC32C::update(YCRC32C::kStart, bytes, sizeof bytes);
}

MStatus YmMavoFurNode::makeStrandToPaintMeshVertexMap() {
    const MObject mesh = findConnectedPaintMeshNodeObj();
    if (mesh.isNull()) return MStatus::kFailure;
    const std::uint64_t meshStamp = YmMavoHelpers::meshStamp(mesh);
    const std::uint32_t furStamp = furNodeStamp();
    // When neither stamp has changed, the existing map is kept. This returns kFailure as well, so
    // a failure from this method does not mean that there is no usable map.
    if (meshStamp == mPaintMeshStamp && furStamp == mFurNodeStamp) return MStatus::kFailure;
    mPaintMeshStamp = meshStamp;
    mFurNodeStamp = furStamp;
    YMavoBVH::PointsPartition vertices;
    if (!buildPartition(vertices, worldVertices(mesh))) return MStatus::kFailure;
    // Resizing keeps the earlier entries and gives added strands vertex 0 until the search below
    // finds their nearest vertex.
    mStrandToPaintMeshVertex.resize(mFur.numStrands(), 0);
    const std::vector<Yvec3<float>> roots = worldRootPositions(false);
    for (std::size_t k = 0; k < roots.size(); ++k) {
        const std::int64_t v = nearest(vertices, roots[k]);
        if (v >= 0) mStrandToPaintMeshVertex[k] = static_cast<std::int32_t>(v);
    }
    return MStatus::kSuccess;
}

// Each strand takes the painted value of its mapped vertex, without blending between vertices. If
// strands 0, 1 and 2 map to vertices 4, 4 and 7, the first two both get painted[4].
MStatus YmMavoFurNode::transferPaintMeshVertexArrayToStrandValues(MDataBlock& block, PaintMeshType type) {
    // The result is ignored because an unchanged map also reports failure. Whether the map can be
    // used is decided by the size check further down.
    makeStrandToPaintMeshVertexMap();
    if (type != kPaintDensityScale && type != kPaintWidthScale) return MStatus::kFailure;
    MStatus status;
    const MObject data =
        block.inputValue(type == kPaintDensityScale ? ia_paintMesh_densityScales : ia_paintMesh_widthScales, &status)
            .data();
    if (!status || data.isNull()) return MStatus::kFailure;
    MFnDoubleArrayData fn(data, &status);
    if (!status) return MStatus::kFailure;
    const MDoubleArray painted = fn.array();
    if (painted.length() == 0) return MStatus::kFailure;
    const std::size_t n = mFur.numStrands();
    // The map outlives a single call and may have been made for another number of strands. Without
    // this check the loop could read past its end.
    if (mStrandToPaintMeshVertex.size() != n) {
        yMavoMsg << yMavoError << "YmMavoFurNode::transferPaintMeshVertexArrayToStrands() - " << name().asChar() << " -"
                 << " mismatch in array sizes between strands in fur object and vertex map." << " strand count:" << n
                 << " map size:" << mStrandToPaintMeshVertex.size() << std::endl;
        return MStatus::kFailure;
    }
    auto* byte = type == kPaintDensityScale ? mFur.attributes().densityScaleAttr() : mFur.attributes().widthScaleAttr();
    mFur.startUpdatingStrands();
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t v = mStrandToPaintMeshVertex[k];
        // The painted array can be shorter than the mesh the map was made from. Such a strand
        // keeps its old value, and the loop goes on so that the edit batch is still closed.
        if (v < 0 || static_cast<unsigned int>(v) >= painted.length()) {
            yMavoMsg << yMavoError << "YmMavoFurNode::transferPaintMeshVertexArrayToStrands() -" << " vertexIndex:" << v
                     << " >= paintMeshVertexValues.length():" << painted.length() << std::endl;
            continue;
        }
        if (k < byte->numStrands()) byte->value(k) = YFraction1::fromFloat(static_cast<float>(painted[static_cast<unsigned int>(v)]));
    }
    // The enabled flags follow from the density values, so they are set after the loop has written
    // them and before the batch ends.
    if (type == kPaintDensityScale) mFur.setStrandsRootEnabledFlagsByDensityScale();
    mFur.stopUpdatingStrands(0x1);
    return MStatus::kSuccess;
}
