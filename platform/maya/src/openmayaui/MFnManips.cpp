// The base manipulators' function sets: each reads and writes its own entries of the container's
// converter, through the value indices the container gave it.
#include <maya/MFnCircleSweepManip.h>
#include <maya/MFnDistanceManip.h>
#include <maya/MFnManip3D.h>
#include <maya/MFnPointOnSurfaceManip.h>
#include <maya/MFnToggleManip.h>

#include "ManipConverter.h"
#include "detail/Access.h"

using MayaInternal::BaseManip;
using MayaInternal::ManipConverter;
using MayaInternal::ManipValue;

namespace {

// Lets callers pass null when they do not want a status.
void report(MStatus* status, MStatus s) {
    if (status) *status = s;
}

// The converter entry at the manipulator's n-th value, or null when the function set has nothing
// attached or its container is gone.
ManipValue* entry(BaseManip* m, unsigned int n) {
    // The owner is tested before its converter is used, and n is checked against the values this
    // kind of manipulator was given.
    if (!m || !m->owner() || n >= m->values.size()) return nullptr;
    // Two steps of indexing: n is the place within the manipulator, values[n] the place within the
    // container's converter.
    return m->owner()->value(m->values[n]);
}

// Nothing is written unless the entry exists, so a failed call leaves the value whole.
MStatus setTriple(BaseManip* m, unsigned int n, double x, double y, double z) {
    ManipValue* v = entry(m, n);
    if (!v) return MStatus::kInvalidParameter;
    v->v[0] = x;
    v->v[1] = y;
    v->v[2] = z;
    return MStatus::kSuccess;
}

// A single number lives in the first component; the other components are left alone.
MStatus setNumber(BaseManip* m, unsigned int n, double x) {
    ManipValue* v = entry(m, n);
    if (!v) return MStatus::kInvalidParameter;
    v->v[0] = x;
    return MStatus::kSuccess;
}

// 0 is also a valid index, so callers need the status to recognise a failure.
unsigned int indexOf(BaseManip* m, unsigned int n, MStatus* status) {
    if (!m || !m->owner() || n >= m->values.size()) {
        report(status, MStatus::kInvalidParameter);
        return 0;
    }
    report(status, MStatus::kSuccess);
    return m->values[n];
}

// The plug is tied to the converter index, not to n, and the container's own status is passed
// back.
MStatus connect(BaseManip* m, unsigned int n, MPlug& plug) {
    if (!m || !m->owner() || n >= m->values.size()) return MStatus::kInvalidParameter;
    return m->owner()->connectDirect(m->values[n], plug);
}

// Without an entry the result is the origin, which may also be a real value; the status tells them
// apart.
MPoint pointAt(BaseManip* m, unsigned int n, MStatus* status) {
    const ManipValue* v = entry(m, n);
    report(status, v ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return v ? MPoint(v->v[0], v->v[1], v->v[2]) : MPoint();
}

// Drawing switches of a manipulator.
MStatus setFlag(BaseManip* m, bool BaseManip::*flag, bool state) {
    // The member pointer chooses the switch, so one null check serves every drawing flag.
    if (!m) return MStatus::kInvalidParameter;
    m->*flag = state;
    return MStatus::kSuccess;
}

// A missing manipulator reads as false with a failure status.
bool flagOf(BaseManip* m, bool BaseManip::*flag, MStatus* status) {
    report(status, m ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return m && m->*flag;
}

}  // namespace

// Every function set here reaches its manipulator through this call. An object of another kind, or
// one whose container is gone, gives null, which the helpers above turn into kInvalidParameter.
BaseManip* MFnManip3D::manip() const {
    const auto& impl = MayaInternal::ApiAccess::impl(fObject);
    auto* m = dynamic_cast<BaseManip*>(impl.get());
    return m && m->owner() ? m : nullptr;
}

bool MFnManip3D::isVisible(MStatus* ReturnStatus) const {
    return flagOf(manip(), &BaseManip::visible, ReturnStatus);
}

MStatus MFnManip3D::setVisible(bool isVisible) {
    return setFlag(manip(), &BaseManip::visible, isVisible);
}

float MFnManip3D::manipScale(MStatus* ReturnStatus) const {
    BaseManip* m = manip();
    report(ReturnStatus, m ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return m ? m->scale : 0.0f;
}

MStatus MFnManip3D::setManipScale(float scale) {
    BaseManip* m = manip();
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (!m || !(scale > 0.0f)) return MStatus::kInvalidParameter;
    m->scale = scale;
    return MStatus::kSuccess;
}

// Distance: start point, direction, distance, current point.
MStatus MFnDistanceManip::connectToDistancePlug(MPlug& distancePlug) {
    // Place 2 is the distance in the order above; the setters and index getters of this class use
    // the same numbering.
    return connect(manip(), 2, distancePlug);
}
MStatus MFnDistanceManip::setStartPoint(const MPoint& point) {
    return setTriple(manip(), 0, point.x, point.y, point.z);
}
MStatus MFnDistanceManip::setDirection(const MVector& vector) {
    // A zero vector has no direction. Other vectors are stored as given, without being normalised.
    if (vector.length() <= 0.0) return MStatus::kInvalidParameter;
    return setTriple(manip(), 1, vector.x, vector.y, vector.z);
}
MStatus MFnDistanceManip::setDrawStart(bool state) {
    return setFlag(manip(), &BaseManip::drawStart, state);
}
MStatus MFnDistanceManip::setDrawLine(bool state) {
    return setFlag(manip(), &BaseManip::drawLine, state);
}
MStatus MFnDistanceManip::setScalingFactor(double scalingFactor) {
    BaseManip* m = manip();
    // Zero is refused, but a negative factor is accepted.
    if (!m || scalingFactor == 0.0) return MStatus::kInvalidParameter;
    m->scaling = scalingFactor;
    return MStatus::kSuccess;
}
bool MFnDistanceManip::isDrawStartOn(MStatus* ReturnStatus) const {
    return flagOf(manip(), &BaseManip::drawStart, ReturnStatus);
}
bool MFnDistanceManip::isDrawLineOn(MStatus* ReturnStatus) const {
    return flagOf(manip(), &BaseManip::drawLine, ReturnStatus);
}
double MFnDistanceManip::scalingFactor(MStatus* ReturnStatus) const {
    BaseManip* m = manip();
    report(ReturnStatus, m ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return m ? m->scaling : 0.0;
}
// The index returned belongs to the container's converter, so it can differ from the place number
// 0 used here.
unsigned int MFnDistanceManip::startPointIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 0, ReturnStatus);
}
unsigned int MFnDistanceManip::directionIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 1, ReturnStatus);
}
unsigned int MFnDistanceManip::distanceIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 2, ReturnStatus);
}
unsigned int MFnDistanceManip::currentPointIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 3, ReturnStatus);
}

// Toggle: start point, direction, length, toggle.
MStatus MFnToggleManip::connectToTogglePlug(MPlug& togglePlug) {
    // The toggle is at place 3 here, where the distance manipulator keeps its current point; place
    // numbers hold within one kind of manipulator.
    return connect(manip(), 3, togglePlug);
}
MPoint MFnToggleManip::startPoint(MStatus* ReturnStatus) const {
    return pointAt(manip(), 0, ReturnStatus);
}
// Read as a point and repacked as a vector; on failure it is the zero vector, which setDirection
// would refuse.
MVector MFnToggleManip::direction(MStatus* ReturnStatus) const {
    const MPoint p = pointAt(manip(), 1, ReturnStatus);
    return MVector(p.x, p.y, p.z);
}
double MFnToggleManip::length(MStatus* ReturnStatus) const {
    const ManipValue* v = entry(manip(), 2);
    report(ReturnStatus, v ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return v ? v->v[0] : 0.0;
}
bool MFnToggleManip::toggle(MStatus* ReturnStatus) const {
    const ManipValue* v = entry(manip(), 3);
    report(ReturnStatus, v ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // Any non-zero number counts as on, so values other than the 1.0 that setToggle writes also
    // read as true.
    return v && v->v[0] != 0.0;
}
MStatus MFnToggleManip::setStartPoint(MPoint& startPoint) {
    return setTriple(manip(), 0, startPoint.x, startPoint.y, startPoint.z);
}
MStatus MFnToggleManip::setDirection(MVector& direction) {
    if (direction.length() <= 0.0) return MStatus::kInvalidParameter;
    return setTriple(manip(), 1, direction.x, direction.y, direction.z);
}
MStatus MFnToggleManip::setLength(double length) {
    // Stored without a check, so zero and negative lengths are accepted.
    return setNumber(manip(), 2, length);
}
MStatus MFnToggleManip::setToggle(bool toggle) {
    return setNumber(manip(), 3, toggle ? 1.0 : 0.0);
}
unsigned int MFnToggleManip::startPointIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 0, ReturnStatus);
}
unsigned int MFnToggleManip::directionIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 1, ReturnStatus);
}
unsigned int MFnToggleManip::lengthIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 2, ReturnStatus);
}
unsigned int MFnToggleManip::toggleIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 3, ReturnStatus);
}

// Circle sweep: centre, axis, angle, start circle point, end circle point.
MStatus MFnCircleSweepManip::connectToAnglePlug(MPlug& anglePlug) {
    return connect(manip(), 2, anglePlug);
}
MStatus MFnCircleSweepManip::setCenterPoint(const MPoint& centerPoint) {
    // The start and end points keep their offsets from the centre.
    BaseManip* m = manip();
    ManipValue* c = entry(m, 0);
    if (!c) return MStatus::kInvalidParameter;
    // The shift is taken before the centre is overwritten. Moving the centre from (0, 0, 0) to (1,
    // 2, 0) carries a start point at (3, 0, 0) to (4, 2, 0).
    const double d[3] = {centerPoint.x - c->v[0], centerPoint.y - c->v[1], centerPoint.z - c->v[2]};
    for (unsigned int n : {3u, 4u}) {
        ManipValue* p = entry(m, n);
        for (int i = 0; i < 3; ++i) p->v[i] += d[i];
    }
    // The centre is written last, once both circle points have been shifted.
    return setTriple(m, 0, centerPoint.x, centerPoint.y, centerPoint.z);
}
// Moves this one point; the centre, angle and radius keep their values.
MStatus MFnCircleSweepManip::setStartPoint(const MPoint& startPoint) {
    return setTriple(manip(), 3, startPoint.x, startPoint.y, startPoint.z);
}
MStatus MFnCircleSweepManip::setEndPoint(const MPoint& endPoint) {
    return setTriple(manip(), 4, endPoint.x, endPoint.y, endPoint.z);
}
MStatus MFnCircleSweepManip::setNormal(const MVector& normal) {
    if (normal.length() <= 0.0) return MStatus::kInvalidParameter;
    return setTriple(manip(), 1, normal.x, normal.y, normal.z);
}
MStatus MFnCircleSweepManip::setRadius(double radius) {
    BaseManip* m = manip();
    // The radius is a field of the manipulator, not a converter value, so it has no index or plug.
    // Setting it does not move the start and end points.
    if (!m || !(radius > 0.0)) return MStatus::kInvalidParameter;
    m->radius = radius;
    return MStatus::kSuccess;
}
MStatus MFnCircleSweepManip::setAngle(MAngle angle) {
    // Stored in radians whatever unit the MAngle was made with: 180 degrees becomes about 3.14159.
    return setNumber(manip(), 2, angle.asRadians());
}
MStatus MFnCircleSweepManip::setDrawAsArc(bool state) {
    return setFlag(manip(), &BaseManip::drawAsArc, state);
}
MPoint MFnCircleSweepManip::startPoint(MStatus* ReturnStatus) const {
    return pointAt(manip(), 3, ReturnStatus);
}
MPoint MFnCircleSweepManip::endPoint(MStatus* ReturnStatus) const {
    return pointAt(manip(), 4, ReturnStatus);
}
unsigned int MFnCircleSweepManip::centerIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 0, ReturnStatus);
}
unsigned int MFnCircleSweepManip::axisIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 1, ReturnStatus);
}
unsigned int MFnCircleSweepManip::angleIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 2, ReturnStatus);
}
// Places 3 and 4 are the two points that setCenterPoint moves along with the centre.
unsigned int MFnCircleSweepManip::startCircleIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 3, ReturnStatus);
}
unsigned int MFnCircleSweepManip::endCircleIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 4, ReturnStatus);
}

// Point on surface: (u, v), sliding on the surface plug's surface.
MStatus MFnPointOnSurfaceManip::connectToSurfacePlug(MPlug& surfacePlug) {
    BaseManip* m = manip();
    // A null plug is refused, so a surface connected earlier stays in place.
    if (!m || surfacePlug.isNull()) return MStatus::kInvalidParameter;
    // The surface plug is kept on the manipulator itself, while the parameter plug goes through
    // the converter.
    m->surface = surfacePlug;
    return MStatus::kSuccess;
}
MStatus MFnPointOnSurfaceManip::connectToParamPlug(MPlug& paramPlug) {
    return connect(manip(), 0, paramPlug);
}
MStatus MFnPointOnSurfaceManip::setDrawSurface(bool state) {
    return setFlag(manip(), &BaseManip::drawSurface, state);
}
MStatus MFnPointOnSurfaceManip::setDrawArrows(bool state) {
    return setFlag(manip(), &BaseManip::drawArrows, state);
}
MStatus MFnPointOnSurfaceManip::setParameters(double u, double v) {
    // Both parameters share one entry, u in the first component and v in the second; the third is
    // set to zero.
    return setTriple(manip(), 0, u, v, 0.0);
}
MStatus MFnPointOnSurfaceManip::getParameters(double& u, double& v) {
    const ManipValue* p = entry(manip(), 0);
    // On failure the caller's u and v are left unwritten.
    if (!p) return MStatus::kInvalidParameter;
    u = p->v[0];
    v = p->v[1];
    return MStatus::kSuccess;
}
bool MFnPointOnSurfaceManip::isDrawSurfaceOn(MStatus* ReturnStatus) const {
    return flagOf(manip(), &BaseManip::drawSurface, ReturnStatus);
}
// One index covers the (u, v) pair, since both numbers sit in the same converter entry.
unsigned int MFnPointOnSurfaceManip::paramIndex(MStatus* ReturnStatus) const {
    return indexOf(manip(), 0, ReturnStatus);
}
