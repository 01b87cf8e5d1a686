/*
 * Turns a share of the strands on the selected fur nodes into NURBS curves, or trims a clump
 * region to the clumps whose curves start on selected mesh faces. A conversion runs in two passes:
 * the first picks strands and queues empty transforms on m_creation, the second builds curve
 * shapes under them and queues names on m_naming. Both passes walk the fur nodes in the same
 * order, so m_chosen and m_curveTransforms run in parallel, and m_groupOf ties a fur node to its
 * group and curve count. Undo and redo replay the two modifiers for a conversion, and stored
 * before and after lists for a trim.
 */
#include "YmMavoCurvesCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItSelectionList.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <ostream>
#include <string>

#include "YMavoBVH.h"
#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandCurves.h"
#include "YMavoStrandOperations.h"
#include "YMavoSubdPartition.h"
#include "YSubdF1Index.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"

const MString YmMavoCurvesCmd::cmdString("ymMavoCurves");

namespace {

// Printed for -help, for a call that names no operation and after a failed parse or refused
// argument. It is plain text, so a flag added in syntaxCreator needs its entry here by hand.
const char* const kHelpText =
    "ymMavoCurves\n\n    Generates curves from Fur nodes.\n\n    Use with selected Fur node(s).\n\nFlags -\n\n"
    "    -help/-h\n    Shows this help.\n\n    Conversion (from strands to curves) -\n\n"
    "        -convertUsingCurveRatio/-ccr <float ratio>\n        Convert this ratio [0.0..1.0] of existing strands to "
    "curves.\n        For example, if this is set to 0.2, 20% of the strands will be converted to curves.\n\n"
    "        -convertUsingCurveDensity/-ccd <float density>\n        Convert enough strands to reach this density "
    "value of curves.\n\n        -convertUsingCurveCount/-ccc <int count>\n        Convert this specific number of "
    "strands to curves.\n        NOTE: The result may not be exact - for example, if you ask to create 100 curves,\n"
    "        you may end up with 99 or 101.\n\n           -minimumStrandLength/-msl <float length>\n           Do "
    "not convert strands shorter than this length\n\n           -numCVs/-ncv <int number>\n           Sets the "
    "number of CVs on each generated curve. If not set, the curves default to using\n           the same number of "
    "CVs as the input strands.\n\n    Clump curves -\n\n        -cullClumpCurvesUsingSelectedFaces/-ccf\n        "
    "Cull clump curves using selected faces.\n        IMPORTANT: If you also have NURBS curves for the clumps, "
    "you'll need to delete them, and\n        then get new ones from Fur node (i.e. using ymMavoClump -rcc).\n\n"
    "            -clumpRegionName/-crn  <string name>\n            Which clump named region to use.  If none is "
    "given, then the default\n            region will be used.\n\n Examples -\n\n     // Convert 20% of the strands "
    "in the ymMavoFurnode1 and ymMavoFurnode2 fursets to curves\n    // with 6 CVs per curve, ignoring any strands "
    "shorter than 1.5cm.\n    ymMavoCurves -ccr 0.2 -msl 1.5 -ncv 6 ymMavoFurNode1 ymMavoFurNode2;\n\n    // "
    "Converts 50 of the strands on the ymMavoFurNode3 to curves.\n    ymMavoCurves -ccc 50 ymMavoFurNode3;\n";

// The tail of an error sentence: the caller puts the flag's name in front, hence the leading
// space.
const char* const kConversionOnly =
    " option must be used with -convertUsingCurveRatio, -convertUsingCurveDensity, or -convertUsingCurveCount.";

}  // namespace

YmMavoCurvesCmd::YmMavoCurvesCmd() { setCommandString(cmdString); }

YmMavoCurvesCmd::~YmMavoCurvesCmd() {}

void* YmMavoCurvesCmd::creator() { return new YmMavoCurvesCmd; }

// parseArguments looks the flags up by the spellings given here, so a renamed flag has to be
// changed in both places.
MSyntax YmMavoCurvesCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-ccr", "-convertUsingCurveRatio", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-ccd", "-convertUsingCurveDensity", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-ccc", "-convertUsingCurveCount", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-msl", "-minimumStrandLength", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-ncv", "-numCVs", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-ccf", "-cullClumpCurvesUsingSelectedFaces", __LINE__);
    yMavoAddCommandFlag(s, "-crn", "-clumpRegionName", __LINE__, MSyntax::kString);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoCurvesCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

// Reduces the flags to one value of m_operation. Ratio, density and count exclude each other,
// -help wins over them, and a call without an operation becomes a help call. Other methods compare
// against kByRatio, so the order of the enum matters: values from kByRatio up work on the scene,
// kNone and kHelp do not.
MStatus YmMavoCurvesCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    // This check comes before -help is looked at, so a refusal here fails the call even when help
    // was asked for.
    if (!yMavoRealFlagsAreNumbers(cmdString, db, {"-ccr", "-ccd", "-msl"})) return MS::kFailure;
    m_operation = kNone;
    if (db.isFlagSet("-help")) {
        m_operation = kHelp;
        return MS::kSuccess;
    }
    // Returns true when the flag is absent as well as when it claims the free slot; only a second
    // operation gives false. With -ccr 0.2 -ccc 50 the ratio sets m_operation first, the count
    // then finds it taken and the parse fails.
    const auto operation = [&](const char* flag, int op) {
        if (!db.isFlagSet(flag)) return true;
        if (m_operation != kNone) {
            MGlobal::displayError("Only one operation can be executed at a time.");
            return false;
        }
        m_operation = op;
        return true;
    };
    if (!operation("-convertUsingCurveRatio", kByRatio)) return MS::kFailure;
    if (m_operation == kByRatio) YMAVO_REPORT_STATUS(db.getFlagArgument("-convertUsingCurveRatio", 0, m_curveRatio));
    if (!operation("-convertUsingCurveDensity", kByDensity)) return MS::kFailure;
    if (m_operation == kByDensity)
        YMAVO_REPORT_STATUS(db.getFlagArgument("-convertUsingCurveDensity", 0, m_curveDensity));
    if (!operation("-convertUsingCurveCount", kByCount)) return MS::kFailure;
    if (m_operation == kByCount) YMAVO_REPORT_STATUS(db.getFlagArgument("-convertUsingCurveCount", 0, m_curveCount));
    // Taken before the cull can overwrite m_operation. -msl and -ncv are therefore accepted when a
    // conversion flag stands beside -ccf, but refused with -ccf alone.
    const bool converting = m_operation >= kByRatio;
    if (db.isFlagSet("-minimumStrandLength")) {
        if (!converting) {
            MGlobal::displayError(MString("The -minimumStrandLength") + kConversionOnly);
            return MS::kFailure;
        }
        YMAVO_REPORT_STATUS(db.getFlagArgument("-minimumStrandLength", 0, m_minimumStrandLength));
    }
    // Without this flag m_numCVs keeps its initial -1, which later means that a curve takes one CV
    // from each vertex of its strand.
    if (db.isFlagSet("-numCVs")) {
        if (!converting) {
            MGlobal::displayError(MString("The -numCVs") + kConversionOnly);
            return MS::kFailure;
        }
        YMAVO_REPORT_STATUS(db.getFlagArgument("-numCVs", 0, m_numCVs));
    }
    // The cull replaces a conversion given with it.
    m_clumpRegionName.clear();
    if (db.isFlagSet("-cullClumpCurvesUsingSelectedFaces")) {
        m_operation = kCull;
        if (db.isFlagSet("-clumpRegionName"))
            YMAVO_REPORT_STATUS(db.getFlagArgument("-clumpRegionName", 0, m_clumpRegionName));
    }
    YMAVO_REPORT_STATUS(db.getObjects(m_selection));
    if (m_operation == kNone) m_operation = kHelp;
    return MS::kSuccess;
}

// The steps of a conversion depend on each other: the fur nodes are found, strands are picked and
// transforms queued, the memory need is checked, the transforms are made, and then the curves are
// built and named.
MStatus YmMavoCurvesCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    if (m_operation == kHelp) {
        printHelp();
        return MS::kSuccess;
    }
    if (m_operation == kCull) {
        // Its refusals are reported; what it trimmed before one stays trimmed, and the call succeeds.
        cullClumpCurvesUsingSelectedFaces();
        return MS::kSuccess;
    }
    if (!findFurNodes()) return MS::kFailure;
    createCurvesFromFurPre();
    // The queued transforms enter the scene only at the modifier's doIt: a refusal leaves the scene as it
    // was.
    if (!curvesFitMemory()) return MS::kFailure;
    YMAVO_REPORT_STATUS(m_creation.doIt());
    // Builds shapes under the transforms that m_creation has just made, and only queues the names;
    // m_naming therefore runs after it.
    createCurvesFromFur();
    YMAVO_REPORT_STATUS(m_naming.doIt());
    return MS::kSuccess;
}

// Weighs the control points and knots of the chosen strands against what the process can hold. An
// MPoint is four doubles and a knot one, so 1000 strands at 10 CVs need 1000 * 10 * 40 = 400000
// bytes. The factors are widened to 64 bits before multiplying, so large requests do not wrap at
// 32 bits. Without a CV count there is nothing to weigh and the answer is true.
bool YmMavoCurvesCmd::curvesFitMemory() const {
    if (m_numCVs <= 0) return true;
    // Every curve made stays in the scene with its control points and knots.
    const std::uint64_t need =
        std::uint64_t(m_chosen.size()) * std::uint64_t(m_numCVs) * (sizeof(MPoint) + sizeof(double));
    const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
    // A bound of zero is taken as no limit to compare with, and the request goes ahead.
    if (bound == 0 || need <= bound) return true;
    yMavoMsg << yMavoError << "ymMavoCurves -- " << m_chosen.size() << " curves of " << m_numCVs
             << " CVs need at least " << need << " bytes; this process can hold " << bound
             << " bytes. Ask for fewer CVs with -numCVs." << std::endl;
    return false;
}

// Replays the recorded work without parsing or picking strands again. m_creation goes first
// because m_naming renames the nodes it brings back.
MStatus YmMavoCurvesCmd::redoIt() {
    if (m_operation == kCull) {
        // Forward order matters if a fur node has two records: the later one started from the
        // earlier one's result and must have the last word.
        for (const Cull& cull : m_culls) storeClumps(cull, true);
        return MS::kSuccess;
    }
    if (m_operation >= kByRatio) {
        YMAVO_REPORT_STATUS(m_creation.doIt());
        YMAVO_REPORT_STATUS(m_naming.doIt());
    }
    return MS::kSuccess;
}

// Mirrors redoIt: names are taken back before the nodes that carry them, and trims are undone from
// the last to the first, so a fur node with two records ends at its earliest state.
MStatus YmMavoCurvesCmd::undoIt() {
    if (m_operation == kCull) {
        for (auto c = m_culls.rbegin(); c != m_culls.rend(); ++c) storeClumps(*c, false);
        return MS::kSuccess;
    }
    if (m_operation < kByRatio) return MS::kSuccess;
    // Undo would remove the groups with whatever they hold by now, so it is refused once curves
    // have been added to them or taken out.
    if (!doCurveGroupsMatchCurveCount()) {
        yMavoCommandError(cmdString, "Cannot undo this operation.");
        return MS::kFailure;
    }
    YMAVO_REPORT_STATUS(m_naming.undoIt());
    YMAVO_REPORT_STATUS(m_creation.undoIt());
    return MS::kSuccess;
}

// Compares totals only. Two groups made with 3 and 2 curves must still have 5 children between
// them; after one curve is deleted the sum is 4 and the answer is false. A group that can no
// longer be reached adds nothing to the sum.
bool YmMavoCurvesCmd::doCurveGroupsMatchCurveCount() const {
    unsigned int children = 0;
    for (unsigned int g = 0; g < m_groups.length(); ++g) {
        MStatus status;
        MFnDagNode group(m_groups[g], &status);
        if (status) children += group.childCount();
    }
    return children == m_curveTransforms.length();
}

// The shape and transform arrays run in parallel: later passes read m_furShapes[f] and
// m_furTransforms[f] with the same index.
MStatus YmMavoCurvesCmd::findFurNodes() {
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_selection, found);
    m_furPaths = found.paths;
    m_furShapes = found.shapes;
    m_furTransforms = found.transforms;
    if (m_furShapes.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoCurves: please select a Fur node." << std::endl;
        return MS::kFailure;
    }
    return MS::kSuccess;
}

// First pass: queues a group for each usable fur node and an empty transform for each strand that
// is enabled, falls within the requested share and is long enough. A strand and its transform are
// appended together, which keeps m_chosen[j] and m_curveTransforms[j] about the same curve.
void YmMavoCurvesCmd::createCurvesFromFurPre() {
    m_groups.clear();
    m_curveTransforms.clear();
    m_chosen.clear();
    m_curvesPerFur.clear();
    // Every fur node starts as passed over. The entry is replaced only when its group is queued,
    // so each early continue below leaves -1 for the second pass to see.
    m_groupOf.assign(m_furShapes.length(), -1);
    for (unsigned int f = 0; f < m_furShapes.length(); ++f) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[f]);
        const YMavoFur* fur = node ? node->fur(true) : nullptr;
        if (!fur) continue;
        const std::uint64_t n = fur->numStrands();
        MPlugArray sources;
        // Asks for the plug that feeds inputMesh. A fur node with nothing connected there is
        // passed over.
        MFnDependencyNode(m_furShapes[f]).findPlug("inputMesh", true).connectedTo(sources, true, false);
        if (sources.length() == 0) continue;
        MStatus status;
        // World-space points need the mesh's path: a function set on the bare node has no world.
        MDagPath meshPath;
        if (!MFnDagNode(sources[0].node()).getPath(meshPath)) continue;
        MFnMesh mesh(meshPath, &status);
        if (!status) continue;
        // The density map: one weight per mesh vertex, found at the vertex nearest each strand's root,
        // both in world space.
        const MPlug mapPlug = MFnDependencyNode(sources[0].node()).findPlug("CurveDensityMap", true, &status);
        // findPlug fails on a mesh that lacks the attribute; that simply means there is no map.
        const bool useMap = status && !mapPlug.isNull();
        MDoubleArray weights;
        YMavoBVH::PointsPartition vertices;
        if (useMap) {
            MObject data;
            YMAVO_REPORT_STATUS(mapPlug.getValue(data));
            // Without data the weights stay empty, so no vertex number passes the length test
            // below and the strands are judged without a weight.
            if (!data.isNull()) weights = MFnDoubleArrayData(data).array();
            MPointArray points;
            YMAVO_REPORT_STATUS(mesh.getPoints(points, MSpace::kWorld));
            for (unsigned int v = 0; v < points.length(); ++v)
                vertices.points.emplace_back(Yvec3<float>(float(points[v].x), float(points[v].y), float(points[v].z)), v);
            vertices.build(16);
        }
        bool exceeds = false;
        const YMavoCurveRequest request = m_operation == kByRatio    ? YMavoCurveRequest::kRatio
                                          : m_operation == kByDensity ? YMavoCurveRequest::kDensity
                                                                      : YMavoCurveRequest::kCount;
        // One double carries whichever of the three values was asked for; `request` tells
        // yMavoCurveShare how to read it.
        const double value =
            m_operation == kByRatio ? m_curveRatio : m_operation == kByDensity ? m_curveDensity : double(m_curveCount);
        double share = yMavoCurveShare(request, value, fur->density(), n, exceeds);
        if (exceeds) {
            if (request == YMavoCurveRequest::kRatio)
                yMavoMsg << yMavoWarn << "ymMavoCurves -- Requested curve ratio " << m_curveRatio
                         << " is greater than 1.0 (over 100%.) " << std::endl;
            else if (request == YMavoCurveRequest::kDensity)
                yMavoMsg << yMavoWarn << "ymMavoCurves -- Requested curve density " << m_curveDensity
                         << " is greater than the fur density " << fur->density() << std::endl;
            else
                yMavoMsg << yMavoWarn << "ymMavoCurves -- Requested number of curves " << m_curveCount
                         << " is greater than the number available strands " << n << std::endl;
            // Asking for too much draws a warning, not a refusal: a ratio of 1.5 is carried out as
            // 1.0.
            share = 1.0;
        }
        const MObject group = m_creation.createNode("transform", MObject::kNullObj, &status);
        YMAVO_REPORT_STATUS(status);
        // The same number indexes m_groups and m_curvesPerFur, whose entry is pushed at the end of
        // this body, so nothing in between may leave the body early. With three fur nodes of which
        // the second has no mesh, m_groupOf becomes 0, -1, 1.
        m_groupOf[f] = int(m_groups.length());
        m_groups.append(group);
        int count = 0;
        for (const YMavoStrand* strand : fur->strands()) {
            if (!strand->isEnabled()) continue;
            const std::uint64_t index = strand->index();
            // A null pointer stands for no weight at all, which is different from a painted weight
            // of zero.
            const double* weight = nullptr;
            double w = 0.0;
            if (useMap && !vertices.bvh.empty()) {
                YMavoBVH::SearchRecord nearest;
                const Yvec3<float> root = strand->getVertexWorld(0).position;
                // A map shorter than the mesh's vertex list has no weight past its end.
                if (YMavoBVH::FindNearest(nearest, vertices, vertices.bvh, root.data()) && nearest.index >= 0) {
                    // The search answers with a position in `points`; the mesh vertex number is
                    // the second half of the pair stored there.
                    const unsigned int vertex = vertices.points[std::size_t(nearest.index)].second;
                    if (vertex < weights.length()) {
                        w = weights[vertex];
                        weight = &w;
                    }
                }
            }
            // The choice rests on the strand's index, the total and the share, not on how many
            // were taken so far, so the number of curves may miss a requested count.
            if (!yMavoStrandInCurveShare(index, n, share, strand->densityScale(), weight)) continue;
            const double length = double(strand->length());
            // NaN compares false with any minimum and would slip through without its own test. A
            // strand exactly at the minimum is kept.
            if (std::isnan(length) || length < m_minimumStrandLength) continue;
            const MObject transform = m_creation.createNode("transform", group, &status);
            YMAVO_REPORT_STATUS(status);
            m_chosen.push_back(strand);
            m_curveTransforms.append(transform);
            ++count;
        }
        m_curvesPerFur.push_back(count);
    }
}

// Second pass: j runs on through m_chosen across all fur nodes, while k restarts at 1 for each and
// serves the names. With counts 2 and 3, the second fur node's first curve has k = 1 and j = 2.
void YmMavoCurvesCmd::createCurvesFromFur() {
    std::size_t j = 0;
    for (unsigned int f = 0; f < m_furShapes.length(); ++f) {
        // A fur node passed over (no mesh to grow on) has no group and no curves.
        if (m_groupOf[f] < 0) continue;
        // Names derive from the fur node's transform: furA gives furA_group, furA_curve1 and
        // furA_curveShape1.
        const MString base = MFnDependencyNode(m_furTransforms[f]).name();
        YMAVO_REPORT_STATUS(m_naming.renameNode(m_groups[unsigned(m_groupOf[f])], base + "_group"));
        const int count = m_curvesPerFur[std::size_t(m_groupOf[f])];
        for (int k = 1; k <= count; ++k, ++j) {
            const YMavoStrand& strand = *m_chosen[j];
            MPointArray points;
            // Zero and negative counts both take the strand's own vertices, in line with
            // curvesFitMemory, which skips its check for them.
            if (m_numCVs > 0) {
                YmMavoHelpers::getSamplePointsOnStrand(strand, m_numCVs, points);
            } else {
                for (std::size_t v = 0; v < strand.numVertices(); ++v) {
                    const Yvec3<float>& p = strand.vertices()[v];
                    points.append(MPoint(p.x, p.y, p.z, 1.0));
                }
            }
            // Maya expects CVs + degree - 1 knots for an open curve, so 6 CVs at degree 3 go with
            // 8 knots.
            const std::vector<double> knotValues = yMavoClampedCubicKnots(points.length());
            MDoubleArray knots;
            for (const double t : knotValues) knots.append(t);
            MObject transform = m_curveTransforms[unsigned(j)];
            MStatus status;
            MFnNurbsCurve curve;
            // Given a transform as parent, create returns the new shape; the transform is
            // therefore renamed through the array and the shape through this result.
            const MObject shape =
                curve.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, transform, &status);
            // When no curve could be built the transform stays and is still named, so the child
            // count that undo checks holds.
            YMAVO_REPORT_STATUS(status);
            YMAVO_REPORT_STATUS(m_naming.renameNode(transform, base + "_curve" + double(k)));
            if (status && !shape.isNull())
                YMAVO_REPORT_STATUS(m_naming.renameNode(shape, base + "_curveShape" + double(k)));
        }
    }
}

// Writes one side of a record back to the fur node. Clump lists and clump curves are stored
// together because entry i of both describes the same clump. A fur node that can no longer be
// found is left out.
void YmMavoCurvesCmd::storeClumps(const Cull& cull, bool after) const {
    YmMavoFurNode* node = YmMavoFurNode::furNode(cull.furShape);
    if (!node) return;
    node->clumps(after ? cull.clumpsAfter : cull.clumpsBefore, m_clumpRegionName, nullptr);
    node->clumpCurves(after ? cull.curvesAfter : cull.curvesBefore, m_clumpRegionName, nullptr);
}

// Keeps a clump when the surface point nearest to its curve's first point lies on a selected face.
// For each fur node the region is read, filtered into the after lists, stored and recorded.
void YmMavoCurvesCmd::cullClumpCurvesUsingSelectedFaces() {
    m_culls.clear();
    MStatus status;
    for (MItSelectionList item(m_selection, MFn::kInvalid, &status); status && !item.isDone(); item.next()) {
        MDagPath path;
        MObject component;
        if (!item.getDagPath(path, component)) {
            yMavoCommandError(cmdString, "Must select either a fur node or the fur geo.");
            return;
        }
        path.extendToShape();
        MFnDependencyNode shape(path.node(), &status);
        YMAVO_REPORT_STATUS(status);
        // A mesh selected as a whole brings no component, so nothing is trimmed for it; faces have
        // to be selected.
        if (!status || path.node().apiType() != MFn::kMesh || component.isNull()) continue;
        // The fur nodes handled below are fed by this mesh, and the faces of their surface are
        // matched to its polygons by number.
        std::set<std::uint32_t> faces;
        for (MItMeshPolygon polygon(path, component, &status); status && !polygon.isDone(); polygon.next())
            faces.insert(std::uint32_t(polygon.index()));
        const std::vector<MObject> furShapes = yMavoFurNodesFedBy(path.node());
        for (const MObject& furShape : furShapes) {
            YmMavoFurNode* node = YmMavoFurNode::furNode(furShape);
            YMavoFur* fur = node ? node->fur(true) : nullptr;
            if (!fur) continue;
            YMavoSubdPartition& partition = fur->subdPartition();
            // nearestPoint below searches this partition, so it has to match the current surface
            // first.
            partition.update();
            Cull cull;
            cull.furShape = furShape;
            cull.clumpsBefore = node->clumps(m_clumpRegionName, nullptr);
            cull.curvesBefore = node->clumpCurves(m_clumpRegionName, nullptr);
            // The loop pairs clump i with curve i, which has no meaning when the counts differ.
            if (cull.clumpsBefore.size() != cull.curvesBefore.size()) {
                yMavoCommandError(cmdString, "Fur node has mismatch between number of clumps (" +
                                                 std::to_string(cull.clumpsBefore.size()) +
                                                 ") and number of clump curves (" +
                                                 std::to_string(cull.curvesBefore.size()) + ")");
                return;
            }
            // Kept clumps close up and are renumbered: if only clumps 1 and 3 of 5 qualify, they
            // become 0 and 1. A root for which no nearest point is found is dropped like one on an
            // unselected face.
            for (std::size_t i = 0; i < cull.curvesBefore.size(); ++i) {
                const std::vector<Yvec3<float>>& curve = cull.curvesBefore[i];
                // A curve without points has no root to lie on a selected face.
                if (curve.empty()) continue;
                // The stored curves are in world space, the fur's surface in its own.
                const Yvec3<float>& root = curve.front();
                const Yvec3<float> local = YMavoStrandOperations::worldToFur(*fur, Yvec3<double>(root.x, root.y, root.z));
                Yvec3<float> point;
                YSubdF1Index index;
                Yvec2<float> uv;
                if (!partition.nearestPoint(point, index, uv, local) || !faces.count(index.face())) continue;
                cull.clumpsAfter.push_back(cull.clumpsBefore[i]);
                cull.curvesAfter.push_back(curve);
            }
            // Storing comes before recording because the next line moves the lists out of `cull`.
            storeClumps(cull, true);
            m_culls.push_back(std::move(cull));
        }
    }
}
