#pragma once
// Input curves for the coil node tests, and the node registered with the host.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include "YmMavoCoilNode.h"
#include "YmMavoCoilProps.h"
#include "mavotest/CurveNodeTests.h"

namespace coiltest {

/// A cubic of four CVs evenly from a to b under a new transform; returns the curve shape.
inline MObject makeCubic(const MPoint& a, const MPoint& b) {
    return mavotest::makeCubic(a, b);
}

inline bool registerCoilNode() {
    return mayasim::registerNode(YmMavoCoilNode::typeName, YmMavoCoilNode::getTypeId(),
                                 YmMavoCoilNode::creator, YmMavoCoilNode::initialize, MPxNode::kLocatorNode,
                                 &YmMavoCoilNode::drawClassification);
}

/// Connects the curve as the coil command does: at `index`, running the modifier when it succeeds.
inline MStatus connect(const MObject& curve, const MObject& node, unsigned index) {
    MDGModifier mod;
    MStatus status = YmMavoCoilNode::GetCoilPropsAttr().connectCurve(curve, node, index, mod);
    if (!status) return status;
    return mod.doIt();
}

inline MPlug plugOf(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(name, true);
}

/// Reads update, which evaluates every pending coil.
inline void evaluate(const MObject& node) {
    plugOf(node, "update").asBool();
}

}  // namespace coiltest
