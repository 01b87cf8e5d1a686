/*
 * Looks nodes up in the Maya scene, follows a fur node's connection back to its mesh, picks an
 * unconnected array element and reduces a mesh to a checksum. The five name searches share one
 * walk, findFirst, and differ in the iterator and the predicate they hand it. Four of them go
 * through findByName, which turns an unmatched name into a warning and a failure, while the search
 * by type id reports the same result as a null object. Nothing is cached between calls, so each
 * search walks the scene again.
 */
#include "YmMavoHelpers.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnGeometryData.h>
#include <maya/MFnMesh.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MFnDagNode.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlugArray.h>

#include "YMavoMsg.h"
#include <maya/MPointArray.h>

#include "YCRC32C.h"

#include <cstring>

// The checksum runs over the raw memory of the counts and coordinates, so another byte order would
// give different stamps for the same mesh.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the stamp's byte sequence is the machine's own order");

namespace {

const char* const kThisFile = "src/mayautils/YmMavoHelpers";

// The two iterators name their accessor differently; this overload pair lets findFirst be written
// once for both.
MObject currentOf(MItDependencyNodes& it, MStatus* status) { return it.thisNode(status); }
MObject currentOf(MItDag& it, MStatus* status) { return it.currentItem(status); }

// Walks `it` until `matches` accepts a node; a failing step is reported and its status returned.
template <class Iterator, class Matches>
MStatus findFirst(Iterator& it, MObject* node, Matches matches, bool& found) {
    // Tells an exhausted walk from a match, since both return success. The node is written only on
    // a match, so callers clear it or check this flag.
    found = false;
    MStatus status;
    for (; !it.isDone(&status); status = it.next()) {
        if (!status) break;
        MObject current = currentOf(it, &status);
        if (!status) break;
        MFnDependencyNode fn(current);
        if (matches(fn)) {
            if (node) *node = current;
            found = true;
            return MStatus::kSuccess;
        }
    }
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    return status;
}

template <class Iterator>
MStatus findByName(Iterator& it, const MString& name, const MString* typeName, MObject* node,
                   const char* warning) {
    if (node) *node = MObject::kNullObj;
    bool found = false;
    const MStatus status = findFirst(it, node, [&](MFnDependencyNode& fn) {
        return fn.name() == name && (!typeName || fn.typeName() == *typeName);
    }, found);
    if (!status || found) return status;
    // The caller's text ends with an opening quote, which is closed here after the name.
    yMavoMsg << yMavoWarn << warning << name.asChar() << "'";
    if (typeName) yMavoMsg << " of type '" << typeName->asChar() << "'";
    yMavoMsg << std::endl;
    return MStatus::kFailure;
}

}  // namespace

namespace YmMavoHelpers {

MObject findDGNodeByNameAndTypeId(const MString& name, const MTypeId& id, MStatus& status) {
    MItDependencyNodes it(MFn::kDependencyNode, &status);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return MObject();
    }
    MObject node;
    bool found = false;
    status = findFirst(it, &node, [&](MFnDependencyNode& fn) { return fn.typeId() == id && fn.name() == name; },
                       found);
    // The flag decides, so a walk that failed or ran out gives the null object.
    return found ? node : MObject();
}

MStatus findDGNodeByName(const MString& name, MObject* node) {
    MItDependencyNodes it;
    return findByName(it, name, nullptr, node, "YmMavoHelpers::findDGNodeByName() - Could not find node '");
}

MStatus findDGNodeByNameAndType(const MString& name, const MString& typeName, MObject* node) {
    MItDependencyNodes it;
    return findByName(it, name, &typeName, node, "YmMavoHelpers::findDGNodeByNameAndType() -- Could not find node '");
}

MStatus findDagNodeByName(const MString& name, MObject* node) {
    // A default MItDag goes depth first from the world root, so among DAG nodes sharing a short
    // name the first in that order wins.
    MItDag it;
    return findByName(it, name, nullptr, node, "YmMavoHelpers::findDagNodeByName() -- Could not find node '");
}

MStatus findDagNodeByNameAndType(const MString& name, const MString& typeName, MObject* node) {
    MItDag it;
    return findByName(it, name, &typeName, node, "YmMavoHelpers::findDagNodeByNameAndType() -- Could not find node '");
}

MStatus findMeshNodeFromFurNode(MObject& furNode, MDagPath& meshPath) {
    if (furNode.isNull()) return MStatus::kFailure;
    MStatus status;
    MFnDependencyNode fn(furNode, &status);
    if (!status) return status;
    MPlug plug = fn.findPlug("inputMesh", true, &status);
    if (!status) return status;
    MPlugArray sources;
    // The flags ask for plugs this one is a destination of, which is the upstream side. An input
    // has at most one source, so the first entry is enough.
    plug.connectedTo(sources, true, false, &status);
    if (!status) return status;
    if (sources.length() == 0) {
        yMavoMsg << yMavoWarn << "YmMavoHelpers::findMeshNodeFromFurNode() Fur node is not connected to a mesh"
                 << std::endl;
        return MStatus::kFailure;
    }
    // A source that is not a DAG node fails here, before a path is asked for.
    MFnDagNode dag(sources[0].node(), &status);
    if (!status) return status;
    return dag.getPath(meshPath);
}

MStatus findValidPlugElement(const MObject& node, const MObject& attribute, MPlug& element) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    MPlug array = fn.findPlug(attribute, true, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    const unsigned count = array.numElements();
    // Counts logical indices, which may be sparse. With elements at 0, 1 and 5, all connected, the
    // count is 3 and indices 0 to 3 are tried, so 2 is returned. Count + 1 indices cannot all
    // belong to count existing elements, hence the inclusive bound.
    for (unsigned i = 0; i <= count; ++i) {
        element = array.elementByLogicalIndex(i, &status);
        if (!status) {
            status.pAPIerror(kThisFile, __LINE__);
            continue;
        }
        if (!element.isConnected()) return MStatus::kSuccess;
    }
    return MStatus::kFailure;
}

// The reverse of equal meshes giving equal stamps does not hold: different meshes can collide in
// 32 bits.
std::uint32_t meshStamp(MObject mesh) {
    if (mesh.isNull()) return 0;
    MStatus status;
    MFnMesh fn(mesh, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    // Fixed 32-bit integers keep the hashed bytes at twelve. Hashing the counts first lets a
    // change of topology alter the input even where the points stay the same.
    const std::int32_t counts[3] = {fn.numVertices(), fn.numEdges(), fn.numPolygons()};
    std::uint32_t crc = YCRC32C::update(YCRC32C::kStart, counts, sizeof counts);

    // The points are read where the host keeps them (object space) and carried into world space
    // here: copying the host's array out first made the stamp several times slower than the hash.
    // World space is the matrix the mesh data carries, as the fur node gets its mesh from a
    // worldMesh output; a shape without a path has none, as getPoints in world space has none.
    MMatrix world;
    if (!mesh.hasFn(MFn::kGeometryData) || !MFnGeometryData(mesh).getMatrix(world)) {
        MStatus(MStatus::kInvalidParameter).pAPIerror(kThisFile, __LINE__);
        // Without a matrix the stamp covers the counts alone, so moved points do not change it.
        return ~crc;
    }
    const float* raw = fn.getRawPoints(&status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    if (raw == nullptr || counts[0] <= 0) return ~crc;
    // Each world point as four doubles (x, y, z, w), through a fixed buffer on the stack a block at
    // a time, so the stamp needs no memory of its own whatever the mesh's size.
    constexpr unsigned kBlock = 256;
    double block[kBlock * 4];
    const unsigned n = static_cast<unsigned>(counts[0]);
    for (unsigned start = 0; start < n; start += kBlock) {
        // The last block is cut short: 600 vertices are hashed as 256, 256 and 88.
        const unsigned count = n - start < kBlock ? n - start : kBlock;
        for (unsigned i = 0; i < count; ++i) {
            // Three floats per vertex; widening before the multiplication keeps the offset from
            // wrapping in 32 bits.
            const float* q = raw + 3 * std::size_t(start + i);
            MPoint p = MPoint(q[0], q[1], q[2]) * world;
            p.cartesianize();
            block[4 * i] = p.x;
            block[4 * i + 1] = p.y;
            block[4 * i + 2] = p.z;
            block[4 * i + 3] = p.w;
        }
        // Feeding the running value back in makes the result independent of the block size. Only
        // the filled part is hashed, so leftovers from the previous block stay out.
        crc = YCRC32C::update(crc, block, sizeof(double) * 4 * count);
    }
    return ~crc;
}

}  // namespace YmMavoHelpers
