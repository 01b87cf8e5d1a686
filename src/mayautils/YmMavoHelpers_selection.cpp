// The helpers that read the active selection and follow paths down to shapes, and the ray cast onto a
// mesh that the picking tools share.
#include "YmMavoHelpers.h"

#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItSelectionList.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <cmath>

namespace {

const char* const kThisFile = "src/mayautils/YmMavoHelpers";

// A node that the function set cannot attach to counts as no match. The name is compared whole, so
// a node of a derived type does not match its base type's name, unlike the hasFn() test in
// filterSelectionByType.
bool typeNameIs(const MObject& node, const MString& typeName) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    return status && fn.typeName() == typeName;
}

// Walks `selection`; items that are shapes (or transforms over one shape) are tested themselves,
// other items, when `searchBelow` is set, by everything under them breadth first.
template <class Matches>
bool filterSelection(const MSelectionList& selection, bool searchBelow, MFn::Type iteratorFilter,
                     MDagPathArray& paths, Matches matches) {
    for (MItSelectionList it(selection); !it.isDone(); it.next()) {
        MDagPath path;
        // Selected items without a DAG path, such as plain dependency nodes, are passed over and
        // are no error.
        if (!it.getDagPath(path)) continue;
        MDagPath shape(path);
        // The path is extended on a copy, because `path` must still name the selected item itself
        // when the walk below starts from it.
        if (shape.extendToShape()) {
            // A shape that does not match ends the work on this item; nothing is searched under it
            // even with `searchBelow` set.
            if (matches(shape)) paths.append(shape);
            continue;
        }
        if (!searchBelow) continue;
        MItDag dag;
        if (!dag.reset(path, MItDag::kBreadthFirst, iteratorFilter)) continue;
        for (; !dag.isDone(); dag.next()) {
            MDagPath below;
            if (dag.getPath(below) && matches(below)) paths.append(below);
        }
    }
    // Matches are appended and `paths` is not cleared here, so entries the caller passed in count
    // towards the answer too.
    return paths.length() > 0;
}

}  // namespace

namespace YmMavoHelpers {

// Items without a DAG path are left out, so positions in `paths` can differ from positions in the
// selection. An empty selection gives an empty array and success.
MStatus getSelectedDagPaths(MDagPathArray& paths) {
    paths.clear();
    MSelectionList selection;
    const MStatus status = MGlobal::getActiveSelectionList(selection);
    if (!status) return status;
    for (unsigned i = 0; i < selection.length(); ++i) {
        MDagPath path;
        if (selection.getDagPath(i, path)) paths.append(path);
    }
    return MStatus::kSuccess;
}

// Unlike getSelectedDagPaths, finding nothing is a failure here.
MStatus findSelectedDagNodesByTypeName(MString typeName, std::vector<MDagPath>& paths) {
    paths.clear();
    MDagPathArray selected;
    const MStatus status = getSelectedDagPaths(selected);
    if (!status) return status;
    for (unsigned i = 0; i < selected.length(); ++i) {
        MDagPath path = selected[i];
        MDagPath shape(path);
        // A transform over a single shape is tested and returned as that shape; otherwise the
        // item's own path is kept, so a transform can still match by its own type name.
        if (shape.extendToShape()) path = shape;
        if (typeNameIs(path.node(), typeName)) paths.push_back(path);
    }
    return paths.empty() ? MStatus::kFailure : MStatus::kSuccess;
}

// The type serves twice: it filters the walk below an item, and the predicate applies it to the
// shapes that are tested without a walk.
bool filterSelectionByType(const MSelectionList& selection, MFn::Type type, bool searchBelow, MDagPathArray& paths) {
    return filterSelection(selection, searchBelow, type, paths,
                           [type](const MDagPath& path) { return path.node().hasFn(type); });
}

// A type name has no iterator filter to match it, so kInvalid lets the walk visit the nodes
// unfiltered and the predicate alone decides.
bool filterSelectionByTypeName(const MSelectionList& selection, MString typeName, bool searchBelow,
                               MDagPathArray& paths) {
    return filterSelection(selection, searchBelow, MFn::kInvalid, paths,
                           [&typeName](const MDagPath& path) { return typeNameIs(path.node(), typeName); });
}

// Replaces the contents of `paths`. A path without shapes directly below it comes back as the
// single entry, so the result is not empty in that case.
void extendPathToShapes(MDagPathArray& paths, const MDagPath& path) {
    unsigned count = 0;
    if (!path.numberOfShapesDirectlyBelow(count) || count == 0) {
        paths = MDagPathArray(1, path);
        return;
    }
    // Each slot starts as a copy of the parent path and is extended in place. A failed extension
    // restores the slot, which the next shape then reuses: with three shapes of which the second
    // fails, slots 0 and 1 hold the first and third, and the length is cut to 2.
    paths = MDagPathArray(count, path);
    unsigned found = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (paths[found].extendToShapeDirectlyBelow(i))
            ++found;
        else
            paths[found] = path;
    }
    paths.setLength(found);
}

// Reads one item of the selection, which may be spelled as several strings, and gathers the
// indices of those strings whose component type is `type`. The node name is written for each
// string parsed, matching or not, so the last one stays.
MStatus getSelectedComponents(ComponentType type, MString& nodeName, MIntArray& indices, int item) {
    nodeName = MString();
    indices.clear();
    MSelectionList selection;
    MStatus status = MGlobal::getActiveSelectionList(selection);
    if (!status) return status;
    MStringArray strings;
    // A negative item names nothing; the host would read it as a huge index.
    if (item < 0) return MStatus::kFailure;
    status = selection.getSelectionStrings(unsigned(item), strings);
    if (!status) return status;
    for (unsigned i = 0; i < strings.length(); ++i) {
        ComponentType found = kComponentNone;
        MIntArray range;
        // For "pCube1.vtx[3:5]" this yields kComponentVertex and 3, 4, 5. A range that the parser
        // refuses leaves `range` empty and so adds nothing.
        parseSelectionString(strings[i], nodeName, &found, &range);
        if (found != type) continue;
        for (unsigned k = 0; k < range.length(); ++k) indices.append(range[k]);
    }
    return MStatus::kSuccess;
}

// Casts a ray in world space and returns the nearest hit with a smooth normal. The ray is followed
// only along `direction`, not backwards.
MStatus findPointOnMesh(MFnMesh& mesh, const MPoint& source, const MVector& direction, MPoint& hitPoint,
                        MVector& normal) {
    MFloatPoint hit;
    int face = -1, triangle = -1;
    float b1 = 0.0f, b2 = 0.0f;
    MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
    MStatus status;
    const bool found = mesh.closestIntersection(MFloatPoint(float(source.x), float(source.y), float(source.z)),
                                                MFloatVector(float(direction.x), float(direction.y), float(direction.z)),
                                                nullptr, nullptr, false, MSpace::kWorld, 9999.9f, false, &accel, hit,
                                                nullptr, &face, &triangle, &b1, &b2, 1e-6f, &status);
    if (!status) return status;
    // A miss is told apart from a hit by the status; the zero point and normal only keep the
    // outputs defined.
    if (!found) {
        hitPoint = MPoint(0.0, 0.0, 0.0, 1.0);
        normal = MVector(0.0, 0.0, 0.0);
        return MStatus::kFailure;
    }
    int vertices[3];
    status = mesh.getPolygonTriangleVertices(face, triangle, vertices);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return status;
    }
    MVector n[3];
    for (int k = 0; k < 3; ++k) mesh.getVertexNormal(vertices[k], false, n[k], MSpace::kWorld);
    // The first two barycentric weights belong to the triangle's first two vertices, and the third
    // is what is left of 1: weights 0.2 and 0.3 give the last normal 0.5.
    const double w1 = b1, w2 = b2;
    MVector blend = w1 * n[0] + w2 * n[1] + (1.0 - w1 - w2) * n[2];
    const double squared = blend * blend;
    // Opposed vertex normals can cancel out. A blend that short is returned as it is, since
    // dividing by its length would be meaningless.
    if (squared > 1e-20) blend = blend / std::sqrt(squared);
    hitPoint = MPoint(double(hit.x), double(hit.y), double(hit.z), 1.0);
    normal = blend;
    return MStatus::kSuccess;
}

}  // namespace YmMavoHelpers
