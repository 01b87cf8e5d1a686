// The strand lists of the fur node: the mask from the node and from strand select nodes, the zapped,
// separated and non-deformable lists applied in play, their checksums, and the zapped-list edits.
#include "StagesTestSupport.h"

#include "YCRC32C.h"
#include "YMavoStrand.h"

#include <mavotest/Process.h>

#include <sstream>

namespace stagestest {
namespace {

// Each test writes strand lists onto the fur node's plugs, evaluates the node, then reads the
// state bits back from its strands. Two kinds of list behave differently: the mask decides every
// strand's mask bit, while the zapped, separated and non-deformable lists only set states on the
// strands they name. Changing a strand by hand between evaluations shows whether a list was
// applied again, since a reapplied list overwrites the change and a skipped one leaves it. The
// last test checks the list checksum against Python's crcmod.
class MaskingTest : public StagesTest {
protected:
    // Valid indices are 0 to 9, so 10, 12, 99 and negative entries in the lists below name no
    // strand.
    static constexpr std::size_t kStrands = 10;
    void SetUp() override {
        StagesTest::SetUp();
        giveGroom(kStrands);
    }
    // Walks the strands in index order, so the result is ascending and free of duplicates whatever
    // the order of the list that was applied.
    std::vector<int> maskEnabled() const {
        std::vector<int> out;
        for (std::size_t k = 0; k < kStrands; ++k)
            if (furNode->fur(false)->strand(k)->isMaskEnabled()) out.push_back(static_cast<int>(k));
        return out;
    }
    // The parameter type picks the const getter, since names such as isRootEnabled are overloaded
    // with a setter that takes a bool.
    std::vector<int> where(bool (YMavoStrand::*query)() const, bool value) const {
        std::vector<int> out;
        for (std::size_t k = 0; k < kStrands; ++k)
            if ((furNode->fur(false)->strand(k)->*query)() == value) out.push_back(static_cast<int>(k));
        return out;
    }
    YMavoStrand* strand(std::size_t k) const { return furNode->fur(false)->strand(k); }
};

std::vector<int> all(std::size_t n) {
    std::vector<int> out;
    for (std::size_t k = 0; k < n; ++k) out.push_back(static_cast<int>(k));
    return out;
}

TEST_F(MaskingTest, MaskSourcesDecideWhichStrandsStayMaskEnabled) {
    struct Case {
        const char* name;
        bool useMask;
        bool maskHasData;
        MIntArray mask;
        int selectApply;  // -1: no select node
        MIntArray selected;
        std::vector<int> expected;
    };
    // In the first row 99 and -1 are outside the groom and the second 3 adds nothing, leaving {1,
    // 3}. In the second row mask and select node unite: 1 from the mask, 2 from the node, and 10
    // dropped as one past the last strand.
    const Case cases[] = {
        {"mask only; invalid entries ignored", true, true, ints({1, 3, 99, -1, 3}), -1, {}, {1, 3}},
        {"mask and a select node together", true, true, ints({1}), 1, ints({2, 10}), {1, 2}},
        {"select node alone", false, true, ints({4}), 1, ints({6, 5}), {5, 6}},
        {"select node off: no source", false, false, {}, 0, ints({6}), all(kStrands)},
        {"empty mask masks everything", true, true, {}, -1, {}, {}},
        {"mask without data is no source", true, false, {}, -1, {}, all(kStrands)},
        {"mask switched off", false, true, ints({2}), -1, {}, all(kStrands)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh node whose groom starts with every strand mask-enabled.
        TearDown();
        SetUp();
        ASSERT_TRUE(plug("useMaskStrands").setValue(c.useMask));
        // Leaving the plug unset is not the same as setting an empty array: with the mask on, the
        // first keeps all ten strands enabled and the second none.
        if (c.maskHasData) setIntArray(plug("maskStrands"), c.mask);
        if (c.selectApply >= 0) {
            MObject select = createSelectNode(c.selectApply == 1, c.selected);
            connect(plugOf(select, "update"), plug("fromStrandSelectNodes").elementByLogicalIndex(0));
        }
        evaluate();
        EXPECT_EQ(maskEnabled(), c.expected);
    }
}

TEST_F(MaskingTest, LiftingTheMaskEnablesEveryStrandOnce) {
    ASSERT_TRUE(plug("useMaskStrands").setValue(true));
    setIntArray(plug("maskStrands"), ints({2, 4}));
    evaluate();
    EXPECT_EQ(maskEnabled(), (std::vector<int>{2, 4}));

    // An unchanged mask is not applied again: a strand enabled by hand stays so.
    strand(7)->isMaskEnabled(true);
    evaluate();
    EXPECT_EQ(maskEnabled(), (std::vector<int>{2, 4, 7}));

    // Switching the mask off enables all strands but leaves the stored list on the plug.
    ASSERT_TRUE(plug("useMaskStrands").setValue(false));
    evaluate();
    EXPECT_EQ(maskEnabled(), all(kStrands));
    EXPECT_TRUE(values(furNode->maskStrands()).empty()) << "the query answers nothing while the mask is off";
    EXPECT_EQ(intArray(plug("maskStrands")), (std::vector<int>{2, 4}));

    // Once lifted, later evaluations leave the mask bits alone.
    strand(1)->isMaskEnabled(false);
    evaluate();
    EXPECT_FALSE(strand(1)->isMaskEnabled());

    // The order of entries counts: a reordered mask is applied again.
    ASSERT_TRUE(plug("useMaskStrands").setValue(true));
    setIntArray(plug("maskStrands"), ints({4, 2}));
    evaluate();
    // Strand 3 is the probe: were {2, 4} taken for the same list as {4, 2}, it would still be
    // enabled after the next evaluation.
    strand(3)->isMaskEnabled(true);
    setIntArray(plug("maskStrands"), ints({2, 4}));
    evaluate();
    EXPECT_EQ(maskEnabled(), (std::vector<int>{2, 4}));
    EXPECT_EQ(values(furNode->maskStrands()), (std::vector<int>{2, 4}));
}

TEST_F(MaskingTest, StrandStateListsApplyInPlayWhenTheyChange) {
    expectError(kNoGroomFileToLoad);
    ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1)));
    setIntArray(plug("zappedStrands"), ints({3, 5, 12}));
    setIntArray(plug("separatedStrands"), ints({1, -4}));
    setIntArray(plug("nonDeformableStrands"), ints({8, 0}));
    evaluate();
    EXPECT_EQ(where(&YMavoStrand::isRootEnabled, false), (std::vector<int>{3, 5}));
    EXPECT_EQ(where(&YMavoStrand::isSeparated, true), (std::vector<int>{1}));
    EXPECT_EQ(where(&YMavoStrand::canDeform, false), (std::vector<int>{0, 8}));

    // Unchanged lists are skipped: states changed by hand survive the next evaluation.
    strand(3)->isRootEnabled(true);
    strand(1)->isSeparated(false);
    strand(8)->canDeform(true);
    evaluate();
    EXPECT_TRUE(strand(3)->isRootEnabled());
    EXPECT_FALSE(strand(1)->isSeparated());
    EXPECT_TRUE(strand(8)->canDeform());

    // A change of one list applies that list alone, judged by its own checksum.
    setIntArray(plug("nonDeformableStrands"), ints({8, 0, 2}));
    evaluate();
    EXPECT_EQ(where(&YMavoStrand::canDeform, false), (std::vector<int>{0, 2, 8}));
    EXPECT_TRUE(strand(3)->isRootEnabled());
    EXPECT_FALSE(strand(1)->isSeparated());

    // The lists only set states: a strand leaving a list keeps its state.
    setIntArray(plug("separatedStrands"), ints({2}));
    evaluate();
    // Strand 1 is absent because it was unseparated by hand earlier, not because it left the list.
    EXPECT_EQ(where(&YMavoStrand::isSeparated, true), (std::vector<int>{2}));
    EXPECT_EQ(values(furNode->separatedStrands()), (std::vector<int>{2}));
}

TEST_F(MaskingTest, StrandStateListsWaitForThePlayPhase) {
    expectError(kNoGroomFileToLoad);
    expectError(kNoUpdateFileToRecord);
    setIntArray(plug("zappedStrands"), ints({3}));
    evaluate();
    EXPECT_TRUE(strand(3)->isRootEnabled());
    // The list has not changed since the previous evaluation, yet it must take effect now: an
    // evaluation outside play must not count as having applied it.
    ASSERT_TRUE(plug("phase").setValue(static_cast<short>(2)));
    evaluate();
    EXPECT_FALSE(strand(3)->isRootEnabled());
}

TEST_F(MaskingTest, AddingAndClearingZappedStrands) {
    setIntArray(plug("zappedStrands"), ints({7}));
    // {7} merged with {5, 3, 5} is stored sorted and without repeats as {3, 5, 7}. The strands
    // change at once, with no evaluation or play phase, including 7, which had only been written
    // to the plug.
    ASSERT_TRUE(furNode->addZappedStrands(ints({5, 3, 5})));
    EXPECT_EQ(values(furNode->zappedStrands()), (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(where(&YMavoStrand::isRootEnabled, false), (std::vector<int>{3, 5, 7}));

    // Entries outside the groom are kept in the list and touch no strand.
    ASSERT_TRUE(furNode->addZappedStrands(ints({-1, static_cast<int>(kStrands)})));
    EXPECT_EQ(values(furNode->zappedStrands()), (std::vector<int>{-1, 3, 5, 7, 10}));
    EXPECT_EQ(where(&YMavoStrand::isRootEnabled, false), (std::vector<int>{3, 5, 7}));

    // Unlike shortening a list on the plug, clearing also gives the strands their roots back.
    ASSERT_TRUE(furNode->clearZappedStrands());
    EXPECT_TRUE(values(furNode->zappedStrands()).empty());
    EXPECT_TRUE(where(&YMavoStrand::isRootEnabled, false).empty());
}

TEST_F(MaskingTest, ListChecksumsAreCrcmodsCrc32c) {
    // The check value of the Castagnoli CRC, through the same routine.
    const char* check = "123456789";
    // The routine returns the running value without the final inversion, hence the ~.
    EXPECT_EQ(~YCRC32C::update(YCRC32C::kStart, check, 9), 0xE3069283u);

    const std::vector<MIntArray> lists = {ints({}), ints({0}), ints({3, 5, 7}), ints({7, 5, 3}),
                                          ints({1, 1, 2, -1, 1000, 999}), ints({65537, 16777216, 999999})};
    std::ostringstream input;
    for (const MIntArray& list : lists) {
        // Mirrors the limit of 1000000 passed to strandListChecksum: -1 and 16777216 are left out,
        // 999999 is the largest entry kept.
        for (unsigned int i = 0; i < list.length(); ++i)
            if (list[i] >= 0 && list[i] < 1000000) input << list[i] << ' ';
        // Written for an empty list too, so that Python prints one row per list and the rows stay
        // aligned.
        input << "\n";
    }
    const std::string script =
        "import sys, struct, crcmod.predefined\n"
        "for line in sys.stdin:\n"
        "    f = crcmod.predefined.mkCrcFun('crc-32c')\n"
        "    data = b''.join(struct.pack('<i', int(v)) for v in line.split())\n"
        "    print(f(data))\n";
    const auto rows = mavotest::pythonRows(script, {}, input.str());
    ASSERT_EQ(rows.size(), lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].size(), 1u);
        EXPECT_EQ(YmMavoFurNode::strandListChecksum(lists[i], 1000000), static_cast<std::uint32_t>(rows[i][0]));
    }
    // With limit 10 both -3 and 12 drop out, so no bytes are hashed and the result is that of an
    // empty list.
    EXPECT_EQ(YmMavoFurNode::strandListChecksum(ints({-3, 12}), 10), 0u) << "no valid entry";
}

}  // namespace
}  // namespace stagestest
