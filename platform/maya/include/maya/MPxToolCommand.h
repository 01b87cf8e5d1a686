#pragma once
// Base class of the commands tool contexts make: one per stroke, handed to the undo queue at finalize.
#include <maya/MApiNamespace.h>
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxToolCommand : public MPxCommand {
public:
    MPxToolCommand();
    ~MPxToolCommand() override;

    MStatus doIt(const MArgList& args) override;
    virtual MStatus cancel();
    // Ends the stroke; the default hands the host an argument list holding the command string.
    virtual MStatus finalize();
    static const char* className();

protected:
    // Records the finished command: it enters the undo queue when undoable, or is deleted.
    MStatus doFinalize(MArgList& command);
};

OPENMAYA_NAMESPACE_CLOSE
