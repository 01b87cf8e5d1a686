// The nodes attached to a fur node through its connection arrays: guide-curve deformers of both kinds,
// debris nodes and strand-select nodes. Each query reads the connections of the moment and keeps nothing.
#include "YmMavoFurNode.h"

#include "YMavoMsg.h"
#include "YmMavoAttachedNodes.h"
#include "YmMavoHelpers.h"

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

namespace {

constexpr const char* kSource = "src/maya/nodes/YmMavoFurNode_connectedNodes";

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kSource, line);
}

// The one source feeding an element, or the null plug when the element has none or several.
MPlug singleSource(const MPlug& element, MStatus& status) {
    MPlugArray sources;
    const bool connected = element.connectedTo(sources, true, false, &status);
    return connected && status && sources.length() == 1 ? sources[0] : MPlug();
}

// The walk that drops only the offending element: every failed host call is reported and the walk
// goes on with what the call gave. `pathFirst` takes the DAG path of every connected node, whatever
// its type, before the type test.
template <class Node>
MStatus tolerantWalk(const MObject& furObject, const MObject& array, std::vector<Node*>& nodes, bool renderableOnly,
                     bool pathFirst, const std::string& messageHead, const char* messageTail) {
    nodes.clear();
    MStatus status;
    const MPlug plug(furObject, array);
    const unsigned int count = plug.numElements(&status);
    report(status, __LINE__);
    for (unsigned int i = 0; i < count; ++i) {
        const MPlug source = singleSource(plug[i], status);
        report(status, __LINE__);
        if (source.isNull()) continue;
        const MObject node = source.node(&status);
        report(status, __LINE__);
        MStatus attached;
        const MFnDagNode fn(node, &attached);
        report(attached, __LINE__);
        MDagPath path;
        if (pathFirst) {
            status = fn.getPath(path);
            report(status, __LINE__);
        }
        // A node that is not in the DAG has no type to offer here.
        if (!attached || fn.typeId() != Node::id) continue;
        MPxNode* user = fn.userNode(&status);
        report(status, __LINE__);
        Node* typed = dynamic_cast<Node*>(user);
        if (typed == nullptr) {
            yMavoMsg << yMavoError << messageHead << i << messageTail << std::endl;
            continue;
        }
        if (renderableOnly) {
            if (!pathFirst) {
                status = fn.getPath(path);
                report(status, __LINE__);
            }
            if (!YmMavoHelpers::shouldRibGenPath(path, true, true)) continue;
        }
        nodes.push_back(typed);
    }
    return MStatus::kSuccess;
}

}  // namespace

MStatus YmMavoFurNode::guideCurveDeformerNodes(std::vector<YmMavoGuideCurveDeformerNode*>& nodes,
                                               bool renderableOnly) {
    return tolerantWalk(thisMObject(), ia_fromDeformerNodes, nodes, renderableOnly, false,
                        "YmMavoFurNode::guideCurveDeformerNodes() -- Fur Node " + std::string(name().asChar()) +
                            " updateDeformersPlg plug, child ",
                        " is connected to a NULL guide curve deformer node.");
}

MStatus YmMavoFurNode::debrisNodes(std::vector<YmMavoDebrisNode*>& nodes, bool renderableOnly) {
    return tolerantWalk(thisMObject(), ia_fromDebrisNodes, nodes, renderableOnly, true,
                        "YmMavoFurNode::debrisNodes() -- Fur Node " + std::string(name().asChar()) +
                            " fromDebrisNodes plug, child ",
                        " is connected to a NULL debris node.");
}

MStatus YmMavoFurNode::strandSelectNodes(std::vector<YmMavoStrandSelectNode*>& nodes, bool renderableOnly) {
    return tolerantWalk(thisMObject(), ia_fromStrandSelectNodes, nodes, renderableOnly, true,
                        "YmMavoFurNode::strandSelectNodes() -- Fur Node " + std::string(name().asChar()) +
                            " fromStrandSelectNodes plug, child ",
                        " is connected to a NULL strand-select node.");
}

// The GC deformer list is all or nothing for the caller: the first failure ends it, with the nodes
// found so far left in the result.
MStatus YmMavoFurNode::guideCurveDeformerNodes(std::vector<YmMavoGCDeformerNode*>& nodes, bool renderableOnly) {
    nodes.clear();
    const std::string nodeName = name().asChar();
    auto fail = [&](const std::string& text, const MStatus& status) {
        yMavoMsg << yMavoError << nodeName << text << std::endl;
        return status;
    };
    MStatus status;
    const MPlug plug(thisMObject(), ia_deformers);
    const unsigned int count = plug.numElements(&status);
    if (!status) return fail(": Failed to get number of connected deformers.", status);
    for (unsigned int i = 0; i < count; ++i) {
        MPlugArray sources;
        const bool connected = plug[i].connectedTo(sources, true, false, &status);
        if (!status) return fail(": Failed to traverse connection to deformer.", status);
        if (!connected || sources.length() != 1) continue;
        const MObject node = sources[0].node(&status);
        if (!status) return fail(": Failed to get connected deformer node.", status);
        MStatus attached;
        const MFnDagNode fn(node, &attached);
        if (!attached || fn.typeId() != YmMavoGCDeformerNode::id) continue;
        auto* typed = dynamic_cast<YmMavoGCDeformerNode*>(fn.userNode(&status));
        if (!status || typed == nullptr)
            return fail(": Failed to get deformer node for connection at index " + std::to_string(i) + ".",
                        MStatus::kFailure);
        if (renderableOnly) {
            MDagPath path;
            status = fn.getPath(path);
            if (!status) return fail(": Failed to get dag path for deformer node.", status);
            if (!YmMavoHelpers::shouldRibGenPath(path, true, true)) continue;
        }
        nodes.push_back(typed);
    }
    return MStatus::kSuccess;
}

namespace {

// The debris node behind the other end of a connection into fromDebrisNodes, or null with the
// refusal written.
YmMavoDebrisNode* debrisNodeAt(const MPlug& otherPlug, const char* who, const MString& furName) {
    MStatus status;
    MObject node = otherPlug.node(&status);
    report(status, __LINE__);
    YmMavoFnDebrisNode fn(node, &status);
    if (!status) {
        report(status, __LINE__);
        yMavoMsg << yMavoError << "YmMavoFurNode::" << who << "() - To Fur node " << furName.asChar()
                 << " fromDebrisNodes plug failed because incoming connection is not a debris node" << std::endl;
        return nullptr;
    }
    return fn.userNode();
}

}  // namespace

MStatus YmMavoFurNode::connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    settleReroot();
    if (plug != ia_fromDebrisNodes) return MPxLocatorNode::connectionMade(plug, otherPlug, asSrc);
    YmMavoDebrisNode* debris = debrisNodeAt(otherPlug, "connectionMade", name());
    if (debris == nullptr || !debris->linkToFurNode(this)) return MStatus::kFailure;
    return MPxLocatorNode::connectionMade(plug, otherPlug, asSrc);
}

MStatus YmMavoFurNode::connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    settleReroot();
    if (plug != ia_fromDebrisNodes) return MPxLocatorNode::connectionBroken(plug, otherPlug, asSrc);
    YmMavoDebrisNode* debris = debrisNodeAt(otherPlug, "connectionBroken", name());
    if (debris == nullptr) return MStatus::kFailure;
    // A debris node feeding several fur nodes is linked to the last one it was connected to: breaking
    // an older connection leaves that link, and its debris, alone.
    if (debris->linkedFurNode() == this && !debris->unlinkFromFurNode()) return MStatus::kFailure;
    return MPxLocatorNode::connectionBroken(plug, otherPlug, asSrc);
}
