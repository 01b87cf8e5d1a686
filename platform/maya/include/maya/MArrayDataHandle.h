#pragma once
// Access to the elements of an array attribute in a node's data block.
#include <maya/MApiNamespace.h>
#include <maya/MDataHandle.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MArrayDataBuilder;

class MArrayDataHandle {
public:
    MArrayDataHandle(const MDataHandle& handle, MStatus* status = nullptr);
    MArrayDataHandle(const MArrayDataHandle&) = default;
    MArrayDataHandle& operator=(const MArrayDataHandle&) = default;

    MDataHandle inputValue(MStatus* status = nullptr);
    MDataHandle outputValue(MStatus* status = nullptr);
    MArrayDataHandle inputArrayValue(MStatus* status = nullptr);
    MArrayDataHandle outputArrayValue(MStatus* status = nullptr);
    MStatus next();
    unsigned int elementCount(MStatus* status = nullptr);
    unsigned int elementIndex(MStatus* status = nullptr);
    MStatus jumpToElement(unsigned int logicalIndex);
    MStatus jumpToArrayElement(unsigned int physicalIndex);
    MStatus setClean();
    MStatus setAllClean();
    MArrayDataBuilder builder(MStatus* status = nullptr);
    MStatus set(MArrayDataBuilder& builder);

private:
    friend class MayaInternal::DataAccess;
    MArrayDataHandle() = default;
    MDataHandle element(bool pull, MStatus* status);
    MayaInternal::NodeImpl* fNode = nullptr;
    MayaInternal::PlugData* fData = nullptr;
    const MayaInternal::Attribute* fAttr = nullptr;
    unsigned int fPosition = 0;
};

OPENMAYA_NAMESPACE_CLOSE
