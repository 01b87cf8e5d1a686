#pragma once
// Iterates over the control vertices of a NURBS curve, or of the CVs a component selects.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <vector>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MItCurveCV {
public:
    MItCurveCV(MObject& curve, MStatus* ReturnStatus = NULL);
    MItCurveCV(const MDagPath& curve, MObject& component = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    virtual ~MItCurveCV();
    bool isDone(MStatus* ReturnStatus = NULL) const;
    MStatus next();
    MStatus reset();
    MStatus reset(MObject& curve);
    MStatus reset(const MDagPath& curve, MObject& component = MObject::kNullObj);
    MPoint position(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = NULL) const;
    MStatus setPosition(const MPoint& pt, MSpace::Space space = MSpace::kObject);
    MStatus translateBy(const MVector& vec, MSpace::Space space = MSpace::kObject);
    int index(MStatus* ReturnStatus = NULL) const;
    MObject currentItem(MStatus* ReturnStatus = NULL);
    bool hasHistoryOnCreate(MStatus* ReturnStatus = NULL) const;
    // Sends the CV changes made through the iterator to the curve.
    MStatus updateCurve();
    static const char* className();

private:
    MStatus attachTo(const MDagPath* path, const MObject& curve, const MObject& component);
    MDagPath fPath;
    MObject fCurve;
    bool fHasPath = false;
    std::vector<int> fIndices;
    unsigned int fAt = 0;
};

OPENMAYA_NAMESPACE_CLOSE
