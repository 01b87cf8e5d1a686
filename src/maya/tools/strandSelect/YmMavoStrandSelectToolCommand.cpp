/*
 * Edits a stored list of strand indices as a pair of whole sets, one before and one after. doIt
 * resolves the nodes, reads the arguments, makes a select node if there is none, loads the stored
 * list and derives the new one from the mode. Undo and redo write one of the two sets back instead
 * of reversing the edit, and run the modifier only when this command made the node. finalize has
 * to follow doIt, because it records the set computed there.
 */
#include "YmMavoStrandSelectToolCommand.h"

#include "YMavoMsg.h"
#include "YStrandListText.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoStrandSelectGlobals.h"
#include "YmMavoStrandSelectNode.h"

#include <maya/M3dView.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MViewport2Renderer.h>

#include <algorithm>
#include <iterator>

const MString YmMavoStrandSelectToolCommand::typeName("ymMavoStrandSelectToolCommand");

namespace {

const char* const kThisFile = "src/maya/tools/strandSelect/YmMavoStrandSelectToolCommand";

void check(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// Asks for a redraw of all views without forcing it at once.
void refreshActiveView() {
    M3dView view = M3dView::active3dView();
    view.refresh(true, false);
}

}  // namespace

// finalize reads this string back as the first word of the recorded command.
YmMavoStrandSelectToolCommand::YmMavoStrandSelectToolCommand() { setCommandString(typeName); }

YmMavoStrandSelectToolCommand::~YmMavoStrandSelectToolCommand() = default;

void* YmMavoStrandSelectToolCommand::creator() { return new YmMavoStrandSelectToolCommand; }

bool YmMavoStrandSelectToolCommand::parseArguments(const MArgList& args, Mode& mode, std::vector<int>& strands,
                                                   MString& badMode) {
    mode = Mode::kNone;
    strands.clear();
    const unsigned int count = args.length();
    const unsigned int modeFlag = args.flagIndex("sm", "strandSelectMode");
    if (modeFlag != MArgList::kInvalidArgIndex) {
        // A flag that ends the list has no word after it; the empty string matches no mode and is
        // refused like an unknown one.
        const MString word = modeFlag + 1 < count ? args.asString(modeFlag + 1) : MString();
        if (word == "set")
            mode = Mode::kSet;
        else if (word == "add")
            mode = Mode::kAdd;
        else if (word == "remove")
            mode = Mode::kRemove;
        else {
            badMode = word;
            return false;
        }
    }
    const unsigned int strandsFlag = args.flagIndex("s", "strands");
    if (strandsFlag != MArgList::kInvalidArgIndex) {
        std::vector<std::string> words;
        // Runs to the end of the list, past other flags. In -s 3 7 -sm add, the words -sm and add
        // are not whole integers and drop out, leaving 3 and 7, so the two flags may come in
        // either order.
        for (unsigned int i = strandsFlag + 1; i < count; ++i) {
            MStatus status;
            // Read as text whether a script typed the index or the context added it as an integer;
            // an argument that cannot be read is skipped.
            const MString word = args.asString(i, &status);
            if (status) words.emplace_back(word.asChar(), word.length());
        }
        strands = YStrandListText::indicesOfWords(words);
    }
    return true;
}

MStatus YmMavoStrandSelectToolCommand::doIt(const MArgList& args) {
    if (!YmMavoStrandSelectGlobals::getNodes(m_furNode, m_selectNode) || !m_furNode) {
        yMavoMsg << yMavoError << "YmMavoStrandSelectToolCommand::doIt() -- Please select exactly one Fur node"
                 << std::endl;
        return MS::kFailure;
    }
    // The arguments are read before anything is made: a refused mode leaves the scene as it was (the host
    // keeps no undo step for a failed command).
    Mode mode = Mode::kNone;
    std::vector<int> strands;
    MString badMode;
    if (!parseArguments(args, mode, strands, badMode)) {
        yMavoMsg << yMavoError << "YmMavoStrandSelectToolCommand::doIt() - "
                 << "Unknown -strandSelectMode " << badMode.asChar() << std::endl;
        return MS::kFailure;
    }
    if (!m_selectNode) {
        MStatus status = YmMavoStrandSelectGlobals::createStrandSelectNode(m_furNode, m_selectNode, m_modifier);
        if (!status || !m_selectNode) return MS::kFailure;
        // Until this runs, the new node's connection to the fur node is only queued.
        status = m_modifier.doIt();
        check(status, __LINE__);
        // Tells undo and redo that the modifier has something to take back or repeat.
        m_nodeCreated = true;
        // With the new node selected, the next stroke's getNodes finds it instead of making a
        // second one.
        YmMavoStrandSelectGlobals::selectNodes(m_furNode, m_selectNode);
    }
    const MIntArray stored = m_selectNode->selectedStrands();
    // The set sorts and drops duplicates: a stored 7, 3, 7 becomes 3, 7, and undo writes it back
    // in that form. The set must be empty when doIt starts.
    for (unsigned int i = 0; i < stored.length(); ++i) m_before.insert(stored[i]);

    // With 1, 2, 3 stored and strands 3 and 5 given, set leaves 3, 5; add leaves 1, 2, 3, 5;
    // remove leaves 1, 2, as erasing the absent 5 does nothing.
    switch (mode) {
        case Mode::kSet:
            m_after = std::set<int>(strands.begin(), strands.end());
            break;
        case Mode::kAdd:
            m_after = m_before;
            m_after.insert(strands.begin(), strands.end());
            break;
        case Mode::kRemove:
            m_after = m_before;
            for (int s : strands) m_after.erase(s);
            break;
        case Mode::kNone:
            // Without a mode nothing changes, and undo and redo have nothing to exchange.
            m_after = m_before;
            break;
    }
    // Written at once in every mode: a command run from a script is never finalized, and its result
    // must not wait for a redo.
    check(stateToAttributes(m_after), __LINE__);
    refreshActiveView();
    return MS::kSuccess;
}

// Replaces the whole attribute with the given set, in ascending order. An empty set is valid and
// stores an empty array.
MStatus YmMavoStrandSelectToolCommand::stateToAttributes(const std::set<int>& strands) {
    if (!m_selectNode) return MS::kFailure;
    MStatus status;
    MPlug plug(m_selectNode->thisMObject(), YmMavoStrandSelectNode::ia_selectedStrands);
    MIntArray values;
    for (int s : strands) values.append(s);
    MFnIntArrayData fn;
    MObject data = fn.create(values, &status);
    check(status, __LINE__);
    if (!status) return status;
    status = plug.setValue(data);
    check(status, __LINE__);
    // The highlight shows the new list at the next frame.
    MHWRender::MRenderer::setGeometryDrawDirty(m_selectNode->thisMObject());
    return status;
}

// Records the result, not the edit: adding 5 to 1 and 2 is written as set with 1, 2, 5. An empty
// result ends in a bare -strands, which parses back to an empty list.
MStatus YmMavoStrandSelectToolCommand::finalize() {
    check(stateToAttributes(m_after), __LINE__);
    MArgList command;
    command.addArg(commandString());
    command.addArg(MString("-strandSelectMode"));
    command.addArg(MString("set"));
    command.addArg(MString("-strands"));
    for (int s : m_after) command.addArg(s);
    return doFinalize(command);
}

MStatus YmMavoStrandSelectToolCommand::redoIt() {
    // The connection comes back before the list is written; undoIt goes the other way round.
    if (m_nodeCreated) {
        check(m_modifier.doIt(), __LINE__);
        YmMavoStrandSelectGlobals::selectNodes(m_furNode, m_selectNode);
    }
    check(stateToAttributes(m_after), __LINE__);
    refreshActiveView();
    return MS::kSuccess;
}

MStatus YmMavoStrandSelectToolCommand::undoIt() {
    // Written while a node made by this command is still connected, before the modifier takes the
    // connection back.
    check(stateToAttributes(m_before), __LINE__);
    if (m_nodeCreated) check(m_modifier.undoIt(), __LINE__);
    refreshActiveView();
    return MS::kSuccess;
}
