#pragma once
// Function set for NURBS curves: a curve shape (by node or DAG path) or curve data. Knots follow the
// host's convention: numCVs + degree - 1 of them.
#include <maya/MApiNamespace.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

#define kMFnNurbsEpsilon 1.0e-3

class MFnNurbsCurve : public MFnDagNode {
public:
    enum Form { kInvalid = 0, kOpen, kClosed, kPeriodic, kLast };

    MFnNurbsCurve() = default;
    MFnNurbsCurve(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNurbsCurve(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNurbsCurve(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kNurbsCurve; }

    // Makes a curve in data, under a transform, or under a new transform (which is returned). Fails
    // when the knots, degree or CVs do not make a curve of the form asked (a periodic curve must repeat
    // its first `degree` CVs and knot intervals).
    MObject create(const MPointArray& controlVertices, const MDoubleArray& knotSequences, unsigned int degree,
                   Form form, bool create2D, bool createRational, MObject& parentOrOwner = MObject::kNullObj,
                   MStatus* status = nullptr);
    // A curve through the edit points (knot values chord lengths, or 0, 1, 2... when uniform).
    MObject createWithEditPoints(const MPointArray& editPoints, unsigned int degree, Form form, bool create2D,
                                 bool createRational, bool uniformParam,
                                 MObject& parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
    MObject copy(const MObject& source, MObject& parentOrOwner = MObject::kNullObj,
                 MStatus* status = nullptr);

    int numCVs(MStatus* status = nullptr) const;
    int numSpans(MStatus* status = nullptr) const;
    int numKnots(MStatus* status = nullptr) const;
    int degree(MStatus* status = nullptr) const;
    Form form(MStatus* status = nullptr) const;
    bool isPlanar(MVector* normal = nullptr, MStatus* status = nullptr) const;
    double knot(unsigned int index, MStatus* status = nullptr) const;
    MStatus getKnots(MDoubleArray& knots) const;
    MStatus setKnots(const MDoubleArray& knots, unsigned int startIndex, unsigned int endIndex);
    MStatus setKnot(unsigned int index, double param);
    MStatus getKnotDomain(double& start, double& end) const;
    MStatus getCV(unsigned int index, MPoint& point, MSpace::Space space = MSpace::kObject) const;
    MStatus setCV(unsigned int index, const MPoint& point, MSpace::Space space = MSpace::kObject);
    MStatus getCVs(MPointArray& points, MSpace::Space space = MSpace::kObject) const;
    MStatus setCVs(const MPointArray& points, MSpace::Space space = MSpace::kObject);
    // Tells the host that CVs or knots changed (a shape re-evaluates what it feeds).
    MStatus updateCurve();

    double length(double tolerance = kMFnNurbsEpsilon, MStatus* status = nullptr) const;
    double findParamFromLength(double partLength, MStatus* status = nullptr) const;
    double findLengthFromParam(double param, MStatus* status = nullptr) const;
    MStatus getPointAtParam(double param, MPoint& point, MSpace::Space space = MSpace::kObject) const;
    // The unit tangent (first derivative direction) at a parameter.
    MVector tangent(double param, MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    MVector normal(double param, MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
    MStatus getDerivativesAtParm(double param, MPoint& pos, MVector& dU, MSpace::Space space,
                                 MVector* dUU = nullptr) const;
    bool isParamOnCurve(double param, MStatus* status = nullptr) const;
    MPoint closestPoint(const MPoint& toThisPoint, double* param = nullptr,
                        double tolerance = kMFnNurbsEpsilon, MSpace::Space space = MSpace::kObject,
                        MStatus* status = nullptr) const;
    // The first form searches with kMFnNurbsEpsilon; the tolerance has no default, so a space can't pass for
    // one.
    MStatus getParamAtPoint(const MPoint& atThisPoint, double& param,
                            MSpace::Space space = MSpace::kObject) const;
    MStatus getParamAtPoint(const MPoint& atThisPoint, double& param, double tolerance,
                            MSpace::Space space = MSpace::kObject) const;
    MStatus reverse(bool constructionHistory = false);
};

OPENMAYA_NAMESPACE_CLOSE
