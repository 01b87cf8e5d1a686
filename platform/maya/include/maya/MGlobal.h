#pragma once
// Host-wide services: messages, mode, preference variables.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MCommandResult;
class MDagPath;
class MSelectionList;
class MDoubleArray;
class MIntArray;
class MStringArray;

class MGlobal {
public:
    enum MMayaState { kInteractive = 0, kBatch, kLibraryApp, kBaseUIMode };
    enum ListAdjustment { kReplaceList, kXORWithList, kAddToList, kRemoveFromList, kAddToHeadOfList };

    static MMayaState mayaState(MStatus* status = nullptr);
    static MString mayaVersion();
    static int apiVersion();

    // True while the undo queue undoes (redoes) a step.
    static bool isUndoing();
    static bool isRedoing();

    // One message line each; the host shows it in its script output.
    static void displayInfo(const MString& message);
    static void displayWarning(const MString& message);
    static void displayError(const MString& message);

    static int optionVarIntValue(const MString& name, bool* exists = nullptr);
    static double optionVarDoubleValue(const MString& name, bool* exists = nullptr);
    static MString optionVarStringValue(const MString& name, bool* exists = nullptr);
    static bool setOptionVarValue(const MString& name, int value);
    static bool setOptionVarValue(const MString& name, double value);
    static bool setOptionVarValue(const MString& name, const MString& value);
    static bool optionVarExists(const MString& name);
    static void removeOptionVar(const MString& name);

    static MStatus deleteNode(MObject& node);

    // The active selection: an ordered list that drops deleted objects; changes raise
    // MModelMessage::kActiveListModified.
    static MStatus getActiveSelectionList(MSelectionList& dest, bool orderedSelectionIfAvailable = false);
    static MStatus setActiveSelectionList(const MSelectionList& src, ListAdjustment mode = kReplaceList);
    static MStatus getSelectionListByName(const MString& name, MSelectionList& list);
    static MStatus selectByName(const MString& name, ListAdjustment mode = kAddToList);
    static MStatus unselectByName(const MString& name);
    static MStatus select(const MObject& object, ListAdjustment mode = kAddToList);
    static MStatus select(const MDagPath& path, const MObject& component, ListAdjustment mode = kAddToList);
    static MStatus unselect(const MObject& object);
    static MStatus clearSelectionList();
    static bool isSelected(const MObject& object, MStatus* status = nullptr);
    // Takes a DAG node out of the scene without deleting it; addToModel puts it back.
    static MStatus removeFromModel(MObject& node);
    static MStatus addToModel(MObject& node, MObject& parent = MObject::kNullObj);

    // Runs script text; with undo on, its undoable commands become one step of the undo queue.
    static MStatus executeCommand(const MString& command, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MCommandResult& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, int& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MIntArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, double& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MString& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MStringArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MString executeCommandStringResult(const MString& command, bool displayEnabled = false,
                                              bool undoEnabled = false, MStatus* status = nullptr);
    // Queues script text to run when the host is next idle.
    static MStatus executeCommandOnIdle(const MString& command, bool displayEnabled = false);
    // Python is not run here: the text is recorded for tests and the call succeeds.
    static MStatus executePythonCommand(const MString& command, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MStatus sourceFile(const MString& fileName);
};

OPENMAYA_NAMESPACE_CLOSE
