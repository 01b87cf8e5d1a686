#pragma once
// A grid mesh to grow a pelt on, for the pelt tests and the pelt node's fuzz target.

#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>

namespace pelttest {

/// n by n quads over [0, side]^2 named <name> / <name>Shape, at height bump·x·y, with texture
/// (u0 + x / side, v0 + y / side) scaled by uvScale. Returns the shape's path.
inline MDagPath gridMesh(const char* name, int n, double side, float u0 = 0, float v0 = 0, float uvScale = 1,
                         double bump = 0) {
    MPointArray pts;
    MFloatArray us, vs;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = side * i / n, y = side * j / n;
            pts.append(MPoint(x, y, bump * x * y));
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
    fn.setUVs(us, vs);
    fn.assignUVs(counts, connects);
    MDagPath path;
    MDagPath::getAPathTo(fn.object(), path);
    return path;
}

}  // namespace pelttest
