// The helper library's pelt registration as ymMavo's load and unload reach it: the command, the
// locator node with its draw classification and the draw override, the reference count shared by
// plug-ins, and a failed first initialisation that takes back everything it registered.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kModule = MAVO_MODULE_DIR;

using RegisterFn = MStatus (*)(MObject, MFnPlugin&);

// The exported registration functions of the helper library the plug-in loaded, by their C++ names,
// so that the test also holds the exported signatures.
struct PeltHelpers {
    void* lib = nullptr;
    RegisterFn init = nullptr;
    RegisterFn uninit = nullptr;

    PeltHelpers() {
        lib = dlopen("libymHelpers.so", RTLD_NOW | RTLD_NOLOAD);
        if (!lib) return;
        init = reinterpret_cast<RegisterFn>(
            dlsym(lib, "_Z21initializePlugin_peltN8Autodesk4Maya16OpenMaya202200007MObjectERNS1_9MFnPluginE"));
        uninit = reinterpret_cast<RegisterFn>(
            dlsym(lib, "_Z23uninitializePlugin_peltN8Autodesk4Maya16OpenMaya202200007MObjectERNS1_9MFnPluginE"));
    }
    ~PeltHelpers() {
        if (lib) dlclose(lib);
    }
};

bool hasCommand(const std::string& name) {
    const std::vector<std::string> names = mayasim::commandNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool hasOverride() {
    for (const mayasim::DrawOverride& d : mayasim::drawOverrides())
        if (d.classification == "drawdb/geometry/ymPeltNode" && d.registrant == "ymMavoPeltDrawOverrides") return true;
    return false;
}

bool peltRegistered() { return hasCommand("ymMavoPelt") && MFnPlugin::isNodeRegistered("ymPelt") && hasOverride(); }
bool peltGone() { return !hasCommand("ymMavoPelt") && !MFnPlugin::isNodeRegistered("ymPelt") && !hasOverride(); }

class PeltRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({kModule + "/ymMavo/plug-ins"});
        mayasim::setScriptPath({kModule + "/ymMavo/scripts"});
        ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    }
    void TearDown() override {
        m_session.resetScene();
        const std::vector<std::string> loaded = mayasim::loadedPlugins();
        if (std::find(loaded.begin(), loaded.end(), "ymMavo") != loaded.end()) {
            EXPECT_TRUE(mayasim::unloadPlugin("ymMavo"));
        }
    }
    mayasim::Session m_session;
};

TEST_F(PeltRegistration, TheLoadRegistersCommandLocatorAndOverrideAndTheUnloadTakesThemDown) {
    EXPECT_TRUE(peltRegistered());
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("createNode ymPelt", r));
    MObject node = mayasim::findNode("ymPelt1");
    ASSERT_FALSE(node.isNull());
    EXPECT_EQ(MFnDependencyNode(node).typeId().id(), 0x101A71u);
    EXPECT_EQ(node.apiType(), MFn::kPluginLocatorNode);
    // The override belongs to the plug-in that registered it.
    bool ours = false;
    for (const mayasim::DrawOverride& d : mayasim::drawOverrides())
        ours = ours || (d.classification == "drawdb/geometry/ymPeltNode" && d.plugin == "ymMavo");
    EXPECT_TRUE(ours);
    m_session.resetScene();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_TRUE(peltGone());
}

TEST_F(PeltRegistration, CallsAreCountedAndAFailedFirstInitialisationLeavesNothingHalfRegistered) {
    PeltHelpers h;
    ASSERT_NE(h.init, nullptr);
    ASSERT_NE(h.uninit, nullptr);
    MObject pluginObject = MFnPlugin::findPlugin("ymMavo");
    MFnPlugin plugin(pluginObject);

    // A second user: one initialisation and one uninitialisation later everything is still there.
    EXPECT_TRUE(h.init(pluginObject, plugin));
    EXPECT_TRUE(h.uninit(pluginObject, plugin));
    EXPECT_TRUE(peltRegistered());
    // The last user takes it down.
    EXPECT_TRUE(h.uninit(pluginObject, plugin));
    EXPECT_TRUE(peltGone());

    // When the command name is taken, the node and the override are taken back too, and the call
    // does not count: the next initialisation registers again.
    ASSERT_TRUE(mayasim::registerCommand("ymMavoPelt", +[]() -> void* { return nullptr; }));
    EXPECT_FALSE(h.init(pluginObject, plugin));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymPelt"));
    EXPECT_FALSE(hasOverride());
    ASSERT_TRUE(mayasim::deregisterCommand("ymMavoPelt"));
    EXPECT_TRUE(h.init(pluginObject, plugin));
    EXPECT_TRUE(peltRegistered());

    // ymMavo's unload is then the last user again.
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_TRUE(peltGone());
}

}  // namespace
