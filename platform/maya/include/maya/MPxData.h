/*
 * Defines what a custom data type must supply: copy, typeId and name are pure virtual, while the
 * four read and write methods have defaults to override.
 */
#pragma once
// Base class of plug-in data types stored on attributes and written into scene files.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <iosfwd>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MArgList;

class MPxData {
public:
    enum Type { kData, kGeometryData, kLast };

    MPxData() = default;
    virtual ~MPxData() = default;

    virtual MStatus readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement);
    virtual MStatus readBinary(std::istream& in, unsigned int length);
    virtual MStatus writeASCII(std::ostream& out);
    virtual MStatus writeBinary(std::ostream& out);
    // An override receives the base type and must cast src to its own class before copying fields.
    virtual void copy(const MPxData& src) = 0;
    virtual MTypeId typeId() const = 0;
    virtual MString name() const = 0;
};

OPENMAYA_NAMESPACE_CLOSE
