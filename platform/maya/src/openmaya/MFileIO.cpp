#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MSceneMessage.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "HostLog.h"
#include "MelCommandArgs.h"
#include "MelInterpreter.h"
#include "detail/Callbacks.h"
#include "detail/FileState.h"
#include "detail/Graph.h"
#include "detail/References.h"
#include "detail/SceneWriter.h"
#include "detail/UndoQueue.h"
#include "detail/UnknownNodes.h"

using namespace MayaInternal;

namespace {

// What the file operations keep between calls and show while they run.
struct FileState {
    std::string current;
    bool reading = false, writing = false, opening = false, newing = false, importing = false,
         referencing = false;
    // Which of a scene's references the open going on loads.
    MFileIO::ReferenceMode referenceMode = MFileIO::kLoadDefault;
    std::string beforeOpen, beforeImport, beforeSave, beforeExport, beforeReference;
};

FileState& state() {
    static FileState s;
    return s;
}

// A never-saved scene is "untitled" in the scenes folder of the workspace (the directory the session started
// in).
std::string untitled() {
    return workspaceRoot() + "/scenes/untitled";
}

// A namespace is a name: letters, digits and underscores, not starting with a digit (or none at all).
bool validNamespace(const std::string& ns) {
    if (ns.empty()) return true;
    if (!std::isdigit(static_cast<unsigned char>(ns[0])) &&
        ns.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
            std::string::npos)
        return true;
    HostLog::instance().add(MessageKind::Error, "Invalid namespace name: " + ns);
    return false;
}

void post(MSceneMessage::Message message) {
    Callbacks::instance().scene(message);
}

// A reference message also reaches the reference callbacks, with the reference node and its file.
void post(MSceneMessage::Message message, const MObject& referenceNode, const std::string& file) {
    Callbacks::instance().scene(message);
    Callbacks::instance().sceneReference(message, referenceNode, file);
}

// Sets a flag for the length of a scope.
class Flag {
public:
    explicit Flag(bool& flag) : fFlag(flag), fBefore(flag) { fFlag = true; }
    ~Flag() { fFlag = fBefore; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

private:
    bool& fFlag;
    bool fBefore;
};

void emptyScene() {
    // A new scene starts with an empty undo queue: what it holds names nodes that are gone.
    UndoQueue::instance().flush();
    // The scene is replaced whole: a lock keeps a node from being deleted by a command, not from the scene
    // it belongs to going, so locked nodes go too and their names are free for the next scene.
    Graph::instance().reset(true);
    UnknownNodes::instance().clear();
    References::instance().clear();
    mel::fileInfoValues().clear();
}

MStatus readFile(const std::string& path) {
    // A scene names the files it references: a device or a pipe would never end, so only plain files are
    // read.
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
        HostLog::instance().add(MessageKind::Error, "Not a scene file: " + path);
        return MStatus::kFailure;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        HostLog::instance().add(MessageKind::Error, "File not found: " + path);
        return MStatus::kNotFound;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    if (content.compare(0, 12, "//Maya ASCII") != 0) {
        HostLog::instance().add(MessageKind::Error, "File is not a Maya ASCII scene: " + path);
        return MStatus::kFailure;
    }
    Flag reading(state().reading);
    mel::fileNodeNames().clear();
    // The file's createNode lines select what they make; the selection after a read is the one before it
    // (empty after open and new).
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    post(MSceneMessage::kBeforeFileRead);
    MStatus s;
    {
        // Nothing a scene's commands do is undoable on its own.
        UndoQueue::instance().beginDiscarding();
        s = mel::Interpreter::instance().runScene(content, path);
        UndoQueue::instance().end();
    }
    mel::fileNodeNames().clear();
    MGlobal::setActiveSelectionList(selection);
    post(MSceneMessage::kAfterFileRead);
    return s;
}

MStatus writeFile(const std::string& path, bool keepReferences = true) {
    Flag writing(state().writing);
    const SceneText scene = writeSceneText(path, keepReferences);
    for (const std::string& plug : scene.skipped)
        HostLog::instance().add(MessageKind::Warning,
                                "The value of " + plug + " has no form in a scene file and was not saved.");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !(out << scene.text) || !out.flush()) {
        HostLog::instance().add(MessageKind::Error, "Could not write the scene file " + path);
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}

// Reads a reference's file under its namespace; the nodes it makes become the reference's, what the file
// gave them is remembered, and the edits kept for them are applied.
MStatus loadMembers(Reference& reference) {
    std::set<const NodeImpl*> before;
    for (const NodePtr& node : Graph::instance().nodes()) before.insert(node.get());
    // The read may sit inside a scene's own read: that read's names and namespace come back after it.
    const std::map<std::string, std::string> outerNames = mel::fileNodeNames();
    const std::string outerNamespace = mel::fileNamespace();
    MStatus s;
    {
        Flag referencing(state().referencing);
        mel::fileNamespace() = reference.ns;
        s = readFile(reference.file);
    }
    mel::fileNodeNames() = outerNames;
    mel::fileNamespace() = outerNamespace;
    const NodePtr referenceNode = reference.node.lock();
    reference.members.clear();
    for (const NodePtr& node : Graph::instance().nodes())
        if (!before.count(node.get()) && node != referenceNode) reference.members.push_back(node);
    // A file that is missing, or no scene at all, leaves the reference unloaded.
    if (s == MStatus::kNotFound || (!s && reference.members.empty())) return s;
    reference.loaded = true;
    References::instance().reindex();
    References::instance().takeBaseline(reference);
    ReferenceLocksSuspended unlocked;
    reference.kept = References::instance().apply(reference.kept);
    return s;
}

// The last messages of a reference's read: what their callbacks change on the reference's nodes counts as
// edits (the plain after-messages' changes have been folded into what the file gave); an operation of its
// own then ends as every read does, and the set of loaded files has changed.
void afterReferenceRead(MSceneMessage::Message recordingMessage, bool outermost, const MObject& referenceNode,
                        const std::string& file) {
    post(recordingMessage, referenceNode, file);
    if (!outermost) return;
    post(MSceneMessage::kAfterSceneReadAndRecordEdits);
    post(MSceneMessage::kSceneUpdate);
}

}  // namespace

namespace MayaInternal {

MStatus createReference(const std::string& requestedFile, bool deferReference, bool lockReference,
                        const std::string& ns, const std::string& referenceNode, bool fromScene) {
    if (!validNamespace(ns)) return MStatus::kInvalidParameter;
    std::string fileName = requestedFile;
    state().beforeReference = fileName;
    // A reference a scene's read makes is part of that read: the messages raised once per operation are
    // the read's.
    const bool outermost = !state().reading;
    // A scene's reference the callbacks turn down is still made, unloaded, so that saving keeps it.
    // An open may load all of a scene's references or none, whatever the scene says.
    if (fromScene && state().referenceMode != MFileIO::kLoadDefault)
        deferReference = state().referenceMode == MFileIO::kLoadNoReferences;
    // The reference node is made after the check: its callbacks get a null one.
    const MObject noNodeYet;
    if (!Callbacks::instance().sceneCheck(MSceneMessage::kBeforeCreateReferenceCheck, &fileName,
                                          &noNodeYet)) {
        if (!fromScene) return MStatus::kFailure;
        deferReference = true;
    }
    state().beforeReference = fileName;
    Flag referencing(state().referencing);
    post(MSceneMessage::kBeforeReference);
    post(MSceneMessage::kBeforeCreateReference, noNodeYet, fileName);
    post(MSceneMessage::kBeforeCreateReferenceAndRecordEdits, noNodeYet, fileName);
    MStatus s;
    std::error_code error;
    const bool present = std::filesystem::is_regular_file(fileName, error);
    if (!present && !fromScene) {
        HostLog::instance().add(MessageKind::Error, "File not found: " + fileName);
        s = MStatus::kNotFound;
    } else {
        // The reference node is named after the namespace (or the file) with "RN", as Maya names them.
        std::string name = referenceNode;
        if (name.empty()) {
            name = ns;
            if (name.empty()) {
                name = fileName.substr(fileName.find_last_of('/') + 1);
                name = name.substr(0, name.find('.'));
            }
            name += "RN";
        }
        MDGModifier modifier;
        const MObject node = modifier.createNode("reference");
        modifier.renameNode(node, MString(name.c_str()));
        // Like the file's own nodes, the reference node is no undoable step of its own.
        UndoQueue::instance().beginDiscarding();
        modifier.doIt();
        UndoQueue::instance().end();
        Reference record;
        record.node = nodeOf(node);
        record.file = fileName;
        record.ns = ns;
        record.locked = lockReference;
        record.awaitingNode = fromScene;
        Reference& reference = References::instance().add(std::move(record));
        if (fromScene && !referenceNode.empty())
            mel::fileNodeNames()[referenceNode] = MFnDependencyNode(node).name().asChar();
        if (!present)
            HostLog::instance().add(
                MessageKind::Warning,
                "The referenced file " + fileName + " was not found; the reference stays unloaded.");
        else if (!deferReference)
            s = loadMembers(reference);
        // What the after-messages' callbacks change on the new nodes counts as the file's, not as edits.
        const References::Statements before = References::instance().statements(reference);
        post(MSceneMessage::kAfterCreateReference, node, fileName);
        post(MSceneMessage::kAfterReference);
        if (Reference* still = References::instance().byNode(nodeOf(node).get()))
            References::instance().foldIntoBaseline(*still, before);
        afterReferenceRead(MSceneMessage::kAfterCreateReferenceAndRecordEdits, outermost, node, fileName);
        return s;
    }
    post(MSceneMessage::kAfterCreateReference, noNodeYet, fileName);
    post(MSceneMessage::kAfterReference);
    afterReferenceRead(MSceneMessage::kAfterCreateReferenceAndRecordEdits, false, noNodeYet, fileName);
    return s;
}

namespace {
// The reference with this node, or null with an error.
Reference* referenceWithNode(const std::string& referenceNode) {
    Reference* reference = References::instance().byNodeName(referenceNode);
    if (!reference)
        HostLog::instance().add(MessageKind::Error, "No file reference has the node " + referenceNode);
    return reference;
}
}  // namespace

MStatus loadReferenceNode(const std::string& referenceNode) {
    Reference* reference = referenceWithNode(referenceNode);
    if (!reference) return MStatus::kInvalidParameter;
    if (reference->loaded) return MStatus::kSuccess;
    const bool outermost = !state().reading;
    std::string file = reference->file;
    state().beforeReference = file;
    const MObject node = reference->node.lock() ? reference->node.lock()->object() : MObject();
    if (!Callbacks::instance().sceneCheck(MSceneMessage::kBeforeLoadReferenceCheck, &file, &node))
        return MStatus::kFailure;
    // The check's callbacks may have deleted the reference node, or given the reference another file, which
    // then stays the reference's.
    reference = References::instance().byNode(nodeOf(node).get());
    if (!reference) return MStatus::kFailure;
    reference->file = file;
    state().beforeReference = file;
    post(MSceneMessage::kBeforeReference);
    post(MSceneMessage::kBeforeLoadReference, node, file);
    post(MSceneMessage::kBeforeLoadReferenceAndRecordEdits, node, file);
    // The callbacks may have deleted the reference node; then there is nothing to load.
    reference = References::instance().byNode(nodeOf(node).get());
    if (!reference) return MStatus::kFailure;
    const MStatus s = loadMembers(*reference);
    const References::Statements before = References::instance().statements(*reference);
    post(MSceneMessage::kAfterLoadReference, node, file);
    post(MSceneMessage::kAfterReference);
    if (Reference* still = References::instance().byNode(nodeOf(node).get()))
        References::instance().foldIntoBaseline(*still, before);
    afterReferenceRead(MSceneMessage::kAfterLoadReferenceAndRecordEdits, outermost, node, file);
    return s;
}

MStatus unloadReferenceNode(const std::string& referenceNode) {
    Reference* reference = referenceWithNode(referenceNode);
    if (!reference) return MStatus::kInvalidParameter;
    if (!reference->loaded) return MStatus::kSuccess;
    const MObject node = reference->node.lock() ? reference->node.lock()->object() : MObject();
    const std::string file = reference->file;
    post(MSceneMessage::kBeforeUnloadReference, node, file);
    // The callbacks may have deleted the reference node; then there is nothing to unload.
    reference = References::instance().byNode(nodeOf(node).get());
    if (!reference) return MStatus::kFailure;
    std::vector<ReferenceEdit> kept = References::instance().edits(*reference);
    // Connections between the scene and the reference's nodes come back when it is loaded again.
    std::vector<NodePtr> members;
    for (const auto& weak : reference->members)
        if (NodePtr m = weak.lock()) members.push_back(m);
    const auto isMember = [&](const NodeImpl* n) {
        return std::any_of(members.begin(), members.end(), [&](const NodePtr& m) { return m.get() == n; });
    };
    for (const NodePtr& m : members) {
        for (const Connection& c : m->outputs)
            if (!isMember(c.other))
                kept.push_back(ReferenceEdit{
                    3,
                    makePlug(m, c.local).partialName(true, true).asChar(),
                    makePlug(c.other->shared_from_this(), c.remote).partialName(true, true).asChar(),
                    {},
                    {},
                    0});
        for (const Connection& c : m->inputs)
            if (!isMember(c.other))
                kept.push_back(ReferenceEdit{
                    3,
                    makePlug(c.other->shared_from_this(), c.remote).partialName(true, true).asChar(),
                    makePlug(m, c.local).partialName(true, true).asChar(),
                    {},
                    {},
                    0});
    }
    UndoQueue::instance().beginDiscarding();
    for (const NodePtr& m : members) {
        // A DAG node goes with its parent: only what is still in the scene is deleted.
        if (m->state != NodeImpl::State::Alive) continue;
        MDagModifier modifier;
        modifier.deleteNode(m->object());
        modifier.doIt();
    }
    UndoQueue::instance().end();
    reference->members.clear();
    reference->baseline.clear();
    reference->baseConnections.clear();
    reference->kept = kept;
    reference->loaded = false;
    References::instance().reindex();
    post(MSceneMessage::kAfterUnloadReference, node, file);
    post(MSceneMessage::kSceneUpdate);
    return MStatus::kSuccess;
}

void endSceneReferences() {
    for (const auto& r : References::instance().all()) r->awaitingNode = false;
}

std::string workspaceRoot() {
    static const std::string workspace = [] {
        char buffer[4096];
        return std::string(getcwd(buffer, sizeof buffer) ? buffer : ".");
    }();
    return workspace;
}

std::string sceneDirectory() {
    const std::string file = MFileIO::currentFile().asChar();
    return file.substr(0, file.find_last_of('/'));
}

void resetFileState() {
    state() = FileState();
    mel::fileInfoValues().clear();
    UnknownNodes::instance().clear();
    References::instance().clear();
}
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

MFileIO::MFileIO(const MString& fileName) {
    setCurrentFile(fileName);
}

MString MFileIO::currentFile() {
    return MString(state().current.empty() ? untitled().c_str() : state().current.c_str());
}

MStatus MFileIO::setCurrentFile(const MString& fileName) {
    state().current = fileName.asChar();
    return MStatus::kSuccess;
}

MString MFileIO::fileType() {
    return "mayaAscii";
}

MStatus MFileIO::newFile(bool force) {
    (void)force;
    if (!Callbacks::instance().sceneCheck(MSceneMessage::kBeforeNewCheck)) return MStatus::kFailure;
    Flag newing(state().newing);
    post(MSceneMessage::kBeforeNew);
    emptyScene();
    state().current.clear();
    post(MSceneMessage::kAfterNew);
    post(MSceneMessage::kSceneUpdate);
    return MStatus::kSuccess;
}

MStatus MFileIO::open(const MString& fileName, const char* type, bool force, ReferenceMode refMode,
                      bool ignoreVersion) {
    (void)type, (void)force, (void)ignoreVersion;
    std::string file = fileName.asChar();
    state().beforeOpen = file;
    if (!Callbacks::instance().sceneCheck(MSceneMessage::kBeforeOpenCheck, &file)) return MStatus::kFailure;
    state().beforeOpen = file;
    Flag opening(state().opening);
    post(MSceneMessage::kBeforeOpen);
    emptyScene();
    state().current = file;
    state().referenceMode = refMode;
    const MStatus s = readFile(file);
    state().referenceMode = kLoadDefault;
    endSceneReferences();
    UndoQueue::instance().flush();
    post(MSceneMessage::kAfterOpen);
    post(MSceneMessage::kAfterSceneReadAndRecordEdits);
    post(MSceneMessage::kSceneUpdate);
    return s;
}

MStatus MFileIO::save(bool force) {
    (void)force;
    if (state().current.empty()) {
        HostLog::instance().add(MessageKind::Error, "The scene has no name yet: save it with saveAs.");
        return MStatus::kFailure;
    }
    return saveAs(MString(state().current.c_str()));
}

MStatus MFileIO::saveAs(const MString& fileName, const char* type, bool force) {
    (void)type, (void)force;
    std::string file = fileName.asChar();
    state().beforeSave = file;
    if (!Callbacks::instance().sceneCheck(MSceneMessage::kBeforeSaveCheck, &file)) return MStatus::kFailure;
    state().beforeSave = file;
    const std::string previous = state().current;
    // The callbacks around a save see the new name already.
    state().current = file;
    post(MSceneMessage::kBeforeSave);
    const MStatus s = writeFile(file);
    if (!s) state().current = previous;
    post(MSceneMessage::kAfterSave);
    return s;
}

MStatus MFileIO::importFile(const MString& fileName, const char* type, bool preserveReferences,
                            const char* nameSpace, bool ignoreVersion) {
    (void)type, (void)preserveReferences, (void)ignoreVersion;
    const std::string ns = nameSpace ? nameSpace : "";
    if (!validNamespace(ns)) return MStatus::kInvalidParameter;
    std::string file = fileName.asChar();
    state().beforeImport = file;
    if (!Callbacks::instance().sceneCheck(MSceneMessage::kBeforeImportCheck, &file)) return MStatus::kFailure;
    state().beforeImport = file;
    Flag importing(state().importing);
    post(MSceneMessage::kBeforeImport);
    mel::fileNamespace() = ns;
    const MStatus s = readFile(file);
    endSceneReferences();
    mel::fileNamespace().clear();
    post(MSceneMessage::kAfterImport);
    post(MSceneMessage::kAfterSceneReadAndRecordEdits);
    return s;
}

MStatus MFileIO::exportAll(const MString& fileName, const char* type, bool preserveReferences) {
    (void)type;
    std::string file = fileName.asChar();
    state().beforeExport = file;
    if (!Callbacks::instance().sceneCheck(MSceneMessage::kBeforeExportCheck, &file)) return MStatus::kFailure;
    state().beforeExport = file;
    post(MSceneMessage::kBeforeExport);
    MStatus s;
    {
        // From its start until it is written, the export file is the active one; the scene keeps its name.
        const std::string sceneFile = state().current;
        state().current = file;
        post(MSceneMessage::kExportStarted);
        s = writeFile(file, preserveReferences);
        state().current = sceneFile;
    }
    post(MSceneMessage::kAfterExport);
    return s;
}

MStatus MFileIO::reference(const MString& fileName, bool deferReference, bool lockReference,
                           const MString& nameSpace) {
    return createReference(fileName.asChar(), deferReference, lockReference, nameSpace.asChar(),
                           std::string(), false);
}

MStatus MFileIO::getReferences(MStringArray& references, bool wantUnresolvedNames) {
    (void)wantUnresolvedNames;
    References::instance().prune();
    for (const auto& r : References::instance().all()) references.append(MString(r->file.c_str()));
    return MStatus::kSuccess;
}

namespace {

// The name of the node of the first reference to a file, or "".
std::string referenceNodeOfFile(const MString& fileName) {
    References::instance().prune();
    for (const auto& r : References::instance().all())
        if (r->file == fileName.asChar())
            if (const NodePtr node = r->node.lock()) return node->name;
    return std::string();
}

std::string referenceNodeName(const MObject& node) {
    const NodePtr n = nodeOf(node);
    return n && References::instance().byNode(n.get()) ? n->name : std::string();
}

// Loads or unloads a reference by its node's name, answering its file.
MString changeReference(const std::string& nodeName, bool load, MStatus* returnStatus) {
    Reference* reference = nodeName.empty() ? nullptr : References::instance().byNodeName(nodeName);
    MStatus s = MStatus::kInvalidParameter;
    if (reference) s = load ? loadReferenceNode(nodeName) : unloadReferenceNode(nodeName);
    if (returnStatus) *returnStatus = s;
    return reference && s ? MString(reference->file.c_str()) : MString();
}

}  // namespace

MString MFileIO::loadReference(const MString& referenceFileName, MStatus* returnStatus) {
    return changeReference(referenceNodeOfFile(referenceFileName), true, returnStatus);
}
MString MFileIO::loadReferenceByNode(const MString& referenceNodeName, MStatus* returnStatus) {
    return changeReference(referenceNodeName.asChar(), true, returnStatus);
}
MString MFileIO::loadReferenceByNode(MObject& referenceNode, MStatus* returnStatus) {
    return changeReference(referenceNodeName(referenceNode), true, returnStatus);
}
MString MFileIO::unloadReference(const MString& referenceFileName, MStatus* returnStatus) {
    return changeReference(referenceNodeOfFile(referenceFileName), false, returnStatus);
}
MString MFileIO::unloadReferenceByNode(const MString& referenceNodeName, MStatus* returnStatus) {
    return changeReference(referenceNodeName.asChar(), false, returnStatus);
}
MString MFileIO::unloadReferenceByNode(MObject& referenceNode, MStatus* returnStatus) {
    return changeReference(referenceNodeName(referenceNode), false, returnStatus);
}

MString MFileIO::getReferenceFileByNode(MObject& referenceNode, MStatus* returnStatus) {
    const NodePtr n = nodeOf(referenceNode);
    const Reference* reference = n ? References::instance().byNode(n.get()) : nullptr;
    if (returnStatus) *returnStatus = reference ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return reference ? MString(reference->file.c_str()) : MString();
}

bool MFileIO::isReadingFile() {
    return state().reading;
}
bool MFileIO::isWritingFile() {
    return state().writing;
}
bool MFileIO::isOpeningFile() {
    return state().opening;
}
bool MFileIO::isNewingFile() {
    return state().newing;
}
bool MFileIO::isImportingFile() {
    return state().importing;
}
bool MFileIO::isReferencingFile() {
    return state().referencing;
}

namespace {
MString answer(const std::string& text, MStatus* status) {
    if (status) *status = MStatus::kSuccess;
    return MString(text.c_str());
}
}  // namespace

MString MFileIO::beforeOpenFilename(MStatus* ReturnStatus) {
    return answer(state().beforeOpen, ReturnStatus);
}
MString MFileIO::beforeImportFilename(MStatus* ReturnStatus) {
    return answer(state().beforeImport, ReturnStatus);
}
MString MFileIO::beforeSaveFilename(MStatus* ReturnStatus) {
    return answer(state().beforeSave, ReturnStatus);
}
MString MFileIO::beforeExportFilename(MStatus* ReturnStatus) {
    return answer(state().beforeExport, ReturnStatus);
}
MString MFileIO::beforeReferenceFilename(MStatus* ReturnStatus) {
    return answer(state().beforeReference, ReturnStatus);
}

OPENMAYA_NAMESPACE_CLOSE
