// SdfListOp: explicit and edit lists, application to a list, composition of a stronger op over
// a weaker one.
#include <pxr/usd/sdf/listOp.h>

#include <gtest/gtest.h>

#include <random>
#include <sstream>

// Applies list ops to plain vectors and compares the results, first from a table of worked cases
// and then over random ops. The random test ties the two overloads of ApplyOperations together:
// folding a stronger op over a weaker one must act on a list as the two do in turn. Explicit ops
// replace a list, the others edit it.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using Items = std::vector<int>;

TEST(SdfListOpTest, ApplyingEditsToAList) {
    struct Case {
        SdfIntListOp op;
        Items before, after;
    };
    // The arguments of Create are the prepended, appended and deleted items. An item already
    // present moves instead of appearing twice: prepending 2 to 1, 2, 3 gives 2, 1, 3. With 5
    // prepended, 6 appended and 1 deleted, the list 1, 2 becomes 5, 2, 6.
    const Case cases[] = {
        {SdfIntListOp::CreateExplicit({3, 1}), {1, 2}, {3, 1}},
        {SdfIntListOp::Create({9}, {}, {}), {1, 2}, {9, 1, 2}},
        {SdfIntListOp::Create({2}, {}, {}), {1, 2, 3}, {2, 1, 3}},
        {SdfIntListOp::Create({}, {1}, {}), {1, 2, 3}, {2, 3, 1}},
        {SdfIntListOp::Create({}, {}, {2, 7}), {1, 2, 3}, {1, 3}},
        {SdfIntListOp::Create({5}, {6}, {1}), {1, 2}, {5, 2, 6}},
        {SdfIntListOp::Create({1, 1, 2}, {}, {}), {}, {1, 2}},
        {SdfIntListOp(), {4, 5}, {4, 5}},
    };
    for (const auto &c : cases) {
        Items v = c.before;
        c.op.ApplyOperations(&v);
        EXPECT_EQ(v, c.after) << c.op;
    }
    SdfIntListOp added;
    // Added items go to the end only when absent: 2 stays where it is and 4 is appended.
    added.SetAddedItems({2, 4});
    Items v = {1, 2};
    added.ApplyOperations(&v);
    EXPECT_EQ(v, (Items{1, 2, 4}));
    SdfIntListOp ordered;
    // Ordering adds and removes nothing. The unlisted 2 keeps the middle place while 3 and 1
    // change sides.
    ordered.SetOrderedItems({3, 1});
    v = {1, 2, 3};
    ordered.ApplyOperations(&v);
    EXPECT_EQ(v, (Items{3, 2, 1}));
}

TEST(SdfListOpTest, ListsAndFlags) {
    SdfTokenListOp op;
    EXPECT_FALSE(op.HasKeys());
    op.SetPrependedItems({TfToken("a"), TfToken("a")});
    EXPECT_EQ(op.GetPrependedItems(), (std::vector<TfToken>{TfToken("a")}));
    EXPECT_TRUE(op.HasKeys());
    EXPECT_TRUE(op.HasItem(TfToken("a")));
    op.SetItems({TfToken("z")}, SdfListOpTypeDeleted);
    EXPECT_EQ(op.GetItems(SdfListOpTypeDeleted), (std::vector<TfToken>{TfToken("z")}));
    op.ClearAndMakeExplicit();
    EXPECT_TRUE(op.IsExplicit());
    EXPECT_TRUE(op.HasKeys()) << "an empty explicit list still says something";
    EXPECT_TRUE(op.GetAppliedItems().empty());
    op.Clear();
    EXPECT_FALSE(op.HasKeys());
    std::ostringstream out;
    // Lists print in a fixed order with the deleted items first, and the empty appended list is
    // left out.
    out << SdfPathListOp::Create({SdfPath("/A")}, {}, {SdfPath("/B")});
    EXPECT_EQ(out.str(), "SdfListOp(Deleted Items: [/B], Prepended Items: [/A])");
}

TEST(SdfListOpTest, ComposedOpEqualsApplyingWeakerThenStronger) {
    std::mt19937 rng(3);
    // Only seven distinct values are drawn, so the lists often overlap and items get moved or
    // deleted, not just added.
    std::uniform_int_distribution<int> item(0, 6), count(0, 3);
    auto randomItems = [&] {
        Items v;
        for (int i = count(rng); i > 0; --i)
            v.push_back(item(rng));
        return v;
    };
    auto randomOp = [&] {
        // About one op in four is explicit, which covers explicit over edits and edits over
        // explicit.
        if (count(rng) == 0)
            return SdfIntListOp::CreateExplicit(randomItems());
        return SdfIntListOp::Create(randomItems(), randomItems(), randomItems());
    };
    for (int trial = 0; trial < 500; ++trial) {
        const SdfIntListOp weak = randomOp(), strong = randomOp();
        Items base = randomItems();
        // The base must hold each item once, and unique drops only neighbours, hence the sort
        // first.
        std::sort(base.begin(), base.end());
        base.erase(std::unique(base.begin(), base.end()), base.end());
        Items sequential = base;
        weak.ApplyOperations(&sequential);
        strong.ApplyOperations(&sequential);
        const std::optional<SdfIntListOp> combined = strong.ApplyOperations(weak);
        ASSERT_TRUE(combined.has_value());
        Items once = base;
        combined->ApplyOperations(&once);
        EXPECT_EQ(once, sequential) << "weak " << weak << " strong " << strong;
    }
    SdfIntListOp ordered;
    // Reordering on top of a prepend cannot be written as one op, so the result is empty and
    // callers must test it before use.
    ordered.SetOrderedItems({1});
    EXPECT_FALSE(ordered.ApplyOperations(SdfIntListOp::Create({1})).has_value());
}

}  // namespace
