#pragma once
// Queue of graph edits: doIt applies them in order, undoIt reverts what doIt did.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <functional>
#include <memory>
#include <vector>

namespace MayaInternal {
class ModifierOp;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDGModifier {
public:
    MDGModifier();
    virtual ~MDGModifier();
    MDGModifier(const MDGModifier&) = delete;
    MDGModifier& operator=(const MDGModifier&) = delete;

    MObject createNode(const MTypeId& typeId, MStatus* status = nullptr);
    MObject createNode(const MString& type, MStatus* status = nullptr);
    MStatus deleteNode(const MObject& node, bool includeParents = true);
    MStatus renameNode(const MObject& node, const MString& newName);
    MStatus connect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                    const MObject& destAttr);
    MStatus connect(const MPlug& source, const MPlug& dest);
    MStatus disconnect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                       const MObject& destAttr);
    MStatus disconnect(const MPlug& source, const MPlug& dest);
    MStatus addAttribute(const MObject& node, const MObject& attribute);
    MStatus removeAttribute(const MObject& node, const MObject& attribute);
    // Removes one element of an array plug; with breakConnections its connections go with it,
    // without, a connected element is refused. Undo brings the element back with its values and
    // connections.
    MStatus removeMultiInstance(const MPlug& plugToRemove, bool breakConnections);
    MStatus newPlugValue(const MPlug& plug, const MObject& value);
    MStatus newPlugValueBool(const MPlug& plug, bool value);
    MStatus newPlugValueChar(const MPlug& plug, char value);
    MStatus newPlugValueShort(const MPlug& plug, short value);
    MStatus newPlugValueInt(const MPlug& plug, int value);
    MStatus newPlugValueInt64(const MPlug& plug, MInt64 value);
    MStatus newPlugValueFloat(const MPlug& plug, float value);
    MStatus newPlugValueDouble(const MPlug& plug, double value);
    MStatus newPlugValueString(const MPlug& plug, const MString& value);
    MStatus newPlugValueMTime(const MPlug& plug, const MTime& value);
    MStatus newPlugValueMAngle(const MPlug& plug, const MAngle& value);
    MStatus newPlugValueMDistance(const MPlug& plug, const MDistance& value);
    MStatus setNodeLockState(const MObject& node, bool newState);
    // Queues script text: doIt runs it with its commands recorded here, undoIt reverses them.
    MStatus commandToExecute(const MString& command);
    // Queues Python text, recorded (not run) when doIt reaches it.
    MStatus pythonCommandToExecute(const MString& command);

    MStatus doIt();
    MStatus undoIt();

private:
    // Queues an operation; the DAG modifier adds its own kinds.
    friend class MDagModifier;
    void queue(std::unique_ptr<MayaInternal::ModifierOp> op);
    MStatus queuePlugValue(const MPlug& plug, const std::function<MStatus(MPlug&)>& set);
    std::vector<std::unique_ptr<MayaInternal::ModifierOp>> fOps;
    size_t fDone = 0;
};

OPENMAYA_NAMESPACE_CLOSE
