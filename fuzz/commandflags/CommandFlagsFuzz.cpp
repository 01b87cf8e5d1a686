// The flags of the plug-in's commands as a groomer types them: each input names one of the commands
// (the plug-in's own, the helper library's it registers, and the tool commands, whose stroke commands
// take bare values in a tool context's order), the nodes it runs on, and a list of flags from that
// command's own syntax (now and then one it does not have, or one given too few or too many values),
// each with values that reach the ends of their types: negative, zero and huge integers, INT_MIN and
// INT_MAX, tiny and huge doubles, infinities and NaN, empty and short strings and the names of the
// scene's nodes and strand properties. The command
// line runs through MEL on a small groomed scene (a fur node on a sheet, a second fur node, guide
// curves), built once through the groomer's commands with ymMavo loaded, saved, and opened afresh
// before each input.
//
// No command line may crash, hang, throw out of the command or allocate without bound, and a command
// that fails says why: in an error or a warning, or, for a line that names none of its operations,
// with its help.
//
// Input: a byte picking the command, a byte picking the nodes (named on the command line or
// selected), then flag records: a byte picking the flag (0xf0 and above: a flag the command lacks, a
// real one with a value short or one too many), then a record for each value the flag takes, a byte
// picking the kind of value and the bytes it reads.
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzCommandScene.h"
#include "FuzzGrownFur.h"
#include "FuzzGuideCurves.h"
#include "FuzzMelValues.h"
#include "FuzzSeeds.h"
#include "SampleScene.h"

namespace {

using fuzzmel::Arg;
using fuzzmel::Command;

constexpr Arg L = Arg::Long, D = Arg::Double, S = Arg::String, B = Arg::Boolean, C = Arg::Count, F = Arg::Few;

// Each command's flags as its syntax declares them (-help left out: it only prints).
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"ymMavoStrands",
         {{"-sh", "-show", {}},
          {"-lr", "-locateRoot", {L}},
          {"-lt", "-locateTip", {L}},
          {"-fix", "-fixAll", {}},
          {"-rca", "-randomlyColourAll", {}},
          {"-uka", "-unKinkAll", {D}},
          {"-rd", "-recalculateDensity", {}},
          {"-re", "-recalculateEnablement", {}},
          {"-rid", "-reinterpolateDisabled", {}},
          {"-rea", "-rootEnableAll", {B}},
          {"-mil", "-maskByIndexList", {S}},
          {"-mf", "-maskByFaceSelection", {}},
          {"-msi", "-maskBySurfaceIntersection", {}},
          {"-mlr", "-maskByLengthRange", {D, D}},
          {"-mi", "-maskInvert", {}},
          {"-mc", "-maskClear", {}},
          {"-mae", "-maskAddToExisting", {}},
          {"-mce", "-maskConfineToExisting", {}},
          {"-odn", "-optimizeDensity", {}},
          {"-cuv", "-checkTextureUVs", {}},
          {"-ruv", "-resetTextureUVs", {}},
          {"-rap", "-rebuildAwayFromPosition", {}},
          {"-rtp", "-rebuildTowardsPosition", {}},
          {"-eap", "-enableAwayFromPosition", {}},
          {"-etp", "-enableTowardsPosition", {}},
          {"-fg", "-fixGroom", {}},
          {"-itp", "-byInterpolation", {D}}}},
        {"ymMavoStrandAttr",
         {{"-ap", "-addProp", {S}},
          {"-rp", "-remProp", {S}},
          {"-t", "-type", {S}},
          {"-dim", "-dimension", {L}},
          {"-gpv", "-getPropValues", {S}},
          {"-spv", "-setPropValues", {S, S}},
          {"-gpf", "-getPropFlags", {S}},
          {"-spf", "-setPropFlags", {S, L}},
          {"-tp", "-transferProperties", {S}},
          {"-cp", "-cloneProperty", {S, S}},
          {"-aip", "-addIntrProps", {}},
          {"-rip", "-remIntrProps", {}},
          {"-urc", "-updateRootCurvature", {}},
          {"-dc", "-detectClumps", {L}},
          {"-dcr", "-detectClumpsRadius", {D}},
          {"-dcn", "-detectClumpsNgbs", {L}},
          {"-bcc", "-buildClumpCurves", {}},
          {"-ffa", "-findFlyAways", {D}},
          {"-ifa", "-isolateFlyAways", {D}},
          {"-csl", "-computeSaliencies", {D}},
          {"-fld", "-flood", {S, S}},
          {"-cl", "-computeLength", {}},
          {"-cld", "-computeLocalDensities", {D}},
          {"-bsl", "-bakeSimpleLighting", {D}},
          {"-mal", "-maskFromAttrLow", {S, D}},
          {"-mah", "-maskFromAttrHigh", {S, D}},
          {"-wpv", "-widthPerVertex", {}}}},
        {"ymMavoMerge",
         {{"-m", "-merge", {}},
          {"-mtd", "-mergeTransferDensity", {}},
          {"-pt", "-preserveTips", {}},
          {"-ma", "-mergeAlg", {S}},
          {"-e", "-emulate", {}},
          {"-ebw", "-emulationBlendWeight", {D}},
          {"-r", "-radius", {D}},
          {"-mnn", "-maxNumNeighbours", {L}},
          {"-sr", "-sigmaR", {D}},
          {"-sn", "-sigmaN", {D}},
          {"-rwr", "-relWeightRadius", {D}},
          {"-asr", "-activeStrandRatio", {D}},
          {"-il", "-interpolateLength", {B}},
          {"-dt", "-densityTransfer", {S}}}},
        {"ymMavoStochasticDeform",
         {{"-m", "-magnitude", {D, D}},
          {"-rp", "-rootPeriod", {D}},
          {"-o", "-octaves", {L, D}},
          {"-sr", "-strandRatio", {D}}}},
        {"ymMavoCurves",
         {{"-ccr", "-convertUsingCurveRatio", {D}},
          {"-ccd", "-convertUsingCurveDensity", {D}},
          {"-ccc", "-convertUsingCurveCount", {L}},
          {"-msl", "-minimumStrandLength", {D}},
          {"-ncv", "-numCVs", {L}},
          {"-ccf", "-cullClumpCurvesUsingSelectedFaces", {}},
          {"-crn", "-clumpRegionName", {S}}}},
        {"ymMavoDetectClumps",
         {{"-dc0", "-detectClumps0", {}},
          {"-dc1", "-detectClumps1", {L}},
          {"-dc2", "-detectClumps2", {D}},
          {"-dc3", "-detectClumps3", {D}},
          {"-ni", "-numIterations", {C}},
          {"-cm", "-comparisonMethod", {S}},
          {"-sd", "-seed", {L}},
          {"-mnc", "-makeNurbsCurves", {}},
          {"-dc", "-doColour", {}},
          {"-sec", "-subdivideExistingClumps", {}},
          {"-rn", "-regionName", {S}},
          {"-mtf", "-minTipToRootFilter", {D}},
          {"-mlf", "-minStrandLengthFilter", {D}},
          {"-csl", "-curveSegmentLen", {D}},
          // A glove whose radius takes in the whole sheet touches every sample from every tip, work
          // asked for that grows with the sub-samples: 66 of them took two minutes of one input under
          // the sanitizers (under a second in the optimised build), and 127,000 took half a minute
          // on sixteen threads in the optimised build. The counts the command refuses, and the
          // memory of a glove that wide, are pinned by its tests; here the counts stay few.
          {"-nss", "-numSubSamples", {F}},
          {"-pen", "-penetration", {D}}}},
        {"ymMavoClump",
         {{"-an", "-attrName", {S}},
          {"-ram", "-rebindMembershipForActiveSet", {}},
          {"-cfw", "-createFromWireClump", {}},
          {"-frz", "-freezeClump", {}},
          {"-wcr", "-wireClumpRadius", {D}},
          {"-clp", "-clumpPelt", {}},
          {"-clr", "-clumpPeltRadius", {D}},
          {"-apc", "-addPeltToClump", {L}},
          {"-lc", "-lockClumpCurves", {}},
          {"-ulc", "-unlockClumpCurves", {}},
          {"-ccm", "-createClumpCurveSet", {}},
          {"-pcs", "-pruneClumpCurveSet", {}},
          {"-pcc", "-pruneClumpCurve", {}},
          {"-swc", "-switchToClumpCurveSet", {L}},
          {"-sbc", "-switchByClumpCurve", {}},
          {"-mcs", "-moveCurveToSet", {}},
          {"-acc", "-addCurvesToClump", {L}},
          {"-uos", "-updateOriginalShapesForClumpedStrands", {}},
          {"-rst", "-resetClumpStrandLength", {}},
          {"-rcs", "-resizeCurveFromStrands", {D}},
          {"-ns", "-noScale", {}},
          {"-b", "-searchBindStrands", {}},
          {"-grw", "-growOrTrimCurves", {}},
          {"-jtr", "-jitterClumpStrands", {D, D}},
          {"-eff", "-jitterEffects", {D}},
          {"-cfs", "-clumpFractionOfStrands", {D}},
          {"-msl", "-minimumStrandLength", {D}},
          {"-ccd", "-convertUsingCurveDensity", {}},
          {"-ccc", "-convertUsingCurveCount", {}},
          {"-ncv", "-numCvsOnCurves", {L}},
          {"-rcc", "-recoverClumpCurves", {}},
          {"-rcr", "-recoverClumpCurvesClumpRegionName", {S}},
          {"-edc", "-editClumpsWithinRadius", {D}},
          {"-cer", "-clumpEffectRadius", {D}},
          {"-ses", "-setEnabledClumps", {L}},
          {"-sec", "-setEnabledByClumpCurves", {L}},
          {"-cec", "-clearEnabledClumps", {}},
          {"-rcm", "-recalculateClumpMeshMembership", {}},
          {"-cdd", "-clumpFromDetection", {}},
          {"-cdr", "-clumpFromDetectionClumpRegionName", {S}},
          {"-dc", "-detectClumps", {L}},
          {"-djc", "-detectJointClumps", {L}},
          {"-ejc", "-extractJointCurves", {}},
          {"-r", "-radius", {D}},
          {"-nn", "-numNgbs", {L}},
          {"-rtb", "-rootTipBias", {D}},
          {"-bm", "-bisectMode", {S}},
          {"-bc", "-buildCurve", {L}},
          {"-bac", "-buildAllCurves", {}},
          {"-bs", "-buildSurface", {L}},
          {"-bas", "-buildAllSurfaces", {}},
          {"-slt", "-strandLengthThreshold", {D}},
          {"-csl", "-curveSegmentLen", {D}},
          {"-mt", "-makeTubes", {D, L}},
          {"-cfl", "-convertFromLegacy", {S}},
          {"-ctl", "-convertToLegacy", {S}},
          {"-blc", "-buildLegacyCurves", {}},
          {"-pcn", "-preserveClumpsNumbering", {}}}},
        {"ymMavoElasticRod",
         {{"-rt", "-rootTangent", {D, D, D}},
          {"-rcd", "-rootCurvDir", {D, D, D}},
          {"-len", "-length", {D}},
          {"-lmd", "-linearMassDensity", {D}},
          {"-nc", "-naturalCurvature", {D}},
          {"-nt", "-naturalTwisting", {D}},
          {"-bs", "-bendingStiffness", {D}},
          {"-ts", "-twistingStiffness", {D}},
          // A segment count the solver can take is solved, however long that takes: 37,000 took
          // eight minutes of one input under the sanitizers. The counts it refuses are pinned by the
          // command's tests; here the counts stay small.
          {"-ns", "-numSegments", {C}},
          {"-gc", "-generateCurve", {}},
          // -buildDataSet is left out: its data set is a hundred solves of the rod, over a minute
          // of one input under the sanitizers; it reads its path as -exportVerticalAngles does.
          {"-eva", "-exportVerticalAngles", {S}}}},
        {"ymMavoCreate",
         {{"-n", "-name", {S}},
          {"-cm", "-createOnMesh", {}},
          {"-cvs", "-cvsPerStrand", {L}},
          {"-cmc", "-createOnMeshFromCurves", {}},
          {"-cma", "-createOnMeshFromAbc", {}},
          {"-abc", "-abcFilePath", {S}},
          {"-cmu", "-createOnMeshFromUsd", {}},
          {"-usd", "-usdFilePath", {S}},
          {"-dns", "-density", {D}},
          {"-cp", "-createProxy", {D}},
          {"-mrd", "-maxRerootDistance", {D}},
          {"-sss", "-shuffleSrcStrands", {}},
          {"-spm", "-splitPerMask", {}}}},
        {"ymMavoDisplayProperty", {{"-qap", "-queryAllProps", {}}, {"-qp", "-queryProp", {}}, {"-sp", "-setProp", {S}}}},
        {"ymMavoConflictingStrands",
         {{"-f", "-find", {}},
          {"-zap", "-zapAll", {}},
          {"-mgr", "-maxGroomRatio", {D}},
          {"-mho", "-minHairOverlap", {D}},
          {"-hws", "-hairWidthScale", {D}}}},
        {"ymMavoField",
         {{"-cfn", "-createFieldSolverNode", {}},
          {"-cfc", "-createFieldCurveNode", {}},
          {"-sdm", "-subdivideMesh", {}},
          {"-cpm", "-createPaintableMesh", {S}}}},
        {"ymMavoVertexUVs",
         {{"-c", "-create", {}}, {"-an", "-attrName", {S}}, {"-pom", "-projectOntoMesh", {}}, {"-uvs", "-uvSetName", {S}}}},
        {"ymMavoPaint",
         {{"-spm", "-subdPaintMesh", {L}},
          {"-rpm", "-rootPaintMesh", {D}},
          {"-psw", "-paintStrandWidthScales", {}},
          {"-psd", "-paintStrandDensityScales", {}},
          {"-pa", "-paintAttribute", {S}},
          {"-dpm", "-deletePaintMesh", {}},
          {"-csp", "-createSkinPaint", {}},
          {"-dsp", "-deleteSkinPaint", {}},
          {"-swv", "-skinWetnessValues", {}},
          {"-sfv", "-skinFlexibilityValues", {}},
          {"-sds", "-skinClumpDensityScales", {}},
          {"-sme", "-skinMaskEnablement", {}},
          {"-sa", "-skinAttribute", {S}}}},
        {"ymMavoSelect", {{"-v", "-volume", {S}}, {"-in", "-inside", {}}, {"-out", "-outside", {}}}},
        {"ymMavoHarmonicSolver", {{"-hfs", "-harmonicFieldSolver", {}}, {"-hfc", "-harmonicFieldClear", {}}}},
        {"ymMavoCollide",
         {{"-av", "-addVolumeSelectors", {}},
          {"-cv", "-clearVolumeSelectors", {}},
          {"-ai", "-addIntersectors", {}},
          {"-ci", "-clearIntersectors", {}},
          {"-ccc", "-clearCachedStrandCuts", {}}}},
        // The help command takes a topic as its object, and is queried for the address alone.
        {"ymMavoHelp", {{"", "", {S}}, {"-q", "-query", {}}}},
        {"ymMavoInfo",
         {{"-nts", "-numTotalStrands", {}},
          {"-nvs", "-numVisibleStrands", {}},
          {"-ntv", "-numTotalVertices", {}},
          {"-nvv", "-numVisibleVertices", {}},
          {"-nc", "-numClumps", {}},
          {"-ncc", "-numClumpCurves", {}},
          {"-rd", "-realDensity", {}},
          {"-a", "-area", {}},
          {"-lns", "-lengthStatistics", {}},
          {"-b", "-build", {}},
          {"-v", "-version", {}},
          {"-crn", "-clumpRegionName", {S}}}},
        {"ymMavoDeformer",
         {{"-gcd", "-guideCurveDeformer", {}},
          {"-rtg", "-retargetGuideCurveDeformer", {}},
          {"-bd", "-bindDeformer", {}},
          {"-n", "-name", {S}},
          {"-crn", "-clumpRegionName", {S}},
          {"-bpf", "-bindPoseFilename", {S}},
          {"-zcc", "-zapClumpByCurveID", {L}},
          {"-zcs", "-zapClumpByStrandID", {L}},
          {"-csc", "-getClumpStrandsByCurveID", {L}},
          {"-css", "-getClumpStrandsByStrandID", {L}}}},
        {"ymMavoColours",
         {{"-cft", "-colorFurByTexture", {S}},
          {"-cfs", "-colorFurByTextureSet", {S}},
          {"-std", "-startFromTipDistance", {D, S}}}},
        {"ymMavoCoil",
         {{"-ccc", "-connectCoilCurve", {}}, {"-dcc", "-disconnectCoilCurve", {}}, {"-dca", "-dumpCoilAttributes", {}}}},
        {"ymMavoSkinning",
         {{"-cn", "-createNode", {}},
          {"-n", "-name", {S}},
          {"-sm", "-skinningMode", {S}},
          {"-crn", "-clumpRegionName", {S}},
          {"-rb", "-rebind", {}}}},
        {"ymMavoExport",
         {{"-f", "-file", {S}},
          {"-wpv", "-widthPerVertex", {}},
          {"-pc", "-packCurves", {}},
          {"-ecc", "-exportClumpCurves", {}},
          {"-ca", "-clumpAttribute", {S}},
          {"-ue", "-forUnrealEngine", {}},
          {"-er", "-exportRatio", {D}},
          {"-tgc", "-tagGuideCurves", {D}},
          {"-ieg", "-includeExternalGuides", {}},
          {"-og", "-overrideGroupId", {L}}}},
        {"ymMavoDebris",
         {{"-i", "-info", {}},
          {"-dsi", "-getStrands", {}},
          {"-add", "-addStrands", {S}},
          {"-rem", "-removeStrands", {S}},
          {"-rma", "-removeAllStrands", {}},
          {"-cdb", "-createDebris", {}},
          {"-wp", "-withPelt", {}},
          {"-if", "-instanceWithProbabilityFields", {}},
          {"-fc", "-fieldComponent", {S}},
          {"-wgt", "-writeGTO", {}},
          {"-rgt", "-readGTO", {}},
          {"-gfp", "-gtoFilePath", {S}}}},
        {"ymMavoShotSculpt", {{"-m", "-mode", {S}}, {"-s", "-strands", {S}}}},
        {"ymMavoPelt",
         {{"-c", "-create", {}},
          {"-n", "-name", {S}},
          {"-pa", "-parent", {}},
          {"-mo", "-meshOutput", {}},
          {"-psf", "-placeSelFaces", {}},
          {"-p", "-paint", {S}},
          {"-lp", "-listPaintable", {}},
          {"-up", "-unmakePaintable", {}}}},
        {"ymVertCopy",
         {{"-b", "-bind", {}},
          {"-mxd", "-maxdist", {D}},
          {"-sm", "-sourcemat", {S}},
          {"-sl", "-sourcelocal", {}},
          {"-dm", "-drivenmat", {S}},
          {"-dl", "-drivenlocal", {}},
          {"-asm", "-addsourcemap", {}},
          {"-adm", "-adddrivenmap", {}},
          {"-uv", "-byuv", {}},
          {"-suv", "-sourceuvset", {S}},
          {"-duv", "-drivenuvset", {S}},
          {"-m", "-match", {}},
          {"-r", "-relative", {D}},
          {"-all", "-all", {}},
          {"-rb", "-rebind", {}},
          {"-gp", "-getpairs", {}},
          {"-nud", "-numundriven", {}},
          {"-sel", "-select", {}},
          {"-nds", "-nodestate", {S}},
          {"-at", "-allowtemplated", {}}}},
        // The stroke tool commands take their values bare, in the order a tool context gives them:
        // a "flag" without a name is the whole list.
        {"ymMavoBendingToolCommand",
         {{"", "", {L, L, D, D, L, L, D, D, D, D, D, D, D, D, D, D, D, D, D, D, S, D, D, D, D, D, D, D, D, D}}}},
        {"ymMavoBrushToolCommand", {{"", "", {L, L, S, D, D, D, D, D, S, D, S, D, D, D, D, D}}}},
        {"ymMavoLengthToolCommand", {{"", "", {L, L, D, D, D, D, D, D}}}},
        {"ymMavoEccentricityToolCommand", {{"", "", {L, L, D, D, D, D, S, D, D, D, D, D, S, D}}}},
        {"ymMavoBugToolCommand", {{"", "", {L, L, L, L}}}},
        {"ymMavoSmoothToolCommand", {{"", "", {L, L, D, D, L, L, L, D, D, L, S}}}},
        {"ymMavoWirePinToolCommand", {{"", "", {L, L, D, D, L, B, B}}}},
        {"ymMavoClumpToolCommand", {{"", "", {L, L, L, L, L, L}}}},
        {"ymMavoColorToolCommand", {{"", "", {L, L, L, L, D, D, D, D, D, D, D, D, D, D, D, D}}}},
    };
    return table;
}

// The nodes a command runs on.
const fuzzmel::Strings kTargets = {"fur",          "furShape",      "fur fur2",      "pPlane1",
                                   "fur pPlane1",  "guide1 guide2 guide3 pPlane1",  "",  "fur guide1 guide2",
                                   "fur2 fur",     "fur furShape",  "nosuchNode",    "fur pPlane1.f[0:3]"};

// Strings a groomer gives: the scene's strand properties and nodes, the commands' own choices, and
// text that only looks like a number or a list.
const fuzzmel::Strings kStrings = {"",       "length",    "width",  "clumpIndex", "float",    "int",      "vector",
                                   "0 1 2",  "-1",        "1e999",  "fur",        "pPlane1",  "map1",     "colour",
                                   "furShape", "guide1",  "nan",    "3 -2 99999", "density",  "uv",       "kmeans",
                                   "rootCurvature", "curves", "cages", "surfaces", "xyz", "Y", "zap", "separate",
                                   "clearZap", "ymMavoStrands", "fur.mav", "texture.exr"};

// The characters of a short made-up string: letters, digits and the punctuation of lists and numbers.
const char kChars[] = "abcxyzAZ019 -.,:;_*[]\"\\";

// Flags a command has none of: made-up names and other commands' flags.
const fuzzmel::Strings kStrangers = {"-zz", "-lengthOf", "-q", "-e", "-n", "-help"};

// The command line of one input.
std::string commandLine(fuzzbytes::Bytes& in, fuzzmel::Targets& targets) {
    const Command& c = commands()[in.byte() % commands().size()];
    targets = fuzzmel::targets(in, kTargets);
    std::string line = c.name;
    fuzzmel::appendFlags(line, c, in, kStrings, kStrangers, kChars);
    if (!targets.select && !targets.names.empty()) line += ' ' + targets.names;
    return line;
}

using fuzzcommandscene::require;
using fuzzcommandscene::run;

// A broken expectation is named by where it was checked, with the command line and the messages,
// before the target stops.
#define check(condition, command) \
    ((condition) ? (void)0 : fuzzcommandscene::fail("command flags", __FILE__, __LINE__, command))

using fuzzgrownfur::growFur;

void buildScene() {
    MFnDependencyNode(mainjob::makeSampleMesh(3)).setName("pPlane1");
    MFnDependencyNode(mainjob::makeSampleMesh(2)).setName("pPlane2");
    // Some tens of strands of five vertices: enough for neighbours, clumps and merges, few enough
    // that every command stays quick.
    growFur("pPlane1", "fur", 8.0);
    growFur("pPlane2", "fur2", 4.0);
    fuzzscene::makeGuides({{-0.5, -0.5}, {0.5, 0.5}, {0.0, 0.4}}, 4);
}

// True when the command line ran to success.
bool runsCommand(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return false;
    fuzzcommandscene::setUpOnce(MAVO_MODULE_DIR, buildScene);
    fuzzbytes::Bytes in(data, size);
    fuzzmel::Targets targets;
    const std::string line = commandLine(in, targets);
    // The line itself must be well formed, or the input never reaches the command.
    check(mayasim::checkMelSyntax(line), line);
    fuzzcommandscene::reopen();
    const bool select = targets.select && !targets.names.empty();
    if (select) mayasim::executeMel("select -r " + targets.names, false);
    return fuzzcommandscene::runChecked("command flags", select ? "select -r " + targets.names + "; " : "", line);
}

}  // namespace

MAVO_FUZZ_READER(runsCommand)
