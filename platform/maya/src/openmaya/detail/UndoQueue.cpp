#include "detail/UndoQueue.h"

#include <maya/MDGModifier.h>
#include <maya/MPxCommand.h>

#include <algorithm>

namespace MayaInternal {

UndoEntry::~UndoEntry() = default;

void UndoEntry::plugins(std::vector<std::string>&) const {}

CommandEntry::~CommandEntry() {
    delete fCommand;
}

MStatus CommandEntry::undo() {
    return fCommand->undoIt();
}

MStatus CommandEntry::redo() {
    return fCommand->redoIt();
}

void CommandEntry::plugins(std::vector<std::string>& out) const {
    if (!fPlugin.empty()) out.push_back(fPlugin);
}

ModifierEntry::ModifierEntry(std::unique_ptr<MDGModifier> modifier) : fModifier(std::move(modifier)) {}

ModifierEntry::~ModifierEntry() = default;

MStatus ModifierEntry::undo() {
    return fModifier->undoIt();
}

MStatus ModifierEntry::redo() {
    return fModifier->doIt();
}

MStatus UndoChunk::undo() {
    MStatus result = MStatus::kSuccess;
    for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
        MStatus s = (*it)->undo();
        if (!s) result = s;
    }
    return result;
}

MStatus UndoChunk::redo() {
    MStatus result = MStatus::kSuccess;
    for (auto& e : fEntries) {
        MStatus s = e->redo();
        if (!s) result = s;
    }
    return result;
}

void UndoChunk::plugins(std::vector<std::string>& out) const {
    for (const auto& e : fEntries) e->plugins(out);
}

UndoQueue& UndoQueue::instance() {
    // Never destroyed: objects torn down at exit (nodes, commands) still reach it.
    static UndoQueue* queue = new UndoQueue;
    return *queue;
}

void UndoQueue::record(std::unique_ptr<UndoEntry> entry) {
    if (!entry) return;
    if (!fTargets.empty()) {
        if (fTargets.back()) fTargets.back()->add(std::move(entry));
        return;
    }
    recordStep(std::move(entry));
}

void UndoQueue::recordStep(std::unique_ptr<UndoEntry> entry) {
    if (fReplaying > 0) return;
    // A new step drops the steps that were undone.
    while (fEntries.size() > fPosition) fEntries.pop_back();
    fEntries.push_back(std::move(entry));
    fPosition = fEntries.size();
}

void UndoQueue::beginChunk(UndoChunk* target) {
    fTargets.push_back(target);
}

void UndoQueue::beginDiscarding() {
    fTargets.push_back(nullptr);
}

void UndoQueue::end() {
    if (!fTargets.empty()) fTargets.pop_back();
}

void UndoQueue::beginReplay() {
    beginDiscarding();
    ++fReplaying;
}

void UndoQueue::endReplay() {
    --fReplaying;
    end();
}

bool UndoQueue::recording() const {
    return fTargets.empty() || fTargets.back() != nullptr;
}

MStatus UndoQueue::undo() {
    if (fPosition == 0) return MStatus::kFailure;
    --fPosition;
    // What an undo itself runs is not recorded again.
    ReplayScope replay;
    ++fUndoing;
    const MStatus s = fEntries[fPosition]->undo();
    --fUndoing;
    return s;
}

MStatus UndoQueue::redo() {
    if (fPosition >= fEntries.size()) return MStatus::kFailure;
    MStatus s;
    {
        ReplayScope replay;
        ++fRedoing;
        s = fEntries[fPosition]->redo();
        --fRedoing;
    }
    ++fPosition;
    return s;
}

void UndoQueue::flush() {
    // Entries may release nodes whose callbacks run scripts; take the list out first.
    std::vector<std::unique_ptr<UndoEntry>> entries;
    entries.swap(fEntries);
    fPosition = 0;
    while (!entries.empty()) entries.pop_back();
}

std::vector<std::string> UndoQueue::plugins() const {
    std::vector<std::string> out;
    for (const auto& e : fEntries) e->plugins(out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace MayaInternal
