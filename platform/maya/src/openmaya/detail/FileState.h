#pragma once
// What the file operations keep for the rest of the host: the workspace, the scene's folder, a reset.
#include <maya/MStatus.h>

#include <string>

namespace MayaInternal {

// The workspace root: the directory the session started in.
std::string workspaceRoot();
// The folder of the scene's file (the workspace's scenes folder for an untitled scene).
std::string sceneDirectory();
// Forgets the scene's file name and what the last file operations named (a session's end).
void resetFileState();

// Makes a file reference: its node (named `referenceNode`, or after the namespace or file with "RN"), and
// unless deferred its file's nodes under the namespace. A scene's own `file -r` line (`fromScene`) keeps
// a reference whose file is missing, unloaded, where a direct call refuses it.
MStatus createReference(const std::string& fileName, bool deferReference, bool lockReference,
                        const std::string& ns, const std::string& referenceNode, bool fromScene);
// Loads and unloads a reference by its node's name; unloading keeps the scene's edits to its nodes.
MStatus loadReferenceNode(const std::string& referenceNode);
MStatus unloadReferenceNode(const std::string& referenceNode);
// Reference nodes a read made stop waiting for their file's createNode line.
void endSceneReferences();

}  // namespace MayaInternal
