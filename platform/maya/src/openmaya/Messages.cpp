// Registration of callbacks with the message classes.
#include <maya/MDGMessage.h>
#include <maya/MMessage.h>
#include <maya/MNodeMessage.h>
#include <maya/MSceneMessage.h>
#include <maya/MUserEventMessage.h>

#include <algorithm>

#include "detail/Callbacks.h"
#include "detail/NodeImpl.h"

using MayaInternal::CallbackEntry;
using MayaInternal::CallbackKind;
using MayaInternal::Callbacks;

namespace {

// Every registration here ends up in this function. It packs the callback into a CallbackEntry and
// hands it to the shared Callbacks registry, which issues the id. A null function gives id 0 and
// kInvalidParameter, and nothing is registered. status may be null.
template <class Fn>
MCallbackId addEntry(CallbackKind kind, Fn fn, void* clientData, MStatus* status,
                     const MayaInternal::NodeImpl* node, const std::string& filter = std::string(),
                     int message = 0) {
    if (!fn) {
        if (status) *status = MStatus::kInvalidParameter;
        return 0;
    }
    CallbackEntry e;
    e.kind = kind;
    // The function's type is erased here, so kind is the only record of its signature. Whoever
    // calls it must cast back to the type that goes with that kind; a callback type with a new
    // signature therefore needs a kind of its own.
    e.function = reinterpret_cast<void*>(fn);
    e.clientData = clientData;
    // Null for callbacks that aren't tied to one node.
    e.node = node;
    e.filter = filter;
    e.message = message;
    if (status) *status = MStatus::kSuccess;
    return Callbacks::instance().add(e);
}

// Registers a callback for a single node. The node is checked before the function, and both
// failures give id 0 and kInvalidParameter.
template <class Fn>
MCallbackId addNodeEntry(CallbackKind kind, MObject& node, Fn fn, void* clientData, MStatus* status) {
    auto impl = MayaInternal::nodeOf(node);
    if (!impl) {
        if (status) *status = MStatus::kInvalidParameter;
        return 0;
    }
    // Only the bare pointer goes into the entry, so a registration doesn't keep its node alive.
    return addEntry(kind, fn, clientData, status, impl.get());
}

}  // namespace

MStatus MMessage::removeCallback(MCallbackId id) {
    return Callbacks::instance().remove(id) ? MStatus::kSuccess : MStatus::kFailure;
}

// One failed removal doesn't stop the others: the rest are still tried and kFailure is reported at
// the end. The array itself isn't emptied, so the caller still holds the old ids afterwards.
MStatus MMessage::removeCallbacks(MCallbackIdArray& ids) {
    MStatus result = MStatus::kSuccess;
    for (MCallbackId id : ids)
        if (!Callbacks::instance().remove(id)) result = MStatus::kFailure;
    return result;
}

// Asks the registry which callback is current. The status is success whatever id comes back, so it
// can't tell whether a callback is running.
MCallbackId MMessage::currentCallbackId(MStatus* status) {
    if (status) *status = MStatus::kSuccess;
    return Callbacks::instance().current();
}

MStatus MMessage::nodeCallbacks(const MObject& node, MCallbackIdArray& ids) {
    auto impl = MayaInternal::nodeOf(node);
    if (!impl) return MStatus::kInvalidParameter;
    // Cleared only once the node has been resolved: an invalid node leaves the caller's array as
    // it was, while a node without callbacks gives an empty one.
    ids.clear();
    for (MCallbackId id : Callbacks::instance().idsOf(impl.get())) ids.append(id);
    return MStatus::kSuccess;
}

// This and the other MNodeMessage calls differ only in the kind they pass on; addNodeEntry does
// the checking for all of them.
MCallbackId MNodeMessage::addAttributeChangedCallback(MObject& node, MAttr2PlugFunction func,
                                                      void* clientData, MStatus* status) {
    return addNodeEntry(CallbackKind::AttributeChanged, node, func, clientData, status);
}

MCallbackId MNodeMessage::addAttributeAddedOrRemovedCallback(MObject& node, MAttrPlugFunction func,
                                                             void* clientData, MStatus* status) {
    return addNodeEntry(CallbackKind::AttributeAddedOrRemoved, node, func, clientData, status);
}

MCallbackId MNodeMessage::addNodeDirtyCallback(MObject& node, MBasicFunction func, void* clientData,
                                               MStatus* status) {
    return addNodeEntry(CallbackKind::NodeDirty, node, func, clientData, status);
}

// Same event as the overload above, but the function also takes a node. The separate kind
// NodeDirtyNode keeps the two signatures apart once the pointer type is erased.
MCallbackId MNodeMessage::addNodeDirtyCallback(MObject& node, MNodeFunction func, void* clientData,
                                               MStatus* status) {
    return addNodeEntry(CallbackKind::NodeDirtyNode, node, func, clientData, status);
}

// The third form of the dirty callback, with a plug in its signature and again its own kind.
MCallbackId MNodeMessage::addNodeDirtyPlugCallback(MObject& node, MNodePlugFunction func, void* clientData,
                                                   MStatus* status) {
    return addNodeEntry(CallbackKind::NodeDirtyPlug, node, func, clientData, status);
}

MCallbackId MNodeMessage::addNameChangedCallback(MObject& node, MNodeStringFunction func, void* clientData,
                                                 MStatus* status) {
    return addNodeEntry(CallbackKind::NameChanged, node, func, clientData, status);
}

// AboutToDelete, PreRemoval and Destroyed are separate kinds with separate registrations, so a
// client interested in several of these stages must register for each and remove each id.
MCallbackId MNodeMessage::addNodeAboutToDeleteCallback(MObject& node, MNodeModifierFunction func,
                                                       void* clientData, MStatus* status) {
    return addNodeEntry(CallbackKind::AboutToDelete, node, func, clientData, status);
}

MCallbackId MNodeMessage::addNodePreRemovalCallback(MObject& node, MNodeFunction func, void* clientData,
                                                    MStatus* status) {
    return addNodeEntry(CallbackKind::PreRemoval, node, func, clientData, status);
}

// Takes a basic function, which is handed no node, so a client that must know which node it was
// has to put that in clientData.
MCallbackId MNodeMessage::addNodeDestroyedCallback(MObject& node, MBasicFunction func, void* clientData,
                                                   MStatus* status) {
    return addNodeEntry(CallbackKind::Destroyed, node, func, clientData, status);
}

MCallbackId MDGMessage::addTimeChangeCallback(MTimeFunction func, void* clientData, MStatus* status) {
    return addEntry(CallbackKind::TimeChange, func, clientData, status, nullptr);
}

// The node type is kept as the entry's filter string and isn't checked here, so an unknown type
// name still yields an id.
MCallbackId MDGMessage::addNodeAddedCallback(MNodeFunction func, const MString& nodeType, void* clientData,
                                             MStatus* status) {
    return addEntry(CallbackKind::NodeAdded, func, clientData, status, nullptr, nodeType.asChar());
}

MCallbackId MDGMessage::addNodeRemovedCallback(MNodeFunction func, const MString& nodeType, void* clientData,
                                               MStatus* status) {
    return addEntry(CallbackKind::NodeRemoved, func, clientData, status, nullptr, nodeType.asChar());
}

// Covers connections anywhere in the graph: no node and no filter are stored.
// addPreConnectionCallback takes the same function type but uses its own kind.
MCallbackId MDGMessage::addConnectionCallback(MPlugFunction func, void* clientData, MStatus* status) {
    return addEntry(CallbackKind::Connection, func, clientData, status, nullptr);
}

MCallbackId MDGMessage::addPreConnectionCallback(MPlugFunction func, void* clientData, MStatus* status) {
    return addEntry(CallbackKind::PreConnection, func, clientData, status, nullptr);
}

// The scene registrations store msg as a plain number in the entry, next to a kind that gives the
// function's signature. One message can therefore have callbacks of several kinds. Any msg is
// accepted here.
MCallbackId MSceneMessage::addCallback(Message msg, MBasicFunction func, void* clientData, MStatus* status) {
    return addEntry(CallbackKind::Scene, func, clientData, status, nullptr, std::string(), msg);
}

// Uses a check function instead of a basic one, hence the separate kind. Like addCallback it
// doesn't restrict msg.
MCallbackId MSceneMessage::addCheckCallback(Message msg, MCheckFunction func, void* clientData,
                                            MStatus* status) {
    return addEntry(CallbackKind::SceneCheck, func, clientData, status, nullptr, std::string(), msg);
}

MCallbackId MSceneMessage::addCheckFileCallback(Message msg, MCheckFileFunction func, void* clientData,
                                                MStatus* status) {
    // Only the checks of operations on a file have one to show.
    switch (msg) {
        case kBeforeOpenCheck:
        case kBeforeSaveCheck:
        case kBeforeImportCheck:
        case kBeforeExportCheck:
        case kBeforeLoadReferenceCheck:
        case kBeforeCreateReferenceCheck:
            return addEntry(CallbackKind::SceneCheckFile, func, clientData, status, nullptr, std::string(),
                            msg);
        // For example, addCheckFileCallback with kAfterLoadReference ends here: nothing is
        // registered, and the caller gets id 0 with kInvalidParameter.
        default:
            if (status) *status = MStatus::kInvalidParameter;
            return 0;
    }
}

MCallbackId MSceneMessage::addReferenceCallback(Message msg, MObjectFileFunction func, void* clientData,
                                                MStatus* status) {
    // Only these ten messages about creating, loading and unloading references are taken. The
    // matching checks, such as kBeforeLoadReferenceCheck, are refused here and belong to
    // addCheckReferenceCallback.
    switch (msg) {
        case kBeforeCreateReference:
        case kAfterCreateReference:
        case kBeforeCreateReferenceAndRecordEdits:
        case kAfterCreateReferenceAndRecordEdits:
        case kBeforeLoadReference:
        case kAfterLoadReference:
        case kBeforeLoadReferenceAndRecordEdits:
        case kAfterLoadReferenceAndRecordEdits:
        case kBeforeUnloadReference:
        case kAfterUnloadReference:
            return addEntry(CallbackKind::SceneReference, func, clientData, status, nullptr, std::string(),
                            msg);
        default:
            if (status) *status = MStatus::kInvalidParameter;
            return 0;
    }
}

MCallbackId MSceneMessage::addCheckReferenceCallback(Message msg, MCheckObjectFileFunction func,
                                                     void* clientData, MStatus* status) {
    // addCheckFileCallback accepts these two messages as well. The kinds differ, so both sorts of
    // callback can be registered for the same message side by side.
    if (msg != kBeforeCreateReferenceCheck && msg != kBeforeLoadReferenceCheck) {
        if (status) *status = MStatus::kInvalidParameter;
        return 0;
    }
    return addEntry(CallbackKind::SceneCheckReference, func, clientData, status, nullptr, std::string(), msg);
}

MCallbackId MSceneMessage::addStringArrayCallback(Message msg, MStringArrayFunction func, void* clientData,
                                                  MStatus* status) {
    return addEntry(CallbackKind::SceneStringArray, func, clientData, status, nullptr, std::string(), msg);
}

// Adds a name to the list that the other user event calls consult. Empty names and names already
// present are refused with kFailure, so each name is listed once and deregisterUserEvent needs to
// erase just one entry. Names are compared as whole strings, so case matters.
MStatus MUserEventMessage::registerUserEvent(const MString& event) {
    auto& events = Callbacks::instance().userEvents;
    if (event.length() == 0 || std::find(events.begin(), events.end(), event.asChar()) != events.end())
        return MStatus::kFailure;
    events.emplace_back(event.asChar());
    return MStatus::kSuccess;
}

bool MUserEventMessage::isUserEvent(const MString& event) {
    const auto& events = Callbacks::instance().userEvents;
    return std::find(events.begin(), events.end(), event.asChar()) != events.end();
}

// Drops only the name. Callbacks added for the event aren't removed here, but posting it fails
// until the name is registered again.
MStatus MUserEventMessage::deregisterUserEvent(const MString& event) {
    auto& events = Callbacks::instance().userEvents;
    auto it = std::find(events.begin(), events.end(), event.asChar());
    if (it == events.end()) return MStatus::kFailure;
    events.erase(it);
    return MStatus::kSuccess;
}

// The event must be registered first. Success means that it was passed to the registry, not that a
// callback was there to receive it. The clientData here comes from the poster and is separate from
// the pointer given to addUserEventCallback.
MStatus MUserEventMessage::postUserEvent(const MString& event, void* clientData) {
    if (!isUserEvent(event)) return MStatus::kFailure;
    Callbacks::instance().userEvent(event.asChar(), clientData);
    return MStatus::kSuccess;
}

MCallbackId MUserEventMessage::addUserEventCallback(const MString& event, MBasicFunction func,
                                                    void* clientData, MStatus* status) {
    // An unregistered event gives kFailure, while a null function on a registered event gives
    // kInvalidParameter from addEntry, so the status tells the two apart.
    if (!isUserEvent(event)) {
        if (status) *status = MStatus::kFailure;
        return 0;
    }
    // The event name serves as the filter that ties the entry to its event.
    return addEntry(CallbackKind::UserEvent, func, clientData, status, nullptr, event.asChar());
}
