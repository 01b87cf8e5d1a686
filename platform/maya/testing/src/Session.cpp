#include <maya/MAngle.h>
#include <maya/MAnimControl.h>
#include <maya/MDistance.h>
#include <maya/MTime.h>
#include <mayasim/Session.h>

#include <set>

#include "HostLog.h"
#include "SessionHooks.h"
#include "detail/Callbacks.h"
#include "detail/ComputationState.h"
#include "detail/Graph.h"
#include "detail/MeshOps.h"
#include "detail/NodeRegistry.h"
#include "detail/OptionVars.h"
#include "ContextRegistry.h"
#include "InterfaceState.h"
#include "ToolEvents.h"
#include "ViewRegistry.h"
#include "vp2/Viewport2.h"

using namespace MayaInternal;

namespace mayasim {

namespace {

std::set<unsigned int>& sessionNodeTypes() {
    static std::set<unsigned int> ids;
    return ids;
}

std::set<unsigned int>& sessionDataTypes() {
    static std::set<unsigned int> ids;
    return ids;
}

void resetHost() {
    // Callbacks go first: their client data may belong to a test that has already ended.
    Callbacks::instance().clear();
    // Draw overrides belong to the session's node types; they go before their nodes.
    Viewport2::instance().drop("");
    ViewRegistry::instance().reset();
    // Contexts the session's own context commands made end with it, as their commands do.
    ContextRegistry::instance().drop("");
    ContextRegistry::instance().clearJournal();
    ToolEvents::instance().reset();
    InterfaceState::instance().reset();
    MayaInternal::ComputationState::instance().reset();
    internal::beforeSceneReset();
    // Nothing of an ending session stays for the next, locked nodes included.
    Graph::instance().reset(true);
    internal::afterSceneReset();
    for (unsigned int id : sessionNodeTypes()) NodeRegistry::instance().deregisterNode(MTypeId(id));
    for (unsigned int id : sessionDataTypes()) NodeRegistry::instance().deregisterData(MTypeId(id));
    sessionNodeTypes().clear();
    sessionDataTypes().clear();
    optionVars().clear();
    MTime::setUIUnit(MTime::kFilm);
    MAngle::setUIUnit(MAngle::kDegrees);
    MDistance::setUIUnit(MDistance::kCentimeters);
    MAnimControl::setMinMaxTime(MTime(1.0, MTime::kFilm), MTime(120.0, MTime::kFilm));
    MAnimControl::setAnimationStartTime(MTime(1.0, MTime::kFilm));
    MAnimControl::setAnimationEndTime(MTime(200.0, MTime::kFilm));
    HostLog::instance().clear();
}

}  // namespace

Session::Session(MGlobal::MMayaState state) {
    resetHost();
    Graph::instance().mayaState = state;
    Graph::instance().destinationHearsFirst = false;
    Graph::instance().elementDirtiedBeforeItsArray = false;
}

Session::~Session() {
    resetHost();
    Graph::instance().mayaState = MGlobal::kBatch;
    Graph::instance().destinationHearsFirst = false;
    Graph::instance().elementDirtiedBeforeItsArray = false;
}

void Session::setMayaState(MGlobal::MMayaState state) {
    Graph::instance().mayaState = state;
}

void Session::resetScene() {
    // A new scene starts with an empty undo queue, as a new file does.
    internal::beforeSceneReset();
    Graph::instance().reset();
}

std::vector<Message> messages() {
    std::vector<Message> out;
    for (const HostMessage& m : HostLog::instance().messages())
        out.push_back(Message{static_cast<MessageKind>(m.kind), m.text});
    return out;
}

std::vector<std::string> messageTexts(MessageKind kind) {
    std::vector<std::string> out;
    for (const Message& m : messages())
        if (m.kind == kind) out.push_back(m.text);
    return out;
}

void clearMessages() {
    HostLog::instance().clear();
}

void setEcho(bool echo) {
    HostLog::instance().setEcho(echo);
}

MStatus registerNode(const MString& name, const MTypeId& id, MCreatorFunction creator,
                     MInitializeFunction initialize, MPxNode::Type kind, const MString* classification) {
    MStatus s = NodeRegistry::instance().registerNode(name, id, creator, initialize, kind, classification);
    if (s) sessionNodeTypes().insert(id.id());
    return s;
}

MStatus deregisterNode(const MTypeId& id) {
    MStatus s = NodeRegistry::instance().deregisterNode(id);
    if (s) sessionNodeTypes().erase(id.id());
    return s;
}

MStatus registerData(const MString& name, const MTypeId& id, MCreatorFunction creator, MPxData::Type kind) {
    MStatus s = NodeRegistry::instance().registerData(name, id, creator, kind);
    if (s) sessionDataTypes().insert(id.id());
    return s;
}

MStatus deregisterData(const MTypeId& id) {
    MStatus s = NodeRegistry::instance().deregisterData(id);
    if (s) sessionDataTypes().erase(id.id());
    return s;
}

MObject createNode(const MString& type, const MString& name, MStatus* status) {
    NodePtr node = Graph::instance().createNode(NodeRegistry::instance().findType(std::string(type.asChar())),
                                                name.asChar(), status);
    return node ? node->object() : MObject();
}

MObject findNode(const MString& name) {
    NodePtr node = Graph::instance().findNode(name.asChar());
    return node ? node->object() : MObject();
}

std::vector<std::string> nodeNames() {
    std::vector<std::string> names;
    for (const NodePtr& n : Graph::instance().nodes()) names.push_back(n->name);
    return names;
}

void postSceneMessage(MSceneMessage::Message message) {
    Callbacks::instance().scene(message);
}

bool postSceneCheck(MSceneMessage::Message message) {
    return Callbacks::instance().sceneCheck(message);
}

size_t callbackCount() {
    return Callbacks::instance().count();
}

void setDestinationHearsOfConnectionsFirst(bool destinationFirst) {
    Graph::instance().destinationHearsFirst = destinationFirst;
}

void setDeletedElementsDirtiedBeforeTheirArray(bool elementFirst) {
    Graph::instance().elementDirtiedBeforeItsArray = elementFirst;
}

size_t meshPointArrayCopies() { return meshops::pointArrayCopies().load(); }

}  // namespace mayasim
