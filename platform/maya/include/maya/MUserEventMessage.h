#pragma once
// Named events that plug-ins register, post and listen to.
#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MUserEventMessage : public MMessage {
public:
    static MStatus registerUserEvent(const MString& event);
    static bool isUserEvent(const MString& event);
    static MStatus deregisterUserEvent(const MString& event);
    static MStatus postUserEvent(const MString& event, void* clientData = nullptr);
    static MCallbackId addUserEventCallback(const MString& event, MBasicFunction func,
                                            void* clientData = nullptr, MStatus* status = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE
