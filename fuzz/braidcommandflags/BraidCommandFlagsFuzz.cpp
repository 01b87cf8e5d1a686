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
#include <maya/MCommandResult.h>
#include <maya/MFileIO.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <omp.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzBraidScene.h"
#include "FuzzBytes.h"
#include "FuzzMelValues.h"
#include "FuzzSeeds.h"

namespace {

using fuzzmel::Arg;

struct Flag {
    const char* shortName;
    const char* longName;
    std::vector<Arg> args;
};

struct Command {
    const char* name;
    std::vector<Flag> flags;
};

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
const char* const kTargets[] = {"braidShape",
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
const char* const kStrangers[] = {"-zz", "-file", "-q", "-e", "-ratio", "-help"};

struct Line {
    std::string before;   // a setAttr run first, or nothing
    std::string targets;  // the nodes, selected when `select` holds
    bool select = false;
    std::string command;
};

Line commandLine(fuzzbytes::Bytes& in) {
    Line line;
    const Command& c = commands()[in.byte() % commands().size()];
    const unsigned t = in.byte();
    line.targets = kTargets[t % std::size(kTargets)];
    line.select = (t / std::size(kTargets)) % 2 == 1;
    const unsigned a = in.byte();
    if (a < 2 * std::size(kAttributes)) {
        const Attribute& attribute = kAttributes[a % std::size(kAttributes)];
        line.before = std::string("setAttr ") + attribute.plug +
                      (attribute.type == S ? " -type \"string\" " : " ") +
                      fuzzmel::value(attribute.type, in, kStrings);
    }
    line.command = c.name;
    // Few enough flags that each line stays quick to run.
    for (int count = 0; count < 8 && in.more(); ++count) {
        const unsigned f = in.byte();
        if (f < 0xf0 && !c.flags.empty()) {
            const Flag& flag = c.flags[f % c.flags.size()];
            line.command += ' ';
            line.command += (f / c.flags.size()) % 2 ? flag.longName : flag.shortName;
            for (const Arg arg : flag.args) line.command += ' ' + fuzzmel::value(arg, in, kStrings);
            continue;
        }
        const unsigned k = f < 0xf0 ? f % 8 : f - 0xf0;
        if (k < 8 || c.flags.empty()) {
            line.command += ' ';
            line.command += kStrangers[k % std::size(kStrangers)];
            if (k % 2) line.command += ' ' + fuzzmel::longValue(in, kStrings);
            continue;
        }
        // A real flag with its last value left out, or with one value too many.
        const Flag& flag = c.flags[in.byte() % c.flags.size()];
        line.command += ' ';
        line.command += flag.shortName;
        const std::size_t given =
            k < 12 ? (flag.args.empty() ? 0 : flag.args.size() - 1) : flag.args.size() + 1;
        for (std::size_t i = 0; i < given; ++i)
            line.command += ' ' + fuzzmel::value(i < flag.args.size() ? flag.args[i] : D, in, kStrings);
    }
    if (!line.select && !line.targets.empty()) line.command += ' ' + line.targets;
    return line;
}

// A step of the scene's making that fails is named before the target stops: the target would
// otherwise test a scene other than the one it describes.
void require(bool condition, const std::string& step) {
    if (condition) return;
    std::fprintf(stderr, "braid command flags: %s failed\n", step.c_str());
    for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    std::abort();
}

void run(const std::string& mel) {
    require(bool(mayasim::executeMel(mel, false)), mel);
}

// A broken expectation is named by its line, with the command line and the messages, before the
// target stops.
void fail(int line, const std::string& command) {
    std::fprintf(stderr, "braid command flags: the check at line %d failed for: %s\n", line, command.c_str());
    for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    __builtin_trap();
}
#define check(condition, command) ((condition) ? (void)0 : fail(__LINE__, command))

std::string folder() {
    static const std::string f = [] {
        char name[] = "/tmp/braidcommandflags-fuzz.XXXXXX";
        require(mkdtemp(name) != nullptr, "making the scene folder");
        return std::string(name);
    }();
    return f;
}

// The scene as saved, and the folder each input works in.
std::string savedFolder() {
    return folder() + "/saved";
}
std::string workFolder() {
    return folder() + "/work";
}
std::string scenePath() {
    return workFolder() + "/scene.ma";
}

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
    run("ymMavoConnectCurveToBraid braidShape a b c");
    for (const char* curve : {"aShape", "bShape", "cShape"}) {
        // Few fibers keep each input's work small; fixed seeds keep the scene the same at every start.
        run(std::string("setAttr ") + curve + ".NumFibers 6");
        run(std::string("setAttr ") + curve + ".RandomSeed 7");
        run(std::string("setAttr ") + curve + ".ScalpConnectionLength 2");
    }
    run("createNode transform -n wind; createNode ymBraidWindMotion -n windShape -p wind; setAttr "
        "windShape.inWindRandomSeed 11");
    run("ymMavoConnectBraidWindMotionNode windShape a c");
    run("createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris");
    run("ymMavoConnectBraidDebrisToCurve debrisShape a b c");
    run("getAttr braidShape.outUpToDate");
    run("ymMavoSetBraidRefPose braidShape; setAttr braidShape.LockTopology 1");
    run("createNode transform -n deformer; createNode ymBraidDeformer -n deformerShape -p deformer");
    run("getAttr braidShape.outUpToDate");
    run("ymMavoConnectBraidDeformer -rebind deformerShape b guide");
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
        // One thread: the braids are small, and idle workers spinning between the inputs would take
        // most of the run.
        omp_set_num_threads(1);
        static mayasim::Session* session = new mayasim::Session();
        mayasim::setPluginPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/plug-ins"});
        mayasim::setScriptPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/scripts"});
        run("loadPlugin ymMavo");
        buildScene();
        // The scene goes before the host's and the plug-in's statics do, so the nodes' destructors
        // still find them; the folder with the scene goes with it.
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
    const Line line = commandLine(in);
    // The lines themselves must be well formed, or the input never reaches the command.
    check(mayasim::checkMelSyntax(line.command), line.command);
    check(line.before.empty() || mayasim::checkMelSyntax(line.before), line.before);
    reopen();
    // Files a command writes by a bare name land in the working folder, which the next input empties.
    char* const startFolder = getcwd(nullptr, 0);
    require(chdir(workFolder().c_str()) == 0, "entering the working folder");
    // A value the attribute refuses leaves the scene as it was; the command runs on it all the same.
    if (!line.before.empty()) mayasim::executeMel(line.before, false);
    if (line.select && !line.targets.empty()) mayasim::executeMel("select -r " + line.targets, false);
    mayasim::clearMessages();
    // With MAVO_FUZZ_COMMAND set, each command line is shown, for writing seeds and reading findings.
    static const bool show = std::getenv("MAVO_FUZZ_COMMAND") != nullptr;
    if (show)
        std::fprintf(stderr, "braid command flags: %s%s%s\n",
                     line.before.empty() ? "" : (line.before + "; ").c_str(),
                     line.select ? ("select -r " + line.targets + "; ").c_str() : "", line.command.c_str());
    MCommandResult result;
    const bool ran = bool(mayasim::executeMel(line.command, result, false));
    require(chdir(startFolder) == 0, "leaving the working folder");
    std::free(startFolder);
    // An exception the command let out is a fault even though the host caught it.
    check(!anErrorSays("an exception left the command"), line.command);
    // A refused command line says why; a command shows its help for a line without an operation.
    if (!ran)
        check(!mayasim::messageTexts(mayasim::MessageKind::Error).empty() ||
                  !mayasim::messageTexts(mayasim::MessageKind::Warning).empty() || helpShown(),
              line.command);
    if (show) {
        std::fprintf(stderr, "braid command flags: %s\n", ran ? "ran" : "refused");
        for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    }
    mayasim::clearMessages();
    return ran;
}

}  // namespace

MAVO_FUZZ_READER(runsCommand)
