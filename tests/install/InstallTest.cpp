// What `cmake --install` lays out, and each host finding its part of it from its own search path.
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>

#include <ai.h>
#include <arnoldsim/ArnoldSim.h>
#include <maya/MCommandResult.h>
#include <maya/MFnPlugin.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <pxr/base/plug/plugin.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/type.h>
#include <pxr/usd/sdf/fileFormat.h>

#include <gtest/gtest.h>

#include "CommandHelp.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kPrefix = MAVO_INSTALL_PREFIX;

bool under(const std::string& path, const std::string& folder) {
    const std::string p = fs::weakly_canonical(path).string(), f = fs::weakly_canonical(folder).string();
    return p.compare(0, f.size() + 1, f + "/") == 0;
}

TEST(Install, LayoutHoldsTheModuleProceduralsUsdPluginAndHelperLibrary) {
    for (const char* file : {"maya/ymMavo.mod", "maya/ymMavo/plug-ins/ymMavo.so", "maya/ymMavo/scripts/ymMavo.mel",
                             "lib/libymHelpers.so", "lib/libYmavoUsd.so",
                             "arnold/procedurals/MavoArnoldProcedural.so", "usd/plugInfo.json",
                             "usd/MavoUsd/resources/plugInfo.json", "usd/MavoUsd/resources/generatedSchema.usda"})
        EXPECT_TRUE(fs::is_regular_file(kPrefix + "/" + file)) << file;
    EXPECT_TRUE(fs::is_directory(kPrefix + "/maya/ymMavo/icons"));
    // The module description names its folder relative to itself, so the prefix can move.
    EXPECT_EQ(mavotest::readFile(kPrefix + "/maya/ymMavo.mod").rfind("+ ymMavo ", 0), 0u);
    EXPECT_NE(mavotest::readFile(kPrefix + "/maya/ymMavo.mod").find(" ./ymMavo\n"), std::string::npos);
    // The installed plug-in finds the helper library of the prefix, not of the build tree.
    const mavotest::ProcessResult ldd = mavotest::runProcess({"/usr/bin/ldd", kPrefix + "/maya/ymMavo/plug-ins/ymMavo.so"});
    ASSERT_EQ(ldd.exitCode, 0) << ldd.out;
    const std::string arrow = "libymHelpers.so => ";
    const size_t at = ldd.out.find(arrow);
    ASSERT_NE(at, std::string::npos) << ldd.out;
    const size_t from = at + arrow.size();
    const std::string resolved = ldd.out.substr(from, ldd.out.find(' ', from) - from);
    EXPECT_TRUE(under(resolved, kPrefix + "/lib")) << resolved;
}

TEST(Install, MayaFindsThePluginByNameThroughTheModulePath) {
    const char* modules = std::getenv("MAYA_MODULE_PATH");
    ASSERT_NE(modules, nullptr);
    ASSERT_EQ(std::string(modules), kPrefix + "/maya");
    mayasim::Session session;
    std::string name;
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo", &name)) << ::testing::PrintToString(mayasim::messageTexts(mayasim::MessageKind::Error));
    EXPECT_EQ(name, "ymMavo");
    MObject loaded = MFnPlugin::findPlugin("ymMavo");
    MFnPlugin plugin(loaded);
    EXPECT_TRUE(fs::equivalent(plugin.loadPath().asChar(), kPrefix + "/maya/ymMavo/plug-ins")) << plugin.loadPath().asChar();
    // The module's scripts folder is on the script path: the plug-in's start-up script ran from it.
    const std::vector<std::string> path = mayasim::scriptPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::any_of(path.begin(), path.end(),
                            [](const std::string& d) { return fs::equivalent(d, kPrefix + "/maya/ymMavo/scripts"); }));
    EXPECT_TRUE(mayasim::unloadPlugin("ymMavo"));
}

// The text of a page's one <pre> block with HTML's escapes read back; empty when it has none.
std::string preformatted(const std::string& html) {
    const std::size_t open = html.find("<pre>"), close = html.rfind("</pre>");
    if (open == std::string::npos || close == std::string::npos || close < open + 5) return std::string();
    const std::string body = html.substr(open + 5, close - open - 5);
    std::string text;
    const std::pair<const char*, char> escapes[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    for (std::size_t i = 0; i < body.size();) {
        bool replaced = false;
        for (const auto& [code, c] : escapes)
            if (body.compare(i, std::strlen(code), code) == 0) {
                text += c;
                i += std::strlen(code);
                replaced = true;
                break;
            }
        if (!replaced) text += body[i++];
    }
    return text;
}

// With the module found through the module path and MAVO_DOCS unset, ymMavoHelp finds the
// documentation the module carries, with no warning: a page for every command with a help text,
// holding that text as the live command gives it on -help and linked from the index, no page beside
// them, and the braid topic of the help's example.
TEST(Install, YmMavoHelpOpensTheModulesOwnDocumentation) {
    ::unsetenv("MAVO_DOCS");
    mayasim::Session session;
    const std::vector<std::string> host = mayasim::commandNames();
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo")) << ::testing::PrintToString(mayasim::messageTexts(mayasim::MessageKind::Error));
    mayasim::clearMessages();
    MCommandResult result;
    ASSERT_TRUE(mayasim::executeMel("ymMavoHelp -q", result, false));
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Warning).empty())
        << ::testing::PrintToString(mayasim::messageTexts(mayasim::MessageKind::Warning));
    MString got;
    ASSERT_TRUE(result.getResult(got));
    const std::string url = got.asChar();
    ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
    ASSERT_EQ(url.back(), '/') << url;
    const std::string folder = url.substr(7, url.size() - 8);
    ASSERT_TRUE(fs::is_directory(folder)) << url;
    EXPECT_TRUE(fs::equivalent(folder, kPrefix + "/maya/ymMavo/documentation")) << folder;
    const std::string index = mavotest::readFile(folder + "/index.html");
    std::size_t pages = 0;
    std::string missing;
    std::vector<std::string> documented;
    for (const std::string& name : mayasim::commandNames()) {
        if (std::find(host.begin(), host.end(), name) != host.end() || mavodocs::hasNoPageOfItsOwn(name)) continue;
        const std::string help = mavodocs::helpOf(name);
        if (help.empty()) continue;
        ++pages;
        documented.push_back(name + ".html");
        const std::string file = folder + "/" + name + ".html";
        if (!fs::is_regular_file(file)) {
            missing += name + " has no page\n";
            continue;
        }
        if (preformatted(mavotest::readFile(file)) != help) missing += name + "'s page is not its help\n";
        if (index.find("<a href=\"" + name + ".html\">") == std::string::npos) missing += name + " is not in the index\n";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        if (entry.is_regular_file() && file != "index.html" &&
            std::find(documented.begin(), documented.end(), file) == documented.end())
            missing += file + " is the page of no command with a help text\n";
    }
    EXPECT_EQ(missing, "");
    EXPECT_GT(pages, 50u);
    ASSERT_TRUE(mayasim::executeMel("ymMavoHelp braids -q", result, false));
    ASSERT_TRUE(result.getResult(got));
    EXPECT_EQ(std::string(got.asChar()), url + "braids");
    EXPECT_NE(mavotest::readFile(folder + "/braids/index.html").find("<a href=\"../ymMavoBraid.html\">"), std::string::npos);
}

TEST(Install, RendererFindsTheProceduralOnItsPluginSearchPath) {
    EXPECT_EQ(AiNodeEntryLookUp(AtString("MavoArnoldProcedural")), nullptr);
    AiLoadPlugins((kPrefix + "/arnold/procedurals").c_str());
    EXPECT_NE(AiNodeEntryLookUp(AtString("MavoArnoldProcedural")), nullptr);
}

// The library's description is found on the plug-in path, names the installed library, and USD
// loads that library from the prefix when it first needs one of its file formats.
TEST(Install, UsdFindsTheLibraryPluginThroughThePluginPathAndLoadsItFromThePrefix) {
    mavotest::EnvGuard path("PXR_PLUGINPATH_NAME", (kPrefix + "/usd").c_str());
    const pxr::PlugPluginPtr plugin = pxr::PlugRegistry::GetInstance().GetPluginWithName("MavoUsd");
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(under(plugin->GetResourcePath() + "/plugInfo.json", kPrefix + "/usd")) << plugin->GetResourcePath();
    EXPECT_FALSE(pxr::TfType::FindByName("jentra::MavoUsdFurNode").IsUnknown());
    EXPECT_FALSE(plugin->IsResource());
    EXPECT_TRUE(fs::equivalent(plugin->GetPath(), kPrefix + "/lib/libYmavoUsd.so")) << plugin->GetPath();
    EXPECT_FALSE(plugin->IsLoaded());
    ASSERT_TRUE(pxr::SdfFileFormat::FindById(pxr::TfToken("mavoGroom")));
    EXPECT_TRUE(plugin->IsLoaded());
    void* handle = dlopen((kPrefix + "/lib/libYmavoUsd.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << "the prefix's copy of the library is the one loaded";
    if (handle) dlclose(handle);
}

}  // namespace
