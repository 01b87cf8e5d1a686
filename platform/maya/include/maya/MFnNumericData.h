#pragma once
// Function set for numeric data objects, and the numeric type codes.
#include <maya/MApiNamespace.h>
#include <maya/MFnData.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnNumericData : public MFnData {
public:
    enum Type {
        kInvalid = 0,
        kBoolean,
        kByte,
        kChar,
        kShort,
        k2Short,
        k3Short,
        kLong,
        kInt = kLong,
        k2Long,
        k2Int = k2Long,
        k3Long,
        k3Int = k3Long,
        kInt64,
        kFloat,
        k2Float,
        k3Float,
        kDouble,
        k2Double,
        k3Double,
        k4Double,
        kAddr,
        kLast
    };

    MFnNumericData() = default;
    MFnNumericData(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNumericData(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kNumericData; }

    MObject create(Type dataType, MStatus* status = nullptr);
    Type numericType(MStatus* status = nullptr);

    MStatus getData(short& v1, short& v2);
    MStatus getData(int& v1, int& v2);
    MStatus getData(float& v1, float& v2);
    MStatus getData(double& v1, double& v2);
    MStatus getData(short& v1, short& v2, short& v3);
    MStatus getData(int& v1, int& v2, int& v3);
    MStatus getData(float& v1, float& v2, float& v3);
    MStatus getData(double& v1, double& v2, double& v3);
    MStatus getData(double& v1, double& v2, double& v3, double& v4);
    MStatus setData(short v1, short v2);
    MStatus setData(int v1, int v2);
    MStatus setData(float v1, float v2);
    MStatus setData(double v1, double v2);
    MStatus setData(short v1, short v2, short v3);
    MStatus setData(int v1, int v2, int v3);
    MStatus setData(float v1, float v2, float v3);
    MStatus setData(double v1, double v2, double v3);
    MStatus setData(double v1, double v2, double v3, double v4);

private:
    MStatus getN(double* out, int count);
    MStatus setN(const double* in, int count);
};

OPENMAYA_NAMESPACE_CLOSE
