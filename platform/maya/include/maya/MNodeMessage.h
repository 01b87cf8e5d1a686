#pragma once
// Callbacks on one node: attribute changes, dirty plugs, renames, deletion.
#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MNodeMessage : public MMessage {
public:
    enum AttributeMessage {
        kConnectionMade = 0x01,
        kConnectionBroken = 0x02,
        kAttributeEval = 0x04,
        kAttributeSet = 0x08,
        kAttributeLocked = 0x10,
        kAttributeUnlocked = 0x20,
        kAttributeAdded = 0x40,
        kAttributeRemoved = 0x80,
        kAttributeRenamed = 0x100,
        kAttributeKeyable = 0x200,
        kAttributeUnkeyable = 0x400,
        kIncomingDirection = 0x800,
        kAttributeArrayAdded = 0x1000,
        kAttributeArrayRemoved = 0x2000,
        kOtherPlugSet = 0x4000,
        kLast = 0x8000
    };

    using MAttr2PlugFunction = void (*)(AttributeMessage msg, MPlug& plug, MPlug& otherPlug,
                                        void* clientData);
    using MAttrPlugFunction = void (*)(AttributeMessage msg, MPlug& plug, void* clientData);

    static MCallbackId addAttributeChangedCallback(MObject& node, MAttr2PlugFunction func,
                                                   void* clientData = nullptr, MStatus* status = nullptr);
    static MCallbackId addAttributeAddedOrRemovedCallback(MObject& node, MAttrPlugFunction func,
                                                          void* clientData = nullptr,
                                                          MStatus* status = nullptr);
    static MCallbackId addNodeDirtyCallback(MObject& node, MBasicFunction func, void* clientData = nullptr,
                                            MStatus* status = nullptr);
    static MCallbackId addNodeDirtyCallback(MObject& node, MNodeFunction func, void* clientData = nullptr,
                                            MStatus* status = nullptr);
    static MCallbackId addNodeDirtyPlugCallback(MObject& node, MNodePlugFunction func,
                                                void* clientData = nullptr, MStatus* status = nullptr);
    static MCallbackId addNameChangedCallback(MObject& node, MNodeStringFunction func,
                                              void* clientData = nullptr, MStatus* status = nullptr);
    static MCallbackId addNodeAboutToDeleteCallback(MObject& node, MNodeModifierFunction func,
                                                    void* clientData = nullptr, MStatus* status = nullptr);
    static MCallbackId addNodePreRemovalCallback(MObject& node, MNodeFunction func,
                                                 void* clientData = nullptr, MStatus* status = nullptr);
    static MCallbackId addNodeDestroyedCallback(MObject& node, MBasicFunction func,
                                                void* clientData = nullptr, MStatus* status = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE
