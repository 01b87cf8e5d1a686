#pragma once
// The result of a command run through the host's script interpreter.
#include <maya/MApiNamespace.h>
#include <maya/MDoubleArray.h>
#include <maya/MInt64Array.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MVector.h>

#include <memory>

namespace MayaInternal {
struct ScriptValue;
struct ApiAccess;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MCommandResult {
public:
    enum Type {
        kInvalid = 0,
        kInt,
        kInt64,
        kIntArray,
        kInt64Array,
        kDouble,
        kDoubleArray,
        kString,
        kStringArray,
        kVector,
        kVectorArray,
        kMatrix,
        kMatrixArray
    };

    MCommandResult(MStatus* status = nullptr);
    MCommandResult(const MCommandResult& other);
    MCommandResult& operator=(const MCommandResult& other);
    virtual ~MCommandResult();

    Type resultType(MStatus* status = nullptr) const;
    // Each getter fails with kInvalidParameter when the result is of another type.
    MStatus getResult(int& result) const;
    MStatus getResult(MInt64& result) const;
    MStatus getResult(MIntArray& result) const;
    MStatus getResult(MInt64Array& result) const;
    MStatus getResult(double& result) const;
    MStatus getResult(MDoubleArray& result) const;
    MStatus getResult(MString& result) const;
    MStatus getResult(MStringArray& result) const;
    MStatus getResult(MVector& result) const;
    MString stringResult(MStatus* status = nullptr) const;

private:
    friend struct MayaInternal::ApiAccess;
    void setValue(const MayaInternal::ScriptValue& value);
    std::unique_ptr<MayaInternal::ScriptValue> fValue;
};

OPENMAYA_NAMESPACE_CLOSE
