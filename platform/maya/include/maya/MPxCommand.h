#pragma once
// Base class of plug-in commands: the host creates one per call, runs doIt and keeps it for undo.
#include <maya/MApiNamespace.h>
#include <maya/MArgList.h>
#include <maya/MCommandResult.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <memory>

namespace MayaInternal {
class CommandAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxCommand {
public:
    enum MResultType { kLong, kDouble, kString, kNoArg };

    MPxCommand();
    virtual ~MPxCommand();

    virtual MStatus doIt(const MArgList& args);
    virtual MStatus undoIt();
    virtual MStatus redoIt();
    virtual bool isUndoable() const;
    virtual bool hasSyntax() const;

    // The syntax the command was registered with (empty when it has none).
    MSyntax syntax() const;
    bool isHistoryOn() const;
    MString commandString() const;
    MStatus setHistoryOn(bool state);
    MStatus setCommandString(const MString& name);

    // One host message each, as MGlobal shows them.
    static void displayInfo(const MString& theInfo);
    static void displayWarning(const MString& theWarning, bool showLineNumber = false);
    static void displayError(const MString& theError, bool showLineNumber = false);

    // The result the running command hands back to its caller.
    static void clearResult();
    static void setResult(unsigned int value);
    static void setResult(int value);
    static void setResult(double value);
    static void setResult(bool value);
    static void setResult(const char* value);
    static void setResult(const MString& value);
    static void setResult(const MIntArray& value);
    static void setResult(const MDoubleArray& value);
    static void setResult(const MStringArray& value);
    static void appendToResult(int value);
    static void appendToResult(double value);
    static void appendToResult(bool value);
    static void appendToResult(const char* value);
    static void appendToResult(const MString& value);
    static void appendToResult(const MStringArray& value);
    static bool isCurrentResultArray();
    // The element type for an array result; kNoArg when there is no result.
    static MResultType currentResultType();
    static int currentIntResult(MStatus* status = nullptr);
    static double currentDoubleResult(MStatus* status = nullptr);
    static MString currentStringResult(MStatus* status = nullptr);
    static MStatus getCurrentResult(int& value);
    static MStatus getCurrentResult(double& value);
    static MStatus getCurrentResult(MString& value);
    static MStatus getCurrentResult(MIntArray& value);
    static MStatus getCurrentResult(MDoubleArray& value);
    static MStatus getCurrentResult(MStringArray& value);
    static const char* className();

    [[deprecated("This method has no effect any more on the undoability of a command.")]] MStatus setUndoable(
        bool state);

private:
    friend class MayaInternal::CommandAccess;
    std::shared_ptr<const MSyntax> fSyntax;
    MString fCommandString;
    bool fHistoryOn = true;
};

OPENMAYA_NAMESPACE_CLOSE
