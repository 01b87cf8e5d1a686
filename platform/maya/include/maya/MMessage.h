#pragma once
// Base of the message classes: callback signatures and callback removal.
#include <maya/MApiNamespace.h>
#include <maya/MCallbackIdArray.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPlug;
class MTime;
class MDGModifier;
class MStringArray;
class MFileObject;

class MMessage {
public:
    enum Action { kDefaultAction, kDoNotDoAction, kDoAction };

    using MBasicFunction = void (*)(void* clientData);
    using MCheckFunction = void (*)(bool* retCode, void* clientData);
    using MCheckFileFunction = void (*)(bool* retCode, MFileObject& file, void* clientData);
    using MObjectFileFunction = void (*)(const MObject& object, const MFileObject& file, void* clientData);
    using MCheckObjectFileFunction = void (*)(bool* retCode, const MObject& referenceNode, MFileObject& file,
                                              void* clientData);
    using MNodeFunction = void (*)(MObject& node, void* clientData);
    using MStringFunction = void (*)(const MString& str, void* clientData);
    using MTwoStringFunction = void (*)(const MString& str1, const MString& str2, void* clientData);
    using MStringArrayFunction = void (*)(const MStringArray& strs, void* clientData);
    using MTimeFunction = void (*)(MTime& time, void* clientData);
    using MPlugFunction = void (*)(MPlug& srcPlug, MPlug& destPlug, bool made, void* clientData);
    using MNodePlugFunction = void (*)(MObject& node, MPlug& plug, void* clientData);
    using MNodeStringFunction = void (*)(MObject& node, const MString& str, void* clientData);
    using MNodeModifierFunction = void (*)(MObject& node, MDGModifier& modifier, void* clientData);
    using MModifierFunction = void (*)(MDGModifier& modifier, void* clientData);
    using MStateFunction = void (*)(bool state, void* clientData);

    static MStatus removeCallback(MCallbackId id);
    static MStatus removeCallbacks(MCallbackIdArray& ids);
    static MCallbackId currentCallbackId(MStatus* status = nullptr);
    static MStatus nodeCallbacks(const MObject& node, MCallbackIdArray& ids);
};

OPENMAYA_NAMESPACE_CLOSE
