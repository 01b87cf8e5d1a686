/*
 * Shows one collected line per call through the display that suits its level. Debug and info share
 * Maya's info display and are told apart by a prefix, while warnings and errors use their own
 * displays. A critical line opens a dialog in an interactive session and goes to standard error in
 * other states.
 */
#include "YMavoMsgStream.h"

#include <maya/MGlobal.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <cstdio>
#include <iostream>

namespace {

// Exactly one trailing newline goes; a carriage return before it stays in the shown text.
MString withoutFinalNewline(const std::string& text) {
    const std::size_t n = (!text.empty() && text.back() == '\n') ? text.size() - 1 : text.size();
    return MString(text.data(), int(n));
}

}  // namespace

void DebugHandler::operator()(const std::string& text) const {
    MGlobal::displayInfo(MString("Debug: ") + withoutFinalNewline(text));
}

void InfoHandler::operator()(const std::string& text) const {
    MGlobal::displayInfo(MString("Info: ") + withoutFinalNewline(text));
}

void WarnHandler::operator()(const std::string& text) const { MGlobal::displayWarning(withoutFinalNewline(text)); }

void ErrorHandler::operator()(const std::string& text) const { MGlobal::displayError(withoutFinalNewline(text)); }

void CriticalHandler::operator()(const std::string& text) const {
    MStatus status;
    const MGlobal::MMayaState state = MGlobal::mayaState(&status);
    if (!status) status.pAPIerror("src/maya/ymPluginMain", __LINE__);
    if (state != MGlobal::kInteractive) {
        // The text still has its own newline, so std::endl leaves an empty line after it.
        std::cerr << "CRITICAL ERROR: " << text << std::endl;
        std::cerr.flush();
        return;
    }
    // The doubled backslash reaches MEL as its newline escape inside the quoted message.
    const std::string command = "confirmDialog -button \"OK\" -messageAlign \"center\" "
                                "-message \"CRITICAL ERROR\\n" +
                                yMavoMelStringBody(text) + "\"";
    MGlobal::executeCommand(MString(command.c_str()), false, false);
}
