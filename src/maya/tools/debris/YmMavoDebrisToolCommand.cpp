/*
 * Creates debris nodes for a fur node in Maya, and edits, reports, reads or writes the debris on
 * an existing one. The flags are reduced to one m_operation with its arguments and objects, the
 * find methods pick nodes out of those objects, and doIt either finishes the job itself or hands
 * it to redoIt. Strand edits travel as m_strandList to an attribute of the node, and undoIt sends
 * the same list to the opposite attribute. Creation uses three modifiers whose order matters.
 * Edits from the interactive context enter through setStrandEdit, and finalize echoes them as a
 * command line.
 */
#include "YmMavoDebrisToolCommand.h"

#include <maya/MArgDatabase.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnField.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YStrandListText.h"
#include "YmMavoDebrisNode.h"
#include "YmMavoFnDebrisNode.h"
#include "YmMavoFurNode.h"
#include <ymaya/Ymaya.h>

const MString YmMavoDebrisToolCommand::cmdString("ymMavoDebris");

// The flag names in this text are typed by hand, while syntaxCreator takes its names from the
// kFlag constants, so a renamed or added flag has to be changed in both places.
const MString YmMavoDebrisToolCommand::helpString(
    "ymMavoDebris [flags] (debrisnode|furnode) (mesh)\n"
    "  -h/-help                            Shows this help text \n"
    "  -i/-info                            Shows information about the given debrisNode\n"
    "  -cdb/-createDebris                  Connect a debris node to the selected furnode and it's selected mesh "
    "node\n"
    "\n"
    "  -wp/-withPelt                       Create debris using a pelt derived from the given mesh.  This must be "
    "used with -cdb, and you must have both a mesh and the furset selected.  \n"
    "  -dsi/-getStrands                    Get strand indices debris is on.\n"
    "  -add/-addStrands \"i1 i2 ..\"       Add debris at the specified strands (by indices.)\n"
    "  -rem/-removeStrands \"i1 i2 ...\"   Remove debris from the specified strands (by indices.)\n"
    "  -rma/-removeAllStrands              Remove debris from all strands\n"
    "  -if/-instanceWithProbabilityFields  Instances debris on strands that intersect given fields -\n"
    "                                      which are interpretted as probabilities [0..1].  By default,\n"
    "                                      only the x-value of the field forces are used as probabilities.\n"
    "                                      To change this, use the -fc/-fieldComponent  flag, below.\n"
    "  -fc/-fieldComponent x|y|z|xyz       Which components of field forces to consider.  The 'xyz' value\n"
    "                                      is maginitude.\n"
    "\n"
    "  -wgt/-writeGTO                      Tell selected debris node to write its GTO file now.\n"
    "  -rgt/-readGTO                       Tell selected debris node to read its GTO file now.\n"
    "  -gfp/-gtoFilePath                   Optional GTO file path. If not provided, the GTO file path attribute on "
    "the debris node will be used instead.\n"
    "  Examples: \n"
    "\n"
    "   ymMavoDebris -cdb ymMavoFurNode1;      // Creates a new, blank debris node associated with ymMavoFurNode1.  "
    "You need to set the debris node details (associated bake file, OBJ filepath, etc) manually.   \n"
    "   ymMavoDebris -add \"1234 5678 1112\"; // On the currently selected debris node, adds debris to strands 1234, "
    "5678 and 1112. \n"
    "   ymMavoDebris -cdb -wp;                // With a furnode AND the associated mesh selected, this creates a "
    "debris node and a ymPelt node at the same time. ");

namespace {

const char* const kThisFile = "src/maya/tools/debris/YmMavoDebrisToolCommand";
const char* const kManualEditsRefused = "You can't edit debris node in it's current state.";
const char* const kOneFurNode = "ymMavoDebris - Please select one Fur node (and one mesh node.)";
const char* const kOneDebrisNode = "ymMavoDebris - Must select one debris node.\n";
const MVector zeroVelocity(0.0, 0.0, 0.0);

// Reports a failed status with the line it came from and nothing more. It neither throws nor
// returns a result, so the caller carries on, and a step that must stop on failure needs its own
// test.
void check(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

void error(const std::string& text) { yMavoMsg << yMavoError << text << std::endl; }

// Gets from a Maya object to the C++ node behind it. The type id is compared first, so a null
// object or a node of another type gives nullptr, and callers have to test the result before using
// it.
YmMavoDebrisNode* debrisUserNode(const MObject& node) {
    if (node.isNull()) return nullptr;
    MFnDependencyNode fn(node);
    if (fn.typeId() != YmMavoDebrisNode::id) return nullptr;
    return dynamic_cast<YmMavoDebrisNode*>(fn.userNode());
}

// Reads an int array attribute by value. A plug that holds no data object, or data of another
// type, counts as an empty list and not as an error.
MIntArray intArrayOf(const MPlug& plug) {
    MObject data = plug.asMObject();
    if (data.isNull()) return MIntArray();
    MStatus status;
    MFnIntArrayData fn(data, &status);
    return status ? fn.array() : MIntArray();
}

// An array attribute cannot be set from an MIntArray directly: the values are first wrapped in a
// new data object, and the plug is given that object. An empty array is a valid value and clears
// the list.
MStatus setIntArray(MPlug plug, const MIntArray& values) {
    MFnIntArrayData fn;
    MStatus status;
    MObject data = fn.create(values, &status);
    if (!status) return status;
    return plug.setValue(data);
}

// Joins the indices with single spaces, the form in which the help text shows the strand flags'
// argument: 12, 7, 30 becomes "12 7 30". An empty list gives an empty text.
MString listText(const MIntArray& strands) {
    std::string text;
    for (unsigned int i = 0; i < strands.length(); ++i) {
        if (i) text += ' ';
        text += std::to_string(strands[i]);
    }
    return MString(text.c_str());
}

}  // namespace

// The name stored here is what commandString() returns in finalize, where it becomes the first
// word of the echoed command.
YmMavoDebrisToolCommand::YmMavoDebrisToolCommand() { setCommandString(cmdString); }

YmMavoDebrisToolCommand::~YmMavoDebrisToolCommand() = default;

void* YmMavoDebrisToolCommand::creator() { return new YmMavoDebrisToolCommand; }

MSyntax YmMavoDebrisToolCommand::syntaxCreator() {
    MSyntax s;
    const struct {
        const char* shortName;
        const char* longName;
        MSyntax::MArgType arg;
    } flags[] = {
        {kFlag_help_short, kFlag_help_long, MSyntax::kNoArg},
        {kFlag_info_short, kFlag_info_long, MSyntax::kNoArg},
        {kFlag_getStrands_short, kFlag_getStrands_long, MSyntax::kNoArg},
        {kFlag_addStrands_short, kFlag_addStrands_long, MSyntax::kString},
        {kFlag_removeStrands_short, kFlag_removeStrands_long, MSyntax::kString},
        {kFlag_removeAllStrands_short, kFlag_removeAllStrands_long, MSyntax::kNoArg},
        {kFlag_createDebris_short, kFlag_createDebris_long, MSyntax::kNoArg},
        {kFlag_withPelt_short, kFlag_withPelt_long, MSyntax::kNoArg},
        {kFlag_instanceWithFields_short, kFlag_instanceWithFields_long, MSyntax::kNoArg},
        {kFlag_fieldComponent_short, kFlag_fieldComponent_long, MSyntax::kString},
        {kFlag_writeGTO_short, kFlag_writeGTO_long, MSyntax::kNoArg},
        {kFlag_readGTO_short, kFlag_readGTO_long, MSyntax::kNoArg},
        {kFlag_gtoFilePath_short, kFlag_gtoFilePath_long, MSyntax::kString},
    };
    // An array loop keeps one table row per flag. A flag that Maya refuses is reported and the
    // remaining ones are still registered.
    for (const auto& f : flags) check(s.addFlag(f.shortName, f.longName, f.arg), __LINE__);
    // A minimum of zero objects lets the command parse with nothing named or selected, so that
    // doIt can answer with a message that fits the operation.
    check(s.setObjectType(MSyntax::kSelectionList, 0), __LINE__);
    s.useSelectionAsDefault(true);
    return s;
}

void YmMavoDebrisToolCommand::printHelp() { MGlobal::displayInfo(helpString); }

// ---- Parsing ----

MStatus YmMavoDebrisToolCommand::parseArguments(const MArgList& args) {
    // The flags are tested in a fixed order and a later one overwrites m_operation, so the order
    // of these tests is their precedence and not the order typed by the user. With both -add and
    // -rem set, the operation becomes kRemoveStrands and m_strandText holds the text given to
    // -rem.
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    check(status, __LINE__);
    // Help is the starting value, so a call without an operation flag prints the help text too. An
    // explicit help flag returns before any other flag or object is looked at.
    m_operation = kHelp;
    if (db.isFlagSet(kFlag_help_long)) return MS::kSuccess;
    if (db.isFlagSet(kFlag_info_long)) m_operation = kInfo;
    if (db.isFlagSet(kFlag_createDebris_long)) m_operation = kCreateDebris;
    if (db.isFlagSet(kFlag_getStrands_long)) m_operation = kGetStrands;
    if (db.isFlagSet(kFlag_addStrands_long)) {
        m_operation = kAddStrands;
        check(db.getFlagArgument(kFlag_addStrands_long, 0, m_strandText), __LINE__);
    }
    if (db.isFlagSet(kFlag_removeStrands_long)) {
        m_operation = kRemoveStrands;
        check(db.getFlagArgument(kFlag_removeStrands_long, 0, m_strandText), __LINE__);
    }
    if (db.isFlagSet(kFlag_removeAllStrands_long)) m_operation = kRemoveAllStrands;
    // Only remembered here: the value is read in the kCreateDebris case of doIt, so -wp without
    // -cdb has no effect on the other operations.
    m_withPelt = db.isFlagSet(kFlag_withPelt_long);
    if (db.isFlagSet(kFlag_instanceWithFields_long)) {
        m_operation = kInstanceWithFields;
        if (db.isFlagSet(kFlag_fieldComponent_long)) {
            MString component;
            check(db.getFlagArgument(kFlag_fieldComponent_long, 0, component), __LINE__);
            if (component == "X" || component == "x")
                m_fieldComponent = kX;
            else if (component == "Y" || component == "y")
                m_fieldComponent = kY;
            else if (component == "Z" || component == "z")
                m_fieldComponent = kZ;
            else if (component == "XYZ" || component == "xyz")
                m_fieldComponent = kMagnitude;
            else {
                error(std::string("ymMavoDebris - field component ") + component.asChar() + " unknown");
                // An unknown component does not stop the command. fieldProbability adds nothing
                // for this value, every probability becomes 0, and no strand is chosen.
                m_fieldComponent = kUnknownComponent;
            }
        }
    }
    const bool write = db.isFlagSet(kFlag_writeGTO_long), read = db.isFlagSet(kFlag_readGTO_long);
    if (write) m_operation = kWriteGTO;
    if (read) m_operation = kReadGTO;
    // The path flag is looked at only together with a read or a write. The path is emptied first,
    // and an empty path later tells writeGTO and readGTO to pass no path to the node. If both
    // flags are set, the read wins.
    if (write || read) {
        m_gtoPath = MString();
        if (db.isFlagSet(kFlag_gtoFilePath_long)) check(db.getFlagArgument(kFlag_gtoFilePath_long, 0, m_gtoPath), __LINE__);
    }
    check(db.getObjects(m_objects), __LINE__);
    // Falls back to the active selection when the parsed arguments yield no objects. The find
    // methods work on m_objects alone, so named and selected objects are treated alike from here
    // on.
    if (m_objects.length() == 0) MGlobal::getActiveSelectionList(m_objects);
    return MS::kSuccess;
}

void YmMavoDebrisToolCommand::parseDebrisStrandIndices() {
    // Turns the text of -add or -rem into indices. The list is emptied first because it is
    // appended to below.
    m_strandList.clear();
    for (int s : YStrandListText::indicesOfText(m_strandText.asChar(), m_strandText.length())) m_strandList.append(s);
}

void YmMavoDebrisToolCommand::getAllDebrisStrandIndices() {
    // Records which strands carry debris before they are removed. The list serves twice: redoIt
    // sends it for removal, and undoIt sends the same indices back as additions, so it has to be
    // taken before the node changes.
    m_strandList.clear();
    YmMavoDebrisNode* node = debrisUserNode(m_debrisNode);
    if (!node) {
        error(kOneDebrisNode);
        return;
    }
    // Brought up to date first, so that edits still waiting on the node are counted too.
    for (int s : node->allStrandIndices()) m_strandList.append(s);
}

// ---- Finding the objects ----

void YmMavoDebrisToolCommand::findDebrisNodes() {
    // Either a transform or its shape may be given, since each path is extended to its shape
    // before the type test. The loop does not stop at a match, so with several debris nodes in the
    // list the last one is used. Clearing the objects first makes a null m_debrisNode mean that
    // none was found.
    m_debrisTransform = MObject::kNullObj;
    m_debrisNode = MObject::kNullObj;
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        if (!m_objects.getDagPath(i, path)) continue;
        path.extendToShape();
        const MObject shape = path.node();
        if (MFnDependencyNode(shape).typeId() != YmMavoDebrisNode::id) continue;
        m_debrisPath = path;
        m_debrisNode = shape;
        MDagPath up = path;
        up.pop();
        m_debrisTransform = up.node();
    }
}

void YmMavoDebrisToolCommand::findFurNodes() {
    // Collects every match rather than one, so that createDebris can tell a single fur node from
    // none or several. The three arrays grow together, and the same index refers to the same fur
    // node in each.
    m_furNodePaths.clear();
    m_furNodeTransforms.clear();
    m_furNodeShapes.clear();
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        if (!m_objects.getDagPath(i, path)) continue;
        path.extendToShape();
        if (MFnDependencyNode(path.node()).typeId() != YmMavoFurNode::id) continue;
        m_furNodePaths.append(path);
        MDagPath up = path;
        up.pop();
        m_furNodeTransforms.append(up.node());
        m_furNodeShapes.append(path.node());
    }
}

void YmMavoDebrisToolCommand::findMeshNode() {
    // Stops at the first object that accepts a mesh function set, unlike findDebrisNodes, which
    // keeps the last match. Objects that are not meshes simply fail the attachment and are passed
    // over.
    m_meshPath = MDagPath();
    m_meshTransform = MObject::kNullObj;
    m_meshShape = MObject::kNullObj;
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        if (!m_objects.getDagPath(i, path)) continue;
        path.extendToShape();
        MStatus status;
        MFnMesh mesh(path, &status);
        if (!status) continue;
        m_meshPath = path;
        m_meshShape = path.node();
        MDagPath up = path;
        up.pop();
        m_meshTransform = up.node();
        return;
    }
}

void YmMavoDebrisToolCommand::findFieldNodes() {
    // Attaching MFnField is the type test here, so any kind of field is accepted and not one
    // particular node type. The three arrays stay parallel, and all fields found take part in the
    // placement.
    m_fieldPaths.clear();
    m_fieldTransforms.clear();
    m_fieldShapes.clear();
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        if (!m_objects.getDagPath(i, path)) continue;
        // A field is a transform itself: there is no shape to extend to, and the path stays.
        path.extendToShape();
        MStatus status;
        MFnField field(path, &status);
        if (!status) continue;
        m_fieldPaths.append(path);
        m_fieldShapes.append(path.node());
        MDagPath up = path;
        up.pop();
        m_fieldTransforms.append(up.node());
    }
}

// ---- doIt, redo, undo ----

MStatus YmMavoDebrisToolCommand::doIt(const MArgList& args) {
    // Help, info, creation and the two file operations finish inside the switch and return. The
    // strand operations only gather their node and list there, then leave the switch and run
    // through redoIt, so that the first run and a redo share the same code.
    check(parseArguments(args), __LINE__);
    switch (m_operation) {
        case kHelp: printHelp(); return MS::kSuccess;
        case kInfo:
            findDebrisNodes();
            printInfo();
            return MS::kSuccess;
        case kCreateDebris: {
            findFurNodes();
            if (m_withPelt) findMeshNode();
            // Taken before createDebris, because making a pelt replaces the active selection, and
            // undoIt needs the user's own selection to put back.
            MGlobal::getActiveSelectionList(m_selectionBefore);
            // The order is fixed: createDebris prepares the nodes, the creation modifier runs, and
            // only then does createDebrisPost look up plugs and queue connections between nodes
            // that exist.
            bool ok = bool(createDebris(m_withPelt));
            check(m_creationModifier.doIt(), __LINE__);
            // The call stands on the left of && so that it runs even if createDebris failed. The
            // result still remembers the earlier failure.
            ok = bool(createDebrisPost(m_withPelt)) && ok;
            check(m_connectionModifier.doIt(), __LINE__);
            if (!ok) {
                // A creation that failed at any step leaves nothing behind and is no undo step.
                undoIt();
                return MS::kFailure;
            }
            return MS::kSuccess;
        }
        case kGetStrands:
            findDebrisNodes();
            if (m_debrisNode.isNull()) {
                error(kOneDebrisNode);
                return MS::kFailure;
            }
            break;
        case kAddStrands:
        case kRemoveStrands:
            findDebrisNodes();
            parseDebrisStrandIndices();
            if (m_debrisNode.isNull()) {
                error(kOneDebrisNode);
                return MS::kFailure;
            }
            break;
        case kRemoveAllStrands:
            findDebrisNodes();
            getAllDebrisStrandIndices();
            // No message is needed in this branch, since getAllDebrisStrandIndices has already
            // reported the absent node.
            if (m_debrisNode.isNull()) return MS::kFailure;
            break;
        case kInstanceWithFields:
            findDebrisNodes();
            findFieldNodes();
            // On finding strands this call changes m_operation to kAddStrands, so the redoIt below
            // adds them and a later undo removes them like an ordinary -add. If no strand was
            // picked, the operation stays as it is and redoIt does nothing.
            if (!instanceWithFields()) return MS::kFailure;
            break;
        case kWriteGTO:
            findDebrisNodes();
            if (m_debrisNode.isNull()) {
                error("ymMavoDebris - Please select a debris node to write the GTO from");
                return MS::kFailure;
            }
            return writeGTO();
        case kReadGTO:
            findDebrisNodes();
            if (m_debrisNode.isNull()) {
                error("ymMavoDebris - Please select a debris node to read the GTO into");
                return MS::kFailure;
            }
            return readGTO();
        default: return MS::kSuccess;
    }
    return redoIt();
}

// Puts a strand list on the named attribute and makes the node take it immediately. "addStrands"
// and "remStrands" are the two attributes used, each being the undo of the other.
MStatus YmMavoDebrisToolCommand::sendToNode(const char* attribute, const MIntArray& strands) {
    MStatus status;
    MPlug plug = MFnDependencyNode(m_debrisNode).findPlug(attribute, true, &status);
    if (!status) return status;
    status = setIntArray(plug, strands);
    applyNow();
    return status;
}

void YmMavoDebrisToolCommand::applyNow() {
    // The node takes its lists at its next update; a second list set before that would replace the first
    // and lose its edits, so the node is brought up to date at once.
    if (!m_debrisNode.isNull()) MPlug(m_debrisNode, YmMavoDebrisNode::ca_update).asBool();
}

MStatus YmMavoDebrisToolCommand::redoIt() {
    if (m_operation == kCreateDebris) {
        // Without a fur node nothing was created, so there is nothing to bring back.
        if (m_furNodeShapes.length() == 0) return MS::kSuccess;
        check(m_creationModifier.doIt(), __LINE__);
        // Undoing the pelt modifier reverses the deletion made by undoIt, which restores the pelt.
        // This comes before the connection modifier, because one of its connections starts at the
        // pelt shape.
        if (!m_peltTransform.isNull()) check(m_peltModifier.undoIt(), __LINE__);
        check(m_connectionModifier.doIt(), __LINE__);
        if (m_selectionChanged) check(MGlobal::setActiveSelectionList(m_selectionAfter), __LINE__);
        return MS::kSuccess;
    }
    if (m_debrisNode.isNull()) return MS::kSuccess;
    switch (m_operation) {
        case kGetStrands: {
            MIntArray result;
            // The strands are read again on every run, so a repeated query reports the node's
            // present state and not an earlier answer.
            if (YmMavoDebrisNode* node = debrisUserNode(m_debrisNode))
                for (int s : node->allStrandIndices()) result.append(s);
            clearResult();
            setResult(result);
            break;
        }
        case kAddStrands:
            // With m_applyToNode false, the first pass sends nothing, which suits a caller whose
            // edit is already on the node. The flag is then set, so that every later undo and redo
            // does change the node. Without that, undoing an interactive edit would leave it in
            // place.
            if (m_applyToNode) check(sendToNode("addStrands", m_strandList), __LINE__);
            m_applyToNode = true;
            break;
        case kRemoveStrands:
        case kRemoveAllStrands:
            if (m_applyToNode) check(sendToNode("remStrands", m_strandList), __LINE__);
            m_applyToNode = true;
            break;
        case kClearManualEdits: {
            MFnDependencyNode fn(m_debrisNode);
            // Both lists are saved on each run before they are emptied, because undoIt has no
            // other source for them. Saving after the two calls below would store empty lists.
            m_savedAdditions = intArrayOf(fn.findPlug("addTweaks", true));
            m_savedRemovals = intArrayOf(fn.findPlug("remTweaks", true));
            check(setIntArray(fn.findPlug("addTweaks", true), MIntArray()), __LINE__);
            check(setIntArray(fn.findPlug("remTweaks", true), MIntArray()), __LINE__);
            // The lists are written before reset is raised, and applyNow comes last, so the update
            // it forces sees the new lists and the reset request together. undoIt follows the same
            // order.
            check(fn.findPlug("reset", true).setValue(true), __LINE__);
            applyNow();
            break;
        }
        default: break;
    }
    return MS::kSuccess;
}

MStatus YmMavoDebrisToolCommand::undoIt() {
    if (m_operation == kCreateDebris) {
        // Takes creation apart in the reverse of its building order: connections first, then the
        // pelt, then the debris node. The connections go while the nodes at both ends still exist.
        check(m_connectionModifier.undoIt(), __LINE__);
        // The pelt node was made by its own command, outside the modifiers: it is deleted here, and a redo
        // brings it back.
        if (!m_peltTransform.isNull()) {
            // The deletion is queued once only. A modifier keeps its queued operations, so the
            // second undo runs the same deletion again through doIt, and queuing it anew would ask
            // for the same node to be deleted twice.
            if (!m_peltDeleteQueued) {
                check(m_peltModifier.deleteNode(m_peltTransform), __LINE__);
                m_peltDeleteQueued = true;
            }
            check(m_peltModifier.doIt(), __LINE__);
        }
        check(m_creationModifier.undoIt(), __LINE__);
        if (m_selectionChanged) {
            // The selection is captured just before it is replaced, so a redo returns to what was
            // selected at the moment of the undo.
            MGlobal::getActiveSelectionList(m_selectionAfter);
            check(MGlobal::setActiveSelectionList(m_selectionBefore), __LINE__);
        }
        return MS::kSuccess;
    }
    if (m_debrisNode.isNull()) return MS::kSuccess;
    switch (m_operation) {
        case kAddStrands:
            // Sends the same list to the opposite attribute: strands 5 and 9 that went to
            // addStrands now go to remStrands.
            if (m_applyToNode) check(sendToNode("remStrands", m_strandList), __LINE__);
            m_applyToNode = true;
            break;
        case kRemoveStrands:
        case kRemoveAllStrands:
            if (m_applyToNode) check(sendToNode("addStrands", m_strandList), __LINE__);
            m_applyToNode = true;
            break;
        case kClearManualEdits: {
            MFnDependencyNode fn(m_debrisNode);
            check(setIntArray(fn.findPlug("addTweaks", true), m_savedAdditions), __LINE__);
            check(setIntArray(fn.findPlug("remTweaks", true), m_savedRemovals), __LINE__);
            check(fn.findPlug("reset", true).setValue(true), __LINE__);
            applyNow();
            break;
        }
        default: break;
    }
    return MS::kSuccess;
}

MStatus YmMavoDebrisToolCommand::finalize() {
    // Builds the line that Maya echoes for a finished tool action. An addition of strands 5 and 9
    // gives the command name, the long add flag, "5 9" and the full path of the node. Naming the
    // node makes the line independent of the selection. For other operations only the command name
    // is passed on.
    MArgList command;
    command.addArg(commandString());
    // A stroke is echoed as the edit it made on its node, so that the line replays it; every text goes in as
    // a quoted string argument.
    if ((m_operation == kAddStrands || m_operation == kRemoveStrands) && !m_debrisNode.isNull()) {
        command.addArg(MString(m_operation == kAddStrands ? kFlag_addStrands_long : kFlag_removeStrands_long));
        command.addArg(listText(m_strandList));
        MDagPath path;
        if (MDagPath::getAPathTo(m_debrisNode, path)) command.addArg(path.fullPathName());
    }
    return doFinalize(command);
}

// ---- The context's edits ----

void YmMavoDebrisToolCommand::setStrandEdit(bool additions, const MIntArray& strands, bool applyToNode) {
    // Prepares an edit without making it: the node changes when redoIt runs, or not on that first
    // pass if applyToNode is false. m_debrisNode has to be set beforehand. Where the node refuses
    // manual edits, a warning is shown and the new strands are not taken over.
    m_operation = additions ? kAddStrands : kRemoveStrands;
    m_applyToNode = applyToNode;
    MStatus status;
    YmMavoFnDebrisNode fn(m_debrisNode, &status);
    if (!status) return;
    if (fn.manualEditsOK())
        m_strandList = strands;
    else
        MGlobal::displayWarning(kManualEditsRefused);
}

void YmMavoDebrisToolCommand::addDebrisStrands(MIntArray& strands, bool applyToNode) {
    setStrandEdit(true, strands, applyToNode);
}

void YmMavoDebrisToolCommand::removeDebrisStrands(MIntArray& strands, bool applyToNode) {
    setStrandEdit(false, strands, applyToNode);
}

// ---- Report and particle files ----

void YmMavoDebrisToolCommand::printInfo() {
    // Attaching the function set doubles as the test for a debris node: with none found, the
    // failure is reported and no text is built. The path printed is that of the shape, while the
    // name is that of its transform.
    MStatus status;
    YmMavoFnDebrisNode fn(m_debrisNode, &status);
    if (!status) {
        check(status, __LINE__);
        return;
    }
    const MString gap("\n     ");
    MString text("Debris report:");
    text += gap;
    text += m_debrisPath.fullPathName();
    text += gap;
    text += "Debris Node Name: ";
    text += MFnDependencyNode(m_debrisTransform).name();
    text += gap;
    text += "total number debris: ";
    text += int(fn.numDebrisInstancesOnAllStrands());
    text += gap;
    text += "number renderable: ";
    text += fn.numRenderableDebrisInstances();
    text += gap;
    text += gap;
    displayInfo(text);
}

MStatus YmMavoDebrisToolCommand::writeGTO() {
    MStatus status;
    MFnDagNode dag(m_debrisNode, &status);
    check(status, __LINE__);
    YmMavoDebrisNode* node = debrisUserNode(m_debrisNode);
    if (!node) return MS::kFailure;
    // Reading the update plug makes the node evaluate, so edits still waiting on it are in the
    // file that is written.
    MPlug(m_debrisNode, YmMavoDebrisNode::ca_update).asBool();
    // The node reports a path it cannot resolve; the command then fails as well.
    return node->putInstancesIntoGTOFile(nullptr, m_gtoPath.length() ? &m_gtoPath : nullptr);
}

MStatus YmMavoDebrisToolCommand::readGTO() {
    // An empty m_gtoPath is handed over as nullptr, which leaves the choice of file to the node.
    // The node's own status becomes the result of the command.
    YmMavoDebrisNode* node = debrisUserNode(m_debrisNode);
    if (!node) return MS::kFailure;
    return node->addInstancesFromGTOFile(nullptr, m_gtoPath.length() ? &m_gtoPath : nullptr);
}

// ---- Creation ----

MStatus YmMavoDebrisToolCommand::createDebris(bool withPelt) {
    // Checks everything it can before touching the scene, in this order: the pelt command, exactly
    // one fur node, and a mesh if a pelt is wanted. Failing here leaves no node to clean up.
    if (withPelt) {
        // The pelt command comes with this plug-in; no other plug-in is loaded by name.
        int exists = 0;
        MGlobal::executeCommand("exists ymMavoPelt", exists, false, false);
        if (exists != 1) {
            error("ymMavoDebris - Need to load ymPelt plug-in, but could not.");
            return MS::kFailure;
        }
    }
    if (m_furNodeShapes.length() != 1) {
        error(kOneFurNode);
        return MS::kFailure;
    }
    if (withPelt && m_meshShape.isNull()) {
        error("ymMavoDebris - Please select one mesh node (and one Fur node.)");
        return MS::kFailure;
    }
    // The debris node is named after the fur node's transform, so for ymMavoFurNode1 the requested
    // name is ymMavoFurNode1_debris.
    const MString name = MFnDependencyNode(m_furNodeTransforms[0]).name() + "_debris";
    MObject noParent;
    MObject transform, shape;
    check(Ymaya::CreateDagNode(name.asChar(), YmMavoDebrisNode::typeName.asChar(), noParent, &transform, &shape,
                               &m_creationModifier),
          __LINE__);
    m_debrisTransform = transform;
    m_debrisNode = shape;
    if (!transform.isNull()) {
        MFnDependencyNode fn(transform);
        // Locking these four keeps the debris transform from being moved, scaled, rotated or
        // sheared by hand.
        for (const char* plug : {"translate", "scale", "rotate", "shear"}) {
            MStatus status;
            MPlug p = fn.findPlug(plug, true, &status);
            check(status, __LINE__);
            if (status) check(p.setLocked(true), __LINE__);
        }
    }
    if (!withPelt) return MS::kSuccess;
    // Set before the selection is touched, so that undoIt restores the user's selection even if
    // one of the following steps fails.
    m_selectionChanged = true;
    // The mesh is made the whole selection because the pelt command is given no object name and
    // has to find its mesh there.
    if (!MGlobal::select(m_meshPath, MObject::kNullObj, MGlobal::kReplaceList)) {
        error("ymMavoDebris - Could not select mesh.");
        return MS::kFailure;
    }
    MStringArray result;
    // The last argument keeps the pelt command out of Maya's undo queue, so undoIt has to remove
    // the pelt itself through m_peltModifier.
    if (!MGlobal::executeCommand("ymMavoPelt -c", result, true, false)) {
        error("ymMavoDebris - Could not create pelt node.");
        return MS::kFailure;
    }
    if (result.length() == 0) {
        error("ymMavoDebris - Could not get pelt node name.");
        return MS::kFailure;
    }
    const MString peltName = result[0];
    MSelectionList byName;
    if (!byName.add(peltName) || !MGlobal::setActiveSelectionList(byName)) {
        error(std::string("ymMavoDebris - Could not select pelt node ") + peltName.asChar());
        return MS::kFailure;
    }
    MSelectionList active;
    check(MGlobal::getActiveSelectionList(active), __LINE__);
    // Anything but one entry means the returned name did not lead to a single node, so it is not
    // clear which one to connect.
    if (active.length() != 1) {
        error(std::string("ymMavoDebris - Could not access pelt node ") + peltName.asChar() + " in selection list.");
        return MS::kFailure;
    }
    check(active.getDependNode(0, m_peltTransform), __LINE__);
    MDagPath path;
    check(active.getDagPath(0, path), __LINE__);
    check(path.extendToShape(), __LINE__);
    // m_peltTransform is what undoIt deletes, while m_peltShape is what createDebrisPost connects.
    // Both are set only after all earlier steps succeeded, and a null shape tells createDebrisPost
    // that there is no pelt.
    m_peltShape = path.node();
    return MS::kSuccess;
}

MStatus YmMavoDebrisToolCommand::createDebrisPost(bool withPelt) {
    // Only queues connections; doIt runs the modifier afterwards. The conditions are tested again
    // because this method is called even when createDebris failed.
    if (m_furNodeShapes.length() != 1) {
        error(kOneFurNode);
        return MS::kFailure;
    }
    if (withPelt && m_peltShape.isNull()) {
        error("ymMavoDebris - Seems we have no pelt mesh created.");
        return MS::kFailure;
    }
    if (m_debrisNode.isNull()) {
        error("ymMavoDebris - Seems we have no debris node created.");
        return MS::kFailure;
    }
    MFnDependencyNode debris(m_debrisNode);
    MStatus status;
    if (withPelt) {
        MPlug out = MFnDependencyNode(m_peltShape).findPlug("meshOut", true, &status);
        check(status, __LINE__);
        MPlug in = debris.findPlug("fromPeltMesh", true, &status);
        check(status, __LINE__);
        if (!out.isNull() && !in.isNull()) check(m_connectionModifier.connect(out, in), __LINE__);
    }
    MSelectionList time;
    MObject timeNode;
    // The time connection is optional: a scene without a node called time1 skips it, and creation
    // still goes on.
    if (time.add("time1") && time.getDependNode(0, timeNode)) {
        MPlug out = MFnDependencyNode(timeNode).findPlug("outTime", true, &status);
        check(status, __LINE__);
        MPlug in = debris.findPlug("time", true, &status);
        check(status, __LINE__);
        if (!out.isNull() && !in.isNull()) check(m_connectionModifier.connect(out, in), __LINE__);
    }
    MPlug toFur = debris.findPlug("toFurNode", true, &status);
    check(status, __LINE__);
    MPlug fromDebris = MFnDependencyNode(m_furNodeShapes[0]).findPlug("fromDebrisNodes", true, &status);
    check(status, __LINE__);
    if (!toFur.isNull() && !fromDebris.isNull())
        check(m_connectionModifier.connect(toFur, Ymaya::nextAvailable(fromDebris)), __LINE__);
    return MS::kSuccess;
}

// ---- Placement by fields ----

int YmMavoDebrisToolCommand::fieldSampleOffset(int k, int n) {
    // Gives the vertex for sample k of 0, 1 or 2: root end, middle and last vertex. With n = 5 the
    // offsets are 0, 2 and 4; with n = 4 the middle is 1.5 and is cut to 1, giving 0, 1 and 3. For
    // n of at least 1 they stay within 0 to n - 1.
    return int(std::trunc(0.5f * float(k) * float(n - 1)));
}

float YmMavoDebrisToolCommand::fieldProbability(const double forces[3][3], int component) {
    // Averages the chosen component over the three samples. For kX, x forces of 0.2, 0.5 and 0.8
    // give 0.5. Negative values count against positive ones, and the result is not limited to the
    // range 0 to 1; the caller does that.
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        switch (component) {
            case kX:
            case kY:
            // The enum value is itself the array index, so kX, kY and kZ have to stay 0, 1 and 2.
            case kZ: sum += float(forces[i][component]); break;
            case kMagnitude:
                // Takes the length of the force at each sample, so a force of (3, 4, 0) adds 5.
                // Direction is lost, and opposing forces do not cancel as they do for a single
                // component.
                sum += float(std::sqrt(forces[i][0] * forces[i][0] + forces[i][1] * forces[i][1] +
                                       forces[i][2] * forces[i][2]));
                break;
            default: break;
        }
    }
    return sum / 3.0f;
}

MStatus YmMavoDebrisToolCommand::instanceWithFields() {
    if (m_debrisNode.isNull()) {
        error(kOneDebrisNode);
        return MS::kFailure;
    }
    if (m_fieldShapes.length() == 0) {
        error("ymMavoDebris - Must select one or more fields.\n");
        return MS::kFailure;
    }
    YmMavoDebrisNode* node = debrisUserNode(m_debrisNode);
    // Each step of the chain may yield null. Without fur the list stays empty, no strand is added,
    // and the method still succeeds.
    YmMavoFurNode* furNode = node ? node->furNode() : nullptr;
    YMavoFur* fur = furNode ? furNode->fur(true) : nullptr;
    m_strandList.clear();
    if (fur) {
        const int n = int(fur->numVerticesPerStrand());
        const auto& strands = fur->strands();
        const int offsets[3] = {fieldSampleOffset(0, n), fieldSampleOffset(1, n), fieldSampleOffset(2, n)};
        MPointArray points;
        for (const YMavoStrand* s : strands) {
            const Yvec3<float>* v = s->vertices();
            // Three consecutive points are stored for every strand, disabled ones included. The
            // force lookup below depends on this layout, so skipping a strand here would shift the
            // forces of all strands after it.
            for (int k : offsets) points.append(MPoint(v[k].x, v[k].y, v[k].z));
        }
        // Every point is given zero velocity and a mass of 1, so strands are compared by position
        // alone.
        const MVectorArray velocities(points.length(), zeroVelocity);
        const MDoubleArray masses(points.length(), 1.0);
        for (unsigned int f = 0; f < m_fieldPaths.length(); ++f) {
            MStatus status;
            MFnField field(m_fieldPaths[f], &status);
            MVectorArray forces;
            if (status) status = field.getForceAtPoint(points, velocities, masses, forces, 1.0 / 24.0);
            if (!status || forces.length() != points.length()) {
                // A field that cannot be evaluated, or returns a different number of forces than
                // points, is reported and skipped. The other fields still count.
                check(status ? MStatus(MS::kFailure) : status, __LINE__);
                continue;
            }
            for (std::size_t i = 0; i < strands.size(); ++i) {
                if (!strands[i]->isEnabled()) continue;
                double samples[3][3];
                // Strand i owns the forces from 3 * i on; the middle sample of strand 4 is entry
                // 13.
                for (int k = 0; k < 3; ++k)
                    for (int c = 0; c < 3; ++c) samples[k][c] = forces[unsigned(3 * i + k)][c];
                float p = fieldProbability(samples, m_fieldComponent);
                // Written as a negated comparison so that NaN is rejected along with zero and
                // negative values. Zero must not pass, since drand48 can return 0 and the test p
                // >= u would then hold.
                if (!(p > 0.0f)) continue;
                p = std::min(p, 1.0f);
                const float u = float(drand48());
                // As u is below 1, a probability limited to 1 always places debris, and 0.25 does
                // so about one time in four. Each field draws separately, so two fields at 0.5
                // give a strand a 75 percent chance and may list it twice. What is stored is the
                // strand's own index, not its position i.
                if (p >= u) m_strandList.append(int(strands[i]->index()));
            }
        }
    }
    if (m_strandList.length() > 0) {
        // From here on the result is an ordinary addition. The chosen strands are kept in
        // m_strandList, so a redo adds the same ones without drawing again.
        m_operation = kAddStrands;
        m_applyToNode = true;
        MStatus status;
        YmMavoFnDebrisNode fn(m_debrisNode, &status);
        if (!status || !fn.manualEditsOK()) {
            MGlobal::displayWarning(kManualEditsRefused);
            // A refused edit leaves an empty list, so the redoIt that follows has no strands to
            // add.
            m_strandList.clear();
        }
    }
    return MS::kSuccess;
}
