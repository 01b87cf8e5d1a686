#pragma once
// A transformation kept as its components (scale, shear, rotation, pivots, translation), composed in
// the transform node's order: Sp^-1 S Sh Sp St Rp^-1 Ra R Rp Rt T for row vectors.
#include <maya/MApiNamespace.h>
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

#define MTransformationMatrix_kTol 1.0e-10

class MTransformationMatrix {
public:
    enum RotationOrder { kInvalid, kXYZ, kYZX, kZXY, kXZY, kYXZ, kZYX, kLast };

    MTransformationMatrix() = default;
    // Decomposes a matrix into translation, rotation (xyz order), shear and scale, without pivots.
    MTransformationMatrix(const MMatrix& m);

    MMatrix asMatrix() const;
    // The transformation scaled by `percent` in each component (0 identity, 1 the whole).
    MMatrix asMatrix(double percent) const;
    MMatrix asMatrixInverse() const;
    MMatrix asScaleMatrix() const;
    MMatrix asRotateMatrix() const;

    MVector getTranslation(MSpace::Space space, MStatus* status = nullptr) const;
    MStatus setTranslation(const MVector& vector, MSpace::Space space);
    MStatus addTranslation(const MVector& vector, MSpace::Space space);
    [[deprecated("Use MTransformationMatrix::getTranslation method instead.")]] MVector translation(
        MSpace::Space space, MStatus* status = nullptr) const {
        return getTranslation(space, status);
    }

    MStatus getScale(double scale[3], MSpace::Space space) const;
    MStatus setScale(const double scale[3], MSpace::Space space);
    MStatus addScale(const double scale[3], MSpace::Space space);
    MStatus getShear(double shear[3], MSpace::Space space) const;
    MStatus setShear(const double shear[3], MSpace::Space space);
    MStatus addShear(const double shear[3], MSpace::Space space);

    MQuaternion rotation() const;
    MEulerRotation eulerRotation() const;
    MStatus getRotation(double rotation[3], RotationOrder& order) const;
    MStatus setRotation(const double rotation[3], RotationOrder order);
    MTransformationMatrix& rotateTo(const MQuaternion& q);
    MTransformationMatrix& rotateTo(const MEulerRotation& e);
    MTransformationMatrix& rotateBy(const MQuaternion& q, MSpace::Space space, MStatus* status = nullptr);
    MTransformationMatrix& rotateBy(const MEulerRotation& e, MSpace::Space space, MStatus* status = nullptr);
    RotationOrder rotationOrder(MStatus* status = nullptr) const;
    MStatus reorderRotation(const RotationOrder& order);
    MQuaternion rotationOrientation() const;
    MTransformationMatrix& setRotationOrientation(const MQuaternion& q);

    // Pivots: kObject (kPreTransform) gives the stored point; kTransform the point carried by the whole
    // transformation.
    MPoint scalePivot(MSpace::Space space, MStatus* status = nullptr) const;
    MStatus setScalePivot(const MPoint& point, MSpace::Space space, bool balance);
    MVector scalePivotTranslation(MSpace::Space space, MStatus* status = nullptr) const;
    MStatus setScalePivotTranslation(const MVector& vector, MSpace::Space space);
    MPoint rotatePivot(MSpace::Space space, MStatus* status = nullptr) const;
    MStatus setRotatePivot(const MPoint& point, MSpace::Space space, bool balance);
    MVector rotatePivotTranslation(MSpace::Space space, MStatus* status = nullptr) const;
    MStatus setRotatePivotTranslation(const MVector& vector, MSpace::Space space);

    bool isEquivalent(const MTransformationMatrix& other, double tolerance = MTransformationMatrix_kTol) const;
    bool operator==(const MTransformationMatrix& other) const { return asMatrix() == other.asMatrix(); }
    bool operator!=(const MTransformationMatrix& other) const { return !(*this == other); }

    static const MTransformationMatrix identity;

private:
    void keepPlace(const MMatrix& before, MVector& pivotTranslate);
    MVector fTranslate, fShear, fScalePivot, fScalePivotTranslate, fRotatePivot, fRotatePivotTranslate;
    double fScale[3] = {1, 1, 1};
    MEulerRotation fRotate;
    MQuaternion fRotateAxis;
};

OPENMAYA_NAMESPACE_CLOSE
