// MGlobal's script execution: commands with results, the idle queue, Python, sourcing.
#include <maya/MCommandResult.h>
#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MStringArray.h>

#include "HostText.h"
#include "MelInterpreter.h"
#include "detail/Access.h"
#include "detail/ScriptValue.h"
#include "detail/UndoQueue.h"

using MayaInternal::RecordingScope;
using MayaInternal::ScriptValue;
using MayaInternal::UndoChunk;
using MayaInternal::UndoQueue;
using MayaInternal::mel::Interpreter;
using VT = ScriptValue::Type;

namespace {

// With undo on, the script's undoable commands become one entry of the undo queue; with undo off they are
// not kept.
MStatus runScript(const MString& command, bool displayEnabled, bool undoEnabled, ScriptValue& result) {
    Interpreter& interpreter = Interpreter::instance();
    if (interpreter.recordScripts) interpreter.scriptLog.push_back({command.asChar(), displayEnabled, undoEnabled});
    auto chunk = std::make_unique<UndoChunk>();
    MStatus s;
    {
        RecordingScope scope(undoEnabled ? chunk.get() : nullptr);
        s = interpreter.run(command.asChar(), result);
    }
    if (undoEnabled && !chunk->empty()) {
        // Asked-for undo is kept even inside a script run without it.
        UndoQueue& queue = UndoQueue::instance();
        if (queue.recording())
            queue.record(std::move(chunk));
        else
            queue.recordStep(std::move(chunk));
    }
    return s;
}

template <class T, class Convert>
MStatus runFor(const MString& command, bool displayEnabled, bool undoEnabled, T& out, Convert convert) {
    ScriptValue result;
    MStatus s = runScript(command, displayEnabled, undoEnabled, result);
    if (!s) return s;
    return convert(result, out) ? MStatus(MStatus::kSuccess) : MStatus(MStatus::kInvalidParameter);
}

// The result read as MCommandResult reads it: of its own type only.
template <class T>
bool exactly(const ScriptValue& v, T& out) {
    MCommandResult r;
    MayaInternal::ApiAccess::setValue(r, v);
    return r.getResult(out) == MStatus::kSuccess;
}

bool isNumber(const ScriptValue& v) {
    return v.type == VT::Int || v.type == VT::Float;
}

}  // namespace

MStatus MGlobal::executeCommand(const MString& command, bool displayEnabled, bool undoEnabled) {
    ScriptValue ignored;
    return runScript(command, displayEnabled, undoEnabled, ignored);
}

MStatus MGlobal::executeCommand(const MString& command, MCommandResult& result, bool displayEnabled, bool undoEnabled) {
    ScriptValue value;
    MStatus s = runScript(command, displayEnabled, undoEnabled, value);
    MayaInternal::ApiAccess::setValue(result, value);
    return s;
}

MStatus MGlobal::executeCommand(const MString& command, int& result, bool displayEnabled, bool undoEnabled) {
    return runFor(command, displayEnabled, undoEnabled, result, [](const ScriptValue& v, int& out) {
        if (!isNumber(v)) return false;
        out = static_cast<int>(v.asInt());
        return true;
    });
}

MStatus MGlobal::executeCommand(const MString& command, double& result, bool displayEnabled, bool undoEnabled) {
    return runFor(command, displayEnabled, undoEnabled, result, [](const ScriptValue& v, double& out) {
        if (!isNumber(v)) return false;
        out = v.asFloat();
        return true;
    });
}

MStatus MGlobal::executeCommand(const MString& command, MString& result, bool displayEnabled, bool undoEnabled) {
    return runFor(command, displayEnabled, undoEnabled, result, exactly<MString>);
}

MStatus MGlobal::executeCommand(const MString& command, MIntArray& result, bool displayEnabled, bool undoEnabled) {
    return runFor(command, displayEnabled, undoEnabled, result, exactly<MIntArray>);
}

MStatus MGlobal::executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled, bool undoEnabled) {
    return runFor(command, displayEnabled, undoEnabled, result, [](const ScriptValue& v, MDoubleArray& out) {
        if (v.type != VT::FloatArray && v.type != VT::IntArray) return false;
        out.clear();
        for (size_t k = 0; k < v.size(); ++k) out.append(v.element(k).asFloat());
        return true;
    });
}

MStatus MGlobal::executeCommand(const MString& command, MStringArray& result, bool displayEnabled, bool undoEnabled) {
    return runFor(command, displayEnabled, undoEnabled, result, exactly<MStringArray>);
}

MString MGlobal::executeCommandStringResult(const MString& command, bool displayEnabled, bool undoEnabled,
                                           MStatus* status) {
    ScriptValue value;
    MStatus s = runScript(command, displayEnabled, undoEnabled, value);
    if (status) *status = s;
    return MayaInternal::toMString(value.asString());
}

MStatus MGlobal::executeCommandOnIdle(const MString& command, bool) {
    Interpreter::instance().idleQueue.push_back(command.asChar());
    return MStatus::kSuccess;
}

MStatus MGlobal::executePythonCommand(const MString& command, bool, bool) {
    Interpreter::instance().pythonLog.push_back(command.asChar());
    return MStatus::kSuccess;
}

MStatus MGlobal::sourceFile(const MString& fileName) {
    RecordingScope scope(nullptr);
    return Interpreter::instance().sourceFile(fileName.asChar());
}
