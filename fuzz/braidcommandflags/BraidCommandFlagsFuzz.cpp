// The braid commands' flags as a groomer types them: each input names one of the braid commands,
// the nodes it runs on, now and then a value of one of the scene's braid attributes set first (a
// debris node's curve path patterns, its seed, a curve's switches), and a list of flags from that
// command's own syntax (now and then one it does not have, or one given too few or too many values),
// each with values that reach the ends of their types and strings naming the scene's nodes, plugs,
// files and patterns. The line runs through MEL on a small braid scene (a core node on a scalp with
// three braid curves, wind on two, debris on all, the reference pose taken and the topology locked,
// a deformer bound to a guide), built once through the groomer's commands with ymMavo loaded, saved,
// and opened afresh before each input.
//
// No command line may crash, hang, throw out of the command or allocate without bound, and a command
// that fails says why: in an error or a warning, or, for a line that names none of its operations,
// with its help.
//
// Input: a byte picking the command, a byte picking the nodes (named on the command line or
// selected), a byte picking an attribute to set first (with its value's record when it picks one),
// then flag records: a byte picking the flag (0xf0 and above: a flag the command lacks, a real one
// with a value short or one too many), then a record for each value the flag takes.
#include <mayasim/Scripting.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBraidScene.h"
#include "FuzzBytes.h"
#include "FuzzCommandScene.h"
#include "FuzzMelValues.h"
#include "FuzzSeeds.h"

namespace {

using fuzzmel::Arg;
using fuzzmel::Command;

constexpr Arg L = Arg::Long, D = Arg::Double, S = Arg::String, B = Arg::Boolean;

// Each braid command's flags as its syntax declares them (-help left out: it only prints).
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"ymMavoConnectCurveToBraid", {}},
        {"ymMavoDisconnectCurveFromBraid", {}},
        {"ymMavoConnectBraidDebrisToCurve", {}},
        {"ymMavoDisconnectBraidDebrisFromCurve", {}},
        {"ymMavoConnectBraidDeformer", {{"-rb", "-rebind", {}}}},
        {"ymMavoDisconnectBraidDeformer", {}},
        {"ymMavoConnectBraidWindMotionNode", {}},
        {"ymMavoDisconnectBraidWindMotionNode", {}},
        {"ymMavoSerializeBraidAttr", {}},
        {"ymMavoDeserializeBraidAttr", {}},
        {"ymMavoFindBraidCurves", {}},
        {"ymMavoReconstructBraids", {{"-lt", "-lockTopology", {}}}},
        {"ymMavoSetBraidRefPose", {{"-c", "-check", {}}, {"-ceo", "-checkExistenceOnly", {}}}},
        {"ymMavoFindBraidDebrisNodes", {}},
        {"ymMavoReconnectBraidDebrisNodes", {}},
        {"ymMavoSetBraidDebrisPath", {}},
        {"ymMavoRandomizeBraidDebris", {}},
        {"ymMavoExportBraidCurves", {{"-kc", "-keepConnection", {}}}},
        {"ymMavoExportBraidMeshes", {{"-kc", "-keepConnection", {}}}},
        {"ymMavoExportBakedBraidDebris", {{"-kc", "-keepConnection", {}}}},
        {"ymMavoExportBraidFlyAwayGuides",
         {{"-kc", "-keepConnection", {}},
          {"-r", "-ratio", {D}},
          {"-ni", "-numIterations", {L}},
          {"-sl", "-segmentLength", {D}}}},
        {"ymMavoMakeTwistCurvesFromBraid", {{"-off", "-offset", {D}}}},
        {"ymMavoConnectTwistCurvesToBraid", {}},
        {"ymMavoBraidFibersExport",
         {{"-f", "-file", {S}},
          {"-op", "-objectPath", {S}},
          {"-su", "-skipUnrooted", {}},
          {"-upc", "-usePackedCurves", {}},
          {"-fs", "-flattenScene", {}},
          {"-abc", "-asBasisCurves", {}},
          {"-ue", "-forUnrealEngine", {}}}},
        {"ymMavoBraidMakeIdentity",
         {{"-t", "-translate", {B}}, {"-r", "-rotate", {B}}, {"-s", "-scale", {B}}}},
        {"ymMavoBraidRebuildPrepare", {}},
        {"ymMavoBraidRebuildRestore", {{"-rt", "-resetTwisting", {}}, {"-ms", "-makeStraight", {}}}},
    };
    return table;
}

// The nodes a command runs on: the core node, its curves, the debris, wind and deformer nodes with
// the curves they go with, plugs and components, and a node that is not there.
const fuzzmel::Strings kTargets = {"braidShape",
                                   "a",
                                   "a b c",
                                   "aShape",
                                   "debrisShape",
                                   "debrisShape a b",
                                   "windShape a",
                                   "deformerShape b guide",
                                   "",
                                   "braidShape a",
                                   "nosuchNode",
                                   "braid",
                                   "scalp",
                                   "guide",
                                   "a a",
                                   "braidShape.inCurve[0]",
                                   "scalpShape.vtx[0:3]",
                                   "debris wind deformer"};

// Strings a groomer gives: the scene's nodes and plugs, DAG paths and the patterns a debris node's
// curve path holds, files by their extensions, and text that only looks like a number or a list.
const fuzzmel::Strings kStrings = {"",
                                   "a",
                                   "aShape",
                                   "|a|aShape",
                                   "braidShape",
                                   "debrisShape",
                                   "*",
                                   "a*",
                                   "|a",
                                   "|",
                                   ";",
                                   "a;b;;c",
                                   "*Shape",
                                   "[",
                                   "guide",
                                   "out.abc",
                                   "out.bake",
                                   "out.ycf",
                                   "out.txt",
                                   "sub/out.abc",
                                   "/",
                                   ".abc",
                                   "|root|node",
                                   "root",
                                   "1e999",
                                   "nan",
                                   "-1",
                                   "0 1 2",
                                   "braidShape.inCurve"};

// The scene's braid attributes a line may set before its command, and the type of their values.
struct Attribute {
    const char* plug;
    Arg type;
};
const Attribute kAttributes[] = {
    {"debrisShape.inDebrisCurvesPath", S},
    {"debrisShape.inDebrisRandomSeed", L},
    {"aShape.TrelixEnable", L},
    {"bShape.TrelixEnable", L},
    {"windShape.inWindRandomSeed", L},
};

// Flags a command has none of: made-up names and other commands' flags.
const fuzzmel::Strings kStrangers = {"-zz", "-file", "-q", "-e", "-ratio", "-help"};

struct Line {
    std::string before;  // a setAttr run first, or nothing
    fuzzmel::Targets targets;
    std::string command;
};

Line commandLine(fuzzbytes::Bytes& in) {
    Line line;
    const Command& c = commands()[in.byte() % commands().size()];
    line.targets = fuzzmel::targets(in, kTargets);
    const unsigned a = in.byte();
    if (a < 2 * std::size(kAttributes)) {
        const Attribute& attribute = kAttributes[a % std::size(kAttributes)];
        line.before = std::string("setAttr ") + attribute.plug +
                      (attribute.type == S ? " -type \"string\" " : " ") +
                      fuzzmel::value(attribute.type, in, kStrings);
    }
    line.command = c.name;
    fuzzmel::appendFlags(line.command, c, in, kStrings, kStrangers);
    if (!line.targets.select && !line.targets.names.empty()) line.command += ' ' + line.targets.names;
    return line;
}

using fuzzcommandscene::run;

// A broken expectation is named by where it was checked, with the command line and the messages,
// before the target stops.
#define check(condition, command) \
    ((condition) ? (void)0 : fuzzcommandscene::fail("braid command flags", __FILE__, __LINE__, command))

void buildScene() {
    run("createNode transform -n braid; createNode ymBraidCore -n braidShape -p braid");
    const int n = 8;
    fuzzbraidscene::makeScalp(n);
    // The scalp mask keeps every vertex.
    std::string mask =
        "addAttr -ln VertexClipMask -dt doubleArray scalpShape; setAttr scalpShape.VertexClipMask "
        "-type doubleArray " +
        std::to_string((n + 1) * (n + 1));
    for (int k = 0; k < (n + 1) * (n + 1); ++k) mask += " 1";
    run(mask);
    run("connectAttr scalpShape.worldMesh[0] braidShape.inScalpMesh; connectAttr scalpShape.VertexClipMask "
        "braidShape.inScalpMeshClipMask");
    fuzzbraidscene::makeCurve("a", 6, 1.0, 0.4, 0.0);
    fuzzbraidscene::makeCurve("b", 6, 0.9, 0.3, 0.8);
    fuzzbraidscene::makeCurve("c", 5, 0.8, 0.2, -0.8);
    fuzzbraidscene::makeCurve("guide", 4, 1.6, 0.2, 0.0);
    // Reading the core node's output brings its braids up to date.
    fuzzbraidscene::wireBraids(run, [] { run("getAttr braidShape.outUpToDate"); });
}

// True when the command line ran to success.
bool runsCommand(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return false;
    fuzzcommandscene::setUpOnce(MAVO_MODULE_DIR, buildScene);
    fuzzbytes::Bytes in(data, size);
    const Line line = commandLine(in);
    // The lines themselves must be well formed, or the input never reaches the command.
    check(mayasim::checkMelSyntax(line.command), line.command);
    check(line.before.empty() || mayasim::checkMelSyntax(line.before), line.before);
    fuzzcommandscene::reopen();
    // A value the attribute refuses leaves the scene as it was; the command runs on it all the same.
    if (!line.before.empty()) mayasim::executeMel(line.before, false);
    const bool select = line.targets.select && !line.targets.names.empty();
    if (select) mayasim::executeMel("select -r " + line.targets.names, false);
    return fuzzcommandscene::runChecked(
        "braid command flags",
        (line.before.empty() ? "" : line.before + "; ") + (select ? "select -r " + line.targets.names + "; " : ""),
        line.command);
}

}  // namespace

MAVO_FUZZ_READER(runsCommand)
