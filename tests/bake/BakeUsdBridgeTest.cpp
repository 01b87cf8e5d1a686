// The USD layout with bridge plug-ins of our own, loaded through the environment. The environment is
// read once per process, so each case runs in a child process of this test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Ybake/Scene.h"
#include "Ybake/ScenePlayer.h"
#include "Ybake/StreamFile.h"
#include "mavotest/FdCapture.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

using namespace Ybake;

namespace {
std::string usdFile(mavotest::TempDir& dir) {
    mavotest::writeFile(dir.file("stage.usda"), "#usda 1.0\n");
    return dir.file("stage.usda");
}
}  // namespace

// Runs only as the child BakeUsdBridge.LoadsBindsAndCalls starts (disabled, so a plain run of the
// program leaves it out), with BAKE_USD_CASE naming the case.
TEST(BakeUsdBridgeChild, DISABLED_Run) {
    const char* which = std::getenv("BAKE_USD_CASE");
    ASSERT_NE(which, nullptr) << "started by BakeUsdBridge.LoadsBindsAndCalls";
    const std::string c = which;
    mavotest::TempDir dir;
    const std::string path = usdFile(dir);
    Scene scene;
    Frame staticFrame;
    StreamFile sf;
    mavotest::FdCapture err(2);
    const bool ok = sf.readBegin(path, &scene, &staticFrame);
    const std::string messages = err.finish();
    if (c == "full") {
        ASSERT_TRUE(ok) << messages;
        EXPECT_EQ(scene.formatVersion, 0x3F3F3F3Fu);
        ASSERT_NE(scene.findNodeByName("|stage"), nullptr);
        ASSERT_EQ(scene.getTakes().size(), 1u);
        Frame f;
        EXPECT_TRUE(sf.readFrameAtTime(&f, 2.5));
        const auto* t = dynamic_cast<const TypedDataAttr<double>*>(scene.findNodeByName("|stage")->findAttributeByName("t"));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->get(f, 0), 2.5);
        EXPECT_FALSE(sf.readFrame(&f, 0, scene.getTakes().find(0))) << "no frames by index in a stage";
        // A player asks the stage by each take's frame position: frame 3.5 of a take from frame 1.
        ScenePlayer player(&scene, &sf);
        EXPECT_TRUE(player.playTime(MayaTime(3.5, MayaTime::FPS24)));
        EXPECT_EQ(t->get(player.getPlayFrame(), 0), 2.5);
        EXPECT_TRUE(sf.readEnd());
        StreamFile w;
        mavotest::FdCapture werr(2);
        EXPECT_FALSE(w.writeBegin(dir.file("out.usd"), &scene, nullptr));
        EXPECT_NE(werr.finish().find("Bake cannot write a USD file to disk."), std::string::npos);
    } else if (c == "notakes") {
        EXPECT_FALSE(ok) << "the plug-in lacks the takes entry point";
        EXPECT_NE(messages.find("Could not find symbol 'UsdBridge_createTakes'"), std::string::npos) << messages;
        Scene lite;
        StreamFile sl;
        EXPECT_TRUE(sl.readBeginLite(path, &lite, nullptr)) << "the lite read needs no takes";
    } else if (c == "novar") {
        EXPECT_FALSE(ok);
        EXPECT_NE(messages.find("No environment variable BAKE_STREAMFILE_PLUGINS_PATH; can't read USD file"),
                  std::string::npos)
            << messages;
    } else if (c == "missing") {
        EXPECT_FALSE(ok);
        EXPECT_NE(messages.find("Could not load the usd plugin '/nonexistent/ybStreamFileImplementation_USD21.08_foo.so'"),
                  std::string::npos)
            << messages;
    }
    std::printf("case %s done\n", c.c_str());
}

TEST(BakeUsdBridge, LoadsBindsAndCalls) {
    const struct {
        const char* name;
        const char* folder;
        const char* usdVersion;
    } cases[] = {{"full", BAKE_BRIDGE_FULL_DIR, nullptr},
                 {"notakes", BAKE_BRIDGE_NOTAKES_DIR, "22.11"},
                 {"novar", nullptr, nullptr},
                 {"missing", "/nonexistent", "22.11"}};
    for (const auto& c : cases) {
        mavotest::EnvGuard which("BAKE_USD_CASE", c.name);
        mavotest::EnvGuard folder("BAKE_STREAMFILE_PLUGINS_PATH", c.folder);
        mavotest::EnvGuard version("USD_VERSION", c.usdVersion);
        const auto r = mavotest::runProcess(
            {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=BakeUsdBridgeChild.DISABLED_Run"}, "", 120);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string("case ") + c.name + " done"), std::string::npos) << r.out;
    }
}
