#include "YmMavoClumpAttribute.h"

#include <maya/MArgList.h>

const MString YmMavoClumpAttribute::typeName("ymMavoClumpAttribute");
const MTypeId YmMavoClumpAttribute::id(4439, 5);

void* YmMavoClumpAttribute::creator() { return new YmMavoClumpAttribute; }

MStatus YmMavoClumpAttribute::readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement) {
    if (argList.length() == 0) return MStatus::kSuccess;
    endOfTheLastParsedElement = 0;
    return MStatus::kFailure;
}

MStatus YmMavoClumpAttribute::readBinary(std::istream&, unsigned int length) {
    return length == 0 ? MStatus::kSuccess : MStatus::kFailure;
}
