#pragma once
// What the tests of maya-usd jobs share: a batch session with ymMavoUsd (which loads ymMavo) and
// the stand-in maya-usd plug-in loaded, USD pointed at the library's schemas and file formats, and
// the texts the tests look at.
#include <maya/MFileIO.h>
#include <maya/MString.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayausdsim/Registries.h>

#include <pxr/base/plug/registry.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "YMMapManager.h"

namespace usdjobs {

// Loads the plug-ins into the current session, whose scene file is `folder`/scene.ma.
inline void startSession(const std::string& folder) {
    YMMapManager::useWhichAllocator() = 0;
    mayasim::setPluginPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/plug-ins", mayausdsim::pluginDirectory()});
    mayasim::setScriptPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/scripts"});
    ASSERT_TRUE(MFileIO::setCurrentFile(MString((folder + "/scene.ma").c_str())));
    ASSERT_TRUE(mayasim::executeMel("loadPlugin ymMavoUsd; loadPlugin mayaUsdPlugin", false));
    PXR_NS::PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
    PXR_NS::PlugRegistry::GetInstance().RegisterPlugins(MAVO_FORMATS_RESOURCES);
}

// The session's messages of one kind, a line each.
inline std::string joined(mayasim::MessageKind kind) {
    std::string all;
    for (const std::string& t : mayasim::messageTexts(kind)) all += t + "\n";
    return all;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace usdjobs
