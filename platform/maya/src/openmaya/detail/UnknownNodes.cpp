#include "detail/UnknownNodes.h"

#include <algorithm>

#include "detail/Graph.h"

namespace MayaInternal {

UnknownNodes& UnknownNodes::instance() {
    static UnknownNodes nodes;
    return nodes;
}

UnknownNode* UnknownNodes::find(const NodeImpl* node) {
    const auto it = fNodes.find(node);
    if (it == fNodes.end()) return nullptr;
    // A record outlives its node only until asked: another node may come to have its address.
    const auto& nodes = Graph::instance().nodes();
    if (std::none_of(nodes.begin(), nodes.end(), [&](const NodePtr& n) { return n.get() == node; })) {
        fNodes.erase(it);
        return nullptr;
    }
    return &it->second;
}

UnknownNode& UnknownNodes::add(const NodeImpl* node, const std::string& type) {
    UnknownNode& record = fNodes[node];
    record.type = type;
    record.lines.clear();
    return record;
}

void UnknownNodes::prune() {
    const auto& nodes = Graph::instance().nodes();
    for (auto it = fNodes.begin(); it != fNodes.end();) {
        const bool present =
            std::any_of(nodes.begin(), nodes.end(), [&](const NodePtr& n) { return n.get() == it->first; });
        it = present ? std::next(it) : fNodes.erase(it);
    }
    if (fNodes.empty()) fConnections.clear();
}

void UnknownNodes::clear() {
    fNodes.clear();
    fConnections.clear();
}

}  // namespace MayaInternal
