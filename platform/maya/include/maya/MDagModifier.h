#pragma once
// Queue of DAG edits: node creation under a parent (a shape gets a transform) and reparenting.
#include <maya/MApiNamespace.h>
#include <maya/MDGModifier.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDagModifier : public MDGModifier {
public:
    MDagModifier() = default;
    ~MDagModifier() override = default;

    // Makes the node now; it enters the scene at doIt. A shape without a parent gets a new transform,
    // which is returned.
    MObject createNode(const MTypeId& typeId, const MObject& parent = MObject::kNullObj,
                       MStatus* status = nullptr);
    MObject createNode(const MString& type, const MObject& parent = MObject::kNullObj,
                       MStatus* status = nullptr);
    // Moves the node under `newParent` (the world when null).
    MStatus reparentNode(const MObject& node, const MObject& newParent = MObject::kNullObj);
};

OPENMAYA_NAMESPACE_CLOSE
