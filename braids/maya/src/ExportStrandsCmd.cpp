// The walk over a braid core node's output elements shared by the four export commands.
#include "ExportStrandsCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <orvo/YMemoryHeadroom.h>

#include <cstdint>
#include <limits>
#include <string>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"
#include "MayaBraidCoreNode.h"
#include "MayaBraidUtils.h"
#include "YmMavoHelpers.h"
#include "core/BoundScale.h"

namespace {

// The work of making the nodes of exported guide curves (per guide a transform and its curve shape, per
// braid and per core node a group) through the host's DAG modifier, in picoseconds of one core. Measured
// on the host layer (optimised build, processor time, three runs at each of eight sizes): 708 nodes (353
// guides, 1,867 CVs) took 0.057 s, 4,282 nodes 0.68 s, 8,300 nodes 2.5 s and 17,000 nodes (8,500 guides,
// 45,000 CVs) 11.8 s: each node costs more the more nodes the export made before it (the modifier's list and
// the names it checks grow with them), about 80 ns per node before it, on a base of about 50 us. Hence a base
// per node and a part per node made before it, 60 us and 90 ns, above every size measured (17,000 nodes
// weigh 14.1 s); the bound is reached at about 14,000 nodes, 7,100 guides. Each CV is weighed at 1 us on top,
// more than its copy into the shape takes.
constexpr double kGuideNodePicoseconds = 6e7;
constexpr double kGuideNodePerEarlierNodePicoseconds = 9e4;
constexpr double kGuideCvPicoseconds = 1e6;

// The work of the first `nodes` guide nodes of an export and of `cvs` CVs, in picoseconds.
double GuideWork(double nodes, double cvs) {
    return kGuideNodePicoseconds * nodes + kGuideNodePerEarlierNodePicoseconds * nodes * (nodes - 1) / 2 +
           kGuideCvPicoseconds * cvs;
}

// The memory the export's nodes hold once made, in bytes: per node its attributes, plugs and names in the
// host and the modifier's records of its creation, connection and name; per CV its point and knot in the
// core node's guide element and again in the shape's input, local and world curves. Measured on the host
// layer (the bytes allocated and kept over the guides' evaluation and the export, and the least address
// space above what the process held under which the export completes, with one allocation arena): about
// 27 kB a guide (13.5 kB a node; the core node's guide element about 1.2 kB of it) and about 120 bytes a
// CV. Weighed at 14 kB a node and 128 bytes a CV: 1.06 to 1.11 times the measured need from 700 to 8,500
// guides.
constexpr double kGuideNodeBytes = 14336;
constexpr double kGuideCvBytes = 128;

double GuideBytes(double nodes, double cvs) {
    return kGuideNodeBytes * nodes + kGuideCvBytes * cvs;
}

MString Number(unsigned value) {
    return MString(std::to_string(value).c_str());
}

MString CurveName(const MString& core, unsigned braid, unsigned element) {
    return core + "_curve_" + Number(braid) + "_" + Number(element);
}
MString MeshName(const MString& core, unsigned braid, unsigned) {
    return core + "_braid_" + Number(braid + 1);
}
MString DebrisName(const MString& core, unsigned braid, unsigned element) {
    return core + "_curve_" + Number(braid) + "_debris_" + Number(element);
}
MString GuideName(const MString&, unsigned, unsigned element) {
    return "curve_" + Number(element);
}

const BraidExportKind kCurves = {
    "nurbsCurve", "outBraidCurves",         "outBraidStrandCurves", CurveName, false, false,
    false,        "ymMavoExportBraidCurves"};
const BraidExportKind kMeshes = {"mesh", nullptr, "outBraidMeshes",         MeshName, true,
                                 false,  false,   "ymMavoExportBraidMeshes"};
const BraidExportKind kDebris = {"mesh",
                                 "outBakedDebris",
                                 "outBakedDebrisMeshes",
                                 DebrisName,
                                 false,
                                 false,
                                 true,
                                 "ymMavoExportBakedBraidDebris"};
const BraidExportKind kGuides = {
    "nurbsCurve", "outBraidFlyAwayGuides",         "outBraidClumpFlyAwayGuides", GuideName, false, true,
    true,         "ymMavoExportBraidFlyAwayGuides"};

const char* const kCurvesHelp =
    "ymMavoExportBraidCurves\n\n"
    "    Exports the centerline of the braid strands as Maya curves.\n"
    "    Use with selected braid nodes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -keepConnection/-kc\n"
    "    Keep the curves connected to the braid node.\n"
    "    This ensures the curves will be updated when the braids change.\n\n";
const char* const kMeshesHelp =
    "ymMavoExportBraidMeshes\n\n"
    "    Exports the braid strands as Maya meshes.\n"
    "    Use with selected braid nodes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -keepConnection/-kc\n"
    "    Keep the meshes connected to the braid node.\n"
    "    This ensures the meshes will be updated when the braids change.\n\n";
const char* const kDebrisHelp =
    "ymMavoExportBakedBraidDebris\n\n"
    "    Exports braid debris instances as baked meshes.\n"
    "    Use with selected braid nodes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -keepConnection/-kc\n"
    "    Keep the debris meshes connected to the braid node.\n"
    "    This ensures the meshes will be updated when the braids change.\n\n";
const char* const kGuidesHelp =
    "ymMavoExportBraidFlyAwayGuides\n\n"
    "    Exports guide curves for animating of the braid flyaways.\n"
    "    Use with selected braid nodes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -keepConnection/-kc\n"
    "    Keep the guide curves connected to the braid node.\n"
    "    This ensures the curves will be updated when the braids change.\n\n"
    "    -ratio/-r <value>\n"
    "    The proportion of guide curves to be generated among the flyaways.\n"
    "    The default ratio is 0.2 (20% of flyAways are converted to guides).\n\n"
    "    -numIterations/-ni <value>\n"
    "    The number of iterations to be used when detecting flyaway clumps.\n"
    "    Each detected clump is controlled by a single guide curve.\n"
    "    The default is 20.\n\n"
    "    -segmentLength/-sl <value>\n"
    "    The average segment length on the resulting curves.\n"
    "    Increasing this value will globally reduce the number of CVs produced.\n"
    "    The default is 0.5\n\n";

bool IsCurveType(const BraidExportKind& kind) {
    return std::string(kind.nodeType) == "nurbsCurve";
}

/// Whether the shape received no geometry: no function set attaches, or it has no CVs or faces.
bool IsEmptyShape(const MObject& shape, bool curve) {
    MStatus status;
    if (curve) {
        MFnNurbsCurve fn(shape, &status);
        return !status || fn.numCVs() == 0;
    }
    MFnMesh fn(shape, &status);
    return !status || fn.numPolygons() == 0;
}

/// Creates a node of `type` under `parent` (the world when null) named `name`, and runs the modifier.
MStatus CreateNamed(MObject& created, MDagModifier& modifier, const char* type, const MObject& parent,
                    const MString& name) {
    MStatus status;
    created = modifier.createNode(type, MObject::kNullObj, &status);
    if (!status) {
        TRELIX_REPORT(status, "MDagModifier::createNode");
        return status;
    }
    if (!(status = modifier.reparentNode(created, parent))) {
        TRELIX_REPORT(status, "MDagModifier::reparentNode");
        return status;
    }
    if (!(status = modifier.renameNode(created, name))) {
        TRELIX_REPORT(status, "MDagModifier::renameNode");
        return status;
    }
    return MS::kSuccess;
}

MStatus Run(MDagModifier& modifier) {
    const MStatus status = modifier.doIt();
    if (!status) TRELIX_REPORT(status, "MDagModifier::doIt");
    return status;
}

MStatus Queue(MDagModifier& modifier, const MString& command) {
    MStatus status = modifier.commandToExecute(command);
    if (!status) {
        TRELIX_REPORT(status, "MDagModifier::commandToExecute");
        return status;
    }
    return Run(modifier);
}

}  // namespace

MStatus ExportStrandsCmdInternal::initialize(const MArgList& args, const MSyntax& syntax) {
    coreNodes.clear();
    MStatus status;
    const BraidCommandArgs parsed(syntax, args);
    if (!parsed.status) return parsed.status;
    const MArgDatabase& db = parsed.db;
    if (parsed.help) return MS::kSuccess;
    if (db.isFlagSet("-kc")) keepConnection = true;
    if (m_kind.guideGroups) {
        if (db.isFlagSet("-r") && !(status = db.getFlagArgument("-r", 0, guideRatio))) return status;
        if (db.isFlagSet("-ni") && !(status = db.getFlagArgument("-ni", 0, guideNumIterations))) return status;
        if (db.isFlagSet("-sl") && !(status = db.getFlagArgument("-sl", 0, guideSegmentLength)))
            return status;
        // The values go onto the node's attributes as typed: a share of the fly-aways from 0 to 1, a
        // count of k-means passes (the clumping takes at least one) and a guide segment of at least
        // the node's shortest. Anything else, NaN included, is refused by its flag.
        const struct {
            const char* flag;
            double value, least, most;
        } numbers[] = {{"-r", guideRatio, 0.0, 1.0},
                       {"-ni", double(guideNumIterations), 1.0, std::numeric_limits<double>::infinity()},
                       {"-sl", guideSegmentLength, MayaBraidCoreNode::kFlyAwayGuideShortestSegment,
                        std::numeric_limits<double>::infinity()}};
        for (const auto& n : numbers) {
            const std::string why = YmMavoHelpers::flagNumberRefusal(n.flag, n.value, n.least, n.most);
            if (why.empty()) continue;
            MGlobal::displayError(MString(m_kind.commandName) + " -- " + why.c_str());
            return MS::kFailure;
        }
    }
    for (const MDagPath& path : BraidCommandShapePaths(db, true)) {
        MFnDependencyNode fn(path.node(), &status);
        if (status && fn.typeId() == MayaBraidCoreNode::id) coreNodes.push_back(path);
    }
    if (coreNodes.empty()) {
        MGlobal::displayError("Require a ymBraidCore node");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

MStatus ExportStrandsCmdInternal::exportNode(const MDagPath& corePath, unsigned& leftOut) {
    MStatus status;
    MObject core = corePath.node();
    MFnDependencyNode fnCore(core);
    const MayaBraidCoreNode* coreNode = static_cast<const MayaBraidCoreNode*>(fnCore.userNode());
    const MString coreName = fnCore.name();
    const MString coreFullPath = corePath.fullPathName();
    MDagPath parentPath = corePath;
    parentPath.pop(2);
    const MObject targetParent = parentPath.length() ? parentPath.node() : MObject::kNullObj;
    const bool curve = IsCurveType(m_kind);

    MObject guideGroup;
    if (m_kind.guideGroups) {
        if (!(status = CreateNamed(guideGroup, modifier, "transform", targetParent, coreName + "_guides")))
            return status;
        if (!(status = Run(modifier))) return status;
    }

    // Braids are the logical indices of the input curve array; one that gives no geometry is
    // passed over and the walk goes on with the next.
    MPlug inputs(core, MayaBraidCoreNode::GetAllBraidAttributes().getInputCurvesAttr());
    MIntArray braids;
    inputs.getExistingArrayAttributeIndices(braids);
    for (unsigned k = 0; k < braids.length(); ++k) {
        const unsigned b = unsigned(braids[k]);
        MObject parent = targetParent;
        if (m_kind.guideGroups) {
            if (!(status = CreateNamed(parent, modifier, "transform", guideGroup, "braid_" + Number(b))))
                return status;
            if (!(status = Run(modifier))) return status;
        }
        MIntArray held;
        if (m_kind.sparse && !(status = heldElements(held, fnCore, b))) return status;
        unsigned made = 0;
        for (unsigned at = 0;; ++at) {
            if (m_kind.onePerBraid && at > 0) break;
            if (m_kind.sparse && at >= held.length()) break;
            const unsigned e = m_kind.sparse ? unsigned(held[at]) : at;
            MObject created;
            if (!(status = CreateNamed(created, modifier, m_kind.nodeType, parent, m_kind.nodeName(coreName, b, e))))
                return status;
            if (!(status = Run(modifier))) return status;
            MFnDagNode fnCreated(created, &status);
            if (!status) {
                TRELIX_REPORT(status, "MFnDagNode::MFnDagNode");
                return status;
            }
            const MObject shape = fnCreated.childCount() ? fnCreated.child(0) : created;
            MDagPath shapePath;
            if (!(status = MDagPath::getAPathTo(shape, shapePath))) {
                TRELIX_REPORT(status, "MDagPath::getAPathTo");
                return status;
            }
            // The strand meshes go into the initial shading group by the name their creation gave,
            // which differs from the one asked for while an earlier export's node still holds it.
            // Baked debris meshes are left to the groomer's own assignment.
            if (m_kind.onePerBraid &&
                !(status = Queue(modifier, "sets -e -forceElement initialShadingGroup " +
                                               MelQuoted(shapePath.fullPathName()))))
                return status;
            MString source = coreFullPath;
            if (m_kind.outputArray)
                source += MString(".") + m_kind.outputArray + "[" + Number(b) + "]." + m_kind.outputElements + "[" +
                          Number(e) + "]";
            else
                source += MString(".") + m_kind.outputElements + "[" + Number(b) + "]";
            const MString destination = shapePath.fullPathName() + (curve ? ".create" : ".inMesh");
            const MString connect = "connectAttr " + MelQuoted(source) + " " + MelQuoted(destination) + ";";
            if (!(status = Queue(modifier, connect))) return status;
            MFnDependencyNode fnShape(shape, &status);
            if (!status) {
                TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
                return status;
            }
            // Pulling the geometry evaluates the core node's output element into the shape.
            MPlug pull = curve ? fnShape.findPlug("worldSpace", true).elementByLogicalIndex(0)
                               : fnShape.findPlug("outMesh", true);
            pull.asMObject();
            if (!keepConnection && !(status = Queue(modifier, "dis" + connect))) return status;
            if (IsEmptyShape(shape, curve)) {
                // The created node goes with its shape, so no empty transform stays behind.
                if (!(status = modifier.deleteNode(created))) {
                    TRELIX_REPORT(status, "MDagModifier::deleteNode");
                    return status;
                }
                if (!(status = Run(modifier))) return status;
                if (m_kind.sparse) continue;
                break;
            }
            ++made;
        }
        // Every export pulled the braid's outputs above, so what the node records is this state's,
        // whether or not it evaluated before. A braid gives at least one strand curve and its mesh;
        // debris slots and fly-away guides may be none.
        std::vector<std::string> reasons =
            coreNode ? coreNode->leftOutOfExport(b, m_kind.sparse && !m_kind.guideGroups)
                     : std::vector<std::string>();
        if (coreNode && m_kind.guideGroups && !coreNode->flyAwayGuidesLeftOut(b).empty())
            reasons.push_back(coreNode->flyAwayGuidesLeftOut(b));
        if (reasons.empty() && !m_kind.sparse && made == 0)
            reasons.push_back("braid " + std::to_string(b) + ": its " + (curve ? "strand curves" : "mesh") +
                              " came out empty; the braid is left out");
        for (const std::string& reason : reasons)
            MGlobal::displayWarning(MString(m_kind.commandName) + ": " + coreName + ": " + reason.c_str());
        if (!reasons.empty()) ++leftOut;
    }
    return MS::kSuccess;
}

MStatus ExportStrandsCmdInternal::heldElements(MIntArray& held, const MFnDependencyNode& fnCore, unsigned braid) const {
    MStatus status;
    MPlug outer = fnCore.findPlug(m_kind.outputArray, true, &status);
    if (status) outer = outer.elementByLogicalIndex(braid, &status);
    MPlug elements;
    MObject child = fnCore.attribute(m_kind.outputElements);
    if (status) elements = outer.child(child, &status);
    if (!status) {
        TRELIX_REPORT(status, "MPlug::child");
        return status;
    }
    // One element's evaluation writes the braid's whole array, gaps included.
    elements.elementByLogicalIndex(0).asMObject();
    elements.getExistingArrayAttributeIndices(held);
    return MS::kSuccess;
}

MStatus ExportStrandsCmdInternal::weighGuides() {
    MStatus status;
    double nodes = 0, cvs = 0;
    const double bound = double(orvo::trelix::kMaxOperationWork);
    // Measured before the guides are evaluated, so that their arrays count against it with the nodes.
    const double headroom = double(YMemoryHeadroom::processHeadroom());
    for (const MDagPath& corePath : coreNodes) {
        MFnDependencyNode fnCore(corePath.node());
        fnCore.findPlug("FlyAwayGuideToFiberRatio", true).setValue(guideRatio);
        fnCore.findPlug("FlyAwayGuideNumIterations", true).setValue(guideNumIterations);
        fnCore.findPlug("FlyAwayGuideSegmentLength", true).setValue(guideSegmentLength);
        MPlug inputs(corePath.node(), MayaBraidCoreNode::GetAllBraidAttributes().getInputCurvesAttr());
        MIntArray braids;
        inputs.getExistingArrayAttributeIndices(braids);
        nodes += 1;  // the node's group
        for (unsigned k = 0; k < braids.length(); ++k) {
            const unsigned b = unsigned(braids[k]);
            MIntArray held;
            if (!(status = heldElements(held, fnCore, b))) return status;
            MObject child = fnCore.attribute(m_kind.outputElements);
            MPlug elements = fnCore.findPlug(m_kind.outputArray, true).elementByLogicalIndex(b).child(child);
            double braidCvs = 0;
            for (unsigned i = 0; i < held.length(); ++i) {
                MFnNurbsCurve fn(elements.elementByLogicalIndex(unsigned(held[i])).asMObject(), &status);
                if (status) braidCvs += fn.numCVs();
            }
            // The braid's group, and per guide a transform and its curve shape.
            const double braidNodes = 1 + 2 * double(held.length());
            const double before = GuideWork(nodes, cvs), bytesBefore = GuideBytes(nodes, cvs);
            const double after = GuideWork(nodes + braidNodes, cvs + braidCvs),
                         bytesAfter = GuideBytes(nodes + braidNodes, cvs + braidCvs);
            nodes += braidNodes;
            cvs += braidCvs;
            const bool pastWork = after > bound, pastMemory = headroom != 0 && bytesAfter > headroom;
            if (!pastWork && !pastMemory) continue;
            const auto count = [](double value) { return std::to_string(std::uint64_t(value)); };
            // Picoseconds of one core, given in nanoseconds.
            const auto ns = [&](double ps) { return count(ps / 1000); };
            const std::string need = pastMemory ? count(bytesAfter - bytesBefore) + " bytes, with the " +
                                                      count(bytesBefore) +
                                                      " bytes of the guides before them past the " +
                                                      count(headroom) + " bytes this process may still take"
                                                : ns(after - before) + " ns of one core to make, with the " +
                                                      ns(before) + " ns of the guides before them past the " +
                                                      ns(bound) + " ns one operation may take";
            MGlobal::displayError(MString(m_kind.commandName) + " -ratio " +
                                  std::to_string(guideRatio).c_str() + ": " + fnCore.name() + ": braid " +
                                  Number(b) + ": its " + Number(held.length()) + " guide curves (" +
                                  Number(unsigned(braidCvs)) + " CVs) would take " + need.c_str() +
                                  "; nothing is exported.");
            return MS::kFailure;
        }
    }
    return MS::kSuccess;
}

MStatus ExportStrandsCmdInternal::exportAll() {
    // Every node is walked, so that each braid left out is said; then the command fails, since the
    // scene would not hold the export that was asked for.
    bool complete = true;
    // The fly-away clumpings of every braid of every node take their work from one budget: the export is
    // one operation, and each braid's passes take what the braids before it left of the bound.
    std::uint64_t flyAwayWork = 0;
    const auto share = [&](const MDagPath& core, std::uint64_t* spent) {
        auto* node = dynamic_cast<MayaBraidCoreNode*>(MFnDependencyNode(core.node()).userNode());
        if (node && m_kind.guideGroups) node->shareFlyAwayGuideWork(spent);
    };
    for (const MDagPath& core : coreNodes) share(core, &flyAwayWork);
    struct Unshare {
        decltype(share)& undo;
        const std::vector<MDagPath>& cores;
        ~Unshare() {
            for (const MDagPath& core : cores) undo(core, nullptr);
        }
    } unshare{share, coreNodes};
    if (m_kind.guideGroups) {
        const MStatus status = weighGuides();
        if (!status) return status;
    }
    for (const MDagPath& core : coreNodes) {
        unsigned leftOut = 0;
        const MStatus status = exportNode(core, leftOut);
        if (!status) return status;
        if (leftOut == 0) continue;
        complete = false;
        MGlobal::displayError(MString(m_kind.commandName) + ": " + MFnDependencyNode(core.node()).name() +
                              ": " + Number(leftOut) + (leftOut == 1 ? " braid was" : " braids were") +
                              " left out of the export; nothing is exported.");
    }
    return complete ? MStatus(MS::kSuccess) : MStatus(MS::kFailure);
}

void ExportStrandsCmdInternal::showHelp(const char* text) const {
    MGlobal::displayInfo(text);
}

ExportBraidOutputsCmd::~ExportBraidOutputsCmd() = default;

MSyntax ExportBraidOutputsCmd::GetSyntax() {
    MSyntax syntax = BraidHelpSyntax();
    syntax.addFlag("-kc", "-keepConnection");
    return syntax;
}

MStatus ExportBraidOutputsCmd::doIt(const MArgList& args) {
    const MStatus status = m_state.initialize(args, syntax());
    if (!status) return status;
    if (m_state.coreNodes.empty()) {
        m_state.showHelp(m_help);
        return MS::kSuccess;
    }
    return redoIt();
}

MStatus ExportBraidOutputsCmd::redoIt() {
    // Once run, the modifier holds every node, name and connection: replaying it redoes them exactly,
    // where walking again would queue a second set of nodes behind the first.
    if (m_state.done) return m_state.modifier.doIt();
    m_state.done = true;
    const MStatus status = m_state.exportAll();
    // A failed command is not kept for undo: what it made is taken back here, or nothing could.
    if (!status) m_state.modifier.undoIt();
    return status;
}

MStatus ExportBraidOutputsCmd::undoIt() {
    return m_state.modifier.undoIt();
}

bool ExportBraidOutputsCmd::isUndoable() const {
    return !m_state.coreNodes.empty();
}

ExportStrandsCurvesCmd::ExportStrandsCurvesCmd() : ExportBraidOutputsCmd(kCurves, kCurvesHelp) {}
void* ExportStrandsCurvesCmd::Creator() {
    return new ExportStrandsCurvesCmd;
}

ExportStrandsMeshesCmd::ExportStrandsMeshesCmd() : ExportBraidOutputsCmd(kMeshes, kMeshesHelp) {}
void* ExportStrandsMeshesCmd::Creator() {
    return new ExportStrandsMeshesCmd;
}

ExportBakedDebrisCmd::ExportBakedDebrisCmd() : ExportBraidOutputsCmd(kDebris, kDebrisHelp) {}
void* ExportBakedDebrisCmd::Creator() {
    return new ExportBakedDebrisCmd;
}

ExportFlyAwayGuidesCmd::ExportFlyAwayGuidesCmd() : ExportBraidOutputsCmd(kGuides, kGuidesHelp) {}
void* ExportFlyAwayGuidesCmd::Creator() {
    return new ExportFlyAwayGuidesCmd;
}

MSyntax ExportFlyAwayGuidesCmd::GetSyntax() {
    MSyntax syntax = ExportBraidOutputsCmd::GetSyntax();
    syntax.addFlag("-r", "-ratio", MSyntax::kDouble);
    syntax.addFlag("-ni", "-numIterations", MSyntax::kLong);
    syntax.addFlag("-sl", "-segmentLength", MSyntax::kDouble);
    return syntax;
}
