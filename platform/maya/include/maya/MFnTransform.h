/*
 * Reads and edits a transform either as a whole, through an MTransformationMatrix, or channel by
 * channel. The set methods replace a value, while the By methods work from the current one. Many
 * calls take a space, and world space depends on the parents above the node, so attach by MDagPath
 * when using it.
 */
#pragma once
// Function set for transform nodes: the channels that compose the node's matrix.
#include <maya/MApiNamespace.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnTransform : public MFnDagNode {
public:
    MFnTransform() = default;
    MFnTransform(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnTransform(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnTransform(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kTransform; }

    MObject create(MObject& parent = MObject::kNullObj, MStatus* status = nullptr);

    MTransformationMatrix transformation(MStatus* status = nullptr) const;
    MStatus set(const MTransformationMatrix& transformation);

    // kTransform: the translate channel; kWorld: where the node's origin is in world space (needs a path).
    MVector getTranslation(MSpace::Space space, MStatus* status = nullptr) const;
    MStatus setTranslation(const MVector& vector, MSpace::Space space);
    // Adds to the current translation: (1, 0, 0) moved by (2, 0, 0) in kTransform space gives (3,
    // 0, 0).
    MStatus translateBy(const MVector& vector, MSpace::Space space);
    MStatus getScale(double scale[3]) const;
    MStatus setScale(const double scale[3]);
    // Multiplies each axis: a scale of (2, 1, 1) scaled by (3, 1, 1) becomes (6, 1, 1).
    MStatus scaleBy(const double scale[3]);
    // The three entries are the xy, xz and yz shears, in that order.
    MStatus getShear(double shear[3]) const;
    MStatus setShear(const double shear[3]);
    // The rotate channel; in world space, the rotation of the node's whole world matrix.
    MStatus getRotation(MEulerRotation& rotation) const;
    MStatus getRotation(MQuaternion& quaternion, MSpace::Space space = MSpace::kTransform) const;
    MStatus setRotation(const MEulerRotation& rotation);
    MStatus setRotation(const MQuaternion& quaternion, MSpace::Space space = MSpace::kTransform);
    MStatus rotateBy(const MEulerRotation& rotation);
    MStatus rotateBy(const MQuaternion& quaternion, MSpace::Space space = MSpace::kTransform);
    MTransformationMatrix::RotationOrder rotationOrder(MStatus* status = nullptr) const;
    // With reorder true the angles are recomputed to keep the orientation; with false the angles
    // stay and the same numbers may give another orientation.
    MStatus setRotationOrder(MTransformationMatrix::RotationOrder order, bool reorder);
    MQuaternion rotateOrientation(MSpace::Space space, MStatus* status = nullptr) const;
    // With balance true the rotation is adjusted so that the overall transformation does not
    // change.
    MStatus setRotateOrientation(const MQuaternion& quaternion, MSpace::Space space, bool balance);

    // Pivots in object space (kObject), in the parent's space (kTransform) or in world space (kWorld).
    MPoint rotatePivot(MSpace::Space space, MStatus* status = nullptr) const;
    // With balance true the rotate pivot translation makes up for the move and the node stays
    // where it is; with false a rotated node can jump.
    MStatus setRotatePivot(const MPoint& point, MSpace::Space space, bool balance);
    MVector rotatePivotTranslation(MSpace::Space space, MStatus* status = nullptr) const;
    MStatus setRotatePivotTranslation(const MVector& vector, MSpace::Space space);
    MPoint scalePivot(MSpace::Space space, MStatus* status = nullptr) const;
    MStatus setScalePivot(const MPoint& point, MSpace::Space space, bool balance);
    MVector scalePivotTranslation(MSpace::Space space, MStatus* status = nullptr) const;
    MStatus setScalePivotTranslation(const MVector& vector, MSpace::Space space);

    // Copies the rest position into the current transformation, so store one with setRestPosition
    // first.
    MStatus resetFromRestPosition();
    MTransformationMatrix restPosition(MStatus* status = nullptr) const;
    MStatus setRestPosition(const MTransformationMatrix& matrix);
};

OPENMAYA_NAMESPACE_CLOSE
