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
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <omp.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzGuideCurves.h"
#include "FuzzSeeds.h"
#include "SampleScene.h"

namespace {

// Count: a number of passes a command makes as many times as asked (k-means refinement has no test
// of convergence), so that a huge one only asks for that much work, slowly; counts stay within a
// thousand either way, negative and zero included.
enum class Arg { Long, Double, String, Boolean, Count };

struct Flag {
    const char* shortName;
    const char* longName;
    std::vector<Arg> args;
};

struct Command {
    const char* name;
    std::vector<Flag> flags;
};

constexpr Arg L = Arg::Long, D = Arg::Double, S = Arg::String, B = Arg::Boolean, C = Arg::Count;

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
          {"-nss", "-numSubSamples", {L}},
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
          {"-ns", "-numSegments", {L}},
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
    };
    return table;
}

// The nodes a command runs on.
const char* const kTargets[] = {"fur",          "furShape",      "fur fur2",      "pPlane1",
                                "fur pPlane1",  "guide1 guide2 guide3 pPlane1",  "",  "fur guide1 guide2",
                                "fur2 fur",     "fur furShape",  "nosuchNode",    "fur pPlane1.f[0:3]"};

// Strings a groomer gives: the scene's strand properties and nodes, the commands' own choices, and
// text that only looks like a number or a list.
const char* const kStrings[] = {"",       "length",    "width",  "clumpIndex", "float",    "int",      "vector",
                                "0 1 2",  "-1",        "1e999",  "fur",        "pPlane1",  "map1",     "colour",
                                "furShape", "guide1",  "nan",    "3 -2 99999", "density",  "uv",       "kmeans",
                                "rootCurvature", "curves", "cages", "surfaces", "xyz", "Y", "zap", "separate",
                                "clearZap", "ymMavoStrands", "fur.mav", "texture.exr"};

// Characters of a short made-up string: letters, digits and the punctuation of lists and numbers,
// with MEL's quote and escape written out by melQuoted().
const char kChars[] = "abcxyzAZ019 -.,:;_*[]\"\\";

std::string melQuoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A double as MEL text: a literal where it has one, else an expression giving it.
std::string doubleText(double v) {
    if (std::isnan(v)) return "(1e309 - 1e309)";
    if (std::isinf(v)) return v > 0 ? "1e309" : "(-1e309)";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    // A negative value in parentheses, so it cannot read as a flag.
    return v < 0 || (v == 0 && std::signbit(v)) ? "(" + std::string(text) + ")" : std::string(text);
}

std::string intText(long long v) {
    return v < 0 ? "(" + std::to_string(v) + ")" : std::to_string(v);
}

std::string stringValue(fuzzbytes::Bytes& in) {
    const unsigned k = in.byte();
    if (k % 2 == 0) return melQuoted(kStrings[(k / 2) % std::size(kStrings)]);
    const unsigned length = in.byte() % 9;
    std::string s;
    for (unsigned i = 0; i < length; ++i) s += kChars[in.byte() % (sizeof kChars - 1)];
    return melQuoted(s);
}

std::string doubleValue(fuzzbytes::Bytes& in);

std::string longValue(fuzzbytes::Bytes& in) {
    switch (in.byte() % 8) {
        case 0: return intText(std::int8_t(in.byte()));
        case 1: return intText(in.raw<std::int32_t>());
        case 2: return intText(INT_MIN);
        case 3: return intText(INT_MAX);
        case 4: return intText(std::int8_t(in.byte()) * 1000000000000LL);
        case 5: return intText(std::int8_t(in.byte()) * 1000LL);
        case 6: return doubleValue(in);
        default: return stringValue(in);
    }
}

std::string doubleValue(fuzzbytes::Bytes& in) {
    switch (in.byte() % 12) {
        case 0: return intText(std::int8_t(in.byte()));
        case 1: return doubleText(std::int8_t(in.byte()) / 16.0);
        case 2: return doubleText(in.raw<double>());
        case 3: return doubleText(in.byte() % 2 ? -0.0 : 0.0);
        case 4: return doubleText(1e-300);
        case 5: return doubleText(4.9e-324);
        case 6: return doubleText(1e300);
        case 7: return doubleText(-1.7976931348623157e308);
        case 8: return doubleText(INFINITY);
        case 9: return doubleText(-INFINITY);
        case 10: return doubleText(NAN);
        default: return stringValue(in);
    }
}

std::string booleanValue(fuzzbytes::Bytes& in) {
    switch (in.byte() % 5) {
        case 0: return "true";
        case 1: return "false";
        case 2: return "1";
        case 3: return "0";
        default: return intText(std::int8_t(in.byte()));
    }
}

std::string countValue(fuzzbytes::Bytes& in) {
    switch (in.byte() % 3) {
        case 0: return intText(std::int8_t(in.byte()));
        case 1: return intText(std::int8_t(in.byte()) * 8);
        default: return stringValue(in);
    }
}

std::string value(Arg a, fuzzbytes::Bytes& in) {
    switch (a) {
        case Arg::Count: return countValue(in);
        case Arg::Long: return longValue(in);
        case Arg::Double: return doubleValue(in);
        case Arg::String: return stringValue(in);
        case Arg::Boolean: return booleanValue(in);
    }
    return {};
}

// Flags a command has none of: made-up names and other commands' flags.
const char* const kStrangers[] = {"-zz", "-lengthOf", "-q", "-e", "-n", "-help"};

// Appends a flag and its values. A flag without a name is a run of bare values, which no flag follows
// them to be mistaken for: a negative number goes in as its own word, and the first value after the
// command's name never opens with a parenthesis (MEL would read the line as a call).
void addFlag(std::string& line, const char* name, const std::vector<std::string>& values) {
    if (*name != '\0') {
        line += ' ';
        line += name;
    }
    for (std::string v : values) {
        if (*name == '\0' && v.size() > 2 && v.front() == '(' && v.back() == ')' && v.find(' ') == std::string::npos)
            v = v.substr(1, v.size() - 2);
        if (*name == '\0' && v.front() == '(' && line.find(' ') == std::string::npos) v = "0";
        line += ' ' + v;
    }
}

// The command line of one input.
std::string commandLine(fuzzbytes::Bytes& in, bool& selectTargets, std::string& targets) {
    const Command& c = commands()[in.byte() % commands().size()];
    const unsigned t = in.byte();
    targets = kTargets[t % std::size(kTargets)];
    selectTargets = (t / std::size(kTargets)) % 2 == 1;
    std::string line = c.name;
    // Few enough flags that each line stays quick to run.
    for (int count = 0; count < 8 && in.more(); ++count) {
        const unsigned f = in.byte();
        if (f < 0xf0) {
            const Flag& flag = c.flags[f % c.flags.size()];
            std::vector<std::string> values;
            for (const Arg a : flag.args) values.push_back(value(a, in));
            addFlag(line, (f / c.flags.size()) % 2 ? flag.longName : flag.shortName, values);
            continue;
        }
        const unsigned k = f - 0xf0;
        if (k < 8) {
            line += ' ';
            line += kStrangers[k % std::size(kStrangers)];
            if (k % 2) line += ' ' + longValue(in);
            continue;
        }
        // A real flag with its last value left out, or with one value too many.
        const Flag& flag = c.flags[in.byte() % c.flags.size()];
        const std::size_t given = k < 12 ? (flag.args.empty() ? 0 : flag.args.size() - 1) : flag.args.size() + 1;
        std::vector<std::string> values;
        for (std::size_t i = 0; i < given; ++i) values.push_back(value(i < flag.args.size() ? flag.args[i] : Arg::Double, in));
        addFlag(line, flag.shortName, values);
    }
    if (!selectTargets && targets[0] != '\0') line += ' ' + std::string(targets);
    return line;
}

// A step of the scene's making that fails is named before the target stops: the target would
// otherwise test a scene other than the one it describes.
void require(bool condition, const std::string& step) {
    if (condition) return;
    std::fprintf(stderr, "command flags: %s failed\n", step.c_str());
    for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    std::abort();
}

void run(const std::string& mel) { require(bool(mayasim::executeMel(mel, false)), mel); }

// A broken expectation is named by its line, with the command line and the errors, before the
// target stops.
void fail(int line, const std::string& command) {
    std::fprintf(stderr, "command flags: the check at line %d failed for: %s\n", line, command.c_str());
    for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    __builtin_trap();
}
#define check(condition, command) ((condition) ? (void)0 : fail(__LINE__, command))

std::string folder() {
    static const std::string f = [] {
        char name[] = "/tmp/commandflags-fuzz.XXXXXX";
        require(mkdtemp(name) != nullptr, "making the scene folder");
        return std::string(name);
    }();
    return f;
}

// The scene and its groom files as saved, and the folder each input works in.
std::string savedFolder() { return folder() + "/saved"; }
std::string workFolder() { return folder() + "/work"; }
std::string scenePath() { return workFolder() + "/scene.ma"; }

// A fur node grown on `mesh` by ymMavoCreate, renamed `name` with shape `name`Shape.
void growFur(const std::string& mesh, const std::string& name, double density) {
    MCommandResult r;
    require(bool(mayasim::executeMel("select -r " + mesh + "; ymMavoCreate -cm -dns " + std::to_string(density) +
                                         " " + mesh,
                                     r, false)),
            "ymMavoCreate on " + mesh);
    MStringArray made;
    r.getResult(made);
    require(made.length() == 1, "one fur node on " + mesh);
    run("rename " + std::string(made[0].asChar()) + " " + name);
    MSelectionList list;
    MDagPath path;
    require(list.add(name.c_str()) && list.getDagPath(0, path) && path.extendToShape(), "the fur node's shape");
    MFnDependencyNode(path.node()).setName((name + "Shape").c_str());
    const YMavoFur* groom = mainjob::nodeGroom(path.node());
    require(groom != nullptr, "a groom on " + name);
}

void buildScene() {
    MFnDependencyNode(mainjob::makeSampleMesh(3)).setName("pPlane1");
    MFnDependencyNode(mainjob::makeSampleMesh(2)).setName("pPlane2");
    // Some tens of strands of five vertices: enough for neighbours, clumps and merges, few enough
    // that every command stays quick.
    growFur("pPlane1", "fur", 8.0);
    growFur("pPlane2", "fur2", 4.0);
    fuzzscene::makeGuides({{-0.5, -0.5}, {0.5, 0.5}, {0.0, 0.4}}, 4);
    run("select -cl");
    std::filesystem::create_directories(workFolder());
    require(MFileIO::saveAs(MString(scenePath().c_str()), "mayaAscii"), "saving the scene");
    std::filesystem::copy(workFolder(), savedFolder(), std::filesystem::copy_options::recursive);
}

// Brings back the saved scene, with nothing else in the working folder.
void reopen() {
    // libFuzzer's timer signals can interrupt the copy; it is tried again.
    std::error_code copied;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::error_code ignored;
        std::filesystem::remove_all(workFolder(), ignored);
        copied.clear();
        std::filesystem::copy(savedFolder(), workFolder(), std::filesystem::copy_options::recursive, copied);
        if (!copied) break;
    }
    require(!copied, "copying the saved scene: " + copied.message());
    MFileIO::newFile(true);
    require(MFileIO::open(MString(scenePath().c_str()), nullptr, true), "opening the scene");
}

void setUp() {
    static const bool done = [] {
        // One thread: the grooms are small, and idle workers spinning between the inputs would take
        // most of the run.
        omp_set_num_threads(1);
        static mayasim::Session* session = new mayasim::Session();
        mayasim::setPluginPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/plug-ins"});
        mayasim::setScriptPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/scripts"});
        run("loadPlugin ymMavo");
        buildScene();
        // The scene goes before the host's and the plug-in's statics do, so the nodes' destructors
        // still find them; the folder with the scene and its groom files goes with it.
        std::atexit([] {
            session->resetScene();
            std::error_code ignored;
            std::filesystem::remove_all(folder(), ignored);
        });
        return true;
    }();
    (void)done;
}

bool anErrorSays(const char* text) {
    for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error))
        if (e.find(text) != std::string::npos) return true;
    return false;
}

// Whether a command's help text was shown (every one lists its help flag).
bool helpShown() {
    for (const std::string& m : mayasim::messageTexts(mayasim::MessageKind::Info))
        if (m.find("-help/-h") != std::string::npos) return true;
    return false;
}

// True when the command line ran to success.
bool runsCommand(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return false;
    setUp();
    fuzzbytes::Bytes in(data, size);
    bool selectTargets = false;
    std::string targets;
    const std::string line = commandLine(in, selectTargets, targets);
    // The line itself must be well formed, or the input never reaches the command.
    check(mayasim::checkMelSyntax(line), line);
    reopen();
    // Files a command writes by a bare name land in the working folder, which the next input empties.
    char* const startFolder = getcwd(nullptr, 0);
    require(chdir(workFolder().c_str()) == 0, "entering the working folder");
    if (selectTargets && !targets.empty()) mayasim::executeMel("select -r " + targets, false);
    mayasim::clearMessages();
    // With MAVO_FUZZ_COMMAND set, each command line is shown, for writing seeds and reading findings.
    static const bool show = std::getenv("MAVO_FUZZ_COMMAND") != nullptr;
    if (show)
        std::fprintf(stderr, "command flags: %s%s\n", selectTargets ? ("select -r " + targets + "; ").c_str() : "",
                     line.c_str());
    MCommandResult result;
    const bool ran = bool(mayasim::executeMel(line, result, false));
    require(chdir(startFolder) == 0, "leaving the working folder");
    std::free(startFolder);
    // An exception the command let out is a fault even though the host caught it.
    check(!anErrorSays("an exception left the command"), line);
    // A refused command line says why; a command shows its help for a line without an operation.
    if (!ran)
        check(!mayasim::messageTexts(mayasim::MessageKind::Error).empty() ||
                  !mayasim::messageTexts(mayasim::MessageKind::Warning).empty() || helpShown(),
              line);
    if (show) {
        std::fprintf(stderr, "command flags: %s\n", ran ? "ran" : "refused");
        for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    }
    mayasim::clearMessages();
    return ran;
}

}  // namespace

MAVO_FUZZ_READER(runsCommand)
