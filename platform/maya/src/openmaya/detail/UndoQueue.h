#pragma once
// The host's undo queue: entries in the order they ran, undone and redone alternately.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MayaInternal {

class UndoEntry {
public:
    virtual ~UndoEntry();
    virtual MStatus undo() = 0;
    virtual MStatus redo() = 0;
    // The plug-in whose code the entry would run, or empty.
    virtual void plugins(std::vector<std::string>& out) const;
};

// A command object kept for undo; deleted with the entry.
class CommandEntry : public UndoEntry {
public:
    CommandEntry(MPxCommand* command, std::string plugin) : fCommand(command), fPlugin(std::move(plugin)) {}
    ~CommandEntry() override;
    MStatus undo() override;
    MStatus redo() override;
    void plugins(std::vector<std::string>& out) const override;

private:
    MPxCommand* fCommand;
    std::string fPlugin;
};

// A modifier a built-in command ran: undo is its undoIt, redo its doIt.
class ModifierEntry : public UndoEntry {
public:
    explicit ModifierEntry(std::unique_ptr<MDGModifier> modifier);
    ~ModifierEntry() override;
    MStatus undo() override;
    MStatus redo() override;

private:
    std::unique_ptr<MDGModifier> fModifier;
};

// A change given by its two directions.
class FunctionEntry : public UndoEntry {
public:
    FunctionEntry(std::function<MStatus()> undo, std::function<MStatus()> redo)
        : fUndo(std::move(undo)), fRedo(std::move(redo)) {}
    MStatus undo() override { return fUndo(); }
    MStatus redo() override { return fRedo(); }

private:
    std::function<MStatus()> fUndo, fRedo;
};

// Entries recorded together: undone last first, redone first first.
class UndoChunk : public UndoEntry {
public:
    MStatus undo() override;
    MStatus redo() override;
    void plugins(std::vector<std::string>& out) const override;
    void add(std::unique_ptr<UndoEntry> entry) { fEntries.push_back(std::move(entry)); }
    bool empty() const { return fEntries.empty(); }

private:
    std::vector<std::unique_ptr<UndoEntry>> fEntries;
};

class UndoQueue {
public:
    static UndoQueue& instance();

    // Where new entries go: the innermost open chunk, or nowhere (deleted) when recording is off, or the
    // queue itself when nothing is open.
    void record(std::unique_ptr<UndoEntry> entry);
    // Adds a step to the queue itself, whatever is being recorded (a tool's finished stroke, a script run
    // with undo on inside one run without); nothing is added while an undo or redo runs.
    void recordStep(std::unique_ptr<UndoEntry> entry);
    void beginChunk(UndoChunk* target);
    void beginDiscarding();
    void end();
    // While entries are undone or redone nothing new is recorded anywhere.
    void beginReplay();
    void endReplay();
    bool recording() const;

    // Undo steps back one entry, redo forward one; both fail when there is nothing to do.
    MStatus undo();
    MStatus redo();
    // True while undo() or redo() runs its entry.
    bool undoing() const { return fUndoing > 0; }
    bool redoing() const { return fRedoing > 0; }
    // Deletes every entry (and what they keep alive).
    void flush();
    size_t length() const { return fEntries.size(); }
    size_t position() const { return fPosition; }
    // Plug-ins whose code some entry would run.
    std::vector<std::string> plugins() const;

private:
    UndoQueue() = default;
    std::vector<std::unique_ptr<UndoEntry>> fEntries;
    size_t fPosition = 0;
    // Open recording targets; null means discard.
    std::vector<UndoChunk*> fTargets;
    int fReplaying = 0;
    int fUndoing = 0;
    int fRedoing = 0;
};

// Opens a recording target for a scope.
class RecordingScope {
public:
    explicit RecordingScope(UndoChunk* target) { UndoQueue::instance().beginChunk(target); }
    ~RecordingScope() { UndoQueue::instance().end(); }
    RecordingScope(const RecordingScope&) = delete;
    RecordingScope& operator=(const RecordingScope&) = delete;
};

// Marks a scope that undoes or redoes recorded entries.
class ReplayScope {
public:
    ReplayScope() { UndoQueue::instance().beginReplay(); }
    ~ReplayScope() { UndoQueue::instance().endReplay(); }
    ReplayScope(const ReplayScope&) = delete;
    ReplayScope& operator=(const ReplayScope&) = delete;
};

}  // namespace MayaInternal
