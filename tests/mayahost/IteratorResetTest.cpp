// Resetting a dependency-node iterator starts it again with the filter it is given, none by default.
#include <gtest/gtest.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyNodes.h>
#include <mayasim/Session.h>

#include <set>
#include <string>

namespace {

// Draining an iterator into a set of node names lets the test compare what each filter lets
// through, whatever the order of the visit. The helper leaves the iterator at its end, so every
// further pass over the same one needs a reset first.
std::set<std::string> namesLeft(MItDependencyNodes& it) {
    std::set<std::string> names;
    for (; !it.isDone(); it.next()) names.insert(MFnDependencyNode(it.thisNode()).name().asChar());
    return names;
}

TEST(IteratorResetTest, ResetTakesANewFilterAndDropsTheOldOne) {
    mayasim::Session session;
    ASSERT_FALSE(mayasim::createNode("partition").isNull());
    ASSERT_FALSE(mayasim::createNode("objectSet").isNull());
    MItDependencyNodes all;
    const std::set<std::string> everything = namesLeft(all);

    MItDependencyNodes it(MFn::kPartition);
    const std::set<std::string> partitions = namesLeft(it);
    ASSERT_FALSE(partitions.empty());
    // Strictly fewer names than the unfiltered walk: without this, the check after the bare reset
    // could pass with the old filter still in place.
    ASSERT_LT(partitions.size(), everything.size());

    ASSERT_TRUE(it.reset());
    EXPECT_EQ(namesLeft(it), everything) << "a bare reset clears the filter";
    ASSERT_TRUE(it.reset(MFn::kSet));
    const std::set<std::string> sets = namesLeft(it);
    EXPECT_FALSE(sets.empty());
    // No name may be in both results, which shows that the new filter replaced the old one and was
    // not added to it.
    for (const std::string& name : sets) EXPECT_EQ(partitions.count(name), 0u) << name;
    ASSERT_TRUE(it.reset(MFn::kPartition));
    EXPECT_EQ(namesLeft(it), partitions);
}

}  // namespace
