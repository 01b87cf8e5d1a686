/*
 * Implements a Maya command that turns the curves prims of a USD stage into strands of an existing
 * fur node. Control runs from doIt through parseArguments, which fills the object list, path and
 * query flag, to findInputFurNode, which needs that list and sets the fur pointer and node that
 * later steps read. The stage is then opened and its curves prims are collected before any is
 * handled, because their number shapes the query answer. A query answers from the first prim and
 * adds nothing; otherwise AddCurvesFromNurbsCurveList runs once per prim.
 */
#include "MavoUsdToMavoCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFileObject.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>

#include <pxr/base/gf/matrix4d.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/xformCache.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MavoUsdFurAccess.h"
#include "YMavoFur.h"
#include "YMavoVertex.h"
#include "YmMavoHelpers.h"

PXR_NAMESPACE_USING_DIRECTIVE

const MString MavoUsdToMavoCmd::cmdString("MavoUsdToMavo");

namespace {

const char* const kUsdFlag = "-usd";
const char* const kUsdFlagLong = "-usdFilePath";

bool finite(float v) { return std::isfinite(v); }

}  // namespace

MavoUsdToMavoCmd::MavoUsdToMavoCmd() { setCommandString(cmdString); }
MavoUsdToMavoCmd::~MavoUsdToMavoCmd() = default;

void* MavoUsdToMavoCmd::creator() { return new MavoUsdToMavoCmd; }

MSyntax MavoUsdToMavoCmd::syntaxCreator() {
    MSyntax syntax;
    syntax.addFlag(kUsdFlag, kUsdFlagLong, MSyntax::kString);
    // In query mode Maya flags normally take no argument; this keeps the path mandatory with the
    // flag, since a query has to open the file too.
    syntax.makeFlagQueryWithFullArgs(kUsdFlag, false);
    // Zero objects is legal syntax and the current selection is not used instead, so a call that
    // names no object parses, finds no fur node and fails in doIt.
    syntax.setObjectType(MSyntax::kSelectionList, 0);
    syntax.useSelectionAsDefault(false);
    syntax.enableQuery(true);
    syntax.enableEdit(false);
    return syntax;
}

MStatus MavoUsdToMavoCmd::undoIt() { return MS::kSuccess; }
MStatus MavoUsdToMavoCmd::redoIt() { return MS::kSuccess; }
// Maya does not keep a command that returns false here on its undo queue, so undoIt and redoIt
// have nothing to restore or repeat.
bool MavoUsdToMavoCmd::isUndoable() const { return false; }
bool MavoUsdToMavoCmd::hasSyntax() const { return true; }

MStatus MavoUsdToMavoCmd::parseArguments(const MArgList& arguments) {
    MStatus status;
    MArgDatabase db(syntax(), arguments, &status);
    if (!status) return status;
    isQuery = db.isQuery();
    // A call without the flag still parses; the path stays empty and doIt fails when it has no
    // stage to open.
    if (db.isFlagSet(kUsdFlag)) {
        db.getFlagArgument(kUsdFlag, 0, usdFilePath);
        MFileObject file;
        file.setRawFullName(usdFilePath);
        if (!file.exists()) {
            MGlobal::displayError("The -usdFilePath/-usd needs to reference a valid usd file path");
            return MS::kFailure;
        }
    }
    return db.getObjects(objects);
}

void MavoUsdToMavoCmd::findInputFurNode() {
    fur = nullptr;
    for (unsigned int i = 0; i < objects.length(); ++i) {
        MDagPath path;
        if (!objects.getDagPath(i, path)) continue;
        // Lets the caller name the transform above the fur shape as well as the shape itself.
        path.extendToShape();
        const MObject node = path.node();
        MString why;
        YMavoFur* found = MavoUsd::furFromFurNode(node, &why);
        // A reason is shown for each object that gives one, yet the search goes on, so errors may
        // appear although a later object supplies the fur node. The first one found wins.
        if (why.length() > 0) MGlobal::displayError(MString("ymMavoUsd: ") + why);
        if (found) {
            fur = found;
            furNode = node;
            return;
        }
    }
}

std::string MavoUsdToMavoQueryText(const VtArray<int>& firstCounts, size_t curvesPrims) {
    if (firstCounts.empty()) return std::string();
    // With one prim the second number is its curve count, otherwise the number of prims. Counts
    // {8, 8, 8} give "8, 3" for a single prim, but "8, 5" when the stage holds five prims.
    const size_t count = curvesPrims == 1 ? firstCounts.size() : curvesPrims;
    return std::to_string(firstCounts[0]) + ", " + std::to_string(count);
}

std::string MavoUsdToMavoQueryRefusal(const VtArray<int>& firstCounts, size_t points, size_t curvesPrims) {
    if (firstCounts.empty()) return "the first curves prim has no curves";
    const int first = firstCounts[0];
    // The test for less than 1 comes first, so a negative count never reaches the cast to size_t,
    // where it would wrap to a huge value.
    if (first < 1 || size_t(first) > points)
        return "the first curve counts " + std::to_string(first) + " vertices, but its prim holds " +
               std::to_string(points) + " points";
    // Every curve has at least one point: more curves than points is not a count the file holds.
    if (curvesPrims == 1 && firstCounts.size() > points)
        return "the prim counts " + std::to_string(firstCounts.size()) + " curves, but holds " +
               std::to_string(points) + " points";
    return std::string();
}

bool AddCurvesFromNurbsCurveList(UsdGeomCurves& curves, GfMatrix4d M, VtArray<int>& vertexCounts, YMavoFur& fur) {
    VtVec3fArray points;
    if (!curves.GetPointsAttr().Get(&points, UsdTimeCode::Default())) return false;
    const size_t numCurves = std::min(curves.GetCurveCount(UsdTimeCode::Default()), vertexCounts.size());
    // Index of the next unread point across all curves. It never passes points.size(), so the
    // unsigned subtraction in the check below cannot wrap. With counts {4, 0, 5} and 8 points, the
    // first curve takes 4, the second none, and the third stops the walk because only 4 are left.
    size_t index = 0;
    for (size_t c = 0; c < numCurves; ++c) {
        const int n = vertexCounts[c];
        // A negative count builds nothing; the walk cannot tell where later curves start, so it
        // stops there, as it does when the points run out.
        if (n < 0 || size_t(n) > points.size() - index) break;
        std::vector<YMavoVertex> vertices(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k, ++index) {
            const GfVec3f& p = points[index];
            // The loop header still advances both k and index, so a skipped point keeps its slot
            // with the vertex's initial position and later points stay aligned.
            if (!finite(p[0]) || !finite(p[1]) || !finite(p[2])) continue;
            const double x = p[0], y = p[1], z = p[2];
            double xo = x * M[0][0] + y * M[1][0] + z * M[2][0] + M[3][0];
            double yo = x * M[0][1] + y * M[1][1] + z * M[2][1] + M[3][1];
            double zo = x * M[0][2] + y * M[1][2] + z * M[2][2] + M[3][2];
            const double h = x * M[0][3] + y * M[1][3] + z * M[2][3] + M[3][3];
            // An affine matrix gives h = 1, so the division matters only for projective ones; h =
            // 0 leaves the coordinates undivided.
            if (h != 0.0) {
                xo /= h;
                yo /= h;
                zo /= h;
            }
            vertices[size_t(k)].position = Yvec3<float>(float(xo), float(yo), float(zo));
        }
        if (n != 0) fur.addStrand(vertices, 27, 1.0f, 1.0f);
    }
    return true;
}

MStatus MavoUsdToMavoCmd::doIt(const MArgList& arguments) {
    if (!parseArguments(arguments)) return MS::kFailure;
    findInputFurNode();
    // Queries pass through here too, so they also need a fur node among the objects.
    if (!fur) return MS::kFailure;

    MDagPath meshPath;
    YmMavoHelpers::findMeshNodeFromFurNode(furNode, meshPath);
    const MMatrix t = meshPath.isValid() ? meshPath.exclusiveMatrix() : MMatrix();
    // Both libraries use row vectors with the translation in row 3, so elements are copied without
    // transposing.
    GfMatrix4d T;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) T[i][j] = t(i, j);

    // A missing path, a file USD cannot read (a usdc among them) or a stage that does not open
    // fails and leaves the groom as it was.
    UsdStageRefPtr stage = usdFilePath.length() > 0 ? UsdStage::Open(usdFilePath.asChar()) : UsdStageRefPtr();
    if (!stage) {
        MGlobal::displayError(MString("MavoUsdToMavo: cannot open the USD stage \"") + usdFilePath + "\"");
        return MS::kFailure;
    }
    std::vector<UsdGeomCurves> prims;
    for (const UsdPrim& prim : stage->Traverse())
        if (prim.IsA<UsdGeomCurves>()) prims.emplace_back(prim);
    if (prims.empty()) {
        MGlobal::displayWarning("USD Stage does not contain any curves to convert into a fur node.");
        return MS::kSuccess;
    }
    UsdGeomXformCache cache(UsdTimeCode::Default());
    for (UsdGeomCurves& curves : prims) {
        VtArray<int> counts;
        if (!curves.GetCurveVertexCountsAttr().Get(&counts, UsdTimeCode::Default())) return MS::kFailure;
        if (isQuery) {
            // The answer sizes the caller's groom: it gives only counts the file's points can fill.
            VtVec3fArray points;
            // The result of Get needs no check: if it fails, points stays empty and the refusal
            // below rejects whatever the first count is.
            curves.GetPointsAttr().Get(&points, UsdTimeCode::Default());
            const std::string refusal = MavoUsdToMavoQueryRefusal(counts, points.size(), prims.size());
            if (!refusal.empty()) {
                MGlobal::displayError(MString("MavoUsdToMavo: ") + refusal.c_str());
                return MS::kFailure;
            }
            const std::string text = MavoUsdToMavoQueryText(counts, prims.size());
            setResult(MString(text.c_str()));
            return MS::kSuccess;
        }
        const GfMatrix4d L = cache.GetLocalToWorldTransform(curves.GetPrim());
        const GfMatrix4d M = L.GetInverse(nullptr, 0.0) * T;
        // A prim whose points cannot be read adds no strand and does not stop the prims after it.
        AddCurvesFromNurbsCurveList(curves, M, counts, *fur);
    }
    return MS::kSuccess;
}
