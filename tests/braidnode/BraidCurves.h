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

namespace braidtest {

/// Four CVs evenly from a to b under a new transform (returned in `transform`), the curve's
/// world-space geometry connected to inCurve. Returns the curve shape.
inline MObject feedCubic(const MPoint& a, const MPoint& b, const MPlug& inCurve, MObject* transform = nullptr) {
    MPointArray cvs;
    for (int i = 0; i < 4; ++i) cvs.append(a + (b - a) * (i / 3.0));
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
    MFnNurbsCurve fn;
    MStatus status;
    const MObject parent = fn.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
    EXPECT_TRUE(status);
    if (transform) *transform = parent;
    MDGModifier mod;
    EXPECT_TRUE(mod.connect(MFnDependencyNode(fn.object()).findPlug("worldSpace", true).elementByLogicalIndex(0),
                            inCurve));
    EXPECT_TRUE(mod.doIt());
    return fn.object();
}

}  // namespace braidtest
