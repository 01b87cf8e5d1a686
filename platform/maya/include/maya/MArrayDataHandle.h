#pragma once
// Access to the elements of an array attribute in a node's data block.
#include <maya/MApiNamespace.h>
#include <maya/MDataHandle.h>

#include <cstddef>
#include <cstdint>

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
    bool keyAt(unsigned int position, unsigned int& key);
    MayaInternal::NodeImpl* fNode = nullptr;
    MayaInternal::PlugData* fData = nullptr;
    const MayaInternal::Attribute* fAttr = nullptr;
    unsigned int fPosition = 0;
    // The last element reached by position, so that a walk through the elements in order steps
    // from it instead of counting from the first again; kept by key, checked against the array's
    // size and the graph's count of changes to its levels.
    bool fHaveLast = false;
    unsigned int fLastPosition = 0;
    unsigned int fLastKey = 0;
    std::size_t fLastSize = 0;
    std::uint64_t fLastChanges = 0;
};

OPENMAYA_NAMESPACE_CLOSE
