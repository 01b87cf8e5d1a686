#include "YmMavoCloneStampToolCommand.h"

#include <maya/M3dView.h>
#include <maya/MArgList.h>

#include "YmMavoToolIdentities.h"

const char* const YmMavoCloneStampToolCommand::cmdString =
    YmMavoToolIdentities::kTools[YmMavoToolIdentities::CloneStamp].toolCommand;

namespace {
std::uint64_t s_lastSerial = 0;
YmMavoCloneStampToolCommand::QueueStepHook s_hook = nullptr;
void* s_hookData = nullptr;
}  // namespace

YmMavoCloneStampToolCommand::YmMavoCloneStampToolCommand() : m_serial(++s_lastSerial) {
    setCommandString(cmdString);
}

void YmMavoCloneStampToolCommand::setQueueStepHook(QueueStepHook hook, void* data) {
    s_hook = hook;
    s_hookData = data;
}

void* YmMavoCloneStampToolCommand::queueStepHookData() {
    return s_hookData;
}

YmMavoCloneStampToolCommand::~YmMavoCloneStampToolCommand() = default;

void* YmMavoCloneStampToolCommand::creator() { return new YmMavoCloneStampToolCommand; }

MStatus YmMavoCloneStampToolCommand::doIt(const MArgList&) { return MS::kSuccess; }

MStatus YmMavoCloneStampToolCommand::undoIt() {
    settleFur();
    applyUndoStrandPose();
    if (s_hook) s_hook(*this, true, s_hookData);
    M3dView::active3dView().refresh(true, true);
    return MS::kSuccess;
}

MStatus YmMavoCloneStampToolCommand::redoIt() {
    if (state() == 2) {
        settleFur();
        applyRedoStrandPose();
        if (s_hook) s_hook(*this, false, s_hookData);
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
