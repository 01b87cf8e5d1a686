#include "YmMavoClumpAttribute.h"

#include <maya/MArgList.h>


const MString YmMavoClumpAttribute::typeName("ymMavoClumpAttribute");
const MTypeId YmMavoClumpAttribute::id(0x115705);

YmMavoClumpAttribute::YmMavoClumpAttribute() : m_data(std::make_shared<YMavoClumpAttrData>()) {}

YmMavoClumpAttribute::~YmMavoClumpAttribute() = default;

void* YmMavoClumpAttribute::creator() { return new YmMavoClumpAttribute; }

MStatus YmMavoClumpAttribute::readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement) {
    return m_data->readASCII(argList, endOfTheLastParsedElement);
}

MStatus YmMavoClumpAttribute::readBinary(std::istream& in, unsigned int length) {
    return m_data->readBinary(in, length);
}

MStatus YmMavoClumpAttribute::writeASCII(std::ostream& out) { return m_data->writeASCII(out); }

MStatus YmMavoClumpAttribute::writeBinary(std::ostream& out) { return m_data->writeBinary(out); }

MStatus YmMavoClumpAttribute::readFromString(MString& text) { return m_data->readFromString(text); }

void YmMavoClumpAttribute::copySplineAttr(const YMavoClumpAttrData::Ramp& src, YMavoClumpAttrData::Ramp& dst) {
    if (&src == &dst) return;
    dst.clear();
    for (const auto& [position, key] : src) dst[position] = key;
}

void YmMavoClumpAttribute::copy(const MPxData& src) {
    if (src.typeId() != id) return;
    const auto* other = dynamic_cast<const YmMavoClumpAttribute*>(&src);
    if (!other || !other->m_data || other->m_data == m_data) return;
    // Into the object the pointer already holds: everyone sharing it sees the new parameters.
    *m_data = *other->m_data;
}
