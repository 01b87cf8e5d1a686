// Outside edits to a groomed scene as a Maya ASCII file holds it, then rendered as a groomer renders
// it: a fur node grown on a mesh through the groomer's commands, playing, with the settings the
// translator and the RIB generator read (phase, ribbons, the tip taper, the CV step and curve
// interpolation, the render density, the bounding-box expansion, a clump record) set away from their
// defaults, and a skinning node and a guide-curve deformer on it, saved once. Each input edits the
// scene's lines (fuzz/support/FuzzSceneLines.h); the edited file is opened, the node exported
// through Mavo2Arnold as MtoA calls it with the procedural node it writes expanded by
// MavoArnoldProcedural, and the node's RIB generator run by the RIB host with its procedural call's
// data expanded by the same procedural.
//
// Input: a flags byte (bit 0 a file export, bit 1 no shader export, bits 2-4 the motion-blur
// kinds); the motion steps (16 bits: up to 319 with the top bit set, else up to 8); the export
// frame and the motion range's start and end (doubles, any bit pattern); a count byte (up to 4) and
// that many explicit motion frames; a count byte (one to four) and that many RIB sample times; the
// RIB shutter's open and close; then the scene-line records.
//
// No input may crash, hang, throw or allocate without bound. A node the export does not take says
// why; a file export's procedural node without args was named in a warning; every curves node counts
// its points; a RIB export that gives nothing was refused with an error, unless the node is kept out
// of renders.
#include <ai.h>
#include <dlfcn.h>
#include <maya/MAnimControl.h>
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MTime.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mtoasim/Session.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzGuideCurves.h"
#include "FuzzQuiet.h"
#include "FuzzSceneLines.h"
#include "FuzzSceneSession.h"
#include "FuzzSeeds.h"
#include "RibHost.h"
#include "SampleScene.h"
#include "YMavoFur.h"
#include "arnoldsim/ArnoldSim.h"
#include "ymsRibGen.h"

namespace {

void require(bool condition, const std::string& step) {
    if (!condition) fuzzscenesession::stop("translator scene", step);
}

void run(const std::string& mel) { require(bool(mayasim::executeMel(mel, false)), mel); }

// A broken expectation is named by its line before the target stops.
void fail(int line) {
    std::fprintf(stderr, "translator scene: the check at line %d failed\n", line);
    for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error)) std::fprintf(stderr, "  %s\n", e.c_str());
    for (const arnoldsim::Message& m : arnoldsim::messages()) std::fprintf(stderr, "  arnold: %s\n", m.text.c_str());
    __builtin_trap();
}
#define check(condition) ((condition) ? (void)0 : fail(__LINE__))

std::string folder() {
    static const std::string f = [] {
        const std::string made = fuzzscenesession::makeFolder("/tmp/translatorscene-fuzz.XXXXXX");
        require(!made.empty(), "making the scene folder");
        return made;
    }();
    return f;
}

std::string scenePath() { return folder() + "/scene.ma"; }

// The scene through the groomer's commands, saved (which writes the groom file); its text.
std::vector<std::string> buildScene() {
    fuzzscenesession::growFur("translator scene");
    run("setAttr furShape.clumpIndex -type Int32Array 4 3 0 1 2");
    // A skinning node over a second mesh and a guide-curve deformer: the archive carries both.
    MFnDependencyNode(mainjob::makeSampleMesh(1)).setName("m0");
    run("select -r fur m0; ymMavoSkinning -cn -n skin -sm surfaces");
    fuzzscene::makeGuides({{-0.5, -0.5}, {0.5, 0.5}}, 3);
    run("select -r fur guide1 guide2; ymMavoDeformer -gcd");
    run("setAttr furShape.ribbons 1; setAttr furShape.tipScale 0.4; setAttr furShape.tipScaleOffset 0.3; "
        "setAttr furShape.cvStep 2; setAttr furShape.curveInterpolation 1; setAttr furShape.renderDensityScale 1; "
        "setAttr furShape.boundingBoxExpansion 0.1; setAttr furShape.width 0.02");
    run("select -cl");
    // Saved while grooming, which writes the groom file, then again playing.
    require(MFileIO::saveAs(MString(scenePath().c_str()), "mayaAscii"), "saving the scene");
    run("setAttr furShape.phase 1; setAttr furShape.transformStrands 1");
    const std::vector<std::string> lines = fuzzscenesession::savedLines(scenePath());
    require(!lines.empty(), "saving the scene playing");
    return lines;
}

mayasim::Session& session() {
    static mayasim::Session* s = [] {
        mayasim::Session* made = fuzzscenesession::start(MAVO_MODULE_DIR, {}, scenePath());
        require(made != nullptr, "naming the scene");
        run("loadPlugin ymMavo");
        // Each export session loads the extension and closes it at its end; held open here, its code
        // stays mapped for the fuzzer's coverage counters between inputs.
        require(dlopen(MAVO2ARNOLD_PATH, RTLD_NOW | RTLD_NODELETE) != nullptr, "holding the extension open");
        std::string error;
        require(arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error), "loading the procedural: " + error);
        return made;
    }();
    return *s;
}

const fuzzscenelines::SceneLines& scene() {
    static const fuzzscenelines::SceneLines s = [] {
        fuzzscenelines::SceneLines out;
        out.lines = buildScene();
        check(fuzzscenelines::findEditable(out));
        fuzzscenesession::resetAtExit(&session, &folder);
        return out;
    }();
    return s;
}

// What the input asks of the renders.
struct Renders {
    mtoasim::Options options;
    ribhost::Export rib;
};

Renders readRenders(fuzzbytes::Bytes& in) {
    Renders r;
    const unsigned flags = in.byte();
    r.options.fileExport = (flags & 1) != 0;
    r.options.exportShaders = (flags & 2) == 0;
    r.options.motionBlur = int((flags >> 2) & 7);
    // Mostly a few steps: past Arnold's 255 keys each input samples the groom hundreds of times.
    const std::uint16_t steps = in.raw<std::uint16_t>();
    r.options.motionSteps = (steps & 0x8000) != 0 ? steps % 320 : steps % 9;
    r.options.exportFrame = in.raw<double>();
    r.options.motionStart = in.raw<double>();
    r.options.motionEnd = in.raw<double>();
    for (unsigned k = 0, n = in.byte() % 5; k < n; ++k) r.options.motionFrames.push_back(in.raw<double>());
    // A RIB export samples each node at least once.
    for (unsigned k = 0, n = 1 + in.byte() % 4; k < n; ++k) r.rib.sampleTimes.push_back(in.raw<double>());
    r.rib.shutterOpen = in.raw<double>();
    r.rib.shutterClose = in.raw<double>();
    return r;
}

// Whether a warning of the render log names `node` and says `text`.
bool arnoldWarned(const std::string& node, const std::string& text) {
    for (const arnoldsim::Message& m : arnoldsim::messages())
        if (m.severity >= 1 && m.text.find(node) != std::string::npos && m.text.find(text) != std::string::npos) return true;
    return false;
}

// A curves node's points are as many as its counts add up to, in each key; its radii one or one
// per point its counts hold.
void checkCurves(const AtNode* curves) {
    const AtArray* counts = AiNodeGetArray(curves, AtString("num_points"));
    const AtArray* points = AiNodeGetArray(curves, AtString("points"));
    if (counts == nullptr || points == nullptr) return;
    std::size_t total = 0;
    const auto* c = static_cast<const uint32_t*>(AiArrayMapConst(counts));
    for (unsigned k = 0; k < AiArrayGetNumElements(counts); ++k) total += c[k];
    AiArrayUnmapConst(counts);
    check(AiArrayGetNumElements(points) == total);
}

// The curves a render expands the universe's procedurals into.
void expandAndCheck(AtUniverse* universe) {
    for (const arnoldsim::Expansion& e : arnoldsim::render(universe, 1))
        for (const AtNode* n : e.nodes)
            if (n != nullptr && AiNodeIs(n, AtString("curves"))) checkCurves(n);
}

void exportToArnold(const MDagPath& fur, const mtoasim::Options& options) {
    AtUniverse* universe = AiUniverse();
    {
        mtoasim::Session exporter(universe, options);
        std::string error;
        check(exporter.loadExtension(MAVO2ARNOLD_PATH, error));
        arnoldsim::clearMessages();
        AtNode* node = exporter.exportNode(fur, &error);
        if (node == nullptr) {
            check(!error.empty());
        } else if (AiNodeIs(node, AtString("MavoArnoldProcedural"))) {
            if (!arnoldsim::wasSet(node, "args")) check(arnoldWarned("furShape", "no args"));
            expandAndCheck(universe);
        } else {
            check(AiNodeIs(node, AtString("curves")));
            checkCurves(node);
        }
    }
    AiUniverseDestroy(universe);
}

void exportToRib(const MDagPath& fur, const ribhost::Export& settings) {
    std::string error;
    std::unique_ptr<ymsRibGen> generator(ribhost::findGenerator(fur, error));
    check(generator != nullptr);
    mayasim::clearMessages();
    const std::string rib = ribhost::writeRib(*generator, "furShape", settings);
    if (rib.empty()) {
        // A node kept out of renders gives nothing and is no refusal; anything else says why.
        const MFnDependencyNode fn(fur.node());
        const auto on = [&](const char* name) { return fn.findPlug(name, true).asBool(); };
        const bool kept = on("template") || !on("renderingEnabled") ||
                          (!on("showStrandsInPRMan") && !on("showDebrisInPRMan"));
        check(kept || !mayasim::messageTexts(mayasim::MessageKind::Error).empty());
        return;
    }
    std::vector<ribhost::Request> requests;
    check(ribhost::parseRib(rib, requests, error));
    AtUniverse* universe = AiUniverse();
    for (const ribhost::Request& q : requests)
        if (q.name == "Procedural" && q.arrays.size() == 3 && q.arrays[1].size() == 2) {
            AtNode* procedural = AiNode(universe, AtString("MavoArnoldProcedural"), AtString("fromRib"));
            AiNodeSetStr(procedural, AtString("args"), AtString(q.arrays[1][1].c_str()));
        }
    expandAndCheck(universe);
    AiUniverseDestroy(universe);
}

// True when the edited scene opened with its fur node.
bool opensAndRenders(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return false;
    fuzzquiet::once();
    (void)session();
    const fuzzscenelines::SceneLines& s = scene();
    fuzzbytes::Bytes in(data, size);
    const Renders renders = readRenders(in);
    // The records follow the render settings.
    const std::size_t at = in.used();
    const std::vector<std::string> lines = at < size ? fuzzscenelines::edited(s, data + at, size - at) : s.lines;
    fuzzscenesession::openEdited(lines, scenePath());
    mayasim::clearMessages();
    MSelectionList list;
    MDagPath fur;
    const bool found = list.add("furShape") && list.getDagPath(0, fur) &&
                       MFnDependencyNode(fur.node()).typeName() == "ymMavoFurNode";
    if (found) {
        exportToArnold(fur, renders.options);
        exportToRib(fur, renders.rib);
    }
    MAnimControl::setCurrentTime(MTime(1.0, MTime::kFilm));
    mayasim::clearMessages();
    arnoldsim::clearMessages();
    return found;
}

}  // namespace

MAVO_FUZZ_READER(opensAndRenders)
