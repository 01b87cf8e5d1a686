#include "YmMavoMergeCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MComputation.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MProgressWindow.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include <ostream>
#include <string>

#include "YMavoCopyFur.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertexBuffer.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"

const MString YmMavoMergeCmd::cmdString("ymMavoMerge");

struct YmMavoMergeCmd::UndoState {
    std::vector<Yvec3<float>> positions;
    std::vector<YMavoVertexBuffer::ColourAndDist> colours;
    std::vector<unsigned char> flags;
    std::vector<YFraction1> density, width, wetness, flexibility;
    // An emulation regrows the destination: the whole groom and the plugs it set are kept.
    std::unique_ptr<YMavoFur> groom;
    std::vector<double> plugs;
};

namespace {

const char* const kHelp =
    "ymMavoMerge\n"
    "\n"
    "    Merges two or more Fur nodes.\n"
    "\n"
    "    Use with selected Fur node(s) - first Fur node is destination, other Fur nodes\n"
    "    are sources.\n"
    "\n"
    "Flags -\n"
    "    -help/-h\n"
    "        Shows this help.\n"
    "\n"
    "Merging -\n"
    "    -merge/-m\n"
    "        Rebuilds every enabled destination strand from the nearest enabled source strands.\n"
    "    -preserveTips/-pt\n"
    "        Keeps the interpolated strands' world-space tips.\n"
    "    -mergeAlg/-ma <string distance|shape>\n"
    "        distance: inverse-distance weights; shape: shape-based weights that keep clumps.\n"
    "        The two differ only when -maxNumNeighbours is above 1.\n"
    "    -densityTransfer/-dt <string none|relative|absolute>\n"
    "        How the destination density scale is set (default relative).\n"
    "\n"
    "Emulating -\n"
    "    -emulate/-e\n"
    "        Emulate strands on one Fur node by blending from one or more other Fur nodes.\n"
    "    -emulationBlendWeight/-ebw <float 0..1>\n"
    "        Blend weight to use during emulation (default 1.0).\n"
    "\n"
    "Parameters -\n"
    "    -radius/-r <float radius>\n"
    "        Search radius of the nearest-strand searches (default 10.0).\n"
    "    -maxNumNeighbours/-mnn <int count>\n"
    "        Most neighbour strands used per destination strand (default 1).\n"
    "    -sigmaR/-sr <float>\n"
    "        Residual parameter of the shape-based weights (default 0.5).\n"
    "    -sigmaN/-sn <float>\n"
    "        Normal parameter of the shape-based weights (default 1.0).\n"
    "    -relWeightRadius/-rwr <float>\n"
    "        Scale of the radius of influence around a strand (default 4.0).\n"
    "    -activeStrandRatio/-asr <float 0..1>\n"
    "        Share of each strand, from the root, that the shape-based weights look at.\n"
    "    -interpolateLength/-il <bool>\n"
    "        Fits each rebuilt strand to the weighted length of its neighbours (default true).\n";

// The destination's plugs an emulation sets, by the fur node's attributes (the growth seed is its
// attribute "seed"), and whether each is an integer.
const std::pair<const MObject*, bool> kEmulationPlugs[] = {
    {&YmMavoFurNode::ia_masterDensity, false}, {&YmMavoFurNode::ia_groomDensityScale, false},
    {&YmMavoFurNode::ia_renderDensityScale, false}, {&YmMavoFurNode::ia_displayDensityScale, false},
    {&YmMavoFurNode::ia_growthSeed, true}, {&YmMavoFurNode::ia_growthJitter, false},
    {&YmMavoFurNode::ia_growthNumNeighbors, true}, {&YmMavoFurNode::ia_cvsPerStrand, true},
    {&YmMavoFurNode::ia_width, false}, {&YmMavoFurNode::ia_tipScale, false},
    {&YmMavoFurNode::ia_tipScaleOffset, false},
};

MPlug nodePlug(const YmMavoFurNode* node, const MObject* attribute) { return MPlug(node->thisMObject(), *attribute); }

double plugValue(const YmMavoFurNode* node, const MObject* attribute) { return nodePlug(node, attribute).asDouble(); }

void setPlugValue(const YmMavoFurNode* node, const MObject* attribute, bool integer, double value) {
    MPlug plug = nodePlug(node, attribute);
    YMAVO_REPORT_STATUS(integer ? plug.setValue(static_cast<int>(std::lround(value))) : plug.setValue(value));
}

void emulateError(const std::string& text) {
    yMavoMsg << yMavoError << "YmMavoCmd::emulate() - " << text << std::endl;
}

void parseError(const std::string& text) { yMavoMsg << yMavoError << "ymMavoMerge: " << text << std::endl; }

}  // namespace

YmMavoMergeCmd::YmMavoMergeCmd() { setCommandString(cmdString); }

YmMavoMergeCmd::~YmMavoMergeCmd() {}

void* YmMavoMergeCmd::creator() { return new YmMavoMergeCmd; }

MSyntax YmMavoMergeCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-m", "-merge", __LINE__);
    yMavoAddCommandFlag(s, "-mtd", "-mergeTransferDensity", __LINE__);
    yMavoAddCommandFlag(s, "-pt", "-preserveTips", __LINE__);
    yMavoAddCommandFlag(s, "-ma", "-mergeAlg", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-e", "-emulate", __LINE__);
    yMavoAddCommandFlag(s, "-ebw", "-emulationBlendWeight", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-r", "-radius", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-mnn", "-maxNumNeighbours", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-sr", "-sigmaR", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-sn", "-sigmaN", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-rwr", "-relWeightRadius", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-asr", "-activeStrandRatio", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-il", "-interpolateLength", __LINE__, MSyntax::kBoolean);
    yMavoAddCommandFlag(s, "-dt", "-densityTransfer", __LINE__, MSyntax::kString);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoMergeCmd::printHelp() const { yMavoShowCommandHelp(kHelp); }

MStatus YmMavoMergeCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return MS::kFailure;
    if (!yMavoRealFlagsAreNumbers(cmdString, db, {"-ebw", "-r", "-sr", "-sn", "-rwr", "-asr"}))
        return MS::kFailure;
    m_operation = 1;
    if (db.isFlagSet("-help")) return MS::kSuccess;
    if (db.isFlagSet("-merge")) {
        m_operation = 2;
        m_settings.preserveTips = db.isFlagSet("-preserveTips");
    }
    if (db.isFlagSet("-mergeAlg")) {
        MString a;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-mergeAlg", 0, a));
        if (a == "distance") {
            m_settings.algorithm = YMavoStrandMerge::Distance;
        } else if (a == "shape") {
            m_settings.algorithm = YMavoStrandMerge::Shape;
        } else {
            parseError(std::string("Unknown merge algorithm \"") + a.asChar() + "\".");
            return MS::kFailure;
        }
    }
    if (db.isFlagSet("-densityTransfer")) {
        MString d;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-densityTransfer", 0, d));
        if (d == "none") {
            m_settings.density = YMavoStrandMerge::NoDensity;
        } else if (d == "absolute") {
            m_settings.density = YMavoStrandMerge::AbsoluteDensity;
        } else if (d == "relative") {
            m_settings.density = YMavoStrandMerge::RelativeDensity;
        } else {
            parseError(std::string("Unknown density transfer mode \"") + d.asChar() + "\".");
            return MS::kFailure;
        }
    }
    double value = 0.0;
    if (db.isFlagSet("-radius")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-radius", 0, value));
        if (!(value > 0.0)) {
            yMavoMsg << yMavoError << "ymMavoMerge: -radius argument must be > 0 (got " << value << ")." << std::endl;
            return MS::kFailure;
        }
        m_settings.radius = float(value);
    }
    if (db.isFlagSet("-maxNumNeighbours")) {
        int count = 0;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-maxNumNeighbours", 0, count));
        if (count <= 0) {
            yMavoMsg << yMavoError << "ymMavoMerge: -maxNumNeighbours argument must be > 1 (got " << count << ")."
                     << std::endl;
            return MS::kFailure;
        }
        m_settings.maxNeighbours = count;
    }
    if (db.isFlagSet("-sigmaR")) YMAVO_REPORT_STATUS(db.getFlagArgument("-sigmaR", 0, value)), m_settings.sigmaR = float(value);
    if (db.isFlagSet("-sigmaN")) YMAVO_REPORT_STATUS(db.getFlagArgument("-sigmaN", 0, value)), m_settings.sigmaN = float(value);
    if (db.isFlagSet("-relWeightRadius")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-relWeightRadius", 0, value));
        if (value < 0.0) {
            yMavoMsg << yMavoError << "ymMavoMerge: -relWeightRadius argument must be > 0 (got " << value << ")."
                     << std::endl;
            return MS::kFailure;
        }
        m_settings.relWeightRadius = float(value);
    }
    if (db.isFlagSet("-activeStrandRatio"))
        YMAVO_REPORT_STATUS(db.getFlagArgument("-activeStrandRatio", 0, m_settings.activeStrandRatio));
    if (db.isFlagSet("-interpolateLength"))
        YMAVO_REPORT_STATUS(db.getFlagArgument("-interpolateLength", 0, m_settings.interpolateLength));
    if (db.isFlagSet("-emulate")) {
        m_operation = 3;
        if (db.isFlagSet("-emulationBlendWeight"))
            YMAVO_REPORT_STATUS(db.getFlagArgument("-emulationBlendWeight", 0, m_emulationBlendWeight));
    }
    if (db.isFlagSet("-mergeTransferDensity"))
        displayWarning("ymMavoMerge: Option -mergeTransferDensity/-mtd is deprecated and has no effect anymore (use "
                       "-densityTransfer instead).");
    return db.getObjects(m_objects);
}

MStatus YmMavoMergeCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) return MS::kFailure;
    if (m_operation == 1) {
        printHelp();
        return MS::kSuccess;
    }
    return redoIt();
}

MStatus YmMavoMergeCmd::redoIt() {
    if (m_operation == 1) {
        printHelp();
        return MS::kSuccess;
    }
    return m_operation == 3 ? emulate() : merge();
}

void YmMavoMergeCmd::findFurNodes() {
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_objects, found);
    m_furNodes = found.nodes;
}

MStatus YmMavoMergeCmd::merge() {
    findFurNodes();
    if (m_furNodes.size() < 2 || !m_furNodes[0]) {
        yMavoMsg << yMavoError << "YmMavoMerge -- Please select at least two furNodes to merge" << std::endl;
        return MS::kFailure;
    }
    YMavoFur& destination = *m_furNodes[0]->fur(true);
    MStatus status = MS::kSuccess;
    // A wait cursor while it runs; the merge cannot be interrupted half way.
    MComputation computation;
    computation.beginComputation(false, false, true);
    std::vector<YMavoFur*> sources;
    for (std::size_t i = 1; i < m_furNodes.size(); ++i) {
        if (!m_furNodes[i]) continue;
        YMavoFur* source = m_furNodes[i]->fur(true);
        if (source->numVerticesPerStrand() != destination.numVerticesPerStrand()) {
            yMavoMsg << yMavoError << "ymMavoMerge -- Two Fur nodes have different number of CVs per strand ("
                     << source->numVerticesPerStrand() << " vs " << destination.numVerticesPerStrand() << ")"
                     << std::endl;
            status = MS::kFailure;
            continue;
        }
        sources.push_back(source);
    }
    if (status) {
        if (!m_undo) {
            m_undo = std::make_unique<UndoState>();
            const YMavoVertexBuffer& b = destination.vertexBuffer();
            m_undo->positions.assign(b.positions.begin(), b.positions.end());
            m_undo->colours.assign(b.colours.begin(), b.colours.end());
            const YMavoStrandAttributes& a = destination.attributes();
            m_undo->flags = a.flagsAttr()->values();
            m_undo->density = a.densityScaleAttr()->values();
            m_undo->width = a.widthScaleAttr()->values();
            m_undo->wetness = a.wetnessAttr()->values();
            m_undo->flexibility = a.flexibilityAttr()->values();
        }
        YMavoStrandMerge::merge(destination, sources, m_settings);
    }
    computation.endComputation();
    MPlug(m_furNodes[0]->thisMObject(), YmMavoFurNode::ca_update).asBool();
    return status;
}

MStatus YmMavoMergeCmd::emulate() {
    m_emulationBlendWeight = std::min(1.0, std::max(0.0, m_emulationBlendWeight));
    findFurNodes();
    if (m_furNodes.size() != 2 || !m_furNodes[0] || !m_furNodes[1]) {
        emulateError("Please select both a destination Fur node and a source Fur node.");
        return MS::kFailure;
    }
    YmMavoFurNode* destinationNode = m_furNodes[0];
    YmMavoFurNode* sourceNode = m_furNodes[1];
    YMavoFur& destination = *destinationNode->fur(true);
    const YMavoFur& source = *sourceNode->fur(true);
    if (nodePlug(destinationNode, &YmMavoFurNode::ia_phase).asInt() != 0) {
        emulateError("Destination Fur node must be in groom phase.");
        return MS::kFailure;
    }
    if (!m_undo) {
        m_undo = std::make_unique<UndoState>();
        m_undo->groom = std::make_unique<YMavoFur>(nullptr, destination.numVerticesPerStrand());
        YMavoCopyFur::Copy(*m_undo->groom, destination);
        for (const auto& [name, integer] : kEmulationPlugs) m_undo->plugs.push_back(plugValue(destinationNode, name));
    }
    MProgressWindow::reserve();
    MProgressWindow::setTitle("Emulate");
    MProgressWindow::setInterruptable(false);
    MProgressWindow::setProgressStatus("Starting..");
    MProgressWindow::setProgressRange(0, 100);
    MProgressWindow::startProgress();
    MProgressWindow::setProgressStatus("Growing..");
    MProgressWindow::setProgress(13);
    const double sourceDensity = plugValue(sourceNode, &YmMavoFurNode::ia_masterDensity) *
                                 plugValue(sourceNode, &YmMavoFurNode::ia_groomDensityScale);
    const double destinationDensity = plugValue(destinationNode, &YmMavoFurNode::ia_masterDensity) *
                                      plugValue(destinationNode, &YmMavoFurNode::ia_groomDensityScale);
    const double q = destinationDensity / sourceDensity;
    for (std::size_t i = 0; i < std::size(kEmulationPlugs); ++i) {
        const auto& [name, integer] = kEmulationPlugs[i];
        // The densities follow the source only when it is the denser one.
        if (i < 4 && !(destinationDensity < sourceDensity)) continue;
        setPlugValue(destinationNode, name, integer, plugValue(sourceNode, name));
    }
    MPlug(destinationNode->thisMObject(), YmMavoFurNode::ca_update).asBool();
    const bool done = YMavoStrandMerge::emulate(destination, source, m_emulationBlendWeight, q,
                                                [](const char* status, int value) {
                                                    if (status) MProgressWindow::setProgressStatus(status);
                                                    MProgressWindow::setProgress(value);
                                                });
    if (done) MProgressWindow::setProgressStatus("Done.");
    MProgressWindow::endProgress();
    if (!done) {
        // The emulation refuses a source without strands, and strands of another vertex count than the
        // destination kept after regrowing (its cvsPerStrand could not follow the source's).
        if (source.numStrands() == 0)
            emulateError("Source kd-tree is empty.");
        else
            emulateError("the source's strands have " + std::to_string(source.numVerticesPerStrand()) +
                         " vertices and the destination's " + std::to_string(destination.numVerticesPerStrand()) +
                         "; both must have the same number.");
        // A failed call takes back the settings it copied and the regrowth they caused.
        undoIt();
        return MS::kFailure;
    }
    return MS::kSuccess;
}

MStatus YmMavoMergeCmd::undoIt() {
    if (m_operation == 1) return MS::kSuccess;
    if (m_furNodes.size() < 2 || !m_undo || !m_furNodes[0]) return MS::kFailure;
    if (m_operation == 3 && m_undo->groom) {
        // The plugs first, so that the node regrows as it was; then the groom itself, whole.
        for (std::size_t i = 0; i < std::size(kEmulationPlugs); ++i)
            setPlugValue(m_furNodes[0], kEmulationPlugs[i].first, kEmulationPlugs[i].second, m_undo->plugs[i]);
        YMavoFur& destination = *m_furNodes[0]->fur(true);
        destination.startUpdatingStrands();
        YMavoCopyFur::Copy(destination, *m_undo->groom);
        destination.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged |
                                        YMavoFur::ColoursChanged | YMavoFur::TextureCoordinatesChanged);
        return MS::kSuccess;
    }
    YMavoFur& destination = *m_furNodes[0]->fur(true);
    destination.startUpdatingStrands();
    YMavoVertexBuffer& b = destination.vertexBuffer();
    b.positions.assign(m_undo->positions.begin(), m_undo->positions.end());
    b.colours.assign(m_undo->colours.begin(), m_undo->colours.end());
    YMavoStrandAttributes& a = destination.attributes();
    a.flagsAttr()->values() = m_undo->flags;
    a.densityScaleAttr()->values() = m_undo->density;
    a.widthScaleAttr()->values() = m_undo->width;
    a.wetnessAttr()->values() = m_undo->wetness;
    a.flexibilityAttr()->values() = m_undo->flexibility;
    destination.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
    return MS::kSuccess;
}
