// The debris and tools stages: neither computes anything itself. Each pulls an array of incoming
// connections, and the connected debris or tool nodes edit this node's groom in their own evaluation.
#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <vector>

#include "YMavoMsg.h"
#include "YmMavoFurNode.h"

namespace {

// Pulls every element of an array input through its plug, which evaluates the node connected to it; a
// failed pull is reported and the others are still pulled.
void pullElements(MDataBlock& block, const MObject& node, const MObject& attribute, MArrayDataHandle& elements,
                  unsigned int count) {
    const MPlug array(node, attribute);
    for (unsigned int i = 0; i < count; ++i) {
        MStatus status = elements.jumpToArrayElement(i);
        if (status) {
            const unsigned int logical = elements.elementIndex(&status);
            if (status) block.inputValue(array.elementByLogicalIndex(logical), &status).asBool();
        }
        if (!status) status.pAPIerror("src/maya/nodes/YmMavoFurNode_tools", __LINE__);
    }
}

// Says what the stage does; false when it has nothing to pull.
bool announce(const std::string& prefix, const char* stage, unsigned int count) {
    yMavoMsg << yMavoDebug << prefix << stage << ".." << std::endl;
    yMavoMsg << yMavoDebug << prefix << stage << (count == 0 ? ".. ignoring" : ".. applying") << std::endl;
    return count != 0;
}

}  // namespace

MStatus YmMavoFurNode::compute_update_debris(MDataBlock& block) {
    traceStage("compute_update_debris");
    MArrayDataHandle elements = block.outputArrayValue(ia_fromDebrisNodes);
    const unsigned int count = elements.elementCount();
    if (!announce(stageMessagePrefix(), "Debris", count)) return MStatus::kSuccess;
    pullElements(block, thisMObject(), ia_fromDebrisNodes, elements, count);
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_update_tools(MDataBlock& block) {
    traceStage("compute_update_tools");
    MArrayDataHandle elements = block.outputArrayValue(ia_fromToolNodes);
    const unsigned int count = elements.elementCount();
    if (!announce(stageMessagePrefix(), "Tools", count)) return MStatus::kSuccess;
    // Strand edits the groom reports while this is set come from tool nodes.
    struct Restore {
        bool& flag;
        ~Restore() { flag = false; }
    } restore{mIsPullingToolNodes};
    mIsPullingToolNodes = true;
    pullElements(block, thisMObject(), ia_fromToolNodes, elements, count);
    return MStatus::kSuccess;
}

std::vector<YmMavoFurNode::StrandChangeFollower*> YmMavoFurNode::strandChangeFollowers() const {
    std::vector<StrandChangeFollower*> followers;
    const MPlug array(thisMObject(), ia_fromToolNodes);
    for (unsigned int i = 0; i < array.numElements(); ++i) {
        MPlugArray src;
        array.elementByPhysicalIndex(i).connectedTo(src, true, false);
        if (src.length() != 1) continue;
        if (auto* follower = dynamic_cast<StrandChangeFollower*>(MFnDependencyNode(src[0].node()).userNode()))
            followers.push_back(follower);
    }
    return followers;
}

void YmMavoFurNode::tellStrandChangeFollowers() {
    const std::size_t strands = mFur.numStrands(), vertices = mFur.numVerticesPerStrand();
    if (strands == mFollowedStrands && vertices == mFollowedVertices) return;
    mFollowedStrands = strands;
    mFollowedVertices = vertices;
    const std::vector<StrandChangeFollower*> followers = strandChangeFollowers();
    // What the followers write into the strands is the tool nodes' edit, as in the tools stage.
    struct Restore {
        bool& flag;
        ~Restore() { flag = false; }
    } restore{mIsPullingToolNodes};
    mIsPullingToolNodes = true;
    for (StrandChangeFollower* follower : followers) follower->furStrandsChanged();
}
