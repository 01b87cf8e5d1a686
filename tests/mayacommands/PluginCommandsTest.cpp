// The ymMavo plug-in, loaded by name from its module, registers the strand data commands under their
// names; they run from MEL and leave with the plug-in.
#include <gtest/gtest.h>

#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <string>

namespace {

TEST(PluginCommands, LoadingRegistersTheStrandDataCommandsAndUnloadingRemovesThem) {
    mayasim::Session session;
    const std::string module = MAVO_MODULE_DIR;
    mayasim::setPluginPath({module + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    const std::vector<std::string> names = mayasim::commandNames();
    for (const char* name : {"ymMavoSelect", "ymMavoMerge", "ymMavoStrands", "ymMavoStrandAttr", "ymMavoVertexUVs", "ymMavoStochasticDeform", "ymMavoHelp", "ymMavoInfo", "ymMavoConflictingStrands", "ymMavoDisplayProperty", "ymMavoElasticRod", "ymMavoDeformer", "ymMavoCreate", "ymMavoExport", "ymMavoCurves", "ymMavoDetectClumps", "ymMavoClump", "ymMavoCollide", "ymMavoColours", "ymMavoCoil", "ymMavoBraid", "ymMavoSkinning", "ymMavoPaint"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::executeMel("ymMavoStrands -h"));
    const std::vector<std::string> info = mayasim::messageTexts(mayasim::MessageKind::Info);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back().substr(0, 15), "ymMavoStrands\n\n");
    // Built with the others, not registered.
    EXPECT_EQ(std::find(names.begin(), names.end(), "ymMavoIO"), names.end());
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    const std::vector<std::string> after = mayasim::commandNames();
    for (const char* name : {"ymMavoSelect", "ymMavoMerge", "ymMavoStrands", "ymMavoStrandAttr", "ymMavoVertexUVs", "ymMavoStochasticDeform", "ymMavoHelp", "ymMavoInfo", "ymMavoConflictingStrands", "ymMavoDisplayProperty", "ymMavoElasticRod", "ymMavoDeformer", "ymMavoCreate", "ymMavoExport", "ymMavoCurves", "ymMavoDetectClumps", "ymMavoClump", "ymMavoCollide", "ymMavoColours", "ymMavoCoil", "ymMavoBraid", "ymMavoSkinning", "ymMavoPaint"})
        EXPECT_EQ(std::find(after.begin(), after.end(), name), after.end()) << name;
}

}  // namespace
