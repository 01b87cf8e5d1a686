#pragma once

// The Maya data type of the clump parameters, kept on the clump curve set node and on the fur node's
// `clumpAttributes`. A value holds its parameters through a shared pointer so that clump application
// can keep reading them on its worker threads while the value lives on in the scene.

#include <maya/MPxData.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <memory>

#include "YMavoClumpAttrData.h"

class YmMavoClumpAttribute : public MPxData {
public:
    YmMavoClumpAttribute();
    ~YmMavoClumpAttribute() override;

    /// A value with default parameters; the factory Maya calls.
    static void* creator();

    MStatus readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement) override;
    /// Reads the record of `length` bytes, never beyond it.
    MStatus readBinary(std::istream& in, unsigned int length) override;
    MStatus writeASCII(std::ostream& out) override;
    MStatus writeBinary(std::ostream& out) override;
    /// Deep copy into the parameters this value already holds; a value of another type changes nothing.
    void copy(const MPxData& src) override;
    MTypeId typeId() const override { return id; }
    MString name() const override { return typeName; }

    /// The one-line text form (the ASCII form's tokens, split at spaces).
    MStatus readFromString(MString& text);
    /// The parameters, shared with the caller.
    std::shared_ptr<YMavoClumpAttrData> data() const { return m_data; }

    /// Empties `dst` and gives it every key of `src`.
    static void copySplineAttr(const YMavoClumpAttrData::Ramp& src, YMavoClumpAttrData::Ramp& dst);

    static const MString typeName;
    static const MTypeId id;

private:
    std::shared_ptr<YMavoClumpAttrData> m_data;
};
