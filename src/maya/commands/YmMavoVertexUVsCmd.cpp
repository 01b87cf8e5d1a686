/*
 * Adds a UV attribute to the strand vertices of selected fur nodes and fills it from the UVs of
 * selected meshes. doIt turns the flags into bits of m_operations, sorts the selection into fur
 * and mesh paths, and hands over to redoIt, which creates before it projects, so that one call can
 * do both. For the projection each usable mesh is copied, in world space and with one UV set, into
 * a surface, and one spatial partition over all the surfaces serves every fur node. A fur node
 * whose attribute is absent or unsuitable gets a warning, and the loop goes on to the next.
 */
#include "YmMavoVertexUVsCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <string>
#include <vector>

#include "YMavoFur.h"
#include "YMavoSubd.h"
#include "YMavoVertexUVs.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"

const MString YmMavoVertexUVsCmd::cmdString("ymMavoVertexUVs");

namespace {

const char* const kHelp =
    "ymMavoVertexUVs\n\n    Add and edit per-vertex UV sets on fur nodes.\n\n    Use with selected Fur node(s).\n\n"
    "Flags -\n"
    "    -help/-h\n"
    "        Shows this help.\n"
    "    -create/-c\n"
    "        Create the vertex UV attribute (one UV per strand vertex).\n"
    "    -attrName/-an <string name>\n"
    "        Name of the vertex UV attribute (default VertexUV).\n"
    "    -projectOntoMesh/-pom\n"
    "        Initialize the vertex UV attribute from a mesh UV set.\n"
    "        Strand vertices are projected onto the selected meshes and their UVs interpolated\n"
    "        from the corners of the nearest mesh face.\n"
    "    -uvSetName/-uvs <string name>\n"
    "        The mesh UV set to project (default: the mesh's current UV set).\n";

// Compares nodes, not paths, so two instances of one shape count as the same entry and the path
// found first is the one kept.
bool contains(const MDagPathArray& paths, const MDagPath& path) {
    for (unsigned int i = 0; i < paths.length(); ++i)
        if (paths[i].node() == path.node()) return true;
    return false;
}

}  // namespace

YmMavoVertexUVsCmd::YmMavoVertexUVsCmd() {}

YmMavoVertexUVsCmd::~YmMavoVertexUVsCmd() {}

void* YmMavoVertexUVsCmd::creator() { return new YmMavoVertexUVsCmd; }

MSyntax YmMavoVertexUVsCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-c", "-create", __LINE__);
    yMavoAddCommandFlag(s, "-an", "-attrName", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-pom", "-projectOntoMesh", __LINE__);
    yMavoAddCommandFlag(s, "-uvs", "-uvSetName", __LINE__, MSyntax::kString);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoVertexUVsCmd::printHelp() const { yMavoShowCommandHelp(kHelp); }

// Creation and projection both ask here for the name, so a call that does both works on the same
// attribute, VertexUV when no name was given.
MString YmMavoVertexUVsCmd::attributeName() const {
    return m_attributeName.length() ? m_attributeName : MString("VertexUV");
}

// Fills m_operations with bits: 1 for help, 2 for create, 4 for project, so -create with
// -projectOntoMesh gives 6. Help returns before the selection is read and overrides the other
// flags. A failure to read the selection is returned to doIt, which then prints the help.
MStatus YmMavoVertexUVsCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return MS::kFailure;
    if (db.isFlagSet("-help")) {
        m_operations = 1;
        return MS::kSuccess;
    }
    if (db.isFlagSet("-create")) m_operations |= 2;
    if (db.isFlagSet("-projectOntoMesh")) m_operations |= 4;
    if (db.isFlagSet("-attrName")) YMAVO_REPORT_STATUS(db.getFlagArgument("-attrName", 0, m_attributeName));
    if (db.isFlagSet("-uvSetName")) YMAVO_REPORT_STATUS(db.getFlagArgument("-uvSetName", 0, m_uvSetName));
    MSelectionList objects;
    status = db.getObjects(objects);
    findFurAndMeshNodes(objects);
    return status;
}

// extendToShape lets a selected transform stand for its shape, and fails when the transform
// carries several shapes, which skips that entry. Selected nodes that are neither fur nodes nor
// meshes are passed over silently.
void YmMavoVertexUVsCmd::findFurAndMeshNodes(const MSelectionList& objects) {
    m_furPaths.clear();
    m_meshPaths.clear();
    for (unsigned int i = 0; i < objects.length(); ++i) {
        MDagPath path;
        if (!objects.getDagPath(i, path) || !path.extendToShape()) continue;
        MFnDependencyNode fn(path.node());
        if (fn.typeId() == YmMavoFurNode::id) {
            if (!contains(m_furPaths, path)) m_furPaths.append(path);
        } else if (fn.typeName() == "mesh") {
            if (!contains(m_meshPaths, path)) m_meshPaths.append(path);
        }
    }
}

MStatus YmMavoVertexUVsCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    if (m_operations == 1) {
        printHelp();
        return MS::kSuccess;
    }
    // 6 is create (2) or project (4). With neither flag set the call does nothing and still
    // succeeds.
    if (m_operations & 6) redoIt();
    return MS::kSuccess;
}

// Creation has to come first: projection looks the attribute up by name and does not make one.
MStatus YmMavoVertexUVsCmd::redoIt() {
    if (m_operations & 2) YMAVO_REPORT_STATUS(createUVsAttribute());
    if (m_operations & 4) YMAVO_REPORT_STATUS(projectOntoSurfaces());
    return MS::kSuccess;
}

MStatus YmMavoVertexUVsCmd::createUVsAttribute() {
    if (m_furPaths.length() == 0) {
        MGlobal::displayError("ymMavoVertexUVs -create error: no fur node has been selected.");
        return MS::kFailure;
    }
    for (unsigned int i = 0; i < m_furPaths.length(); ++i) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furPaths[i].node());
        if (node) YMavoVertexUVs::createAttribute(*node->fur(false), attributeName().asChar());
    }
    return MS::kSuccess;
}

MStatus YmMavoVertexUVsCmd::projectOntoSurfaces() {
    if (m_furPaths.length() == 0) {
        MGlobal::displayError("ymMavoVertexUVs -create error: no fur node has been selected.");
        return MS::kFailure;
    }
    if (m_meshPaths.length() == 0) {
        MGlobal::displayError("ymMavoVertexUVs -projectOntoMesh error: no mesh has been selected.");
        return MS::kFailure;
    }
    std::vector<YMavoSubd> surfaces;
    // Room for all meshes is reserved up front, so adding a surface does not move those already
    // built.
    surfaces.reserve(m_meshPaths.length());
    for (unsigned int i = 0; i < m_meshPaths.length(); ++i) {
        MStatus status;
        MFnMesh mesh(m_meshPaths[i], &status);
        if (!status) continue;
        MStringArray sets;
        if (!mesh.getUVSetNames(sets) || sets.length() == 0) continue;
        // The mesh's current UV set is the default, and the requested set replaces it only where
        // this mesh has a set of that name. With -uvSetName fur and two meshes of which one has
        // such a set, the other is still projected, from its own current set. The first set serves
        // when there is no current one.
        MString set = mesh.currentUVSetName();
        for (unsigned int k = 0; k < sets.length(); ++k)
            if (sets[k] == m_uvSetName) set = m_uvSetName;
        if (set.length() == 0) set = sets[0];
        MIntArray counts, connects;
        mesh.getVertices(counts, connects);
        std::vector<std::uint32_t> faceCounts(counts.length()), faceIndices(connects.length());
        for (unsigned int k = 0; k < counts.length(); ++k) faceCounts[k] = std::uint32_t(counts[k]);
        for (unsigned int k = 0; k < connects.length(); ++k) faceIndices[k] = std::uint32_t(connects[k]);
        MPointArray points;
        // World space brings meshes with different transforms into one common space for the
        // nearest-face search. It needs the function set made from a DAG path, as above; one made
        // from the bare node has no transform to apply.
        if (!mesh.getPoints(points, MSpace::kWorld)) {
            MGlobal::displayError("Could not fetch world space mesh points.");
            return MS::kFailure;
        }
        std::vector<double> xyzw;
        for (unsigned int k = 0; k < points.length(); ++k)
            xyzw.insert(xyzw.end(), {points[k].x, points[k].y, points[k].z, points[k].w});
        MIntArray uvCounts, uvIds;
        MFloatArray u, v;
        // The ids run per face corner and point into the u and v arrays, so a vertex on a UV seam
        // can have a different UV in each face.
        mesh.getAssignedUVs(uvCounts, uvIds, &set);
        mesh.getUVs(u, v, &set);
        std::vector<std::uint32_t> ids(uvIds.length());
        for (unsigned int k = 0; k < uvIds.length(); ++k) ids[k] = std::uint32_t(uvIds[k]);
        std::vector<float> us(u.length()), vs(v.length());
        for (unsigned int k = 0; k < u.length(); ++k) us[k] = u[k];
        for (unsigned int k = 0; k < v.length(); ++k) vs[k] = v[k];
        surfaces.emplace_back();
        YMavoSubd& s = surfaces.back();
        s.rebuildTopology(faceCounts.data(), faceIndices.data(), faceCounts.size());
        s.updateVertices(xyzw.data(), 4, static_cast<const double*>(nullptr));
        s.updateUVs(ids.data(), std::min(us.size(), vs.size()), us.data(), vs.data(), 1, 1);
    }
    if (surfaces.empty()) {
        MGlobal::displayError("ymMavoVertexUVs -projectOntoMesh error: could not find a valid mesh.");
        return MS::kFailure;
    }
    // Built after the last surface is filled, since it is made over the finished list, and shared
    // by the projections of all fur nodes below.
    YMavoMeshesPartition partition(surfaces);
    partition.initialize();
    const std::string name = attributeName().asChar();
    for (unsigned int i = 0; i < m_furPaths.length(); ++i) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furPaths[i].node());
        if (!node) continue;
        const std::string nodeName = MFnDependencyNode(m_furPaths[i].node()).name().asChar();
        switch (YMavoVertexUVs::project(*node->fur(false), name, surfaces, partition)) {
        case YMavoVertexUVs::Result::Missing:
            MGlobal::displayWarning(MString(("Skipping fur node " + nodeName + ": could not find attribute '" + name + "'").c_str()));
            break;
        case YMavoVertexUVs::Result::WrongType:
            MGlobal::displayWarning(
                MString(("Skipping fur node " + nodeName + ": attribute '" + name + "' has invalid type.").c_str()));
            break;
        case YMavoVertexUVs::Result::WrongDimension:
            MGlobal::displayWarning(MString(("Skipping fur node " + nodeName + ": dimension of attribute '" + name +
                                             "' does not match the number of vertices.")
                                                .c_str()));
            break;
        default:
            break;
        }
    }
    return MS::kSuccess;
}
