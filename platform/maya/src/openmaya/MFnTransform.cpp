#include <maya/MFnTransform.h>

#include "detail/Dag.h"
#include "detail/HostPlugs.h"
#include "detail/StatusReport.h"
#include "detail/TransformChannels.h"

using namespace MayaInternal;

namespace {

MVector translationRow(const MMatrix& m) {
    return MVector(m(3, 0), m(3, 1), m(3, 2));
}

}  // namespace

// The transform node, or an early failure.
#define MAYA_XFORM(fail)                              \
    DagPtr node_ = dagOf(fObject);                    \
    if (!node_ || !node_->isTransform()) return fail; \
    DagNodeImpl& node = *node_;

MObject MFnTransform::create(MObject& parent, MStatus* status) {
    return MFnDagNode::create(MString("transform"), parent, status);
}

MTransformationMatrix MFnTransform::transformation(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_XFORM(MTransformationMatrix())
    report(status, MStatus::kSuccess);
    return readChannels(node);
}

MStatus MFnTransform::set(const MTransformationMatrix& transformation) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    return writeChannels(node, transformation);
}

MVector MFnTransform::getTranslation(MSpace::Space space, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_XFORM(MVector())
    if (space == MSpace::kWorld) {
        MDagPath path;
        if (!getPath(path)) return MVector();
        report(status, MStatus::kSuccess);
        return translationRow(path.inclusiveMatrix());
    }
    report(status, MStatus::kSuccess);
    return readChannels(node).getTranslation(MSpace::kTransform);
}

MStatus MFnTransform::setTranslation(const MVector& vector, MSpace::Space space) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    MTransformationMatrix tm = readChannels(node);
    if (space == MSpace::kWorld) {
        // The world shift, carried into the parent's space, moves the translate channel.
        MDagPath path;
        if (!getPath(path)) return MStatus::kInvalidParameter;
        const MVector shift = vector - translationRow(path.inclusiveMatrix());
        tm.addTranslation(shift * path.exclusiveMatrixInverse(), MSpace::kTransform);
    } else {
        tm.setTranslation(vector, MSpace::kTransform);
    }
    return writeChannels(node, tm);
}

MStatus MFnTransform::translateBy(const MVector& vector, MSpace::Space space) {
    return setTranslation(getTranslation(space) + vector, space);
}

MStatus MFnTransform::getScale(double scale[3]) const {
    MAYA_XFORM(MStatus::kInvalidParameter)
    return readChannels(node).getScale(scale, MSpace::kTransform);
}

MStatus MFnTransform::setScale(const double scale[3]) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    MTransformationMatrix tm = readChannels(node);
    tm.setScale(scale, MSpace::kTransform);
    return writeChannels(node, tm);
}

MStatus MFnTransform::scaleBy(const double scale[3]) {
    double s[3];
    if (MStatus st = getScale(s); !st) return st;
    for (int i = 0; i < 3; ++i) s[i] *= scale[i];
    return setScale(s);
}

MStatus MFnTransform::getShear(double shear[3]) const {
    MAYA_XFORM(MStatus::kInvalidParameter)
    return readChannels(node).getShear(shear, MSpace::kTransform);
}

MStatus MFnTransform::setShear(const double shear[3]) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    MTransformationMatrix tm = readChannels(node);
    tm.setShear(shear, MSpace::kTransform);
    return writeChannels(node, tm);
}

MStatus MFnTransform::getRotation(MEulerRotation& rotation) const {
    MAYA_XFORM(MStatus::kInvalidParameter)
    rotation = readChannels(node).eulerRotation();
    return MStatus::kSuccess;
}

MStatus MFnTransform::getRotation(MQuaternion& quaternion, MSpace::Space space) const {
    MAYA_XFORM(MStatus::kInvalidParameter)
    if (space == MSpace::kWorld) {
        MDagPath path;
        if (!getPath(path)) return MStatus::kInvalidParameter;
        quaternion = MTransformationMatrix(path.inclusiveMatrix()).rotation();
        return MStatus::kSuccess;
    }
    quaternion = readChannels(node).rotation();
    return MStatus::kSuccess;
}

MStatus MFnTransform::setRotation(const MEulerRotation& rotation) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    MTransformationMatrix tm = readChannels(node);
    tm.rotateTo(rotation);
    return writeChannels(node, tm);
}

MStatus MFnTransform::setRotation(const MQuaternion& quaternion, MSpace::Space space) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    MTransformationMatrix tm = readChannels(node);
    MQuaternion q = quaternion;
    if (space == MSpace::kWorld) {
        // World rotation = axis * R * parent's rotation; solve for R.
        MDagPath path;
        if (!getPath(path)) return MStatus::kInvalidParameter;
        const MQuaternion parent = MTransformationMatrix(path.exclusiveMatrix()).rotation();
        q = tm.rotationOrientation().inverse() * quaternion * parent.inverse();
    }
    tm.rotateTo(q);
    return writeChannels(node, tm);
}

MStatus MFnTransform::rotateBy(const MEulerRotation& rotation) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    MTransformationMatrix tm = readChannels(node);
    tm.rotateBy(rotation, MSpace::kTransform);
    return writeChannels(node, tm);
}

MStatus MFnTransform::rotateBy(const MQuaternion& quaternion, MSpace::Space space) {
    MQuaternion current;
    if (MStatus s = getRotation(current, space); !s) return s;
    return setRotation(current * quaternion, space);
}

MTransformationMatrix::RotationOrder MFnTransform::rotationOrder(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_XFORM(MTransformationMatrix::kInvalid)
    report(status, MStatus::kSuccess);
    return readChannels(node).rotationOrder();
}

MStatus MFnTransform::setRotationOrder(MTransformationMatrix::RotationOrder order, bool reorder) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    if (order <= MTransformationMatrix::kInvalid || order >= MTransformationMatrix::kLast)
        return MStatus::kInvalidParameter;
    MTransformationMatrix tm = readChannels(node);
    if (reorder) return tm.reorderRotation(order) ? writeChannels(node, tm) : MStatus(MStatus::kFailure);
    double r[3];
    MTransformationMatrix::RotationOrder old;
    tm.getRotation(r, old);
    tm.setRotation(r, order);
    return writeChannels(node, tm);
}

MQuaternion MFnTransform::rotateOrientation(MSpace::Space, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_XFORM(MQuaternion())
    report(status, MStatus::kSuccess);
    return readChannels(node).rotationOrientation();
}

MStatus MFnTransform::setRotateOrientation(const MQuaternion& quaternion, MSpace::Space, bool balance) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    MTransformationMatrix tm = readChannels(node);
    // Balancing keeps the overall rotation: the channel takes up the difference.
    const MQuaternion total = tm.rotationOrientation() * tm.rotation();
    tm.setRotationOrientation(quaternion);
    if (balance) tm.rotateTo(quaternion.inverse() * total);
    return writeChannels(node, tm);
}

namespace {

// The matrix that carries object-space points into `space`, or false without a path for world space.
bool spaceOf(const MFnTransform& fn, MSpace::Space space, const MTransformationMatrix& tm, MMatrix& m) {
    if (space == MSpace::kWorld) {
        MDagPath path;
        if (!fn.getPath(path)) return false;
        m = path.inclusiveMatrix();
    } else if (space == MSpace::kTransform || space == MSpace::kPostTransform) {
        m = tm.asMatrix();
    } else {
        m = MMatrix();
    }
    return true;
}

}  // namespace

namespace {

using PivotGetter = MPoint (MTransformationMatrix::*)(MSpace::Space, MStatus*) const;
using PivotSetter = MStatus (MTransformationMatrix::*)(const MPoint&, MSpace::Space, bool);
using OffsetGetter = MVector (MTransformationMatrix::*)(MSpace::Space, MStatus*) const;
using OffsetSetter = MStatus (MTransformationMatrix::*)(const MVector&, MSpace::Space);

// A pivot stored in object space, given in `space`.
MPoint pivotIn(const MFnTransform& fn, DagNodeImpl& node, MSpace::Space space, MStatus* status,
               PivotGetter get) {
    const MTransformationMatrix tm = readChannels(node);
    MMatrix m;
    if (!spaceOf(fn, space, tm, m)) return MPoint();
    report(status, MStatus::kSuccess);
    return (tm.*get)(MSpace::kObject, nullptr) * m;
}

MStatus setPivotIn(const MFnTransform& fn, DagNodeImpl& node, const MPoint& point, MSpace::Space space,
                   bool balance, PivotSetter set) {
    MTransformationMatrix tm = readChannels(node);
    MMatrix m;
    if (!spaceOf(fn, space, tm, m)) return MStatus::kInvalidParameter;
    (tm.*set)(point * m.inverse(), MSpace::kObject, balance);
    return writeChannels(node, tm);
}

MStatus setOffset(DagNodeImpl& node, const MVector& vector, MSpace::Space space, OffsetSetter set) {
    MTransformationMatrix tm = readChannels(node);
    (tm.*set)(vector, space);
    return writeChannels(node, tm);
}

MVector offsetIn(DagNodeImpl& node, MSpace::Space space, MStatus* status, OffsetGetter get) {
    report(status, MStatus::kSuccess);
    return (readChannels(node).*get)(space, nullptr);
}

}  // namespace

MPoint MFnTransform::rotatePivot(MSpace::Space space, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_XFORM(MPoint())
    return pivotIn(*this, node, space, status, &MTransformationMatrix::rotatePivot);
}

MStatus MFnTransform::setRotatePivot(const MPoint& point, MSpace::Space space, bool balance) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    return setPivotIn(*this, node, point, space, balance, &MTransformationMatrix::setRotatePivot);
}

MVector MFnTransform::rotatePivotTranslation(MSpace::Space space, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_XFORM(MVector())
    return offsetIn(node, space, status, &MTransformationMatrix::rotatePivotTranslation);
}

MStatus MFnTransform::setRotatePivotTranslation(const MVector& vector, MSpace::Space space) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    return setOffset(node, vector, space, &MTransformationMatrix::setRotatePivotTranslation);
}

MPoint MFnTransform::scalePivot(MSpace::Space space, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_XFORM(MPoint())
    return pivotIn(*this, node, space, status, &MTransformationMatrix::scalePivot);
}

MStatus MFnTransform::setScalePivot(const MPoint& point, MSpace::Space space, bool balance) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    return setPivotIn(*this, node, point, space, balance, &MTransformationMatrix::setScalePivot);
}

MVector MFnTransform::scalePivotTranslation(MSpace::Space space, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_XFORM(MVector())
    return offsetIn(node, space, status, &MTransformationMatrix::scalePivotTranslation);
}

MStatus MFnTransform::setScalePivotTranslation(const MVector& vector, MSpace::Space space) {
    MAYA_XFORM(MStatus::kInvalidParameter)
    return setOffset(node, vector, space, &MTransformationMatrix::setScalePivotTranslation);
}

MStatus MFnTransform::resetFromRestPosition() {
    return MStatus::kNotImplemented;
}

MTransformationMatrix MFnTransform::restPosition(MStatus* status) const {
    report(status, MStatus::kNotImplemented);
    return MTransformationMatrix();
}

MStatus MFnTransform::setRestPosition(const MTransformationMatrix&) {
    return MStatus::kNotImplemented;
}
