#pragma once
// What the file operations keep for the rest of the host: the workspace, the scene's folder, a reset.
#include <string>

namespace MayaInternal {

// The workspace root: the directory the session started in.
std::string workspaceRoot();
// The folder of the scene's file (the workspace's scenes folder for an untitled scene).
std::string sceneDirectory();
// Forgets the scene's file name and what the last file operations named (a session's end).
void resetFileState();

}  // namespace MayaInternal
