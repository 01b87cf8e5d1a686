/*
 * Keeps a transformation as separate parts (scale, shear, rotation, rotate axis, translation and
 * two pivots with their translations) and multiplies them into a matrix on request. Points are row
 * vectors, so the leftmost factor applies first and translation sits in row 3. The matrix
 * constructor goes the other way and factors a matrix into parts. Setters for plain parts just
 * store values and ignore the space argument, while the pivot calls and rotateBy do use it. Since
 * pivots change the composed matrix, their setters can balance the change through keepPlace.
 */
#include <maya/MTransformationMatrix.h>

#include <cmath>

const MTransformationMatrix MTransformationMatrix::identity;

namespace {

// Builds a pure translation matrix. It relies on a new MMatrix being the identity.
MMatrix shift(const MVector& v) {
    MMatrix m;
    m(3, 0) = v.x, m(3, 1) = v.y, m(3, 2) = v.z;
    return m;
}

// The two enums list the same orders but this class's start one higher, because kInvalid comes
// first. Hence the minus one here and the plus one in getRotation and rotationOrder. Values out of
// range fall back to kXYZ.
MEulerRotation::RotationOrder eulerOrder(MTransformationMatrix::RotationOrder o) {
    return o > MTransformationMatrix::kInvalid && o < MTransformationMatrix::kLast
               ? static_cast<MEulerRotation::RotationOrder>(o - 1)
               : MEulerRotation::kXYZ;
}

}  // namespace

// Only the product of a matrix's parts can be seen, so pivots can't be recovered: the constructor
// leaves them and the rotate axis at their initial values, and the rotation is given in kXYZ
// order.
MTransformationMatrix::MTransformationMatrix(const MMatrix& m) {
    fTranslate = MVector(m(3, 0), m(3, 1), m(3, 2));
    // Rows of the upper 3x3 part are (S Sh) R: a lower-triangular factor times a rotation, taken apart
    // by Gram-Schmidt from the first row on.
    MVector r0(m(0, 0), m(0, 1), m(0, 2)), r1(m(1, 0), m(1, 1), m(1, 2)), r2(m(2, 0), m(2, 1), m(2, 2));
    // For rows (2,0,0), (3,4,0), (0,0,1): sx is 2, a is 3, the rest of the second row is (0,4,0),
    // so sy is 4 and the first shear is 3/4 = 0.75. asMatrix rebuilds the second row as 4 * (0.75,
    // 1, 0) = (3,4,0).
    double sx = r0.length();
    const MVector x = sx > 0 ? r0 / sx : MVector(1, 0, 0);
    const double a = r1 * x;
    MVector r1p = r1 - x * a;
    double sy = r1p.length();
    const MVector y = sy > 0 ? r1p / sy : MVector(0, 1, 0);
    const double b = r2 * x, c = r2 * y;
    MVector r2p = r2 - x * b - y * c;
    double sz = r2p.length();
    MVector z = sz > 0 ? r2p / sz : (x ^ y);
    // A mirroring is kept as a negative scale in z.
    if (((x ^ y) * z) < 0) {
        sz = -sz;
        z = -z;
    }
    fScale[0] = sx, fScale[1] = sy, fScale[2] = sz;
    // Shear is stored relative to the scale of its own row, because asMatrix multiplies scale
    // before shear. This must follow the sign change above so that b and c are divided by the
    // final sz. A zero scale gives zero shear.
    fShear = MVector(sy != 0 ? a / sy : 0, sz != 0 ? b / sz : 0, sz != 0 ? c / sz : 0);
    MMatrix rot;
    for (int i = 0; i < 3; ++i) rot(0, i) = x[i], rot(1, i) = y[i], rot(2, i) = z[i];
    fRotate = MEulerRotation::decompose(rot, MEulerRotation::kXYZ);
}

MMatrix MTransformationMatrix::asScaleMatrix() const {
    MMatrix s;
    s(0, 0) = fScale[0], s(1, 1) = fScale[1], s(2, 2) = fScale[2];
    return s;
}

// Not a bare rotation: it turns about the rotate pivot and then adds that pivot's translation, so
// the result can have a translation row. The rotate axis applies before the rotation itself.
MMatrix MTransformationMatrix::asRotateMatrix() const {
    return shift(-fRotatePivot) * fRotateAxis.asMatrix() * fRotate.asMatrix() * shift(fRotatePivot) *
           shift(fRotatePivotTranslate);
}

MMatrix MTransformationMatrix::asMatrix() const {
    MMatrix sh;
    // The lower-triangular layout matches the factors the matrix constructor extracts.
    sh(1, 0) = fShear.x, sh(2, 0) = fShear.y, sh(2, 1) = fShear.z;
    return shift(-fScalePivot) * asScaleMatrix() * sh * shift(fScalePivot) * shift(fScalePivotTranslate) *
           asRotateMatrix() * shift(fTranslate);
}

// Blends from no transformation at 0 to the full one at 1, part by part rather than by mixing
// matrix entries. The pivots and their translations stay at full value throughout.
MMatrix MTransformationMatrix::asMatrix(double percent) const {
    MTransformationMatrix t(*this);
    t.fTranslate = fTranslate * percent;
    // Scale blends from 1, not 0: a scale of 3 at 0.5 gives 1 + 2 * 0.5 = 2.
    for (int i = 0; i < 3; ++i) t.fScale[i] = 1 + (fScale[i] - 1) * percent;
    t.fShear = fShear * percent;
    // Scaling the angles keeps whole turns, which a quaternion blend would lose: 720 degrees at
    // 0.5 gives 360.
    t.fRotate = MEulerRotation(fRotate.x * percent, fRotate.y * percent, fRotate.z * percent, fRotate.order);
    t.fRotateAxis = slerp(MQuaternion(), fRotateAxis, percent);
    return t.asMatrix();
}

MMatrix MTransformationMatrix::asMatrixInverse() const {
    return asMatrix().inverse();
}

MVector MTransformationMatrix::getTranslation(MSpace::Space, MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fTranslate;
}

MStatus MTransformationMatrix::setTranslation(const MVector& vector, MSpace::Space) {
    fTranslate = vector;
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::addTranslation(const MVector& vector, MSpace::Space) {
    fTranslate += vector;
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::getScale(double scale[3], MSpace::Space) const {
    for (int i = 0; i < 3; ++i) scale[i] = fScale[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::setScale(const double scale[3], MSpace::Space) {
    for (int i = 0; i < 3; ++i) fScale[i] = scale[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::addScale(const double scale[3], MSpace::Space) {
    // Adds rather than multiplies: a scale of 2 with 3 added becomes 5, not 6.
    for (int i = 0; i < 3; ++i) fScale[i] += scale[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::getShear(double shear[3], MSpace::Space) const {
    return fShear.get(shear);
}

MStatus MTransformationMatrix::setShear(const double shear[3], MSpace::Space) {
    fShear = MVector(shear);
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::addShear(const double shear[3], MSpace::Space) {
    fShear += MVector(shear);
    return MStatus::kSuccess;
}

MQuaternion MTransformationMatrix::rotation() const {
    return fRotate.asQuaternion();
}

MEulerRotation MTransformationMatrix::eulerRotation() const {
    return fRotate;
}

MStatus MTransformationMatrix::getRotation(double rotation[3], RotationOrder& order) const {
    rotation[0] = fRotate.x, rotation[1] = fRotate.y, rotation[2] = fRotate.z;
    order = static_cast<RotationOrder>(fRotate.order + 1);
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::setRotation(const double rotation[3], RotationOrder order) {
    // Rejected before anything is written; otherwise eulerOrder would silently turn a bad order
    // into kXYZ.
    if (order <= kInvalid || order >= kLast) return MStatus::kInvalidParameter;
    fRotate = MEulerRotation(rotation[0], rotation[1], rotation[2], eulerOrder(order));
    return MStatus::kSuccess;
}

// Keeps the present rotation order and finds new angles for it. The Euler overload instead takes
// over the order of its argument.
MTransformationMatrix& MTransformationMatrix::rotateTo(const MQuaternion& q) {
    fRotate = MEulerRotation::decompose(q.asMatrix(), fRotate.order);
    return *this;
}

MTransformationMatrix& MTransformationMatrix::rotateTo(const MEulerRotation& e) {
    fRotate = e;
    return *this;
}

MTransformationMatrix& MTransformationMatrix::rotateBy(const MQuaternion& q, MSpace::Space space,
                                                       MStatus* status) {
    // In transform space the new rotation follows the present one; otherwise it comes first.
    const MMatrix r =
        space == MSpace::kTransform ? fRotate.asMatrix() * q.asMatrix() : q.asMatrix() * fRotate.asMatrix();
    fRotate = MEulerRotation::decompose(r, fRotate.order);
    if (status) *status = MStatus::kSuccess;
    return *this;
}

// The order of e is lost in the quaternion; the stored rotation keeps its own order.
MTransformationMatrix& MTransformationMatrix::rotateBy(const MEulerRotation& e, MSpace::Space space,
                                                       MStatus* status) {
    return rotateBy(e.asQuaternion(), space, status);
}

MTransformationMatrix::RotationOrder MTransformationMatrix::rotationOrder(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return static_cast<RotationOrder>(fRotate.order + 1);
}

// Changes the angles so that the orientation stays the same under the new order. setRotation, by
// contrast, takes angles and order as given.
MStatus MTransformationMatrix::reorderRotation(const RotationOrder& order) {
    if (order <= kInvalid || order >= kLast) return MStatus::kInvalidParameter;
    fRotate = MEulerRotation::decompose(fRotate.asMatrix(), eulerOrder(order));
    return MStatus::kSuccess;
}

MQuaternion MTransformationMatrix::rotationOrientation() const {
    return fRotateAxis;
}

MTransformationMatrix& MTransformationMatrix::setRotationOrientation(const MQuaternion& q) {
    fRotateAxis = q;
    return *this;
}

namespace {

// In these two spaces a pivot is used as stored. In the others it passes through the full matrix
// on reading and through its inverse on writing.
bool objectSpace(MSpace::Space space) {
    return space == MSpace::kObject || space == MSpace::kPreTransform;
}

}  // namespace

// Call this after the pivot has been changed, with the matrix taken before the change. With a
// scale of 2 and no rotation, moving the scale pivot from 0 to 1 in x shifts the translation row
// by -1, so 1 is added to the pivot's translation.
void MTransformationMatrix::keepPlace(const MMatrix& before, MVector& pivotTranslate) {
    // A pivot moves only the translation row; its translation takes the shift back. The scale pivot's
    // translation comes before the rotation, so the shift is carried back through it.
    const MMatrix after = asMatrix();
    MVector shift(before(3, 0) - after(3, 0), before(3, 1) - after(3, 1), before(3, 2) - after(3, 2));
    // Comparing addresses tells which pivot is being balanced. The rotate pivot's translation is
    // followed only by fTranslate, so its shift needs no conversion.
    if (&pivotTranslate == &fScalePivotTranslate) shift = shift * asRotateMatrix().inverse();
    pivotTranslate += shift;
}

MPoint MTransformationMatrix::scalePivot(MSpace::Space space, MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    const MPoint p(fScalePivot);
    return objectSpace(space) ? p : p * asMatrix();
}

MStatus MTransformationMatrix::setScalePivot(const MPoint& point, MSpace::Space space, bool balance) {
    const MMatrix before = asMatrix();
    // The inverse is evaluated before the assignment, so a point outside object space is converted
    // with the old pivot still in place.
    fScalePivot = MVector(objectSpace(space) ? point : point * asMatrixInverse());
    if (balance) keepPlace(before, fScalePivotTranslate);
    return MStatus::kSuccess;
}

MVector MTransformationMatrix::scalePivotTranslation(MSpace::Space, MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fScalePivotTranslate;
}

MStatus MTransformationMatrix::setScalePivotTranslation(const MVector& vector, MSpace::Space) {
    fScalePivotTranslate = vector;
    return MStatus::kSuccess;
}

MPoint MTransformationMatrix::rotatePivot(MSpace::Space space, MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    const MPoint p(fRotatePivot);
    return objectSpace(space) ? p : p * asMatrix();
}

MStatus MTransformationMatrix::setRotatePivot(const MPoint& point, MSpace::Space space, bool balance) {
    const MMatrix before = asMatrix();
    fRotatePivot = MVector(objectSpace(space) ? point : point * asMatrixInverse());
    // With a 90 degree turn about z, a rotate pivot moved from the origin to (1,0,0) shifts the
    // translation row by (1,-1,0); keepPlace adds (-1,1,0). Without balance the transformed object
    // jumps by that shift.
    if (balance) keepPlace(before, fRotatePivotTranslate);
    return MStatus::kSuccess;
}

MVector MTransformationMatrix::rotatePivotTranslation(MSpace::Space, MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fRotatePivotTranslate;
}

MStatus MTransformationMatrix::setRotatePivotTranslation(const MVector& vector, MSpace::Space) {
    fRotatePivotTranslate = vector;
    return MStatus::kSuccess;
}

// Compares the composed matrices, so two objects with different pivots or rotation orders are
// equivalent when their products match.
bool MTransformationMatrix::isEquivalent(const MTransformationMatrix& other, double tolerance) const {
    return asMatrix().isEquivalent(other.asMatrix(), tolerance);
}
