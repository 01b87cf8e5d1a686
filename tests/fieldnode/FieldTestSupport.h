#pragma once
// A fur node grown on a grid mesh with the field node types registered, shared by the field tests.
#include <gtest/gtest.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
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
        ASSERT_TRUE(plug("masterDensity").setValue(40.0));
        pull();
        ASSERT_GT(m_fur->fur(false)->numStrands(), 10u);
    }
};

}  // namespace fieldtest
