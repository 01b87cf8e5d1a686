#pragma once

// The bug tool's command: reports, on standard error, the enabled strands with a drawn vertex inside a
// screen-space circle, as one summary line each (mode 0) or one line per vertex inside (mode 1). It
// changes nothing and is not undoable.

#include <maya/MArgList.h>
#include <maya/MPxToolCommand.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

class YGLMavoFur;

class YmMavoBugToolCommand : public MPxToolCommand {
public:
    static const MString typeName;  ///< "ymMavoBugToolCommand"

    YmMavoBugToolCommand();
    ~YmMavoBugToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override { return MS::kSuccess; }
    MStatus redoIt() override;
    bool isUndoable() const override { return false; }
    MStatus finalize() override;

private:
    MArgList m_args;
    int m_state = 0;
    YGLMavoFur* m_glFur = nullptr;
};
