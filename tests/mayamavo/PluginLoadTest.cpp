// Loading ymMavo by name from its module, as a user's session does, and taking it down again.
#include <gtest/gtest.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "mavotest/FdCapture.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::string kModule = MAVO_MODULE_DIR;
const char* const kDestroyShelf = "import mavo.ui.shelf;mavo.ui.shelf.destroy_mavo_grooming_shelf()";

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

size_t countOf(const std::vector<std::string>& list, const std::string& item) {
    return size_t(std::count(list.begin(), list.end(), item));
}

// A data type of the plug-in's names that can be registered only while the plug-in holds none of them.
struct DataProbe : MPxData {
    static void* creator() { return new DataProbe; }
    void copy(const MPxData&) override {}
    MTypeId typeId() const override { return MTypeId(0x12CF43); }
    MString name() const override { return "ymMavoDeformerData"; }
};

class PluginLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({kModule + "/ymMavo/plug-ins"});
        mayasim::setScriptPath({kModule + "/ymMavo/scripts"});
        mayasim::clearMessages();
    }
    void TearDown() override {
        m_session.resetScene();
        if (contains(mayasim::loadedPlugins(), "ymMavo")) {
            EXPECT_TRUE(mayasim::unloadPlugin("ymMavo"));
        }
    }

    mayasim::Session m_session;
};

TEST_F(PluginLoadTest, LoadsByNameFromTheModuleCreatesAFurNodeOnAMeshAndUnloadsOnlyWhenItsNodesAreGone) {
    mavotest::FdCapture err(2);
    std::string loaded;
    const MStatus status = mayasim::loadPlugin("ymMavo", &loaded);
    const std::string banner = err.finish();
    ASSERT_TRUE(status) << banner;
    EXPECT_EQ(loaded, "ymMavo");

    // The banner names the build and the host API level on standard error.
    EXPECT_TRUE(std::regex_search(banner, std::regex(R"(Loaded Mavo jentra_dev_1\.0\.0-beta\.1\+\S+ \(Maya 20220000\), BuildInfo: .+\n)")))
        << banner;
    MObject pluginObject = MFnPlugin::findPlugin("ymMavo");
    ASSERT_FALSE(pluginObject.isNull());
    MFnPlugin fn(pluginObject);
    EXPECT_TRUE(std::regex_match(fn.version().asChar(), std::regex(R"(ymMavo 1\.0\.0-beta\.1 \(build \w{3} [ \d]\d \d{4} \d\d:\d\d:\d\d\))")))
        << fn.version().asChar();

    // A clean load in batch mode shows nothing and runs no Python.
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());
    EXPECT_TRUE(mayasim::pythonCommands().empty());
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoFurNode"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoSettingsNode"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymBraidCore"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoClumpCurveSet"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoClumpToolNode"));

    // The start-up script ran: its procedures exist and the debug condition is off.
    MCommandResult result;
    ASSERT_TRUE(mayasim::executeMel("exists ymMavoStartup", result));
    int exists = 0;
    result.getResult(exists);
    EXPECT_EQ(exists, 1);
    ASSERT_TRUE(mayasim::executeMel("condition -query ymMavoConditionDebug", result));
    int state = -1;
    result.getResult(state);
    EXPECT_EQ(state, 0);

    // The fur node is made through the host's createNode by its type name, and grows on a mesh.
    MStatus meshStatus;
    const MObject mesh = mayasim::createNode("mesh", "groomBaseShape", &meshStatus);
    ASSERT_TRUE(meshStatus);
    ASSERT_STREQ(MFnDependencyNode(mesh).name().asChar(), "groomBaseShape");
    MStatus furStatus;
    const MObject fur = mayasim::createNode("ymMavoFurNode", "furShape", &furStatus);
    ASSERT_TRUE(furStatus);
    ASSERT_FALSE(fur.isNull());
    ASSERT_TRUE(mayasim::executeMel("connectAttr groomBaseShape.outMesh furShape.inputMesh; nodeType furShape;",
                                    result, false))
        << ::testing::PrintToString(mayasim::messageTexts(mayasim::MessageKind::Error));
    MString type;
    result.getResult(type);
    EXPECT_STREQ(type.asChar(), "ymMavoFurNode");

    // The host keeps the plug-in while a node of its types exists.
    EXPECT_FALSE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_TRUE(contains(mayasim::loadedPlugins(), "ymMavo"));

    m_session.resetScene();
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(contains(mayasim::loadedPlugins(), "ymMavo"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoFurNode"));
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());
    EXPECT_FALSE(mayasim::executeMel("condition -query ymMavoConditionDebug", result, false));

    // And it comes back.
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoFurNode"));
    ASSERT_TRUE(mayasim::executeMel("createNode ymMavoFurNode -name furAgain", false));
}

TEST_F(PluginLoadTest, InteractiveSessionsBuildTheShelfAndHotkeysAndDestroyTheShelfTwiceAtUnload) {
    m_session.setMayaState(MGlobal::kInteractive);
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    const std::vector<std::string> atLoad = mayasim::pythonCommands();
    ASSERT_EQ(atLoad.size(), 2u);
    EXPECT_EQ(atLoad[0], "import mavo.ui.shelf;mavo.ui.shelf.create_mavo_grooming_shelf()");
    EXPECT_EQ(atLoad[1], "import mavo.ui.hotkey;mavo.ui.hotkey.initialize_hotkeys()");
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_EQ(countOf(mayasim::pythonCommands(), kDestroyShelf), 2u);
}

TEST_F(PluginLoadTest, BatchSessionsRunNoPythonAtLoadOrUnload) {
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_TRUE(mayasim::pythonCommands().empty());
}

// The fur node's viewport override is registered under the plug-in's registrant id, and the fur node's
// plug-in-wide scene callbacks come and go with the plug-in: nothing is left pointing into an unloaded
// library.
TEST_F(PluginLoadTest, TheFurDrawOverrideAndSceneCallbacksComeAndGoWithThePlugin) {
    auto furOverrides = [] {
        size_t n = 0;
        for (const mayasim::DrawOverride& o : mayasim::drawOverrides())
            if (o.classification == "drawdb/geometry/ymFurNode" && o.registrant == "jentra") ++n;
        return n;
    };
    const size_t callbacksBefore = mayasim::callbackCount();
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    EXPECT_EQ(furOverrides(), 1u);
    const size_t callbacksLoaded = mayasim::callbackCount();
    // Before and after import, before and after reference creation, fur node removed and added.
    EXPECT_GE(callbacksLoaded, callbacksBefore + 6);

    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_EQ(furOverrides(), 0u);
    EXPECT_EQ(mayasim::callbackCount(), callbacksBefore);

    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    EXPECT_EQ(furOverrides(), 1u);
    EXPECT_EQ(mayasim::callbackCount(), callbacksLoaded);
}

// Both guide-curve deformer node types come and go with the plug-in, each with its viewport override
// under its classification; the GC deformer node's data type goes too.
TEST_F(PluginLoadTest, TheGuideCurveDeformerNodesComeAndGoWithThePlugin) {
    auto overridesOf = [](const char* classification) {
        size_t n = 0;
        for (const mayasim::DrawOverride& o : mayasim::drawOverrides())
            if (o.classification == classification && o.registrant == "jentra") ++n;
        return n;
    };
    auto overrides = [&] { return overridesOf("drawdb/geometry/ymFurGCDeformerNode"); };
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoGCDeformer"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoGuideCurveDeformerNode"));
    EXPECT_EQ(overrides(), 1u);
    EXPECT_EQ(overridesOf("drawdb/geometry/ymFurGuideCurveDeformerNode"), 1u);
    MStatus olderStatus;
    const MObject older = mayasim::createNode("ymMavoGuideCurveDeformerNode", "olderShape", &olderStatus);
    ASSERT_TRUE(olderStatus);
    EXPECT_EQ(MFnDependencyNode(older).typeId(), MTypeId(0x115713));
    MStatus status;
    const MObject gc = mayasim::createNode("ymMavoGCDeformer", "gcShape", &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(MFnDependencyNode(gc).typeId(), MTypeId(0x12CF4D));
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());
    m_session.resetScene();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoGCDeformer"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoGuideCurveDeformerNode"));
    EXPECT_EQ(overrides(), 0u);
    EXPECT_EQ(overridesOf("drawdb/geometry/ymFurGuideCurveDeformerNode"), 0u);
    EXPECT_TRUE(mayasim::registerData("ymMavoDeformerData", MTypeId(0x12CF43), DataProbe::creator));
    ASSERT_TRUE(mayasim::deregisterData(MTypeId(0x12CF43)));
}

// The fur skinning node comes and goes with the plug-in, without a viewport override of its own; the wire
// node class registers nothing.
TEST_F(PluginLoadTest, TheFurSkinningNodeComesAndGoesWithThePlugin) {
    const size_t overridesBefore = mayasim::drawOverrides().size();
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoFurSkinningNode"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoWireNode")) << "the wire node class has no node type";
    MStatus status;
    const MObject skin = mayasim::createNode("ymMavoFurSkinningNode", "skinShape", &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(MFnDependencyNode(skin).typeId(), MTypeId(0x12CF9B));
    // Its profile as the node's creation leaves it.
    const MObject profile = MFnDependencyNode(skin).findPlug("arch_deformationProfile", true).asMObject();
    ASSERT_FALSE(profile.isNull());
    EXPECT_EQ(MFnFloatArrayData(profile).length(), 9u);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());
    for (const mayasim::DrawOverride& o : mayasim::drawOverrides())
        EXPECT_EQ(o.classification.find("ymFurSkinning"), std::string::npos) << o.classification;
    m_session.resetScene();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoFurSkinningNode"));
    EXPECT_EQ(mayasim::drawOverrides().size(), overridesBefore);
}

// The debris node comes and goes with the plug-in as a locator without a viewport override; a new node
// holds its scale-weight ramp of two entries at 1 and no API error.
TEST_F(PluginLoadTest, TheDebrisNodeComesAndGoesWithThePlugin) {
    const size_t overridesBefore = mayasim::drawOverrides().size();
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoDebrisNode"));
    EXPECT_EQ(mayasim::drawOverrides().size(), overridesBefore + 11)
        << "the fur node's, the two deformers', the braid node's, the strand-select node's, the wire "
           "deformer's, the coil node's, the pelt's, the braid core node's and the two field nodes'";
    MStatus status;
    const MObject debris = mayasim::createNode("ymMavoDebrisNode", "debrisShape", &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(MFnDependencyNode(debris).typeId(), MTypeId(0x115711));
    EXPECT_TRUE(debris.hasFn(MFn::kPluginLocatorNode));
    EXPECT_EQ(std::string(MFnDependencyNode(debris).findPlug("arch_scaleWeights", true).asString().asChar()),
              "1 1 1 1 1 1 ");
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());
    m_session.resetScene();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoDebrisNode"));
    EXPECT_EQ(mayasim::drawOverrides().size(), overridesBefore);
}

// The wire-pin tool's nodes come and go with the plug-in as locators under their type ids, the wire
// deformer with its viewport override under the plug-in's registrant.
TEST_F(PluginLoadTest, TheWireNodesComeAndGoWithThePlugin) {
    const auto wireOverrides = [] {
        int n = 0;
        for (const mayasim::DrawOverride& o : mayasim::drawOverrides())
            n += o.classification == "drawdb/geometry/ymFurWireDeformerNode" && o.registrant == "jentra";
        return n;
    };
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    EXPECT_EQ(wireOverrides(), 1);
    struct Row {
        const char* type;
        unsigned id;
    };
    for (const Row& r : {Row{"ymMavoWirePinNode", 0x11570D}, Row{"ymMavoWirePinFullNode", 0x11570F},
                         Row{"ymMavoWireDeformerNode", 0x11570E}}) {
        SCOPED_TRACE(r.type);
        EXPECT_TRUE(MFnPlugin::isNodeRegistered(r.type));
        MStatus status;
        const MObject n = mayasim::createNode(r.type, "", &status);
        ASSERT_TRUE(status);
        EXPECT_EQ(MFnDependencyNode(n).typeId(), MTypeId(r.id));
        EXPECT_TRUE(n.hasFn(MFn::kPluginLocatorNode));
    }
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());
    m_session.resetScene();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoWireDeformerNode"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoWirePinFullNode"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoWirePinNode"));
    EXPECT_EQ(wireOverrides(), 0);
}

// A node type that another plug-in owns already stops the registrations at that row; the failure is
// shown through the routed error stream, the host takes back the data types registered before it,
// and a later load, once the name is free, succeeds.
TEST_F(PluginLoadTest, ATakenNodeTypeFailsTheLoadWithItsRowNameAndLeavesNothingRegistered) {
    struct Blocker : MPxNode {
        static void* creator() { return new Blocker; }
        static MStatus initialize() { return MStatus::kSuccess; }
    };
    ASSERT_TRUE(mayasim::registerNode("ymMavoFurNode", MTypeId(0x7FFF0), Blocker::creator, Blocker::initialize));

    const size_t callbacksBefore = mayasim::callbackCount();
    EXPECT_FALSE(mayasim::loadPlugin("ymMavo"));
    EXPECT_EQ(mayasim::callbackCount(), callbacksBefore);
    const std::vector<std::string> errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    EXPECT_TRUE(contains(errors, "initializePlugin() - Registering YmMavoFurNode failed"))
        << ::testing::PrintToString(errors);
    EXPECT_FALSE(contains(mayasim::loadedPlugins(), "ymMavo"));
    // The data types went with the failed load: registering them again is accepted.
    EXPECT_TRUE(mayasim::registerData("ymMavoDeformerData", MTypeId(0x12CF43), DataProbe::creator));
    ASSERT_TRUE(mayasim::deregisterData(MTypeId(0x12CF43)));
    EXPECT_TRUE(mayasim::registerData("ymMavoLightData", MTypeId(0x115714), DataProbe::creator));
    ASSERT_TRUE(mayasim::deregisterData(MTypeId(0x115714)));

    ASSERT_TRUE(mayasim::deregisterNode(MTypeId(0x7FFF0)));
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    // The light data type is the first the plug-in holds while loaded.
    EXPECT_FALSE(mayasim::registerData("ymMavoLightData", MTypeId(0x115714), DataProbe::creator));
}

TEST(PluginModuleTest, TheModuleDescribesItsFolderAndTheScriptsParse) {
    std::FILE* mod = std::fopen((kModule + "/ymMavo.mod").c_str(), "r");
    ASSERT_NE(mod, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, mod), nullptr);
    std::fclose(mod);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\+ ymMavo 1\.0\.0-beta\.1 \./ymMavo\n)"))) << line;

    std::FILE* mel = std::fopen((kModule + "/ymMavo/scripts/ymMavo.mel").c_str(), "r");
    ASSERT_NE(mel, nullptr);
    std::string text;
    for (int c; (c = std::fgetc(mel)) != EOF;) text += char(c);
    std::fclose(mel);
    mayasim::MelSyntaxError error;
    EXPECT_TRUE(mayasim::checkMelSyntax(text, &error)) << error.line << ":" << error.column << " " << error.message;
}

}  // namespace
