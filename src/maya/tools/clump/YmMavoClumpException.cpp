#include "YmMavoClumpException.h"

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>

#include <typeinfo>

#include "YMavoMsg.h"

namespace {
const char* const kCurve = "ymMavo clump exception -> curve:  ";
}

std::ostream& YmMavoClumpException::print_error() const {
    return yMavoMsg << yMavoWarn << "ymMavo clump tool has exception! " << std::endl;
}

YMavoClumpCurveIsTooShort::YMavoClumpCurveIsTooShort(const MDagPath& curve) : curveName(curve.partialPathName()) {}

std::ostream& YMavoClumpCurveIsTooShort::print_error() const {
    return yMavoMsg << yMavoWarn << kCurve << curveName.asChar() << " is too short for clumping " << std::endl;
}

YMavoClumpCurveHasNoSufficientCVs::YMavoClumpCurveHasNoSufficientCVs(const MDagPath& curve)
    : curveName(curve.partialPathName()) {}

std::ostream& YMavoClumpCurveHasNoSufficientCVs::print_error() const {
    return yMavoMsg << yMavoWarn << kCurve << curveName.asChar()
                    << " has no sufficient number of cvs for clumping! " << std::endl;
}

YMavoClumpCurveExisted::YMavoClumpCurveExisted(const MDagPath& curve) : curveName(curve.partialPathName()) {}

std::ostream& YMavoClumpCurveExisted::print_error() const {
    if (curveName.length() > 0)
        return yMavoMsg << yMavoWarn << kCurve << curveName.asChar()
                        << " has root position occupied and thus not allowed! " << std::endl;
    return yMavoMsg << yMavoWarn << "ymMavo clump exception -> position:  " << position.x << ", " << position.y << ", "
                    << position.z << ", " << position.w << " is not allowed to add new clump! " << std::endl;
}

YMavoClumpHasOverlaping::YMavoClumpHasOverlaping(const MDagPath& curve) { curveNames.append(curve.partialPathName()); }

YMavoClumpHasOverlaping::YMavoClumpHasOverlaping(const MDagPathArray& curves) {
    for (unsigned int i = 0; i < curves.length(); ++i) curveNames.append(curves[i].partialPathName());
}

std::ostream& YMavoClumpHasOverlaping::print_error() const {
    std::ostream& out = yMavoMsg << yMavoError << kCurve;
    for (unsigned int i = 0; i < curveNames.length(); ++i) out << curveNames[i].asChar() << " ";
    return out << " overlapped with other clump curves! " << std::endl;
}

bool yClumpErrorPending(const YmMavoClumpException& error) { return typeid(error) != typeid(YmMavoClumpException); }
