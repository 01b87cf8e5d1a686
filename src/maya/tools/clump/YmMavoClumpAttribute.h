#pragma once

// The data type of the clump parameters on curve sets and on the fur node's `clumpAttributes`.
// The type is registered so that the fur node can declare its attributes; the parameters and their
// scene-file forms come with the clump tool. Until then a value carries nothing and reading one from
// a scene file is refused rather than silently dropped.

#include <maya/MPxData.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class YmMavoClumpAttribute : public MPxData {
public:
    static void* creator();

    MStatus readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement) override;
    MStatus readBinary(std::istream& in, unsigned int length) override;
    void copy(const MPxData&) override {}
    MTypeId typeId() const override { return id; }
    MString name() const override { return typeName; }

    static const MString typeName;
    static const MTypeId id;
};
