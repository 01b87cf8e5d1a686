#pragma once
// Small node types standing in for the nodes that attach to a fur node, under the real type names and
// ids, with the attributes the fur node and the render archive read of them. They hold what a test
// sets on them.
#include "YmMavoAttachedNodes.h"

#include <maya/MObject.h>
#include <maya/MStatus.h>

namespace standin {

// Registers the stand-in node types in the current session (the data types the fur node's
// attributes carry are the caller's).
MStatus registerNodeTypes();

class StrandSelectNode : public YmMavoStrandSelectNode {
public:
    static void* creator();
    static MStatus initialize();
    static MObject applySelection, selectedStrands, update;
};

// The user node of a stand-in, or null for a node of another type.
template <class T>
T* userNodeOf(const MObject& node);

}  // namespace standin
