#pragma once
// Names of the bind-pose files that guide-curve deformers write beside their scene when the user gives
// none: the scene file's folder and name root, and the generated name itself.

#include <cstdint>
#include <string>

/// Why a scene file path gives no bind-pose file name.
enum class YMavoSceneFileSplit { kOk, kNoFolder, kNoRoot };

/// Splits a scene file path, by the rule of the deformer command, into its folder ("." when it has no "/") and its name root (the file
/// name without its last extension). A dot counts only inside the file name and not as its first
/// character, so "/a.b/shot" has the root "shot" and ".hidden" and "/s/.hidden" keep theirs. A path
/// whose only "/" is its first character has no folder; an empty file name has no root.
YMavoSceneFileSplit yMavoSplitSceneFile(const std::string& scene, std::string& folder, std::string& root);

/// "./<root>_<transform>_<hash>_gcdBinding.mvb", the hash being the CRC-64 text of
/// "<shape path> <microseconds> <counter>": relative, so the file lies beside the scene, and unique
/// per call through the time and the caller's counter.
std::string yMavoGCDeformerBindFileName(const std::string& root, const std::string& transformName,
                                        const std::string& shapePath, std::uint64_t microseconds,
                                        std::uint64_t counter);
