#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MIntArray.h>
#include <maya/MItCurveCV.h>
#include <maya/MPlug.h>

MItCurveCV::MItCurveCV(MObject& curve, MStatus* ReturnStatus) {
    const MStatus s = attachTo(nullptr, curve, MObject::kNullObj);
    if (ReturnStatus) *ReturnStatus = s;
}

MItCurveCV::MItCurveCV(const MDagPath& curve, MObject& component, MStatus* ReturnStatus) {
    const MStatus s = attachTo(&curve, MObject::kNullObj, component);
    if (ReturnStatus) *ReturnStatus = s;
}

MItCurveCV::~MItCurveCV() = default;

const char* MItCurveCV::className() { return "MItCurveCV"; }

// The CVs of the curve in index order, or those the component names (in its order) that the curve has.
MStatus MItCurveCV::attachTo(const MDagPath* path, const MObject& curve, const MObject& component) {
    fIndices.clear();
    fAt = 0;
    fHasPath = path != nullptr;
    MStatus status;
    int count = 0;
    if (path) {
        fPath = *path;
        count = MFnNurbsCurve(fPath, &status).numCVs();
    } else {
        fCurve = curve;
        count = MFnNurbsCurve(fCurve, &status).numCVs();
    }
    if (!status) return MStatus::kInvalidParameter;
    if (component.isNull()) {
        for (int i = 0; i < count; ++i) fIndices.push_back(i);
        return MStatus::kSuccess;
    }
    MIntArray elements;
    MFnSingleIndexedComponent(component).getElements(elements);
    for (unsigned int i = 0; i < elements.length(); ++i)
        if (elements[i] >= 0 && elements[i] < count) fIndices.push_back(elements[i]);
    return MStatus::kSuccess;
}

bool MItCurveCV::isDone(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return fAt >= fIndices.size();
}

MStatus MItCurveCV::next() {
    if (fAt < fIndices.size()) ++fAt;
    return MStatus::kSuccess;
}

MStatus MItCurveCV::reset() {
    fAt = 0;
    return MStatus::kSuccess;
}

MStatus MItCurveCV::reset(MObject& curve) { return attachTo(nullptr, curve, MObject::kNullObj); }

MStatus MItCurveCV::reset(const MDagPath& curve, MObject& component) {
    return attachTo(&curve, MObject::kNullObj, component);
}

MPoint MItCurveCV::position(MSpace::Space space, MStatus* ReturnStatus) const {
    MPoint p;
    MStatus s = MStatus::kFailure;
    if (fAt < fIndices.size()) {
        s = fHasPath ? MFnNurbsCurve(fPath).getCV(unsigned(fIndices[fAt]), p, space)
                     : MFnNurbsCurve(fCurve).getCV(unsigned(fIndices[fAt]), p, space);
    }
    if (ReturnStatus) *ReturnStatus = s;
    return p;
}

MStatus MItCurveCV::setPosition(const MPoint& pt, MSpace::Space space) {
    if (fAt >= fIndices.size()) return MStatus::kFailure;
    if (fHasPath) {
        MFnNurbsCurve fn(fPath);
        return fn.setCV(unsigned(fIndices[fAt]), pt, space);
    }
    MFnNurbsCurve fn(fCurve);
    return fn.setCV(unsigned(fIndices[fAt]), pt, space);
}

MStatus MItCurveCV::translateBy(const MVector& vec, MSpace::Space space) {
    MStatus s;
    const MPoint p = position(space, &s);
    if (!s) return s;
    return setPosition(p + vec, space);
}

int MItCurveCV::index(MStatus* ReturnStatus) const {
    const bool valid = fAt < fIndices.size();
    if (ReturnStatus) *ReturnStatus = valid ? MStatus::kSuccess : MStatus::kFailure;
    return valid ? fIndices[fAt] : -1;
}

MObject MItCurveCV::currentItem(MStatus* ReturnStatus) {
    if (fAt >= fIndices.size()) {
        if (ReturnStatus) *ReturnStatus = MStatus::kFailure;
        return MObject::kNullObj;
    }
    MFnSingleIndexedComponent fn;
    MObject component = fn.create(MFn::kCurveCVComponent, ReturnStatus);
    fn.addElement(fIndices[fAt]);
    return component;
}

bool MItCurveCV::hasHistoryOnCreate(MStatus* ReturnStatus) const {
    MStatus s;
    const MObject node = fHasPath ? fPath.node() : fCurve;
    const MPlug create = MFnDependencyNode(node, &s).findPlug("create", true, &s);
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return s && create.isDestination();
}

MStatus MItCurveCV::updateCurve() {
    if (fHasPath) return MFnNurbsCurve(fPath).updateCurve();
    MFnNurbsCurve fn(fCurve);
    return fn.updateCurve();
}
