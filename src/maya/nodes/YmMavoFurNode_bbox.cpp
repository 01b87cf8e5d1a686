// The fur node's bounding box: a world-space box cached by the last stage of every update and turned
// into the node's object space on each request.
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>

#include <algorithm>
#include <string>

#include "YMavoMsg.h"
#include "YmMavoFurNode.h"

namespace {

// Corner i of a box, in the order both the cache and the answer walk them.
Yvec3<float> corner(const Ybbox3<float>& box, int i) {
    return Yvec3<float>((i & 1) ? box.min.x : box.max.x, (i & 2) ? box.min.y : box.max.y,
                        (i & 4) ? box.min.z : box.max.z);
}

}  // namespace

MStatus YmMavoFurNode::compute_update_boundingBox(MDataBlock&) {
    traceStage("compute_update_boundingBox");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Bounding Box.." << std::endl;
    const short phase = MPlug(thisMObject(), ia_phase).asShort();
    const bool calculate =
        phase == kPhaseGroom || phase == kPhaseRecord || (phase == kPhasePlay && mStrandsAreValid);
    mBoundingBox.setempty();
    if (!calculate) {
        yMavoMsg << yMavoDebug << prefix << "Bounding Box.. empty" << std::endl;
        return MStatus::kSuccess;
    }
    yMavoMsg << yMavoDebug << prefix << "Bounding Box.. calculating" << std::endl;
    const Ybbox3<float> local = mFur.boundingBox();
    // A groom with neither surface nor strands has no corners to carry.
    if (local.isempty()) return MStatus::kSuccess;
    const Yhmat3<double>& m = mFur.surfaceMatrix();
    for (int i = 0; i < 8; ++i) {
        const Yvec3<float> p = corner(local, i);
        const double x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0) / m(3, 3);
        const double y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1) / m(3, 3);
        const double z = p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2) / m(3, 3);
        mBoundingBox.add(Yvec3<float>(float(x), float(y), float(z)));
    }
    return MStatus::kSuccess;
}

bool YmMavoFurNode::isBounded() const {
    return true;
}

MBoundingBox YmMavoFurNode::boundingBox() const {
    const MObject self = thisMObject();
    if (suggestUpdateComputation(nullptr)) {
        MPlug(self, ca_update).asBool();
    } else {
        mBoundingBox.setempty();
        MStatus status;
        const MObject meshData = MPlug(self, ia_inputMesh).asMObject(&status);
        if (!status) status.pAPIerror("src/maya/nodes/YmMavoFurNode_bbox", __LINE__);
        MFnMesh mesh(meshData, &status);
        MPointArray points;
        if (status) status = mesh.getPoints(points, MSpace::kWorld);
        if (!status) status.pAPIerror("src/maya/nodes/YmMavoFurNode_bbox", __LINE__);
        for (unsigned i = 0; i < points.length(); ++i)
            mBoundingBox.add(Yvec3<float>(float(points[i].x), float(points[i].y), float(points[i].z)));
    }
    if (mBoundingBox.isempty()) return MBoundingBox(MPoint(0.0, 0.0, 0.0), MPoint(0.0, 0.0, 0.0));

    MMatrix world;
    const MFnDagNode dag(self);
    const MObject parent = dag.parent(0);
    if (!parent.isNull()) {
        const MPlug matrices = MFnDagNode(parent).findPlug(MString("worldMatrix"), true);
        world = MFnMatrixData(matrices.elementByLogicalIndex(0).asMObject()).matrix();
    }
    const MMatrix inverse = world.inverse();
    MPoint lo(0, 0, 0), hi(0, 0, 0);
    for (int i = 0; i < 8; ++i) {
        const Yvec3<float> c = corner(mBoundingBox, i);
        MPoint p = MPoint(c.x, c.y, c.z) * inverse;
        p.cartesianize();
        if (i == 0) {
            lo = hi = p;
        } else {
            lo = MPoint(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = MPoint(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
    return MBoundingBox(lo, hi);
}
