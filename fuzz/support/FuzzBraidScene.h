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
#include <functional>
#include <string>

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

/// The braid scene's curves a, b and c (made by makeCurve) and a guide curve wired through the
/// groomer's commands, each line given to `run`: the three curves on the core node braidShape at
/// slots 0 to 2, wind on a and c, debris on all three, the reference pose taken and the topology
/// locked, then a deformer on b bound to the guide. `update` brings the braids up to date where the
/// next step reads them.
inline void wireBraids(const std::function<void(const std::string&)>& run,
                       const std::function<void()>& update) {
    run("ymMavoConnectCurveToBraid braidShape a b c");
    for (const char* curve : {"aShape", "bShape", "cShape"}) {
        // Few fibers keep each input's work small; fixed seeds keep the scene the same at every start.
        run(std::string("setAttr ") + curve + ".NumFibers 6");
        run(std::string("setAttr ") + curve + ".RandomSeed 7");
        // Scalp connections make the reference pose store the scalp topology the lock reads back.
        run(std::string("setAttr ") + curve + ".ScalpConnectionLength 2");
    }
    run("createNode transform -n wind; createNode ymBraidWindMotion -n windShape -p wind; setAttr "
        "windShape.inWindRandomSeed 11");
    run("ymMavoConnectBraidWindMotionNode windShape a c");
    run("createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris");
    run("ymMavoConnectBraidDebrisToCurve debrisShape a b c");
    update();
    run("ymMavoSetBraidRefPose braidShape; setAttr braidShape.LockTopology 1");
    run("createNode transform -n deformer; createNode ymBraidDeformer -n deformerShape -p deformer");
    update();
    run("ymMavoConnectBraidDeformer -rebind deformerShape b guide");
}

}  // namespace fuzzbraidscene
