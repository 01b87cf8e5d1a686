/*
 * Creates a skinning node driven by selected curves or meshes and connects it to a fur node, or
 * binds existing skinning nodes again. doIt parses the flags, sorts the given objects into the
 * member arrays the operation needs, and calls redoIt, which dispatches to createNode or rebind.
 * createNode puts its new shape into the same array that findSkinningNodes fills, so one rebind
 * serves both operations. rebind reaches the fur node through the connection from the skinning
 * node, so that connection has to exist first.
 */
#include "YmMavoSkinningCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <cstdio>
#include <string>

#include "YmMavoCommandFrame.h"

const MString YmMavoSkinningCmd::cmdString("ymMavoSkinning");

namespace {

enum Operation { kHelp = 1, kCreate = 2, kRebind = 3 };

// The two texts are equal but serve different ends: this one is the fallback name of the
// transform, the next is the node type used to create a node and to recognise one.
const char* const kDefaultName = "ymMavoFurSkinningNode";
const char* const kNodeType = "ymMavoFurSkinningNode";

const char* const kHelpText =
    "ymMavoSkinning\n"
    "\n"
    "    Creates a skinning node for the given Fur node.\n"
    "    The guide curves are created from Maya NURBS curves.\n"
    "\n"
    "    Use with selected Fur node(s), and then selected curve nodes or curve node group.\n"
    "\n"
    "Flags -\n"
    "\n"
    "    -help/-h\n"
    "    Shows this help.\n"
    "\n"
    "    -createNode/-cn\n"
    "    Create a skinning node (binds against current state). \n"
    "\n"
    "    -name/-n <string name>\n"
    "    Name of the created node.\n"
    "\n"
    "    -skinningMode/-sm <string mode>\n"
    "    Set the initial skinning mode of the new skinning node.\n"
    "    Accepted values are: \"curves\", \"surfaces\" and \"cages\".\n"
    "\n"
    "    -clumpRegionName/-crn  <string name>\n"
    "    Which clump named region to use.  If none is given, then the default\n"
    "    region will be used.\n"
    "\n"
    "    -rebind/-rb\n"
    "    Run an explicit re-bind on one or more skinning nodes with the current state.\n"
    "    Note: Creating a new skinning node will also do a bind, so you only need to run this\n"
    "    operation if you want to re-bind.\n"
    "\n";

void error(const std::string& text) {
    MGlobal::displayError(MString((YmMavoSkinningCmd::cmdString.asChar() + std::string(" -- ") + text).c_str()));
}

// Gives the type of the node the path ends at, so a path left at a group reads as "transform".
// findShapes relies on this to tell groups from shapes.
MString typeOf(const MDagPath& path) { return MFnDependencyNode(path.node()).typeName(); }

}  // namespace

YmMavoSkinningCmd::YmMavoSkinningCmd() { setCommandString(cmdString); }

YmMavoSkinningCmd::~YmMavoSkinningCmd() {}

void* YmMavoSkinningCmd::creator() { return new YmMavoSkinningCmd; }

MSyntax YmMavoSkinningCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-cn", "-createNode", __LINE__);
    yMavoAddCommandFlag(s, "-n", "-name", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-sm", "-skinningMode", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-crn", "-clumpRegionName", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-rb", "-rebind", __LINE__);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoSkinningCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

MStatus YmMavoSkinningCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return MS::kFailure;
    // Help takes precedence over the other flags and returns before the objects are read.
    if (db.isFlagSet("-help")) {
        m_operation = kHelp;
        return MS::kSuccess;
    }
    if (db.isFlagSet("-createNode")) m_operation = kCreate;
    // The macro stands without braces between if and else, so it has to remain a single statement.
    if (db.isFlagSet("-name")) YMAVO_REPORT_STATUS(db.getFlagArgument("-name", 0, m_name));
    else m_name = kDefaultName;
    if (db.isFlagSet("-skinningMode")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-skinningMode", 0, m_skinningMode));
        // A wrong mode is refused here, before anything is added to the scene. Without the flag no
        // check is made, and createNode picks the mode from the kind of input.
        if (m_skinningMode != "curves" && m_skinningMode != "surfaces" && m_skinningMode != "cages") {
            error("Skinning mode must be set to \"curves\", \"surfaces\" or \"cages\".");
            return MS::kFailure;
        }
    }
    if (db.isFlagSet("-clumpRegionName"))
        YMAVO_REPORT_STATUS(db.getFlagArgument("-clumpRegionName", 0, m_clumpRegionName));
    // Tested after -createNode, so -rebind wins when both are given.
    if (db.isFlagSet("-rebind")) m_operation = kRebind;
    return db.getObjects(m_objects);
}

MStatus YmMavoSkinningCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    if (m_operation == kCreate) {
        findFurNodes();
        // Both passes read the same objects. Each one skips groups made up wholly of the other
        // type, so a group of curves raises no error in the mesh pass.
        findShapes("nurbsCurve", "mesh", "Selected group node should only contain NURBS curves.", m_curves);
        findShapes("mesh", "nurbsCurve", "Selected group node should only contain meshes.", m_meshes);
    } else if (m_operation == kRebind) {
        findSkinningNodes();
    } else {
        // Any operation other than the two above, kHelp among them, ends here with the help text
        // and counts as success.
        printHelp();
        return MS::kSuccess;
    }
    return redoIt();
}

MStatus YmMavoSkinningCmd::redoIt() {
    if (m_operation == kCreate) return createNode();
    if (m_operation == kRebind) return rebind();
    return MS::kSuccess;
}

void YmMavoSkinningCmd::findFurNodes() {
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_objects, found);
    m_furNodes = found.shapes;
}

// Collects shapes of one type from two kinds of objects: a shape, or a transform leading to a
// single one, is taken directly, while a transform holding several is searched one level down.
// Single shapes of another type, such as the fur node itself, are ignored without a message.
void YmMavoSkinningCmd::findShapes(const char* type, const char* otherType, const char* groupMessage,
                                   MObjectArray& out) {
    out.clear();
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        if (!m_objects.getDagPath(i, path)) continue;
        MDagPath shape = path;
        // A group holds several shapes: its path does not extend to one of them.
        const bool single = bool(shape.extendToShape());
        // When there is no single shape to extend to, the original path is examined instead, which
        // makes a group show up as "transform".
        const MString t = typeOf(single ? shape : path);
        if (single && t == type) {
            out.append(shape.node());
            continue;
        }
        if (single || t != "transform") continue;
        std::vector<MDagPath> children;
        bool allOther = true;
        for (unsigned int c = 0; c < path.childCount(); ++c) {
            MDagPath child = path;
            child.push(path.child(c));
            // A child is normally a transform, so it is extended to its shape before its type is
            // compared. A child that cannot be extended keeps its own type.
            child.extendToShape();
            children.push_back(child);
            if (typeOf(child) != otherType) allOther = false;
        }
        // In the curve pass, a group of three meshes is skipped here, and the mesh pass then takes
        // all three. A group with two curves and a mesh gets past this test in both passes and
        // raises the message in each. An empty group leaves the flag true and is skipped too.
        if (allOther) continue;
        for (const MDagPath& child : children) {
            if (typeOf(child) != type) {
                error(groupMessage);
                return;
            }
            out.append(child.node());
        }
    }
}

void YmMavoSkinningCmd::findSkinningNodes() {
    m_skinningNodeShapes.clear();
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        if (!m_objects.getDagPath(i, path)) continue;
        path.extendToShape();
        // The type check decides alone, so fur nodes, curves and other objects in the list are
        // passed over.
        if (typeOf(path) == kNodeType) m_skinningNodeShapes.append(path.node());
    }
}

MStatus YmMavoSkinningCmd::createNode() {
    // Exactly one fur node is required, because the output is connected to the first entry only.
    // Curves and meshes need not both be present.
    if (m_furNodes.length() != 1 || (m_curves.length() == 0 && m_meshes.length() == 0)) {
        error("You must select a single Fur node and either:\n  a transform containing NURBS curve children, or\n"
              "  several individual NURBS curves, or\n  several individual meshes.");
        return MS::kFailure;
    }
    // Everything this command adds goes through one modifier, so that a failure on the way takes the
    // nodes and connections made so far back out of the scene.
    MDagModifier mod;
    MStatus status;
    // Reports the text, takes back what the modifier has done, and returns the status it was
    // given, so that a caller can leave with a single return. It holds mod by reference and
    // therefore undoes whatever has been added up to the moment of the call.
    const auto fail = [&](const MStatus& s, const std::string& text) {
        error(text);
        mod.undoIt();
        return s;
    };
    MObject transform = mod.createNode("transform", MObject::kNullObj, &status);
    if (!status) return fail(status, "could not create transform for the ymMavoFurSkinningNode.");
    status = mod.renameNode(transform, m_name.length() ? m_name : MString(kDefaultName));
    // The transform needs its final name before the shape is named after it. Maya may alter a name
    // already in use: if "skin" becomes "skin1", the shape is called "skin1Shape".
    if (status) status = mod.doIt();
    if (!status) return fail(status, "could not rename transform node.");
    MObject shape = mod.createNode(kNodeType, transform, &status);
    if (!status) return fail(status, "could not create the ymMavoFurSkinningNode.");
    status = mod.renameNode(shape, MFnDependencyNode(transform).name() + "Shape");
    if (status) status = mod.doIt();
    if (!status) return fail(status, "could not rename the ymMavoFurSkinningNode.");
    // rebind works through this array, so it must hold the new node and nothing else.
    m_skinningNodeShapes.clear();
    m_skinningNodeShapes.append(shape);

    MFnDependencyNode node(shape);
    YMAVO_REPORT_STATUS(node.findPlug("clumpRegionName", true).setValue(m_clumpRegionName));
    const bool curves = m_curves.length() > 0;
    // Curves take precedence when both kinds were selected, and they fix the mode at 0 whatever
    // -skinningMode says. For meshes "cages" gives 2, and leaving the flag out gives 1.
    const int mode = curves ? 0 : m_skinningMode == "cages" ? 2 : 1;
    YMAVO_REPORT_STATUS(node.findPlug("skinningMode", true).setValue(mode));
    MPlug inputs = node.findPlug(curves ? "currentPoseNurbs" : "currentPoseMeshes", true);
    const MObjectArray& sources = curves ? m_curves : m_meshes;
    for (unsigned int i = 0; i < sources.length(); ++i) {
        // Both outputs are arrays with one element per instance of the shape. Element 0 belongs to
        // the first instance.
        const MPlug out =
            MFnDependencyNode(sources[i]).findPlug(curves ? "worldSpace" : "worldMesh", true).elementByLogicalIndex(0);
        // The number of existing elements serves as the next free index. The connection is carried
        // out within the loop so that the next count includes it: the first source goes to element
        // 0, the second to element 1.
        YMAVO_REPORT_STATUS(mod.connect(out, inputs.elementByLogicalIndex(inputs.evaluateNumElements())));
        YMAVO_REPORT_STATUS(mod.doIt());
    }

    const MPlug output = node.findPlug("skinningNode", true, &status);
    if (!status) return fail(status, "could not find output attribute on the ymMavoFurSkinningNode.");
    MPlug destinations = MFnDependencyNode(m_furNodes[0]).findPlug("skinningNodes", true, &status);
    if (!status) return fail(status, "could not find destination attribute on the fur node.");
    const unsigned int count = destinations.evaluateNumElements();
    // The new index is one past the last element in use, not the element count, because the array
    // can have gaps. With elements 0 and 2 present the count is 2, which is taken, while this
    // gives 3.
    const unsigned int index = count == 0 ? 0 : destinations.elementByPhysicalIndex(count - 1).logicalIndex() + 1;
    const MPlug element = destinations.elementByLogicalIndex(index, &status);
    if (!status) return fail(status, "failed to obtain a destination plug on the fur node.");
    status = mod.connect(output, element);
    if (!status) return fail(status, "could not connect ymMavoFurSkinningNode to fur node.");
    // The connection must be in place before rebind, which finds the fur node and the element
    // index by following it.
    status = mod.doIt();
    if (!status) return fail(status, "could not finalize connection to the fur node.");

    // A node whose strands could not be bound to it is of no use: it goes with the failure.
    if (!rebind()) {
        mod.undoIt();
        return MS::kFailure;
    }
    MDagPath path;
    // The path can be asked for only now that the shape is in the scene. The caller receives the
    // full path of the shape, not of its transform.
    MDagPath::getAPathTo(shape, path);
    setResult(path.fullPathName());
    return MS::kSuccess;
}

// Binds each listed skinning node to the fur node it feeds. An error on one node is noted in the
// flag and the loop goes on, so the remaining nodes still get their turn.
MStatus YmMavoSkinningCmd::rebind() {
    std::fprintf(stderr, "ymMavoSkinningCmd::rebind()\n");
    bool bound = true;
    for (unsigned int i = 0; i < m_skinningNodeShapes.length(); ++i) {
        MStatus status;
        const MPlug output = MFnDependencyNode(m_skinningNodeShapes[i]).findPlug("skinningNode", true, &status);
        MPlugArray fed;
        // A node whose output is connected to nothing is passed over and does not fail the call.
        if (!status || !output.destinations(fed) || fed.length() == 0) continue;
        // Only the first destination is followed when the output feeds several.
        const MPlug element = fed[0];
        MObject furNode = element.node(&status);
        // The destination has to be an array element, since its logical index is what tells the
        // fur node which skinning node is meant.
        if (!status || furNode.isNull() || !element.isElement()) {
            error("could not find connected fur node.");
            bound = false;
            continue;
        }
        MFnDependencyNode fur(furNode);
        MPlug index = fur.findPlug("deformerIndex", true, &status);
        if (!status) {
            error("could not find deformerIndex plug on fur node.");
            bound = false;
            continue;
        }
        const MPlug bind = fur.findPlug("bindSkinCtrl", true, &status);
        if (!status) {
            error("could not find bindSkinCtrl plug on fur node.");
            bound = false;
            continue;
        }
        // Must come before bindSkinCtrl is read, so that the bind applies to this node. A
        // connection to element 3 writes 3 here.
        status = index.setValue(int(element.logicalIndex()));
        if (!status) {
            YMAVO_REPORT_STATUS(status);
            bound = false;
            continue;
        }
        // Reading the plug is what requests the bind: asInt asks the fur node for the attribute's
        // value, and nothing else here triggers it. Only a value of 1 counts as success, so the
        // read must not be dropped as a mere check.
        if (bind.asInt() != 1) {
            error("could not bind skinning node to fur node.");
            bound = false;
        }
    }
    std::fprintf(stderr, "ymMavoSkinningCmd::rebind() done\n");
    // The binding is what the call asked for: one that failed fails the call.
    return bound ? MS::kSuccess : MS::kFailure;
}
