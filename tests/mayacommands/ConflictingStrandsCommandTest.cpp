// ymMavoConflictingStrands from MEL on grown grooms whose strands are widened until neighbours touch:
// the strands found, the zap with its union, undo and redo, and the selection errors.
#include <gtest/gtest.h>

#include <maya/MFnIntArrayData.h>

#include <algorithm>
#include <set>

#include "CommandTestSupport.h"
#include "YMavoConflictingStrands.h"

namespace {

class ConflictingStrandsCommandTest : public commandtest::CommandTest {
protected:
    std::vector<int> zapped() {
        MObject data;
        EXPECT_TRUE(plug("zappedStrands").getValue(data));
        return data.isNull() ? std::vector<int>() : ints(MFnIntArrayData(data).array());
    }
    void setZapped(const std::vector<int>& list) {
        MIntArray a;
        for (int v : list) a.append(v);
        MFnIntArrayData fn;
        ASSERT_TRUE(plug("zappedStrands").setValue(fn.create(a)));
    }
    std::vector<int> expectedChoice(double widthScale) {
        YMavoConflictSettings settings;
        settings.hairWidthScale = widthScale;
        std::vector<int> out;
        for (unsigned long i : yMavoFindConflictingStrands(groom(), settings, nullptr)) out.push_back(int(i));
        return out;
    }
    std::vector<bool> enabled() {
        std::vector<bool> out;
        for (const YMavoStrand* s : groom().strands()) out.push_back(s->isEnabled());
        return out;
    }
};

TEST_F(ConflictingStrandsCommandTest, FindAnswersTheStrandsToZapInTheOrderOfChoice) {
    const std::vector<int> want = expectedChoice(20.0);
    ASSERT_FALSE(want.empty());
    ASSERT_LT(want.size(), groom().numStrands());
    const std::size_t steps = mayasim::undoQueuePosition();
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + transformName() + " " + shapeName() + "; ymMavoConflictingStrands -f -hws -20", r));
    MIntArray got;
    ASSERT_TRUE(r.getResult(got));
    EXPECT_EQ(ints(got), want) << "the width scale's sign is dropped; the node named twice is searched once";
    EXPECT_EQ(mayasim::undoQueuePosition(), steps);
    // A ratio caps the choice: a tenth of the strands, truncated.
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoConflictingStrands -f -hws 20 -mgr 0.1", r));
    ASSERT_TRUE(r.getResult(got));
    const std::size_t cap = std::size_t(double(groom().numStrands()) * 0.1);
    EXPECT_EQ(ints(got), std::vector<int>(want.begin(), want.begin() + std::min(cap, want.size())));
    // An overlap share of the whole length chooses none of these short overlaps; NaN and negatives give 0.
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoConflictingStrands -f -hws 20 -mgr -3", r));
    ASSERT_TRUE(r.getResult(got));
    EXPECT_EQ(got.length(), 0u);
}

// In play, where the fur node applies its zapped list (in grooming it keeps every strand).
TEST_F(ConflictingStrandsCommandTest, AZapUnionsWithTheListAndUndoRestoresItExactly) {
    playMoved();
    const std::vector<int> want = expectedChoice(20.0);
    ASSERT_GT(want.size(), 2u);
    // Two strands zapped already, one of them also in the new choice's reach.
    setZapped({want[0] == 1 ? 2 : 1, 0});
    pull();
    const std::vector<int> before = zapped();
    const std::vector<bool> enabledBefore = enabled();
    const std::vector<int> choice = expectedChoice(20.0);
    const std::string sceneBefore = sceneText();
    std::set<int> unionSet(before.begin(), before.end());
    unionSet.insert(choice.begin(), choice.end());
    const std::vector<int> unionList(unionSet.begin(), unionSet.end());

    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoConflictingStrands -zap -hws 20"));
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    EXPECT_EQ(zapped(), unionList);
    pull();
    for (int i : unionList) EXPECT_FALSE(groom().strand(std::size_t(i))->isEnabled()) << i;
    const std::string sceneAfter = sceneText();

    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(zapped(), before);
    pull();
    EXPECT_EQ(enabled(), enabledBefore);
    EXPECT_EQ(sceneText(), sceneBefore);

    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(zapped(), unionList);
    pull();
    EXPECT_EQ(sceneText(), sceneAfter);
}

TEST_F(ConflictingStrandsCommandTest, SelectionErrorsEndTheCommandBeforeAnythingChanges) {
    const MObject second = secondFurNode();
    const std::string second_ = MFnDependencyNode(second).name().asChar();
    EXPECT_FALSE(mel("select -r " + transformName() + " " + second_ + "; ymMavoConflictingStrands -f"));
    EXPECT_EQ(errors(), "ymMavoConflictingStrands -- At most 1 fur node should be selected in query mode.\n");
    EXPECT_FALSE(mel("select -r " + std::string(MFnDagNode(m_meshShape.node()).name().asChar()) +
                     "; ymMavoConflictingStrands -zap"));
    EXPECT_NE(errors().find("ymMavoConflictingStrands -- You must select at least one fur node.\n"), std::string::npos);
    EXPECT_TRUE(zapped().empty());
    // A zap of two fur nodes handles both.
    ASSERT_TRUE(mel("select -r " + transformName() + " " + second_ + "; ymMavoConflictingStrands -zap -hws 20"));
    EXPECT_FALSE(zapped().empty());
    MObject data;
    ASSERT_TRUE(MFnDependencyNode(second).findPlug(MString("zappedStrands"), true).getValue(data));
    ASSERT_FALSE(data.isNull());
    EXPECT_GT(MFnIntArrayData(data).array().length(), 0u);
}

}  // namespace
