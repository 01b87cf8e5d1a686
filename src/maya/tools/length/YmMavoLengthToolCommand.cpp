#include "YmMavoLengthToolCommand.h"

#include <maya/M3dView.h>

#include "YMavoMsg.h"
#include "YmMavoToolIdentities.h"

YmMavoLengthToolCommand::YmMavoLengthToolCommand() {
    setCommandString(YmMavoToolIdentities::kTools[YmMavoToolIdentities::Length].toolCommand);
}

YmMavoLengthToolCommand::~YmMavoLengthToolCommand() = default;

void* YmMavoLengthToolCommand::creator() { return new YmMavoLengthToolCommand; }

// Strokes are made by the context; from a script the command changes nothing, and says so when the step's
// arguments it was given are not those a step takes.
MStatus YmMavoLengthToolCommand::doIt(const MArgList& args) {
    if (args.length() != kNumArgs) {
        yMavoMsg << yMavoError << "YmMavoLengthToolCommand::doIt() wrong number of args. got " << args.length()
                 << ", wanted " << kNumArgs << std::endl;
        return MS::kFailure;
    }
    return numbersBut(args, {}, "YmMavoLengthToolCommand") ? MS::kSuccess : MS::kFailure;
}

MStatus YmMavoLengthToolCommand::redoIt() {
    if (state() == 2) {
        settleFur();
        applyRedoStrandPose();
        M3dView::active3dView().refresh(true, true);
        return MS::kSuccess;
    }
    if (m_args.length() != kNumArgs) {
        yMavoMsg << yMavoError << "YmMavoLengthToolCommand::redoIt() wrong number of args. got " << m_args.length()
                 << ", wanted " << kNumArgs << std::endl;
        return MS::kFailure;
    }
    if (!numbersBut(m_args, {}, "YmMavoLengthToolCommand")) return MS::kFailure;
    state(1);
    return MS::kSuccess;
}

MStatus YmMavoLengthToolCommand::undoIt() {
    settleFur();
    applyUndoStrandPose();
    M3dView::active3dView().refresh(true, true);
    return MS::kSuccess;
}

MStatus YmMavoLengthToolCommand::finalize() {
    state(2);
    return MPxToolCommand::finalize();
}
