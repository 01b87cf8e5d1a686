/*
 * Reads, edits and evaluates a surface whose U and V directions each have their own degree, form
 * and knot vector. An instance works on the one object it was attached to, so construct or attach
 * it before calling the queries. CV edits go through setCV or setCVs and end with updateSurface.
 */
#pragma once
// Function set for NURBS surfaces: a surface shape or surface data. CV (u, v) is entry u * numCVsInV + v.
#include <maya/MApiNamespace.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnNurbsSurface : public MFnDagNode {
public:
    enum Form { kInvalid = 0, kOpen, kClosed, kPeriodic, kLast };

    MFnNurbsSurface() = default;
    MFnNurbsSurface(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNurbsSurface(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNurbsSurface(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kNurbsSurface; }

    // Each direction needs numCVs + degree - 1 knots: a bicubic patch of 4 by 4 CVs takes 16
    // points, 6 U knots and 6 V knots.
    MObject create(const MPointArray& controlVertices, const MDoubleArray& uKnotSequences,
                   const MDoubleArray& vKnotSequences, unsigned int degreeInU, unsigned int degreeInV,
                   Form formU, Form formV, bool createRational, MObject& parentOrOwner = MObject::kNullObj,
                   MStatus* status = nullptr);

    int numCVsInU(MStatus* status = nullptr) const;
    int numCVsInV(MStatus* status = nullptr) const;
    int numSpansInU(MStatus* status = nullptr) const;
    int numSpansInV(MStatus* status = nullptr) const;
    int degreeU(MStatus* status = nullptr) const;
    int degreeV(MStatus* status = nullptr) const;
    MStatus getDegrees(unsigned int& degreeU, unsigned int& degreeV) const;
    Form formInU(MStatus* status = nullptr) const;
    Form formInV(MStatus* status = nullptr) const;
    int numKnotsInU(MStatus* status = nullptr) const;
    int numKnotsInV(MStatus* status = nullptr) const;
    double knotInU(unsigned int index, MStatus* status = nullptr) const;
    double knotInV(unsigned int index, MStatus* status = nullptr) const;
    MStatus getKnotsInU(MDoubleArray& knots) const;
    MStatus getKnotsInV(MDoubleArray& knots) const;
    MStatus getKnotDomain(double& startU, double& endU, double& startV, double& endV) const;
    // With 5 CVs in V, CV (2, 3) is entry 2 * 5 + 3 = 13 of the array getCVs fills.
    MStatus getCV(unsigned int indexU, unsigned int indexV, MPoint& point,
                  MSpace::Space space = MSpace::kObject) const;
    MStatus setCV(unsigned int indexU, unsigned int indexV, const MPoint& point,
                  MSpace::Space space = MSpace::kObject);
    MStatus getCVs(MPointArray& points, MSpace::Space space = MSpace::kObject) const;
    MStatus setCVs(const MPointArray& points, MSpace::Space space = MSpace::kObject);
    // Call it once after a batch of CV edits, so that the shape signals the change and gets
    // redrawn.
    MStatus updateSurface();
    // Parameters are in knot space: take their range from getKnotDomain rather than assuming 0 to
    // 1.
    MStatus getPointAtParam(double u, double v, MPoint& point, MSpace::Space space = MSpace::kObject) const;
    MVector normal(double u, double v, MSpace::Space space = MSpace::kObject,
                   MStatus* status = nullptr) const;
    MStatus getTangents(double u, double v, MVector& uTangent, MVector& vTangent,
                        MSpace::Space space = MSpace::kObject) const;
};

OPENMAYA_NAMESPACE_CLOSE
