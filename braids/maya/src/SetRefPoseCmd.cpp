// Setting and checking the reference pose of braid curves and braid core nodes.
#include "SetRefPoseCmd.h"

#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MStringArray.h>

#include <vector>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"
#include "ConnectBraidWindMotionNodeCmd.h"
#include "MayaBraidCoreNode.h"
#include "MayaBraidUtils.h"
#include "core/BraidInput.h"

namespace {

const char* const kHelp =
    "ymMavoSetBraidRefPose\n\n"
    "    Initialize the reference pose of the braids from their current state.\n\n"
    "    The reference pose is used for computing the topology of the braid when\n"
    "    'Lock Topology' is enabled on a braid node.\n"
    "    This means the braid will maintain its shape when animated.\n\n"
    "    Use with selected braid nodes and/or curves.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -check/-c\n"
    "    Check if the reference poses are up-to-date (i.e. if they match the current\n"
    "    poses of the braid curves).\n"
    "    The reference poses will NOT be updated. Instead the command will return\n"
    "    the names of the curves whose reference pose is not up-to-date.\n\n"
    "    -checkExistenceOnly/-ceo\n"
    "    To be used with -check/-c.\n"
    "    Check that the braid curves have a valid reference pose, but do not compare it\n"
    "    against their current pose.\n\n";

// `Set` writes the reference pose, `Check` compares the stored pose with the current one, and
// `Existence` asks only whether a curve's stored pose is usable.
enum class Mode { Set, Check, Existence };

bool SameArrays(const orvo::trelix::CurveData& a, const orvo::trelix::CurveData& b) {
    // Exact: a NaN never equals, so a stored NaN is always out of date.
    auto same = [](const std::vector<double>& x, const std::vector<double>& y) {
        // Compared first because the loop below indexes both arrays by the length of `x`.
        if (x.size() != y.size()) return false;
        for (std::size_t k = 0; k < x.size(); ++k)
            if (!(x[k] == y[k])) return false;
        return true;
    };
    // All six arrays must match, so a change in normals or radii alone makes the pose out of date
    // even when the CVs are the same.
    return same(a.cvs, b.cvs) && same(a.knots, b.knots) && same(a.normalValues, b.normalValues) &&
           same(a.normalParams, b.normalParams) && same(a.radiusValues, b.radiusValues) &&
           same(a.radiusParams, b.radiusParams);
}

}  // namespace

SetRefPoseCommand::~SetRefPoseCommand() = default;

void* SetRefPoseCommand::Creator() {
    return new SetRefPoseCommand;
}

MSyntax SetRefPoseCommand::GetSyntax() {
    MSyntax syntax = BraidHelpSyntax();
    syntax.addFlag("-c", "-check");
    syntax.addFlag("-ceo", "-checkExistenceOnly");
    return syntax;
}

void SetRefPoseCommand::showHelp() {
    MGlobal::displayInfo(kHelp);
}

// Runs in two passes: the selection is first sorted into curves and core nodes, then each group is
// written or checked according to the mode. Bad arguments, `-ceo` without `-c` and a selection
// with neither kind of node all end before anything is written.
MStatus SetRefPoseCommand::doIt(const MArgList& args) {
    const BraidCommandArgs parsed(syntax(), args);
    if (!parsed.status) {
        showHelp();
        return parsed.status;
    }
    if (parsed.help) {
        showHelp();
        return MS::kSuccess;
    }
    const bool check = parsed.db.isFlagSet("-c");
    const bool existence = parsed.db.isFlagSet("-ceo");
    if (existence && !check) {
        MGlobal::displayError("Option -checkExistenceOnly/-ceo can only be used with -check/-c.");
        showHelp();
        return MS::kFailure;
    }
    // `-ceo` is tested first because it is accepted only together with `-c`; testing `check` first
    // would never reach `Existence`.
    const Mode mode = existence ? Mode::Existence : check ? Mode::Check : Mode::Set;

    std::vector<MDagPath> cores, curves;
    for (const MDagPath& path : BraidCommandShapePaths(parsed.db, false)) {
        MStatus status;
        MFnDependencyNode fn(path.node(), &status);
        if (!status) continue;
        // `userNode` gives null for nodes that are not plug-in nodes, and the cast of a null
        // pointer is null, so built-in shapes drop out here.
        if (dynamic_cast<MayaBraidCoreNode*>(fn.userNode())) cores.push_back(path);
        if (path.node().hasFn(MFn::kNurbsCurve) && IsBraidCurve(path.node())) curves.push_back(path);
    }
    if (cores.empty() && curves.empty()) {
        MGlobal::displayError("Requires a ymBraidCore node or a valid braid curve.");
        showHelp();
        return MS::kFailure;
    }

    MStringArray failing;
    double count = 0;
    for (const MDagPath& path : curves) {
        MObject curve = path.node();
        orvo::trelix::CurveData current, reference, stored;
        GetCurveAttributes(current, curve);
        const MMatrix world = path.inclusiveMatrix();
        double matrix[4][4];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrix[r][c] = world[r][c];
        // Computed in every mode from the current curve and its world matrix. `Set` stores exactly
        // this result and `Check` compares against it, so both must keep using the same
        // conversion.
        orvo::trelix::UpdateRefCurve(reference, current, matrix);
        if (mode == Mode::Set) {
            SetRefCurveAttributes(reference, curve);
            count += 1;
            continue;
        }
        GetRefCurveAttributes(stored, curve);
        // `cvs` holds four doubles per point. An array of 16 doubles gives 4 points, the fewest
        // accepted, and then needs at least 6 knots, which is the Maya knot count of a cubic curve
        // with 4 CVs. An empty stored pose gives 0 points and is invalid.
        const std::size_t points = stored.cvs.size() / 4;
        const bool valid = points > 3 && stored.knots.size() >= points + 2;
        // An invalid pose is listed in both checking modes; the comparison is made only for a
        // valid one and only in `Check`.
        if (!valid || (mode == Mode::Check && !SameArrays(stored, reference)))
            failing.append(path.fullPathName());
    }
    for (const MDagPath& path : cores) {
        MStatus status;
        MFnDependencyNode fn(path.node(), &status);
        if (!status) continue;
        // Not tested for null, since the first pass put only nodes that passed this same cast into
        // `cores`.
        auto* core = dynamic_cast<MayaBraidCoreNode*>(fn.userNode());
        if (mode == Mode::Set) {
            const int written = core->initRefAttributesFromCurrentPose();
            // A negative result means the node refused the update. It is reported and the loop
            // goes on, so it neither lowers `count` nor stops the remaining nodes.
            if (written < 0)
                MGlobal::displayError("Could not update ref. pose. Make sure 'lock topology' is disabled.");
            else
                count += written;
        } else if (mode == Mode::Check && !core->refCurvesAreUpToDate()) {
            failing.append(path.fullPathName());
        }
    }
    if (mode == Mode::Set) {
        MString message;
        message += count;
        MGlobal::displayInfo(message + " braid curve(s) updated");
    } else {
        // The names are the command's result, so an empty array tells a calling script that no
        // listed problem was found.
        setResult(failing);
    }
    return MS::kSuccess;
}
