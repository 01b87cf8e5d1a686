// Scalp meshes from Maya polygon meshes, and their clip mask.
#include "MayaMeshUtils.h"

#include <cstdint>
#include <string>
#include <vector>

#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>

#include "../inc/DynamicAttrUtils.h"

using orvo::trelix::Mesh;

namespace {

void EmptyMesh(Mesh& mesh) {
    mesh.triangleEdges.clear();
    mesh.edges.clear();
    mesh.setNumVertices(0);
    mesh.setNumTriangles(0);
}

}  // namespace

bool ConvertFromMayaMesh(Mesh& mesh, MObject mayaMesh, const double* values, unsigned long count) {
    MStatus status;
    MFnMesh fnMesh(mayaMesh, &status);
    mesh.triangleEdges.clear();
    mesh.edges.clear();
    if (!status) {
        EmptyMesh(mesh);
        return false;
    }
    MPointArray points;
    fnMesh.getPoints(points, MSpace::kWorld);
    MIntArray counts, indices;
    fnMesh.getVertices(counts, indices);
    std::vector<std::uint32_t> polygonCounts(counts.length()), polygonIndices(indices.length());
    for (unsigned k = 0; k < counts.length(); ++k) polygonCounts[k] = static_cast<std::uint32_t>(counts[k]);
    for (unsigned k = 0; k < indices.length(); ++k) polygonIndices[k] = static_cast<std::uint32_t>(indices[k]);
    if (values && count) {
        std::vector<double> positions(static_cast<std::size_t>(points.length()) * 4);
        for (unsigned k = 0; k < points.length(); ++k) {
            positions[4 * k + 0] = points[k].x;
            positions[4 * k + 1] = points[k].y;
            positions[4 * k + 2] = points[k].z;
            positions[4 * k + 3] = points[k].w;
        }
        mesh.buildFromBuffers(polygonCounts.data(), polygonIndices.data(), polygonCounts.size(), values, count,
                              positions.data(), points.length(), 4, false);
    } else {
        mesh.buildTrianglesFromBuffers(polygonCounts.data(), polygonIndices.data(), polygonCounts.size(), false);
        mesh.setNumVertices(points.length());
        for (unsigned k = 0; k < points.length(); ++k) {
            mesh.vertices[3 * k + 0] = points[k].x;
            mesh.vertices[3 * k + 1] = points[k].y;
            mesh.vertices[3 * k + 2] = points[k].z;
        }
    }
    // The braids walk the scalp through its edge data, which packs vertex and triangle indices into
    // 20 and 22 bits: a larger scalp is refused whole.
    if (mesh.numVertices() > Mesh::MaxEdgeDataVertices || mesh.numTriangles() > Mesh::MaxEdgeDataTriangles) {
        // Mesh data handed over by a plug has no path of its own.
        const std::string name = fnMesh.fullPathName().asChar();
        const std::string text = "ConvertFromMayaMesh - the scalp mesh " + (name.empty() ? "" : name + " ") + "has " +
                                 std::to_string(mesh.numVertices()) + " vertices and " +
                                 std::to_string(mesh.numTriangles()) +
                                 " triangles; braid scalps hold at most 1048576 vertices and 4194304 triangles, "
                                 "so the scalp stays empty";
        MGlobal::displayWarning(text.c_str());
        EmptyMesh(mesh);
        return false;
    }
    return true;
}

MStatus GetVertexClipMaskPlug(MPlug& plug, MObject& meshNode) {
    MStatus status;
    MFnMesh fnMesh(meshNode, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnMesh::MFnMesh");
        return status;
    }
    if (!fnMesh.hasAttribute("VertexClipMask")) {
        MFnTypedAttribute fnAttr;
        MObject attribute = fnAttr.create("VertexClipMask", "", MFnData::kDoubleArray);
        fnAttr.setStorable(true);
        fnAttr.setWritable(true);
        fnAttr.setKeyable(true);
        fnMesh.addAttribute(attribute);
        MGlobal::executeCommand("makePaintable -attrType \"doubleArray\" \"mesh\" \"VertexClipMask\";", false, false);
    }
    plug = fnMesh.findPlug("VertexClipMask", false, &status);
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
    return status;
}

MStatus GetVertexClipMaskValues(MDoubleArray& values, MObject& meshNode) {
    MPlug plug;
    GetVertexClipMaskPlug(plug, meshNode);
    MStatus status;
    MObject data = plug.asMObject(&status);
    if (!status || data.isNull()) return MS::kFailure;
    MFnDoubleArrayData fnData(data, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDoubleArrayData::MFnDoubleArrayData");
        return status;
    }
    status = fnData.copyTo(values);
    if (!status) TRELIX_REPORT(status, "MFnDoubleArrayData::copyTo");
    return status;
}
