#pragma once
// Ordered list of command arguments, each kept with the type the caller gave it.
#include <maya/MAngle.h>
#include <maya/MApiNamespace.h>
#include <maya/MDistance.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MTime.h>
#include <maya/internal/ArgItem.h>

#include <vector>

namespace MayaInternal {
struct ApiAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MVector;
class MPoint;
class MMatrix;

class MArgList {
public:
    MArgList() = default;

    unsigned int length(MStatus* status = nullptr) const;
    bool asBool(unsigned int index, MStatus* status = nullptr) const;
    int asInt(unsigned int index, MStatus* status = nullptr) const;
    double asDouble(unsigned int index, MStatus* status = nullptr) const;
    MString asString(unsigned int index, MStatus* status = nullptr) const;
    // Numbers in the UI unit.
    MDistance asDistance(unsigned int index, MStatus* status = nullptr) const;
    MAngle asAngle(unsigned int index, MStatus* status = nullptr) const;
    MTime asTime(unsigned int index, MStatus* status = nullptr) const;
    // These read from `index` on and move it past what they read.
    MVector asVector(unsigned int& index, unsigned int numElements = 3, MStatus* status = nullptr) const;
    MPoint asPoint(unsigned int& index, unsigned int numElements = 3, MStatus* status = nullptr) const;
    MMatrix asMatrix(unsigned int& index, MStatus* status = nullptr) const;
    MIntArray asIntArray(unsigned int& index, MStatus* status = nullptr) const;
    MDoubleArray asDoubleArray(unsigned int& index, MStatus* status = nullptr) const;
    const MStringArray asStringArray(unsigned int& index, MStatus* status = nullptr) const;
    // The index of the first argument that is the flag (with or without its "-"), or kInvalidArgIndex.
    unsigned int flagIndex(const char* shortFlag, const char* longFlag = nullptr) const;

    MStatus addArg(bool value);
    MStatus addArg(int value);
    MStatus addArg(double value);
    MStatus addArg(const MString& value);
    MStatus addArg(const MDistance& value);
    MStatus addArg(const MAngle& value);
    MStatus addArg(const MTime& value);
    MStatus addArg(const MVector& value);
    MStatus addArg(const MPoint& value);

    static const unsigned int kInvalidArgIndex;

private:
    friend struct MayaInternal::ApiAccess;
    std::vector<MayaInternal::ArgItem> fItems;
};

OPENMAYA_NAMESPACE_CLOSE
