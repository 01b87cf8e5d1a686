/*
 * Steps through a scene's nodes with one work queue: reset seeds it with the roots, and next takes
 * a node off and, unless only top-level nodes are wanted, queues its children, until an empty
 * queue sets the current node to null.
 */
#include "ItNode.h"

namespace Ybake {

bool ItNode::reset(TraversalType type) {
    // Any unknown type value falls back to depth-first.
    m_type = (type == kBreadthFirst || type == kTopLevelOnly) ? type : kDepthFirst;
    m_depth = 0;
    m_node = nullptr;
    m_work.clear();
    const std::size_t n = m_scene->getRootCount();
    if (m_type == kDepthFirst)
        for (std::size_t i = n; i-- > 0;) m_work.emplace_back(m_scene->getRoot(i), 0u);
    else
        for (std::size_t i = 0; i < n; ++i) m_work.emplace_back(m_scene->getRoot(i), 0u);
    return next();
}

bool ItNode::next() {
    if (m_work.empty()) {
        m_node = nullptr;
        return false;
    }
    if (m_type == kDepthFirst) {
        std::tie(m_node, m_depth) = m_work.back();
        m_work.pop_back();
        // Pushed last to first, so the first child is at the back and comes out next.
        for (std::size_t i = m_node->getChildCount(); i-- > 0;) m_work.emplace_back(m_node->getChild(i), m_depth + 1);
    } else {
        std::tie(m_node, m_depth) = m_work.front();
        m_work.pop_front();
        if (m_type == kBreadthFirst)
            for (std::size_t i = 0; i < m_node->getChildCount(); ++i)
                m_work.emplace_back(m_node->getChild(i), m_depth + 1);
    }
    return true;
}

}  // namespace Ybake
