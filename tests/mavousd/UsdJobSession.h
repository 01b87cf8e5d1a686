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
#include <pxr/base/tf/token.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/path.h>

#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/ReadBack.h>
#include <mavotest/ReadBackCheck.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// TinyUSDZ reads the file and writes what it read as usda, which USD here reads back: every default
// value, time-sample map, type name and relationship target list under `root` must be the same as
// in the file itself. TinyUSDZ has no normal3d type and reads no vector3d time samples; the file is
// adapted for those gaps as the usda checker adapts it, and they are left out of the comparison.
// The file is read back by the tests' read-back check as well: every geometry prim consistent at
// each of its times.
inline void expectTinyUsdzReadsTheSame(const std::string& file, const std::string& root) {
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackUsd(file))) << file;
    const char* source = std::getenv("MAVO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const mavotest::ProcessResult tiny = mavotest::runProcess(
        {"/usr/bin/node", std::string(source) + "/platform/usd/tools/tinyusdz/compose_usda.mjs", "--adapt", "sublayers",
         file});
    ASSERT_EQ(tiny.exitCode, 0) << tiny.out;
    PXR_NS::SdfLayerRefPtr theirs = PXR_NS::SdfLayer::CreateAnonymous("tiny.usda");
    ASSERT_TRUE(theirs->ImportFromString(tiny.out)) << tiny.out.substr(0, 2000);
    PXR_NS::SdfLayerRefPtr ours = PXR_NS::SdfLayer::FindOrOpen(file);
    ASSERT_TRUE(ours);
    std::vector<PXR_NS::SdfPath> paths;
    ours->Traverse(PXR_NS::SdfPath(root), [&](const PXR_NS::SdfPath& p) { paths.push_back(p); });
    ASSERT_FALSE(paths.empty());
    std::size_t compared = 0;
    for (const PXR_NS::SdfPath& p : paths) {
        const PXR_NS::VtValue type = ours->GetField(p, PXR_NS::TfToken("typeName"));
        const std::string typeName = type.IsHolding<PXR_NS::TfToken>() ? type.UncheckedGet<PXR_NS::TfToken>().GetString() : "";
        if (p.IsPropertyPath() && typeName.rfind("normal3d", 0) == 0) continue;
        for (const char* field : {"default", "timeSamples", "typeName", "targetPaths"}) {
            const PXR_NS::VtValue mine = ours->GetField(p, PXR_NS::TfToken(field));
            if (mine.IsEmpty()) continue;
            if (std::string(field) == "timeSamples" && typeName.rfind("vector3d", 0) == 0) continue;
            EXPECT_EQ(theirs->GetField(p, PXR_NS::TfToken(field)), mine) << p << " " << field;
            ++compared;
        }
    }
    EXPECT_GT(compared, 5u);
}

}  // namespace usdjobs
