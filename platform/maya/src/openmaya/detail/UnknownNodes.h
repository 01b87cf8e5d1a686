#pragma once
// Nodes of types nobody registered, read from scene files: the host keeps the type they asked for and the
// lines that set them, and writes both back when the scene is saved.
#include <map>
#include <string>
#include <vector>

namespace MayaInternal {

class NodeImpl;

struct UnknownNode {
    std::string type;
    std::string parent;
    std::string plugin;              // the plug-in the file required the type from, or ""
    std::vector<std::string> lines;  // addAttr and setAttr lines, relative to the node
};

class UnknownNodes {
public:
    static UnknownNodes& instance();
    // The record of an unknown node, or null.
    UnknownNode* find(const NodeImpl* node);
    UnknownNode& add(const NodeImpl* node, const std::string& type);
    // connectAttr lines that name an unknown node's plugs.
    std::vector<std::string>& connections() { return fConnections; }
    // Drops records of nodes no longer in the scene.
    void prune();
    void clear();

private:
    std::map<const NodeImpl*, UnknownNode> fNodes;
    std::vector<std::string> fConnections;
};

}  // namespace MayaInternal
