#pragma once
// The batch session of the targets that edit a saved scene's lines (FuzzSceneLines.h): the scene is
// made once through the groomer's commands in a session that loads the system's plug-ins from their
// module, saved into a folder of its own, and read back as lines; the scene and the folder go at exit.

#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "SampleScene.h"
#include "YMMapManager.h"
#include "YMavoFur.h"

namespace fuzzscenesession {

/// Names the step of the scene's making that failed, with the host's messages, and stops: the
/// target would otherwise test a scene other than the one it describes.
[[noreturn]] inline void stop(const char* target, const std::string& step) {
    std::fprintf(stderr, "%s: %s failed\n", target, step.c_str());
    for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    std::abort();
}

/// A new folder from a mkdtemp pattern; empty when it cannot be made.
inline std::string makeFolder(const char* pattern) {
    std::string name = pattern;
    return mkdtemp(name.data()) != nullptr ? name : std::string();
}

/// The session, on one thread (the scene is small, and idle workers spinning between the steps would
/// take most of the run), with the module's plug-in and script folders and `morePlugins` searched, and
/// the scene named `scenePath` so that saving writes there. Null when the scene cannot be named.
inline mayasim::Session* start(const std::string& moduleDir, const std::vector<std::string>& morePlugins,
                               const std::string& scenePath) {
    omp_set_num_threads(1);
    YMMapManager::useWhichAllocator() = 0;
    auto* made = new mayasim::Session();
    std::vector<std::string> plugins = {moduleDir + "/ymMavo/plug-ins"};
    plugins.insert(plugins.end(), morePlugins.begin(), morePlugins.end());
    mayasim::setPluginPath(plugins);
    mayasim::setScriptPath({moduleDir + "/ymMavo/scripts"});
    return MFileIO::setCurrentFile(MString(scenePath.c_str())) ? made : nullptr;
}

/// A fur node grown as a groomer grows one, with `ymMavoCreate` on a sample plane "pPlane1", and
/// renamed "fur" with its shape "furShape"; its groom, which holds more than three strands.
inline const YMavoFur* growFur(const char* target) {
    MFnDependencyNode(mainjob::makeSampleMesh(3)).setName("pPlane1");
    MCommandResult r;
    if (!mayasim::executeMel("select -r pPlane1; ymMavoCreate -cm -dns 12 pPlane1", r, false)) stop(target, "ymMavoCreate");
    MStringArray made;
    r.getResult(made);
    if (made.length() != 1) stop(target, "one fur node");
    const std::string rename = "rename " + std::string(made[0].asChar()) + " fur";
    if (!mayasim::executeMel(rename, false)) stop(target, rename);
    MSelectionList list;
    MDagPath path;
    if (!list.add("fur") || !list.getDagPath(0, path) || !path.extendToShape()) stop(target, "the fur node's shape");
    MFnDependencyNode(path.node()).setName("furShape");
    const YMavoFur* groom = mainjob::nodeGroom(path.node());
    if (groom == nullptr || groom->numStrands() <= 3) stop(target, "a groom of a few strands");
    return groom;
}

/// The scene saved as Maya ASCII at `path`, read back line by line; empty when the save fails.
inline std::vector<std::string> savedLines(const std::string& path) {
    std::vector<std::string> lines;
    if (!MFileIO::saveAs(MString(path.c_str()), "mayaAscii")) return lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

/// The edited lines written over the scene at `path` and opened in a new scene. A line the host
/// cannot run fails the open but leaves what the other lines made, as Maya does: the target goes on
/// with whatever the open made of it.
inline void openEdited(const std::vector<std::string>& lines, const std::string& path) {
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& l : lines) out << l << '\n';
    }
    MFileIO::newFile(true);
    MFileIO::open(MString(path.c_str()), nullptr, true);
}

/// At exit the scene goes before the host's and the plug-ins' statics do (those the scene's making
/// brought up included), so the nodes' destructors still find them; the folder with the scene and
/// the files its nodes wrote goes with it.
inline void resetAtExit(mayasim::Session& (*session)(), std::string (*folder)()) {
    static mayasim::Session& (*const s)() = session;
    static std::string (*const f)() = folder;
    std::atexit([] {
        s().resetScene();
        std::error_code ignored;
        std::filesystem::remove_all(f(), ignored);
    });
}

}  // namespace fuzzscenesession
