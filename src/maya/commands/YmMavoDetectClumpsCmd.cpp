#include "YmMavoDetectClumpsCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MProgressWindow.h>

#include <cstdio>
#include <new>
#include <sstream>

#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoDetectClumpsCmd_gloveTask.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"
#include "detail/YMavoRand48.h"

const MString YmMavoDetectClumpsCmd::cmdString("ymMavoDetectClumps");

namespace {

// The most k-means iterations one detection runs (as the USD library's clump computation does).
constexpr int kMostKMeansIterations = 1000;

const char* const kHelpText =
    "ymMavoDetectClumps\n"
    "\n"
    "    Detect clumps on one or more grooms.\n"
    "\n"
    "    Use with selected Fur node(s).\n"
    "\n"
    "Flags -\n"
    "\n"
    "    -help/-h\n"
    "    Shows this help.\n"
    "\n"
    "\n"
    "    -detectClumps0/-dc0\n"
    "    Detect clumps - Clears all clump information off the selected Fur node.\n"
    "\n"
    "\n"
    "    -detectClumps1/-dc1 <long maximumCount>\n"
    "    -detectClumps2/-dc2 <double maximumFraction>\n"
    "    Detect clumps automatically using \"multi-dimensional clustering\".\n"
    "    You provide the maximum number or clumps you want, either by using - \n"
    "        -dc1 with a maximum count, or\n"
    "        -dc2 with a maximum fraction [0.0-1.0] of the total number of strands.\n"
    "    What 'maximum' means is - the total number of clumps you actually get will\n"
    "    be at, or less than, the value you requested - because the clustering\n"
    "    algorithm often collapses results together.\n"
    "\n"
    "        -numIterations/-ni <long count>\n"
    "        Number of refinement iterations.\n"
    "        Fewer iterations give coarser results but are faster.\n"
    "        Default: 20\n"
    "\n"
    "        -comparisonMethod/-cm <string name>\n"
    "        Which part of the hairs are compared when looking for clumps.\n"
    "        Can be 'roots', 'tips', 'both' (that is, both roots and tips),\n"
    "        'triple' (checks roots, tips, and the midpoint), 'lowerhalf', 'upperhalf',\n"
    "        'lowerthird', 'upperthird', or 'all'.\n"
    "        Default: 'both'\n"
    "\n"
    "        -seed/-sd <long seed>\n"
    "        The random number seed used in clump detection.\n"
    "        Change this to change the clump detection results.\n"
    "        Default: 0\n"
    "\n"
    "        -subdivideExistingClumps/-sec\n"
    "        Subdivide the existing clumps by a certain number of clumps (-detectClumps1/-dc1),\n"
    "        or by a percentage of the clump's strands (-detectClumps2/-dc2).\n"
    "        (The -detectClumps1/-dc1 and -detectClumps2/-dc2 flags tell it how many\n"
    "        strands to subdivide the clumps into, either as a raw count, or as a percentage\n"
    "        of the strands in the clump).\n"
    "\n"
    "        -makeNurbsCurves/-mnc\n"
    "        Make NURBS curves for clumps,  (in addition to them being stored on the node.) \n"
    "\n"
    "        -doColour/-dc\n"
    "        Display each clump as a different colour.\n"
    "\n"
    "        -regionName/-rn <string name>\n"
    "        Name the clump detected results as a region.  If none is given, then the\n"
    "        default region will be used.\n"
    "\n"
    "        -minTipToRootFilter/-mtf <float distance>\n"
    "        Ignore all strands where the tip and root are at or below a certain distance\n"
    "        from eachother.\n"
    "\n"
    "        -minStrandLengthFilter/-mlf <float length>\n"
    "        Ignore all strands at or below a certain length.\n"
    "\n"
    "        -curveSegmentLen/-csl <float segmentLen>\n"
    "        Set the desired length between consecutive CVs of the output clump curves.\n"
    "\n"
    "\n"
    "    -detectClumps3/-dc3 <double radius>\n"
    "    Detect clumps automatically, using a 'smart clumping' algorithm. A\n"
    "    kernel is run, over all of the strands, near the tips, to detect\n"
    "    how they are clustered together. The 'radius' value is the radius of\n"
    "    an average clump of strands in your scene .. and you should probably\n"
    "    make a guess for this value, based on whay you see in the scene.\n"
    "    The number of clumps you get is determined by this process, and can't\n"
    "    be provided by you.\n"
    "\n"
    "        -numSubSamples/-nss <long count>\n"
    "        Sets number of strand span sub-samples to use.\n"
    "        Less saves memory, more sometimes gives a better result.\n"
    "        Suggested: 10\n"
    "        Default: 1\n"
    "\n"
    "        -penetration/-pen <float penetration>\n"
    "        *This option is still experimental and may be removed.*\n"
    "        Sets how deeply [0.0-1.0] the clump detecton should search inside the\n"
    "        mass of strands, to find more clumps.  A value of 0.0 means don't search\n"
    "        inside the mass of strands and to look for clumps mostly on the surface.\n"
    "        Higher values mean to search inside the groom more deeply.  Warning: High\n"
    "        values may actually give less clumps, and will always run a lot more slow.\n"
    "        Suggested: 0.0 (or some low value)\n"
    "        Default: 0.0\n"
    "\n"
    "        -makeNurbsCurves/-mnc\n"
    "        Make NURBS curves for clumps,  (in addition to them being stored on the node.) \n"
    "\n"
    "        -doColour/-dc\n"
    "        Display each clump as a different colour.\n"
    "\n"
    "        -regionName/-rn <string name>\n"
    "        Name the clump detected results as a region.  If none is given, then the\n"
    "        default region will be used.\n"
    "\n"
    "        -minTipToRootFilter/-mtf <float distance>\n"
    "        Ignore all strands where the tip and root are at or below a certain distance\n"
    "        from eachother.\n"
    "\n"
    "        -minStrandLengthFilter/-mlf <float length>\n"
    "        Ignore all strands at or below a certain length.\n"
    "\n"
    "        -curveSegmentLen/-csl <float segmentLen>\n"
    "        Set the desired length between consecutive CVs of the output clump curves.\n"
    "\n"
    "\n"
    "Examples -\n"
    "\n"
    "    // Clears all clumps on the selected Fur node.\n"
    "    ymMavoDetectClumps -dc0;\n"
    "\n"
    "    // Creates clumps on the selected Fur node; the number of clumps will be 1% of the total number of hair strands;  and create a guide curve for each clump\n"
    "    ymMavoDetectClumps -dc2 0.01 -mnc;\n"
    "\n"
    "    // Creates 100 clumps on the selected Fur node. Does not create guide curves for the clumps - you could use this if you were going to create Quimbo rods to drive the clumps instead.\n"
    "    ymMavoDetectClumps -dc1 100;\n"
    "\n"
    "    // As above, but ignores any strands shorter than 1.5.\n"
    "    ymMavoDetectClumps -dc1 100 -mtf 1.5;\n";

// The region's attribute name: the default region's own, or "<base>_<region>".
MString regionAttribute(const char* base, const MString& region) {
    return region.length() == 0 ? MString(base) : MString(base) + "_" + region;
}

// Ends the progress window when this run shows it.
struct ProgressWindow {
    bool shown = false;
    void status(const char* text, int progress) {
        if (!shown) return;
        MProgressWindow::setProgressStatus(text);
        MProgressWindow::setProgress(progress);
    }
    // True when the user cancelled: the window is closed and the run stops.
    bool cancelled() {
        if (!shown || !MProgressWindow::isCancelled()) return false;
        end();
        return true;
    }
    void end() {
        if (shown) MProgressWindow::endProgress();
        shown = false;
    }
    ~ProgressWindow() { end(); }
};

}  // namespace

YmMavoDetectClumpsCmd::YmMavoDetectClumpsCmd() { setCommandString(cmdString); }

YmMavoDetectClumpsCmd::~YmMavoDetectClumpsCmd() {}

void* YmMavoDetectClumpsCmd::creator() { return new YmMavoDetectClumpsCmd; }

MSyntax YmMavoDetectClumpsCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-dc0", "-detectClumps0", __LINE__);
    yMavoAddCommandFlag(s, "-dc1", "-detectClumps1", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-dc2", "-detectClumps2", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-dc3", "-detectClumps3", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-ni", "-numIterations", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-cm", "-comparisonMethod", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-sd", "-seed", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-mnc", "-makeNurbsCurves", __LINE__);
    yMavoAddCommandFlag(s, "-dc", "-doColour", __LINE__);
    yMavoAddCommandFlag(s, "-sec", "-subdivideExistingClumps", __LINE__);
    yMavoAddCommandFlag(s, "-rn", "-regionName", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-mtf", "-minTipToRootFilter", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-mlf", "-minStrandLengthFilter", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-csl", "-curveSegmentLen", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-nss", "-numSubSamples", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-pen", "-penetration", __LINE__, MSyntax::kDouble);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoDetectClumpsCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

MStatus YmMavoDetectClumpsCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    if (!yMavoRealFlagsAreNumbers(cmdString, db, {"-dc2", "-dc3", "-mtf", "-mlf", "-csl", "-pen"}))
        return MS::kFailure;
    m_operation = kHelp;
    m_parameters = YmMavoDetectClumps::Context();
    if (db.isFlagSet("-help")) return MS::kSuccess;
    int i = 0;
    double d = 0.0;
    MString text;
    if (db.isFlagSet("-detectClumps0")) {
        m_operation = kClear;
        m_parameters.process() = 0;
    }
    if (db.isFlagSet("-detectClumps1") && db.getFlagArgument("-detectClumps1", 0, i)) {
        m_operation = kCount;
        m_parameters.process() = 1;
        m_parameters.desiredStrandCount(static_cast<std::uint64_t>(static_cast<std::int64_t>(i)));
    }
    if (db.isFlagSet("-detectClumps2") && db.getFlagArgument("-detectClumps2", 0, d)) {
        m_operation = kFraction;
        m_parameters.process() = 2;
        m_parameters.desiredStrandFraction(float(d));
    }
    if (db.isFlagSet("-detectClumps3") && db.getFlagArgument("-detectClumps3", 0, d)) {
        m_operation = kGlove;
        m_parameters.process() = 3;
        m_parameters.gloveRadius() = float(d);
    }
    if (db.isFlagSet("-numSubSamples") && db.getFlagArgument("-numSubSamples", 0, i))
        m_parameters.gloveNumSubSamples() = i;
    if (db.isFlagSet("-penetration") && db.getFlagArgument("-penetration", 0, d))
        m_parameters.glovePenetration() = float(d);
    if (db.isFlagSet("-seed") && db.getFlagArgument("-seed", 0, i)) m_parameters.seed() = i;
    if (db.isFlagSet("-numIterations") && db.getFlagArgument("-numIterations", 0, i)) {
        // K-means ends by itself once an iteration moves no strand to another clump; this bounds one
        // that keeps moving (a strand that rounding sends back and forth), each a pass over every strand.
        if (i > kMostKMeansIterations) {
            yMavoMsg << yMavoWarn << "ymMavoDetectClumps -- -numIterations " << i << " is more than the "
                     << kMostKMeansIterations << " k-means iterations run; " << kMostKMeansIterations
                     << " are run (k-means stops early once no strand changes clump)." << std::endl;
            i = kMostKMeansIterations;
        }
        m_parameters.numIterations() = i;
    }
    if (db.isFlagSet("-makeNurbsCurves")) m_parameters.doMakeNurbsCurves() = true;
    if (db.isFlagSet("-doColour")) m_parameters.doColour() = true;
    if (db.isFlagSet("-subdivideExistingClumps")) m_parameters.doSubdivideExistingClumps() = true;
    if (db.isFlagSet("-regionName") && db.getFlagArgument("-regionName", 0, text))
        m_parameters.clumpRegionName() = text.asChar();
    if (db.isFlagSet("-minTipToRootFilter") && db.getFlagArgument("-minTipToRootFilter", 0, d)) {
        m_parameters.useMinTipToRootDistanceFilter() = true;
        m_parameters.minTipToRootDistance(float(d));
    }
    if (db.isFlagSet("-minStrandLengthFilter") && db.getFlagArgument("-minStrandLengthFilter", 0, d)) {
        m_parameters.useMinStrandLengthFilter() = true;
        m_parameters.minStrandLength(float(d));
    }
    if (db.isFlagSet("-curveSegmentLen") && db.getFlagArgument("-curveSegmentLen", 0, d))
        m_parameters.curveSegmentLen(float(d));
    if (db.isFlagSet("-comparisonMethod") && db.getFlagArgument("-comparisonMethod", 0, text)) {
        int subset = 0;
        if (!YmMavoDetectClumps::PositionSubsetFromKeyword(text.asChar(), subset)) {
            yMavoCommandError(cmdString,
                              std::string("Detect clumps comparison method '") + text.asChar() + "' unknown");
            return MS::kFailure;
        }
        m_parameters.strandVertexPositionSubset() = subset;
    }
    return db.getObjects(m_selection);
}

MStatus YmMavoDetectClumpsCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    if (m_operation == kHelp) {
        printHelp();
        return MS::kSuccess;
    }
    findFurNode();
    // A run that reported an error fails, so that scripts see it.
    try {
        return clumpDetection();
    } catch (const std::bad_alloc&) {
        // The sizes the run checks fit, but the machine may still refuse them; the progress window
        // closed as the stack unwound.
        yMavoCommandError(cmdString,
                          "Not enough memory to detect the clumps with these settings; the run was stopped.");
        return MS::kFailure;
    }
}

void YmMavoDetectClumpsCmd::findFurNode() {
    m_furTransform = MObject::kNullObj;
    m_furShape = MObject::kNullObj;
    for (unsigned int i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path) || !path.extendToShape()) continue;
        if (MFnDependencyNode(path.node()).typeId() != YmMavoFurNode::id) continue;
        if (!m_furShape.isNull()) {
            yMavoCommandWarning(cmdString, "More than one Fur node selected. Choosing first one only.");
            return;
        }
        m_furShapePath = path;
        m_furShape = path.node();
        MDagPath transform(path);
        transform.pop();
        m_furTransform = transform.node();
    }
}

MStatus YmMavoDetectClumpsCmd::clumpDetection() {
    if (m_furShape.isNull() || m_furTransform.isNull()) {
        yMavoCommandError(cmdString, "No Fur node selected.");
        return MS::kFailure;
    }
    return m_parameters.process() == 0 ? clearClumps() : detectClumps();
}

MStatus YmMavoDetectClumpsCmd::clearClumps() {
    const MString region(m_parameters.clumpRegionName().c_str());
    MFnDependencyNode fn(m_furShape);
    const char* const bases[] = {"clumpIndex", "clumpCVs", "clumpNumCVs"};
    const MObject declared[] = {YmMavoFurNode::ia_clumpIndexArray, YmMavoFurNode::ia_clumpCurveCVs,
                                YmMavoFurNode::ia_clumpCurveNumCVs};
    for (int k = 0; k < 3; ++k) {
        MStatus status;
        MPlug plug;
        if (region.length() == 0) {
            plug = MPlug(m_furShape, declared[k]);
        } else {
            const MString name = regionAttribute(bases[k], region);
            if (!fn.hasAttribute(name)) continue;
            plug = fn.findPlug(name, true, &status);
            YMAVO_REPORT_STATUS(status);
            if (!status) continue;
        }
        YMAVO_REPORT_STATUS(plug.setMObject(MObject::kNullObj));
    }
    return MS::kSuccess;
}

MStatus YmMavoDetectClumpsCmd::detectClumps() {
    using namespace YmMavoDetectClumps;
    YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShape);
    YMavoFur* fur = node ? node->fur(true) : nullptr;
    if (!fur) {
        yMavoCommandError(cmdString, "No Fur node selected.");
        return MS::kFailure;
    }
    const std::vector<int> goodIds = GoodStrands(*fur, m_parameters);
    if (goodIds.empty()) {
        yMavoCommandError(cmdString,
                          "There are not enough suitable strands to use on the selected Fur node. "
                          "Check your filter settings (-minTipToRootFilter, -minStrandLengthFilter), and "
                          "make sure there are "
                          "enabled strands.");
        return MS::kFailure;
    }

    // Existing clumps of the region. A damaged array is refused before anything changes.
    const MString region(m_parameters.clumpRegionName().c_str());
    ClumpRecords existing;
    {
        MFnDependencyNode fn(m_furShape);
        const MString name = regionAttribute("clumpIndex", region);
        MStatus status;
        MPlug plug;
        bool found = true;
        if (region.length() == 0) {
            plug = MPlug(m_furShape, YmMavoFurNode::ia_clumpIndexArray);
        } else if (fn.hasAttribute(name)) {
            plug = fn.findPlug(name, true, &status);
            YMAVO_REPORT_STATUS(status);
            found = bool(status);
        } else {
            found = false;
        }
        const MObject data = found ? plug.asMObject(&status) : MObject::kNullObj;
        if (found && status && !data.isNull()) {
            MFnIntArrayData arrayFn(data, &status);
            YMAVO_REPORT_STATUS(status);
            const MIntArray values = status ? arrayFn.array() : MIntArray();
            std::vector<int> copy(values.length());
            for (unsigned int i = 0; i < values.length(); ++i) copy[i] = values[i];
            std::size_t damagedAt = 0;
            if (!ReadClumpRecords(copy.data(), copy.size(), existing, damagedAt)) {
                std::ostringstream text;
                text << "The clump records of attribute '" << name.asChar() << "' are damaged at position "
                     << damagedAt << " (count " << copy[damagedAt] << ", " << copy.size() - damagedAt - 1
                     << " values left); nothing was detected.";
                yMavoCommandError(cmdString, text.str());
                return MS::kFailure;
            }
        }
    }
    if (existing.empty() && m_parameters.doSubdivideExistingClumps()) {
        yMavoMsg << yMavoError
                 << "YmMavoCmd::detectClumpsOld() - Cannot subdivide since there are no existing clumps yet."
                 << std::endl;
        return MS::kFailure;
    }
    // Densities: a run without a mesh goes on without them; values that do not fit the mesh stop it.
    std::vector<float> densities;
    if (getConnectedSkinMeshNodeAttributes(m_furShape, densities).statusCode() == MS::kInvalidParameter)
        return MS::kFailure;

    std::fprintf(stderr, "ymMavoDetectClumps -- Starting..\n");
    ProgressWindow progress;
    if (MProgressWindow::reserve()) {
        progress.shown = true;
        MProgressWindow::setTitle("Detecting Clumps");
        MProgressWindow::setInterruptable(true);
        MProgressWindow::setProgressStatus("--------------------------------------------------");
        MProgressWindow::setProgressRange(0, 5);
        MProgressWindow::startProgress();
        progress.status("Starting..", 0);
    }
    progress.status("Build clumps..", 1);

    std::vector<YKMeanDomain> domains;
    if (m_parameters.doSubdivideExistingClumps()) {
        domains.push_back(OriginalClumpsDomain(*fur, existing, m_parameters));
        if (progress.cancelled()) return MS::kFailure;
    }
    if (m_parameters.process() == 1 || m_parameters.process() == 2) {
        YMavoRand48 random;
        BuildInitialKMeansByProbability(goodIds, *fur, densities, existing, m_parameters, domains, random);
        if (progress.cancelled()) return MS::kFailure;
        for (YKMeanDomain& domain : domains) {
            if (!domain.isLocked()) RefineDomain(domain, *fur, densities, m_parameters);
            if (progress.cancelled()) return MS::kFailure;
        }
    } else if (m_parameters.process() == 3) {
        if (!BuildAllKMeansByGloveFit(goodIds, *fur, m_parameters, domains)) return MS::kFailure;
    }
    if (progress.cancelled()) return MS::kFailure;
    SortDomains(domains);
    // Each guide curve point is held in world space and again as the node stores it, and once more
    // with its knot by a Maya curve; a segment length far below the strands' would not fit.
    {
        const std::uint64_t points = ClumpRegionPointCount(*fur, domains, m_parameters.curveSegmentLen());
        const std::uint64_t perPoint =
            sizeof(Yvec3<double>) + sizeof(Yvec3<float>) +
            (m_parameters.doMakeNurbsCurves() ? sizeof(MPoint) + sizeof(double) : 0);
        const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
        if (bound != 0 && points * perPoint > bound) {
            std::ostringstream text;
            text << "The clump curves at segment length " << m_parameters.curveSegmentLen() << " have "
                 << points << " points in all and need at least " << points * perPoint
                 << " bytes; this process can hold " << bound
                 << " bytes. Use a longer -curveSegmentLen; nothing was detected.";
            yMavoCommandError(cmdString, text.str());
            return MS::kFailure;
        }
    }

    std::size_t valid = 0, invalid = 0;
    CountCandidates(domains, valid, invalid);
    if (valid > 0) {
        yMavoMsg << yMavoInfo << "ymMavoDetectClumps -- report - \n    " << goodIds.size() << " good strands\n    "
                 << valid << " valid clumps\n    " << invalid << " invalid clumps\n    "
                 << int(float(goodIds.size()) / float(valid)) << " strands per clump (average)" << std::endl;
    } else {
        yMavoCommandError(cmdString, "No valid clumps detected.");
    }

    progress.status("Identifying clumps..", 2);
    std::fprintf(stderr, "ymMavoDetectClumps -- Identifying clumps..\n");
    if (m_parameters.doColour()) ColourStrandsByClump(*fur, domains);
    if (progress.cancelled()) return MS::kFailure;

    progress.status("Making clump curves..", 3);
    std::fprintf(stderr, "ymMavoDetectClumps -- Making clump curves..\n");
    // The last chance to cancel comes before the write: a run that reports failure has written nothing.
    if (progress.cancelled()) return MS::kFailure;
    MStringArray names;
    setFurNodeAttributes(m_furShape, domains, m_parameters.doMakeNurbsCurves(), region,
                         m_parameters.curveSegmentLen(), names);

    progress.status("Done.", 4);
    std::fprintf(stderr, "ymMavoDetectClumps -- Done.\n");
    progress.end();
    setResult(names);
    return MS::kSuccess;
}

namespace YmMavoDetectClumps {

MStatus getConnectedSkinMeshNodeAttributes(MObject& furNode, std::vector<float>& densities) {
    densities.clear();
    YmMavoFurNode* node = YmMavoFurNode::furNode(furNode);
    YMavoFur* fur = node ? node->fur(false) : nullptr;
    if (!fur) return MS::kFailure;
    MDagPath meshPath;
    if (!YmMavoHelpers::findMeshNodeFromFurNode(furNode, meshPath)) {
        yMavoMsg << yMavoError << "ymMavoDetectClumps -- " << MFnDependencyNode(furNode).name().asChar() << " -"
                 << " Could not find necesarry input mesh node." << std::endl;
        return MS::kFailure;
    }
    MStatus status;
    MFnMesh mesh(meshPath, &status);
    YMAVO_REPORT_STATUS(status);
    if (!status) return status;
    MPointArray points;
    YMAVO_REPORT_STATUS(mesh.getPoints(points, MSpace::kWorld));
    MPlug plug = mesh.findPlug("clumpDensityScales", true, &status);
    if (!status || plug.isNull()) return MS::kSuccess;
    const MObject data = plug.asMObject(&status);
    if (!status || data.isNull()) return MS::kSuccess;
    MFnDoubleArrayData fn(data, &status);
    YMAVO_REPORT_STATUS(status);
    if (!status) return MS::kSuccess;
    const MDoubleArray values = fn.array();
    std::vector<Yvec3<float>> world(points.length());
    for (unsigned int i = 0; i < points.length(); ++i)
        world[i] = Yvec3<float>(float(points[i].x), float(points[i].y), float(points[i].z));
    std::vector<double> copy(values.length());
    for (unsigned int i = 0; i < values.length(); ++i) copy[i] = values[i];
    if (!DensitiesFromMeshVertices(*fur, world, copy.data(), copy.size(), densities)) {
        std::ostringstream text;
        text << "The attribute 'clumpDensityScales' of " << mesh.name().asChar() << " holds " << copy.size()
             << " values for " << world.size() << " vertices; nothing was detected.";
        yMavoCommandError(YmMavoDetectClumpsCmd::cmdString, text.str());
        return MS::kInvalidParameter;
    }
    return MS::kSuccess;
}

MStatus setFurNodeAttributes(MObject& furNode, const std::vector<YKMeanDomain>& domains, bool makeCurves,
                             const MString& regionName, float curveSegmentLen, MStringArray& names) {
    YmMavoFurNode* node = YmMavoFurNode::furNode(furNode);
    YMavoFur* fur = node ? node->fur(false) : nullptr;
    if (!fur) return MS::kFailure;
    ClumpRegionLayout layout;
    LayOutClumpRegion(*fur, domains, curveSegmentLen, layout);

    MStatus status;
    MObject group;
    if (makeCurves) {
        MFnDagNode groupFn;
        const MString groupName =
            regionName.length() == 0 ? MString("strandControlCurves") : "strandControlCurves_" + regionName;
        group = groupFn.create("transform", groupName, MObject::kNullObj, &status);
        YMAVO_REPORT_STATUS(status);
        if (status) {
            YMAVO_REPORT_STATUS(groupFn.findPlug("inheritsTransform", true).setBool(false));
            for (const char* plugName : {"translate", "scale", "rotate", "shear"})
                YMAVO_REPORT_STATUS(groupFn.findPlug(plugName, true).setLocked(true));
        }
    }
    std::vector<std::vector<Yvec3<float>>> curves(layout.curves.size());
    for (std::size_t k = 0; k < layout.curves.size(); ++k) {
        const std::vector<Yvec3<double>>& world = layout.curves[k];
        for (const Yvec3<double>& p : world) curves[k].emplace_back(float(p.x), float(p.y), float(p.z));
        if (!makeCurves || group.isNull()) {
            names.append(layout.names[k].c_str());
            continue;
        }
        MPointArray points;
        MDoubleArray knots;
        for (std::size_t i = 0; i < world.size(); ++i) {
            points.append(MPoint(world[i].x, world[i].y, world[i].z, 1.0));
            knots.append(double(i));
        }
        MFnNurbsCurve curveFn;
        const MObject transform =
            curveFn.create(points, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        YMAVO_REPORT_STATUS(status);
        if (!status) {
            names.append(layout.names[k].c_str());
            continue;
        }
        MFnDependencyNode transformFn(transform);
        const MString actual = transformFn.setName(layout.names[k].c_str(), false, &status);
        YMAVO_REPORT_STATUS(status);
        names.append(status ? actual : MString(layout.names[k].c_str()));
        MObject child = transform;
        YMAVO_REPORT_STATUS(MFnDagNode(group).addChild(child, MFnDagNode::kNextPos, false));
    }
    // The node's region writers add a named region's attributes on first use.
    node->clumps(layout.members, regionName, nullptr);
    node->clumpCurves(curves, regionName, nullptr);
    return MS::kSuccess;
}

}  // namespace YmMavoDetectClumps
