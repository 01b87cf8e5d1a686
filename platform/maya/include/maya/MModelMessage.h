#pragma once
// Notifications of model changes: the active selection list.
#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MModelMessage : public MMessage {
public:
    enum Message { kActiveListModified = 0 };

    static MCallbackId addCallback(Message message, MMessage::MBasicFunction function,
                                   void* clientData = nullptr, MStatus* status = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE
