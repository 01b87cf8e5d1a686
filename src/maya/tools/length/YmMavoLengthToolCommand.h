#pragma once

// One length stroke or flood on the undo queue: the context changes the strands and records their poses
// here; undo and redo put the recorded poses back.

#include <maya/MArgList.h>
#include <maya/MPxToolCommand.h>

#include "YmMavoToolCommand.h"

class YmMavoLengthToolCommand : public MPxToolCommand, public YmMavoToolCommand {
public:
    static constexpr unsigned int kNumArgs = 8;

    YmMavoLengthToolCommand();
    ~YmMavoLengthToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus redoIt() override;
    MStatus undoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;

private:
    MArgList m_args;
};
