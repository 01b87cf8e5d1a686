#pragma once
// Function set for numeric attributes: single values, pairs, triples, colours, points, addresses.
#include <maya/MApiNamespace.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnNumericData.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnNumericAttribute : public MFnAttribute {
public:
    MFnNumericAttribute() = default;
    MFnNumericAttribute(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnNumericAttribute(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kNumericAttribute; }

    MObject create(const MString& fullName, const MString& briefName, MFnNumericData::Type unitType,
                   double defaultValue = 0.0, MStatus* status = nullptr);
    MObject createColor(const MString& fullName, const MString& briefName, MStatus* status = nullptr);
    MObject createPoint(const MString& fullName, const MString& briefName, MStatus* status = nullptr);
    MObject createAddr(const MString& fullName, const MString& briefName, void* defaultValue = nullptr,
                       MStatus* status = nullptr);
    // Compound numeric attribute made of existing children.
    MObject create(const MString& fullName, const MString& briefName, const MObject& child1,
                   const MObject& child2, const MObject& child3 = MObject::kNullObj,
                   MStatus* status = nullptr);

    MFnNumericData::Type unitType(MStatus* status = nullptr) const;
    MObject child(unsigned int index, MStatus* status = nullptr) const;

    bool hasMin() const;
    bool hasMax() const;
    bool hasSoftMin() const;
    bool hasSoftMax() const;
    MStatus getMin(double& min1) const;
    MStatus getMin(double& min1, double& min2) const;
    MStatus getMin(double& min1, double& min2, double& min3) const;
    MStatus getMax(double& max1) const;
    MStatus getMax(double& max1, double& max2) const;
    MStatus getMax(double& max1, double& max2, double& max3) const;
    MStatus getSoftMin(double& min1) const;
    MStatus getSoftMax(double& max1) const;
    MStatus setMin(double min1);
    MStatus setMin(double min1, double min2);
    MStatus setMin(double min1, double min2, double min3);
    MStatus setMax(double max1);
    MStatus setMax(double max1, double max2);
    MStatus setMax(double max1, double max2, double max3);
    MStatus setSoftMin(double min1);
    MStatus setSoftMax(double max1);

    MStatus getDefault(bool& value);
    MStatus getDefault(char& value);
    MStatus getDefault(short& value);
    MStatus getDefault(int& value);
    MStatus getDefault(MInt64& value);
    MStatus getDefault(float& value);
    MStatus getDefault(double& value);
    MStatus getDefault(void*& value);
    MStatus getDefault(int& v1, int& v2);
    MStatus getDefault(float& v1, float& v2);
    MStatus getDefault(double& v1, double& v2);
    MStatus getDefault(short& v1, short& v2, short& v3);
    MStatus getDefault(int& v1, int& v2, int& v3);
    MStatus getDefault(float& v1, float& v2, float& v3);
    MStatus getDefault(double& v1, double& v2, double& v3);
    MStatus getDefault(double& v1, double& v2, double& v3, double& v4);
    MStatus setDefault(bool value);
    MStatus setDefault(char value);
    MStatus setDefault(short value);
    MStatus setDefault(int value);
    MStatus setDefault(MInt64 value);
    MStatus setDefault(float value);
    MStatus setDefault(double value);
    MStatus setDefault(void* value);
    MStatus setDefault(int v1, int v2);
    MStatus setDefault(float v1, float v2);
    MStatus setDefault(double v1, double v2);
    MStatus setDefault(short v1, short v2, short v3);
    MStatus setDefault(int v1, int v2, int v3);
    MStatus setDefault(float v1, float v2, float v3);
    MStatus setDefault(double v1, double v2, double v3);
    MStatus setDefault(double v1, double v2, double v3, double v4);

private:
    MStatus getLimit(int which, double* values, int count) const;
    MStatus setLimit(int which, const double* values, int count);
    MStatus getDefaultN(double* values, int count) const;
    MStatus setDefaultN(const double* values, int count);
};

OPENMAYA_NAMESPACE_CLOSE
