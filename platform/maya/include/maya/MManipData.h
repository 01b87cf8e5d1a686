#pragma once
// A value a manipulator conversion returns: simple (bool, short, int, unsigned, float, double) or an
// MObject of data made by an MFnData function set.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MManipData {
public:
    MManipData();
    ~MManipData();
    MManipData(const MManipData&);
    MManipData(bool);
    MManipData(short);
    MManipData(int);
    MManipData(unsigned int);
    MManipData(float);
    MManipData(double);
    MManipData(const MObject&);
    MManipData& operator=(const MManipData&);
    MManipData& operator=(bool);
    MManipData& operator=(short);
    MManipData& operator=(int);
    MManipData& operator=(unsigned int);
    MManipData& operator=(float);
    MManipData& operator=(double);
    MManipData& operator=(const MObject&);

    bool isSimple() const;
    // Simple values convert between the simple types; complex data reads as zero.
    bool asBool() const;
    short asShort() const;
    int asLong() const;
    unsigned int asUnsigned() const;
    float asFloat() const;
    double asDouble() const;
    // The data object, or the null object for simple data.
    MObject asMObject() const;
    static const char* className();

private:
    bool fSimple = true;
    double fValue = 0.0;
    MObject fObject;
};

OPENMAYA_NAMESPACE_CLOSE
