#pragma once
// Notifications of named host events; the one this host raises is "SelectionChanged".
#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MString;
class MStringArray;

class MEventMessage : public MMessage {
public:
    /// Calls `function` whenever the named event happens; fails with kInvalidParameter for a name
    /// the host does not know or a missing function.
    static MCallbackId addEventCallback(const MString& event, MMessage::MBasicFunction function,
                                        void* clientData = nullptr, MStatus* status = nullptr);
    /// The names of the events the host raises.
    static void getEventNames(MStringArray& names);
};

OPENMAYA_NAMESPACE_CLOSE
