/*
 * Connects the selected meshes and dynamics fields to one fur node as intersectors or volume
 * selectors, takes such connections off again, or empties the strand cuts stored on the node. doIt
 * turns the flags into one operation, findNodes sorts the selection into fur nodes, fields and
 * meshes, and the add and clear functions queue their edits in modifiers that run then executes.
 * An add operation is a clear followed by an add, each half with its own modifier. undoIt and
 * redoIt choose the modifiers by the operation that doIt left in m_operation, so that value has to
 * stay as it was when the edits were made.
 */
#include "YmMavoCollideCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <set>

#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"

const MString YmMavoCollideCmd::cmdString("ymMavoCollide");

namespace {

const char* const kHelpText =
    "ymMavoCollide\n\n    Sets up volume selection meshes and intersection meshes for a Fur node.\n\n"
    "    Use with selected Fur node, and any meshes, or fields.\n\nFlags -\n\n    -help/-h\n    Prints this help.\n\n"
    "    Intesectors -\n\n        -addIntersectors/-ai\n        Add intersectors to selected Fur node - using all "
    "selected meshes.\n\n        -clearIntersectors/-ci\n        Clear intersectors from selected Fur node.\n\n"
    "        -clearCachedStrandCuts/-ccc\n        Clears any cached strand cuts saved on the selected Fur node - "
    "created by\n        intersectors (or any other process.)\n\n    Volume Selectors-\n\n"
    "        -addVolumeSelectors/-av\n        Add volume selectors to selected Fur node - using all selected meshes "
    "or fields.\n\n        -clearVolumeSelectors/-cv\n        Clear volume selector from selected Fur Fur node.\n";

// The dynamics field shapes a selector may be: air, drag, gravity, Newton, radial, turbulence, uniform and
// vortex, in the order of their function-set types.
static_assert(MFn::kAir == 257 && MFn::kVortex == 264, "the field shapes' function-set types");
// A range test, so it relies on the field types being consecutive: 257 to 264 are eight values for
// the eight fields listed. The assertion above stops the build if either end has another value.
bool isFieldShape(MFn::Type type) { return type >= MFn::kAir && type <= MFn::kVortex; }

// Queues the disconnection of every source from each element of logical index 0 to the element count
// minus one.
void disconnectSources(const MPlug& array, MDGModifier& modifier) {
    MStatus status;
    const unsigned int count = array.numElements(&status);
    YMAVO_REPORT_STATUS(status);
    // Walked by position: the elements in use may stand at any index, with gaps before them.
    for (unsigned int k = 0; k < count; ++k) {
        // With elements at logical indices 2 and 7 the count is 2, and positions 0 and 1 reach
        // both; logical indices 0 and 1 would reach neither.
        const MPlug element = array.elementByPhysicalIndex(k, &status);
        YMAVO_REPORT_STATUS(status);
        if (!status) continue;
        MPlugArray sources;
        element.connectedTo(sources, true, false, &status);
        // The disconnections are only queued here, so the count and the positions stay valid
        // during the walk.
        for (unsigned int s = 0; s < sources.length(); ++s) YMAVO_REPORT_STATUS(modifier.disconnect(sources[s], element));
    }
}

// The world-space output of the mesh's first instance, to be used as the source of a connection.
// If the attribute cannot be found the result is a null plug, and the callers report the status of
// the connect they pass it to.
MPlug worldMeshElement(const MObject& mesh) {
    MStatus status;
    const MPlug world = MFnDependencyNode(mesh).findPlug(MString("worldMesh"), true, &status);
    YMAVO_REPORT_STATUS(status);
    return status ? world.elementByLogicalIndex(0) : MPlug();
}

}  // namespace

// Gives a selector mesh or field the settings that say what it does to strands. The additions are
// queued, so the attributes exist only once the modifier has run. An attribute the node already
// has is left alone, which keeps the values set on it when the same shape is used as a selector
// again. Problems are reported as they occur and do not change the returned status.
MStatus AddVolumeSelectorOperationAttributesToNode(MObject& node, MDGModifier& modifier) {
    MStatus status;
    MFnDagNode fn(node, &status);
    YMAVO_REPORT_STATUS(status);
    // This sees the node as it is now, not what is queued. A second call for the same node before
    // the modifier runs would queue each missing attribute twice; findNodes prevents that by
    // listing a node once.
    auto missing = [&](const char* name) { return !fn.hasAttribute(MString(name)); };
    auto add = [&](const MObject& attribute) { YMAVO_REPORT_STATUS(modifier.addAttribute(node, attribute)); };
    if (missing("volumeSelection_operation")) {
        MFnEnumAttribute e;
        const MObject a = e.create("volumeSelection_operation", "vsr", 0, &status);
        YMAVO_REPORT_STATUS(status);
        // A saved scene holds the number of the chosen field and not its name, so renumbering
        // these would change what existing scenes mean. The default, 0, is None.
        YMAVO_REPORT_STATUS(e.addField("None", 0));
        YMAVO_REPORT_STATUS(e.addField("Root Disable", 1));
        YMAVO_REPORT_STATUS(e.addField("Root Enable", 2));
        YMAVO_REPORT_STATUS(e.addField("Make Wet", 3));
        YMAVO_REPORT_STATUS(e.addField("Make Flexible", 4));
        e.setKeyable(true);
        e.setStorable(true);
        e.setWritable(true);
        e.setReadable(true);
        add(a);
    }
    if (missing("volumeSelection_isGlobal")) {
        MFnNumericAttribute n;
        const MObject a = n.create("volumeSelection_isGlobal", "vgl", MFnNumericData::kBoolean, 0.0, &status);
        YMAVO_REPORT_STATUS(status);
        n.setKeyable(true);
        n.setStorable(true);
        n.setWritable(true);
        n.setReadable(true);
        add(a);
    }
    // The limits a new selector starts with: wetness from 0 to 0.85 and flexibility from 0 to 1.
    // No keyable flag is set on these, unlike the two attributes above, so they keep Maya's
    // default for it.
    const struct {
        const char* longName;
        const char* shortName;
        double value;
    } ranges[] = {{"volumeSelection_wetnessMin", "vw0", 0.0},
                  {"volumeSelection_wetnessMax", "vw1", 0.85},
                  {"volumeSelection_flexibilityMin", "vf0", 0.0},
                  {"volumeSelection_flexibilityMax", "vf1", 1.0}};
    for (const auto& r : ranges) {
        // Tested name by name, so a node that has only some of the four gets just the others.
        if (!missing(r.longName)) continue;
        MFnNumericAttribute n;
        const MObject a = n.create(r.longName, r.shortName, MFnNumericData::kFloat, r.value, &status);
        YMAVO_REPORT_STATUS(status);
        add(a);
    }
    return MS::kSuccess;
}

YmMavoCollideCmd::YmMavoCollideCmd() { setCommandString(cmdString); }

YmMavoCollideCmd::~YmMavoCollideCmd() {}

void* YmMavoCollideCmd::creator() { return new YmMavoCollideCmd; }

MSyntax YmMavoCollideCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-av", "-addVolumeSelectors", __LINE__);
    yMavoAddCommandFlag(s, "-cv", "-clearVolumeSelectors", __LINE__);
    yMavoAddCommandFlag(s, "-ai", "-addIntersectors", __LINE__);
    yMavoAddCommandFlag(s, "-ci", "-clearIntersectors", __LINE__);
    yMavoAddCommandFlag(s, "-ccc", "-clearCachedStrandCuts", __LINE__);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoCollideCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

// Leaves the operation in m_operation and the objects in m_selection. The operation starts as
// kHelp, so a call without an operation flag prints the help and succeeds.
MStatus YmMavoCollideCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    m_operation = kHelp;
    if (db.isFlagSet("-help")) return MS::kSuccess;
    // Tested in this order, the last one given wins.
    if (db.isFlagSet("-addVolumeSelectors")) m_operation = kAddVolumeSelectors;
    // What counts is the order of these tests, not the order on the command line: -ci followed by
    // -av still gives kClearIntersectors, and no volume selector is added.
    if (db.isFlagSet("-clearVolumeSelectors")) m_operation = kClearVolumeSelectors;
    if (db.isFlagSet("-addIntersectors")) m_operation = kAddIntersectors;
    if (db.isFlagSet("-clearIntersectors")) m_operation = kClearIntersectors;
    if (db.isFlagSet("-clearCachedStrandCuts")) m_operation = kClearCachedStrandCuts;
    // The status of this read becomes the result of the parse, so objects that cannot be read make
    // doIt print the help and fail.
    return db.getObjects(m_selection);
}

// Executes what a modifier has queued. The caller passes its own __LINE__, so that a report
// carries the place of the operation and not of this helper. The status goes no further than the
// report, and the caller carries on.
void YmMavoCollideCmd::run(MDGModifier& modifier, int line) {
    yMavoReportCommandStatus(modifier.doIt(), __FILE__, line);
}

MStatus YmMavoCollideCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        // An operation may already have been chosen when reading the objects failed. Going back to
        // kHelp makes undoIt and redoIt do nothing for this call.
        m_operation = kHelp;
        printHelp();
        return MS::kFailure;
    }
    if (m_operation == kHelp) {
        printHelp();
        return MS::kSuccess;
    }
    findNodes();
    // Only the clear operations are refused here for want of a fur node; the add operations leave
    // that check to the functions they call.
    const bool needsOne =
        m_operation == kClearIntersectors || m_operation == kClearCachedStrandCuts || m_operation == kClearVolumeSelectors;
    if (needsOne && m_furNodes.length() == 0) {
        yMavoCommandError(cmdString, "You must select at least one Fur node.");
        return MS::kFailure;
    }
    // The add and clear functions write their own refusals; the call still succeeds with what they queued.
    switch (m_operation) {
    case kAddIntersectors:
        // The clear has to be executed, not just queued, before the add: the new meshes go to
        // elements from 0 upward, and an element that still has a source cannot take another.
        clearIntersectors();
        run(m_clearIntersectors, __LINE__);
        addIntersectors();
        run(m_addIntersectors, __LINE__);
        break;
    case kClearIntersectors:
        clearIntersectors();
        run(m_clearIntersectors, __LINE__);
        break;
    case kClearCachedStrandCuts:
        clearCachedStrandCuts();
        run(m_strandCuts, __LINE__);
        break;
    case kAddVolumeSelectors:
        // The same order as for the intersectors, and for one more reason: addVolumeSelectors
        // reads from the fur node which force elements are in use, so it has to see the node after
        // the clear.
        clearVolumeSelectors();
        run(m_clearSelectors, __LINE__);
        addVolumeSelectors();
        run(m_addSelectors, __LINE__);
        break;
    case kClearVolumeSelectors:
        clearVolumeSelectors();
        run(m_clearSelectors, __LINE__);
        break;
    default:
        break;
    }
    return MS::kSuccess;
}

// Replays the filled modifiers in the order doIt ran them. The selection is not read again and
// nothing is queued again, so a selection changed in the meantime makes no difference.
MStatus YmMavoCollideCmd::redoIt() {
    switch (m_operation) {
    case kAddIntersectors:
        run(m_clearIntersectors, __LINE__);
        run(m_addIntersectors, __LINE__);
        break;
    case kClearIntersectors:
        run(m_clearIntersectors, __LINE__);
        break;
    case kClearCachedStrandCuts:
        run(m_strandCuts, __LINE__);
        break;
    case kAddVolumeSelectors:
        run(m_clearSelectors, __LINE__);
        run(m_addSelectors, __LINE__);
        break;
    case kClearVolumeSelectors:
        run(m_clearSelectors, __LINE__);
        break;
    default:
        break;
    }
    return MS::kSuccess;
}

MStatus YmMavoCollideCmd::undoIt() {
    switch (m_operation) {
    case kAddIntersectors:
        // The add is undone first. If mesh A was on element 0 and this call put mesh B there, B
        // has to leave before undoing the clear can connect A again. The volume selectors below
        // follow the same rule.
        YMAVO_REPORT_STATUS(m_addIntersectors.undoIt());
        YMAVO_REPORT_STATUS(m_clearIntersectors.undoIt());
        break;
    case kClearIntersectors:
        YMAVO_REPORT_STATUS(m_clearIntersectors.undoIt());
        break;
    case kClearCachedStrandCuts:
        YMAVO_REPORT_STATUS(m_strandCuts.undoIt());
        break;
    case kAddVolumeSelectors:
        YMAVO_REPORT_STATUS(m_addSelectors.undoIt());
        YMAVO_REPORT_STATUS(m_clearSelectors.undoIt());
        break;
    case kClearVolumeSelectors:
        YMAVO_REPORT_STATUS(m_clearSelectors.undoIt());
        break;
    default:
        break;
    }
    return MS::kSuccess;
}

// Sorts m_selection into the three lists that the add and clear functions read, so it has to run
// before them. Objects of other types are passed over without a message.
void YmMavoCollideCmd::findNodes() {
    m_furNodes.clear();
    m_fields.clear();
    m_meshes.clear();
    for (unsigned int i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        // An item without a DAG path, such as a plain dependency node, cannot be a fur node, field
        // or mesh here and is skipped.
        if (!m_selection.getDagPath(i, path) || !path.isValid()) continue;
        // A mesh is usually picked by its transform, whose type matches none of the tests below;
        // extending the path to the shape makes it count.
        path.extendToShape();
        MStatus status;
        MFnDagNode fn(path, &status);
        YMAVO_REPORT_STATUS(status);
        if (!status) continue;
        const MObject node = path.node();
        // A node named twice (its transform and its shape) is wired once.
        auto add = [&node](MObjectArray& into) {
            for (unsigned int k = 0; k < into.length(); ++k)
                if (into[k] == node) return;
            // The lists keep the order of the selection, which later decides the element each mesh
            // is connected to.
            into.append(node);
        };
        // The fur node is the plug-in's own type and is told by its type name; fields and meshes
        // are Maya's types and are told by their API type.
        if (fn.typeName() == YmMavoFurNode::typeName)
            add(m_furNodes);
        else if (isFieldShape(node.apiType()))
            add(m_fields);
        else if (node.apiType() == MFn::kMesh)
            add(m_meshes);
    }
}

// Only queues the disconnections; the fur node keeps its intersectors until doIt runs
// m_clearIntersectors.
MStatus YmMavoCollideCmd::clearIntersectors() {
    if (m_furNodes.length() != 1) {
        yMavoCommandError(cmdString, "You must select exactly one Fur node");
        return MS::kFailure;
    }
    disconnectSources(MPlug(m_furNodes[0], YmMavoFurNode::ia_intersectorMeshes), m_clearIntersectors);
    return MS::kSuccess;
}

MStatus YmMavoCollideCmd::addIntersectors() {
    if (m_furNodes.length() != 1) {
        // The number closing the message tells the two refusals apart: 1 for the wrong count of
        // fur nodes, 2 for no mesh.
        yMavoCommandError(cmdString, "You must select exactly one Fur node, and also any meshes to intersect with (1)");
        return MS::kFailure;
    }
    if (m_meshes.length() == 0) {
        yMavoCommandError(cmdString, "You must select exactly one Fur node, and also any meshes to intersect with (2)");
        return MS::kFailure;
    }
    const MPlug intersectors(m_furNodes[0], YmMavoFurNode::ia_intersectorMeshes);
    // Mesh i goes to element i, so three meshes fill elements 0, 1 and 2. This counts on the clear
    // having been run, since no search for a free element is made.
    for (unsigned int i = 0; i < m_meshes.length(); ++i)
        YMAVO_REPORT_STATUS(m_addIntersectors.connect(worldMeshElement(m_meshes[i]), intersectors.elementByLogicalIndex(i)));
    return MS::kSuccess;
}

// The cuts are emptied through the modifier, so that undo gives back the cuts the node had.
MStatus YmMavoCollideCmd::clearCachedStrandCuts() {
    if (m_furNodes.length() != 1) {
        yMavoCommandError(cmdString, "You must select exactly one Fur node");
        return MS::kFailure;
    }
    // Both arrays are handled alike, the cached cuts and the live ones; a failure on one is
    // reported and does not keep the other from being emptied.
    for (const MObject* attribute :
         {&YmMavoFurNode::oa_intersectorCachedStrandCuts, &YmMavoFurNode::oa_intersectorLiveStrandCuts}) {
        const MPlug plug(m_furNodes[0], *attribute);
        MObject data;
        YMAVO_REPORT_STATUS(plug.getValue(data));
        // A plug that holds no data has nothing to empty, and nothing is queued for it.
        if (data.isNull()) continue;
        MStatus status;
        MFnIntArrayData fn;
        // The modifier sets an array plug through a data object, so the empty array is wrapped in
        // one first.
        const MObject empty = fn.create(MIntArray(), &status);
        YMAVO_REPORT_STATUS(status);
        if (status) YMAVO_REPORT_STATUS(m_strandCuts.newPlugValue(plug, empty));
    }
    return MS::kSuccess;
}

// Queues the removal of three sets of connections: meshes coming in, selector data going out to
// fields, and forces coming back from fields. The last two are the halves of one loop with each
// field, so they are taken off together.
MStatus YmMavoCollideCmd::clearVolumeSelectors() {
    if (m_furNodes.length() != 1) {
        yMavoCommandError(cmdString, "You must select exactly one Fur node");
        return MS::kFailure;
    }
    const MObject& fur = m_furNodes[0];
    disconnectSources(MPlug(fur, YmMavoFurNode::ia_volumeSelectorMeshes), m_clearSelectors);
    const MPlug toFields(fur, YmMavoFurNode::oa_volumeSelectorDataToFields);
    MStatus status;
    MPlugArray fed;
    // This output is a single plug that may feed many fields, so its destinations are listed,
    // where the two input arrays are searched for sources. In the disconnect below it is therefore
    // the first argument, the source.
    toFields.connectedTo(fed, false, true, &status);
    for (unsigned int k = 0; k < fed.length(); ++k) YMAVO_REPORT_STATUS(m_clearSelectors.disconnect(toFields, fed[k]));
    disconnectSources(MPlug(fur, YmMavoFurNode::ia_volumeSelectorForceFromFields), m_clearSelectors);
    return MS::kSuccess;
}

// Needs exactly one fur node and at least one mesh or field. A mesh only feeds the fur node, while
// a field is wired both ways: selector data goes out to it and its force comes back.
MStatus YmMavoCollideCmd::addVolumeSelectors() {
    if (m_furNodes.length() != 1) {
        yMavoCommandError(cmdString, "You must select exactly one Fur node, and also any meshes or fields to select with (1)");
        return MS::kFailure;
    }
    if (m_meshes.length() == 0 && m_fields.length() == 0) {
        yMavoCommandError(cmdString, "You must select exactly one Fur node, and also any meshes or fields to select with (2)");
        return MS::kFailure;
    }
    const MObject& fur = m_furNodes[0];
    const MPlug meshes(fur, YmMavoFurNode::ia_volumeSelectorMeshes);
    // Meshes take elements by their place in the list, as the intersectors do, and so need the old
    // ones disconnected first.
    for (unsigned int i = 0; i < m_meshes.length(); ++i) {
        YMAVO_REPORT_STATUS(m_addSelectors.connect(worldMeshElement(m_meshes[i]), meshes.elementByLogicalIndex(i)));
        AddVolumeSelectorOperationAttributesToNode(m_meshes[i], m_addSelectors);
    }
    // Each field takes the next free element of its own inputData and outputForce, and its force comes
    // into an element of the fur node's own: the connections are only queued, so the elements are counted
    // on from the first free one rather than read again.
    const MPlug toFields(fur, YmMavoFurNode::oa_volumeSelectorDataToFields);
    MPlug forces(fur, YmMavoFurNode::ia_volumeSelectorForceFromFields);
    // The fur node's elements in use, and the ones this call takes, are never given to a field.
    std::set<unsigned int> taken;
    // Elements that exist count as taken whether or not they are connected. With 0, 1 and 3
    // present and a search result of 2, the first field gets 2; for the second, 2 and 3 are both
    // in the set, so it gets 4.
    for (unsigned int k = 0; k < forces.numElements(); ++k) taken.insert(forces.elementByPhysicalIndex(k).logicalIndex());
    unsigned int nextForce = yMavoNextFreeLogicalIndex(forces);
    auto takeForceElement = [&]() {
        while (taken.count(nextForce)) ++nextForce;  // wraps past the highest index to 0
        taken.insert(nextForce);
        return nextForce;
    };
    for (unsigned int i = 0; i < m_fields.length(); ++i) {
        MStatus status;
        MFnDependencyNode fn(m_fields[i]);
        MPlug inputData = fn.findPlug(MString("inputData"), true, &status);
        YMAVO_REPORT_STATUS(status);
        if (!status) return status;
        // Asking the field itself is enough although nothing has been executed yet, because a
        // field occurs once in m_fields and takes one element in this call.
        const unsigned int b = yMavoNextFreeLogicalIndex(inputData);
        const MPlug input = inputData.elementByLogicalIndex(b, &status);
        YMAVO_REPORT_STATUS(status);
        if (!status) return status;
        YMAVO_REPORT_STATUS(m_addSelectors.connect(toFields, input));
        const MPlug outputForce = fn.findPlug(MString("outputForce"), true, &status);
        YMAVO_REPORT_STATUS(status);
        // Returning here does not drop what is already queued, for earlier fields or for this
        // one's input: doIt runs the modifier whatever this function returns.
        if (!status) return status;
        // The index is the one used for inputData, because a Maya field writes the force for
        // inputData[b] to outputForce[b]. Another index would bring back the force of some other
        // object.
        const MPlug output = outputForce.elementByLogicalIndex(b, &status);
        YMAVO_REPORT_STATUS(status);
        if (!status) return status;
        YMAVO_REPORT_STATUS(m_addSelectors.connect(output, forces.elementByLogicalIndex(takeForceElement())));
        AddVolumeSelectorOperationAttributesToNode(m_fields[i], m_addSelectors);
    }
    return MS::kSuccess;
}
