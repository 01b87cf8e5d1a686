// What the braid registration puts into the host and takes out again, after a full and a partial load.
#include <maya/MPxNode.h>

#include "BraidSessionTest.h"

namespace {

using braidmayatest::Has;

// The braid commands this build registers, in registration order.
const char* const kCommands[] = {
    "ymMavoConnectCurveToBraid",     "ymMavoDisconnectCurveFromBraid", "ymMavoConnectBraidDebrisToCurve",
    "ymMavoDisconnectBraidDebrisFromCurve", "ymMavoConnectBraidDeformer", "ymMavoDisconnectBraidDeformer",
    "ymMavoConnectBraidWindMotionNode",
    "ymMavoDisconnectBraidWindMotionNode", "ymMavoSerializeBraidAttr",
    "ymMavoDeserializeBraidAttr",    "ymMavoFindBraidCurves",          "ymMavoReconstructBraids",
    "ymMavoSetBraidRefPose",         "ymMavoFindBraidDebrisNodes",     "ymMavoReconnectBraidDebrisNodes",
    "ymMavoSetBraidDebrisPath",      "ymMavoRandomizeBraidDebris",
    "ymMavoExportBraidCurves",        "ymMavoExportBraidMeshes",
    "ymMavoExportBakedBraidDebris",  "ymMavoExportBraidFlyAwayGuides", "ymMavoMakeTwistCurvesFromBraid",
    "ymMavoConnectTwistCurvesToBraid", "ymMavoBraidFibersExport",  "ymMavoBraidMakeIdentity",
    "ymMavoBraidRebuildPrepare",     "ymMavoBraidRebuildRestore",
    "ymMavoTrelix",
};

// The braid node types this build registers, in registration order.
const char* const kNodeTypes[] = {"ymBraidGenerator", "ymBraidController", "ymBraidLayout",
                                  "ymBraidCore",      "ymBraidDebris",     "ymBraidDeformer",
                                  "ymBraidWindMotion", "ymCurveAttrManip", "ymBraidCurveManip"};

// The braid tool contexts this build registers.
const char* const kContexts[] = {"ymCurveAttrContext", "ymBraidManipContext"};

size_t BraidCommandCount() {
    size_t n = 0;
    for (const std::string& name : mayasim::commandNames())
        if (name.rfind("ymMavo", 0) == 0) ++n;
    return n;
}

class BraidRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({BRAIDMAYA_PLUGIN_DIR});
        ASSERT_TRUE(mayasim::loadPlugin("mayaTestPlugin"));
        pluginObject = MFnPlugin::findPlugin("mayaTestPlugin");
    }
    void TearDown() override { EXPECT_TRUE(mayasim::unloadPlugin("mayaTestPlugin")); }

    mayasim::Session session;
    MObject pluginObject;
};

TEST_F(BraidRegistration, LoadRegistersTheTableAndUnloadLeavesNoneOfIt) {
    MFnPlugin plugin(pluginObject);
    ASSERT_EQ(BraidCommandCount(), 0u);
    ASSERT_TRUE(initializePlugin_braids(pluginObject, plugin));
    for (const char* type : kNodeTypes) EXPECT_TRUE(MFnPlugin::isNodeRegistered(type)) << type;
    for (const char* name : kCommands) EXPECT_TRUE(Has(mayasim::commandNames(), name)) << name;
    EXPECT_EQ(BraidCommandCount(), std::size(kCommands));
    for (const char* name : kContexts) EXPECT_TRUE(Has(mayasim::commandNames(), name)) << name;
    struct Kind {
        const char* type;
        unsigned id;
        bool locator;
    };
    const Kind kinds[] = {{"ymBraidGenerator", 0x11B2FF, true},
                          {"ymBraidController", 0x11B2FE, false},
                          {"ymBraidLayout", 0x11B2FD, false},
                          {"ymBraidDebris", 0x12CFC3, true},
                          {"ymBraidDeformer", 0x12CFDF, true}};
    for (const Kind& kind : kinds) {
        MObject node = mayasim::createNode(kind.type);
        EXPECT_EQ(MFnDependencyNode(node).typeId().id(), kind.id) << kind.type;
        EXPECT_EQ(node.hasFn(MFn::kLocator), kind.locator) << kind.type;
    }

    // The core node: a locator of its id, drawn under its classification.
    MStatus status;
    MObject core = mayasim::createNode("ymBraidCore", "coreShape", &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(MFnDependencyNode(core).typeId().id(), 0x11B2FBu);
    EXPECT_TRUE(core.hasFn(MFn::kLocator));
    EXPECT_EQ(MayaBraidCoreNode::drawClassification, MString("drawdb/geometry/trelix/braidnode"));
    // Its one draw override, under the same classification.
    std::size_t overrides = 0;
    for (const mayasim::DrawOverride& entry : mayasim::drawOverrides()) {
        if (entry.registrant != "ymBraidCoreDrawOverride") continue;
        ++overrides;
        EXPECT_EQ(entry.classification, "drawdb/geometry/trelix/braidnode");
    }
    EXPECT_EQ(overrides, 1u);
    session.resetScene();
    mayasim::flushUndo();

    // The help command has no syntax: any arguments reach it and it lists the braid commands.
    mayasim::clearMessages();
    for (const char* text : {"ymMavoTrelix", "ymMavoTrelix -q -nonsense 3 \"x\" 1.5", "ymMavoTrelix -h"}) {
        ASSERT_TRUE(mayasim::executeMel(text)) << text;
    }
    const std::vector<std::string> shown = mayasim::messageTexts(mayasim::MessageKind::Info);
    ASSERT_EQ(shown.size(), 3u);
    for (const std::string& text : shown) EXPECT_EQ(text, TrelixHelpCmd::s_commandsHelp);
    EXPECT_EQ(shown[0].rfind("\n*** Trelix commands ***\n\nymMavoConnectCurveToBraid\n", 0), 0u);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());

    // The scene-update callback and the wind node's three global callbacks go at unload.
    const size_t callbacks = mayasim::callbackCount();
    ASSERT_TRUE(uninitializePlugin_braids(pluginObject, plugin));
    EXPECT_EQ(mayasim::callbackCount(), callbacks - 4);
    for (const char* type : kNodeTypes) EXPECT_FALSE(MFnPlugin::isNodeRegistered(type)) << type;
    for (const char* name : kContexts) EXPECT_FALSE(Has(mayasim::commandNames(), name)) << name;
    EXPECT_EQ(BraidCommandCount(), 0u);
    for (const mayasim::DrawOverride& entry : mayasim::drawOverrides())
        EXPECT_NE(entry.registrant, "ymBraidCoreDrawOverride") << "the draw override goes at unload";
    // A second unload finds nothing left to take down and succeeds.
    EXPECT_TRUE(uninitializePlugin_braids(pluginObject, plugin));
}

TEST_F(BraidRegistration, ARefusedCoreNodeStopsTheLoadAndUnloadPassesOverWhatWasNeverRegistered) {
    // Another type holds the core node's id.
    ASSERT_TRUE(mayasim::registerNode("otherNode", MTypeId(0x11B2FB), +[]() -> void* { return nullptr; },
                                      +[]() { return MStatus(MStatus::kSuccess); }));
    MFnPlugin plugin(pluginObject);
    mayasim::clearMessages();
    EXPECT_FALSE(initializePlugin_braids(pluginObject, plugin));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymBraidCore"));
    // The node types before it stay registered; no command is.
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymBraidGenerator"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymBraidController"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymBraidLayout"));
    EXPECT_EQ(BraidCommandCount(), 0u);
    for (const char* name : kContexts) EXPECT_FALSE(Has(mayasim::commandNames(), name)) << name;
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymCurveAttrManip"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymBraidCurveManip"));
    bool reported = false;
    for (const mayasim::Message& m : mayasim::messages())
        if (m.text.find("ymTrelix [braids/maya/src/Plugin(") == 0 &&
            m.text.find(")] MFnPlugin::registerNode") != std::string::npos)
            reported = true;
    EXPECT_TRUE(reported);

    // Nothing after the refusal was registered, so the unload has nothing to refuse.
    EXPECT_TRUE(uninitializePlugin_braids(pluginObject, plugin));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("otherNode"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymBraidGenerator"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymBraidController"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymBraidLayout"));
    ASSERT_TRUE(mayasim::deregisterNode(MTypeId(0x11B2FB)));

    // A taken command name stops the load at that command; the node and the commands before it stay.
    ASSERT_TRUE(mayasim::registerCommand("ymMavoExportBraidCurves", +[]() -> void* { return nullptr; }));
    EXPECT_FALSE(initializePlugin_braids(pluginObject, plugin));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymBraidCore"));
    EXPECT_TRUE(Has(mayasim::commandNames(), "ymMavoDeserializeBraidAttr"));
    EXPECT_FALSE(Has(mayasim::commandNames(), "ymMavoExportBraidMeshes"));
    EXPECT_FALSE(Has(mayasim::commandNames(), "ymMavoTrelix"));
    EXPECT_TRUE(uninitializePlugin_braids(pluginObject, plugin));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymBraidCore"));
    EXPECT_FALSE(Has(mayasim::commandNames(), "ymMavoConnectCurveToBraid"));
    // The test's own command of that name is not the braid toolset's to take down.
    EXPECT_TRUE(Has(mayasim::commandNames(), "ymMavoExportBraidCurves"));
    ASSERT_TRUE(mayasim::deregisterCommand("ymMavoExportBraidCurves"));
}

// ymMavo loaded by name from its module registers the braid toolset and takes it down at unload.
TEST(BraidRegistrationInMavo, TheMainPluginLoadsAndUnloadsTheBraidToolset) {
    mayasim::Session session;
    const std::string module = MAVO_MODULE_DIR;
    mayasim::setPluginPath({module + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    for (const char* type : kNodeTypes) EXPECT_TRUE(MFnPlugin::isNodeRegistered(type)) << type;
    for (const char* name : kCommands) EXPECT_TRUE(Has(mayasim::commandNames(), name)) << name;
    for (const char* name : kContexts) EXPECT_TRUE(Has(mayasim::commandNames(), name)) << name;
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    for (const char* name : kContexts) EXPECT_FALSE(Has(mayasim::commandNames(), name)) << name;
    for (const char* type : kNodeTypes) EXPECT_FALSE(MFnPlugin::isNodeRegistered(type)) << type;
    for (const char* name : kCommands) EXPECT_FALSE(Has(mayasim::commandNames(), name)) << name;
}

}  // namespace
