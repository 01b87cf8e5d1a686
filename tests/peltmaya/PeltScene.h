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

#include "pelt/maya/YmPeltCmd.h"
#include "pelt/maya/YmPeltNode.h"

namespace pelttest {

struct PeltScene : ::testing::Test {
    mayasim::Session session;

    void SetUp() override {
        static const MString classification("drawdb/geometry/ymPeltNode");
        ASSERT_TRUE(mayasim::registerNode("ymPelt", ymPeltNode::id, ymPeltNode::creator, ymPeltNode::initialize,
                                          MPxNode::kLocatorNode, &classification));
        ASSERT_TRUE(mayasim::registerCommand("ymMavoPelt", ymPeltCmd::creator, ymPeltCmd::newSyntax));
        mayasim::clearMessages();
    }

    // n by n quads over [0, side]^2 at z = 0 named <name> / <name>Shape, texture (u0 + x / side, v0 + y / side)
    // scaled by uvScale.
    MDagPath grid(const char* name, int n, double side, float u0 = 0, float v0 = 0, float uvScale = 1) {
        MPointArray pts;
        MFloatArray us, vs;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                pts.append(MPoint(side * i / n, side * j / n, 0));
                us.append(u0 + uvScale * float(i) / float(n));
                vs.append(v0 + uvScale * float(j) / float(n));
            }
        MIntArray counts, connects;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = j * (n + 1) + i;
                counts.append(4);
                for (int v : {a, a + 1, a + n + 2, a + n + 1}) connects.append(v);
            }
        MFnMesh fn;
        MObject xf = fn.create(int(pts.length()), int(counts.length()), pts, counts, connects, MObject::kNullObj);
        MFnDagNode(xf).setName(name);
        MFnDependencyNode(fn.object()).setName(MString(name) + "Shape");
        EXPECT_TRUE(fn.setUVs(us, vs));
        EXPECT_TRUE(fn.assignUVs(counts, connects));
        MDagPath path;
        MDagPath::getAPathTo(fn.object(), path);
        return path;
    }

    MStatus mel(const std::string& text, MCommandResult* result = nullptr) {
        MCommandResult r;
        return mayasim::executeMel(text, result ? *result : r);
    }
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

    MPlug plug(const std::string& node, const char* attr) {
        MObject o = mayasim::findNode(node.c_str());
        EXPECT_FALSE(o.isNull()) << node;
        return MFnDependencyNode(o).findPlug(attr, true);
    }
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
        MPlug(p.node(), ymPeltNode::m_calcPelt).getValue(pulled);
        ymPeltNode* node = peltNode(shapeName);
        if (node == nullptr) return out;
        // Reading one element evaluates the whole array.
        double first = 0;
        p.elementByLogicalIndex(0).child(0).getValue(first);
        for (unsigned i = 0; i < p.numElements(); ++i) {
            MPlug e = p.elementByPhysicalIndex(i);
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
