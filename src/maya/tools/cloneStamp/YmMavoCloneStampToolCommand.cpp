#include "YmMavoCloneStampToolCommand.h"

#include <maya/M3dView.h>
#include <maya/MArgList.h>

#include "YmMavoToolIdentities.h"

const char* const YmMavoCloneStampToolCommand::cmdString =
    YmMavoToolIdentities::kTools[YmMavoToolIdentities::CloneStamp].toolCommand;

YmMavoCloneStampToolCommand::YmMavoCloneStampToolCommand() { setCommandString(cmdString); }

YmMavoCloneStampToolCommand::~YmMavoCloneStampToolCommand() = default;

void* YmMavoCloneStampToolCommand::creator() { return new YmMavoCloneStampToolCommand; }

MStatus YmMavoCloneStampToolCommand::doIt(const MArgList&) { return MS::kSuccess; }

MStatus YmMavoCloneStampToolCommand::undoIt() {
    applyUndoStrandPose();
    M3dView::active3dView().refresh(true, true);
    return MS::kSuccess;
}

MStatus YmMavoCloneStampToolCommand::redoIt() {
    if (state() == 2) {
        applyRedoStrandPose();
        M3dView::active3dView().refresh(true, true);
    } else {
        state(1);
    }
    return MS::kSuccess;
}

MStatus YmMavoCloneStampToolCommand::finalize() {
    state(2);
    MArgList command;
    command.addArg(commandString());
    return MPxToolCommand::doFinalize(command);
}
