// Undoing a modifier's attribute removal brings the attribute back as it was.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <mayasim/Session.h>

namespace {

TEST(ModifierRemoveAttribute, UndoRestoresValuesChildrenAndConnections) {
    mayasim::Session session;
    MObject node = MFnTransform().create();
    MObject other = MFnTransform().create();
    MFnNumericAttribute n;
    MObject child = n.create("kid", "", MFnNumericData::kDouble, 1.0);
    MObject single = n.create("single", "", MFnNumericData::kInt, 0);
    MFnCompoundAttribute c;
    MObject compound = c.create("group", "");
    c.addChild(child);
    MFnDependencyNode fn(node);
    ASSERT_TRUE(fn.addAttribute(compound));
    ASSERT_TRUE(fn.addAttribute(single));
    ASSERT_TRUE(fn.findPlug("kid", true).setDouble(4.5));
    ASSERT_TRUE(fn.findPlug("single", true).setInt(12));
    MDGModifier wire;
    ASSERT_TRUE(wire.connect(fn.findPlug("kid", true), MFnDependencyNode(other).findPlug("translateX", true)));
    ASSERT_TRUE(wire.connect(MFnDependencyNode(other).findPlug("translateY", true), fn.findPlug("single", true)));
    ASSERT_TRUE(wire.doIt());

    MDGModifier mod;
    ASSERT_TRUE(mod.removeAttribute(node, compound));
    ASSERT_TRUE(mod.removeAttribute(node, single));
    ASSERT_TRUE(mod.doIt());
    EXPECT_FALSE(fn.hasAttribute("group"));
    EXPECT_FALSE(fn.hasAttribute("single"));
    EXPECT_FALSE(MFnDependencyNode(other).findPlug("translateX", true).isConnected());

    ASSERT_TRUE(mod.undoIt());
    ASSERT_TRUE(fn.hasAttribute("kid"));
    EXPECT_EQ(fn.findPlug("kid", true).asDouble(), 4.5);
    MPlugArray to;
    ASSERT_TRUE(fn.findPlug("kid", true).connectedTo(to, false, true));
    ASSERT_EQ(to.length(), 1u);
    EXPECT_EQ(to[0], MFnDependencyNode(other).findPlug("translateX", true));
    EXPECT_TRUE(fn.findPlug("single", true).isDestination());
    // Redo removes them again.
    ASSERT_TRUE(mod.doIt());
    EXPECT_FALSE(fn.hasAttribute("group"));
}

}  // namespace
