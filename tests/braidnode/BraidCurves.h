#pragma once
// Base curves for the braid node tests: cubic curves of four CVs fed to a braid's inCurve as the
// braid command wires them.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>

#include "mavotest/CurveNodeTests.h"

namespace braidtest {

/// Four CVs evenly from a to b under a new transform (returned in `transform`), the curve's
/// world-space geometry connected to inCurve. Returns the curve shape.
inline MObject feedCubic(const MPoint& a, const MPoint& b, const MPlug& inCurve, MObject* transform = nullptr) {
    const MObject curve = mavotest::makeCubic(a, b, transform);
    MFnNurbsCurve fn(curve);
    MDGModifier mod;
    EXPECT_TRUE(mod.connect(MFnDependencyNode(fn.object()).findPlug("worldSpace", true).elementByLogicalIndex(0),
                            inCurve));
    EXPECT_TRUE(mod.doIt());
    return fn.object();
}

}  // namespace braidtest
