#pragma once
// Walks the node hierarchy of a scene: depth-first pre-order, breadth-first, or top-level nodes only.
#include <deque>
#include <utility>

#include "Scene.h"

namespace Ybake {

class ItNode {
public:
    enum TraversalType { kDepthFirst = 0, kBreadthFirst = 1, kTopLevelOnly = 2 };
    ItNode(const Scene& scene, TraversalType type) : m_scene(&scene) { reset(type); }
    bool reset(TraversalType type);
    bool next();
    Node* node() const { return m_node; }
    unsigned int depth() const { return m_depth; }
    bool isDone() const { return m_node == nullptr; }

private:
    const Scene* m_scene;
    TraversalType m_type = kDepthFirst;
    unsigned int m_depth = 0;
    Node* m_node = nullptr;
    std::deque<std::pair<Node*, unsigned int>> m_work;
};

}  // namespace Ybake
