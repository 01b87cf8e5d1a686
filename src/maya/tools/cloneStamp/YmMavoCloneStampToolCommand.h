#pragma once

// One stamp, source turn, mirror stroke or flood of the clone-stamp tool on the undo queue, or the taking
// back of stamps not confirmed with Enter. It computes nothing: the context changes the strands and records
// their poses before and after here, and undo and redo put those poses back.

#include <maya/MPxToolCommand.h>

#include <cstdint>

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

    /// Told after each undo (undone true) and redo of a stamp command, once its poses are on the groom: the
    /// active context keeps strands whose shapes hold only while the command that first stored them stands,
    /// and a stamp being dragged must stand on what the step gave.
    using QueueStepHook = void (*)(const YmMavoCloneStampToolCommand& step, bool undone, void* data);
    static void setQueueStepHook(QueueStepHook hook, void* data);
    static void* queueStepHookData();
    /// Unique to this command within the session.
    std::uint64_t serial() const { return m_serial; }

private:
    std::uint64_t m_serial;
};
