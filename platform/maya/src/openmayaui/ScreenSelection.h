#pragma once
// What a rectangle of a view's port shows: the DAG objects whose drawn geometry meets it, as the host's
// selection tools pick them.
#include <maya/MDagPath.h>
#include <maya/MMatrix.h>

#include <vector>

namespace MayaInternal {

struct PortRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // port coordinates from the lower left, x0 <= x1, y0 <= y1
};

struct ScreenHit {
    MDagPath transform;  // the picked shape's transform
    double depth = 0;    // nearest normalised depth of the shape's parts inside the rectangle
};

// Visible, non-template, non-intermediate shapes meeting the rectangle, one hit per transform. Meshes are
// tested face by face, NURBS curves along their length, other shapes by the faces of their bounding box;
// parts reaching behind the camera are left out.
std::vector<ScreenHit> objectsInPortRect(const MMatrix& viewProjection, int width, int height,
                                         const PortRect& rect);

}  // namespace MayaInternal
