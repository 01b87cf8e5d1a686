#pragma once

// One stamp, source turn, mirror stroke or flood of the clone-stamp tool on the undo queue, or the taking
// back of stamps not confirmed with Enter. It computes nothing: the context changes the strands and records
// their poses before and after here, and undo and redo put those poses back.

#include <maya/MPxToolCommand.h>

#include "YmMavoToolCommand.h"

class YmMavoCloneStampToolCommand : public MPxToolCommand, public YmMavoToolCommand {
public:
    static const char* const cmdString;

    YmMavoCloneStampToolCommand();
    ~YmMavoCloneStampToolCommand() override;
    static void* creator();

    /// The command has no syntax and no arguments: from a script it changes nothing.
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;
};
