#pragma once
// Test control of the Arnold host: load procedural plug-ins by path, run a render's procedural
// expansion, and look at what nodes hold. System code never includes this header.
#include <string>
#include <vector>

struct AtNode;
class AtUniverse;

namespace arnoldsim {

/// One line the renderer logged: severity 0 info, 1 warning, 2 error, 3 debug.
struct Message {
    int severity;
    std::string text;
};

/// Every message logged since the last clearMessages.
std::vector<Message> messages();
void clearMessages();

/// Whether each logged message is also printed on standard error, as the renderer's console does
/// (on by default). Messages are recorded either way. A fuzz run turns it off.
void echoMessages(bool on);

/// Loads the plug-in at `path` and registers every node type its NodeLoader declares, as the
/// renderer does for each file of its plug-in path. False, with `error` set, when the file cannot
/// be loaded, has no NodeLoader, declares nothing, or declares a type that is already known.
bool loadPlugin(const std::string& path, std::string& error);

/// What the expansion of one procedural node gave.
struct Expansion {
    AtNode* procedural = nullptr;
    int initResult = 0;           ///< what Init answered; 0 means the procedural was dropped
    int numNodes = 0;             ///< what NumNodes answered
    std::vector<AtNode*> nodes;   ///< what GetNode answered for 0..numNodes-1, nulls included
};

/// Expands every procedural node of `universe` as a render does: Init of all of them spread over
/// `threads` threads at once, then NumNodes, GetNode for each index and Cleanup, node by node.
std::vector<Expansion> render(AtUniverse* universe, int threads);

/// The version text the node type `name` was built against (AtNodeLib's `version`); empty for an unknown
/// type.
std::string nodeTypeVersion(const char* name);

/// Whether `param` of `node` was set since the node was made (its default otherwise).
bool wasSet(const AtNode* node, const char* param);

/// Array maps (AiArrayMap, AiArrayMapKey and their const forms) not yet given back by AiArrayUnmap, over
/// the whole process: compare it before and after the code under test.
long openArrayMaps();

/// Nodes of `universe` in creation order.
std::vector<AtNode*> nodes(AtUniverse* universe);

}  // namespace arnoldsim
