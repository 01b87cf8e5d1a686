#pragma once
// For the fuzz targets whose scenes hold guide curves beside a fur node on a sheet.

#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>

#include <string>
#include <utility>
#include <vector>

namespace fuzzscene {

/// Linear curves rising from the sheet at (x, z), of `cvs` points each, named guide1, guide2, ...
/// with shapes guide1Shape, guide2Shape, ...
inline void makeGuides(const std::vector<std::pair<double, double>>& roots, int cvs) {
    int n = 0;
    for (const auto& [x, z] : roots) {
        MPointArray points;
        MDoubleArray knots;
        for (int i = 0; i < cvs; ++i) {
            points.append(MPoint(x, 0.3 + 0.1 * i, z));
            knots.append(double(i));
        }
        MFnNurbsCurve fn;
        const MObject transform = fn.create(points, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
        const std::string name = "guide" + std::to_string(++n);
        MFnDependencyNode(transform).setName(name.c_str());
        MFnDependencyNode(fn.object()).setName((name + "Shape").c_str());
    }
}

}  // namespace fuzzscene
