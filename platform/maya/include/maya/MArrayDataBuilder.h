#pragma once
// Builds the elements of an array attribute's data, to hand to an MArrayDataHandle.
#include <maya/MApiNamespace.h>
#include <maya/MArrayDataHandle.h>

#include <map>
#include <memory>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDataBlock;

class MArrayDataBuilder {
public:
    MArrayDataBuilder(const MObject& attribute, unsigned int numElements, MStatus* status = nullptr);
    MArrayDataBuilder(MDataBlock* block, const MObject& attribute, unsigned int numElements,
                      MStatus* status = nullptr);
    MArrayDataBuilder(const MArrayDataBuilder&) = default;
    MArrayDataBuilder& operator=(const MArrayDataBuilder&) = default;

    MDataHandle addLast(MStatus* status = nullptr);
    MDataHandle addElement(unsigned int index, MStatus* status = nullptr);
    MArrayDataHandle addLastArray(MStatus* status = nullptr);
    MArrayDataHandle addElementArray(unsigned int index, MStatus* status = nullptr);
    MStatus removeElement(unsigned int index);
    unsigned int elementCount(MStatus* status = nullptr) const;
    MStatus growArray(unsigned int amount);
    MStatus setGrowSize(unsigned int) { return MStatus::kSuccess; }

private:
    friend class MArrayDataHandle;
    friend class MayaInternal::DataAccess;
    MArrayDataBuilder() = default;
    MayaInternal::NodeImpl* fNode = nullptr;
    const MayaInternal::Attribute* fAttr = nullptr;
    // The array-level data the builder fills: the node's own, or a private one.
    MayaInternal::PlugData* fTarget = nullptr;
    std::shared_ptr<MayaInternal::PlugData> fOwned;
};

OPENMAYA_NAMESPACE_CLOSE
