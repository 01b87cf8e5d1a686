/*
 * Tests the enabled strands of one fur node against a mesh volume and returns the indices of those
 * on the requested side as the command's result. doIt parses the arguments, takes the first fur
 * node and the first mesh among the given objects, lets a mesh named by flag replace the latter,
 * and hands over to redoIt. redoIt works from the members filled in those steps, so it relies on
 * them having run. For each strand it casts rays down from the vertices, and distinctHits turns
 * the hits of one ray into a count whose parity tells inside from outside.
 */
#include "YmMavoSelectCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVector.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItSelectionList.h>

#include <orvo/Yhmat3.h>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"

const MString YmMavoSelectCmd::cmdString("ymMavoSelect");

namespace {

const char* const kHelp =
    "ymMavoSelect\n\n    Select strands on a furnode.\n\n    Use with selected Fur node(s).\n\nFlags -\n"
    "    -help/-h\n"
    "        Shows this help.\n"
    "    -volume/-v <string meshName>\n"
    "        Select using a mesh volume. You can select either the strands that are inside\n"
    "    or outside the volume.\n"
    "    -inside/-in\n"
    "        Selects strands inside the selection volume (default)\n"
    "    -outside/-out\n"
    "        Selects strands outside the selection volume\n"
    "\n"
    "Examples -\n"
    "    ymMavoSelect -volume pSphereShape1 -inside furShape;\n"
    "    ymMavoSelect -outside furShape pSphere1;\n";

}  // namespace

YmMavoSelectCmd::YmMavoSelectCmd() { setCommandString(cmdString); }

YmMavoSelectCmd::~YmMavoSelectCmd() {}

void* YmMavoSelectCmd::creator() { return new YmMavoSelectCmd; }

MSyntax YmMavoSelectCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-v", "-volume", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-in", "-inside", __LINE__);
    yMavoAddCommandFlag(s, "-out", "-outside", __LINE__);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoSelectCmd::printHelp() const { yMavoShowCommandHelp(kHelp); }

std::size_t YmMavoSelectCmd::distinctHits(const std::vector<float>& hits) {
    // Hits come sorted along the ray, four coordinates each; a repeat sits next to its original.
    const std::size_t n = hits.size() / 4;
    std::size_t count = n;
    // The test runs before the decrement, so i goes from n - 1 down to 1 and hit 0 is never
    // compared with a predecessor. With no hit or one hit the body does not run, and the unsigned
    // index cannot wrap.
    for (std::size_t i = n; i-- > 1;) {
        bool same = true;
        // Only exactly equal coordinates make a repeat. Hits A, A, B give 3 - 1 = 2, which is
        // even, so the start point counts as outside.
        for (int c = 0; c < 4; ++c) same = same && hits[i * 4 + c] == hits[(i - 1) * 4 + c];
        count -= same;
    }
    return count;
}

MStatus YmMavoSelectCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return MS::kFailure;
    // Operation 2 runs the selection in redoIt, while 1 makes it print the help. With -help the
    // function returns before the objects are read.
    m_operation = 2;
    if (db.isFlagSet("-help")) {
        m_operation = 1;
        return MS::kSuccess;
    }
    // When both flags are given, -outside wins because it is tested last.
    if (db.isFlagSet("-inside")) m_inside = true;
    if (db.isFlagSet("-outside")) m_inside = false;
    if (db.isFlagSet("-volume")) {
        m_volumeGiven = true;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-volume", 0, m_meshName));
    }
    return db.getObjects(m_objects);
}

// Only the first fur node found is used. When there is none the members stay untouched, and redoIt
// reports the missing target.
void YmMavoSelectCmd::findFurNode() {
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_objects, found);
    if (found.length() == 0) return;
    m_furPath = found.paths[0];
    m_furShape = found.shapes[0];
    m_furTransform = found.transforms[0];
    m_furNode = found.nodes[0];
}

void YmMavoSelectCmd::findMeshNode() {
    for (MItSelectionList it(m_objects); !it.isDone(); it.next()) {
        MDagPath path;
        // Objects without a DAG path, and transforms that do not lead to a single shape, are
        // passed over rather than reported.
        if (!it.getDagPath(path) || !path.extendToShape()) continue;
        MStatus status;
        MFnMesh mesh(path, &status);
        if (!status) continue;
        m_meshPath = path;
        m_meshNode = path.node();
        return;
    }
}

MStatus YmMavoSelectCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    // The mesh found among the objects is the volume when -volume is absent. A valid named mesh
    // overwrites it below.
    findFurNode();
    findMeshNode();
    if (m_volumeGiven) {
        MSelectionList kept;
        // Looking the name up goes through the active selection, so the user's selection is saved
        // here. Both error branches only set the result and fall through, which lets the restore
        // below run in every case.
        MGlobal::getActiveSelectionList(kept);
        MStatus result = MS::kSuccess;
        MSelectionList named;
        // A name that matches nothing fails the selection; whatever was selected then is not the volume.
        if (MGlobal::selectByName(m_meshName, MGlobal::kReplaceList)) MGlobal::getActiveSelectionList(named);
        MDagPath path;
        if (named.length() == 0) {
            yMavoCommandError(cmdString, "Mesh name passed as input doesn't seen to exist.");
            result = MS::kFailure;
        } else if (!named.getDagPath(0, path) || !path.extendToShape() || !path.node().hasFn(MFn::kMesh)) {
            yMavoCommandError(cmdString, "Mesh name doesn't seem to be a mesh type.");
            result = MS::kFailure;
        } else {
            m_meshPath = path;
            m_meshNode = path.node();
        }
        MGlobal::setActiveSelectionList(kept);
        if (!result) return result;
    }
    return redoIt();
}

MStatus YmMavoSelectCmd::redoIt() {
    if (m_operation == 1) {
        printHelp();
        return MS::kSuccess;
    }
    if (!m_furPath.isValid() || !m_furNode) {
        yMavoCommandError(cmdString, "You must select or provide the furnode as target.");
        return MS::kFailure;
    }
    if (!m_meshPath.isValid()) {
        yMavoCommandError(cmdString, "You must select or provide a mesh for volume selection.");
        return MS::kFailure;
    }
    MStatus status;
    MFnMesh mesh(m_meshPath, &status);
    if (!status) {
        yMavoCommandError(cmdString, "Mesh provided is not valid.");
        return MS::kFailure;
    }
    const YMavoFur& fur = *m_furNode->fur(true);
    // Kept outside the loops so that all rays of this call share the same acceleration settings.
    MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
    // The mesh is met in world space, so the groom's own positions go through its surface
    // transformation first.
    const Yhmat3<double>& toWorld = fur.surfaceMatrix();
    MIntArray result;
    std::vector<float> hits;
    for (const YMavoStrand* strand : fur.strands()) {
        if (!strand->isEnabled()) continue;
        bool inside = false;
        // One vertex inside is enough, so the loop stops at the first. A strand without vertices
        // stays outside.
        for (std::size_t k = 0; k < strand->numVertices() && !inside; ++k) {
            const Yvec3<float>& local = strand->vertices()[k];
            // The point is a row vector and stands to the left of the matrix. It is widened to
            // double for the product and narrowed again for the ray.
            const Yvec3<double> w = Yvec3<double>(local.x, local.y, local.z) * toWorld;
            MFloatPointArray points;
            MStatus hitStatus;
            // The ray runs along world -Y for up to 1000 units and in that direction only, because
            // hits behind the vertex would spoil the parity. Sorted hits are requested since
            // distinctHits compares neighbours only.
            const bool hit = mesh.allIntersections(MFloatPoint(float(w.x), float(w.y), float(w.z), 1.0f),
                                                   MFloatVector(0.0f, -1.0f, 0.0f), nullptr, nullptr, false,
                                                   MSpace::kWorld, 1000.0f, false, &accel, true, points, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr, 1e-5f, &hitStatus);
            if (!hitStatus) {
                YMAVO_REPORT_STATUS(hitStatus);
                continue;
            }
            if (!hit) continue;
            hits.clear();
            for (unsigned int h = 0; h < points.length(); ++h)
                hits.insert(hits.end(), {points[h].x, points[h].y, points[h].z, points[h].w});
            // For a closed sphere, a vertex within it meets the surface once (odd, inside), one
            // above it twice (even, outside), and one below it not at all.
            inside = distinctHits(hits) % 2 == 1;
        }
        // With -outside this keeps the strands that had no vertex found inside. The strand's own
        // index is returned, not a running count, since disabled strands are skipped.
        if (inside == m_inside) result.append(int(strand->index()));
    }
    setResult(result);
    return MS::kSuccess;
}
