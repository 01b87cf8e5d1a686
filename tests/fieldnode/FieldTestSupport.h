#pragma once
// A fur node grown on a grid mesh with the field node types registered, shared by the field tests.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include "FurLifeSupport.h"
#include "YMavoFur.h"
#include "YmMavoFieldCurveNode.h"
#include "YmMavoFieldNode.h"

namespace fieldtest {

inline MPlug plugOf(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(MString(name), true);
}

class FieldOnFurTest : public furlifetest::FurOnMeshTest {
protected:
    void SetUp() override {
        FurOnMeshTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode(YmMavoFieldNode::typeName, YmMavoFieldNode::id, YmMavoFieldNode::creator,
                                          YmMavoFieldNode::initialize, MPxNode::kLocatorNode,
                                          &YmMavoFieldNode::drawClassification));
        ASSERT_TRUE(mayasim::registerNode(YmMavoFieldCurveNode::typeName, YmMavoFieldCurveNode::id,
                                          YmMavoFieldCurveNode::creator, YmMavoFieldCurveNode::initialize,
                                          MPxNode::kLocatorNode, &YmMavoFieldCurveNode::drawClassification));
        ASSERT_NO_FATAL_FAILURE(beforeGrowth());
        ASSERT_TRUE(plug("masterDensity").setValue(40.0));
        pull();
        ASSERT_GT(m_fur->fur(false)->numStrands(), 10u);
    }
    // A fixture's changes to the scene before the fur first grows.
    virtual void beforeGrowth() {}
};

// A field node beside the fur, with the wiring the field command makes.
class FieldNodeOnFurTest : public FieldOnFurTest {
protected:
    void SetUp() override {
        FieldOnFurTest::SetUp();
        m_field = mayasim::createNode(YmMavoFieldNode::typeName, MString("fieldShape"));
        ASSERT_FALSE(m_field.isNull());
    }
    void connect(const MPlug& from, const MPlug& to) {
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(from, to));
        ASSERT_TRUE(mod.doIt());
    }
    YmMavoFieldNode& field() { return *dynamic_cast<YmMavoFieldNode*>(MFnDependencyNode(m_field).userNode()); }
    // The fur's mesh as the proxy, through an int attribute as the field command adds one.
    void wireFurAndProxy() {
        MFnNumericAttribute numeric;
        const MObject attribute = numeric.create("fieldNode", "fn", MFnNumericData::kInt, 9.0);
        ASSERT_TRUE(MFnDependencyNode(m_meshShape.node()).addAttribute(attribute));
        connect(plugOf(m_meshShape.node(), "fieldNode"), plugOf(m_field, "fieldInputMesh"));
        connect(plugOf(m_field, "furChanged"), plug("furChanged").elementByLogicalIndex(0));
    }
    // A straight degree-1 curve from a to b with its field curve node on element index of the field node
    // (m_field unless given).
    MObject addGuide(const MPoint& a, const MPoint& b, unsigned index, const MObject& field = MObject()) {
        MPointArray cvs;
        cvs.append(a);
        cvs.append(b);
        MDoubleArray knots;
        knots.append(0.0);
        knots.append(1.0);
        MFnNurbsCurve fn;
        const MObject shape = MFnDagNode(fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false)).child(0);
        const MObject node = addCurveNode(index, field);
        connect(plugOf(shape, "worldSpace").elementByLogicalIndex(0), plugOf(node, "inputCurve"));
        return node;
    }
    MObject addCurveNode(unsigned index, const MObject& field = MObject()) {
        const MObject node = mayasim::createNode(YmMavoFieldCurveNode::typeName);
        EXPECT_FALSE(node.isNull());
        connect(plugOf(node, "curveChanged"),
                plugOf(field.isNull() ? m_field : field, "fieldCurveArray").elementByLogicalIndex(index));
        return node;
    }
    void touchSolved() {
        MPlug solved = plugOf(m_field, "justSolved");
        ASSERT_TRUE(solved.setValue(!solved.asBool()));
    }
    MObject m_field;
};

}  // namespace fieldtest
