// The vertex-copy command's undo records on their own: attribute changes put back newest first,
// staged modifiers executed once and undone, argument counting.
#include <gtest/gtest.h>
#include <maya/MArgList.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "vertcopy/maya/YmVertCopyUndo.h"

#include <cmath>
#include <limits>

namespace {

struct VertCopyUndo : ::testing::Test {
    mayasim::Session session;
    MObject a, b;
    void SetUp() override {
        a = mayasim::createNode("transform", "a");
        b = mayasim::createNode("transform", "b");
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
    }
    MPlug plug(const MObject& n, const char* attr) { return MFnDependencyNode(n).findPlug(attr, true); }
};

TEST_F(VertCopyUndo, ChangesRecordOnlyRealChangesAndUndoPutsBackTheOldestValue) {
    ymVertCopy::changeattra_t changes;
    changes.change(a, "tx", 0.0, -1);
    EXPECT_EQ(changes.count, 0) << "an equal value records nothing";
    changes.change(a, "tx", 2.0, -1);
    changes.change(a, "tx", 5.0, -1);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(plug(a, "tx").asDouble(), 5.0);
    changes.undo();
    EXPECT_EQ(plug(a, "tx").asDouble(), 0.0);
    EXPECT_EQ(changes.count, 0);

    // A NaN on either side counts as different.
    plug(a, "ty").setDouble(std::numeric_limits<double>::quiet_NaN());
    changes.change(a, "ty", 1.0, -1);
    EXPECT_EQ(changes.count, 1);
    changes.undo();
    EXPECT_TRUE(std::isnan(plug(a, "ty").asDouble()));

    // A record whose node is gone by name is skipped.
    changes.change(b, "tz", 3.0, -1);
    ASSERT_TRUE(mayasim::executeMel("rename b c", false));
    changes.undo();
    EXPECT_EQ(plug(b, "tz").asDouble(), 3.0);
}

TEST_F(VertCopyUndo, StagesExecuteOnceAndUndoReversesThem) {
    ymVertCopy::undoredo_t rec(3);
    EXPECT_TRUE(rec.domod(1)) << "an empty stage succeeds and does nothing";
    rec.undomod(1);  // never executed: nothing happens
    rec.connect(plug(a, "tx"), plug(b, "tx"), 1);
    EXPECT_TRUE(rec.domods());
    MPlugArray in;
    EXPECT_TRUE(plug(b, "tx").connectedTo(in, true, false));
    EXPECT_TRUE(rec.domod(1)) << "a second execution does nothing";
    // connectonly with the same source queues nothing; with another source it replaces it.
    rec.connectonly(plug(a, "tx"), plug(b, "tx"), 2);
    EXPECT_EQ(rec.pending & 4u, 0u);
    rec.connectonly(plug(a, "ty"), plug(b, "tx"), 2);
    EXPECT_TRUE(rec.domod(2));
    ASSERT_TRUE(plug(b, "tx").connectedTo(in, true, false));
    EXPECT_EQ(std::string(in[0].name().asChar()), "a.translateY");
    rec.undo();
    EXPECT_FALSE(plug(b, "tx").connectedTo(in, true, false) && in.length() > 0);
    EXPECT_EQ(rec.pending, 0u);
    EXPECT_EQ(rec.done, 0u);
}

TEST_F(VertCopyUndo, ArgumentCountingStopsAtOptionsAndNonNumbers) {
    ymVertCopy::undoredo_t rec(1);
    MArgList args;
    for (const char* t : {"-maxdist", "-2", "-.5", "abc", "-bind"}) args.addArg(MString(t));
    rec.savearglist(args);
    int i = 0;
    EXPECT_EQ(rec.countnums(i, 1), 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(rec.countnums(i, 5), 1) << "-.5 is a number, abc is not";
    EXPECT_EQ(i, 2);
    EXPECT_EQ(rec.countargs(i, 5), 1) << "abc is a value, -bind an option";
    EXPECT_EQ(i, 3);
    i = 4;
    EXPECT_EQ(rec.countargs(i, 1), 0) << "the end of the list";
    EXPECT_EQ(ymVertCopy::undoredo_t::numericsuffix("ymVertCopy12"), 12);
}

}  // namespace
