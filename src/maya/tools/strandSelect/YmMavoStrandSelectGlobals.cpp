/*
 * Resolves the pair of nodes a strand selection works on, builds the missing select node, and
 * selects the pair. A select node is looked for first, because its connection then decides the fur
 * node; the selected fur node counts only when there is none. Nothing is remembered between calls:
 * results travel through the reference parameters, and the caller owns the modifier that holds a
 * queued connection.
 */
#include "YmMavoStrandSelectGlobals.h"

#include "YMavoMsg.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoStrandSelectNode.h"

#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <ymaya/Ymaya.h>

#include <vector>

namespace YmMavoStrandSelectGlobals {

namespace {

const char* const kThisFile = "src/maya/tools/strandSelect/YmMavoStrandSelectGlobals";

// Only reports. Control returns to the caller, which has to test the status itself where it must
// stop.
void check(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

MStatus fail(const char* message) {
    yMavoMsg << yMavoError << message << std::endl;
    return MS::kFailure;
}

}  // namespace

MStatus getNodes(YmMavoFurNode*& furNode, YmMavoStrandSelectNode*& selectNode) {
    // A pointer that comes in set is kept and skips its search. No selected select node is no
    // error here: the pointer stays null and the fur node is sought directly.
    if (!selectNode) {
        std::vector<MDagPath> paths;
        YmMavoHelpers::findSelectedDagNodesByTypeName(YmMavoStrandSelectNode::typeName, paths);
        if (paths.size() > 1)
            return fail("YmMavoStrandSelectGlobals::getNodes() -- Please select exactly one strand select node");
        if (paths.size() == 1)
            selectNode = dynamic_cast<YmMavoStrandSelectNode*>(MFnDependencyNode(paths.front().node()).userNode());
    }
    // The select node can still be null on this success, so callers have to test it.
    if (furNode) return MS::kSuccess;
    std::vector<YmMavoFurNode*> furNodes;
    if (!selectNode) {
        YmMavoNodeHelpers::findFurNodesBySelection(furNodes);
        if (furNodes.size() != 1)
            return fail("YmMavoStrandSelectGlobals::getNodes() - Please select exactly one Fur node");
        furNode = furNodes.front();
        return MS::kSuccess;
    }
    // Follows the same connection that createStrandSelectNode makes; none or several fur nodes on
    // it are both refused.
    YmMavoNodeHelpers::findFurNodesByConnection(selectNode->thisMObject(), "update", furNodes,
                                                YmMavoNodeHelpers::kAsDestinationOrSource);
    if (furNodes.size() != 1)
        return fail("YmMavoStrandSelectGlobals::getNodes() -- Exactly one Fur node should be connected to the "
                    "strand select node");
    furNode = furNodes.front();
    return MS::kSuccess;
}

MStatus createStrandSelectNode(YmMavoFurNode* furNode, YmMavoStrandSelectNode*& selectNode, MDagModifier& modifier) {
    if (!furNode) return fail("YmMavoStrandSelectGlobals::createStrandSelectNode() -- No Fur node");
    MStatus status;
    // The fur shape's first parent becomes the parent of the new node, which therefore inherits
    // the fur's transform.
    MObject furTransform = MFnDagNode(furNode->thisMObject()).parent(0, &status);
    check(status, __LINE__);
    if (!status) return status;
    MObject transform, shape;
    status = Ymaya::CreateDagNode(YmMavoStrandSelectNode::typeName.asChar(), YmMavoStrandSelectNode::typeName.asChar(),
                                  furTransform, &transform, &shape, &modifier);
    check(status, __LINE__);
    if (!status) return status;
    // Set before the connection is queued, so a failure further down can leave a non-null pointer:
    // callers must test the status as well.
    selectNode = dynamic_cast<YmMavoStrandSelectNode*>(MFnDependencyNode(shape).userNode());
    if (!selectNode) return MS::kFailure;
    // The first free element, not the element count: after a disconnection the array is sparse and the
    // count can name an element that is still connected.
    MPlug array(furNode->thisMObject(), YmMavoFurNode::ia_fromStrandSelectNodes);
    const MPlug element = Ymaya::nextAvailable(array);
    if (element.isNull()) {
        check(MS::kFailure, __LINE__);
        return MS::kFailure;
    }
    // Held in the caller's modifier, so that undoing that modifier also breaks the connection.
    status = modifier.connect(MPlug(shape, YmMavoStrandSelectNode::oa_update), element);
    check(status, __LINE__);
    return status;
}

MStatus selectNodes(YmMavoFurNode* furNode, YmMavoStrandSelectNode* selectNode) {
    MSelectionList list;
    // A null pointer is skipped; with both null the replaced selection ends up empty.
    if (furNode) check(list.add(MFnDependencyNode(furNode->thisMObject()).name()), __LINE__);
    if (selectNode) check(list.add(MFnDependencyNode(selectNode->thisMObject()).name()), __LINE__);
    const MStatus status = MGlobal::setActiveSelectionList(list, MGlobal::kReplaceList);
    check(status, __LINE__);
    return status;
}

}  // namespace YmMavoStrandSelectGlobals
