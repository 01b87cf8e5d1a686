// The ymMavo plug-in, loaded from its module, registers the field commands and node types with their
// viewport overrides, which run from MEL, and removes them when unloaded.
#include <gtest/gtest.h>
#include <maya/MFnPlugin.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <string>

namespace {
// Counts exact string matches rather than testing for presence, so a classification registered
// twice gives 2 and fails the check for 1 after loading.
size_t overridesOf(const char* classification) {
    size_t n = 0;
    for (const mayasim::DrawOverride& o : mayasim::drawOverrides())
        if (o.classification == classification) ++n;
    return n;
}
const char* const kClassifications[] = {"drawdb/geometry/ymFurFieldNode", "drawdb/geometry/ymFurFieldCurveNode"};
}  // namespace

TEST(FieldPlugin, LoadingRegistersTheFieldCommandsAndNodesAndUnloadingRemovesThem) {
    mayasim::Session session;
    const std::string module = MAVO_MODULE_DIR;
    // Both paths are set before the load, which names the plug-in without a directory.
    mayasim::setPluginPath({module + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    // A copy taken while the plug-in is loaded; it does not follow later changes, so the list is
    // fetched again after unloading.
    const std::vector<std::string> names = mayasim::commandNames();
    for (const char* name : {"ymMavoField", "ymMavoHarmonicSolver"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoFieldNode"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoFieldCurveNode"));
    for (const char* classification : kClassifications) EXPECT_EQ(overridesOf(classification), 1u) << classification;
    // Drops the messages left by loading, so that the last info message below comes from this
    // command.
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::executeMel("ymMavoHarmonicSolver"));
    const std::vector<std::string> info = mayasim::messageTexts(mayasim::MessageKind::Info);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(info.empty());
    // The name's 20 characters and two newlines make 22; a shorter message compares unequal
    // without throwing.
    EXPECT_EQ(info.back().substr(0, 22), "ymMavoHarmonicSolver\n\n") << "no flag shows the help";
    // No field node selected: nothing to solve, and success.
    EXPECT_TRUE(mayasim::executeMel("select -cl; ymMavoHarmonicSolver -hfs"));
    mayasim::clearMessages();
    // The result is kept and asserted only after the error messages are reported, since a failed
    // ASSERT_TRUE leaves the test at once. An error message fails the test even if unloading
    // returns true.
    const bool unloaded = mayasim::unloadPlugin("ymMavo");
    for (const auto& t : mayasim::messageTexts(mayasim::MessageKind::Error)) ADD_FAILURE() << t;
    ASSERT_TRUE(unloaded);
    const std::vector<std::string> after = mayasim::commandNames();
    for (const char* name : {"ymMavoField", "ymMavoHarmonicSolver"})
        EXPECT_EQ(std::find(after.begin(), after.end(), name), after.end()) << name;
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoFieldNode"));
    for (const char* classification : kClassifications) EXPECT_EQ(overridesOf(classification), 0u) << classification;
}
