/*
 * Builds NURBS curves from control points or edit points, then answers queries about them and
 * edits them. Queries fetch the geometry behind fObject or fPath through MAYA_CURVE_READ, which
 * returns early when no control points are there, and leave the curve math to the nurbs helpers.
 * Edits made here take the data from write(), change it and finish with commit(). Points from the
 * caller enter the curve's own space through the inverse matrix, and results leave through the
 * matrix itself. New curves go through placeCurve, which also points this function set at the
 * result.
 */
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>

#include <algorithm>
#include <cmath>

#include "detail/Access.h"
#include "detail/GeometryAccess.h"
#include "detail/Nurbs.h"
#include "detail/StatusReport.h"

using namespace MayaInternal;

namespace {

using Access = GeometryAccess<CurveData>;

// The same three names go to placeAndAttach in placeCurve, so curves are stored and read back
// under one naming; change them together.
Access accessFor(const MObject& object, const MDagPath& path) {
    return Access(object, path, "nurbsCurve", "create", "local");
}

// A null matrix means the point is already in the wanted space and comes back unchanged.
MPoint inSpace(const MPoint& p, const MMatrix* m) {
    return m ? p * *m : p;
}

// Accepts parameters a rounding error outside the domain. The margin grows with the domain's width
// but never drops below 1e-10: for a domain of 0 to 4 it is 4e-10, so 4.0000000003 passes and
// 4.000000001 does not.
bool inDomain(const CurveGeom& g, double param) {
    double a, b;
    nurbs::domain(g.knots, g.degree, static_cast<int>(g.cvs.size()), a, b);
    const double eps = 1e-10 * std::max(1.0, std::fabs(b - a));
    return param >= a - eps && param <= b + eps;
}

// Callers test inDomain first and then clamp, so a parameter that passed only thanks to the margin
// is evaluated exactly at the end of the domain, not beyond it.
double clampToDomain(const CurveGeom& g, double param) {
    double a, b;
    nurbs::domain(g.knots, g.degree, static_cast<int>(g.cvs.size()), a, b);
    return std::min(std::max(param, a), b);
}

}  // namespace

// The curve to read, or an early failure.
#define MAYA_CURVE_READ(fail)                           \
    auto data_ = accessFor(fObject, fPath).read();      \
    if (!data_ || data_->geom.cvs.empty()) return fail; \
    const CurveGeom& g = data_->geom;

namespace {

// Stores a finished curve where create() was asked to put it and attaches the function set.
MObject placeCurve(CurveGeom geom, const MObject& parentOrOwner, MObject& attached, MDagPath& path,
                   MStatus* status) {
    return placeAndAttach<CurveData>(std::move(geom), parentOrOwner, "nurbsCurve", "create", "local",
                                     attached, path, status);
}

}  // namespace

MObject MFnNurbsCurve::create(const MPointArray& controlVertices, const MDoubleArray& knotSequences,
                              unsigned int degree, Form form, bool create2D, bool createRational,
                              MObject& parentOrOwner, MStatus* status) {
    CurveGeom g;
    g.cvs = MayaInternal::ApiAccess::items(controlVertices);
    g.knots = MayaInternal::ApiAccess::items(knotSequences);
    g.degree = static_cast<int>(degree);
    g.form = form;
    g.rational = createRational;
    g.twoD = create2D;
    for (MPoint& p : g.cvs) {
        // The weight is overwritten, not divided out: (2, 4, 6, 2) becomes (2, 4, 6, 1).
        if (!createRational) p.w = 1;
        if (create2D) p.z = 0;
    }
    // checkCurve answers with a message, and an empty one means the curve is valid. Nothing has
    // been placed or attached yet, so a rejected curve leaves the function set on its former
    // object.
    if (!nurbs::checkCurve(g.cvs, g.knots, g.degree, g.form).empty()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return placeCurve(std::move(g), parentOrOwner, fObject, fPath, status);
}

MObject MFnNurbsCurve::createWithEditPoints(const MPointArray& editPoints, unsigned int degree, Form form,
                                            bool create2D, bool createRational, bool uniformParam,
                                            MObject& parentOrOwner, MStatus* status) {
    std::vector<MPoint> points;
    // Each point is taken by value, so dividing out the weight and flattening z do not touch the
    // caller's array.
    for (MPoint p : editPoints) {
        p.cartesianize();
        if (create2D) p.z = 0;
        points.push_back(p);
    }
    CurveGeom g;
    std::string why;
    if (!nurbs::interpolate(points, static_cast<int>(degree), form, uniformParam, g, why)) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    // The two flags are set once interpolate has filled g with the control points and knots.
    g.rational = createRational;
    g.twoD = create2D;
    return placeCurve(std::move(g), parentOrOwner, fObject, fPath, status);
}

MObject MFnNurbsCurve::copy(const MObject& source, MObject& parentOrOwner, MStatus* status) {
    MDagPath sourcePath;
    // Only a DAG object has a path to look up; for other objects sourcePath stays empty and the
    // geometry is reached through the object alone.
    if (dagOf(source)) MDagPath::getAPathTo(source, sourcePath);
    auto from = accessFor(source, sourcePath).read();
    if (!from) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    // placeCurve takes its geometry by value, so the new curve gets its own control points and
    // knots, and later edits to it leave the source alone.
    return placeCurve(from->geom, parentOrOwner, fObject, fPath, status);
}

int MFnNurbsCurve::numCVs(MStatus* status) const {
    // The failure is reported up front because the macro on the next line may return from this
    // method by itself. Success replaces it once the geometry is known to be there; the other
    // status-taking queries follow the same order.
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(0)
    report(status, MStatus::kSuccess);
    return static_cast<int>(g.cvs.size());
}

int MFnNurbsCurve::numSpans(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(0)
    report(status, MStatus::kSuccess);
    // A curve of degree 3 with 7 control points has 4 spans.
    return static_cast<int>(g.cvs.size()) - g.degree;
}

int MFnNurbsCurve::numKnots(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(0)
    report(status, MStatus::kSuccess);
    return static_cast<int>(g.knots.size());
}

int MFnNurbsCurve::degree(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(0)
    report(status, MStatus::kSuccess);
    return g.degree;
}

MFnNurbsCurve::Form MFnNurbsCurve::form(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(kInvalid)
    report(status, MStatus::kSuccess);
    return static_cast<Form>(g.form);
}

// Tests the control points rather than the curve: each curve point is a weighted mean of them, so
// a plane that holds them all holds the curve. The normal is in the curve's own space and is
// written only when the answer is true.
bool MFnNurbsCurve::isPlanar(MVector* planeNormal, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(false)
    report(status, MStatus::kSuccess);
    std::vector<MPoint> pts;
    for (MPoint p : g.cvs) pts.push_back(g.rational ? p.cartesianize() : MPoint(p.x, p.y, p.z));
    // The plane through the first point, spanned by the two most independent directions.
    MVector n;
    for (size_t i = 1; i < pts.size(); ++i)
        for (size_t j = i + 1; j < pts.size(); ++j) {
            // The length of this cross product is twice the area of the triangle the three points
            // form, so keeping the longest gives the normal least disturbed by rounding. The pairs
            // make the cost grow with the square of the number of control points.
            const MVector c = (pts[i] - pts[0]) ^ (pts[j] - pts[0]);
            if (c.length() > n.length()) n = c;
        }
    // A zero normal means no three points span a plane, as with a two-point line. Such a curve
    // counts as not planar, though the status is still success.
    if (n.length() == 0) return false;
    n.normalize();
    double size = 0;
    // The allowed distance from the plane scales with the curve's reach from its first point: 1e-6
    // up to a reach of 1, and 5e-5 for a reach of 50.
    for (const MPoint& p : pts) size = std::max(size, (p - pts[0]).length());
    for (const MPoint& p : pts)
        if (std::fabs((p - pts[0]) * n) > 1e-6 * std::max(1.0, size)) return false;
    if (planeNormal) *planeNormal = n;
    return true;
}

// An index past the last knot returns 0 with the failure status still set, so only the status
// tells it from a real knot of 0.
double MFnNurbsCurve::knot(unsigned int index, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(0.0)
    if (index >= g.knots.size()) return 0;
    report(status, MStatus::kSuccess);
    return g.knots[index];
}

MStatus MFnNurbsCurve::getKnots(MDoubleArray& knots) const {
    knots.clear();
    MAYA_CURVE_READ(MStatus::kInvalidParameter)
    knots = MayaInternal::ApiAccess::array<MDoubleArray>(g.knots);
    return MStatus::kSuccess;
}

// Replaces the knots from startIndex to endIndex, both included: 2 to 4 needs three values, and
// knots[0] lands on knot 2. Testing startIndex > endIndex first keeps the unsigned subtraction
// from wrapping around.
MStatus MFnNurbsCurve::setKnots(const MDoubleArray& knots, unsigned int startIndex, unsigned int endIndex) {
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    if (!d || startIndex > endIndex || endIndex >= d->geom.knots.size() ||
        knots.length() < endIndex - startIndex + 1)
        return MStatus::kInvalidParameter;
    // The edit is tried on a copy, so a knot vector that checkCurve rejects leaves the stored
    // curve as it was and commit() is not reached.
    CurveGeom g = d->geom;
    for (unsigned int i = startIndex; i <= endIndex; ++i) g.knots[i] = knots[i - startIndex];
    if (!nurbs::checkCurve(g.cvs, g.knots, g.degree, g.form).empty()) return MStatus::kInvalidParameter;
    d->geom = g;
    acc.commit();
    return MStatus::kSuccess;
}

// The whole knot vector must be valid after this one change, so moving several knots past each
// other calls for a single setKnots.
MStatus MFnNurbsCurve::setKnot(unsigned int index, double param) {
    MDoubleArray one;
    one.append(param);
    return setKnots(one, index, index);
}

MStatus MFnNurbsCurve::getKnotDomain(double& start, double& end) const {
    MAYA_CURVE_READ(MStatus::kInvalidParameter)
    nurbs::domain(g.knots, g.degree, static_cast<int>(g.cvs.size()), start, end);
    return MStatus::kSuccess;
}

MStatus MFnNurbsCurve::getCV(unsigned int index, MPoint& point, MSpace::Space space) const {
    const Access acc = accessFor(fObject, fPath);
    MAYA_CURVE_READ(MStatus::kInvalidParameter)
    if (index >= g.cvs.size()) return MStatus::kInvalidParameter;
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    point = inSpace(g.cvs[index], m);
    return MStatus::kSuccess;
}

MStatus MFnNurbsCurve::getCVs(MPointArray& points, MSpace::Space space) const {
    // Cleared before the first possible failure, so a failed call leaves an empty array rather
    // than old points.
    points.clear();
    const Access acc = accessFor(fObject, fPath);
    MAYA_CURVE_READ(MStatus::kInvalidParameter)
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    for (const MPoint& p : g.cvs) points.append(inSpace(p, m));
    return MStatus::kSuccess;
}

MStatus MFnNurbsCurve::setCV(unsigned int index, const MPoint& point, MSpace::Space space) {
    const Access acc = accessFor(fObject, fPath);
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    auto d = acc.write();
    if (!d || index >= d->geom.cvs.size()) return MStatus::kInvalidParameter;
    MPoint p = m ? point * m->inverse() : point;
    // A curve that is not rational keeps its points at weight 1, so the weight is divided out
    // here: (2, 4, 6, 2) is stored as (1, 2, 3, 1).
    if (!d->geom.rational) p.cartesianize();
    d->geom.cvs[index] = p;
    acc.commit();
    return MStatus::kSuccess;
}

MStatus MFnNurbsCurve::setCVs(const MPointArray& points, MSpace::Space space) {
    return accessFor(fObject, fPath).writeCVs(points, space);
}

// Runs commit() without altering the geometry; the read only makes sure there is a curve to
// commit.
MStatus MFnNurbsCurve::updateCurve() {
    const Access acc = accessFor(fObject, fPath);
    if (!acc.read()) return MStatus::kInvalidParameter;
    acc.commit();
    return MStatus::kSuccess;
}

double MFnNurbsCurve::length(double tolerance, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(0.0)
    report(status, MStatus::kSuccess);
    double a, b;
    nurbs::domain(g.knots, g.degree, static_cast<int>(g.cvs.size()), a, b);
    return nurbs::arcLength(g, a, b, tolerance);
}

double MFnNurbsCurve::findParamFromLength(double partLength, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(0.0)
    report(status, MStatus::kSuccess);
    return nurbs::paramAtLength(g, partLength, kMFnNurbsEpsilon);
}

double MFnNurbsCurve::findLengthFromParam(double param, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(0.0)
    if (!inDomain(g, param)) return 0;
    report(status, MStatus::kSuccess);
    double a, b;
    nurbs::domain(g.knots, g.degree, static_cast<int>(g.cvs.size()), a, b);
    // Measures from the start of the domain, so its first parameter gives length 0 and its last
    // gives the full length.
    return nurbs::arcLength(g, a, clampToDomain(g, param), kMFnNurbsEpsilon);
}

MStatus MFnNurbsCurve::getDerivativesAtParm(double param, MPoint& pos, MVector& dU, MSpace::Space space,
                                            MVector* dUU) const {
    const Access acc = accessFor(fObject, fPath);
    MAYA_CURVE_READ(MStatus::kInvalidParameter)
    if (!inDomain(g, param)) return MStatus::kInvalidParameter;
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    MVector d2;
    // The second derivative is computed even when the caller passes no dUU, since normal() relies
    // on it and the others simply drop it.
    nurbs::curveDerivatives(g, clampToDomain(g, param), 2, pos, &dU, &d2);
    if (m) {
        pos = inSpace(pos, m);
        // Vectors take only the rotation, scale and shear of the matrix, while the point above
        // also takes its translation. The derivatives are not normalized, so their lengths change
        // with the scale.
        dU = dU * *m;
        d2 = d2 * *m;
    }
    if (dUU) *dUU = d2;
    return MStatus::kSuccess;
}

MStatus MFnNurbsCurve::getPointAtParam(double param, MPoint& point, MSpace::Space space) const {
    MVector d;
    return getDerivativesAtParm(param, point, d, space, nullptr);
}

MVector MFnNurbsCurve::tangent(double param, MSpace::Space space, MStatus* status) const {
    MPoint p;
    MVector d;
    if (!report(status, getDerivativesAtParm(param, p, d, space, nullptr))) return MVector();
    d.normalize();
    return d;
}

MVector MFnNurbsCurve::normal(double param, MSpace::Space space, MStatus* status) const {
    MPoint p;
    MVector d1, d2;
    if (!report(status, getDerivativesAtParm(param, p, d1, space, &d2))) return MVector();
    // The principal normal: the part of the second derivative across the tangent.
    const MVector t = d1.normal();
    // Removes the share of d2 that runs along the unit tangent. With t = (1, 0, 0) and d2 = (3, 4,
    // 0) the remainder is (0, 4, 0), which normalizes to (0, 1, 0). On a straight stretch nothing
    // is left to give a direction.
    MVector n = d2 - t * (d2 * t);
    n.normalize();
    return n;
}

bool MFnNurbsCurve::isParamOnCurve(double param, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(false)
    report(status, MStatus::kSuccess);
    return inDomain(g, param);
}

MPoint MFnNurbsCurve::closestPoint(const MPoint& toThisPoint, double* param, double tolerance,
                                   MSpace::Space space, MStatus* status) const {
    const Access acc = accessFor(fObject, fPath);
    report(status, MStatus::kInvalidParameter);
    MAYA_CURVE_READ(MPoint())
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MPoint();
    const MPoint target = m ? toThisPoint * m->inverse() : toThisPoint;
    double a, b;
    nurbs::domain(g.knots, g.degree, static_cast<int>(g.cvs.size()), a, b);
    // Coarse samples, then Newton on the distance's derivative from the best one.
    const int samples = 16 * std::max(1, static_cast<int>(g.cvs.size()));
    double best = a, bestDist = 1e300;
    for (int i = 0; i <= samples; ++i) {
        const double t = a + (b - a) * i / samples;
        MPoint p;
        nurbs::curveDerivatives(g, t, 0, p, nullptr, nullptr);
        const double dist = (p - target).length();
        if (dist < bestDist) bestDist = dist, best = t;
    }
    const double step = (b - a) / samples;
    double t = best;
    for (int it = 0; it < 50; ++it) {
        MPoint p;
        MVector d1, d2;
        nurbs::curveDerivatives(g, t, 2, p, &d1, &d2);
        const MVector r = p - target;
        // f is half the derivative of the squared distance and df is the derivative of f, so the
        // Newton step is f / df. When df is not positive the step would not lead to a minimum, and
        // the search keeps the t it has.
        const double f = r * d1, df = d1 * d1 + r * d2;
        if (df <= 0) break;
        // Holds the step within one sample of the best one and inside the domain, so Newton cannot
        // jump to another branch. For a domain of 0 to 1, 64 samples and best = 0.5, t stays
        // between 0.484375 and 0.515625.
        const double next =
            std::min(std::max(t - f / df, std::max(a, best - step)), std::min(b, best + step));
        if (std::fabs(next - t) <= 1e-14 * std::max(1.0, std::fabs(t)) + tolerance * 1e-9) {
            t = next;
            break;
        }
        t = next;
    }
    MPoint p;
    nurbs::curveDerivatives(g, t, 0, p, nullptr, nullptr);
    report(status, MStatus::kSuccess);
    if (param) *param = t;
    return m ? p * *m : p;
}

MStatus MFnNurbsCurve::getParamAtPoint(const MPoint& atThisPoint, double& param, MSpace::Space space) const {
    return getParamAtPoint(atThisPoint, param, kMFnNurbsEpsilon, space);
}

// The tolerance serves both the search and the final distance test, which is made in the caller's
// space. A point farther away gives kFailure, yet param already holds the nearest parameter by
// then.
MStatus MFnNurbsCurve::getParamAtPoint(const MPoint& atThisPoint, double& param, double tolerance,
                                       MSpace::Space space) const {
    MStatus s;
    const MPoint p = closestPoint(atThisPoint, &param, tolerance, space, &s);
    if (!s) return s;
    return p.distanceTo(atThisPoint) <= tolerance ? MStatus::kSuccess : MStatus::kFailure;
}

MStatus MFnNurbsCurve::reverse(bool) {
    const Access acc = accessFor(fObject, fPath);
    auto d = acc.write();
    if (!d || d->geom.cvs.empty()) return MStatus::kInvalidParameter;
    CurveGeom& g = d->geom;
    std::reverse(g.cvs.begin(), g.cvs.end());
    // Mirroring each knot about the middle keeps the order ascending and the end values unchanged.
    // Knots 0, 0, 0, 1, 3, 3, 3 reverse to 3, 3, 3, 1, 0, 0, 0 and, taken from the sum 3, become
    // 0, 0, 0, 2, 3, 3, 3.
    const double sum = g.knots.front() + g.knots.back();
    std::reverse(g.knots.begin(), g.knots.end());
    for (double& k : g.knots) k = sum - k;
    acc.commit();
    return MStatus::kSuccess;
}

// As long as the new data has no control points, the curve queries that use MAYA_CURVE_READ report
// failure on it.
MObject MFnNurbsCurveData::create(MStatus* status) {
    fObject = MayaInternal::ApiAccess::object(std::make_shared<CurveData>());
    if (status) *status = MStatus::kSuccess;
    return fObject;
}
