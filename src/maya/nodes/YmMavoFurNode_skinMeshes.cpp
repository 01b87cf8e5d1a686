// Values painted on the growth mesh (the skin mesh) reach the strands by nearest vertex: wetness and
// flexibility per mesh vertex, each strand taking the value of the vertex nearest to its root.
#include "YmMavoFurNode.h"

#include "YMavoBVH.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoHelpers.h"

#include <maya/MDagPath.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>

namespace {

// An attribute with no data, or with data that is not a double array, gives an empty array. The
// caller takes that to mean that nothing was painted.
MDoubleArray doubleArrayValue(MDataBlock& block, const MObject& attribute) {
    const MObject data = block.inputValue(attribute).data();
    if (data.isNull()) return MDoubleArray();
    MStatus status;
    MFnDoubleArrayData fn(data, &status);
    return status ? fn.array() : MDoubleArray();
}

}  // namespace

// Reads the painted arrays, finds the nearest mesh vertex for each strand root and copies that
// vertex's wetness and flexibility to the strand. Each check that can fail comes before the first
// write, so a failure leaves the strand values as they were.
MStatus YmMavoFurNode::transferSkinMeshVertexArraysToStrandValues(MDataBlock& block) {
    const MDoubleArray wetness = doubleArrayValue(block, ia_skinMesh_wetnessValues);
    const MDoubleArray flexibility = doubleArrayValue(block, ia_skinMesh_flexibilityValues);
    const MDoubleArray mask = doubleArrayValue(block, ia_skinMesh_maskEnablementValues);
    // With nothing painted there is no need to find the mesh or build the search tree, and this is
    // no error.
    if (wetness.length() == 0 && flexibility.length() == 0 && mask.length() == 0) return MStatus::kSuccess;

    const std::string who = "YmMavoFurNode::transferSkinMeshVertexArraysToStrandValues() - ";
    MObject self = thisMObject();
    MDagPath meshPath;
    if (!YmMavoHelpers::findMeshNodeFromFurNode(self, meshPath)) {
        yMavoMsg << yMavoError << who << name().asChar() << " -- " << "Could not find input mesh node." << std::endl;
        return MStatus::kFailure;
    }
    MStatus status;
    const MFnMesh mesh(meshPath, &status);
    MPointArray points;
    // World space needs the mesh to be attached through its path, as it is here. After a failed
    // attach the points are not asked for, and the first error is the one reported.
    if (status) status = mesh.getPoints(points, MSpace::kWorld);
    if (!status) {
        status.pAPIerror("src/maya/nodes/YmMavoFurNode_skinMeshes", __LINE__);
        return status;
    }
    // A painted array holds one value per mesh vertex; a shorter one belongs to another mesh or an older
    // topology, and reading it by vertex index would run past its end.
    for (const auto* values : {&wetness, &flexibility}) {
        // An empty array passes, since it means that this value is not painted. For 100 vertices,
        // 90 values stop the whole transfer, while 120 pass and the last 20 are never read. The
        // mask array is left out because only its length is used.
        if (values->length() != 0 && values->length() < points.length()) {
            yMavoMsg << yMavoError << who << name().asChar() << " -- painted skin values hold " << values->length()
                     << " entries for " << points.length() << " mesh vertices; nothing is transferred." << std::endl;
            return MStatus::kFailure;
        }
    }

    YMavoBVH::PointsPartition partition;
    partition.points.reserve(points.length());
    for (unsigned int v = 0; v < points.length(); ++v)
        partition.points.emplace_back(
            Yvec3<float>(static_cast<float>(points[v].x), static_cast<float>(points[v].y),
                         static_cast<float>(points[v].z)),
            v);
    // The vertex number stored with each point indexes the painted arrays after the search, so it
    // must be the mesh's own numbering.
    if (!partition.build(16)) return MStatus::kFailure;

    // The mesh is read in world space, so the strand roots are taken to world space too.
    const std::vector<Yvec3<float>> roots = worldRootPositions(true);
    auto* wetnessAttr = mFur.attributes().wetnessAttr();
    auto* flexibilityAttr = mFur.attributes().flexibilityAttr();
    // Keeps the mask message to one per call; otherwise it would be repeated for every strand.
    bool maskTold = false;
    for (std::size_t k = 0; k < roots.size(); ++k) {
        const float query[3] = {roots[k].x, roots[k].y, roots[k].z};
        YMavoBVH::SearchRecordT<float> nearest;
        if (!YMavoBVH::FindNearest(nearest, partition, partition.bvh, query)) continue;
        const std::uint32_t vertex = partition.points[static_cast<std::size_t>(nearest.index)].second;
        // Wetness and flexibility are tested separately, so one can be painted without the other.
        // A strand beyond the end of an attribute is skipped.
        if (wetness.length() && wetnessAttr && k < wetnessAttr->numStrands())
            wetnessAttr->value(k) = YFraction1::fromFloat(static_cast<float>(wetness[vertex]));
        if (flexibility.length() && flexibilityAttr && k < flexibilityAttr->numStrands())
            flexibilityAttr->value(k) = YFraction1::fromFloat(static_cast<float>(flexibility[vertex]));
        if (mask.length() && !maskTold) {
            yMavoMsg << yMavoError << "YmMavoFurNode::transferSkinMeshVertexArraysToStrandValues() -- "
                     << "You currently cannot paint mask enablement." << std::endl;
            maskTold = true;
        }
    }
    return MStatus::kSuccess;
}

// The transfer's result is dropped: a failed transfer has already printed its message and left the
// strands alone. The plug is marked clean either way, so Maya does not take it as still waiting to
// be computed.
MStatus YmMavoFurNode::compute_updateFromSkinMeshes(const MPlug& plug, MDataBlock& block) {
    yMavoMsg << yMavoDebug << "YmMavoFurNode::compute(ca_updateFromSkinMeshes)" << std::endl;
    transferSkinMeshVertexArraysToStrandValues(block);
    block.setClean(plug);
    return MStatus::kSuccess;
}

// Applies the painted values only while playing or recording. In the groom phase the stage just
// logs that it ignores them, so the groom's own wetness and flexibility are not overwritten from
// here. A failed transfer does not fail the stage.
MStatus YmMavoFurNode::compute_update_skinMeshMaps(MDataBlock& block) {
    traceStage("compute_update_skinMeshMaps");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Skin Mesh Maps.." << std::endl;
    if (mPhaseIsPlay || mPhaseIsRecord) {
        yMavoMsg << yMavoDebug << prefix << "Skin Mesh Maps.. applying" << std::endl;
        transferSkinMeshVertexArraysToStrandValues(block);
    } else if (mPhaseIsGroom) {
        yMavoMsg << yMavoDebug << prefix << "Skin Mesh Maps.. ignoring" << std::endl;
    }
    return MStatus::kSuccess;
}
