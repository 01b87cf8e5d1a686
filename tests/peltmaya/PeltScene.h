/*
 * Gives each pelt test a fresh host session with the node type and command registered, plus
 * helpers to build a mesh, run MEL and read results back. Tests usually call grid, create a pelt
 * through mel, set its attributes through plug, and then pull with positions or look at the node's
 * own data through peltNode. The message log is emptied at the end of SetUp, so errors and
 * warnings return what the test itself caused.
 */
#pragma once
// A scene for the pelt node and command tests: the pelt node type and command registered as the
// helper library registers them, and a flat grid mesh with texture coordinates to grow a pelt on.

#include <gtest/gtest.h>
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

#include "PeltGrid.h"
#include "pelt/maya/YmPeltCmd.h"
#include "pelt/maya/YmPeltNode.h"

namespace pelttest {

// gtest constructs a new fixture for each test, so the session member is created before SetUp and
// destroyed after TearDown. A derived fixture that overrides SetUp has to call this one before it
// creates a pelt.
struct PeltScene : ::testing::Test {
    mayasim::Session session;

    void SetUp() override {
        // Static because its address is handed to registerNode, which keeps the string valid after
        // SetUp returns.
        static const MString classification("drawdb/geometry/ymPeltNode");
        ASSERT_TRUE(mayasim::registerNode("ymPelt", ymPeltNode::id, ymPeltNode::creator, ymPeltNode::initialize,
                                          MPxNode::kLocatorNode, &classification));
        ASSERT_TRUE(mayasim::registerCommand("ymMavoPelt", ymPeltCmd::creator, ymPeltCmd::newSyntax));
        mayasim::clearMessages();
    }

    // Leaves gridMesh's bump at its default of 0, so the mesh is flat at z = 0.
    MDagPath grid(const char* name, int n, double side, float u0 = 0, float v0 = 0, float uvScale = 1) {
        return gridMesh(name, n, side, u0, v0, uvScale);
    }

    // With no result given, the command's result goes into a local and is dropped; the status is
    // returned either way.
    MStatus mel(const std::string& text, MCommandResult* result = nullptr) {
        MCommandResult r;
        return mayasim::executeMel(text, result ? *result : r);
    }
    // A failing command records a test failure with its text, but the test carries on with
    // whatever the result holds.
    std::vector<std::string> strings(const std::string& text) {
        MCommandResult r;
        EXPECT_TRUE(mel(text, &r)) << text;
        MStringArray a;
        r.getResult(a);
        std::vector<std::string> out;
        for (unsigned k = 0; k < a.length(); ++k) out.push_back(a[k].asChar());
        return out;
    }
    std::vector<std::string> errors() { return mayasim::messageTexts(mayasim::MessageKind::Error); }
    std::vector<std::string> warnings() { return mayasim::messageTexts(mayasim::MessageKind::Warning); }

    // An unknown node name records a failure here rather than stopping the test.
    MPlug plug(const std::string& node, const char* attr) {
        MObject o = mayasim::findNode(node.c_str());
        EXPECT_FALSE(o.isNull()) << node;
        return MFnDependencyNode(o).findPlug(attr, true);
    }
    // Null when no node has this name or when the node is not a pelt. The cast does not evaluate
    // the node, so pull a plug first if the points must be current.
    ymPeltNode* peltNode(const std::string& shapeName) {
        MObject o = mayasim::findNode(shapeName.c_str());
        if (o.isNull()) return nullptr;
        return dynamic_cast<ymPeltNode*>(MFnDependencyNode(o).userNode());
    }
    // Pulls peltPosition and returns the positions at logical indices 0 to n - 1.
    std::vector<MPoint> positions(const std::string& shapeName) {
        MPlug p = plug(shapeName, "peltPosition");
        std::vector<MPoint> out;
        bool pulled = false;
        // Pulls the layout stage before the output array is read; the value itself is not used.
        MPlug(p.node(), ymPeltNode::m_calcPelt).getValue(pulled);
        ymPeltNode* node = peltNode(shapeName);
        if (node == nullptr) return out;
        // Reading one element evaluates the whole array.
        double first = 0;
        p.elementByLogicalIndex(0).child(0).getValue(first);
        for (unsigned i = 0; i < p.numElements(); ++i) {
            MPlug e = p.elementByPhysicalIndex(i);
            // Physical order must equal logical order without gaps, so that out[i] is the position
            // of pelt point i, as callers assume when they compare the two.
            EXPECT_EQ(e.logicalIndex(), i);
            double x = 0, y = 0, z = 0;
            e.child(0).getValue(x);
            e.child(1).getValue(y);
            e.child(2).getValue(z);
            out.emplace_back(x, y, z);
        }
        return out;
    }
};

}  // namespace pelttest
