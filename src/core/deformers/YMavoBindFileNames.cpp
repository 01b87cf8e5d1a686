#include "YMavoBindFileNames.h"

#include "YCRC64.h"

YMavoSceneFileSplit yMavoSplitSceneFile(const std::string& scene, std::string& folder, std::string& root) {
    folder.clear();
    root.clear();
    const std::string::size_type slash = scene.rfind('/');
    const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
    std::string::size_type dot = scene.rfind('.');
    // A dot in the folder, or one that begins the file name, is no extension.
    if (dot != std::string::npos && dot <= start) dot = std::string::npos;
    folder = slash == std::string::npos ? std::string(".") : scene.substr(0, slash);
    if (folder.empty()) return YMavoSceneFileSplit::kNoFolder;
    root = dot == std::string::npos ? scene.substr(start) : scene.substr(start, dot - start);
    return root.empty() ? YMavoSceneFileSplit::kNoRoot : YMavoSceneFileSplit::kOk;
}

std::string yMavoGCDeformerBindFileName(const std::string& root, const std::string& transformName,
                                        const std::string& shapePath, std::uint64_t microseconds,
                                        std::uint64_t counter) {
    const std::string text = shapePath + " " + std::to_string(microseconds) + " " + std::to_string(counter);
    return "./" + root + "_" + transformName + "_" + YCRC64::get()->toHashString(text) + "_gcdBinding.mvb";
}
