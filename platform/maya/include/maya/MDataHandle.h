#pragma once
// Access to one value of a node's data block.
#include <maya/MAngle.h>
#include <maya/MApiNamespace.h>
#include <maya/MDistance.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatVector.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MTime.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxData;
class MPlug;

OPENMAYA_NAMESPACE_CLOSE

namespace MayaInternal {
class NodeImpl;
struct PlugData;
class Attribute;
class DataAccess;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDataHandle {
public:
    MDataHandle() = default;

    bool isNumeric() const;
    bool isGeneric(bool& isNumeric, bool& isNull) const;
    MFnNumericData::Type numericType() const;
    MFnData::Type type() const;
    MObject attribute();
    MObject data();
    MStatus copy(const MDataHandle& source);
    void setClean();

    bool& asBool() const;
    char& asChar() const;
    unsigned char& asUChar() const;
    short& asShort() const;
    int& asInt() const;
    int& asLong() const { return asInt(); }
    MInt64& asInt64() const;
    float& asFloat() const;
    double& asDouble() const;
    void*& asAddr() const;
    short2& asShort2() const;
    short3& asShort3() const;
    int2& asInt2() const;
    int3& asInt3() const;
    float2& asFloat2() const;
    float3& asFloat3() const;
    double2& asDouble2() const;
    double3& asDouble3() const;
    double4& asDouble4() const;
    MVector& asVector() const;
    MFloatVector& asFloatVector() const;
    MMatrix& asMatrix() const;
    MFloatMatrix& asFloatMatrix() const;
    MString& asString() const;
    MTime asTime() const;
    MAngle asAngle() const;
    MDistance asDistance() const;
    MObject asMesh() const;
    MObject asNurbsCurve() const;
    MObject asNurbsSurface() const;
    MObject asMeshTransformed() const;
    MObject asNurbsCurveTransformed() const;
    MObject asNurbsSurfaceTransformed() const;
    MObject asSubdSurface() const;
    MPxData* asPluginData() const;
    // The world matrix that geometry data carries; identity for other data.
    const MMatrix& geometryTransformMatrix() const;

    void set(bool value);
    void set(char value);
    void set(short value);
    void set(int value);
    void set(MInt64 value);
    void set(float value);
    void set(double value);
    void set(const MMatrix& value);
    void set(const MFloatMatrix& value);
    void set(const MVector& value);
    void set(const MFloatVector& value);
    void set(short v1, short v2);
    void set(int v1, int v2);
    void set(float v1, float v2);
    void set(double v1, double v2);
    void set(short v1, short v2, short v3);
    void set(int v1, int v2, int v3);
    void set(float v1, float v2, float v3);
    void set(double v1, double v2, double v3);
    void set(const MString& value);
    void set(const MTime& value);
    void set(const MAngle& value);
    void set(const MDistance& value);
    MStatus set(const MObject& data);
    MStatus set(MPxData* data);
    void setBool(bool value) { set(value); }
    void setChar(char value) { set(value); }
    void setShort(short value) { set(value); }
    void setInt(int value) { set(value); }
    void setInt64(MInt64 value) { set(value); }
    void setFloat(float value) { set(value); }
    void setDouble(double value) { set(value); }
    void setAddr(void* value);
    void setMMatrix(const MMatrix& value) { set(value); }
    void setMFloatMatrix(const MFloatMatrix& value) { set(value); }
    void setMVector(const MVector& value) { set(value); }
    void setMFloatVector(const MFloatVector& value) { set(value); }
    void setString(const MString& value) { set(value); }
    void setMTime(const MTime& value) { set(value); }
    void setMAngle(const MAngle& value) { set(value); }
    void setMDistance(const MDistance& value) { set(value); }
    void set2Short(short v1, short v2) { set(v1, v2); }
    void set2Int(int v1, int v2) { set(v1, v2); }
    void set2Float(float v1, float v2) { set(v1, v2); }
    void set2Double(double v1, double v2) { set(v1, v2); }
    void set3Short(short v1, short v2, short v3) { set(v1, v2, v3); }
    void set3Int(int v1, int v2, int v3) { set(v1, v2, v3); }
    void set3Float(float v1, float v2, float v3) { set(v1, v2, v3); }
    void set3Double(double v1, double v2, double v3) { set(v1, v2, v3); }
    void set4Double(double v1, double v2, double v3, double v4);
    MStatus setMObject(const MObject& data) { return set(data); }
    void setGenericBool(bool value, bool force);
    void setGenericInt(int value, bool force);
    void setGenericFloat(float value, bool force);
    void setGenericDouble(double value, bool force);

    MDataHandle child(const MObject& attribute);
    MDataHandle child(const MPlug& plug);

private:
    friend class MayaInternal::DataAccess;
    MayaInternal::NodeImpl* fNode = nullptr;
    MayaInternal::PlugData* fData = nullptr;
    const MayaInternal::Attribute* fAttr = nullptr;
    int fComponent = -1;
};

OPENMAYA_NAMESPACE_CLOSE
