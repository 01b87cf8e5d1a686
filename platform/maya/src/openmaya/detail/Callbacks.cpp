/*
 * Keeps the registered message callbacks in one table and calls the matching ones when something
 * happens in the scene. Each notice builds a match test and a call wrapper and hands both to
 * dispatch, which selects the entries, looks each up again and tracks the one running. The wrapper
 * casts the stored function back to the signature of its kind, so an entry must be added with a
 * function of exactly that signature. Scene checks also gather a yes or no, and some may replace
 * the file path the operation uses.
 */
#include "detail/Callbacks.h"

#include <maya/MDGMessage.h>
#include <maya/MFileObject.h>
#include <maya/MModelMessage.h>
#include <maya/MNodeMessage.h>
#include <maya/MSceneMessage.h>

#include <algorithm>

#include "detail/NodeImpl.h"
#include "detail/NodeRegistry.h"

namespace MayaInternal {

Callbacks& Callbacks::instance() {
    static Callbacks callbacks;
    return callbacks;
}

// Ids come from a counter that neither remove nor clear resets, so an old id kept by a plug-in
// does not come to mean a newer callback.
MCallbackId Callbacks::add(CallbackEntry entry) {
    const MCallbackId id = fNext++;
    fEntries.emplace(id, std::move(entry));
    return id;
}

// Returns false for an id that is unknown or already removed. A callback may call this on itself
// or on others, because dispatch holds no iterator across calls.
bool Callbacks::remove(MCallbackId id) {
    return fEntries.erase(id) > 0;
}

// Compares node addresses. The ids come back as a separate list, so a caller can remove each one
// while walking it.
std::vector<MCallbackId> Callbacks::idsOf(const NodeImpl* node) const {
    std::vector<MCallbackId> ids;
    for (const auto& e : fEntries)
        if (e.second.node == node) ids.push_back(e.first);
    return ids;
}

// When called from inside a callback, the dispatch in progress finds none of its remaining ids and
// simply ends.
void Callbacks::clear() {
    fEntries.clear();
    userEvents.clear();
}

// match runs while the table is being walked, so it must not add or remove entries; call may do
// both.
template <class Match, class Call>
void Callbacks::dispatch(CallbackKind kind, Match match, Call call) {
    // Ids are collected first because a callback may change the table. Say 3, 5 and 8 match, and 3
    // removes 5 and adds 9: 5 is skipped, 8 still runs, and 9 waits for the next dispatch.
    std::vector<MCallbackId> ids;
    for (const auto& e : fEntries)
        if (e.second.kind == kind && match(e.second)) ids.push_back(e.first);
    // Dispatches nest when a callback causes another notice. If callback 4 triggers callback 7,
    // the saved value makes 4 the current one again once the inner dispatch returns.
    const MCallbackId outer = fCurrent;
    for (MCallbackId id : ids) {
        auto it = fEntries.find(id);
        if (it == fEntries.end()) continue;
        // A copy, since the callback may remove its own entry while the wrapper is still using it.
        const CallbackEntry entry = it->second;
        fCurrent = id;
        call(entry);
    }
    fCurrent = outer;
}

void Callbacks::attributeChanged(NodeImpl& node, int message, const MPlug& plug, const MPlug& otherPlug) {
    dispatch(
        CallbackKind::AttributeChanged, [&](const CallbackEntry& e) { return e.node == &node; },
        [&](const CallbackEntry& e) {
            // The function takes its plugs by non-const reference. Fresh copies for each callback
            // keep one from altering what the next receives.
            MPlug p = plug, o = otherPlug;
            reinterpret_cast<MNodeMessage::MAttr2PlugFunction>(e.function)(
                static_cast<MNodeMessage::AttributeMessage>(message), p, o, e.clientData);
        });
}

void Callbacks::attributeAddedOrRemoved(NodeImpl& node, int message, const MPlug& plug) {
    dispatch(
        CallbackKind::AttributeAddedOrRemoved, [&](const CallbackEntry& e) { return e.node == &node; },
        [&](const CallbackEntry& e) {
            MPlug p = plug;
            reinterpret_cast<MNodeMessage::MAttrPlugFunction>(e.function)(
                static_cast<MNodeMessage::AttributeMessage>(message), p, e.clientData);
        });
}

// Runs three passes in a fixed order: callbacks that want the plug, those that want only client
// data, then those that want the node. Each pass collects its own ids, so a NodeDirty callback
// added during the first pass already runs in the second.
void Callbacks::dirtyPlug(NodeImpl& node, const MPlug& plug) {
    MObject object = node.object();
    dispatch(
        CallbackKind::NodeDirtyPlug, [&](const CallbackEntry& e) { return e.node == &node; },
        [&](const CallbackEntry& e) {
            MPlug p = plug;
            reinterpret_cast<MMessage::MNodePlugFunction>(e.function)(object, p, e.clientData);
        });
    dispatch(
        CallbackKind::NodeDirty, [&](const CallbackEntry& e) { return e.node == &node; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MBasicFunction>(e.function)(e.clientData);
        });
    dispatch(
        CallbackKind::NodeDirtyNode, [&](const CallbackEntry& e) { return e.node == &node; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MNodeFunction>(e.function)(object, e.clientData);
        });
}

void Callbacks::nameChanged(NodeImpl& node, const std::string& previousName) {
    MObject object = node.object();
    const MString previous(previousName.c_str());
    dispatch(
        CallbackKind::NameChanged, [&](const CallbackEntry& e) { return e.node == &node; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MNodeStringFunction>(e.function)(object, previous, e.clientData);
        });
}

// All callbacks receive the same modifier, so their edits pile up in it. Nothing here executes it;
// that is left to the caller.
void Callbacks::aboutToDelete(NodeImpl& node, MDGModifier& modifier) {
    MObject object = node.object();
    dispatch(
        CallbackKind::AboutToDelete, [&](const CallbackEntry& e) { return e.node == &node; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MNodeModifierFunction>(e.function)(object, modifier, e.clientData);
        });
}

void Callbacks::preRemoval(NodeImpl& node) {
    MObject object = node.object();
    dispatch(
        CallbackKind::PreRemoval, [&](const CallbackEntry& e) { return e.node == &node; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MNodeFunction>(e.function)(object, e.clientData);
        });
}

// Passes client data only, with no node object, and uses the node just for its address when
// matching.
void Callbacks::destroyed(NodeImpl& node) {
    dispatch(
        CallbackKind::Destroyed, [&](const CallbackEntry& e) { return e.node == &node; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MBasicFunction>(e.function)(e.clientData);
        });
}

// The filter is a type name tested along the inheritance chain: a callback for dagNode also hears
// about a new locator, but not about a time node.
void Callbacks::nodeAdded(NodeImpl& node) {
    MObject object = node.object();
    dispatch(
        CallbackKind::NodeAdded, [&](const CallbackEntry& e) { return node.type->isA(e.filter); },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MNodeFunction>(e.function)(object, e.clientData);
        });
}

void Callbacks::nodeRemoved(NodeImpl& node) {
    MObject object = node.object();
    dispatch(
        CallbackKind::NodeRemoved, [&](const CallbackEntry& e) { return node.type->isA(e.filter); },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MNodeFunction>(e.function)(object, e.clientData);
        });
}

// Entries are chosen by kind alone, so they hear of every connection in the scene. pre selects the
// kind, and made tells connecting from disconnecting: pre true with made false announces a coming
// disconnection.
void Callbacks::connection(const MPlug& src, const MPlug& dst, bool made, bool pre) {
    dispatch(
        pre ? CallbackKind::PreConnection : CallbackKind::Connection,
        [](const CallbackEntry&) { return true; },
        [&](const CallbackEntry& e) {
            MPlug s = src, d = dst;
            reinterpret_cast<MMessage::MPlugFunction>(e.function)(s, d, made, e.clientData);
        });
}

void Callbacks::model(int message) {
    dispatch(
        CallbackKind::Model, [&](const CallbackEntry& e) { return e.message == message; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MBasicFunction>(e.function)(e.clientData);
        });
    // A selection change is also raised as a named event, after the model callbacks have run.
    if (message == MModelMessage::kActiveListModified) event("SelectionChanged");
}

void Callbacks::event(const std::string& name) {
    dispatch(
        CallbackKind::Event, [&](const CallbackEntry& e) { return e.filter == name; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MBasicFunction>(e.function)(e.clientData);
        });
}

void Callbacks::timeChange(const MTime& time) {
    dispatch(
        CallbackKind::TimeChange, [](const CallbackEntry&) { return true; },
        [&](const CallbackEntry& e) {
            MTime t = time;
            reinterpret_cast<MMessage::MTimeFunction>(e.function)(t, e.clientData);
        });
}

void Callbacks::scene(int message) {
    dispatch(
        CallbackKind::Scene, [&](const CallbackEntry& e) { return e.message == message; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MBasicFunction>(e.function)(e.clientData);
        });
}

namespace {
// Runs a check that shows the file in a file object; a new raw name set on it, or a resolved name put over
// the old one, is the file the operation acts on from here.
template <class Check>
bool checkWithFile(std::string& file, Check check) {
    // Built anew from the path for each check, so a path replaced by one callback is what the next
    // one sees.
    MFileObject object;
    object.setRawFullName(MString(file.c_str()));
    // Both names are read before the check runs. The raw name is compared first because setting it
    // can change the resolved name too. The path is updated even when the answer is no.
    const MString rawBefore = object.rawFullName(), resolvedBefore = object.resolvedFullName();
    // Starts as yes, so a callback that never writes its answer agrees.
    bool answer = true;
    check(&answer, object);
    if (object.rawFullName() != rawBefore)
        file = object.expandedFullName().asChar();
    else if (object.resolvedFullName() != resolvedBefore)
        file = object.resolvedFullName().asChar();
    return answer;
}
}  // namespace

// One file object serves all callbacks, and changes to it are not carried back to the path, unlike
// in the checks.
void Callbacks::sceneReference(int message, const MObject& referenceNode, const std::string& file) {
    MFileObject object;
    object.setRawFullName(MString(file.c_str()));
    dispatch(
        CallbackKind::SceneReference, [&](const CallbackEntry& e) { return e.message == message; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MObjectFileFunction>(e.function)(referenceNode, object, e.clientData);
        });
}

// Up to three passes: plain checks, checks with a file, then checks with a file and a reference
// node. A null file ends after the first, even if a reference node is given; a null reference node
// ends after the second.
bool Callbacks::sceneCheck(int message, std::string* file, const MObject* referenceNode) {
    bool proceed = true;
    dispatch(
        CallbackKind::SceneCheck, [&](const CallbackEntry& e) { return e.message == message; },
        [&](const CallbackEntry& e) {
            bool answer = true;
            reinterpret_cast<MMessage::MCheckFunction>(e.function)(&answer, e.clientData);
            // Combined after the call, so every callback is asked even once one has said no.
            // Answers of no, then yes, still give no.
            proceed = proceed && answer;
        });
    if (!file) return proceed;
    dispatch(
        CallbackKind::SceneCheckFile, [&](const CallbackEntry& e) { return e.message == message; },
        [&](const CallbackEntry& e) {
            // The check stands left of the && on purpose: with proceed first, an earlier no would
            // skip the callback and any path change it makes.
            proceed = checkWithFile(*file,
                                    [&](bool* answer, MFileObject& object) {
                                        reinterpret_cast<MMessage::MCheckFileFunction>(e.function)(
                                            answer, object, e.clientData);
                                    }) &&
                      proceed;
        });
    if (!referenceNode) return proceed;
    dispatch(
        CallbackKind::SceneCheckReference, [&](const CallbackEntry& e) { return e.message == message; },
        [&](const CallbackEntry& e) {
            proceed = checkWithFile(*file,
                                    [&](bool* answer, MFileObject& object) {
                                        reinterpret_cast<MMessage::MCheckObjectFileFunction>(e.function)(
                                            answer, *referenceNode, object, e.clientData);
                                    }) &&
                      proceed;
        });
    return proceed;
}

// Client data given with the event replaces what was stored at registration; null falls back to
// the stored pointer.
void Callbacks::userEvent(const std::string& event, void* clientData) {
    dispatch(
        CallbackKind::UserEvent, [&](const CallbackEntry& e) { return e.filter == event; },
        [&](const CallbackEntry& e) {
            reinterpret_cast<MMessage::MBasicFunction>(e.function)(clientData ? clientData : e.clientData);
        });
}

}  // namespace MayaInternal
