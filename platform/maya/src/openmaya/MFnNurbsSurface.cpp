/*
 * Builds NURBS surfaces from a grid of control points and two knot vectors, answers queries about
 * them and edits their control points; it also reads and writes the matrix kept on geometry data.
 * Queries go through MAYA_SURFACE_READ, which returns early when there are no control points, and
 * evaluation is left to the nurbs helpers. Control points lie in one flat array in which V runs
 * fastest, so index pairs must be checked against numU and numV before use. Edits of control
 * points end with commit(), whereas the matrix is set on the data directly.
 */
#include <maya/MFnGeometryData.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>

#include <algorithm>
#include <cmath>

#include "detail/Access.h"
#include "detail/GeometryAccess.h"
#include "detail/Nurbs.h"
#include "detail/StatusReport.h"

using namespace MayaInternal;

namespace {

using Access = GeometryAccess<SurfaceData>;

// create() passes the same three names to placeAndAttach, so surfaces are stored and read back
// under one naming; change them together.
Access accessFor(const MObject& object, const MDagPath& path) {
    return Access(object, path, "nurbsSurface", "create", "local");
}

}  // namespace

// The surface to read, or an early failure.
#define MAYA_SURFACE_READ(fail)                         \
    auto data_ = accessFor(fObject, fPath).read();      \
    if (!data_ || data_->geom.cvs.empty()) return fail; \
    const SurfaceGeom& g = data_->geom;

MObject MFnNurbsSurface::create(const MPointArray& controlVertices, const MDoubleArray& uKnotSequences,
                                const MDoubleArray& vKnotSequences, unsigned int degreeInU,
                                unsigned int degreeInV, Form formU, Form formV, bool createRational,
                                MObject& parentOrOwner, MStatus* status) {
    SurfaceGeom g;
    g.cvs = MayaInternal::ApiAccess::items(controlVertices);
    g.knotsU = MayaInternal::ApiAccess::items(uKnotSequences);
    g.knotsV = MayaInternal::ApiAccess::items(vKnotSequences);
    g.degreeU = static_cast<int>(degreeInU);
    g.degreeV = static_cast<int>(degreeInV);
    g.formU = formU;
    g.formV = formV;
    g.rational = createRational;
    // The CV counts follow from the knots: numCVs = numKnots - degree + 1 in each direction.
    g.numU = static_cast<int>(g.knotsU.size()) - g.degreeU + 1;
    // With 8 knots and degree 3 there are 6 control points in that direction. The sizes become int
    // before the subtraction, so too few knots give a negative count instead of a huge unsigned
    // one: 2 knots with degree 5 give -2.
    g.numV = static_cast<int>(g.knotsV.size()) - g.degreeV + 1;
    if (!createRational)
        for (MPoint& p : g.cvs) p.w = 1;
    // The counts are tested first so that checkSurface never sees a grid without rows or columns.
    // An empty message from it means the surface is valid, and nothing is placed before that.
    if (g.numU < 1 || g.numV < 1 || !nurbs::checkSurface(g).empty()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return placeAndAttach<SurfaceData>(std::move(g), parentOrOwner, "nurbsSurface", "create", "local",
                                       fObject, fPath, status);
}

int MFnNurbsSurface::numCVsInU(MStatus* status) const {
    // Failure is stored first because the macro can return from inside the method; success
    // overwrites it only after the geometry has been found.
    report(status, MStatus::kInvalidParameter);
    MAYA_SURFACE_READ(0)
    report(status, MStatus::kSuccess);
    return g.numU;
}

int MFnNurbsSurface::numCVsInV(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_SURFACE_READ(0)
    report(status, MStatus::kSuccess);
    return g.numV;
}

// The status comes from the first call alone. Both calls read the same surface, so without one
// each gives 0 and the result is 0. With 6 control points and degree 3 there are 3 spans.
int MFnNurbsSurface::numSpansInU(MStatus* status) const {
    return numCVsInU(status) - degreeU();
}

int MFnNurbsSurface::numSpansInV(MStatus* status) const {
    return numCVsInV(status) - degreeV();
}

int MFnNurbsSurface::degreeU(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_SURFACE_READ(0)
    report(status, MStatus::kSuccess);
    return g.degreeU;
}

int MFnNurbsSurface::degreeV(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_SURFACE_READ(0)
    report(status, MStatus::kSuccess);
    return g.degreeV;
}

// The two outputs are written only when there is a surface; on failure they keep the caller's
// values.
MStatus MFnNurbsSurface::getDegrees(unsigned int& du, unsigned int& dv) const {
    MAYA_SURFACE_READ(MStatus::kInvalidParameter)
    du = static_cast<unsigned int>(g.degreeU);
    dv = static_cast<unsigned int>(g.degreeV);
    return MStatus::kSuccess;
}

MFnNurbsSurface::Form MFnNurbsSurface::formInU(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_SURFACE_READ(kInvalid)
    report(status, MStatus::kSuccess);
    return static_cast<Form>(g.formU);
}

MFnNurbsSurface::Form MFnNurbsSurface::formInV(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_SURFACE_READ(kInvalid)
    report(status, MStatus::kSuccess);
    return static_cast<Form>(g.formV);
}

int MFnNurbsSurface::numKnotsInU(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_SURFACE_READ(0)
    report(status, MStatus::kSuccess);
    return static_cast<int>(g.knotsU.size());
}

int MFnNurbsSurface::numKnotsInV(MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_SURFACE_READ(0)
    report(status, MStatus::kSuccess);
    return static_cast<int>(g.knotsV.size());
}

// An index past the last knot gives 0 and leaves the failure status in place, so check the status
// before trusting a 0.
double MFnNurbsSurface::knotInU(unsigned int index, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_SURFACE_READ(0.0)
    if (index >= g.knotsU.size()) return 0;
    report(status, MStatus::kSuccess);
    return g.knotsU[index];
}

double MFnNurbsSurface::knotInV(unsigned int index, MStatus* status) const {
    report(status, MStatus::kInvalidParameter);
    MAYA_SURFACE_READ(0.0)
    if (index >= g.knotsV.size()) return 0;
    report(status, MStatus::kSuccess);
    return g.knotsV[index];
}

MStatus MFnNurbsSurface::getKnotsInU(MDoubleArray& knots) const {
    // Emptied before the read, so a failed call does not leave knots from an earlier surface in
    // the array.
    knots.clear();
    MAYA_SURFACE_READ(MStatus::kInvalidParameter)
    knots = MayaInternal::ApiAccess::array<MDoubleArray>(g.knotsU);
    return MStatus::kSuccess;
}

MStatus MFnNurbsSurface::getKnotsInV(MDoubleArray& knots) const {
    knots.clear();
    MAYA_SURFACE_READ(MStatus::kInvalidParameter)
    knots = MayaInternal::ApiAccess::array<MDoubleArray>(g.knotsV);
    return MStatus::kSuccess;
}

MStatus MFnNurbsSurface::getKnotDomain(double& startU, double& endU, double& startV, double& endV) const {
    MAYA_SURFACE_READ(MStatus::kInvalidParameter)
    nurbs::domain(g.knotsU, g.degreeU, g.numU, startU, endU);
    nurbs::domain(g.knotsV, g.degreeV, g.numV, startV, endV);
    return MStatus::kSuccess;
}

MStatus MFnNurbsSurface::getCV(unsigned int indexU, unsigned int indexV, MPoint& point,
                               MSpace::Space space) const {
    const Access acc = accessFor(fObject, fPath);
    MAYA_SURFACE_READ(MStatus::kInvalidParameter)
    if (indexU >= static_cast<unsigned int>(g.numU) || indexV >= static_cast<unsigned int>(g.numV))
        return MStatus::kInvalidParameter;
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    // One U row holds numV points. With numV = 4, the pair (2, 1) is element 2 * 4 + 1 = 9. The
    // cast makes the product a size_t, and setCV must use the same formula.
    point = g.cvs[static_cast<size_t>(indexU) * g.numV + indexV];
    if (m) point = point * *m;
    return MStatus::kSuccess;
}

MStatus MFnNurbsSurface::setCV(unsigned int indexU, unsigned int indexV, const MPoint& point,
                               MSpace::Space space) {
    const Access acc = accessFor(fObject, fPath);
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    auto d = acc.write();
    if (!d || indexU >= static_cast<unsigned int>(d->geom.numU) ||
        indexV >= static_cast<unsigned int>(d->geom.numV))
        return MStatus::kInvalidParameter;
    // The inverse matrix brings the caller's point into the surface's own space. The weight is
    // then divided out unless the surface is rational, so that its points stay at weight 1.
    MPoint p = m ? point * m->inverse() : point;
    if (!d->geom.rational) p.cartesianize();
    d->geom.cvs[static_cast<size_t>(indexU) * d->geom.numV + indexV] = p;
    acc.commit();
    return MStatus::kSuccess;
}

// Points come out in storage order, row by row in U with V running fastest, so the pair (u, v) is
// found at u * numV + v.
MStatus MFnNurbsSurface::getCVs(MPointArray& points, MSpace::Space space) const {
    points.clear();
    const Access acc = accessFor(fObject, fPath);
    MAYA_SURFACE_READ(MStatus::kInvalidParameter)
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    for (const MPoint& p : g.cvs) points.append(m ? p * *m : p);
    return MStatus::kSuccess;
}

MStatus MFnNurbsSurface::setCVs(const MPointArray& points, MSpace::Space space) {
    return accessFor(fObject, fPath).writeCVs(points, space);
}

// Calls commit() with the geometry unchanged, after a read that only confirms there is a surface.
MStatus MFnNurbsSurface::updateSurface() {
    const Access acc = accessFor(fObject, fPath);
    if (!acc.read()) return MStatus::kInvalidParameter;
    acc.commit();
    return MStatus::kSuccess;
}

MStatus MFnNurbsSurface::getTangents(double u, double v, MVector& uTangent, MVector& vTangent,
                                     MSpace::Space space) const {
    const Access acc = accessFor(fObject, fPath);
    MAYA_SURFACE_READ(MStatus::kInvalidParameter)
    double u0, u1, v0, v1;
    nurbs::domain(g.knotsU, g.degreeU, g.numU, u0, u1);
    nurbs::domain(g.knotsV, g.degreeV, g.numV, v0, v1);
    // Both ends of each domain are allowed, but there is no margin for rounding as there is for
    // curves: a parameter even slightly outside is refused.
    if (u < u0 || u > u1 || v < v0 || v > v1) return MStatus::kInvalidParameter;
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    MPoint p;
    nurbs::surfaceDerivatives(g, u, v, p, &uTangent, &vTangent);
    if (m) {
        uTangent = uTangent * *m;
        vTangent = vTangent * *m;
    }
    // Normalizing has to follow the matrix, because a scale in it would change the lengths again.
    // Callers get directions only, not the speed of the surface in U or V.
    uTangent.normalize();
    vTangent.normalize();
    return MStatus::kSuccess;
}

MStatus MFnNurbsSurface::getPointAtParam(double u, double v, MPoint& point, MSpace::Space space) const {
    const Access acc = accessFor(fObject, fPath);
    MAYA_SURFACE_READ(MStatus::kInvalidParameter)
    double u0, u1, v0, v1;
    nurbs::domain(g.knotsU, g.degreeU, g.numU, u0, u1);
    nurbs::domain(g.knotsV, g.degreeV, g.numV, v0, v1);
    if (u < u0 || u > u1 || v < v0 || v > v1) return MStatus::kInvalidParameter;
    MMatrix storage;
    const MMatrix* m;
    if (!acc.spaceMatrix(space, storage, m)) return MStatus::kInvalidParameter;
    // The null pointers ask for the position alone, without derivatives.
    nurbs::surfaceDerivatives(g, u, v, point, nullptr, nullptr);
    if (m) point = point * *m;
    return MStatus::kSuccess;
}

// The cross product is taken from tangents already in the requested space, so the result stays
// perpendicular to the surface even under uneven scaling. The order U then V fixes which side it
// points to. Where one tangent vanishes, as at a collapsed pole, the product is zero and gives no
// direction.
MVector MFnNurbsSurface::normal(double u, double v, MSpace::Space space, MStatus* status) const {
    MVector du, dv;
    if (!report(status, getTangents(u, v, du, dv, space))) return MVector();
    MVector n = du ^ dv;
    n.normalize();
    return n;
}

// Until control points are stored in the new data, the surface queries built on MAYA_SURFACE_READ
// fail on it.
MObject MFnNurbsSurfaceData::create(MStatus* status) {
    fObject = MayaInternal::ApiAccess::object(std::make_shared<SurfaceData>());
    if (status) *status = MStatus::kSuccess;
    return fObject;
}

// Only the matrix kept beside the geometry changes; the control points are not moved.
MStatus MFnGeometryData::setMatrix(const MMatrix& matrix) {
    DataPtr d = dataOf(fObject);
    if (!d) return MStatus::kInvalidParameter;
    d->geometryMatrix = matrix;
    return MStatus::kSuccess;
}

// On failure the output matrix is left as the caller passed it, which matrixIsIdentity relies on.
MStatus MFnGeometryData::getMatrix(MMatrix& matrix) const {
    DataPtr d = dataOf(fObject);
    if (!d) return MStatus::kInvalidParameter;
    matrix = d->geometryMatrix;
    return MStatus::kSuccess;
}

// A default MMatrix is the identity. If there is no data, m keeps that value, so the answer is
// true and only the status shows the failure.
bool MFnGeometryData::matrixIsIdentity(MStatus* status) const {
    MMatrix m;
    report(status, getMatrix(m));
    return m == MMatrix();
}

// Being the plain negation, it answers false when there is no data, again with the failure in the
// status.
bool MFnGeometryData::matrixIsNotIdentity(MStatus* status) const {
    return !matrixIsIdentity(status);
}
