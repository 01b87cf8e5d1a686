// Host time as numbers and frame text, the render pipeline's time warp, and default groom file paths.
#include "YmMavoHelpers.h"

#include <maya/MAnimControl.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MPxNode.h>
#include <maya/MStringArray.h>

#include "YCRC64.h"
#include "YMavoGlobals.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// A type outside the three named ones gives the default time, zero.
MTime hostTime(YmMavoHelpers::AnimationTimeType type) {
    switch (type) {
    case YmMavoHelpers::kAnimationTimeCurrent: return MAnimControl::currentTime();
    case YmMavoHelpers::kAnimationTimeMin: return MAnimControl::minTime();
    case YmMavoHelpers::kAnimationTimeMax: return MAnimControl::maxTime();
    default: return MTime();
    }
}

// The scene file's name without its folder and extension. A '.' that begins the file's name (.ma) is
// part of the name, and so is a '.' in a folder name when the file's own name has none.
std::string rootName(const std::string& file) {
    // Only the last extension is dropped: "/proj/shot.010.ma" gives "shot.010". For
    // "/proj.v2/shot" the last dot lies before `begin` and is ignored, which gives "shot".
    const std::size_t slash = file.rfind('/');
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = file.rfind('.');
    const bool inFolder = dot != std::string::npos && dot < begin;
    // A name that is just "." does not count as a leading dot; its end then equals its beginning
    // and the result is empty.
    const bool leading = dot == begin && dot + 1 < file.size();
    if (inFolder || leading) dot = std::string::npos;
    const std::size_t end = dot == std::string::npos ? file.size() : dot;
    // A path that ends in a slash has no file name and gives an empty string, which
    // makeGroomFilePath reports as an error.
    return end > begin ? file.substr(begin, end - begin) : std::string();
}

}  // namespace

namespace YmMavoHelpers {

// Gives the frame back unchanged unless the warp command exists, the warp node is in the scene and
// its enable attribute is on. The three are asked in that order, so that getAttr is not run on a
// node that is not there.
float tarvoTimeWarp(float frame) {
    static const MString ymsTimeWarpNodeName("ymsTimeWarp");
    static const MString ymsEnableTimeWarpAttributeName("enableTimeWarp");
    static const MString ymsTimeWarpGetRenderFrameCommand("ymsTimeWarp_GetRenderFrame");

    int exists = 0;
    // A failed query and the answer 0 are treated alike: no warp is in force, which is an ordinary
    // state and is not reported.
    if (!MGlobal::executeCommand(MString("exists ") + ymsTimeWarpGetRenderFrameCommand, exists, false, false) ||
        exists == 0)
        return frame;
    MStringArray nodes;
    if (!MGlobal::executeCommand(MString("ls ") + ymsTimeWarpNodeName, nodes, false, false) || nodes.length() == 0)
        return frame;
    int enabled = 0;
    if (!MGlobal::executeCommand(MString("getAttr ") + ymsTimeWarpNodeName + "." + ymsEnableTimeWarpAttributeName,
                                 enabled, false, false) ||
        enabled == 0)
        return frame;
    const MString command = ymsTimeWarpGetRenderFrameCommand + "( " + double(frame) + " )";
    double warped = 0.0;
    if (!MGlobal::executeCommand(command, warped, false, false)) {
        // Only this failure gets a warning, because by now the warp is known to be present and
        // enabled.
        yMavoMsg << yMavoWarn << "YmMavoHelpers::tarvoTimeWarp() - could not execute MEL command: " << command.asChar()
                 << std::endl;
        return frame;
    }
    return float(warped);
}

// The number is counted in the host time's own unit, which is handed out through `unit` when that
// is not null. The warp changes the value only, not the unit.
float animationTimeValue(AnimationTimeType type, AnimationTimeWarpType warp, MTime::Unit* unit) {
    const MTime time = hostTime(type);
    const float value = float(time.value());
    if (unit) *unit = time.unit();
    return warp == kAnimationTimeWarpTarvo ? tarvoTimeWarp(value) : value;
}

// Any fraction setting other than kAnimationTimeFractionAlways is passed on as false.
MString animationTimeString(AnimationTimeType type, AnimationTimeFractionType fraction, AnimationTimeWarpType warp) {
    const float value = animationTimeValue(type, warp, nullptr);
    return MString(YMavoHelpers::animationTimeValueToString(value, fraction == kAnimationTimeFractionAlways).c_str());
}

// Keeps ASCII letters, digits and underscores and turns every other character into '_', so "a-b c"
// becomes "a_b_c". Slashes and dots are replaced too, so this suits one name within a path and not
// a whole path.
MString safeFilePathString(MString text) {
    const std::string in(text.asChar(), text.length());
    std::string out;
    out.reserve(in.size());
    // One host character at a time: a multi-byte character becomes a single '_', so the result has
    // the same length in characters.
    for (std::size_t i = 0; i < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        // The lead byte tells how many bytes the character takes. A sequence cut short at the end
        // of the text only moves `i` past the size, which ends the loop.
        std::size_t bytes = 1;
        if (c >= 0xF0) bytes = 4;
        else if (c >= 0xE0) bytes = 3;
        else if (c >= 0xC0) bytes = 2;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        out += keep ? char(c) : '_';
        i += bytes;
    }
    return MString(out.c_str());
}

// Builds a path whose file name is the scene root, the parent's name, a hash and "_groom", then
// the suffix if there is one, and the extension. It also creates the folder. Each failure it
// handles is answered with an empty string, which callers must check for.
MString makeGroomFilePath(const MPxNode* node, const MString& suffix) {
    namespace fs = std::filesystem;
    const std::string sceneFile = MFileIO::currentFile().asChar();
    const std::string root = rootName(sceneFile);
    if (root.empty()) {
        yMavoMsg << yMavoError << "YmMavoHelpers::makeGroomFilePath() - could not determine file name root from "
                 << sceneFile << std::endl;
        return MString();
    }
    if (!node) return MString();
    MStatus status;
    MFnDagNode dag(node->thisMObject(), &status);
    if (!status) return MString();
    // The hash is taken from the full DAG path, so nodes whose parents share a short name in
    // different branches still get different file names. Renaming or reparenting the node changes
    // its path, and with it the file name.
    const std::string hash = YCRC64::get()->toHashString(dag.fullPathName().asChar());
    const std::string parentName = MFnDependencyNode(dag.parent(0)).name().asChar();

    std::string folderText;
    // 1 picks the scene file's folder and 2 the folder stored in the user's option. Any other
    // value leaves the text empty, which becomes "." below.
    switch (MGlobal::optionVarIntValue("ymMavoOverrideGroomFileLocation")) {
    case 1: folderText = fs::path(sceneFile).parent_path().string(); break;
    case 2: folderText = MGlobal::optionVarStringValue("ymMavoGroomFileLocation").asChar(); break;
    default: break;
    }
    fs::path folder(folderText);
    if (!folder.has_root_directory()) folder = fs::path(".") / folder;
    // A relative folder is created beside the scene file, while the returned path stays relative.
    // For "/proj/shot.ma" and the folder "grooms", "/proj/./grooms" is created and the result
    // begins with "grooms/".
    const fs::path toCreate = folder.has_root_directory() ? folder : fs::path(sceneFile).parent_path() / folder;
    // The path is called for from the node's callbacks inside the host: a folder that cannot be made is
    // reported here and answered with no path, never thrown into the host.
    std::error_code error;
    fs::create_directories(toCreate, error);
    if (error) {
        yMavoMsg << yMavoError << "YmMavoHelpers::makeGroomFilePath() - could not create the folder '"
                 << toCreate.string() << "': " << error.message() << std::endl;
        return MString();
    }
    std::string fileName = root + "_" + parentName + "_" + hash + "_groom";
    if (suffix.length() > 0) fileName += std::string("_") + suffix.asChar();
    fileName += YMavoGlobals::kString_GroomFileFormatExtension;
    // Joining the path and converting it to text can throw, and such a failure also has to end as
    // an empty string.
    try {
        return MString((folder / fileName).lexically_normal().string().c_str());
    } catch (const std::exception& e) {
        yMavoMsg << yMavoError << "YmMavoHelpers::makeGroomFilePath() - " << e.what() << std::endl;
        return MString();
    }
}

}  // namespace YmMavoHelpers
