#include "YmMavoHelpers.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPointArray.h>

#include "YCRC32C.h"

#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the stamp's byte sequence is the machine's own order");

namespace {
const char* const kThisFile = "src/mayautils/YmMavoHelpers";
}

namespace YmMavoHelpers {

MObject findDGNodeByNameAndTypeId(const MString& name, const MTypeId& id, MStatus& status) {
    status = MStatus::kSuccess;
    MItDependencyNodes it(MFn::kDependencyNode, &status);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return MObject();
    }
    for (; !it.isDone(&status); status = it.next()) {
        if (!status) break;
        MObject node = it.thisNode(&status);
        if (!status) break;
        MFnDependencyNode fn(node);
        if (fn.typeId() == id && fn.name() == name) return node;
    }
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return MObject();
    }
    return MObject();
}

std::uint32_t meshStamp(MObject mesh) {
    if (mesh.isNull()) return 0;
    MStatus status;
    MFnMesh fn(mesh, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    const std::int32_t counts[3] = {fn.numVertices(), fn.numEdges(), fn.numPolygons()};
    std::uint32_t crc = YCRC32C::update(YCRC32C::kStart, counts, sizeof counts);

    MPointArray points;
    status = fn.getPoints(points, MSpace::kWorld);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    // The points go through a fixed buffer on the stack, a block at a time, so the stamp needs no
    // memory of its own whatever the mesh's size.
    constexpr unsigned kBlock = 256;
    double block[kBlock * 4];
    const unsigned n = points.length();
    for (unsigned start = 0; start < n; start += kBlock) {
        const unsigned count = n - start < kBlock ? n - start : kBlock;
        for (unsigned i = 0; i < count; ++i) {
            const MPoint& p = points[start + i];
            block[4 * i] = p.x;
            block[4 * i + 1] = p.y;
            block[4 * i + 2] = p.z;
            block[4 * i + 3] = p.w;
        }
        crc = YCRC32C::update(crc, block, sizeof(double) * 4 * count);
    }
    return ~crc;
}

}  // namespace YmMavoHelpers
