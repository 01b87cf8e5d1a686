// The frame the strand data commands share, as one table over the commands: what a call without flags
// does, what follows a parse failure, -help with other flags, the first help line, and whether a call
// becomes an undo step; and the fur-node lookup that finds a node named twice once.
#include <gtest/gtest.h>

#include "CommandTestSupport.h"
#include "YmMavoCommandFrame.h"

namespace {

using CommandFrameTest = commandtest::CommandTest;

TEST_F(CommandFrameTest, TheCommandsDifferAsTheirTableSays) {
    enum class NoFlags { Help, Operation, Nothing };
    struct Row {
        const char* command;
        const char* firstLine;
        NoFlags withoutFlags;
        bool withoutFlagsSucceeds;
        bool helpAfterParseFailure;
        bool operationIsUndoStep;  // a call that runs the command's operation on the selected fur node
        const char* operation;
    };
    const Row rows[] = {
        // No curve among the objects: nothing is built, and the call is still the undo step of a build.
        {"ymMavoBraid", "ymMavoBraid", NoFlags::Operation, true, true, true, ""},
        {"ymMavoCoil", "ymMavoCoil", NoFlags::Nothing, false, false, false, "-ccc"},  // no curve: refused
        {"ymMavoCollide", "ymMavoCollide", NoFlags::Help, true, true, true, "-ccc"},
        // Groom colours are written outside the undo queue: never an undo step.
        {"ymMavoColours", "ymMavoColours", NoFlags::Help, true, true, false, "-cft \"/no/such_1001.exr\""},
        {"ymMavoConflictingStrands", "ymMavoConflictingStrands", NoFlags::Help, true, true, true, "-zap -hws 20"},
        {"ymMavoCurves", "ymMavoCurves", NoFlags::Help, true, true, true, "-ccr 0.25"},
        {"ymMavoCreate", "ymMavoCreate", NoFlags::Nothing, true, true, false, "-cm"},  // a fur node: no mesh
        {"ymMavoElasticRod", "YmMavoElasticRodCmd", NoFlags::Help, false, true, false, "-gc -ns 8"},
        {"ymMavoHelp", "ymMavoHelp", NoFlags::Operation, true, true, false, "-q"},
        {"ymMavoInfo", "ymMavoInfo", NoFlags::Help, true, true, false, "-nts"},
        {"ymMavoMerge", "ymMavoMerge", NoFlags::Help, true, false, false, "-merge"},  // one fur node: refused
        {"ymMavoPaint", "ymMavoPaint", NoFlags::Help, true, true, false, "-createSkinPaint -sds"},
        {"ymMavoSelect", "ymMavoSelect", NoFlags::Operation, false, true, false, "-inside"},  // no mesh: refused
        {"ymMavoSkinning", "ymMavoSkinning", NoFlags::Help, true, true, false, "-rebind"},  // no node: nothing
        {"ymMavoStochasticDeform", "YmMavoStochasticDeform", NoFlags::Operation, true, true, true, "-m 0.1 0"},
        {"ymMavoStrandAttr", "ymMavoStrandAttr", NoFlags::Nothing, true, true, false, "-computeLength"},
        {"ymMavoStrands", "ymMavoStrands", NoFlags::Help, true, true, true, "-mil \"1\""},
        {"ymMavoVertexUVs", "ymMavoVertexUVs", NoFlags::Nothing, true, true, false, "-create"},
    };
    const std::string select = "select -r " + transformName() + "; ";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        const std::string command = row.command;
        const auto firstLineShown = [&] {
            const std::vector<std::string> shown = hostInfos();
            return !shown.empty() && shown.back().substr(0, shown.back().find('\n')) == row.firstLine;
        };
        // Without flags.
        mayasim::clearMessages();
        std::size_t steps = mayasim::undoQueuePosition();
        EXPECT_EQ(bool(mel(select + command)), row.withoutFlagsSucceeds);
        EXPECT_EQ(firstLineShown(), row.withoutFlags == NoFlags::Help);
        if (row.withoutFlags != NoFlags::Operation) {
            EXPECT_EQ(mayasim::undoQueuePosition(), steps);
        }
        while (mayasim::undoQueuePosition() > steps) ASSERT_TRUE(mayasim::undo());
        // A flag the syntax lacks.
        mayasim::clearMessages();
        steps = mayasim::undoQueuePosition();
        EXPECT_FALSE(mel(select + command + " -noSuchFlag"));
        EXPECT_EQ(firstLineShown(), row.helpAfterParseFailure);
        EXPECT_EQ(mayasim::undoQueuePosition(), steps);
        // -help with an operation: only the help.
        mayasim::clearMessages();
        const std::vector<Yvec3<float>> before = positions();
        EXPECT_TRUE(mel(select + command + " -help " + row.operation));
        EXPECT_TRUE(firstLineShown());
        EXPECT_EQ(positions(), before);
        // Selecting keeps every call on the queue, its undo doing nothing as the call changed nothing.
        EXPECT_EQ(mayasim::undoQueuePosition(), steps + (command == "ymMavoSelect" ? 1 : 0));
        steps = mayasim::undoQueuePosition();
        // The operation itself.
        mayasim::clearMessages();
        mel(select + command + " " + row.operation);
        EXPECT_EQ(mayasim::undoQueuePosition(), steps + (row.operationIsUndoStep ? 1 : 0));
    }
}

TEST_F(CommandFrameTest, AFurNodeNamedTwiceIsFoundOnceAndOtherObjectsAreSkipped) {
    MSelectionList objects;
    objects.add(MFnDagNode(m_node).parent(0));
    objects.add(m_meshShape);
    objects.add(m_node);
    objects.add(MFnDagNode(m_node).parent(0));
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(objects, found);
    ASSERT_EQ(found.length(), 1u);
    EXPECT_EQ(found.shapes[0], m_node);
    EXPECT_EQ(found.nodes[0], m_fur);
    EXPECT_EQ(found.transforms[0], MFnDagNode(m_node).parent(0));
    EXPECT_TRUE(errors().empty());
}

}  // namespace
