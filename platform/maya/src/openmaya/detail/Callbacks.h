#pragma once
// Registered callbacks and their dispatch.
#include <maya/MDGModifier.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <maya/MTypes.h>

#include <map>
#include <string>
#include <vector>

namespace MayaInternal {

class NodeImpl;

enum class CallbackKind {
    AttributeChanged,
    AttributeAddedOrRemoved,
    NodeDirty,
    NodeDirtyNode,
    NodeDirtyPlug,
    NameChanged,
    AboutToDelete,
    PreRemoval,
    Destroyed,
    NodeAdded,
    NodeRemoved,
    Connection,
    PreConnection,
    TimeChange,
    Scene,
    SceneCheck,
    SceneCheckFile,
    SceneReference,
    SceneCheckReference,
    SceneStringArray,
    UserEvent,
    Model,
    Event
};

struct CallbackEntry {
    CallbackKind kind;
    void* function = nullptr;
    void* clientData = nullptr;
    const NodeImpl* node = nullptr;
    std::string filter;
    int message = 0;
};

class Callbacks {
public:
    static Callbacks& instance();

    MCallbackId add(CallbackEntry entry);
    bool remove(MCallbackId id);
    std::vector<MCallbackId> idsOf(const NodeImpl* node) const;
    MCallbackId current() const { return fCurrent; }
    size_t count() const { return fEntries.size(); }
    void clear();

    void attributeChanged(NodeImpl& node, int message, const MPlug& plug, const MPlug& otherPlug);
    void attributeAddedOrRemoved(NodeImpl& node, int message, const MPlug& plug);
    void dirtyPlug(NodeImpl& node, const MPlug& plug);
    void nameChanged(NodeImpl& node, const std::string& previousName);
    void aboutToDelete(NodeImpl& node, MDGModifier& modifier);
    void preRemoval(NodeImpl& node);
    void destroyed(NodeImpl& node);
    void nodeAdded(NodeImpl& node);
    void nodeRemoved(NodeImpl& node);
    void connection(const MPlug& src, const MPlug& dst, bool made, bool pre);
    void timeChange(const MTime& time);
    void scene(int message);
    // Check callbacks: false when one of them cancels. With a file, the file-check callbacks see it in a
    // file object and may name another one, which `file` then holds.
    // A reference check also tells the reference-check callbacks the reference node.
    bool sceneCheck(int message, std::string* file = nullptr, const MObject* referenceNode = nullptr);
    // The reference callbacks of a reference message.
    void sceneReference(int message, const MObject& referenceNode, const std::string& file);
    void userEvent(const std::string& event, void* clientData);
    // MModelMessage notifications (the active selection changed); a change of the active list also
    // raises the "SelectionChanged" event.
    void model(int message);
    // MEventMessage notifications of the named event.
    void event(const std::string& name);

    std::vector<std::string> userEvents;

private:
    Callbacks() = default;
    // Calls `call` for each entry of `kind` that `match` accepts; entries removed meanwhile are skipped.
    template <class Match, class Call>
    void dispatch(CallbackKind kind, Match match, Call call);

    std::map<MCallbackId, CallbackEntry> fEntries;
    MCallbackId fNext = 1;
    MCallbackId fCurrent = 0;
};

}  // namespace MayaInternal
