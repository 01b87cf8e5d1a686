#pragma once
// For the fuzz targets whose scenes hold a braid core node: the braid curves and the scalp mesh
// under them, made through the host's function sets as a groomer's tools make them.

#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>

#include <cstdint>

#include "mavotest/QuadGrid.h"

namespace fuzzbraidscene {

/// A cubic curve of `cvs` points along x (spacing `dx`), bending `bend` in y every other point, at
/// height z; its transform is named `name` and its shape `name`Shape.
inline MObject makeCurve(const char* name, unsigned cvs, double dx, double bend, double z) {
    MPointArray points;
    for (unsigned k = 0; k < cvs; ++k) points.append(MPoint(dx * k, bend * (k % 2), z));
    MDoubleArray knots;
    const unsigned spans = cvs - 3;
    for (unsigned k = 0; k < cvs + 2; ++k) knots.append(k < 2 ? 0.0 : (k - 2 > spans ? spans : k - 2.0));
    MFnTransform transform;
    MObject parent = transform.create();
    transform.setName(name);
    MFnNurbsCurve fn;
    MObject shape = fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, parent);
    MFnDependencyNode(shape).setName(MString(name) + "Shape");
    return shape;
}

/// An n x n grid of unit quads under the curves, its shape named scalpShape; the shape.
inline MObject makeScalp(int n) {
    MPointArray points;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) points.append(MPoint(i - 1, -0.5, j - n / 2.0));
    const mavotest::QuadGrid grid(static_cast<unsigned>(n), static_cast<unsigned>(n));
    MIntArray counts, connects;
    for (std::uint32_t c : grid.counts) counts.append(static_cast<int>(c));
    for (std::uint32_t k : grid.indices) connects.append(static_cast<int>(k));
    MFnMesh fn;
    fn.create(points.length(), counts.length(), points, counts, connects, MFnTransform().create());
    MObject shape = fn.object();
    MFnDependencyNode(shape).setName("scalpShape");
    return shape;
}

}  // namespace fuzzbraidscene
