#pragma once
// What the strand-select tool's context and command share: finding the fur node and strand-select node
// a stroke works on, making the strand-select node of a fur node, and selecting the two.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

class YmMavoFurNode;
class YmMavoStrandSelectNode;

namespace YmMavoStrandSelectGlobals {

/// Fills the null ones of the two from the selection: one selected strand-select node (two or more
/// fail) and then the one fur node connected to it, or else the one selected fur node. Failure, with a
/// message, when no fur node results.
MStatus getNodes(YmMavoFurNode*& furNode, YmMavoStrandSelectNode*& selectNode);
/// Makes a strand-select node with its own transform under the fur node's transform at once, and queues
/// in `modifier` the connection of its `update` to the first free element of the fur node's
/// `fromStrandSelectNodes`, which takes effect when the caller runs the modifier.
MStatus createStrandSelectNode(YmMavoFurNode* furNode, YmMavoStrandSelectNode*& selectNode, MDagModifier& modifier);
/// Replaces the active selection with the fur node and the strand-select node.
MStatus selectNodes(YmMavoFurNode* furNode, YmMavoStrandSelectNode* selectNode);

}  // namespace YmMavoStrandSelectGlobals
