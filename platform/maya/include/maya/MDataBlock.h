#pragma once
// The storage of one node's attribute values, as compute sees it.
#include <maya/MApiNamespace.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>

namespace MayaInternal {
class Graph;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDGContext;

class MPxNode;

class MDataBlock {
public:

    // The value of an input: pulled through connections and evaluated first.
    MDataHandle inputValue(const MPlug& plug, MStatus* status = nullptr);
    MDataHandle inputValue(const MObject& attribute, MStatus* status = nullptr);
    // The storage of an output, without evaluation.
    MDataHandle outputValue(const MPlug& plug, MStatus* status = nullptr);
    MDataHandle outputValue(const MObject& attribute, MStatus* status = nullptr);
    MArrayDataHandle inputArrayValue(const MPlug& plug, MStatus* status = nullptr);
    MArrayDataHandle inputArrayValue(const MObject& attribute, MStatus* status = nullptr);
    MArrayDataHandle outputArrayValue(const MPlug& plug, MStatus* status = nullptr);
    MArrayDataHandle outputArrayValue(const MObject& attribute, MStatus* status = nullptr);
    MStatus setClean(const MPlug& plug);
    MStatus setClean(const MObject& attribute);
    bool isClean(const MObject& attribute, MStatus* status = nullptr);
    bool isClean(const MPlug& plug, MStatus* status = nullptr);
    MDGContext context(MStatus* status = nullptr);
    MStatus setContext(const MDGContext& context);

private:
    friend class MPxNode;
    friend class MayaInternal::Graph;
    // Only the host hands out blocks: the block of one node.
    explicit MDataBlock(MayaInternal::NodeImpl* node) : fNode(node) {}
    MayaInternal::NodeImpl* fNode = nullptr;
};

OPENMAYA_NAMESPACE_CLOSE
