// Every numeric flag of every command the plug-ins register, typed by a user: each flag alone on a small
// scene where its command has something to act on (a grown fur, two braided curves with debris and wind),
// set to 0, -1, the largest value its type holds, NaN where it takes a real number, and a large count.
// The commands are the ones loading the plug-ins registers, and their flags and argument types the
// syntax each registered, so that a new command or flag is swept without a list to keep. Each value runs
// in a child process under an address-space limit and a processor-time limit (a wall-clock guard only
// against a hang), several at once; the sweep fails on a crash, an exception out of a command, memory
// running out, a hang, a point left not finite in the scene or its draw, NaN taken without a word, or a
// failure whose errors do not name the flag where the same command line succeeds with the flag at an
// ordinary value (1, 0.5 or 4). A flag that takes a set id of the clump curve set node is typed at the
// scene's last set and the one past it besides, and what it did to the sets and the fur's mask is checked.
#include <fcntl.h>
#include <mavotest/TempDir.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <maya/MCommandResult.h>
#include <maya/MFileIO.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MItDag.h>
#include <maya/MPointArray.h>
#include <mayasim/Scripting.h>
#include <omp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FlagSweepClumpSets.h"
#include "SweepPipe.h"

#include "StudioSupport.h"

namespace {

using studio::mel;
using studio::nodeNamed;
using studio::shapePath;

// What a child may map: a session with its plug-ins and the small scene takes a few hundred MiB, so a
// value that asks for more than this is one the command must refuse before it allocates.
constexpr rlim_t kFlagAddressSpace = rlim_t(4) << 30;
// The processor time one value may take, all threads together: an operation's work bound is 10 s of
// one core, and the scene, the command and its draw take well under a second besides.
constexpr rlim_t kFlagProcessorSeconds = 40;
// Wall-clock time only against a child that hangs without using the processor (a lock, a read).
constexpr int kFlagWallSeconds = 300;

// One numeric argument of one flag of a registered command.
struct FlagArgument {
    std::string command;
    std::string shortName, longName;
    std::vector<MSyntax::MArgType> arguments;
    unsigned index = 0;  // the argument swept; the others are 1
};

bool numeric(MSyntax::MArgType t) {
    return t == MSyntax::kLong || t == MSyntax::kUnsigned || t == MSyntax::kDouble ||
           t == MSyntax::kDistance || t == MSyntax::kAngle || t == MSyntax::kTime;
}
bool real(MSyntax::MArgType t) {
    return t != MSyntax::kLong && t != MSyntax::kUnsigned;
}

// The values a flag argument is typed at, each with its label.
std::vector<std::pair<std::string, std::string>> flagValues(MSyntax::MArgType t) {
    std::vector<std::pair<std::string, std::string>> v = {{"0", "0"}, {"-1", "-1"}};
    if (real(t)) {
        v.push_back({"type max", "1.7976931348623157e308"});
        v.push_back({"NaN", "nan"});
        v.push_back({"large count", "1000000"});
    } else {
        v.push_back({"type max", t == MSyntax::kUnsigned ? "4294967295" : "2147483647"});
        v.push_back({"large count", "1000000"});
    }
    return v;
}

// ---- In a child: the session, the scene and the command. ----

using sweep::childExit;

// One line to the parent; a tab or a line break inside `detail` becomes a space.
void writeLine(int fd, std::string line, std::string detail = std::string()) {
    for (char& c : detail)
        if (c == '\n' || c == '\t') c = ' ';
    for (char& c : line)
        if (c == '\n') c = ' ';
    sweep::writeLine(fd, line + (detail.empty() ? "" : "\t" + detail));
}

std::string messagesOf(mayasim::MessageKind kind) {
    std::string all;
    for (const std::string& t : mayasim::messageTexts(kind)) all += (all.empty() ? "" : " | ") + t;
    if (all.size() > 400) all = all.substr(0, 400) + "...";
    return all;
}

// The plug-ins a user loads, and the commands loading them registered.
bool loadPlugins(std::vector<std::string>& registered, std::string& error) {
    const std::vector<std::string> host = mayasim::commandNames();
    const std::string module = MAVO_MODULE_DIR;
    mayasim::setPluginPath({module + "/ymMavo/plug-ins", mayausdsim::pluginDirectory()});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
    if (!mel("loadPlugin ymMavo; loadPlugin ymMavoUsd", false)) {
        error = "loadPlugin: " + messagesOf(mayasim::MessageKind::Error);
        return false;
    }
    const std::set<std::string> before(host.begin(), host.end());
    for (const std::string& name : mayasim::commandNames())
        if (!before.count(name)) registered.push_back(name);
    if (!mel("loadPlugin mayaUsdPlugin", false)) {
        error = "loadPlugin mayaUsdPlugin: " + messagesOf(mayasim::MessageKind::Error);
        return false;
    }
    return true;
}

// Lists every numeric flag argument of the plug-ins' commands: "F command short long index types...".
void enumerate(int fd) {
    mayasim::Session session;
    std::vector<std::string> commands;
    std::string error;
    if (!loadPlugins(commands, error)) {
        writeLine(fd, "E " + error);
        return;
    }
    for (const std::string& command : commands)
        for (const mayasim::CommandFlag& flag : mayasim::commandFlags(command))
            for (unsigned i = 0; i < flag.arguments.size(); ++i) {
                if (!numeric(flag.arguments[i])) continue;
                std::string line =
                    "F " + command + " " + flag.shortName + " " + flag.longName + " " + std::to_string(i);
                for (MSyntax::MArgType t : flag.arguments) line += " " + std::to_string(int(t));
                writeLine(fd, line);
            }
    writeLine(fd, "C " + std::to_string(commands.size()));
}

// Where a flag makes sense: the commands run first (a clumping for the operations that read clumps), and
// the command line with "%F" where the flag and its arguments go ("%D" the folder for files, "%T" the
// sweep's colour texture), by command
// and flag or by command; `text` is what a string argument of the flag is typed as (the name of what the
// preparation made). A flag of a command with no entry runs alone on the node of its kind. The preparations
// make what a user makes first with the system's own commands: a clump curve set from a share of the
// strands with a second set made from its first curve, a pelt, guide curve deformer or second fur node.
// Every line must succeed at an ordinary value (see kNoOrdinaryUse for the flags that cannot).
struct Context {
    std::string prepare;
    std::string line;
    std::string text = "\"1\"";
    // Values typed beside the type's own, each with its label.
    std::vector<std::pair<std::string, std::string>> values = {};
    // A flag whose value is a set id of the scene's clump curve set node: what the line did to the sets,
    // their curves and the fur's mask is checked beside its not failing (sweep::setIdVerdict).
    bool setId = false;
    // A tool context's option: the line makes the tool current, and the tool is used after it.
    bool tool = false;
    // The tool takes its strokes in the legacy viewport only.
    bool legacyView = false;
};
const std::map<std::string, Context>& contexts() {
    // A clump curve set over a tenth of the strands (curves fur_curve1..., set group ...clumpSet0 under
    // ymMavoClumpCurveSetShape1), a second set (...clumpSet1) made from its first curve and a third
    // (...clumpSet2) from its third.
    static const std::string clumpSets =
        "ymMavoClump -cfs 0.1 furShape; select -r fur_curve1; ymMavoClump -ccm; select -r fur_curve3; "
        "ymMavoClump -ccm";
    // A set id of those sets: the last set the node has (set 2) and the id past it are typed besides.
    static const std::vector<std::pair<std::string, std::string>> setIds = {{"the last set", "2"},
                                                                            {"past the last set", "3"}};
    static const std::string set = "ymMavoClumpCurveSetShape1",
                             secondGroup = "ymMavoClumpCurveSet1_clumpSet1";
    // A pelt grown on the head, with few points as a groomer sets it for a sparse fur.
    static const std::string pelt = "ymMavoPelt -create -name pelt head; setAttr peltShape.numPoints 6";
    // A second fur grown on the head as the first (ymMavoFurNode1).
    static const std::string secondFur = "select -r head; ymMavoCreate -cm -dns 40 head";
    // Clumps detected over the groom and a guide curve deformer bound to their curves.
    static const std::string deformer =
        "ymMavoDetectClumps -dc1 12 -mnc fur; ymMavoDeformer -gcd -n gcd1 fur strandControlCurves";
    // Tip fly-aways on every fiber of both braided curves (the default braid has no fly-away run, so the
    // guide export's clumping had nothing to clump), and the same braid dense (80,000 fibers a curve, one
    // sample a unit): there the 10,000 k-means passes the node takes at most cost about 90 s of processor
    // time, past a value's limit, where the work bound and the clumping's settling keep -ni to about 1.5 s.
    static const std::string flyAways =
        "setAttr c0Shape.FlyAwayTipLength 0.6; setAttr c0Shape.FlyAwayTipProbability 1; "
        "setAttr c1Shape.FlyAwayTipLength 0.6; setAttr c1Shape.FlyAwayTipProbability 1";
    static const std::string denseFlyAways =
        flyAways +
        "; setAttr c0Shape.NumFibers 80000; setAttr c0Shape.SamplingRate 1; setAttr c1Shape.NumFibers 80000; "
        "setAttr c1Shape.SamplingRate 1";
    static const std::map<std::string, Context> table = {
        {"ymMavoCreate -cvs", {"", "select -r head c0 c1; ymMavoCreate -cmc %F"}},
        {"ymMavoCreate -dns", {"", "ymMavoCreate -cm %F head"}},
        {"ymMavoCreate -cp", {"", "ymMavoCreate %F fur head"}},
        {"ymMavoCreate -mrd", {"", "ymMavoCreate -cp 1 %F fur head"}},
        {"ymMavoMerge", {secondFur, "select -r furShape ymMavoFurNode1; ymMavoMerge -m %F"}},
        {"ymMavoMerge -ebw", {secondFur, "select -r furShape ymMavoFurNode1; ymMavoMerge -e %F"}},
        {"ymMavoConflictingStrands", {"", "ymMavoConflictingStrands -f %F furShape"}},
        {"ymMavoCurves -msl", {"", "ymMavoCurves -ccc 20 %F fur"}},
        {"ymMavoCurves -ncv", {"", "ymMavoCurves -ccc 20 %F fur"}},
        {"ymMavoDeformer -zcc", {deformer, "select -r gcd1; ymMavoDeformer %F"}},
        {"ymMavoDeformer -zcs", {deformer, "select -r gcd1; ymMavoDeformer %F"}},
        {"ymMavoDeformer -csc", {deformer, "select -r gcd1; ymMavoDeformer %F"}},
        {"ymMavoDeformer -css", {deformer, "select -r gcd1; ymMavoDeformer %F"}},
        {"ymMavoClump -r", {"", "ymMavoClump -dc 6 %F furShape"}},
        {"ymMavoClump -nn", {"", "ymMavoClump -dc 6 %F furShape"}},
        {"ymMavoClump -rtb", {"", "ymMavoClump -dc 6 %F furShape"}},
        {"ymMavoClump -djc", {secondFur, "select -r furShape ymMavoFurNode1; ymMavoClump %F"}},
        {"ymMavoClump -slt", {"ymMavoClump -dc 6 furShape", "ymMavoClump -bac %F furShape"}},
        {"ymMavoClump -csl", {"ymMavoClump -dc 6 furShape", "ymMavoClump -bac %F furShape"}},
        {"ymMavoClump -bc", {"ymMavoClump -dc 6 furShape", "ymMavoClump %F furShape"}},
        {"ymMavoClump -bs", {"ymMavoClump -dc 6 furShape", "ymMavoClump %F furShape"}},
        {"ymMavoClump -mt", {"ymMavoClump -dc 6 furShape", "ymMavoClump -bas %F furShape"}},
        {"ymMavoClump -ncv", {"", "ymMavoClump -cfs 0.5 %F furShape"}},
        {"ymMavoClump -msl", {"", "ymMavoClump -cfs 0.5 %F furShape"}},
        {"ymMavoClump -wcr", {"", "ymMavoClump -cfs 0.5 %F furShape"}},
        {"ymMavoClump -clr", {pelt, "select -r peltShape furShape; ymMavoClump -clp %F"}},
        {"ymMavoClump -apc",
         {clumpSets + "; " + pelt, "select -r peltShape " + secondGroup + "; ymMavoClump %F", "\"1\"", setIds,
          true}},
        {"ymMavoClump -swc", {clumpSets, "select -r " + set + "; ymMavoClump %F"}},
        {"ymMavoClump -ses", {clumpSets, "select -r " + set + "; ymMavoClump %F", "\"1\"", setIds, true}},
        {"ymMavoClump -acc",
         {clumpSets + "; curve -d 3 -p 0 0.5 0 -p 0 0.6 0 -p 0 0.7 0 -p 0 0.8 0 -n loose",
          "select -r loose " + secondGroup + "; ymMavoClump %F", "\"1\"", setIds, true}},
        {"ymMavoClump -rcs", {clumpSets, "select -r fur fur_curve2; ymMavoClump %F"}},
        {"ymMavoClump -jtr", {clumpSets, "select -r fur_curve2; ymMavoClump %F"}},
        {"ymMavoClump -eff", {clumpSets, "select -r fur_curve2; ymMavoClump -jtr 0 1 %F"}},
        {"ymMavoClump -edc", {clumpSets, "select -r fur_curve2; ymMavoClump %F"}},
        {"ymMavoClump -cer", {clumpSets, "select -r fur_curve2; ymMavoClump -edc 0.5 %F"}},
        {"ymMavoClump -sec", {clumpSets, "select -r fur_curve2; ymMavoClump %F"}},
        {"ymMavoDetectClumps -ni", {"", "ymMavoDetectClumps -dc1 6 %F furShape"}},
        {"ymMavoDetectClumps -sd", {"", "ymMavoDetectClumps -dc1 6 %F furShape"}},
        {"ymMavoDetectClumps -mtf", {"", "ymMavoDetectClumps -dc1 6 %F furShape"}},
        {"ymMavoDetectClumps -mlf", {"", "ymMavoDetectClumps -dc1 6 %F furShape"}},
        {"ymMavoDetectClumps -csl", {"", "ymMavoDetectClumps -dc1 6 %F furShape"}},
        {"ymMavoDetectClumps -nss", {"", "ymMavoDetectClumps -dc3 100 %F furShape"}},
        {"ymMavoDetectClumps -pen", {"", "ymMavoDetectClumps -dc3 100 %F furShape"}},
        {"ymMavoStrandAttr -dcr", {"", "ymMavoStrandAttr -dc 6 %F furShape"}},
        {"ymMavoStrandAttr -dcn", {"", "ymMavoStrandAttr -dc 6 %F furShape"}},
        {"ymMavoStrandAttr -spf",
         {"ymMavoStrandAttr -ap tag -t float furShape", "ymMavoStrandAttr %F furShape", "tag"}},
        {"ymMavoExport -er", {"", "ymMavoExport -f \"%D/fur.abc\" %F fur"}},
        {"ymMavoExport -tgc", {"", "ymMavoExport -f \"%D/fur.abc\" %F fur"}},
        {"ymMavoExport -og", {"", "ymMavoExport -f \"%D/fur.abc\" %F fur"}},
        {"ymMavoExportBraidFlyAwayGuides -r", {flyAways, "ymMavoExportBraidFlyAwayGuides %F braidShape"}},
        {"ymMavoExportBraidFlyAwayGuides -sl", {flyAways, "ymMavoExportBraidFlyAwayGuides %F braidShape"}},
        // Few guides (a hundredth of the runs), so that the passes, not the guide curves, are the work.
        {"ymMavoExportBraidFlyAwayGuides -ni",
         {denseFlyAways, "ymMavoExportBraidFlyAwayGuides -r 0.01 %F braidShape"}},
        {"ymMavoMakeTwistCurvesFromBraid -off", {"", "ymMavoMakeTwistCurvesFromBraid %F c0Shape"}},
        // The distance down from the tip the texture colours, counted in units of the strands' length.
        {"ymMavoColours -std", {"", "ymMavoColours -cft \"%T\" %F fur", "\"units\""}},
        // A deprecated flag, read and used by no operation: typed beside one that runs.
        {"ymMavoStrands -itp", {"", "ymMavoStrands -fix %F furShape"}},
        // The shot sculpt tool works on a fur in its play phase, in the legacy viewport.
        {"ymMavoShotSculptContext", {"setAttr furShape.phase 1", "", "\"1\"", {}, false, true, true}},
        // A command that makes its own curve from its flags.
        {"ymMavoElasticRod", {"", "ymMavoElasticRod -gc %F"}},
    };
    return table;
}

// Flags that have no ordinary working use on the test scene, each with why: their lines are swept as the
// others, but a line that fails at its ordinary values is not a fault of the sweep's reach. An entry whose
// flag does succeed at an ordinary value is named in the summary so that it can go.
struct NoOrdinaryUse {
    const char* flag;
    const char* reason;
};
const std::vector<NoOrdinaryUse> kNoOrdinaryUse = {};

// The colour texture of the first tile the colour commands read: a small gradient, written once by the
// parent into the sweep's folder (the tile's number ends its name).
std::string texturePath(const std::string& folder) {
    return folder + "/colour_1001.exr";
}
void writeTexture(const std::string& path) {
    constexpr int kWidth = 9, kHeight = 5;
    std::vector<Imf::Rgba> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.emplace_back(float(x) / (kWidth - 1), float(y) / (kHeight - 1), 0.5f, 1.0f);
    Imf::RgbaOutputFile file(path.c_str(), kWidth, kHeight, Imf::WRITE_RGBA);
    file.setFrameBuffer(pixels.data(), 1, kWidth);
    file.writePixels(kHeight);
}

std::string replaced(std::string text, const std::string& what, const std::string& by) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

// The MEL that runs one value: the preparation and the line, with the flag's arguments (the one swept at
// `value`, the others at 1).
Context invocation(const FlagArgument& a, const std::string& value, const std::string& folder) {
    auto known = contexts().find(a.command + " " + a.shortName);
    if (known == contexts().end()) known = contexts().find(a.command);
    const bool braid = a.command.find("Braid") != std::string::npos;
    Context c = known != contexts().end()
                    ? known->second
                    : Context{"", a.command + " %F " + (braid ? "braidShape" : "furShape")};
    // A context command's flag edits a tool context made for the value and made current over the fur (a
    // context outlives the scene, so each value names its own), as a user sets a tool's option; the tool
    // is then used over the head (see toolStroke).
    if (mayasim::isContextCommand(a.command)) {
        static int made = 0;
        const std::string name = "sweepContext" + std::to_string(++made);
        c.line = "select -r " + std::string(braid ? "braid" : "fur") + "; " + a.command + " " + name +
                 "; setToolTo " + name + "; " + a.command + " -e %F " + name;
        c.tool = true;
    }
    std::string flag = a.shortName;
    for (unsigned i = 0; i < a.arguments.size(); ++i)
        flag += " " + (i == a.index ? value : a.arguments[i] == MSyntax::kString ? c.text : "1");
    // Children write at once: each names its files after itself.
    const std::string files = folder + "/" + std::to_string(getpid()) + "-";
    c.line = replaced(replaced(replaced(c.line, "%F", flag), "%D/", files), "%T", texturePath(folder));
    c.prepare = replaced(c.prepare, "%D/", files);
    return c;
}

// The scene every value starts from: a small head with a sparse fur grown on it (transform "fur", shape
// "furShape"), two curves braided by one core node with a debris node and a wind node on the first, and
// a camera looking at them.
bool makeScene(std::string& error) {
    mayasim::clearMessages();
    if (!mel("file -f -new", false)) {
        error = "file -new: " + messagesOf(mayasim::MessageKind::Error);
        return false;
    }
    MFnDependencyNode(studio::makeHead(4, 8)).setName("head");
    MCommandResult r;
    MStringArray made;
    if (!mayasim::executeMel("select -r head; ymMavoCreate -cm -dns 40 head", r, false) ||
        !r.getResult(made) || made.length() != 1) {
        error = "the fur: " + messagesOf(mayasim::MessageKind::Error);
        return false;
    }
    const MDagPath fur = shapePath(made[0].asChar());
    MFnDependencyNode(fur.node()).setName("furShape");
    MFnDependencyNode(fur.transform()).setName("fur");
    for (const char* curve : {"c0", "c1"}) {
        const std::string z = curve[1] == '0' ? "0" : "1";
        if (!mel("curve -d 3 -p 0 0 " + z + " -p 1 0.3 " + z + " -p 2 0 " + z + " -p 3 0.3 " + z +
                     " -p 4 0 " + z + " -n " + curve,
                 false))
            return false;
        MFnDependencyNode(shapePath(curve).node()).setName(MString(curve) + "Shape");
    }
    if (!mel("createNode transform -n braid; createNode ymBraidCore -n braidShape -p braid;"
             "ymMavoConnectCurveToBraid braidShape c0 c1;"
             "createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris;"
             "setAttr debrisShape.inDebrisDensity 3; ymMavoConnectBraidDebrisToCurve debrisShape c0Shape;"
             "createNode transform -n wind; createNode ymBraidWindMotion -n windShape -p wind;"
             "ymMavoConnectBraidWindMotionNode windShape c0Shape; select -cl",
             false)) {
        error = "the braids: " + messagesOf(mayasim::MessageKind::Error);
        return false;
    }
    const MObject camera = mayasim::createNode("camera");
    MFnCamera(camera).setIsOrtho(true, studio::FrontView::kWidth);
    MFnTransform(MFnDagNode(camera).parent(0))
        .setTranslation(MVector(0.0, studio::FrontView::kCentreY, 10.0), MSpace::kTransform);
    MDagPath view;
    if (!MDagPath::getAPathTo(camera, view) ||
        !mayasim::setView(0, view, studio::FrontView::kPixels, studio::FrontView::kPixels)) {
        error = "the camera";
        return false;
    }
    mayasim::flushUndo();
    mayasim::clearMessages();
    return true;
}

bool finite(const MPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The first point left not finite in the scene: a mesh's, a curve's CV, a fur node's strand vertex.
std::string nonFinitePoint() {
    for (MItDag it; !it.isDone(); it.next()) {
        MDagPath path;
        if (!it.getPath(path)) continue;
        const MObject node = path.node();
        MPointArray points;
        if (node.hasFn(MFn::kMesh))
            MFnMesh(path).getPoints(points);
        else if (node.hasFn(MFn::kNurbsCurve))
            MFnNurbsCurve(path).getCVs(points);
        for (unsigned i = 0; i < points.length(); ++i)
            if (!finite(points[i]))
                return "point " + std::to_string(i) + " of " + path.partialPathName().asChar() +
                       " is not finite";
        const YMavoFur* fur = mainjob::nodeGroom(node);
        if (!fur) continue;
        for (std::size_t s = 0; s < fur->numStrands(); ++s) {
            const YMavoStrand& strand = *fur->strand(s);
            for (std::size_t v = 0; v < strand.numVertices(); ++v) {
                const Yvec3<float>& p = strand.vertices()[v];
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    return "vertex " + std::to_string(v) + " of strand " + std::to_string(s) + " of " +
                           path.partialPathName().asChar() + " is not finite";
            }
        }
    }
    return std::string();
}

// The current tool used as a groomer uses it: the view drawn, a drag across the brow in the front view and
// the tool's action completed, then the selection tool again; what went wrong, or empty.
std::string toolStroke(bool legacyView) {
    using studio::FrontView;
    if (legacyView && !mayasim::setLegacyViewport(0, true)) return "the legacy viewport";
    const short x0 = FrontView::pixelX(-0.3), x1 = FrontView::pixelX(0.3);
    const short y0 = FrontView::pixelY(0.6), y1 = FrontView::pixelY(0.8);
    mayasim::Image image;
    mayasim::renderView(0, image);
    const bool stroked =
        mayasim::movePointer({1, 1}) &&
        mayasim::stroke({{x0, y0}, {short((x0 + x1) / 2), short((y0 + y1) / 2)}, {x1, y1}}) &&
        mayasim::completeAction();
    mel("setToolTo selectSuperContext", false);
    if (legacyView) mayasim::setLegacyViewport(0, false);
    return stroked ? std::string() : "the tool's stroke failed: " + messagesOf(mayasim::MessageKind::Error);
}

// What one value did: "ok", "refused" (failed, its errors naming the flag) or "FAIL", with the detail.
struct Outcome {
    std::string result;
    std::string detail;
    double seconds = -1.0;  // the processor time the value took, all threads, scene and preparation included
};

double processorSeconds() {
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
           1e-6 * double(used.ru_utime.tv_usec + used.ru_stime.tv_usec);
}

Outcome runValue(const FlagArgument& a, const std::string& value, const std::string& folder) {
    std::string error;
    if (!makeScene(error)) return {"FAIL", "the scene: " + error};
    const Context c = invocation(a, value, folder);
    if (!c.prepare.empty()) {
        if (!mel(c.prepare, false))
            return {"FAIL", "the preparation: " + messagesOf(mayasim::MessageKind::Error)};
        // The viewport draws what the preparation made before the user types the line, as Maya redraws
        // after each command: the nodes it made have evaluated.
        mayasim::Image image;
        mayasim::renderView(0, image);
    }
    mayasim::clearMessages();
    const sweep::ClumpSetState setsBefore = c.setId ? sweep::clumpSetState() : sweep::ClumpSetState();
    bool ran = false;
    try {
        ran = bool(mayasim::executeMel(c.line));
    } catch (const std::bad_alloc&) {
        return {"FAIL", "out of memory (std::bad_alloc) out of the command"};
    } catch (const std::exception& e) {
        return {"FAIL", std::string("an exception out of the command: ") + e.what()};
    }
    if (ran && c.tool) {
        try {
            const std::string stroked = toolStroke(c.legacyView);
            if (!stroked.empty()) return {"FAIL", stroked};
        } catch (const std::exception& e) {
            return {"FAIL", std::string("an exception out of the tool's stroke: ") + e.what()};
        }
    }
    const std::string errors = messagesOf(mayasim::MessageKind::Error);
    if (errors.find("an exception left the command") != std::string::npos ||
        errors.find("bad_alloc") != std::string::npos)
        return {"FAIL", errors};
    Outcome o{ran ? "ok" : "refused", ran ? messagesOf(mayasim::MessageKind::Warning) : errors};
    if (!ran && errors.find(a.shortName) == std::string::npos &&
        errors.find(a.longName) == std::string::npos &&
        errors.find(a.longName.substr(1)) == std::string::npos)
        o = {"unnamed", errors};
    // A command that answers its line with its help has not used the flag: the line lacks the operation
    // the flag qualifies.
    for (const std::string& info : mayasim::messageTexts(mayasim::MessageKind::Info))
        if (ran && info.rfind(a.command + "\n", 0) == 0) o = {"help", "the command showed its help"};
    // What the command left is drawn and read back.
    try {
        mayasim::Image image;
        mayasim::renderView(0, image);
    } catch (const std::exception& e) {
        return {"FAIL", std::string("an exception out of the viewport draw: ") + e.what()};
    }
    const std::string bad = nonFinitePoint();
    if (!bad.empty()) return {"FAIL", bad};
    if (c.setId) {
        const std::string wrong =
            sweep::setIdVerdict(a.longName, std::stoll(value), ran, setsBefore, sweep::clumpSetState());
        if (!wrong.empty()) return {"FAIL", a.longName + " " + value + ": " + wrong};
    }
    return o;
}

// One child's flag: the ordinary values first (is the line one its command takes?), then the swept values,
// each on a fresh scene under its own processor-time limit. "B k" as value k begins, "R k result\tdetail"
// when it ends.
void runFlag(int fd, const FlagArgument& a, const std::vector<std::string>& values, std::size_t first,
             const std::string& folder) {
    // The session's workspace is the sweep's folder: an untitled scene lives in its scenes folder, where
    // the guide curve deformer writes its bind pose.
    mkdir((folder + "/scenes").c_str(), 0755);
    if (chdir(folder.c_str()) != 0) {
        writeLine(fd, "R " + std::to_string(first) + " FAIL", "the workspace: " + folder);
        return;
    }
    mayasim::Session session;
    std::vector<std::string> commands;
    std::string error;
    if (!loadPlugins(commands, error) ||
        !mayasim::makeGLContextCurrent(studio::FrontView::kPixels, studio::FrontView::kPixels, &error)) {
        writeLine(fd, "R " + std::to_string(first) + " FAIL", "the session: " + error);
        return;
    }
    for (std::size_t k = first; k < values.size(); ++k) {
        rusage used{};
        getrusage(RUSAGE_SELF, &used);
        const rlim_t spent = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
        const rlimit cpu{spent + kFlagProcessorSeconds, spent + kFlagProcessorSeconds + 5};
        setrlimit(RLIMIT_CPU, &cpu);
        writeLine(fd, "B " + std::to_string(k));
        const double before = processorSeconds();
        const Outcome o = runValue(a, values[k], folder);
        char cost[32];
        std::snprintf(cost, sizeof cost, " %.2f", processorSeconds() - before);
        writeLine(fd, "R " + std::to_string(k) + " " + o.result + cost, o.detail.empty() ? "-" : o.detail);
    }
}

void limitChild() {
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        close(quiet);
    }
    const rlimit space{kFlagAddressSpace, kFlagAddressSpace};
    setrlimit(RLIMIT_AS, &space);
    setenv("OMP_NUM_THREADS", "2", 1);
    // The OpenMP runtime read its environment when the parent loaded it: a child's team is set here.
    omp_set_num_threads(2);
    setenv("LP_NUM_THREADS", "0", 1);
}

// A child running `body(fd)`, its output read by the parent.
struct Child {
    pid_t pid = -1;
    int fd = -1;
};
template <class Body>
Child spawn(const Body& body) {
    int fds[2];
    Child c;
    if (pipe(fds) != 0) return c;
    c.pid = fork();
    if (c.pid == 0) {
        close(fds[0]);
        limitChild();
        body(fds[1]);
        childExit(0);
    }
    close(fds[1]);
    c.fd = fds[0];
    return c;
}

std::string describe(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        return sig == SIGXCPU || sig == SIGKILL
                   ? "the processor-time limit (" + std::to_string(kFlagProcessorSeconds) +
                         " s) ran out (signal " + std::to_string(sig) + ")"
                   : std::string(sig == SIGABRT ? "abort" : "crash") + " (signal " + std::to_string(sig) +
                         ", " + strsignal(sig) + ")";
    }
    return WEXITSTATUS(status) != 0 ? "exit status " + std::to_string(WEXITSTATUS(status))
                                    : "the child ended before the value's result";
}

// Cases the tree does not hold yet, each an open fault mended elsewhere: reported in the table without
// failing, so that every other case holds the tree to what it does now; an entry whose case holds is
// named in the summary so that it can go. The command and short flag, and the value's label.
struct OpenCase {
    const char* flag;
    const char* label;
};
const std::vector<OpenCase> kOpenFlagCases = {};

// One flag's values and what each did.
struct Job {
    FlagArgument flag;
    std::vector<std::string> labels, values;
    std::vector<Outcome> outcomes;
};

}  // namespace

TEST(CommandFlagSweep, EveryNumericFlagOfEveryCommandHoldsAtEveryTypedValue) {
    // The commands and their numeric flags, from the plug-ins' registration.
    std::vector<Job> jobs;
    std::size_t commandCount = 0;
    {
        const Child c = spawn([](int fd) { enumerate(fd); });
        ASSERT_GE(c.pid, 0);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(c.fd, buffer, sizeof buffer)) != 0;)
            if (n > 0)
                text.append(buffer, std::size_t(n));
            else if (errno != EINTR)
                break;
        close(c.fd);
        int status = 0;
        waitpid(c.pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << text;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            std::string tag;
            in >> tag;
            if (tag == "E") FAIL() << line;
            if (tag == "C") in >> commandCount;
            if (tag != "F") continue;
            Job j;
            in >> j.flag.command >> j.flag.shortName >> j.flag.longName >> j.flag.index;
            for (int t; in >> t;) j.flag.arguments.push_back(MSyntax::MArgType(t));
            // The line at two ordinary values first: whether it is one its command takes.
            const bool isReal = real(j.flag.arguments.at(j.flag.index));
            j.labels = {"ordinary", "ordinary"};
            j.values = {"1", isReal ? "0.5" : "4"};
            std::vector<std::pair<std::string, std::string>> typed =
                flagValues(j.flag.arguments.at(j.flag.index));
            const auto known = contexts().find(j.flag.command + " " + j.flag.shortName);
            if (known != contexts().end())
                typed.insert(typed.end(), known->second.values.begin(), known->second.values.end());
            for (const auto& [label, value] : typed) {
                j.labels.push_back(label);
                j.values.push_back(value);
            }
            j.outcomes.assign(j.values.size(), Outcome{});
            jobs.push_back(std::move(j));
        }
    }
    ASSERT_GT(commandCount, 50u) << "the plug-ins' commands";
    ASSERT_GT(jobs.size(), 80u) << "their numeric flags";
    ASSERT_GT(std::count_if(jobs.begin(), jobs.end(),
                            [](const Job& j) { return j.flag.command == "ymMavoBrushContext"; }),
              2)
        << "the tool contexts' flags";
    // A developer may sweep one command alone (MAVO_SWEEP_COMMAND=ymMavoClump).
    if (const char* only = std::getenv("MAVO_SWEEP_COMMAND"))
        jobs.erase(
            std::remove_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.flag.command != only; }),
            jobs.end());

    // Each flag in a child, several at once; a child that dies is started again from the next value. The
    // files the exports write go to one folder, which the parent takes away.
    const mavotest::TempDir folder;
    ASSERT_NO_THROW(writeTexture(texturePath(folder.path())));
    struct Running {
        Child child;
        std::size_t job = 0, current = 0;
        std::chrono::steady_clock::time_point since;
        std::string buffer;
    };
    const char* jobsText = std::getenv("MAVO_SWEEP_JOBS");
    const std::size_t parallel = jobsText ? std::size_t(std::max(1, std::atoi(jobsText))) : 8;
    std::vector<Running> running;
    std::size_t nextJob = 0;
    const auto start = [&](std::size_t job, std::size_t first) {
        Running r;
        r.job = job;
        r.current = first;
        r.since = std::chrono::steady_clock::now();
        const Job& j = jobs[job];
        r.child = spawn([&](int fd) { runFlag(fd, j.flag, j.values, first, folder.path()); });
        return r;
    };
    const auto finish = [&](Running& r, const std::string& reason) {
        Job& job = jobs[r.job];
        if (r.current < job.values.size() && job.outcomes[r.current].result.empty())
            job.outcomes[r.current] = {"FAIL", reason};
        close(r.child.fd);
        const std::size_t next = r.current + 1, index = r.job;
        r = Running();
        if (next < jobs[index].values.size()) r = start(index, next);
    };
    while (true) {
        while (running.size() < parallel && nextJob < jobs.size()) running.push_back(start(nextJob++, 0));
        running.erase(
            std::remove_if(running.begin(), running.end(), [](const Running& r) { return r.child.pid < 0; }),
            running.end());
        if (running.empty() && nextJob >= jobs.size()) break;
        std::vector<pollfd> polls;
        for (const Running& r : running) polls.push_back({r.child.fd, POLLIN, 0});
        ::poll(polls.data(), polls.size(), 200);
        for (std::size_t i = 0; i < running.size(); ++i) {
            Running& r = running[i];
            if (polls[i].revents & (POLLIN | POLLHUP)) {
                char buffer[4096];
                const ssize_t n = read(r.child.fd, buffer, sizeof buffer);
                if (n > 0) {
                    r.buffer.append(buffer, std::size_t(n));
                    for (std::size_t end; (end = r.buffer.find('\n')) != std::string::npos;) {
                        const std::string line = r.buffer.substr(0, end);
                        r.buffer.erase(0, end + 1);
                        std::istringstream in(line);
                        std::string tag;
                        std::size_t k = 0;
                        in >> tag >> k;
                        if (k >= jobs[r.job].values.size()) continue;
                        if (tag == "B") {
                            r.current = k;
                            r.since = std::chrono::steady_clock::now();
                        } else if (tag == "R") {
                            std::string rest;
                            std::getline(in, rest);
                            if (!rest.empty()) rest.erase(0, 1);
                            const std::size_t tab = rest.find('\t');
                            const std::string detail = tab == std::string::npos ? "" : rest.substr(tab + 1);
                            std::istringstream head(rest.substr(0, tab));
                            Outcome o;
                            head >> o.result >> o.seconds;
                            o.detail = detail == "-" ? "" : detail;
                            jobs[r.job].outcomes[k] = o;
                            r.current = k + 1;
                        }
                    }
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                int status = 0;
                waitpid(r.child.pid, &status, 0);
                finish(r, describe(status));
                continue;
            }
            if (std::chrono::steady_clock::now() - r.since > std::chrono::seconds(kFlagWallSeconds)) {
                kill(r.child.pid, SIGKILL);
                waitpid(r.child.pid, nullptr, 0);
                finish(r, "a hang: no result after " + std::to_string(kFlagWallSeconds) + " s");
            }
        }
    }

    // The table, and the failures: any FAIL, and a refusal that does not name its flag where the same
    // line at 1 ran.
    std::ostringstream table;
    std::map<std::string, int> counts;
    std::vector<std::string> failures;
    Outcome costliest;  // the value that took the most processor time, named in `result`
    std::vector<bool> seen(std::size(kOpenFlagCases), false);
    std::vector<bool> noUseSeen(std::size(kNoOrdinaryUse), false),
        noUseReached(std::size(kNoOrdinaryUse), false);
    for (const Job& j : jobs) {
        const bool takesOne = j.outcomes[0].result == "ok" || j.outcomes[1].result == "ok";
        // A line that its command does not take at an ordinary value never brings the typed value to the
        // code that uses it: the flag is not reached, which fails the sweep unless the flag has no
        // ordinary use on the scene.
        const std::string flagName = j.flag.command + " " + j.flag.shortName;
        bool excused = false;
        for (std::size_t e = 0; e < std::size(kNoOrdinaryUse); ++e)
            if (flagName == kNoOrdinaryUse[e].flag) {
                excused = noUseSeen[e] = true;
                if (takesOne) noUseReached[e] = true;
            }
        if (!takesOne && !excused)
            failures.push_back(
                flagName + (j.flag.arguments.size() > 1 ? "[" + std::to_string(j.flag.index) + "]" : "") +
                " is not reached: its line fails at the ordinary values " + j.values[0] + " and " +
                j.values[1] + ": " + j.outcomes[0].detail + " | " + j.outcomes[1].detail);
        for (std::size_t k = 0; k < j.values.size(); ++k) {
            Outcome o = j.outcomes[k];
            if (o.result.empty()) o = {"FAIL", "no result"};
            std::string result = o.result;
            if (result == "unnamed") result = takesOne ? "FAIL" : "refused (as at ordinary values)";
            // No flag takes a number that is no number: it must be refused, by name, not taken silently.
            const bool nanTaken = j.labels[k] == "NaN" && o.result == "ok";
            if (nanTaken) result = "FAIL";
            if (k < 2 && result != "ok" && result != "FAIL") result = "not taken at an ordinary value";
            const std::string flag = j.flag.command + " " + j.flag.shortName;
            const std::string name =
                flag + (j.flag.arguments.size() > 1 ? "[" + std::to_string(j.flag.index) + "]" : "");
            bool open = false;
            for (std::size_t c = 0; c < std::size(kOpenFlagCases); ++c)
                if (result == "FAIL" && flag == kOpenFlagCases[c].flag &&
                    j.labels[k] == kOpenFlagCases[c].label)
                    open = seen[c] = true;
            if (open) result = "FAIL (open)";
            ++counts[result];
            char cost[32] = "-";
            if (o.seconds >= 0.0) std::snprintf(cost, sizeof cost, "%.2f", o.seconds);
            if (o.seconds > costliest.seconds) costliest = {name + " " + j.values[k], "", o.seconds};
            table << name << "\t" << j.labels[k] << "\t" << j.values[k] << "\t" << result << "\t" << cost
                  << "\t" << o.detail << "\n";
            if (result == "FAIL")
                failures.push_back(
                    name + " " + j.values[k] + " (" + j.labels[k] + "): " +
                    (o.result == "unnamed" ? "a failure that does not name the flag: "
                     : nanTaken ? "NaN taken without a word" + std::string(o.detail.empty() ? "" : ": ")
                                : "") +
                    o.detail);
        }
    }
    std::ostringstream summary;
    summary << commandCount << " commands, " << jobs.size() << " numeric flag arguments; ";
    for (const auto& [result, count] : counts) summary << result << " " << count << "; ";
    if (costliest.seconds >= 0.0)
        summary << "the costliest value: " << costliest.result << ", " << costliest.seconds
                << " s of processor time";
    for (std::size_t c = 0; c < seen.size(); ++c)
        if (!seen[c] && !std::getenv("MAVO_SWEEP_COMMAND"))
            summary << "\nholds now, its entry can go: " << kOpenFlagCases[c].flag << " "
                    << kOpenFlagCases[c].label;
    for (std::size_t e = 0; e < std::size(kNoOrdinaryUse); ++e) {
        if (noUseSeen[e])
            summary << "\nnot reached, no ordinary use on the scene: " << kNoOrdinaryUse[e].flag << " ("
                    << kNoOrdinaryUse[e].reason << ")";
        if (noUseReached[e] || (!noUseSeen[e] && !std::getenv("MAVO_SWEEP_COMMAND")))
            summary << "\nreached now or no longer registered, its entry can go: " << kNoOrdinaryUse[e].flag;
    }
    std::ofstream("command_flag_sweep.txt") << "flag\tvalue\ttyped\toutcome\tcpu s\tdetail\n"
                                            << table.str() << "\n"
                                            << summary.str() << "\n";
    std::printf("%s\n%s\n", table.str().c_str(), summary.str().c_str());
    for (const std::string& f : failures) ADD_FAILURE() << f;
}
