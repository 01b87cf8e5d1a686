#pragma once
// Callbacks on the whole graph: nodes added and removed by type, connections, time changes.
#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDGMessage : public MMessage {
public:
    static MCallbackId addTimeChangeCallback(MTimeFunction func, void* clientData = nullptr,
                                             MStatus* status = nullptr);
    static MCallbackId addNodeAddedCallback(MNodeFunction func, const MString& nodeType = "dependNode",
                                            void* clientData = nullptr, MStatus* status = nullptr);
    static MCallbackId addNodeRemovedCallback(MNodeFunction func, const MString& nodeType = "dependNode",
                                              void* clientData = nullptr, MStatus* status = nullptr);
    static MCallbackId addConnectionCallback(MPlugFunction func, void* clientData = nullptr,
                                             MStatus* status = nullptr);
    static MCallbackId addPreConnectionCallback(MPlugFunction func, void* clientData = nullptr,
                                                MStatus* status = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE
