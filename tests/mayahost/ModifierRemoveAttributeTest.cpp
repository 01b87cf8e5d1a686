// Undoing a modifier's attribute removal brings the attribute back as it was.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <mayasim/Session.h>

#include <vector>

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

// An element removed through the modifier takes its connections with it (or is refused while they hold
// it, without breakConnections); undo gives back the element with its value and connections, redo
// removes it again.
TEST(ModifierRemoveAttribute, RemoveMultiInstanceUndoRestoresTheElement) {
    mayasim::Session session;
    MObject node = MFnTransform().create();
    MObject other = MFnTransform().create();
    MFnNumericAttribute n;
    MObject values = n.create("values", "", MFnNumericData::kDouble, 0.0);
    n.setArray(true);
    MFnDependencyNode fn(node);
    ASSERT_TRUE(fn.addAttribute(values));
    MPlug array = fn.findPlug("values", true);
    ASSERT_TRUE(array.elementByLogicalIndex(2).setDouble(3.5));
    ASSERT_TRUE(array.elementByLogicalIndex(5).setDouble(7.0));
    MPlug source = MFnDependencyNode(other).findPlug("translateX", true);
    ASSERT_TRUE(source.setDouble(7.0));
    MDGModifier wire;
    ASSERT_TRUE(wire.connect(source, array.elementByLogicalIndex(5)));
    ASSERT_TRUE(wire.doIt());
    auto present = [&] {
        MIntArray indices;
        array.getExistingArrayAttributeIndices(indices);
        std::vector<int> out;
        for (unsigned k = 0; k < indices.length(); ++k) out.push_back(indices[k]);
        return out;
    };

    MDGModifier refused;
    ASSERT_TRUE(refused.removeMultiInstance(array.elementByLogicalIndex(5), false));
    EXPECT_FALSE(refused.doIt());
    EXPECT_EQ(present(), (std::vector<int>{2, 5}));
    EXPECT_FALSE(MDGModifier().removeMultiInstance(array, true)) << "the array itself is no element";

    MDGModifier mod;
    ASSERT_TRUE(mod.removeMultiInstance(array.elementByLogicalIndex(2), false));
    ASSERT_TRUE(mod.removeMultiInstance(array.elementByLogicalIndex(5), true));
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(present(), std::vector<int>{});
    EXPECT_FALSE(source.isConnected());
    ASSERT_TRUE(mod.undoIt());
    EXPECT_EQ(present(), (std::vector<int>{2, 5}));
    EXPECT_EQ(array.elementByLogicalIndex(2).asDouble(), 3.5);
    MPlugArray sources;
    array.elementByLogicalIndex(5).connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0], source);
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(present(), std::vector<int>{});
    EXPECT_FALSE(source.isConnected());
}

}  // namespace
