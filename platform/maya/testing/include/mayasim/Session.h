#pragma once
// Test control of the Maya host layer: sessions, scenes, registrations and captured host messages.
// Only test targets see this header; plug-in code reaches the host through the API alone.
#include <maya/MGlobal.h>
#include <maya/MObject.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MSceneMessage.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <string>
#include <vector>

namespace mayasim {

enum class MessageKind { Info, Warning, Error, StatusError, ApiError };

// One captured host message: one per display call, perror or API error report.
struct Message {
    MessageKind kind;
    std::string text;
};

// A headless session on a fresh scene (batch mode unless told otherwise). At its end the scene is
// emptied and every node type, data type, callback and preference variable it added is gone.
class Session {
public:
    explicit Session(MGlobal::MMayaState state = MGlobal::kBatch);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void setMayaState(MGlobal::MMayaState state);
    // Deletes every node except the default ones, which return to their defaults.
    void resetScene();
};

std::vector<Message> messages();
// The texts of the captured messages of one kind, in order.
std::vector<std::string> messageTexts(MessageKind kind);
void clearMessages();
// Also writes captured messages to standard error.
void setEcho(bool echo);

// Registration as the plug-in loader does it; initialize runs now and its exceptions propagate.
MStatus registerNode(const MString& name, const MTypeId& id, MCreatorFunction creator,
                     MInitializeFunction initialize, MPxNode::Type kind = MPxNode::kDependNode,
                     const MString* classification = nullptr);
MStatus deregisterNode(const MTypeId& id);
MStatus registerData(const MString& name, const MTypeId& id, MCreatorFunction creator,
                     MPxData::Type kind = MPxData::kData);
MStatus deregisterData(const MTypeId& id);

// Creates a node of a registered or built-in type in the scene; a DAG shape gets a transform of its own
// (as the host's createNode does) and the shape is returned.
MObject createNode(const MString& type, const MString& name = MString(), MStatus* status = nullptr);
// The node of that name in the scene, or the null object.
MObject findNode(const MString& name);
std::vector<std::string> nodeNames();

// Raises a scene message as the host does around file operations; check messages answer whether to go on.
void postSceneMessage(MSceneMessage::Message message);
bool postSceneCheck(MSceneMessage::Message message);
// The number of callbacks currently registered.
size_t callbackCount();
// Which node of a connection hears first that it was made or broken (connectionMade, connectionBroken):
// the source unless this says the destination, until the session ends. The host documents no order.
void setDestinationHearsOfConnectionsFirst(bool destinationFirst);
// What an array element that goes (removed, or deleted as its connection breaks) dirties: its array
// alone, unless this says the element first and then its array, until the session ends. The host
// documents neither.
void setDeletedElementsDirtiedBeforeTheirArray(bool elementFirst);
// How many times MFnMesh::getPoints has copied a mesh's whole point array out (either overload), in
// this process; reading the points in place (MFnMesh::getRawPoints) does not count.
size_t meshPointArrayCopies();

}  // namespace mayasim
