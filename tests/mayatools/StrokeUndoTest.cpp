// Per-stroke undo by recorded strand poses, on a small tool command built on the mix-in.
#include <gtest/gtest.h>

#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MObjectHandle.h>

#include "ToolSupport.h"
#include "YmMavoToolCommand.h"

namespace tooltest {
namespace {

class PoseCommand : public YmMavoToolCommand {
public:
    // One drag event: record, move the strands along x, record again.
    void step(const std::vector<YMavoStrand*>& strands, float dx) {
        storeUndoStrandPose(strands);
        for (YMavoStrand* s : strands)
            for (std::size_t i = 1; i < s->numVertices(); ++i) s->vertices()[i].x += dx;
        storeRedoStrandPose(strands);
    }
};

using StrokeUndoTest = BentFurTest;

TEST_F(StrokeUndoTest, AStrandTouchedByThreeEventsHasOneUndoAndOneRedoEntry) {
    PoseCommand command;
    command.furNodeObj(m_node);
    ASSERT_EQ(command.fur(), &groom());
    const std::vector<Yvec3<float>> before = positions();
    std::vector<YMavoStrand*> touched = {groom().strand(2), groom().strand(5)};
    command.step(touched, 0.1f);
    command.step(touched, 0.2f);
    command.step({groom().strand(5)}, 0.3f);
    const std::vector<Yvec3<float>> after = positions();
    ASSERT_EQ(command.undoPoses().size(), 2u);
    ASSERT_EQ(command.redoPoses().size(), 2u);
    const std::size_t n = groom().numVerticesPerStrand();
    EXPECT_EQ(command.undoPoses().at(5).positions[n - 1].x, before[5 * n + n - 1].x) << "the first pose wins";
    EXPECT_EQ(command.redoPoses().at(5).positions[n - 1].x, after[5 * n + n - 1].x) << "the last pose wins";

    // Colours changed during the stroke stay after undo: undo puts back positions only.
    groom().strand(2)->colours()[3].r = 7;
    command.applyUndoStrandPose();
    EXPECT_TRUE(bitEqual(positions(), before));
    EXPECT_EQ(groom().strand(2)->colours()[3].r, 7);
    command.applyRedoStrandPose();
    EXPECT_TRUE(bitEqual(positions(), after));
}

TEST_F(StrokeUndoTest, AStrokeThatTouchedNothingUndoesToNothing) {
    PoseCommand command;
    command.furNodeObj(m_node);
    const std::vector<Yvec3<float>> before = positions();
    command.step({}, 1.0f);
    command.applyUndoStrandPose();
    command.applyRedoStrandPose();
    EXPECT_TRUE(bitEqual(positions(), before));
    EXPECT_TRUE(command.undoPoses().empty());
}

TEST_F(StrokeUndoTest, RecordsAppliedToFewerVerticesCopyOnlyWhatBothHold) {
    // A record of fewer vertices than the strand has now (the groom was resampled) fills only its share.
    YmMavoToolCommand::PoseMap poses;
    const std::size_t n = groom().numVerticesPerStrand();
    poses[1].resize(3);
    poses[1].positions[0] = poses[1].positions[1] = poses[1].positions[2] = Yvec3<float>(9.0f, 9.0f, 9.0f);
    poses[groom().numStrands() + 4].resize(n);  // a strand that no longer exists is skipped
    const std::vector<Yvec3<float>> before = positions();
    YmMavoToolCommand::applyStrandPose(groom(), poses);
    const std::vector<Yvec3<float>> now = positions();
    for (std::size_t i = 0; i < now.size(); ++i) {
        const bool replaced = i >= n && i < n + 3;
        EXPECT_EQ(now[i].x, replaced ? 9.0f : before[i].x) << i;
    }
}

TEST_F(StrokeUndoTest, AFurNodeDeletedWhileTheStrokeWaitsMakesUndoDoNothingWithAMessage) {
    PoseCommand command;
    command.furNodeObj(m_node);
    command.step({groom().strand(0)}, 0.5f);
    MObjectHandle watch(m_node);
    ASSERT_TRUE(MGlobal::deleteNode(m_node));
    ASSERT_FALSE(watch.isValid());
    m_fur = nullptr;
    expectError("YmMavoToolCommand::applyUndoStrandPose() - the fur node of this stroke no longer exists");
    command.applyUndoStrandPose();
    EXPECT_EQ(command.furNode(), nullptr);
    EXPECT_TRUE(command.furNodeObj().isNull());
}

}  // namespace
}  // namespace tooltest
