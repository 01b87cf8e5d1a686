/*
 * Edits one of three integer-array attributes on a fur node and can put the earlier array back.
 * The operation and strands come either from parsed flags in doIt or from the setters, and redoIt
 * then adds to, removes from or clears the attribute that listOf selects. When a list can be read,
 * these steps keep it in m_previous before writing, and undo restores from there. Removals,
 * clearing and undo also change the strand flags directly, batched by FlagEdit. finalize turns the
 * same state into a command line that can be replayed.
 */
#include "YmMavoShotSculptToolCommand.h"

#include <maya/MArgDatabase.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <vector>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YStrandListText.h"
#include "YmMavoFurNode.h"

const MString YmMavoShotSculptToolCommand::cmdString("ymMavoShotSculpt");

const MString YmMavoShotSculptToolCommand::helpString(
    "ymMavoShotSculpt\n"
    "\n"
    "    Control shot-sculpt characteristics of strands.\n"
    "    This command is primarily used by the interactive shot-sculpt tool.\n"
    "\n"
    "Flags -\n"
    "\n"
    "    -help/-h\n"
    "    Shows this help.\n"
    "\n"
    "    -mode/-m <string>\n"
    "    Mode (what to do.)\n"
    "    String is one of -\n"
    "        zap           - zaps strands in -strands list\n"
    "        unzap         - unzaps strands in -strands list\n"
    "        clearZap      - clears zapped strings list (-strands list is not used)\n"
    "        separate      - allows strands in -strands list to separate from surface\n"
    "        attach        - attaches strands in -strands list to surface\n"
    "        nondeformable - marks strands in -strands list to be non-deforming\n"
    "        deformable    - marks strands in -strands list to be deforming\n"
    "\n"
    "    -strands/-s <strandIndexListString>\n"
    "    String list of strands, separated by spaces, used with the -mode flag.\n"
    "    Example: \"23 349 351 352 883 2882 2 3\"\n"
    "\n");

namespace {

const char* const kThisFile = "src/maya/tools/shotSculpt/YmMavoShotSculptToolCommand";
const char* const kHelpShort = "-h";
const char* const kHelpLong = "-help";
const char* const kModeShort = "-m";
const char* const kModeLong = "-mode";
const char* const kStrandsShort = "-s";
const char* const kStrandsLong = "-strands";

// Only reports a failure; it does not stop the caller, which must test the status itself where it
// matters. The line is a parameter so that the message points to the call and not to this helper.
void check(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// Read in both directions, by operationOfWord and wordOfOperation, so a mode and its word must
// each occur once. Help and unknown are left out because they have no word.
const struct {
    YmMavoShotSculptToolCommand::Operation mode;
    const char* word;
} kModeWords[] = {
    {YmMavoShotSculptToolCommand::kZap, "zap"},
    {YmMavoShotSculptToolCommand::kUnzap, "unzap"},
    {YmMavoShotSculptToolCommand::kClearZap, "clearZap"},
    {YmMavoShotSculptToolCommand::kSeparate, "separate"},
    {YmMavoShotSculptToolCommand::kAttach, "attach"},
    {YmMavoShotSculptToolCommand::kNonDeformable, "nondeformable"},
    {YmMavoShotSculptToolCommand::kDeformable, "deformable"},
};

// The list an operation edits, and what "set" means for a strand of it.
const MObject* listOf(YmMavoShotSculptToolCommand::Operation mode) {
    // The null result doubles as the test for "this mode edits nothing": redoIt, undoIt and
    // finalize rely on it. The returned address also identifies the list in setListed and
    // FlagEdit, so it has to be that of the static attribute itself.
    switch (mode) {
        case YmMavoShotSculptToolCommand::kZap:
        case YmMavoShotSculptToolCommand::kUnzap:
        case YmMavoShotSculptToolCommand::kClearZap: return &YmMavoFurNode::ia_zappedStrands;
        case YmMavoShotSculptToolCommand::kSeparate:
        case YmMavoShotSculptToolCommand::kAttach: return &YmMavoFurNode::ia_separatedStrands;
        case YmMavoShotSculptToolCommand::kNonDeformable:
        case YmMavoShotSculptToolCommand::kDeformable: return &YmMavoFurNode::ia_nonDeformableStrands;
        default: return nullptr;
    }
}

// Whether the plug holds an integer array, and its values.
bool readList(const MPlug& plug, MIntArray& values) {
    // Cleared first, so a false result leaves the output empty. An array of length zero still
    // returns true; false means that no integer array could be read, and callers treat the two
    // cases differently.
    values.clear();
    MStatus status;
    MObject data = plug.asMObject(&status);
    if (!status || data.isNull()) return false;
    MFnIntArrayData fn(data, &status);
    if (!status) return false;
    values = fn.array();
    return true;
}

// The plug is taken by value because setValue is not const and undoOperation passes a temporary.
MStatus writeList(MPlug plug, const MIntArray& values) {
    MStatus status;
    MFnIntArrayData fn;
    MObject data = fn.create(values, &status);
    check(status, __LINE__);
    if (!status) return status;
    status = plug.setValue(data);
    check(status, __LINE__);
    return status;
}

MIntArray sortedUnique(const std::vector<int>& values) {
    std::vector<int> v(values);
    std::sort(v.begin(), v.end());
    // std::unique only drops neighbouring repeats, so the sort must come first: 7 3 7 becomes 3 7
    // 7 and then 3 7.
    v.erase(std::unique(v.begin(), v.end()), v.end());
    MIntArray out;
    for (int x : v) out.append(x);
    return out;
}

bool contains(const MIntArray& list, int value) {
    for (unsigned int i = 0; i < list.length(); ++i)
        if (list[i] == value) return true;
    return false;
}

// Sets one strand's flag as a mode's list says: listed (zapped, separated, not deformable) or not.
void setListed(YMavoStrand& strand, const MObject* list, bool listed) {
    // Lists are told apart by address, not by content, so a copied MObject would match no branch
    // and the flag would stay unchanged. Zapped and non-deformable store the opposite sense:
    // listing a strand as zapped disables its root, while listing it as separated sets the flag to
    // true.
    if (list == &YmMavoFurNode::ia_zappedStrands)
        strand.isRootEnabled(!listed);
    else if (list == &YmMavoFurNode::ia_separatedStrands)
        strand.isSeparated(listed);
    else if (list == &YmMavoFurNode::ia_nonDeformableStrands)
        strand.canDeform(!listed);
}

YmMavoFurNode* furNodeOf(const MObject& node) {
    if (node.isNull()) return nullptr;
    MStatus status;
    MFnDependencyNode fn(node, &status);
    // The type id is compared before the cast, so a node of another type yields null. Callers use
    // that null as the test for "not a fur node".
    if (!status || fn.typeId() != YmMavoFurNode::id) return nullptr;
    return dynamic_cast<YmMavoFurNode*>(fn.userNode());
}

// The strand flags of a batch change together: separation re-roots strands, so positions change too.
class FlagEdit {
public:
    // Opens the update batch if the node has a fur. With no fur the edit does nothing to strands,
    // but the destructor still notifies the node.
    FlagEdit(YmMavoFurNode* node, const MObject* list)
        : m_node(node), m_fur(node ? node->fur(false) : nullptr), m_list(list) {
        if (m_fur) m_fur->startUpdatingStrands();
    }
    // The node forgets what it applied last: a list set back to that content must apply again.
    ~FlagEdit() {
        // The batch is closed before the node is told, so the strand changes are complete by then.
        // Only the separated list passes the extra bit, 0x3 instead of 0x1, because of the
        // position change noted above the class.
        if (m_fur) m_fur->stopUpdatingStrands(m_list == &YmMavoFurNode::ia_separatedStrands ? 0x3u : 0x1u);
        if (m_node) m_node->strandStatesChanged();
    }
    // Copying is barred because a second destructor would close the same batch twice.
    FlagEdit(const FlagEdit&) = delete;
    FlagEdit& operator=(const FlagEdit&) = delete;
    void set(int id, bool listed) {
        // The negative test must precede the cast, since -1 as std::size_t becomes a huge number.
        // Ids beyond the last strand are skipped: with 100 strands, 99 is the highest accepted.
        if (!m_fur || id < 0 || std::size_t(id) >= m_fur->numStrands()) return;
        setListed(*m_fur->strand(std::size_t(id)), m_list, listed);
    }

private:
    YmMavoFurNode* m_node;
    YMavoFur* m_fur;
    const MObject* m_list;
};

}  // namespace

// The name set here is what commandString() returns later in finalize.
YmMavoShotSculptToolCommand::YmMavoShotSculptToolCommand() { setCommandString(cmdString); }

YmMavoShotSculptToolCommand::~YmMavoShotSculptToolCommand() = default;

void* YmMavoShotSculptToolCommand::creator() { return new YmMavoShotSculptToolCommand; }

MSyntax YmMavoShotSculptToolCommand::syntaxCreator() {
    MSyntax s;
    check(s.addFlag(kHelpShort, kHelpLong, MSyntax::kNoArg), __LINE__);
    check(s.addFlag(kModeShort, kModeLong, MSyntax::kString), __LINE__);
    check(s.addFlag(kStrandsShort, kStrandsLong, MSyntax::kString), __LINE__);
    // A minimum of zero objects lets the command be called without naming a node; the next line
    // then makes the active selection the default.
    check(s.setObjectType(MSyntax::kSelectionList, 0), __LINE__);
    s.useSelectionAsDefault(true);
    return s;
}

void YmMavoShotSculptToolCommand::printHelp() const { MGlobal::displayInfo(helpString); }

YmMavoShotSculptToolCommand::Operation YmMavoShotSculptToolCommand::operationOfWord(const MString& word) {
    // The comparison is exact and case-sensitive: "zap" gives kZap, while "Zap" gives kUnknown.
    for (const auto& m : kModeWords)
        if (word == m.word) return m.mode;
    return kUnknown;
}

const char* YmMavoShotSculptToolCommand::wordOfOperation(Operation mode) {
    // The result points to a string literal in the table, so callers neither free nor copy it to
    // keep it.
    for (const auto& m : kModeWords)
        if (m.mode == mode) return m.word;
    return "";
}

void YmMavoShotSculptToolCommand::stringToIndices(const MString& text, MIntArray& out) {
    // Appends without clearing, so strands already stored stay in front of the new ones.
    for (int index : YStrandListText::indicesOfText(text.asChar(), std::size_t(text.length())))
        out.append(index);
}

MStatus YmMavoShotSculptToolCommand::setFurNode(const MObject& node) {
    // The node is tested before it is stored, so a failed call leaves an earlier fur node in
    // place. This path sets only the shape; m_furTransform is filled by doIt.
    if (!furNodeOf(node)) return MS::kFailure;
    m_furShape = node;
    return MS::kSuccess;
}

bool YmMavoShotSculptToolCommand::furNodeIsValid() const { return furNodeOf(m_furShape) != nullptr; }

MStatus YmMavoShotSculptToolCommand::findFurNode(MObject& shape, MObject& transform) const {
    // Both outputs are reset first, so they are null when nothing is found. The search stops at
    // the first fur node, and later ones in the selection are ignored.
    shape = MObject::kNullObj;
    transform = MObject::kNullObj;
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        // Entries that are not DAG nodes, and those that cannot be extended to a shape, are passed
        // over instead of ending the search.
        if (!m_objects.getDagPath(i, path)) continue;
        if (!path.extendToShape()) continue;
        const MObject node = path.node();
        if (!furNodeOf(node)) continue;
        shape = node;
        // pop() shortens the path it is called on, so the parent is taken from a copy.
        MDagPath parent(path);
        if (parent.pop()) transform = parent.node();
        return MS::kSuccess;
    }
    return MS::kNotFound;
}

MStatus YmMavoShotSculptToolCommand::doIt(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) {
        printHelp();
        return status;
    }
    // Help is handled before objects are looked up, so it works with nothing selected.
    if (db.isFlagSet(kHelpLong)) {
        // Shown here: the step is done at once, without a fur node, and a redo shows it again.
        m_mode = kHelp;
        printHelp();
        return MS::kSuccess;
    }
    // Without -mode, m_mode keeps its initial kHelp, so redoIt prints the help text. A word that
    // is not in the table gives kUnknown, which leads to a message but not a failure.
    if (db.isFlagSet(kModeLong)) {
        MString word;
        check(db.getFlagArgument(kModeLong, 0, word), __LINE__);
        m_mode = operationOfWord(word);
    }
    if (db.isFlagSet(kStrandsLong)) {
        MString text;
        check(db.getFlagArgument(kStrandsLong, 0, text), __LINE__);
        stringToIndices(text, m_strandIds);
    }
    check(db.getObjects(m_objects), __LINE__);
    // Falls back to the active selection when the parsed object list is still empty.
    if (m_objects.length() == 0) MGlobal::getActiveSelectionList(m_objects);
    if (!findFurNode(m_furShape, m_furTransform)) {
        MGlobal::displayError("No proper furnode provided as input");
        printHelp();
        return MS::kFailure;
    }
    // The first run and a later redo share this path, so everything redoIt needs must be in
    // members by now.
    return redoIt();
}

MStatus YmMavoShotSculptToolCommand::redoIt() {
    switch (m_mode) {
        case kHelp: printHelp(); return MS::kSuccess;
        case kUnknown:
            MGlobal::displayInfo("Unknown mode entered. Please see help for command.");
            printHelp();
            return MS::kSuccess;
        default: break;
    }
    // From here on the mode has a list, so runOperation can dereference the pointer from listOf
    // without a test.
    if (!listOf(m_mode)) return MS::kSuccess;
    const MStatus status = runOperation();
    check(status, __LINE__);
    return status;
}

MStatus YmMavoShotSculptToolCommand::runOperation() {
    const MObject* list = listOf(m_mode);
    switch (m_mode) {
        case kZap:
        case kSeparate:
        // The attribute goes on as a reference, which keeps the static's address intact for the
        // comparison in setListed. Passing it by value would break the flag changes in
        // removeFromList.
        case kNonDeformable: return addToList(*list);
        case kUnzap:
        case kAttach:
        case kDeformable: return removeFromList(*list);
        case kClearZap: return clearZapped();
        default: return MS::kSuccess;
    }
}

MStatus YmMavoShotSculptToolCommand::addToList(const MObject& attribute) {
    // Checked on each run because only the node handle is stored, not a pointer to the fur node.
    if (!furNodeIsValid()) return MS::kFailure;
    MPlug plug(m_furShape, attribute);
    MIntArray current;
    if (!readList(plug, current)) {
        // A first list keeps the strands as given; the fur node reads repeats harmlessly.
        m_previous.clear();
        writeList(plug, m_strandIds);
        return MS::kSuccess;
    }
    // Taken afresh on each run, so a redo records the list as it stands at that moment. Example:
    // with 3 7 stored and strands 7 4 given, m_previous is 3 7 and the written list is 3 4 7. No
    // strand flag is set here; applying the additions is left to the fur node.
    m_previous = current;
    std::vector<int> merged;
    for (unsigned int i = 0; i < current.length(); ++i) merged.push_back(current[i]);
    for (unsigned int i = 0; i < m_strandIds.length(); ++i) merged.push_back(m_strandIds[i]);
    writeList(plug, sortedUnique(merged));
    return MS::kSuccess;
}

MStatus YmMavoShotSculptToolCommand::removeFromList(const MObject& attribute) {
    YmMavoFurNode* node = furNodeOf(m_furShape);
    if (!node) return MS::kFailure;
    MPlug plug(m_furShape, attribute);
    MIntArray current;
    // With no readable list there is nothing to remove, so the step succeeds without touching
    // flags or the attribute.
    if (!readList(plug, current)) return MS::kSuccess;
    m_previous = current;
    std::vector<int> rest;
    for (unsigned int i = 0; i < current.length(); ++i) rest.push_back(current[i]);
    {
        // The inner scope ends the edit before the list is written. Its destructor makes the node
        // forget what it last applied, so the new list reaches a node that will apply it again.
        FlagEdit edit(node, &attribute);
        for (unsigned int i = 0; i < m_strandIds.length(); ++i) {
            const int id = m_strandIds[i];
            // std::remove only moves the kept values forward, and erase cuts the leftover tail.
            // With 3 4 7 stored and strands 4 9 given, 3 7 remains; 9 was not listed, but its flag
            // is still set to unlisted.
            rest.erase(std::remove(rest.begin(), rest.end(), id), rest.end());
            edit.set(id, false);
        }
    }
    writeList(plug, sortedUnique(rest));
    return MS::kSuccess;
}

MStatus YmMavoShotSculptToolCommand::clearZapped() {
    YmMavoFurNode* node = furNodeOf(m_furShape);
    if (!node) return MS::kFailure;
    MPlug plug(m_furShape, YmMavoFurNode::ia_zappedStrands);
    MIntArray current;
    if (!readList(plug, current)) return MS::kSuccess;
    m_previous = current;
    {
        FlagEdit edit(node, &YmMavoFurNode::ia_zappedStrands);
        // Works from the stored list, not from m_strandIds, since this mode takes no strands.
        for (unsigned int i = 0; i < current.length(); ++i) edit.set(current[i], false);
    }
    // Writes a null object instead of an empty array, so the attribute's data is dropped and not
    // just shortened.
    check(plug.setValue(MObject::kNullObj), __LINE__);
    return MS::kSuccess;
}

MStatus YmMavoShotSculptToolCommand::undoIt() {
    const MObject* list = listOf(m_mode);
    // Help and unknown modes changed nothing, so undoing them succeeds at once.
    if (!list) return MS::kSuccess;
    const MStatus status = undoOperation();
    check(status, __LINE__);
    return MS::kSuccess;
}

// Every strand the command touched ends as the restored list says: an id of the previous list stays
// listed (an undone zap keeps earlier zaps, an undone unzap re-zaps only what was zapped), the others
// are unlisted.
MStatus YmMavoShotSculptToolCommand::undoOperation() {
    YmMavoFurNode* node = furNodeOf(m_furShape);
    if (!node) return MS::kFailure;
    const MObject* list = listOf(m_mode);
    {
        FlagEdit edit(node, list);
        if (m_mode == kClearZap) {
            // Clearing took its strands from the stored list, so the same ids are listed again
            // here.
            for (unsigned int i = 0; i < m_previous.length(); ++i) edit.set(m_previous[i], true);
        } else {
            // If the list was 3 7 and strands 7 4 were zapped, 7 is found in m_previous and stays
            // zapped, while 4 is enabled again. Strand 3 was not given to the command, so its flag
            // is left alone.
            for (unsigned int i = 0; i < m_strandIds.length(); ++i)
                edit.set(m_strandIds[i], contains(m_previous, m_strandIds[i]));
        }
    }
    // Written after the edit's scope has closed, in the same order as in removeFromList. When
    // there was no earlier list, this stores an empty array.
    writeList(MPlug(m_furShape, *list), m_previous);
    return MS::kSuccess;
}

MStatus YmMavoShotSculptToolCommand::finalize() {
    // The line replays the step with the fur node selected: the mode word and the strand list each go as
    // one string argument, which the host quotes, so the echoed line reads
    //   ymMavoShotSculpt -mode "separate" -strands "4 7 9"
    MArgList command;
    command.addArg(commandString());
    // An unknown mode matches neither branch, so the line carries no mode flag.
    if (m_mode == kHelp) {
        command.addArg(MString(kHelpLong));
    } else if (listOf(m_mode)) {
        command.addArg(MString(kModeLong));
        command.addArg(MString(wordOfOperation(m_mode)));
    }
    if (m_strandIds.length() > 0) {
        std::string text;
        for (unsigned int i = 0; i < m_strandIds.length(); ++i) {
            // The blank goes before each id except the first, so there is none at either end: 4, 7
            // and 9 give "4 7 9", the form that stringToIndices reads back.
            if (i) text += ' ';
            text += std::to_string(m_strandIds[i]);
        }
        command.addArg(MString(kStrandsLong));
        command.addArg(MString(text.c_str()));
    }
    // doFinalize gives the line to Maya for journalling and places the command on the undo stack.
    return doFinalize(command);
}
